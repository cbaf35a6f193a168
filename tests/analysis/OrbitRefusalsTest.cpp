// Orbits refused or not offered where they cannot be made, the orbit dialogs' bad entries, and the seed dialog
// of the nearest stored orbit.
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "AnalysisFixture.h"
#include "OffAxisFixture.h"
#include "OrbitFixture.h"
#include "OrbitSnapshots.h"
#include "analysis/DlgClos2.h"
#include "analysis/DlgClose.h"
#include "analysis/DlgDisCO.h"
#include "analysis/DlgDisTr.h"
#include "analysis/DlgOffA2.h"
#include "analysis/DlgOffAx.h"
#include "analysis/DlgSynPh.h"
#include "analysis/Dlg_Coup.h"
#include "beam/EnergyProfile.h"
#include "beam/GradientBendRings.h"
#include "beam/OffMomentum.h"
#include "beam/OrbitBumps.h"
#include "beam/OrbitClosure.h"
#include "beam/OrbitGeometry.h"
#include "beam/Tracker.h"
#include "beam/UnitInsertion.h"
#include "core/Accessors.h"
#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/OrbitAxis.h"
#include "core/TempStore.h"
#include "core/UnitRow.h"
#include "errorsui/Dlg_Kick.h"
#include "exchange/LoadMadX.h"
#include "optics/Coupling.h"
#include "optics/MatrixStore.h"
#include "optics/OpticsTestSupport.h"
#include "platform/MessageBox.h"
#include "platform/Testing.h"

namespace latticor::testing {
namespace {

// (A ring analysed as coupled takes its off-axis orbits on the coupled optics: CoupledOffAxisRoadTest.)
TEST_F(OrbitStatesTest, OffAxisOrbitsAreRefusedWhereTheyCannotBeMade) {
    OpenRing();
    struct TRefusal {
        // Points at the global flag that is on for this one case, so each refusal is tested by
        // itself.
        bool* Switch;
        const char* Caption;
        const char* Text;  // empty: only the caption is compared
    };
    // The images case needs two global flags, which one pointer can't name. The address of this
    // local marks that row, and the loop then sets both globals for it.
    bool images = false;
    const TRefusal cases[] = {
        {&DistortedOrbitOn, "NO ACTION", "A distorted orbit is active. Please reset the undistorted central orbit."},
        {&images, "PLEASE SWITCH OFF IMAGES", ""},
        {&ElectricElementsPresent, "NO ACTION",
         "Off-axis orbits are not offered for lattices with electrostatic elements."},
        {&RFOn, "OFF-AXIS ORBITS ARE NOT OFFERED WITH RF ON",
         "Please return to Main Window, re-enter the Ring Window and switch off the RF."},
    };
    // Taken before any command runs, so that every refusal can be shown to leave the number of
    // units as it was.
    const int n = UnitCount;
    for (const TRefusal& c : cases) {
        SCOPED_TRACE(c.Caption);
        // The session serves all the cases, so without this the count of one message below would
        // include those of earlier rows.
        session_->ClearMessages();
        *c.Switch = true;
        // Compares addresses, not values: true only for the row that points at the local marker.
        if (c.Switch == &images) IncoherentSpaceChargeOn = SpaceChargeImages = true;
        // The answer has to be queued before the command, because the message box comes up inside
        // the call below.
        session_->AnswerMessageBox(IDOK);
        Ring_Window->OffAxis_Click(nullptr);
        *c.Switch = false;
        // The flags are globals and go back before the first ASSERT, which leaves the test at once
        // when it fails and would otherwise leave them set. Clearing these two is harmless in the
        // rows that never set them.
        IncoherentSpaceChargeOn = SpaceChargeImages = false;
        ASSERT_EQ(session_->Messages().size(), 1u);
        EXPECT_EQ(session_->Messages()[0].Caption, c.Caption);
        if (*c.Text) {
            EXPECT_EQ(session_->Messages()[0].Text, c.Text);
        }
        EXPECT_EQ(session_->PendingModalAnswers(), 0);
        EXPECT_FALSE(OffAxisOrbitOn);
        EXPECT_EQ(UnitCount, n);
    }
    // Nothing to reset or set again on the central orbit.
    session_->ClearMessages();
    // One answer for each of the two commands that follow; the texts are compared afterwards in
    // the order of the clicks.
    session_->AnswerMessageBoxes({IDOK, IDOK});
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("ResetCentral")));
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("SetOffAxis")));
    EXPECT_EQ(session_->MessageTexts(),
              (std::vector<std::string>{"Present orbit is central orbit. No action.",
                                        "No off-axis orbits created yet. Only central orbit exists."}));
    // A zero deviation resets the central orbit, which says itself that there is none to reset.
    session_->ClearMessages();
    // OK is pressed with nothing typed, so the deviation taken is the one the dialog opens with.
    session_->AnswerModal<TOffAxisMomDlg>([](TOffAxisMomDlg& d) { Click(*d.OKBtn); });
    session_->AnswerMessageBoxes({IDOK, IDOK});
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("OffAxisOrbit")));
    // The count constructor makes two copies of the text: the same message is expected twice from
    // this one command, which is why two answers were queued.
    EXPECT_EQ(session_->MessageTexts(), (std::vector<std::string>(2, "Present orbit is central orbit. No action.")));
    EXPECT_FALSE(OffAxisOrbitOn);
}

