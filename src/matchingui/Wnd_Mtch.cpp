// The numerical matching window.
#include "matchingui/Wnd_Mtch.h"

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/Globals.h"
#include "core/Reset.h"
#include "core/ShellServices.h"
#include "core/TempStore.h"
#include "core/WindowRegistry.h"
#include "datasheet/SheetGeometry.h"
#include "datasheet/StatusBoxes.h"
#include "frame/Wnd_Main.h"
#include "datasheet/MatchMarks.h"
#include "matching/Dlg_Lnk1.h"
#include "matching/MatchState.h"
#include "matchingui/Dlg_BCon.h"
#include "matchingui/Dlg_Link.h"
#include "matchingui/Dlg_Step.h"
#include "matchingui/Plt_NMin.h"
#include "platform/MessageBox.h"

namespace latticor {

// Runs the sheet window for matching a line numerically: its menus, its two editing tables, its
// dialogs and the way into a minimisation. The display code remembers which edit is pending; most
// commands first hand a list of codes to Commit, which completes that edit before the command goes
// on. The boundary conditions live in thirty rows that OnCreate_Mtch adds behind the lattice units
// and Prior_Click blanks again on leaving. Mini_Click refreshes the optics, takes the wanted
// values and checks the limits before it opens the minimisation window, and while that window is
// busy the guarded commands do nothing.
const char* MatchConditionLabel(int q) {
    static const char* const coupled[10] = {"Beta-1 [m]", "Alpa-1", "Beta-2 [m]", "Alpa-2", "D-x [m]",
                                            "DD-x",       "D-z [m]", "DD-z",      "mu-1 [rad]", "mu-2 [rad]"};
    static const char* const plain[10] = {"Beta-x [m]", "Alpa-x", "Beta-z [m]", "Alpa-z", "D-x [m]",
                                          "DD-x",       "D-z [m]", "DD-z",      "mu-x [rad]", "mu-z [rad]"};
    // Rows 9 and 10 hold beam widths, emittances or phases. Widths are tested first and win when
    // both flags are set; the coupled names count for these rows only when neither is.
    if (q == 9 || q == 10) {
        if (ScatUseBeamSizes) return q == 9 ? "Width-x [mm]" : "Width-z [mm]";
        if (ScatUseEmittances) return q == 9 ? "Ex[Pi mm mr]" : "Ez[Pi mm mr]";
    }
    // q counts from 1 to 10, so q = 1 reads entry 0; a value outside that range would read past
    // the table.
    return (MatchCoupled ? coupled : plain)[q - 1];
}

TMtch_Window::TMtch_Window(TComponent* owner) : TAnalysisWindow(owner) {
    SetHelpPage("matching.html");
    SetName("Mtch_Window");
    SetCaption("NUMERICAL MATCHING");
    SetColor(clNavy);
    Font().SetName("Times New Roman");
    Font().SetHeight(-16);
    // The test for a running minimisation is made at each click, not when the menu is built, so
    // the items work again as soon as the run ends.
    const auto guarded = [](std::function<void()> f) {
        return [f = std::move(f)] {
            if (!RunActive()) f();
        };
    };
    // The commit sits inside the guard: during a run neither the pending edit nor the command
    // itself is carried out.
    const auto committed = [this, guarded](std::function<void()> f) {
        return guarded([this, f = std::move(f)] {
            Commit({"SU", "MC", "MV"});
            f();
        });
    };

    TMenuItem* options = WndMenu->AddMenu("Options");
    Add(options, "Prior", "Back to Line Window", guarded([this] { Prior_Click(); }), ShortCut(VK_F9, {}));
    Add(options, "", "-");
    Add(options, "QuitQN", "&Quit Latticor", guarded([this] { QuitQN_Click(); }), CtrlKey('Q'));
    TMenuItem* file = WndMenu->AddMenu("File");
    Add(file, "SaveFile", "&Save", committed([this] {
            StampRun();
            SaveLattice();
        }),
        CtrlKey('S'));
    Add(file, "SaveAsFile", "Save&As...", committed([this] {
            StampRun();
            int status = 0;
            std::string name;
            SaveLatticeAs(status, name);
        }),
        CtrlKey('A'));
    TMenuItem* mini = WndMenu->AddMenu("Minimisation");
    Add(mini, "ChoiceVar", "Choice of variables...", guarded([this] { ChoiceVar_Click(); }));
    Add(mini, "BoundCon", "Boundary conditions...", guarded([this] { BoundCon_Click(); }));
    Add(mini, "Step", "Steps", guarded([this] { Step_Click(); }));
    Add(mini, "Mini", "Start minimisation", guarded([this] { Mini_Click(); }));
    Add(mini, "Links", "Show variables and links", guarded([this] { Links_Click(); }));
    TMenuItem* tables = WndMenu->AddMenu("Tables");
    Add(tables, "LattTable", "Lattice elements", committed([this] { ShowLatticeTable(); }));
    Add(tables, "MatrixTable", "Matrices", committed([this] { ShowMatrixTable(); }));
    Add(tables, "TwissTable", "Twiss parameters", committed([this] { ShowTwissTable(); }), CtrlKey('D'));
    Add(tables, "TengTable", "Teng-Edwards transverse parameters", committed([this] { ShowTengEdwardsTable(); }));
    Add(tables, "GeomTable", "Geometry", committed([this] { ShowGeometryTable(); }));
    Add(tables, "", "-");
    Add(tables, "Inventory", "Inventories...", committed([this] { ShowInventory(); }));
    // Going to a line and finding are guarded but not committed, so moving about in a half-edited
    // table does not start the limit check or the transfer of wanted values.
    Add(tables, "Gotoline", "Go to line...", guarded([this] { ScrollToLine(0, 0); }), ShortCut(VK_F3, {}));
    Add(tables, "FindCount", "Find and count...", guarded([this] { FindAndCount(); }));
    TMenuItem* graphs = WndMenu->AddMenu("Graphs");
    AddGraph(graphs, "Geom2D", "2D Geometry (X,Y);(Z,X);(Y,Z)", "TGeomWnd", &TQuarn_Window::ShowGeometry2DGraph,
             CtrlKey('Y'));
    AddGraph(graphs, "Geom3D", "3D Geometry", "TGeomWnd3D", &TQuarn_Window::ShowGeometry3DGraph);
    AddGraph(graphs, "TwissGrph", "Twiss parameters", "TTwissTranWnd", &TQuarn_Window::ShowTwissGraph);
    AddGraph(graphs, "TengGrph", "Teng-Edwards transverse parameters", "TTwissTranWnd",
             &TQuarn_Window::ShowTengEdwardsGraph);
    TMenuItem* output = WndMenu->AddMenu("Output");
    Add(output, "PrintDsply", "Print display...", guarded([this] { PrintDsply_Click(); }), CtrlKey('P'));
    Add(output, "", "-");
    // The registration is looked up once, while the menu is built; without the launcher the item
    // gets an empty handler. The display code changes only when the dialog returns 1, but the
    // commit has then been made even if the user cancels.
    Add(output, "WriteFile", "&Write export file...",
        LauncherRegistered("ExecWriteData_Dlg") ? committed([this] {
            if (RunLauncher("ExecWriteData_Dlg", this) == 1) SetDisplayCode("WF");
        })
                                                : std::function<void()>{},
        CtrlKey('W'));
    Add(output, "", "-");
    Add(output, "CopyClip", "Copy to clip board", guarded([this] { CopySelectionToClipboard(); }), CtrlKey('C'));
    Add(output, "KopyNote", "Kopy to notebook", guarded([this] { CopySelectionToNotebook(); }), CtrlKey('K'));
    TMenuItem* help = WndMenu->AddMenu("Help");
    // Help has no guard and stays usable during a run.
    Add(help, "Content", "Contents", [this] { ShowHelpContents(); }, ShortCut(VK_F1, {}));
    SetMenu(WndMenu);
    OnCreate = [this](TObject*) {
        QuarnCreate();
        OnCreate_Mtch();
    };
}

TMtch_Window::~TMtch_Window() = default;

// The null test must come first, because there may be no minimisation window yet.
bool TMtch_Window::RunActive() { return MinWnd != nullptr && MinWnd->Busy; }

// The flags for emittances and coupling must be set before the loop, since MatchConditionLabel
// reads them to name the rows. With active scatterers the emittances take the place of the phases.
void TMtch_Window::OnCreate_Mtch() {
    KeepPointerIn(Mtch_Window);
    EnableMtchMenus();
    const bool scatterers = ScatterersPresent && ScatterersOn;
    ScatUseEmittances = scatterers;
    MatchPhases = !scatterers;
    MatchCoupled = (CouplingElementsPresent && CouplingElementsOn) || RotationPlanesPresent || RotationPlanesOn;
    ExtraRowsCount = 30;
    // Each of the ten conditions takes three rows. With UnitCount = 100 the block runs from 103 to
    // 132: condition 1 has rows 103 to 105, condition 10 has rows 130 to 132.
    ExtraRowsFirst = UnitCount + 3;
    ExtraRowsLast = ExtraRowsFirst + 29;
    for (int q = 1; q <= 10; ++q) {
        const int row = ExtraRowsFirst + 3 * (q - 1);
        // All three names are blanked first, so that only the top row of a condition carries its
        // label.
        for (int k = 0; k < 3; ++k) UnitName[row + k] = BlankName;
        UnitName[row] = MatchConditionLabel(q);
        UnitAlias[row] = "Existing";
        UnitAlias[row + 1] = "Wanted";
        UnitAlias[row + 2] = "Weight";
    }
}

// The table and the graph of one parameter set share a validity flag, so they are enabled or
// greyed together.
void TMtch_Window::EnableMtchMenus() {
    Enable("TwissTable", StatusFlags[TwissValid]);
    Enable("TwissGrph", StatusFlags[TwissValid]);
    Enable("TengTable", StatusFlags[TengEdwardsValid]);
    Enable("TengGrph", StatusFlags[TengEdwardsValid]);
    PaintStatus(PaintHeader1->Canvas());
}

// Only a listed step whose code equals the display code is carried out. With "MC" showing, the
// list SU, MC, MV stores the wanted values and skips the rest; a pending code missing from the
// list stays pending.
void TMtch_Window::Commit(std::initializer_list<std::string_view> steps) {
    const std::string_view code = DisplayCode.view();
    for (std::string_view step : steps) {
        if (step != code) continue;
        if (step == "SU") RefreshMatchOptics();
        else if (step == "MC") StoreMatchConditions();
        else if (step == "MV") CheckMatchLimits();
    }
}

// False means that the values were refused and the user has been told why. Mini_Click stops on it,
// while Commit ignores it and lets its command continue.
bool TMtch_Window::StoreMatchConditions() {
    std::string refusal;
    if (TransferMatchConditions(false, &refusal)) return true;
    MessageBox(refusal + "\r\nThe wanted entry values of the boundary conditions give this value: they have not "
                         "been taken. Please edit them.",
               "PLEASE RE-EDIT", MB_OK | MB_ICONERROR);
    return false;
}

void TMtch_Window::WndProc(TMessage& msg) {
    // Quitting by the close box while a minimisation runs would pull the windows from under the run.
    if (RunActive() && msg.Msg == WM_SYSCOMMAND && msg.WParam == SC_CLOSE) return;
    TAnalysisWindow::WndProc(msg);
}

// Linking works only in the variables table, where columns 4 to 12 stand for kinds 1 to 9; column
// 6, for example, gives kind 3.
void TMtch_Window::OnRightPress_Data2(int row, int column) {
    if (RunActive() || TableId != 14 || column < 4 || column > 12) return;
    const int kind = column - 3;
    switch (CheckMatchLink(row, kind)) {
        case TMatchLinkCheck::Ignored: return;
        case TMatchLinkCheck::NoVariable: ShowMessage("No prior variable selected to link to."); return;
        case TMatchLinkCheck::NotFree:
            MessageBox("This variable is not \"Free\". \r\nFirst deselect variable, then reselect it as a LINK with RH "
                       "mouse button.",
                       "NOT FREE", MB_OK | MB_ICONINFORMATION);
            return;
        case TMatchLinkCheck::Incompatible:
            MessageBox("These variables are incompatible for linking.\r\nYou can link pairs of drifts, bending angles, "
                       "edge angles and gradients.",
                       "INCOMPATIBLE", MB_OK | MB_ICONINFORMATION);
            return;
        case TMatchLinkCheck::ExistingLink:
            MessageBox("Prior variable is ALREADY linked and cannot be linked a second time.\r\nEach variable can have "
                       "only ONE LINK.",
                       "EXISTING LINK", MB_OK | MB_ICONINFORMATION);
            return;
        case TMatchLinkCheck::Allowed: break;
    }
    double ratio = 0;
    // The result starts as 2, the value treated as a cancel, so a dialog that leaves it alone
    // changes nothing. 1 makes the link and any other value is reported as an error.
    int result = 2;
    ExecLink_Dlg(this, ratio, MatchVarCount, result, kind);
    if (result == 1) {
        LinkMatchCell(row, kind, ratio);
        RefreshDisplay(false);
    } else if (result != 2) {
        ShowErrorCode("ERROR", 0);
    }
}

// The variables are collected anew first, so MatchVarCount is up to date for the caller;
// Mini_Click relies on this. Answering Yes clamps the variable and goes on to the next, while No
// shows the offending row and ends the check, leaving later variables untested.
void TMtch_Window::CheckMatchLimits() {
    CollectMatchVariables();
    for (int i = 1; i <= MatchVarCount; ++i) {
        if (MatchVariableInLimits(i)) continue;
        char caption[96];
        std::snprintf(caption, sizeof caption, "BEFORE CONTINUING: Variable %2d is out of range at line %4d", i,
                      MatchVars[i].Position);
        const int answer = MessageBox("Would you like the routine to edit the parameter to bring it inside the permitted "
                                      "range? [YES]\r\nAlternatively, you can edit the limits or the parameter yourself "
                                      "[NO]",
                                      caption, MB_YESNO | MB_ICONQUESTION);
        if (answer == IDYES) {
            ClampMatchVariable(i);
            continue;
        }
        TopRow = MatchVars[i].Position;
        SelRowFirst = SelRowLast = TopRow;
        SelColFirst = SelColLast = 0;
        const int column = MatchLimitColumn(MatchVars[i].Kind);
        // The sheet is scrolled sideways to the limit column: found at place 7, it gives
        // FirstDataColumn = 4. If it is not found, the horizontal position stays as it was.
        for (int place = 3; place <= ColumnCount; ++place)
            if (ColumnOrder[place] == column) FirstDataColumn = place - 3;
        RefreshDisplay(false);
        return;
    }
}

// The selection and scroll position of the previous table are dropped, as they need not fit the
// new one. The display code is left to the caller, which sets it afterwards.
void TMtch_Window::ShowTable(int id, int cursorRow) {
    TableId = id;
    ArrangeColumns(0, 0, 0);
    SelRowFirst = SelRowLast = SelColFirst = SelColLast = 0;
    TopRow = 1;
    CursorRow = cursorRow;
    CursorColumn = 2;
    FirstDataColumn = 1;
    RefreshDisplay(false);
}

// A pending MV is not committed here, because the same table opens again; the code set at the end
// keeps the limit check due for the next command.
void TMtch_Window::ChoiceVar_Click() {
    Commit({"SU", "MC"});
    for (TPanel* p : {CurrentGraph, NormToggle, LayoutCycle}) SetButtonLook(p, false);
    ShowTable(14, 1);
    SetDisplayCode("MV");
}

void TMtch_Window::BoundCon_Click() {
    Commit({"SU", "MV"});
    int result = 2;
    ExecBoundCond_Dlg(this, result);
    // A cancel leaves the table, the flag and the display code alone, so a pending MC edit is
    // still completed later.
    if (result != 1) return;
    // The conditions are transferred before the table is shown, so that its first display already
    // has them.
    TransferMatchConditions(true);
    StatusFlags[BoundaryCondsSet] = true;
    ShowTable(15, 3);
    SetDisplayCode("MC");
}

void TMtch_Window::Step_Click() {
    Commit({"SU", "MC", "MV"});
    ExecSteps_Dlg(this);
    // The code is set however the dialog was closed, which also keeps an edit just committed from
    // being committed again by the next command.
    SetDisplayCode("MS");
}

// All three steps run whatever the display code says, unlike in Commit. The count of variables is
// tested only after CheckMatchLimits has collected them.
void TMtch_Window::Mini_Click() {
    RefreshMatchOptics();
    if (!StoreMatchConditions()) return;
    CheckMatchLimits();
    if (MatchVarCount == 0) {
        MessageBox("No matching variables have been chosen.", "NO ACTION", MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (!MatchConditionsActive()) {
        MessageBox("No boundary conditions have been activated.", "NO ACTION", MB_OK | MB_ICONINFORMATION);
        return;
    }
    SetDisplayCode("MI");
    TableId = -15;
    RefreshDisplay(false);
    TMinWnd* w = NewForm<TMinWnd>(this);
    w->Show();
}

void TMtch_Window::Links_Click() {
    Commit({"SU", "MC", "MV"});
    ExecLinks_Dlg(this);
    SetDisplayCode("ML");
}

void TMtch_Window::PrintDsply_Click() {
    Commit({"MV"});
    // The class name is needed: the method here without arguments hides the inherited one that
    // takes a sender.
    TAnalysisWindow::PrintDsply_Click(this);
}

// The edits are committed before the extra rows are blanked, because those rows hold the
// conditions. The optics are then recomputed without them.
void TMtch_Window::Prior_Click() {
    Commit({"MV"});
    Commit({"MC"});
    for (int row = ExtraRowsFirst; row <= ExtraRowsLast; ++row) {
        UnitName[row] = BlankName;
        UnitType[row] = BlankType;
    }
    RefreshMatchOptics();
    // The old temporary files must go before the tables are saved, or the deletion could take the
    // new ones with it.
    DeleteTempFiles(true, true, true, true, true, true, true);
    int status = 0;
    SaveTempTables(status, 190, 191, UnitCount);
    LatticeCopyCount = 1;
    OffAxisCount = 1;
    // The phases at position UnitCount + 1, behind the last unit, are read after the optics
    // refresh so that they belong to the matched line.
    OffAxisOrbits[1].PhaseX = MuX[UnitCount + 1];
    OffAxisOrbits[1].PhaseZ = MuZ[UnitCount + 1];
    SetDisplayCode("MM");
    TableId = 3;
    StartPosition = 1;
    HomeSheetCursor(2);
    RowOffset = 0;
    SetButtonLook(CurrentGraph, true);
    SetButtonLook(NormToggle, false);
    SetButtonLook(LayoutCycle, StatusFlags[LongTwissValid]);
    // The minimisation window is only hidden, not destroyed, and is absent if no minimisation was
    // ever opened.
    if (MinWnd != nullptr) MinWnd->Hide();
    SwitchTo("line", true);
}

void TMtch_Window::QuitQN_Click() { LeaveForQuit(); }

}  // namespace latticor
