// The main-window tests of the file commands: a main window over a folder of their own, emptied of recent files,
// and the Open through the file dialog.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "core/Globals.h"
#include "core/WindowRegistry.h"
#include "platform/Testing.h"

#include "MainWindowFixture.h"

namespace latticor::testing {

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
