// Values loaded from the notebook into the fields of a dialog: a number longer than its field keeps its value in
// a form that fits, where the field would have kept its first characters.
#include <gtest/gtest.h>

#include <string>

#include "core/NumberText.h"
#include "frame/NotebookBlocks.h"
#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Testing.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

class NotebookBlocksTest : public LatticorTest {};

TEST_F(NotebookBlocksTest, ALoadedNumberLongerThanItsFieldIsFittedAndOtherTextsGoInAsTheyAre) {
    Session s;
    auto f = MakeForm<TForm>(nullptr);
    auto* field = new TEdit(f.get());
    field->SetMaxLength(10);
    struct Case {
        const char* loaded;
        double value;      // the number the field must read back where no text is given
        const char* text;  // the field's text where it is given
    };
    const Case cases[] = {
        {"12345678901", 12345678901.0, nullptr},         // cut, it read 1234567890
        {"-0.000012345678", -0.000012345678, nullptr},  // cut, it read -0.0000123
        {"1.5E-0003", 0, "1.5E-0003"},                  // fits: as loaded
        {"0.1234567890123", 0.1234567890123, nullptr},
        {"QF-NAME-LONG", 0, "QF-NAME-LO"},  // a name keeps its first characters, as a typed one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loaded);
        SetLoadedText(*field, c.loaded);
        const std::string text = field->Text();
        EXPECT_LE(text.size(), 10u);
        if (c.text) {
            EXPECT_EQ(text, c.text);
            continue;
        }
        double v = 0;
        int errorPos = 0;
        ASSERT_TRUE(ValDouble(text, v, errorPos) && errorPos == 0) << text;
        ExpectClose(v, c.value, 5e-4, 0, "ten characters keep at least four digits");
    }
}

}  // namespace
}  // namespace latticor::testing
