// The start of the distribution-tracking window tests: the program with the example FODO ring analysed in the
// ring window, the tracking window opened through the ring window's item, and helpers that press touches,
// generate beams through the beam dialogs and save screenshots.
#pragma once

#include <filesystem>
#include <string>
#include <utility>

#include "AnalysisFixture.h"
#include "core/Globals.h"
#include "platform/Testing.h"
#include "trackingui/Dlg_Beam.h"
#include "trackingui/PltDist1.h"

namespace latticor::testing {

class TrackingWindowTest : public AnalysisTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // The example ring analysed in the ring window.
    bool StartInRingWindow();
    // The example ring in the ring window; then the tracking window through the item (environment accepted).
    TDistribTranWnd* OpenFromRing();
    // Presses and releases a touch as a user's mouse does.
    static void Press(TDistribTranWnd& w, int index);
    // "Beams" answered: kind, beamlets, emittances and dp/p typed into the beam dialog, the position accepted.
    void AddBeam(TDistribTranWnd& w, int kind, int beamlets, double emitX = 1.0, double emitZ = 1.0,
                 double dpp = 0.0, double trunc = 3.0);
    // "Points" answered with a particle file, or a map file of map 0, and the file dialog with file; messages
    // cleared first, the box that follows answered with OK.
    void ReadPointsFile(TDistribTranWnd& w, const std::string& file, bool map);
    static std::string Screenshot(const std::string& name);
    static std::string Text(double v);
};

// The window at two screens (width, height): the working area of a 1,024 x 768 screen under a title bar, where
// the narrower font face is used, and a 1,600 x 1,000 screen. A test sets the screen before it opens the window.
class TrackingScreenTest : public TrackingWindowTest, public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    TDistribTranWnd* OpenAtScreen() {
        SetScreenSize(GetParam().first, GetParam().second);
        return OpenFromRing();
    }
};

}  // namespace latticor::testing
