// The main window's synchronous-phase optimisation of an RF cavity, given in MHz or by its harmonic number.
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

// Three stages share one cavity: the command is refused with the cursor on another unit, the
// dialog rejects bad entries and then loads a calculated entrance phase, and a fresh dialog tracks
// that phase again as an independent check.
TEST_F(OrbitStatesTest, SynchronousPhaseFoundGivesTheWantedCentrePhase) {
    ASSERT_TRUE(Start(std::string(LATTICOR_EXAMPLES) + "/rf-ring.lat"));
    // Units count from 1. The bound is tested before the type is read, so a lattice with no cavity
    // ends the loop at UnitCount + 1, which the assertion after it catches.
    int cavity = 1;
    while (cavity <= UnitCount && !(UnitType[cavity] == "RFCAV")) ++cavity;
    ASSERT_LE(cavity, UnitCount);
    ASSERT_TRUE(RFPresent);
    LatticeChecked = true;
    Main_Window->UpdateMenus();
    ASSERT_TRUE(Main_Window->SynPhaseDefn->Enabled());
    // Copied before the dialog runs, because loading overwrites this element; the copy serves both
    // the caption check and the later test that the phase changed.
    const double stored = SyncPhase[cavity];
    const double wanted = 0.3;

    // The cursor on another unit: refused.
    TopRow = 1;
    // Picks a row that cannot be the cavity's: cavity 1 gives row 2, cavity 5 gives row 1.
    CursorRow = cavity == 1 ? 2 : 1;
    SelRowFirst = SelColFirst = 0;
    // Answers are queued before the click that uses them. The ion dialog gets one only if it is
    // still to appear, since an unused answer would stay in the queue.
    if (!BeamIonConfirmed) session_->AnswerModal<TIonConfirmDlg>([](TIonConfirmDlg& d) { Click(*d.ContinueBtn); });
    session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(ClickMenu(*Main_Window->SynPhaseDefn));
    ASSERT_EQ(session_->Messages().size(), 1u);
    EXPECT_EQ(session_->Messages()[0].Text, "Optimisation on central phase applies ONLY to RF cavities");

    CursorRow = cavity;
    session_->ClearMessages();
    // This body runs inside the menu click further down, so its checks come before those that
    // follow that click.
    session_->AnswerModal<TSynPhaseDlg>([&](TSynPhaseDlg& d) {
        EXPECT_EQ(d.StaticText4->Caption(), "~ ~");
        EXPECT_EQ(d.StaticText1->Caption(), StrFixed(stored, 12, 8));
        struct TBad {
            const char* Text;
            const char* Message;
        };
        // Both signs are tried just outside Pi (3.2 against about 3.1416), then text that is no
        // number at all.
        for (const TBad& b : {TBad{"3.2", "Angle/phase should be in range -Pi to +Pi."},
                              TBad{"-3.2", "Angle/phase should be in range -Pi to +Pi."},
                              TBad{"abc", "Cannot decipher parameter value."}}) {
            SCOPED_TRACE(b.Text);
            session_->ClearMessages();
            d.Edit1->SetText(b.Text);
            // Two answers are queued though one box is expected: exactly one left over proves that
            // a single box was shown.
            session_->AnswerMessageBoxes({IDOK, IDOK});
            Click(*d.Calc_Btn);
            ASSERT_FALSE(session_->Messages().empty());
            // One box: an expression that cannot be read gives its reason and its field after the message.
            EXPECT_TRUE(session_->Messages().back().Text.starts_with(b.Message)) << session_->Messages().back().Text;
            EXPECT_FALSE(d.Calculated);
            EXPECT_EQ(d.ActiveControl(), d.Edit1);
            EXPECT_EQ(session_->PendingMessageAnswers(), 1);
            // Uses up the spare answer, or the next pass would count 1 + 2 - 1 = 2 pending instead
            // of 1.
            if (session_->PendingMessageAnswers() > 0) MessageBox("", "", MB_OK);  // the answer left over
        }
        // Loading before a calculation is refused.
        session_->ClearMessages();
        session_->AnswerMessageBox(IDOK);
        Click(*d.OKLoadBtn);
        ASSERT_EQ(session_->Messages().size(), 1u);
        EXPECT_EQ(session_->Messages()[0].Caption, "CANNOT LOAD ENTRY PHASE");
        // A zero result means the refusal left the dialog open, so the same dialog can go on to
        // the valid entry.
        EXPECT_EQ(d.ModalResult(), 0);
        d.Edit1->SetText("0.3");
        Click(*d.Calc_Btn);
        ASSERT_TRUE(d.Calculated);
        EXPECT_NEAR(d.CentrePhase, wanted, 1e-6);
        const double found = d.NewEntryPhase;
        Click(*d.Calc_Btn);
        // Compared exactly, not within a tolerance, because the second click must leave the stored
        // result untouched.
        EXPECT_EQ(d.NewEntryPhase, found) << "a second Calculate does nothing";
        Screenshot(d, "synchronous_phase_dialog.png");
        Click(*d.OKLoadBtn);
    });
    ASSERT_TRUE(ClickMenu(*Main_Window->SynPhaseDefn));
    EXPECT_NE(SyncPhase[cavity], stored);
    EXPECT_LE(std::fabs(SyncPhase[cavity]), Pi);
    EXPECT_EQ(TableId, 1);

    // Tracked again from the loaded entrance phase, the centre phase is the wanted one.
    auto d = MakeForm<TSynPhaseDlg>(nullptr);
    d->CavityPosition = cavity;
    d->Show();
    d->DesiredCentrePhase = wanted;
    double centre = 0, exit = 0;
    d->TrackCavityPhase(SyncPhase[cavity], centre, exit);
    EXPECT_NEAR(centre, wanted, 1e-6);
}

