// The start of the kick and misalignment windows' tests: the program started with the frame's, the editor's and
// the error windows registered, in a directory of its own; for the kick window's, a lattice of five units in
// memory (D, QF, B, QD, D; checked, opened, code "O") and the kick window opened from the main window's items.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "beam/BeamFixtures.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "core/Random.h"
#include "core/ShellServices.h"
#include "core/Startup.h"
#include "core/WindowRegistry.h"
#include "datasheet/SheetGeometry.h"
#include "editor/EditorWindows.h"
#include "errorsui/ErrorsWindows.h"
#include "errorsui/Wnd_Kick.h"
#include "frame/FrameWindows.h"
#include "frame/Notebook.h"
#include "frame/Wnd_Main.h"
#include "platform/Testing.h"
#include "shell/MainForm.h"
#include "shell/Program.h"
#include "support/ProgramRun.h"
#include "support/TestSupport.h"

namespace latticor::testing {

class ErrorWindowsFixture : public LatticorTest {
protected:
    void SetUp() override {
        LatticorTest::SetUp();
        session_ = std::make_unique<Session>();
        char templ[] = "/tmp/latticor-errors-XXXXXX";
        dir_ = mkdtemp(templ);
        config_.emplace(dir_.string());
        RegisterFrameWindows();
        RegisterEditorWindows();
        RegisterErrorsWindows();
        SetScreenSize(1024, 1024);
        char arg0[] = "latticor";
        char* argv[] = {arg0};
        TStartOptions options;
        options.LayoutCells = &LayoutCells;
        options.SplashMilliseconds = 0;
        ASSERT_TRUE(StartProgram(1, argv, options));
        ASSERT_NE(Main_Window, nullptr);
    }
    void TearDown() override {
        EndProgramRun();
        ClearFixedClockSeed();
        session_.reset();
        config_.reset();
        ClearWindowRegistry();
        std::filesystem::remove_all(dir_);
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    std::unique_ptr<Session> session_;
    std::filesystem::path dir_;
    std::optional<ScopedConfigHome> config_;
};

class KickWindowFixture : public ErrorWindowsFixture {
protected:
    void SetUp() override {
        ErrorWindowsFixture::SetUp();
        if (HasFatalFailure()) return;
        // D, QF (K L = -1 m-1), B (a 0.1 rad bend), QD, D.
        AddUnit("D", "DRIFT", 1.0);
        QuadK[AddUnit("QF", "QUADR", 0.5)] = -2.0;
        BendAngleX[AddUnit("B", "SBEND", 2.0)] = 0.1;
        QuadK[AddUnit("QD", "QUADR", 0.5)] = 2.0;
        AddUnit("D", "DRIFT", 1.0);
        LatticeChecked = true;
        StatusFlags[LatticePresent] = true;
        SetDisplayCode("O");
        Main_Window->UpdateMenus();
    }
    // Chooses a kick item of the main window and returns the kick window it opened.
    using MainItem = TMenuItem* TMain_Window::*;
    TKick_Window& Open(MainItem member) {
        if (!Main_Window) throw std::runtime_error("no main window");
        TMenuItem* item = Main_Window->*member;
        EXPECT_TRUE(item->Enabled()) << item->Caption();
        EXPECT_TRUE(ClickMenu(*item));
        ProcessEvents();
        if (!Kick_Window) throw std::runtime_error("no kick window");
        return *Kick_Window;
    }
};

}  // namespace latticor::testing
