// The ring and line windows of the orbit tests: the example FODO ring in the ring window or as a transfer line,
// with the kick and misalignment windows registered, and screenshots of a window.
#pragma once

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "AnalysisFixture.h"
#include "analysis/DlgClose.h"
#include "analysis/DlgDisCO.h"
#include "analysis/DlgDisTr.h"
#include "analysis/InptLine.h"
#include "analysis/InptRng1.h"
#include "analysis/Wnd_Line.h"
#include "analysis/Wnd_Ring.h"
#include "beam/UnitInsertion.h"
#include "beamui/ConfirmI.h"
#include "core/Globals.h"
#include "core/KickMemoryKind.h"
#include "core/NumberText.h"
#include "core/UnitRow.h"
#include "errorsui/ErrorsWindows.h"
#include "exchange/LoadMadX.h"
#include "frame/Wnd_Main.h"
#include "platform/MessageBox.h"
#include "platform/Testing.h"

namespace latticor::testing {

// The lattice of a MAD-X file of tests/data/madx flattened by SAVE, read by the MAD-X reader in place of the
// example ring.
inline void ReadMadxFileIntoTables(const std::string& name) {
    for (int i = 1; i <= UnitCount + 1; ++i) CopyUnitRow(i, 0);
    UnitCount = 0;
    TMadxDecodeResult r;
    ASSERT_EQ(LoadMadxFile(std::string(LATTICOR_TEST_DATA) + "/madx/" + name, false, r), 0);
    ASSERT_EQ(r.ResultCode, MadxDecoded);
}

// The phase advances of the lattice rebuilt about an orbit and the orbit at its original units (not inserted for
// the orbit) and at the lattice exit.
struct TOrbitOptics {
    double MuX = 0, MuZ = 0;
    std::vector<double> X, Z;
    static TOrbitOptics Take() {
        TOrbitOptics o{latticor::MuX[UnitCount + 1], latticor::MuZ[UnitCount + 1], {}, {}};
        for (int i = 1; i <= UnitCount + 1; ++i)
            if (i > UnitCount || OrbitUnitTag(i).empty()) {
                o.X.push_back(OrbitX[2 * i - 1]);
                o.Z.push_back(OrbitZ[2 * i - 1]);
            }
        return o;
    }
};

// The orbits of dp/p -h, 0 and h: how far the middle one lies from the mean of the other two [m], in either
// plane at any unit, and the phase advances' differences from theirs [rad]; the mean is the limit of the
// neighbours to their second order.
struct TLimitGap {
    double Orbit = 0, MuX = 0, MuZ = 0;
};
inline TLimitGap GapFromTheLimit(const std::vector<TOrbitOptics>& o) {
    TLimitGap g;
    const TOrbitOptics& at = o[1];
    EXPECT_EQ(at.X.size(), o[0].X.size());
    EXPECT_EQ(at.X.size(), o[2].X.size());
    for (std::size_t i = 0; i < at.X.size() && i < o[0].X.size() && i < o[2].X.size(); ++i)
        g.Orbit = std::max({g.Orbit, std::fabs(at.X[i] - (o[0].X[i] + o[2].X[i]) / 2),
                            std::fabs(at.Z[i] - (o[0].Z[i] + o[2].Z[i]) / 2)});
    g.MuX = at.MuX - (o[0].MuX + o[2].MuX) / 2;
    g.MuZ = at.MuZ - (o[0].MuZ + o[2].MuZ) / 2;
    return g;
}

class OrbitWindowTest : public AnalysisTest {
protected:
    // The example FODO ring in the ring window, with the kick window registered; edit changes the lattice read
    // from the file before the ring window takes it.
    void OpenRing(const std::function<void()>& edit = {}) {
        if (!errorsRegistered_) RegisterErrorsWindows();
        ASSERT_TRUE(Start(std::string(LATTICOR_EXAMPLES "/fodo-ring.lat")));
        if (edit) edit();
        session_->AnswerModal<TIonConfirmDlg>([](TIonConfirmDlg& d) { Click(*d.ContinueBtn); });
        session_->AnswerModal<TInput_RingDlg1>([](TInput_RingDlg1& d) { Click(*d.OKBtn); });
        ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
        ASSERT_NE(Ring_Window, nullptr);
        ASSERT_TRUE(StatusFlags[TwissValid]);
        ASSERT_TRUE(ClosedRing);
    }
    // The example FODO ring treated as a transfer line from the periodic entry values the line dialog offers; edit
    // changes the lattice read from the file before the line window takes it.
    void OpenLine(const std::function<void()>& edit = {}) {
        if (!errorsRegistered_) RegisterErrorsWindows();
        ASSERT_TRUE(Start(std::string(LATTICOR_EXAMPLES "/fodo-ring.lat")));
        if (edit) edit();
        BetaX[1] = 10;
        BetaZ[1] = 5;
        session_->AnswerModal<TIonConfirmDlg>([](TIonConfirmDlg& d) { Click(*d.ContinueBtn); });
        session_->AnswerModal<TInput_LineDlg>([](TInput_LineDlg& d) { Click(*d.OKBtn); });
        ASSERT_TRUE(ClickMenu(*Main_Window->LineCalc));
        ASSERT_NE(Line_Window, nullptr);
        ASSERT_TRUE(StatusFlags[TwissValid]);
    }
    // The distorted orbit of dp/p dp of the kicks in the memory, which the dipole kicks then hold: in the ring its
    // closure good and continued, in the line the kicks taken from its first unit and the Twiss input by OK.
    void MakeDistortedOfKicks(TAnalysisWindow& w, double dp, bool ring) {
        HoldKicksAs(TKickKind::Dipole);
        const std::string text = StrSci(dp);
        if (ring) {
            session_->AnswerModal<TDistortedCO_Dlg>([text](TDistortedCO_Dlg& d) {
                d.Edit1->SetText(text);
                Click(*d.OKBtn);
            });
            session_->AnswerModal<TOffAxisClosingDlg1>([](TOffAxisClosingDlg1& d) {
                EXPECT_EQ(d.Label5->Caption(), "Closure good");
                Click(*d.Button3);
            });
        } else {
            session_->AnswerModal<TDistortedTr_Dlg>([text](TDistortedTr_Dlg& d) {
                d.RadioButton1->SetChecked(true);
                d.Edit1->SetText(text);
                d.Edit2->SetText("1");
                for (TEdit* e : {d.Edit3, d.Edit4, d.Edit5, d.Edit6}) e->SetText("0");
                Click(*d.OKBtn);
            });
            session_->AnswerModal<TInput_LineDlg>([](TInput_LineDlg& d) { Click(*d.OKBtn); });
        }
        session_->AnswerMessageBox(IDOK);
        ASSERT_TRUE(ClickMenu(*w.Item("Distorted")));
        ASSERT_EQ(session_->PendingModalAnswers(), 0);
        ASSERT_TRUE(DistortedOrbitOn);
        ASSERT_EQ(CurrentOrbit.DpP, dp);
    }
    static void Screenshot(TForm& form, const std::string& name) {
        std::filesystem::create_directories(LATTICOR_SCREENSHOT_DIR);
        ProcessEvents();
        SaveWindowPng(form, LATTICOR_SCREENSHOT_DIR "/" + name);
    }
    // Set by a test that registers the errors windows itself, then stand-ins over some of them.
    bool errorsRegistered_ = false;
};

// The orbit commands' tests, on the orbit window as it stands.
class OrbitCommandsTest : public OrbitWindowTest {};

}  // namespace latticor::testing
