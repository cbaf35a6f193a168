// A Save As that leaves part of the lattice out of its file (the auxiliary sets while eddy currents are on or an
// off-axis orbit is in force, one kind of value for every unit) says what it leaves out before it writes, and the
// save question stays due until a save keeps the lattice whole.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/AuxSets.h"
#include "core/FiledLattice.h"
#include "core/Globals.h"
#include "core/LatticeFile.h"
#include "frame/Wnd_Main.h"
#include "platform/Testing.h"
#include "support/TestSupport.h"

#include "FileCommandFixture.h"

namespace latticor {
namespace {

namespace fs = std::filesystem;

class SaveOmissionTest : public testing::FileCommandFixture {
protected:
    void SetUp() override {
        FileCommandFixture::SetUp();
        OpenMainWindow();
    }
    void TearDown() override {
        EddyCurrentsActive = OffAxisOrbitOn = false;
        OffAxisCurrent = 0;
        FileCommandFixture::TearDown();
    }
    // Opens a copy of the example ring through File | Open; a question before it is answered No.
    void OpenRing() { OpenFile(CopyOfExample("ring.lat")); }
    void OpenFile(const std::string& file) {
        if (!TQuarn_Window::NothingUnsaved(DisplayCode.view())) session_->AnswerMessageBox(IDNO);
        OpenThroughDialog(file);
        session_->ClearMessages();
    }
};

// The sets of an off-axis or eddy-current lattice: No writes nothing, Yes writes the file without them and the
// lattice still counts as unsaved, so that closing asks; the file reopens without them. A Save of the whole
// lattice ends the question.
TEST_F(SaveOmissionTest, ASaveAsWithoutTheAuxiliarySetsSaysSoAndTheLatticeStaysUnsaved) {
    // The state of the ring window in which the sets are left out (the off-axis orbit the first one made).
    const auto offAxis = [](bool on) {
        OffAxisOrbitOn = on;
        OffAxisCurrent = on ? 1 : 0;
    };
    const auto eddy = [](bool on) { EddyCurrentsActive = on; };
    struct Case {
        const char* name;
        std::function<void(bool)> state;
        int filter;  // 1 version 4.0, 4 version 3.5
    };
    const Case cases[] = {
        {"an off-axis orbit, version 4.0", offAxis, 1},
        {"eddy currents, version 4.0", eddy, 1},
        {"eddy currents, version 3.5", eddy, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenRing();
        AuxCavitySets[1].Name = "C1";
        AuxScatterSets[1].Name = "S1";
        AuxEddySets[1].Name = "B";
        c.state(true);
        const std::string file = Path("sets.lat");
        fs::remove(file);

        session_->ClearMessages();
        session_->AnswerFileDialog(file, c.filter);
        session_->AnswerMessageBox(IDNO);
        ASSERT_TRUE(testing::ClickMenu(*W().SaveAsFile));
        EXPECT_EQ(session_->PendingMessageAnswers(), 0);
        EXPECT_FALSE(fs::exists(file)) << "No writes nothing";
        ASSERT_EQ(session_->MessageCaptions(), std::vector<std::string>{"WARNING"});
        const std::string question = session_->MessageTexts()[0];
        for (const char* set : {"\r\n- 1 eddy-current set\r\n", "\r\n- 1 scatterer set\r\n", "\r\n- 1 RF-cavity set\r\n"})
            EXPECT_NE(question.find(set), std::string::npos) << set << " in " << question;
        EXPECT_NE(question.find("While eddy currents are on or an off-axis orbit is in force, Save As writes none of "
                                "the auxiliary data sets."),
                  std::string::npos)
            << question;
        EXPECT_EQ(question.find("keeps it all."), std::string::npos) << "no version keeps them";

        session_->ClearMessages();
        session_->AnswerFileDialog(file, c.filter);
        session_->AnswerMessageBox(IDYES);
        ASSERT_TRUE(testing::ClickMenu(*W().SaveAsFile));
        ASSERT_TRUE(fs::exists(file));
        EXPECT_FALSE(TQuarn_Window::NothingUnsaved(DisplayCode.view())) << "the file holds the lattice in part";
        session_->ClearMessages();
        session_->AnswerMessageBox(IDCANCEL);
        EXPECT_FALSE(W().AskSaveBeforeClose());
        EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>{"SAVE FIRST?"});

        // A Save of the whole lattice, to the file of the Save As.
        session_->ClearMessages();
        ASSERT_TRUE(testing::ClickMenu(*W().SaveFile));
        EXPECT_TRUE(session_->Messages().empty());
        EXPECT_TRUE(TQuarn_Window::NothingUnsaved(DisplayCode.view())) << "the file holds it all";
        c.state(false);

        // The file of the Save As, reopened, lacks the sets.
        const std::string partial = Path("partial.lat");
        fs::remove(partial);
        c.state(true);
        session_->AnswerFileDialog(partial, c.filter);
        session_->AnswerMessageBox(IDYES);
        ASSERT_TRUE(testing::ClickMenu(*W().SaveAsFile));
        c.state(false);
        OpenFile(partial);
        EXPECT_EQ(AuxCavitySets[1].Name, BlankName) << "the set is not in the file";
        EXPECT_EQ(AuxScatterSets[1].Name, BlankName);
    }
}

// A file of normalised values only, or of field values only, defines every unit by that kind of value: where
// units are defined by the other kind, the question names them, and the lattice still counts as unsaved after
// the save; where none is, the file holds the lattice whole and nothing is asked.
TEST_F(SaveOmissionTest, AFileOfOneKindOfValueNamesTheDefinitionsItChanges) {
    OpenRing();
    BeamIonConfirmed = true;
    int quad = 0;
    for (int i = UnitCount; i >= 1; --i)
        if (UnitType[i] == "QUADR") quad = i;
    ASSERT_GT(quad, 0);
    struct Case {
        const char* name;
        bool fieldQuad;  // the quadrupole defined by its field
        int filter;      // 2 normalised values only, 3 field values only
        const char* named;
    };
    const Case cases[] = {
        {"normalised values, a unit of fields", true, 2, "\r\n- the field definitions of 1 unit, "},
        {"normalised values, every unit normalised", false, 2, nullptr},
        {"field values, every unit normalised", false, 3, "\r\n- the normalised definitions of 64 units, "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NormalisedDef[quad] = !c.fieldQuad;
        const std::string file = Path("values.lat");
        fs::remove(file);
        session_->ClearMessages();
        session_->AnswerFileDialog(file, c.filter);
        if (c.named) session_->AnswerMessageBox(IDYES);
        ASSERT_TRUE(testing::ClickMenu(*W().SaveAsFile));
        EXPECT_EQ(session_->PendingMessageAnswers(), 0);
        ASSERT_TRUE(fs::exists(file));
        if (c.named) {
            ASSERT_EQ(session_->MessageCaptions(), std::vector<std::string>{"WARNING"});
            EXPECT_NE(session_->MessageTexts()[0].find(c.named), std::string::npos) << session_->MessageTexts()[0];
        } else {
            EXPECT_TRUE(session_->Messages().empty());
        }
        EXPECT_EQ(TQuarn_Window::NothingUnsaved(DisplayCode.view()), c.named == nullptr);
    }
}

}  // namespace
}  // namespace latticor
