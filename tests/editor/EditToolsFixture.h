// The edit-tool tests' fixture on the edit window, and the hands of a user in it: units put in rows, their names
// read back, text typed, radio options clicked, the cursor placed and rows selected.
#pragma once

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "EditFixture.h"
#include "analysis/CalcDriver.h"
#include "core/AuxSets.h"
#include "core/LatticeFile.h"
#include "core/MagnetSlices.h"
#include "core/NumberText.h"
#include "core/OrbitAxis.h"
#include "core/ShellServices.h"
#include "core/TempStore.h"
#include "editor/Div_Unit.h"
#include "editor/Div__All.h"
#include "editor/DlgRenam.h"
#include "editor/DlgUndoD.h"
#include "editor/Dlg_DivL.h"
#include "editor/Mag_HGap.h"
#include "editor/RepNTime.h"
#include "editor/Vac_Cham.h"
#include "editor/Vac_Form.h"

namespace latticor::testing {

struct U {
    std::string name, type;
    double length;
};

// Rows 1.. get the units, every other row is a new unit's.
inline void Put(const std::vector<U>& units) {
    for (int i = 1; i <= MaxPositions; ++i) CopyUnitRow(i, 0);
    int i = 0;
    for (const U& u : units) {
        ++i;
        UnitName[i] = u.name;
        UnitType[i] = u.type;
        UnitLength[i] = u.length;
        if (u.type == "QUADR") QuadK[i] = 0.5;
    }
}

inline std::string Names(int from, int to) {
    std::string s;
    for (int i = from; i <= to; ++i) s += UnitName[i].str() + "|";
    return s;
}

// Types text as a user does; an empty text deletes what the field held.
inline void Enter(TEdit& edit, std::string_view text) {
    TypeText(edit, text);
    if (text.empty()) PressKey(edit, VK_DELETE);
}

// Clicks item i of a radio group on its round button, where a user clicks.
inline void Pick(TRadioGroup& group, int i) {
    TRadioButton& b = *group.Buttons(i);
    Click(b, 8, b.Height() / 2);
}

inline void Cursor(int row) {
    SelRowFirst = SelRowLast = SelColFirst = SelColLast = 0;
    TopRow = 1;
    CursorRow = row;
    CursorColumn = 2;
}

inline void Select(int first, int last) {
    SelRowFirst = first;
    SelRowLast = last;
    SelColFirst = SelColLast = 0;
    CursorRow = CursorColumn = 0;
}

class EditToolsTest : public EditWindowTest {
protected:
    void SetUp() override {
        EditWindowTest::SetUp();
        char pattern[] = "/tmp/latticor-tools-XXXXXX";
        dir_ = mkdtemp(pattern);
        Settings.TempFileStem = dir_ + "/QN123";
        Settings.CurrentDir = dir_;
    }
    void TearDown() override {
        EditWindowTest::TearDown();
        std::filesystem::remove_all(dir_);
    }
    // Shows the dialog a menu item opens and answers it with the functions given, in order.
    void Choose(TMenuItem& item) {
        ASSERT_TRUE(ClickMenu(item)) << item.Caption();
        ProcessEvents();
        EXPECT_EQ(session_->PendingModalAnswers(), 0) << "every dialog expected was shown";
    }
    std::string LastText() const {
        return session_->Messages().empty() ? std::string() : session_->MessageTexts().back();
    }
    std::string LastCaption() const {
        return session_->Messages().empty() ? std::string() : session_->MessageCaptions().back();
    }
    std::string dir_;
};

}  // namespace latticor::testing
