// The main-window tests of the file commands: a main window over a folder of their own, emptied of recent files,
// and the Open through the file dialog; the examples' folder, and every stored field of a unit.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/Startup.h"
#include "core/WindowRegistry.h"
#include "platform/Testing.h"

#include "MainWindowFixture.h"

namespace latticor::testing {

inline const std::string Examples = LATTICOR_EXAMPLES;

// Every stored field of unit i, for comparing a lattice with what a file gives back.
inline std::vector<double> UnitFields(int i) {
    return {UnitLength[i], BendAngleX[i], BendAngleZ[i], EdgeAngle1[i], EdgeAngle2[i], QuadK[i],  SextK[i],
            SkewQuadK[i],  ThinQuadKL[i], MultipoleKnL[i], SolenoidK[i], RFVoltage[i], RFFrequency[i],
            SyncPhase[i],  HalfGap[i],    RollAngle[i],   WallsX[2 * i - 1], WallsX[2 * i], WallsZ[2 * i - 1],
            WallsZ[2 * i]};
}

class FileCommandFixture : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        char templ[] = "/tmp/latticor-files-XXXXXX";
        dir_ = mkdtemp(templ);
        RecentFiles.Clear();
    }
    void TearDown() override {
        ClearWindowRegistry();
        MainWindowTest::TearDown();
        RecentFiles.Clear();
        std::filesystem::remove_all(dir_);
    }
    TMain_Window& W() { return *window_; }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    // Opens a file through File | Open, the dialog answered with it.
    void OpenThroughDialog(const std::string& file) {
        session_->AnswerFileDialog(file);
        ASSERT_TRUE(ClickMenu(*W().OpenFile));
    }
    // A copy of the example ring under another name.
    std::string CopyOfExample(const std::string& name) {
        const std::string to = Path(name);
        static const std::filesystem::path ring = std::filesystem::path(LATTICOR_EXAMPLES) / "fodo-ring.lat";
        std::filesystem::copy_file(ring, to, std::filesystem::copy_options::overwrite_existing);
        return to;
    }
    std::filesystem::path dir_;
};

}  // namespace latticor::testing
