// The fixture of the edit window tests: a fresh edit window over reset tables, driven offscreen as a user
// drives it, with the cell typing and screenshot helpers.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "core/DrawingTools.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "core/Startup.h"
#include "core/WindowRegistry.h"
#include "datasheet/SheetGeometry.h"
#include "editor/EditorWindows.h"
#include "editor/InptData.h"
#include "editor/Wnd_Edit.h"
#include "platform/Testing.h"
#include "support/TestSupport.h"

namespace latticor::testing {

namespace fs = std::filesystem;

inline std::string ScreenshotPath(const std::string& name) {
    fs::create_directories(LATTICOR_SCREENSHOT_DIR);
    return LATTICOR_SCREENSHOT_DIR "/" + name;
}

inline TPoint CellCentre(int column, int row) {
    const TRect& r = CellRects[column][row];
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
}

// Types text into a cell through a double click and the cell input; perUnit answers "Only apply to selected
// unit." where the dialog offers the choice.
inline void TypeCell(TQuarn_Window& w, Session& s, int row, int column, const std::string& text, bool perUnit = false) {
    s.AnswerModal<TInputDialog>([text, perUnit](TInputDialog& d) {
        TypeText(*d.Edit1, text);
        if (perUnit) Click(*d.RadioButton1);
        Click(*d.OKBtn);
    });
    const TPoint p = CellCentre(column, row);
    DoubleClick(column <= 3 ? static_cast<TControl&>(*w.PaintData1) : *w.PaintData2, p.X, p.Y);
    ProcessEvents();
}

class EditWindowTest : public LatticorTest {
protected:
    void SetUp() override {
        LatticorTest::SetUp();
        session_ = std::make_unique<Session>();
        RegisterEditorWindows();
        SetScreenSize(1024, 1024);
        ScaleToScreen();
        CreateDrawingTools();
        LayoutCells(1);
        StartingUp = false;
    }
    void TearDown() override {
        window_.reset();
        session_.reset();
        ClearWindowRegistry();
    }
    // The main window's edit command leaves every row editable.
    void OpenEditWindow() {
        UnitCount = MaxUnits + 1;
        WorkingWindow = "edit";
        window_ = MakeForm<TEdit_Window>(nullptr);
        window_->Show();
        ProcessEvents();
    }
    // A FODO cell between a bracket pair repeated three times; QD's strength typed as an expression.
    void TypeFodo() {
        TEdit_Window& w = *window_;
        Session& s = *session_;
        TypeCell(w, s, 1, 3, "((");
        const char* names[] = {"QF", "D", "QD", "D"};
        const char* types[] = {"quad", "drift", "qd", "dr"};
        const char* lengths[] = {"0.5", "2.0", "0.5", "2.0"};
        for (int k = 0; k < 4; ++k) {
            TypeCell(w, s, k + 2, 2, names[k]);
            TypeCell(w, s, k + 2, 3, types[k]);
            TypeCell(w, s, k + 2, 4, lengths[k]);
        }
        TypeCell(w, s, 2, 9, "-1.2");
        TypeCell(w, s, 4, 9, "2*0.6");
        TypeCell(w, s, 6, 3, "))  3");
    }
    std::unique_ptr<Session> session_;
    std::unique_ptr<TEdit_Window> window_;
};

}  // namespace latticor::testing
