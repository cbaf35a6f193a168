// The relativistic beam-data calculator: the values of a 1 GeV/u proton, the copied block, the input refusals
// with the focus back in the field, and the beam state kept or restored by where it was opened from.
#include <cmath>
#include <string>
#include <vector>

#include "BeamDataDialogsFixture.h"
#include "beam/BeamFixtures.h"
#include "beam/Kinematics.h"
#include "beamui/AidRelat.h"
#include "beamui/Particle.h"
#include "core/Globals.h"
#include "core/LatticeFile.h"
#include "core/NumberText.h"
#include "platform/Dialogs.h"

namespace latticor::testing {
namespace {

// Drives the modal relativistic calculator through scripted answers and checks what it shows, what
// it copies and what it leaves in the global beam state. Each test starts from a 0.2 GeV/u beam
// opened from the main window; the scripted lambda acts on the dialog while it is open and
// captures values, which are mostly checked after it has closed. WorkingWindow must be set before
// the dialog is opened, because it decides whether the new beam may be kept (result 1) or the old
// one comes back (result 2).
class AidRelatTest : public BeamDataDialogTest {
protected:
    void SetUp() override {
        BeamDataDialogTest::SetUp();
        SetNamedBeam(1, 0.2);
        ParticleKinematics(KinEnergy[1], Momentum[1], true);
        WorkingWindow = "main";
    }
    // Opens the dialog, runs answer in it and returns the launcher's result.
    // ionAnswer answers the ion selection opened from the dialog.
    int Run(std::function<void(TRelativisticDlg&)> answer, std::function<void(TParticleDlg&)> ionAnswer = {}) {
        // Answers are queued before the dialog is executed, since the call below blocks until the
        // dialog closes.
        session_->AnswerModal<TRelativisticDlg>(std::move(answer));
        if (ionAnswer) session_->AnswerModal<TParticleDlg>(std::move(ionAnswer));
        // Zero is neither of the results the tests expect (1 kept, 2 restored), so a launcher that
        // leaves it untouched is noticed.
        int result = 0;
        ExecRelativisticDlg(owner_.get(), result);
        return result;
    }
    static std::vector<std::string> Fields(TRelativisticDlg& d) {
        std::vector<std::string> v;
        for (TEdit* e : d.Results) v.push_back(Trim(e->Text()));
        return v;
    }
};

TEST_F(AidRelatTest, ProtonOfOneGeVPerNucleon) {
    std::vector<std::string> shown, lines;
    std::string clipboard;
    const int result = Run([&](TRelativisticDlg& d) {
        EXPECT_EQ(d.StaticText1->Caption(), " proton ");
        EXPECT_EQ(Trim(d.Edit1->Text()), "0.20000000");
        // A beam is already defined here, yet the seven results stay "empty" until a computation
        // is asked for.
        EXPECT_EQ(Fields(d), std::vector<std::string>(7, "empty"));
        TypeText(*d.Edit1, "1");
        Click(*d.Button3);
        shown = Fields(d);
        Click(*d.Button2);
        clipboard = Clipboard()->AsText();
        // Seeding one line shows that the block is appended to the notebook rather than replacing
        // it.
        NotebookLines = {"earlier"};
        Click(*d.Button4);
        lines = NotebookLines;
        Click(*d.OKBtn);
    });
    // With a proton rest energy of about 0.938272 GeV, gamma = 1 + 1/0.938272 = 2.06579, momentum
    // = sqrt(1 * (1 + 2 * 0.938272)) = 1.69604 GeV/c, and magnetic rigidity = 1.69604/0.299792 =
    // 5.65737 Tm.
    EXPECT_EQ(shown, (std::vector<std::string>{"1.00000000", "1.69603779", "0.87502565", "2.06578892", "1.80761829",
                                               "5.65737310", "1484076.5617"}));
    const std::vector<std::string> block = {"RELATIVISTIC DATA",
                                            "Current beam ion is a   proton ",
                                            "Av. K.E. per nucleon [GeV/n] =     1.00000000",
                                            "Av. mom. per nucleon [GeV/c/n] =     1.69603779",
                                            "Beta (v/c)  =     0.87502565",
                                            "Gamma (m/m0)  =     2.06578892",
                                            "Beta*Gamma  =     1.80761829",
                                            "Magnetic rigidity [Tm] =     5.65737310",
                                            "Electric rigidity [kV] =   1484076.5617",
                                            ""};
    std::string text;
    // The closing empty line gets its line break too, so the clipboard text ends with two of them.
    for (const std::string& l : block) text += l + "\r\n";
    EXPECT_EQ(clipboard, text);
    std::vector<std::string> notebook = {"earlier"};
    notebook.insert(notebook.end(), block.begin(), block.end());
    EXPECT_EQ(lines, notebook);
    // "Set new data" in the main window keeps the new energy.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(KinEnergy[1], 1.0);
    // The literal is rounded to eight decimals, so it needs a tolerance; the energy above was
    // typed as 1 and can be compared exactly.
    ExpectClose(MagRigidity, 5.65737310, 1e-8, 0, "the rigidity of the new energy: 9 digits shown");
}

TEST_F(AidRelatTest, MomentumEntryAndClickingIntoTheFieldEmptiesTheResults) {
    std::vector<std::string> afterCompute, afterClick;
    std::string copied;
    Run([&](TRelativisticDlg& d) {
        d.RadioGroup1->SetItemIndex(1);
        // Width 15 less the five leading characters leaves ten, which a value below 10 with eight
        // decimals fills exactly, so no padding remains to upset the comparison.
        EXPECT_EQ(Trim(d.Edit1->Text()), StrFixed(Momentum[1], 15, 8).substr(5));
        EXPECT_EQ(d.ActiveControl(), d.Edit1);
        TypeText(*d.Edit1, "1.69603779");
        Click(*d.Button3);
        afterCompute = Fields(d);
        // The click alone, with no change to the text, is enough to drop the computed results.
        Click(*d.Edit1);
        afterClick = Fields(d);
        Click(*d.Button2);
        copied = Clipboard()->AsText();
        Click(*d.CancelBtn);
    });
    EXPECT_EQ(afterCompute[0], "1.00000000") << "the energy of the momentum";
    EXPECT_EQ(afterClick, std::vector<std::string>(7, "empty"));
    // Copying still works without results: the block carries the word "empty" directly after the
    // label, without the padding numbers have.
    EXPECT_NE(copied.find("Beta (v/c)  =empty"), std::string::npos) << copied;
    // The computation had moved the beam to about 1 GeV/u; cancelling brings back the starting
    // energy.
    EXPECT_EQ(KinEnergy[1], 0.2) << "reset";
}

TEST_F(AidRelatTest, BadEntriesAreRefusedWithTheFocusBackInTheField) {
    struct Case {
        const char* text;
        bool compute;  // "(Re) Compute", else leaving the field
        const char* message;
    };
    // The wording depends on the route as well as the text: -1 gives "negative or zero" when
    // computed but only "negative" when the field is left. 1e160 fits in a double, but its square,
    // needed for the momentum, overflows.
    const Case cases[] = {
        {"1+", true, "Cannot decipher parameter value."},
        {"0", true, "Parameter cannot be negative or zero."},
        {"-1", true, "Parameter cannot be negative or zero."},
        {"2*", false, "Cannot decipher parameter value."},
        {"-1", false, "Parameter cannot be negative."},
        {"0", false, "Parameter cannot be negative or zero."},
        {"1e160", true, "Kinetic energy too high: the beam kinematics are not finite."},
        {"1e160", false, "Kinetic energy too high: the beam kinematics are not finite."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.compute ? " computed" : " left"));
        // The session outlives each pass of the loop, so old messages must go for the count of one
        // below to mean this case.
        session_->ClearMessages();
        session_->AnswerMessageBox(IDOK);
        std::vector<std::string> fields;
        bool focused = false, open = false;
        Run([&](TRelativisticDlg& d) {
            if (c.compute) {
                // Focus is moved to the button first, so the click runs the compute check and not
                // the check made on leaving the field.
                d.Button3->SetFocus();
                d.Edit1->SetText(c.text);
                Click(*d.Button3);
            } else {
                TypeText(*d.Edit1, c.text);
                Click(*d.Button2);  // leaving the field for a button: the click does not happen
            }
            focused = d.ActiveControl() == d.Edit1;
            open = d.ModalResult() == 0;
            fields = Fields(d);
            // A valid entry is put back before Escape, so closing has no bad text to refuse; a
            // second box would break the count.
            d.Edit1->SetText("0.2");
            PressKey(*d.Edit1, VK_ESCAPE);
        });
        // An expression that cannot be evaluated is reported in the same one box, with the evaluator's reason and
        // the field's name.
        const bool unreadable = std::string(c.message) == "Cannot decipher parameter value.";
        // This must stop the test on failure, because back() on an empty list is undefined.
        ASSERT_EQ(session_->Messages().size(), 1u);
        EXPECT_EQ(session_->Messages().back().Caption, "PLEASE RE-EDIT");
        if (unreadable) {
            EXPECT_TRUE(session_->Messages().back().Text.starts_with(std::string(c.message) + "\r\n"));
            EXPECT_NE(session_->Messages().back().Text.find("\r\nField: "), std::string::npos);
        } else {
            EXPECT_EQ(session_->Messages().back().Text, c.message);
        }
        EXPECT_TRUE(focused);
        EXPECT_TRUE(open);
        EXPECT_EQ(fields, std::vector<std::string>(7, "empty"));
        EXPECT_EQ(KinEnergy[1], 0.2);
        EXPECT_GT(RelBeta, 0.0) << "the beam kept a defined state";
    }
}

// The beam state in every member that the calculator may change.
std::vector<double> BeamState() {
    // The integers convert to double without loss, so two snapshots can be compared with ==. The
    // ion name is text and has to be compared separately.
    return {double(ChargeState), double(NeutronCount), double(ParticleIndex), RestMass, KinEnergy[1], Momentum[1],
            RelGamma,           RelBeta,              RevolutionTime,        MagRigidity, ElecRigidity,
            double(MassNumber), double(ChargeSign)};
}

TEST_F(AidRelatTest, OutsideTheMainWindowTheBeamComesBackExactly) {
    // A distinctive value makes a lost or recomputed revolution time show up in the snapshot.
    RevolutionTime = 1.25e-6;
    for (const char* window : {"ring", "line"}) {
        SCOPED_TRACE(window);
        WorkingWindow = window;
        const std::vector<double> before = BeamState();
        const std::string ion = IonName.str();
        // Starts as the opposite of what is expected, so the check fails if the lambda never runs.
        bool okEnabled = true;
        std::string caption;
        int massNumber = 0, chargeSign = 0;
        // The ion selection: a carbon ion of charge -1.
        auto carbon = [](TParticleDlg& p) {
            ClickListItem(*p.ListBox1, 15);
            for (int k = 0; k < 6; ++k) ClickUpDown(*p.UpDown1, btPrev);
            Click(*p.OKBtn);
        };
        const int result = Run([&](TRelativisticDlg& d) {
            okEnabled = d.OKBtn->Enabled();
            Click(*d.Button1);
            caption = d.StaticText1->Caption();
            TypeText(*d.Edit1, "3.5");
            Click(*d.Button3);
            // Read while the dialog is open, because closing it puts the old ion back.
            massNumber = MassNumber;
            chargeSign = ChargeSign;
            Click(*d.OKBtn);  // disabled: nothing happens
            PressKey(*d.Edit1, VK_ESCAPE);
        }, carbon);
        EXPECT_FALSE(okEnabled);
        EXPECT_EQ(caption, "  12C 1-");
        EXPECT_EQ(massNumber, 12) << "the new ion was in use";
        EXPECT_EQ(chargeSign, -1);
        EXPECT_EQ(result, 2);
        // Exact equality, with no tolerance: even a rounding difference from recalculating the
        // beam would fail.
        EXPECT_EQ(BeamState(), before);
        EXPECT_EQ(IonName.str(), ion);
    }
    // In the main window "Reset original data" restores it too.
    WorkingWindow = "main";
    const std::vector<double> before = BeamState();
    const int result = Run(
        [&](TRelativisticDlg& d) {
            Click(*d.Button1);
            // No energy is typed here, so the computation runs for the new ion with the entry
            // already in the field.
            Click(*d.Button3);
            Click(*d.CancelBtn);
        },
        [](TParticleDlg& p) {
            ClickListItem(*p.ListBox1, 1);  // electron
            Click(*p.OKBtn);
        });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(BeamState(), before);
}

TEST_F(AidRelatTest, Screenshot) {
    Run([&](TRelativisticDlg& d) {
        TypeText(*d.Edit1, "1");
        Click(*d.Button3);
        // Taken after computing, so the picture shows filled results; this test makes no
        // comparison itself.
        SaveWindowPng(d, Screenshot("relativistic_data"));
        Click(*d.CancelBtn);
    });
}

}  // namespace
}  // namespace latticor::testing
