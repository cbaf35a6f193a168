// Whether a control shows a text whole: a check box or radio button draws its caption beside its mark, so the
// caption has the control's width less the mark and the spacing after it.
#include <gtest/gtest.h>

#include <string>

#include "platform/Canvas.h"
#include "platform/FormBuilder.h"
#include "platform/Testing.h"

namespace latticor {
namespace {

TEST(TextRoom, ACheckBoxOrRadioButtonShowsItsCaptionBesideItsMark) {
    testing::Session session;
    TForm form(nullptr);
    TFormBuilder b(form, "Form", "FORM", 400, 100);
    const std::string caption = "Apply to all units of same name.";
    TCheckBox* box = b.CheckBox("CheckBox1", caption, {10, 10, 300, 22});
    TRadioButton* radio = b.RadioButton("RadioButton1", caption, {10, 40, 300, 22});
    form.Show();
    testing::ProcessEvents();
    // The width the caption takes in the controls' font.
    TBitmap bitmap(4, 4);
    bitmap.Canvas().Font().Assign(box->Font());
    const int width = bitmap.Canvas().TextWidth(caption) + 1;
    for (TControl* c : {static_cast<TControl*>(box), static_cast<TControl*>(radio)}) {
        SCOPED_TRACE(c->Name());
        c->SetBounds(10, c->Top(), width, 22);
        EXPECT_FALSE(ShowsWhole(*c, caption)) << "the mark takes part of the width";
        c->SetBounds(10, c->Top(), width + 40, 22);
        EXPECT_TRUE(ShowsWhole(*c, caption)) << "room for the mark and the text";
    }
}

}  // namespace
}  // namespace latticor
