// The line's new input, the recovery of the lattice, and the recovery-copy rule and the refused lattice changes
// while an orbit is set.
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <vector>

#include "AnalysisFixture.h"
#include "OrbitFixture.h"
#include "analysis/DlgTrMat.h"
#include "analysis/Dlg_Geom.h"
#include "analysis/InptLine.h"
#include "analysis/InptRng1.h"
#include "analysis/Inpt_Bmp.h"
#include "analysis/MatchEntry.h"
#include "analysis/Wnd_Line.h"
#include "analysis/Wnd_Ring.h"
#include "beamui/ConfirmI.h"
#include "core/DrawingDefaults.h"
#include "core/Globals.h"
#include "core/KickMemoryKind.h"
#include "core/Random.h"
#include "core/TempStore.h"
#include "core/UnitRow.h"
#include "core/WindowRegistry.h"
#include "errors/CalcLat7.h"
#include "errors/StatsRuns.h"
#include "errorsui/Dlg_Kick.h"
#include "errorsui/Dlg_Sta3.h"
#include "errorsui/Dlg_Stat.h"
#include "errorsui/ErrorsWindows.h"
#include "errorsui/Inpt_MCO.h"
#include "errorsui/KickErrorDlgs.h"
#include "errorsui/Plt_Stat.h"
#include "errorsui/Wnd_Kick.h"
#include "frame/NotebookBlocks.h"
#include "frame/Wnd_Main.h"
#include "shell/MainForm.h"

namespace latticor::testing {
namespace {

TEST_F(OrbitCommandsTest, RecoveryCopyStaysApartWhileAnOrbitIsSet) {
    // OpenRing leaves one recovery copy behind, taken from the unchanged tables, so k1 is the
    // strength which that copy must still show at the end.
    OpenRing();
    ASSERT_EQ(LatticeCopyCount, 1);
    const double k1 = QuadK[1];
    // The change of 10 % marks the live tables: a store that gives k1 back was written before it,
    // one that gives 1.1 k1 after it.
    QuadK[1] = k1 * 1.1;
    // Raising the flag is enough here, with no orbit computed: KeepRecoveryLattice must then
    // report StatusCentralLatticeKept and leave the copy count at 1.
    OffAxisOrbitOn = true;
    int status = 0;
    KeepRecoveryLattice(status);
    EXPECT_EQ(status, StatusCentralLatticeKept);
    EXPECT_EQ(LatticeCopyCount, 1);
    int count = 0;
    // Loading overwrites the live tables, so after each load QuadK[1] shows what that store holds.
    // The changed strength is gone from the tables until the second load brings it back.
    LoadTempTables(status, 190, RecoveryLatticeFile, count, 1);
    EXPECT_EQ(QuadK[1], k1) << "store 191 still holds the central lattice";
    LoadTempTables(status, 190, OrbitStateRecoveryFile, count, 2);
    EXPECT_EQ(QuadK[1], k1 * 1.1) << "the copy went to a store of its own";
    OffAxisOrbitOn = false;
    KeepRecoveryLattice(status);
    EXPECT_EQ(status, StatusStoreOk);
}

// The coupling fit, both decouplings and the matching entry would make a new central lattice: while an orbit is
// set they are refused, and while eddy currents are on the lattice they change goes beside store 191, which
// keeps the lattice that switching the orbit or the eddy currents off returns to.
TEST_F(OrbitCommandsTest, LatticeChangingCommandsLeaveStore191WhileAnOrbitOrEddyCurrentsAreInForce) {
    OpenRing();
    const double k1 = QuadK[1];
    int launched = 0;
    for (const char* name : {"ExecDecoupMatrixDlg", "ExecDecoupMatrixQDlg", "ExecFitCoupQxzDlg"})
        RegisterLauncher(name, [&launched](TComponent*) {
            ++launched;
            QuadK[1] *= 1.1;  // a decoupled lattice (the coupling question is answered with Cancel below)
            SetLauncherSecondResult(1);
            return std::string_view(WorkingWindow.view()) == "ring" ? 1 : 2;
        });
    // A store can be read only through the live tables. They are therefore set aside in store 799
    // first, store 191 is loaded over them for its QuadK[1], and 799 is loaded back last. Without
    // that round trip the next command would start from the recovery lattice; the check against
    // now guards it to a relative 1e-9.
    auto store191Quad = [] {
        const double now = QuadK[1];
        int status = 0, count = 0;
        SaveTempTables(status, 190, 799, UnitCount);
        LoadTempTables(status, 190, RecoveryLatticeFile, count, 1);
        const double stored = QuadK[1];
        LoadTempTables(status, 190, 799, count, 2);
        EXPECT_NEAR(QuadK[1], now, 1e-9 * std::fabs(now));
        return stored;
    };
    struct Command {
        const char* Name;
        std::function<void()> Run;
    };
    const std::vector<Command> commands = {
        {"coupling fit", [] { Ring_Window->FitCoupling_Click(nullptr); }},
        {"decoupling", [] { Ring_Window->DecoupMat_Click(nullptr); }},
        {"decoupling with tunes", [] { Ring_Window->DecoupMatTune_Click(nullptr); }}};
    // First pass, with an orbit set: each command must end in one message box and reach no
    // launcher. The messages are cleared per command so that the count of 1 belongs to that
    // command alone.
    for (const Command& c : commands) {
        session_->ClearMessages();
        OffAxisOrbitOn = true;
        session_->AnswerMessageBox(IDOK);
        c.Run();
        // Lowered before the ASSERT, which leaves the test at once on failure and would otherwise
        // leave the flag up.
        OffAxisOrbitOn = false;
        ASSERT_EQ(session_->Messages().size(), 1u) << c.Name;
        EXPECT_EQ(session_->Messages()[0].Caption, "NO ACTION") << c.Name;
        EXPECT_EQ(launched, 0) << c.Name;
    }
    for (const Command& c : commands) {
        // A decoupling ends with the one-turn matrix.
        if (std::string_view(c.Name) != "coupling fit")
            session_->AnswerModal<TTrMat>([](TTrMat& d) { Click(*d.OKBtn); });
        else  // a ring without skew kicks asks for them first
            session_->AnswerModal([](TForm& f) { f.SetModalResult(mrCancel); });
        EddyCurrentsActive = true;
        c.Run();
        EddyCurrentsActive = false;
        EXPECT_EQ(store191Quad(), k1) << c.Name << ": store 191 still holds the lattice without eddy currents";
    }
    // Two launches from three commands: the coupling fit is cancelled at its question, before its
    // launcher is called.
    EXPECT_EQ(launched, 2);
    EXPECT_NE(QuadK[1], k1);
}

TEST_F(OrbitCommandsTest, MatchingIsRefusedWhileAnOrbitIsSet) {
    OpenLine();
    DistortedOrbitOn = true;
    // The answer is queued before the click, since the box opens and closes inside the call.
    session_->AnswerMessageBox(IDOK);
    NMatch_Click(*Line_Window);
    DistortedOrbitOn = false;
    ASSERT_EQ(session_->Messages().size(), 1u);
    EXPECT_EQ(session_->Messages()[0].Caption, "NO ACTION");
    // The refused command must also leave the line window as the working one.
    EXPECT_EQ(WorkingWindow.view(), "line");
}

TEST_F(OrbitCommandsTest, DirectEditingStaysOffWhileAnOrbitIsSet) {
    OpenRing();
    DistortedOrbitOn = true;
    session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("DEdit")));
    EXPECT_FALSE(DirectEditing);
    ASSERT_EQ(session_->Messages().size(), 1u);
    EXPECT_EQ(session_->Messages()[0].Caption, "NO ACTION");
    DistortedOrbitOn = false;
}