// A line whose units couple the planes is analysed by its Teng-Edwards functions, while the optics on an off-axis
// or a distorted orbit are the uncoupled ones: neither orbit is offered, and nothing is changed.
TEST_F(OrbitStatesTest, OrbitsAreNotOfferedOnACoupledLine) {
    OpenLine();
    const int n = UnitCount;
    struct TRefusal {
        bool* Coupling;
        // A pointer to member lets one loop run both commands; it is called below on Line_Window
        // with a null sender.
        void (TLine_Window::*Command)(TObject*);
        const char* Caption;
    };
    // Both flags crossed with both commands. Only one flag is raised at a time, so either kind of
    // coupling must be enough for a refusal.
    const TRefusal cases[] = {
        {&CouplingElementsPresent, &TLine_Window::Distorted_Click, "DISTORTED ORBITS ARE NOT OFFERED FOR COUPLED LATTICES"},
        {&RotationPlanesPresent, &TLine_Window::Distorted_Click, "DISTORTED ORBITS ARE NOT OFFERED FOR COUPLED LATTICES"},
        {&CouplingElementsPresent, &TLine_Window::OffAxis_Click, "OFF-AXIS ORBITS ARE NOT OFFERED FOR COUPLED LATTICES"},
        {&RotationPlanesPresent, &TLine_Window::OffAxis_Click, "OFF-AXIS ORBITS ARE NOT OFFERED FOR COUPLED LATTICES"},
    };
    for (const TRefusal& c : cases) {
        SCOPED_TRACE(c.Caption);
        session_->ClearMessages();
        *c.Coupling = true;
        session_->AnswerMessageBox(IDOK);
        (Line_Window->*c.Command)(nullptr);
        *c.Coupling = false;
        ASSERT_EQ(session_->Messages().size(), 1u);
        EXPECT_EQ(session_->Messages()[0].Caption, c.Caption);
        EXPECT_EQ(session_->Messages()[0].Text,
                  "Please return to Main Window and remove coupling and rotated elements if possible.");
        EXPECT_EQ(session_->PendingModalAnswers(), 0);
        EXPECT_FALSE(DistortedOrbitOn);
        EXPECT_FALSE(OffAxisOrbitOn);
        EXPECT_EQ(UnitCount, n);
    }
}

