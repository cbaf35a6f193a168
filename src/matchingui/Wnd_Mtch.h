// The numerical matching window: the choice of variables on table 14, the conditions on table 15, the steps,
// the links table and the start of the minimisation; back to the line window with the matched lattice.
#pragma once

#include <initializer_list>
#include <string_view>

#include "analysis/AnalysisWindow.h"

namespace latticor {

class TMtch_Window : public TAnalysisWindow {
public:
    explicit TMtch_Window(TComponent* owner);
    ~TMtch_Window() override;

    void OnCreate_Mtch();
    void EnableMtchMenus();
    void UpdateWindowMenus() override { EnableMtchMenus(); }
    void EditFollowUp() override {}

    // Collects the variables and asks about each one outside its limits.
    void CheckMatchLimits();

    void ChoiceVar_Click();
    void BoundCon_Click();
    void Step_Click();
    void Mini_Click();
    void Links_Click();
    void PrintDsply_Click();
    void Prior_Click();
    void QuitQN_Click();
    void WndProc(TMessage& msg) override;
    // The right button on table 14 links the cell to the newest variable, with the ratio the link dialog asks for.
    void OnRightPress_Data2(int row, int column) override;

private:
    // The commit of what the shown table may hold, by display code: "SU", "MC" and "MV" in the order given.
    void Commit(std::initializer_list<std::string_view> steps);
    // Stores the condition table where the minimisers read it; false, with the reason shown, when its wanted
    // entry values give an emittance beyond the limit of every emittance (nothing is then stored).
    bool StoreMatchConditions();
    // True while a minimisation runs: the window's commands then do nothing.
    static bool RunActive();
    void ShowTable(int id, int cursorRow);
};

inline TMtch_Window* Mtch_Window = nullptr;

// The condition labels of row q (1..10) of table 15.
const char* MatchConditionLabel(int q);

}  // namespace latticor
