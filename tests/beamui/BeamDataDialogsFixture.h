// The start of every beam-dialog test: a form session at a 1024 x 1024 screen with the layout units made, and
// the window registry emptied afterwards.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "core/Layout.h"
#include "core/WindowRegistry.h"
#include "platform/Testing.h"
#include "support/TestSupport.h"

namespace latticor::testing {

class BeamDataDialogTest : public LatticorTest {
protected:
    void SetUp() override {
        LatticorTest::SetUp();
        session_ = std::make_unique<Session>();
        SetScreenSize(1024, 1024);
        ScaleToScreen();
        owner_ = MakeForm<TForm>(nullptr);
    }
    void TearDown() override {
        owner_.reset();
        ClearWindowRegistry();
        session_.reset();
    }
    static std::string Screenshot(const std::string& name) {
        std::filesystem::create_directories(LATTICOR_SCREENSHOT_DIR);
        return std::string(LATTICOR_SCREENSHOT_DIR) + "/" + name + ".png";
    }

    std::unique_ptr<Session> session_;
    std::unique_ptr<TForm> owner_;
};

}  // namespace latticor::testing
