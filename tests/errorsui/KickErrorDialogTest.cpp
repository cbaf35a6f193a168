// The kick error dialogs offscreen: the checks of "Add errors" in order with their messages and focus, what is
// stored, the stored values shown for "TS", and the notebook block copied and loaded back.
#include "errorsui/KickErrorDlgs.h"

#include <filesystem>
#include <memory>
#include <string>

#include "core/Globals.h"
#include "core/LatticeFile.h"
#include "core/Layout.h"
#include "platform/Testing.h"
#include "support/TestSupport.h"

namespace latticor {
namespace {

// Shared base of the two suites below. The dialogs are shown without a modal loop, so a test can
// fill fields, press a button, read ModalResult and press again on the same dialog. What a press
// stored is read from Settings, and a copied block from NotebookLines.
class KickErrorDialogTestBase : public testing::LatticorTest {
protected:
    void SetUp() override {
        LatticorTest::SetUp();
        session_ = std::make_unique<testing::Session>();
        testing::SetScreenSize(1024, 1024);
        ScaleToScreen();
        std::filesystem::create_directories(LATTICOR_SCREENSHOT_DIR);
        // The notebook and the settings are globals that the tests write to, so these are put back
        // to their starting values. A refused entry, for instance, is proved by Cut still being
        // the default 2.236.
        NotebookLines.clear();
        Settings.RandomDipoleErrors = TRandomDipoleErrors{};
        Settings.SystemQuadErrors = TSystemQuadErrors{};
        Settings.RandomSkewErrors = TRandomSkewErrors{};
        Settings.RandomMisalignErrors = TRandomMisalignErrors{};
        Settings.SystemMisalignErrors = TSystemMisalignErrors{};
    }
    void TearDown() override { session_.reset(); }
    std::unique_ptr<testing::Session> session_;
};
using KickErrorDialogTest = KickErrorDialogTestBase;

TEST_F(KickErrorDialogTest, RandomDipoleStoresEveryFieldAfterAllChecksPass) {
    auto d = MakeRandomDipDlg(nullptr, "");
    d->Show();
    EXPECT_EQ(d->Caption(), "RANDOM  DIPOLE  KICKS");
    ASSERT_EQ(d->Fields.size(), 15u);
    EXPECT_EQ(d->SigmaEdit->Text(), "2.236");
    EXPECT_EQ(d->StampEdit->Text(), "Paste time stamp");
    // Each field gets its own number, 0.001 times its place, so a value stored in the wrong member
    // is noticed: index 9 is given 0.010000 and must arrive as SeriesKickX1. The leading blank
    // must not spoil the number. The name fields, at indices 6 to 8, get numbers too and are
    // overwritten below.
    for (std::size_t k = 0; k < d->Fields.size(); ++k) testing::TypeText(*d->Fields[k], " " + std::to_string(0.001 * (k + 1)));
    testing::TypeText(*d->Field("Tilts of ALL dipoles [rad] ="), "0.25");
    testing::TypeText(*d->Field("For ALL dipoles. Express error as fraction of excitation =", "Vert. "), "-1");
    testing::TypeText(*d->Field("Name of 1st series of units ="), "  QF  ");
    d->Field("Name of 2nd series of units =")->SetText("");  // typing nothing would leave the text
    testing::TypeText(*d->Field("Name of 3rd series of units="), "ABCDEFGHIJKL");
    testing::TypeText(*d->SigmaEdit, "3");
    testing::Click(*d->AddBtn);
    EXPECT_EQ(d->ModalResult(), mrOk);
    const auto& s = Settings.RandomDipoleErrors;
    EXPECT_EQ(s.Cut, 3.0);
    EXPECT_EQ(s.AxialShift, 0.001);
    EXPECT_EQ(s.DipoleTilt, 0.25) << "the limit itself is accepted";
    EXPECT_EQ(s.QuadShiftX, 0.003);
    EXPECT_EQ(s.QuadShiftZ, 0.004);
    EXPECT_EQ(s.ExcitationX, 0.005);
    EXPECT_EQ(s.ExcitationZ, -1.0);
    EXPECT_EQ(s.SeriesName1.view(), "QF");
    EXPECT_EQ(s.SeriesName2.view(), "");
    EXPECT_EQ(s.SeriesName3.view(), "ABCDEFGHIJKL");
    EXPECT_EQ(s.SeriesKickX1, 0.010);
    EXPECT_EQ(s.SeriesKickZ3, 0.015);
    EXPECT_TRUE(session_->Messages().empty());

    // The uniform band stores a cut of 0 and ignores the sigma field.
    d->RadioGroup1->SetItemIndex(1);
    EXPECT_FALSE(d->SigmaEdit->Visible());
    testing::TypeText(*d->SigmaEdit, "nonsense");
    // The first press left mrOk. Without this reset the check after the second press would pass
    // even if that press did nothing.
    d->SetModalResult(mrNone);
    testing::Click(*d->AddBtn);
    EXPECT_EQ(d->ModalResult(), mrOk);
    EXPECT_EQ(s.Cut, 0.0);
}

TEST_F(KickErrorDialogTest, BadEntriesFailInOrderWithTheirMessageAndFocusAndStoreNothing) {
    struct Case {
        const char* label;
        const char* prefix;
        const char* text;
        const char* message;  // start of the message text
        const char* field;    // for a text that is no number: the name the box gives the field, a pair's
                              // horizontal and vertical members each their own
    };
    // A null label stands for the sigma field. The limits are missed narrowly (-0.2501 against
    // 0.25, 1.01 against 1), an expression such as 1e-3*2 is not a number, and an empty number
    // field is refused, whereas an empty series name is accepted in the test above.
    const Case cases[] = {
        {nullptr, "", "0", "Parameter cannot be negative or zero.", nullptr},
        {nullptr, "", "x", "Cannot decipher parameter value.", "Number of sigma"},
        {"Axial shifts of ALL dipoles [m] =", "", "1e-3*2", "Cannot decipher parameter value.",
         "Axial shifts of ALL dipoles [m]"},
        {"Tilts of ALL dipoles [rad] =", "", "-0.2501", "Maximum tilt error is 0.25 rad", nullptr},
        {"Trans. shifts of ALL quads. [m] =", "Horiz. ", "abc", "Cannot decipher parameter value.",
         "Trans. shifts of ALL quads. [m], Horizontal"},
        {"Trans. shifts of ALL quads. [m] =", "Vert. ", "abc", "Cannot decipher parameter value.",
         "Trans. shifts of ALL quads. [m], Vertical"},
        {"For ALL dipoles. Express error as fraction of excitation =", "Horiz. ", "1.01",
         "Fractional error should be between -1 and 1", nullptr},
        {"Apply kicks for 1st series [rad]=", "Vert. ", "", "Cannot decipher parameter value.",
         "Apply kicks for 1st series [rad], Vertical"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto d = MakeRandomDipDlg(nullptr, "");
        d->Show();
        // A later field is bad too: only the first failure is reported.
        testing::TypeText(*d->Field("Appy kicks for 3rd series [rad] =", "Vert. "), "bad");
        TEdit* e = c.label ? d->Field(c.label, c.prefix) : d->SigmaEdit;
        ASSERT_NE(e, nullptr);
        e->SetText(c.text);
        session_->ClearMessages();
        // Searching backwards from position 0 makes rfind a test for how the text starts. The box
        // for the tilt limit is answered with Retry and the others with OK; both must lead back to
        // the field.
        session_->AnswerMessageBox(std::string(c.message).rfind("Maximum", 0) == 0 ? IDRETRY : IDOK);
        testing::Click(*d->AddBtn);
        EXPECT_EQ(d->ModalResult(), mrNone);
        ASSERT_EQ(session_->Messages().size(), 1u);
        EXPECT_EQ(session_->Messages()[0].Caption, "PLEASE RE-EDIT");
        EXPECT_EQ(session_->Messages()[0].Text.rfind(c.message, 0), 0u) << session_->Messages()[0].Text;
        // For a text that is no number the box adds a line naming the field: the label without its
        // equals sign, plus Horizontal or Vertical for a pair. The other messages are compared by
        // their start only.
        if (c.field) {
            EXPECT_EQ(session_->Messages()[0].Text, std::string(c.message) + "\r\nField: " + c.field);
        }
        EXPECT_TRUE(e->Focused()) << e->Name();
        EXPECT_EQ(Settings.RandomDipoleErrors.Cut, 2.236) << "nothing stored";
    }
}

TEST_F(KickErrorDialogTest, SkewTiltIsUnlimitedAndTheQuadExcitationIsAFraction) {
    auto sk = MakeRandomSkDlg(nullptr, "");
    sk->Show();
    // 3 rad is far past the 0.25 rad limit on the dipole tilt, so its acceptance shows that the
    // skew dialog does not share that limit.
    testing::TypeText(*sk->Field("Tilts of ALL units with a quadrupole comp. [rad] ="), "3");
    testing::Click(*sk->AddBtn);
    EXPECT_EQ(sk->ModalResult(), mrOk);
    EXPECT_EQ(Settings.RandomSkewErrors.QuadTilt, 3.0);

    auto qu = MakeSystemQuDlg(nullptr);
    qu->Show();
    EXPECT_EQ(qu->RadioGroup1, nullptr) << "a systematic dialog has no distribution";
    testing::TypeText(
        *qu->Field("For ALL units with a quadrupole component. Express error as fraction of excitation ="), "-1.5");
    session_->AnswerMessageBox(IDOK);
    testing::Click(*qu->AddBtn);
    EXPECT_EQ(qu->ModalResult(), mrNone);
    // The whole list is compared, so this also shows that pressing Add in the skew dialog raised
    // no message.
    EXPECT_EQ(session_->MessageTexts(), std::vector<std::string>{"Fractional error should be between -1 and 1"});
}

TEST_F(KickErrorDialogTest, StoredValuesAreShownOnlyForTheStatisticsCode) {
    // A cut of 0 is how the uniform band is stored, so the "TS" dialog must come up with the
    // second distribution chosen.
    Settings.RandomQuadErrors.Cut = 0;
    Settings.RandomQuadErrors.Excitation = 0.125;
    Settings.RandomQuadErrors.SeriesName2 = "QD";
    auto ts = MakeRandomQuDlg(nullptr, "TS");
    EXPECT_EQ(ts->RadioGroup1->ItemIndex(), 1);
    const std::string label = "For ALL units with a quadrupole component. Express error as fraction of excitation =";
    // The number is shown with eight decimals, filled up to 16 characters: six blanks, then
    // 0.12500000.
    EXPECT_EQ(ts->Field(label)->Text(), "      0.12500000");
    EXPECT_EQ(ts->Field("Name of 2nd series of units =")->Text(), "QD");
    // The settings still hold the values when this dialog is made, so its plain defaults come from
    // the code it was given.
    auto other = MakeRandomQuDlg(nullptr, "CO");
    EXPECT_EQ(other->RadioGroup1->ItemIndex(), 0);
    EXPECT_EQ(other->Field(label)->Text(), "0.0");
    EXPECT_EQ(other->Field("Name of 2nd series of units =")->Text(), "");
}

// Every dialog: Copy to notebook, fields changed, Load from notebook gives each text back; "Add errors" then stores
// the same values, a 12-character name whole.
TEST_F(KickErrorDialogTest, NotebookBlockRoundTripsEveryFieldOfEveryDialog) {
    using Maker = std::unique_ptr<TKickErrorDlg> (*)();
    // The order matters below, where n is the place in this list: 1 is the random dipole dialog, 4
    // the systematic quadrupole one, and the odd places are the random dialogs.
    const Maker makers[] = {
        [] { return MakeRandomDipDlg(nullptr, ""); }, [] { return MakeSystemDipDlg(nullptr); },
        [] { return MakeRandomQuDlg(nullptr, ""); },  [] { return MakeSystemQuDlg(nullptr); },
        [] { return MakeRandomSkDlg(nullptr, ""); },  [] { return MakeSystemSkDlg(nullptr); },
    };
    int n = 0;
    for (Maker make : makers) {
        ++n;
        // The older line stays in front of the new block, which puts the block's stamp at index 1
        // and its title at index 2.
        NotebookLines = {"earlier notes"};
        auto d = make();
        SCOPED_TRACE(d->Caption());
        d->Show();
        std::vector<std::string> typed;
        for (std::size_t k = 0; k < d->Fields.size(); ++k) {
            // A maximum length of 12 marks the name fields. At k = 2 SERIES2ABCDEFG is cut to
            // SERIES2ABCDE, which fills the field exactly. The numbers reach 0.15 at most in a
            // dialog of 15 fields, below the 0.25 tilt limit, so "Add errors" can succeed later.
            const bool name = d->Fields[k]->MaxLength() == 12;
            typed.push_back(name ? "SERIES" + std::to_string(k) + "ABCDEFG" : std::to_string(0.01 * (k + 1)));
            typed.back() = typed.back().substr(0, name ? 12 : 16);
            testing::TypeText(*d->Fields[k], typed.back());
        }
        if (d->RadioGroup1) {
            // n is 1, 3 or 5 here, which gives the choices 0, 1 and 0, so both the sigma cut and
            // the uniform band pass through the notebook.
            d->RadioGroup1->SetItemIndex((n / 2) % 2);
            testing::TypeText(*d->SigmaEdit, "1.5");
        }
        testing::Click(*d->NotebookBtn);
        ASSERT_GE(NotebookLines.size(), 3u);
        const std::string stamp = NotebookLines[1];
        EXPECT_EQ(NotebookLines.back(), "");
        EXPECT_NE(NotebookLines[2].find("INPUT- can be reloaded, do not re-format"), std::string::npos);

        // A new dialog is loaded, so no text can be left over from the one typed into. The blanks
        // put around the stamp must be gone after loading.
        auto fresh = make();
        fresh->Show();
        testing::TypeText(*fresh->StampEdit, "  " + stamp + " ");
        testing::Click(*fresh->LoadBtn);
        EXPECT_TRUE(session_->Messages().empty());
        EXPECT_EQ(fresh->StampEdit->Text(), stamp);
        if (fresh->RadioGroup1) {
            EXPECT_EQ(fresh->RadioGroup1->ItemIndex(), (n / 2) % 2);
        }
        for (std::size_t k = 0; k < fresh->Fields.size(); ++k) {
            const bool name = fresh->Fields[k]->MaxLength() == 12;
            // Numbers come back with the blank that follows the equals sign in the block, names
            // without it: 0.010000 is read as " 0.010000". The press on "Add errors" afterwards
            // must accept that blank.
            EXPECT_EQ(fresh->Fields[k]->Text(), name ? typed[k] : " " + typed[k]) << k;
        }
        testing::Click(*fresh->AddBtn);
        EXPECT_EQ(fresh->ModalResult(), mrOk);
        if (n == 4) {
            // In this dialog the names begin at index 2 and the third kick is at index 7, hence
            // typed[2] and 0.01 * 8.
            EXPECT_EQ(Settings.SystemQuadErrors.SeriesName1.view(), typed[2]) << "a 12-character name whole";
            EXPECT_EQ(Settings.SystemQuadErrors.SeriesKick3, 0.01 * 8);
        }
        if (n == 1) testing::SaveWindowPng(*fresh, std::string(LATTICOR_SCREENSHOT_DIR) + "/random_dipole_dialog.png");
    }
}

TEST_F(KickErrorDialogTest, StampRefusalsChangeNoField) {
    // The random dipole title stands under 11:00:00 and the systematic one under 10:11:12, where
    // the next stamp follows at once in place of any fields.
    NotebookLines = {"11:00:00", "RANDOM DIPOLE KICK DATA: INPUT- can be reloaded, do not re-format", "10:11:12",
                     "SYSTEMATIC DIPOLE KICK DATA: INPUT- can be reloaded, do not re-format", "13:14:15"};
    struct Case {
        const char* stamp;
        const char* message;
    };
    // The preset text of the stamp field counts as no stamp at all. 11:00:00 is found, but the
    // title below it belongs to the random dialog, and this one is the systematic.
    const Case cases[] = {
        {"", "Please paste/enter a time stamp from the Notebook"},
        {"Paste time stamp", "Please paste/enter a time stamp from the Notebook"},
        {"1:2:3:4", "Time stamp does not have recognised format"},
        {"10:11:12.345", "Time stamp does not have recognised format"},
        {"09:09:09", "Time stamp not found in Notebook"},
        {"13:14:15", "Time stamp not found in Notebook"},  // only on the last line
        {"11:00:00", "The block under this time stamp in the Notebook holds the input of another window"},
        // cut short after its title, before the next block's stamp: nothing is read
        {"10:11:12", "The block under this time stamp in the Notebook is incomplete"},
    };
    auto d = MakeSystemDipDlg(nullptr);
    d->Show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stamp);
        session_->ClearMessages();
        session_->AnswerMessageBox(IDOK);
        d->StampEdit->SetText(c.stamp);
        testing::Click(*d->LoadBtn);
        ASSERT_EQ(session_->Messages().size(), 1u);
        EXPECT_EQ(session_->Messages()[0].Caption, "CANNOT LOAD INPUT");
        EXPECT_EQ(session_->Messages()[0].Text, c.message);
        // One dialog serves all rows, so a field changed by one refusal would still show in the
        // later ones. Untouched fields hold 0.0, or nothing for the names.
        for (TEdit* e : d->Fields) EXPECT_TRUE(e->Text() == "0.0" || e->Text().empty());
    }
}


}  // namespace
}  // namespace latticor