TEST_F(OrbitStatesTest, OrbitDialogsRefuseBadEntries) {
    // No lattice is opened here: the count alone gives the range for the start element, so 20 is
    // accepted while 0 and 21 are refused.
    UnitCount = 20;
    struct TEntry {
        int Field;  // momentum dialog 0; ring distorted 1; line distorted: 2 + edit number - 1
        const char* Text;
        const char* Message;  // empty: accepted
    };
    // The message names 0.04, but 0.041 of either sign must pass and 0.0411 must not. Entries with
    // trailing characters, such as 1e-3x or 1e-3 2, are refused whole instead of being read up to
    // the bad part, and 1.5 is refused as an element number instead of being cut to 1, which would
    // be in range.
    const TEntry cases[] = {
        {0, "abc", "Cannot decipher parameter value.\r\nField: dp/p"},
        {0, "0.0411", "The momentum deviation cannot exceed +/-0.04"},
        {0, "0.041", ""},
        {0, "-0.041", ""},
        {1, "1e-3x", "Cannot decipher parameter value.\r\nField: Fractional relative momentum deviation [dp/p]"},
        {1, "-0.0415", "The momentum deviation cannot exceed +/-0.04"},
        {1, "-0.041", ""},
        {2, "0.05", "The momentum deviation cannot exceed +/-0.04"},
        {3, "1.5", "Cannot decipher integer number.\r\nField: Start tracking at entry to element number"},
        {3, "0", "Index out of range of lattice."},
        {3, "21", "Index out of range of lattice."},
        {3, "20", ""},
        {4, "x", "Cannot decipher parameter value.\r\nField: Horizontal position, x [m]"},
        {7, "1e-3 2", "Cannot decipher parameter value.\r\nField: Vertical slope, dz/ds [rad]"},
        {7, "-2e-3", ""},
    };
    for (const TEntry& c : cases) {
        SCOPED_TRACE(std::to_string(c.Field) + " " + c.Text);
        // A session for each row, so the messages counted below belong to this entry alone.
        Session s;
        // Accepted entries must raise no message box, so an answer is queued only for the refused
        // ones.
        if (*c.Message) s.AnswerMessageBox(IDOK);
        // Owns whichever dialog the row needs beyond the branch that makes it. The field and
        // button pointers are read before the move, which empties d but leaves the dialog where it
        // is, so they stay valid.
        std::unique_ptr<TForm> form;
        TEdit* field = nullptr;
        TButton* ok = nullptr;
        if (c.Field == 0) {
            auto d = MakeForm<TOffAxisMomDlg>(nullptr);
            field = d->Edit1;
            ok = d->OKBtn;
            form = std::move(d);
        } else if (c.Field == 1) {
            auto d = MakeForm<TDistortedCO_Dlg>(nullptr);
            field = d->Edit1;
            ok = d->OKBtn;
            form = std::move(d);
        } else {
            auto d = MakeForm<TDistortedTr_Dlg>(nullptr);
            TEdit* edits[6] = {d->Edit1, d->Edit2, d->Edit3, d->Edit4, d->Edit5, d->Edit6};
            // Fields 2 to 7 map to Edit1 to Edit6: field 3 gives edits[1], the start element, and
            // field 7 gives edits[5], the vertical slope.
            field = edits[c.Field - 2];
            ok = d->OKBtn;
            form = std::move(d);
        }
        form->Show();
        field->SetText(c.Text);
        Click(*ok);
        if (*c.Message) {
            ASSERT_EQ(s.Messages().size(), 1u);
            EXPECT_EQ(s.Messages()[0].Text, c.Message);
            EXPECT_EQ(s.Messages()[0].Caption, "PLEASE RE-EDIT");
            // A modal result still at 0 means that the dialog has not been closed by OK; the focus
            // must then be on the field to correct.
            EXPECT_EQ(form->ModalResult(), 0);
            EXPECT_EQ(form->ActiveControl(), field);
        } else {
            EXPECT_TRUE(s.Messages().empty());
            EXPECT_NE(form->ModalResult(), 0);
        }
        form->Close();
    }
    // Accepted entries go to CurrentOrbit, whatever kicks are chosen.
    auto d = MakeForm<TDistortedTr_Dlg>(nullptr);
    d->Show();
    d->Edit1->SetText("0.001");
    d->Edit2->SetText("7");
    d->Edit5->SetText("-0.002");
    // The radio button decides only the modal result; the entries must reach CurrentOrbit all the
    // same.
    d->RadioButton2->SetChecked(true);
    Click(*d->OKBtn);
    EXPECT_EQ(d->ModalResult(), DistortEditKicks);
    EXPECT_EQ(CurrentOrbit.DpP, 0.001);
    EXPECT_EQ(CurrentOrbit.Position, 7);
    EXPECT_EQ(CurrentOrbit.StartZ, -0.002);
    Screenshot(*d, "distorted_trajectory_dialog.png");
    auto m = MakeForm<TOffAxisMomDlg>(nullptr);
    m->Show();
    Screenshot(*m, "offaxis_momentum_dialog.png");
}

