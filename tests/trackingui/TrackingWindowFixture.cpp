// The start of the distribution-tracking window tests.
#include "TrackingWindowFixture.h"

#include <cstdio>

#include "analysis/InptRng1.h"
#include "analysis/Wnd_Ring.h"
#include "beamui/ConfirmI.h"
#include "core/Random.h"
#include "frame/Wnd_Main.h"
#include "trackingui/DlgBmlet.h"
#include "trackingui/DlgTrck2.h"
#include "trackingui/TrackingWindows.h"

namespace latticor::testing {

// Drives the windows by script: answers to modal dialogs are registered with the session first,
// and then the click that opens those dialogs is made. An opening helper reports failure as false
// or null, so a test checks its result before going on. The clock seed fixed here is released
// again in the teardown.
void TrackingWindowTest::SetUp() {
    AnalysisTest::SetUp();
    RegisterTrackingWindows();
    SetFixedClockSeed(31);
}

void TrackingWindowTest::TearDown() {
    ClearFixedClockSeed();
    DistribTranWnd = nullptr;
    AnalysisTest::TearDown();
}

bool TrackingWindowTest::StartInRingWindow() {
    if (!Start(std::string(LATTICOR_EXAMPLES) + "/fodo-ring.lat")) return false;
    session_->AnswerModal<TIonConfirmDlg>([](TIonConfirmDlg& d) { Click(*d.ContinueBtn); });
    session_->AnswerModal<TInput_RingDlg1>([](TInput_RingDlg1& d) { Click(*d.OKBtn); });
    return ClickMenu(*Main_Window->RingCalc) && Ring_Window;
}

TDistribTranWnd* TrackingWindowTest::OpenFromRing() {
    if (!StartInRingWindow()) return nullptr;
    session_->AnswerModal<TTrckEnvironDlg>([](TTrckEnvironDlg& d) { Click(*d.OKBtn); });
    // Cleared so that a pointer left from an earlier window cannot pass for the one this click
    // opens.
    DistribTranWnd = nullptr;
    if (!ClickMenu(*Ring_Window->Item("TrackDistrTrans"))) return nullptr;
    ProcessEvents();
    return DistribTranWnd;
}

void TrackingWindowTest::Press(TDistribTranWnd& w, int index) {
    Click(*w.Touch[index]);
    ProcessEvents();
}

// Ten significant digits without trailing zeros: 1.0 is typed as "1", 0.001 as "0.001".
std::string TrackingWindowTest::Text(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.10g", v);
    return b;
}

void TrackingWindowTest::AddBeam(TDistribTranWnd& w, int kind, int beamlets, double emitX, double emitZ, double dpp,
                                 double trunc) {
    // Captures by value, so the answer does not depend on this call's arguments still existing
    // when the dialog runs it.
    session_->AnswerModal<TBeam_Dlg>([=](TBeam_Dlg& d) {
        // Any kind other than 4, 7 or 10 falls to the first button.
        TRadioButton* radio = kind == 4 ? d.RadioButton4 : kind == 7 ? d.RadioButton7 : kind == 10 ? d.RadioButton10
                                                                                                    : d.RadioButton1;
        Click(*radio);
        TypeText(*d.Edit[12], Text(emitX));
        TypeText(*d.Edit[13], Text(emitZ));
        TypeText(*d.Edit[14], Text(dpp));
        TypeText(*d.Edit[15], std::to_string(beamlets));
        // The truncation has its own field for kinds 4 and 10; for other kinds trunc is ignored.
        if (kind == 4) TypeText(*d.Edit[9], Text(trunc));
        if (kind == 10) TypeText(*d.Edit[10], Text(trunc));
        Click(*d.OKBtn);
    });
    session_->AnswerModal<TBeamletPosn_Dlg>([](TBeamletPosn_Dlg& d) { Click(*d.OKBtn); });
    Press(w, TouchU(2));
}

// Only makes the directory and returns the path; the caller saves the picture.
std::string TrackingWindowTest::Screenshot(const std::string& name) {
    std::filesystem::create_directories(LATTICOR_SCREENSHOT_DIR);
    return std::string(LATTICOR_SCREENSHOT_DIR) + "/" + name + ".png";
}

}  // namespace latticor::testing