namespace latticor {
namespace {

class MisalignDialogTest : public KickErrorDialogTestBase {};

TEST_F(MisalignDialogTest, AnglesAndTiltLimitsAndTheNameDefault) {
    auto d = MakeRandomMisAlgnDlg(nullptr, "");
    d->Show();
    EXPECT_EQ(d->AddBtn->Caption(), "Add misalignments");
    EXPECT_EQ(d->Field("Name of series of units =")->Text(), "ALL");
    struct Case {
        const char* label;
        const char* prefix;
        const char* text;
        const char* message;  // nullptr: accepted
    };
    // 3.1415927 lies just above Pi and is refused, while -3.141592653589793 is -Pi itself as a
    // double and passes, so that end belongs to the range.
    const Case cases[] = {
        {"Angles w.r.t. central orbit [rad] =", "Vert. ", "0.2500001", "Maximum angle error is 0.25 rad"},
        {"Tilt about central orbit [rad] =", "Tilt ", "3.1415927", "Angle/phase should be in range -Pi to +Pi."},
        {"Tilt about central orbit [rad] =", "Tilt ", "-3.141592653589793", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TEdit* e = d->Field(c.label, c.prefix);
        ASSERT_NE(e, nullptr);
        e->SetText(c.text);
        session_->ClearMessages();
        if (c.message) session_->AnswerMessageBox(c.message[0] == 'M' ? IDRETRY : IDOK);
        d->SetModalResult(mrNone);
        testing::Click(*d->AddBtn);
        if (!c.message) {
            EXPECT_EQ(d->ModalResult(), mrOk);
            EXPECT_EQ(Settings.RandomMisalignErrors.Tilt, -3.141592653589793);
            EXPECT_EQ(Settings.RandomMisalignErrors.SeriesName.view(), "ALL");
            continue;
        }
        EXPECT_EQ(d->ModalResult(), mrNone);
        ASSERT_EQ(session_->Messages().size(), 1u);
        EXPECT_EQ(session_->Messages()[0].Text.rfind(c.message, 0), 0u);
        EXPECT_TRUE(e->Focused());
        // Put back because the dialog is kept through the loop: a bad angle left in place would
        // stop the tilt rows that follow.
        e->SetText("0.0");
    }
    // The block: the form-only hint is not in it, the tilt line carries its own prefix, and it reloads.
    NotebookLines.clear();
    d->Field("Positional shifts [m]=", "Vert. ")->SetText("0.002");
    testing::Click(*d->NotebookBtn);
    // Emptying the notebook first is what makes these fixed indices hold. A line is made of
    // prefix, label, a blank and the value; the tilt's prefix and label both begin with Tilt,
    // hence the doubled word. Its value is still the -Pi of the last row above, so only the start
    // is compared.
    ASSERT_EQ(NotebookLines.size(), 12u);
    EXPECT_EQ(NotebookLines[4], "1 sigma or half-width of band for ALIGNMENT errors:");
    EXPECT_EQ(NotebookLines[5], "Name of series of units = ALL");
    EXPECT_EQ(NotebookLines[7], "Vert. Positional shifts [m]= 0.002");
    EXPECT_EQ(NotebookLines[10].rfind("Tilt Tilt about central orbit [rad] = ", 0), 0u);
    auto s = MakeSystemMisAlgnDlg(nullptr);
    s->Show();
    // Emptied again so that the systematic block's stamp is at index 0, where the second dialog's
    // load takes it from.
    NotebookLines.clear();
    s->Field("Tilt about central orbit [rad] =", "Tilt ")->SetText("0.5");
    testing::Click(*s->NotebookBtn);
    auto t = MakeSystemMisAlgnDlg(nullptr);
    t->Show();
    t->StampEdit->SetText(NotebookLines[0]);
    testing::Click(*t->LoadBtn);
    EXPECT_EQ(t->Field("Tilt about central orbit [rad] =", "Tilt ")->Text(), " 0.5");
    EXPECT_EQ(t->Field("Name of series of units =")->Text(), "ALL");
}

}  // namespace
}  // namespace latticor