TEST_F(OrbitStatesTest, SeedDialogShowsTheNearestStoredOrbitAndChecksItsFields) {
    UnitCount = 20;
    // Record 1 stands for the central orbit, so a count of 3 leaves records 2 and 3 for the stored
    // off-axis orbits, set below to dp/p 0.004 and -0.004.
    LatticeCopyCount = OffAxisCount = 3;
    OffAxisOrbits[2].DpP = 0.004;
    OffAxisOrbits[2].StartX = 0.0123;
    OffAxisOrbits[3].DpP = -0.004;
    OrbitX[1] = 0.001;
    OrbitX[2] = 2e-4;
    struct TNearest {
        double Dp;
        int Record;  // 1: none closer than the central orbit
    };
    // The change from the central orbit to record 2 lies halfway, at 0.002. 0.001 is nearer to 0;
    // 0.0021 is 0.0019 from record 2 but 0.0021 from the centre; -0.003 is 0.001 from record 3 but
    // 0.003 from the centre.
    for (const TNearest& c : {TNearest{0.001, 1}, TNearest{0.0021, 2}, TNearest{-0.003, 3}}) {
        SCOPED_TRACE(c.Dp);
        EXPECT_EQ(NearestStoredOrbit(c.Dp), c.Record);
        auto d = MakeForm<TOffAxisClosingDlg2>(nullptr);
        // Has to be set before Show, since the captions read right after it depend on this
        // deviation.
        d->MomentumDeviation = c.Dp;
        d->Show();
        EXPECT_EQ(d->StaticText5->Caption(), c.Record == 1 ? "None" : StrFixed(OffAxisOrbits[c.Record].DpP, 10, 4));
        // The editable seed comes from OrbitX[1] whichever record is nearest. The stored orbit's
        // own start, 0.0123 for record 2, appears only in a caption beside it.
        EXPECT_EQ(d->Edit1->Text(), StrFixed(0.001, 10, 5));
        if (c.Record == 2) {
            EXPECT_EQ(d->StaticText1->Caption(), StrFixed(0.0123, 10, 5));
            Screenshot(*d, "offaxis_seed_dialog.png");
        }
        d->Close();
    }
    struct TSeed {
        int Field;
        const char* Text;
        const char* Caption;
        const char* Message;
    };
    // Fields count from 1 here, so 3 is Edit3. An unreadable entry and a readable one out of range
    // are told apart by their captions.
    const TSeed bad[] = {
        {3, "1e-4q", "PLEASE RE-EDIT", "Cannot decipher parameter value.\r\nField: Slope dx/ds [rad]"},
        {5, "0.05", "STOP", "The momentum cannot exceed +/-0.04"},
    };
    for (const TSeed& c : bad) {
        SCOPED_TRACE(c.Text);
        Session s;
        s.AnswerMessageBox(IDOK);
        auto d = MakeForm<TOffAxisClosingDlg2>(nullptr);
        d->Show();
        TEdit* edits[5] = {d->Edit1, d->Edit2, d->Edit3, d->Edit4, d->Edit5};
        edits[c.Field - 1]->SetText(c.Text);
        Click(*d->RetryBtn);
        ASSERT_EQ(s.Messages().size(), 1u);
        EXPECT_EQ(s.Messages()[0].Caption, c.Caption);
        EXPECT_EQ(s.Messages()[0].Text, c.Message);
        EXPECT_EQ(d->ModalResult(), 0);
        EXPECT_EQ(d->ActiveControl(), edits[c.Field - 1]);
        EXPECT_EQ(OrbitX[1], 0.001) << "nothing written";
        d->Close();
    }
    auto d = MakeForm<TOffAxisClosingDlg2>(nullptr);
    d->Show();
    d->Edit2->SetText("-0.0005");
    d->Edit5->SetText("0.003");
    Click(*d->RetryBtn);
    EXPECT_EQ(d->ModalResult(), mrOk);
    EXPECT_EQ(OrbitZ[1], -0.0005);
    // The momentum in Edit5 goes to two places, the orbit's start in OrbitLong[2] and the dialog's
    // own MomentumDeviation, and the two must agree.
    EXPECT_EQ(OrbitLong[2], 0.003);
    EXPECT_EQ(d->MomentumDeviation, 0.003);
}

}  // namespace
}  // namespace latticor::testing