// A cavity given by its harmonic number tracks its phase at the frequency the number gives, as one given in MHz.
TEST_F(OrbitStatesTest, SynchronousPhaseOfAHarmonicCavityTakesItsFrequency) {
    ASSERT_TRUE(Start(std::string(LATTICOR_EXAMPLES) + "/rf-ring.lat"));
    int cavity = 1;
    while (cavity <= UnitCount && !(UnitType[cavity] == "RFCAV")) ++cavity;
    ASSERT_LE(cavity, UnitCount);
    RFOn = true;
    int status = 0;
    EnergyProfile(status, true);
    ASSERT_EQ(status, ProfileDone);
    // Each call builds a new dialog and reads the cavity's globals as they stand then, so the two
    // calls differ only in how the frequency is given.
    const auto centreOf = [&] {
        auto d = MakeForm<TSynPhaseDlg>(nullptr);
        d->CavityPosition = cavity;
        d->Show();
        d->DesiredCentrePhase = 0.3;
        double centre = 0, exit = 0;
        d->TrackCavityPhase(0.1, centre, exit);
        return centre;
    };
    // Without this the conversion below would change nothing, and the comparison would hold
    // trivially.
    ASSERT_TRUE(NormalisedDef[cavity]) << "the example's cavity has a harmonic number";
    const double byHarmonic = centreOf();
    // The frequency is worked out while the flag still marks a harmonic number; clearing the flag
    // first would have the number taken as MHz.
    RFFrequency[cavity] = RFFrequencyOf(cavity);
    NormalisedDef[cavity] = false;
    const double inMHz = centreOf();
    ExpectClose(byHarmonic, inMHz, 0, 1e-12, "the centre phase of the same cavity by its harmonic number");
    // Guards against an empty agreement: tracking that merely returned the entrance phase would
    // give 0.1 both times and pass the comparison above.
    EXPECT_GT(std::fabs(inMHz - 0.1), 1e-3) << "the phase advances from the entrance to the centre";
}

}  // namespace
}  // namespace latticor::testing
