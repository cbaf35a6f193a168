// The ring and line windows of the orbit tests: the example FODO ring in the ring window or as a transfer line,
// with the kick and misalignment windows registered, and screenshots of a window.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "AnalysisFixture.h"
#include "analysis/InptLine.h"
#include "analysis/InptRng1.h"
#include "analysis/Wnd_Line.h"
#include "analysis/Wnd_Ring.h"
#include "beamui/ConfirmI.h"
#include "core/Globals.h"
#include "core/UnitRow.h"
#include "errorsui/ErrorsWindows.h"
#include "exchange/LoadMadX.h"
#include "frame/Wnd_Main.h"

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
    static void Screenshot(TForm& form, const std::string& name) {
        std::filesystem::create_directories(LATTICOR_SCREENSHOT_DIR);
        ProcessEvents();
        SaveWindowPng(form, LATTICOR_SCREENSHOT_DIR "/" + name);
    }
    // Set by a test that registers the errors windows itself, then stand-ins over some of them.
    bool errorsRegistered_ = false;
};

}  // namespace latticor::testing
