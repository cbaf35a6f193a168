// The start of a whole-program test: a private working and configuration directory, the frame's windows
// registered, a form session; Start runs the program's start-up with the given arguments, Quit leaves through
// the Options menu and runs the exit clean-up.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/Startup.h"
#include "datasheet/SheetGeometry.h"
#include "frame/FrameWindows.h"
#include "frame/Notebook.h"
#include "frame/Wnd_Main.h"
#include "platform/Testing.h"
#include "shell/MainForm.h"
#include "shell/Program.h"
#include "support/ProgramRun.h"
#include "support/TestSupport.h"

namespace latticor::testing {

namespace fs = std::filesystem;

class ProgramTest : public LatticorTest {
protected:
    void SetUp() override {
        LatticorTest::SetUp();
        session_ = std::make_unique<Session>();
        oldDir_ = fs::current_path();
        char templ[] = "/tmp/latticor-prog-XXXXXX";
        dir_ = mkdtemp(templ);
        fs::current_path(dir_);
        config_.emplace(dir_.string());
        RegisterFrameWindows();
    }
    void TearDown() override {
        Stop();
        session_.reset();
        config_.reset();
        fs::current_path(oldDir_);
        fs::remove_all(dir_);
    }
    // Starts the program; a run started before is ended first, as Stop ends it.
    bool Start(std::vector<std::string> args = {}, int splashMilliseconds = 0) {
        Stop();
        args.insert(args.begin(), "latticor");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        TStartOptions options;
        options.LayoutCells = &LayoutCells;
        options.SplashMilliseconds = splashMilliseconds;
        return StartProgram(int(argv.size()), argv.data(), options);
    }
    // Quits through the main window's menu, as the user does, then runs the exit clean-up.
    void Quit() {
        ASSERT_NE(Main_Window, nullptr);
        ASSERT_TRUE(ClickMenu(*Main_Window->Quit_QUARN));
        ExitCleanUp();
        Stop();
    }
    void Stop() { EndProgramRun(); }
    std::string IniText() {
        std::ifstream f(dir_ / "Latticor" / "Latticor.ini", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    std::unique_ptr<Session> session_;
    fs::path oldDir_, dir_;
    std::optional<ScopedConfigHome> config_;
};

}  // namespace latticor::testing
