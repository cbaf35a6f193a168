// The start of every main-window test: a form session at a screen of 1024 x 1024 with the layout units, the
// drawing tools and the cell rectangles made, start-up over and no table shown. The test opens the main window
// with OpenMainWindow once its own state is in place.
#pragma once

#include <memory>

#include "core/DrawingTools.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "datasheet/SheetGeometry.h"
#include "frame/Wnd_Main.h"
#include "platform/Testing.h"
#include "support/TestSupport.h"

namespace latticor::testing {

class MainWindowTest : public LatticorTest {
protected:
    void SetUp() override {
        LatticorTest::SetUp();
        session_ = std::make_unique<Session>();
        SetScreenSize(1024, 1024);
        ScaleToScreen();
        CreateDrawingTools();
        LayoutCells(1);
        StartingUp = false;
        TableId = -2;
    }
    void TearDown() override {
        window_.reset();
        Main_Window = nullptr;
        session_.reset();
    }
    void OpenMainWindow() {
        window_ = MakeForm<TMain_Window>(nullptr);
        window_->Show();
        ProcessEvents();
    }

    std::unique_ptr<Session> session_;
    std::unique_ptr<TMain_Window> window_;
};

}  // namespace latticor::testing