TEST_F(OrbitCommandsTest, RecoverOriginalLatticeReloadsStore190) {
    OpenRing();
    const double k1 = QuadK[1], qx = TuneX;
    int status = 1;
    // Store 190 is filled here from the unchanged tables, and it has to happen before the strength
    // is altered, or the recovery would bring back the altered value.
    SaveTempTables(status, 190, 190, UnitCount);
    QuadK[1] = k1 * 1.05;
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("RingRecovery")));
    EXPECT_EQ(QuadK[1], k1);
    EXPECT_NEAR(TuneX, qx, 1e-12);
    EXPECT_TRUE(StatusFlags[TwissValid]);
}

// The optics at element 10 follow from the entry values at position 1. Typed in as the input at
// element 10, they must lead back to those same entry values.
TEST_F(OrbitCommandsTest, ChangeInputGivenAtElement10IsCarriedBackToTheEntrance) {
    OpenLine();
    const double bx1 = BetaX[1], ax1 = AlphaX[1], bz1 = BetaZ[1], dx1 = DispX[1];
    const double bx10 = BetaX[10], ax10 = AlphaX[10], bz10 = BetaZ[10], az10 = AlphaZ[10];
    const double dx10 = DispX[10], dpx10 = DispPrimeX[10], dz10 = DispZ[10], dpz10 = DispPrimeZ[10];
    BetaX[1] = 1;  // the new input must not depend on what position 1 held
    session_->AnswerModal<TInput_LineDlg>([&](TInput_LineDlg& d) {
        d.Edit18->SetText("10");
        // Index 0 is a filler, so that v[k] goes with TwissEdit[k] for k from 1 to 8.
        const double v[9] = {0, bx10, ax10, bz10, az10, dx10, dpx10, dz10, dpz10};
        char t[64];
        for (int k = 1; k <= 8; ++k) {
            // Fifteen significant digits keep the rounding of the typed text far below the 1e-9
            // allowed for the values at the entrance.
            std::snprintf(t, sizeof t, "%.15g", v[k]);
            d.TwissEdit[k]->SetText(t);
        }
        Click(*d.OKBtn);
    });
    ASSERT_TRUE(ClickMenu(*Line_Window->Item("LineChange")));
    EXPECT_EQ(StartPosition, 10);
    EXPECT_NEAR(BetaX[1], bx1, 1e-9);
    EXPECT_NEAR(AlphaX[1], ax1, 1e-9);
    EXPECT_NEAR(BetaZ[1], bz1, 1e-9);
    EXPECT_NEAR(DispX[1], dx1, 1e-9);
    EXPECT_EQ(TableId, 3);
    EXPECT_EQ(DisplayCode.view(), "L");
    EXPECT_TRUE(StatusFlags[SigmaValid]);
    EXPECT_EQ(LatticeCopyCount, 1);
    // The first orbit record must follow the new input too: its phase is the advance at the
    // lattice exit, position UnitCount + 1.
    EXPECT_EQ(OffAxisOrbits[1].PhaseX, MuX[UnitCount + 1]);

    // Cancelled: the matrix table only, the Twiss flag as it was.
    session_->AnswerModal<TInput_LineDlg>([](TInput_LineDlg& d) { Click(*d.CancelBtn); });
    ASSERT_TRUE(ClickMenu(*Line_Window->Item("LineChange")));
    EXPECT_EQ(TableId, 2);
    EXPECT_TRUE(StatusFlags[TwissValid]);
}

}  // namespace
}  // namespace latticor::testing
