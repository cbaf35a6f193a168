// The choice of the data-sheet table and of the plot window: the catalogue of tables 1 to 34 with the state each
// choice leaves in the panel buttons, the layout-cycle button, the Graph button and the graph commands.
#include "frame/TableChoice.h"

#include <string>

#include "core/Globals.h"
#include "core/ShellServices.h"
#include "datasheet/SheetGeometry.h"
#include "frame/Wnd_Qarn.h"

namespace latticor {

namespace {

// Turns a table number into the state of the panel and into a plot window. ChooseTable looks the
// number up in Catalogue, sets the buttons, stores the number in TableId, lays out the columns and
// refreshes the display. LayoutCycleAction and CurrentGraphAction later switch on that TableId,
// and both work with TransverseLayout, which picks between the transverse and longitudinal form of
// a table or plot. Plot windows are reached through the window registry under a "graph:" key, so a
// class must be registered before its table is chosen for the Graph button to come alive.
std::string GraphKey(std::string_view windowClass) { return "graph:" + std::string(windowClass); }

// The last three looks depend on flags that change while the program runs; LayoutEnabled resolves
// them when a table is chosen.
enum TLayoutLook { LayoutOff, LayoutOn, LayoutWithLongTwiss, LayoutWithBunchedBeam, LayoutWithTwiss };

struct TTableChoice {
    int Id;
    const char* Code;  // nullptr: the display code stays as it was
    // Necessary but not enough for a live Graph button: TableGraphAvailable also wants a window
    // class and its registration.
    bool Graph;
    bool Norm;
    TLayoutLook Layout;
};

// Rows are found by Id, not by position, so gaps are allowed: 14, 15, 24, 32 and 33 have no row,
// and ChooseTable does nothing for them.
constexpr TTableChoice Catalogue[] = {
    {1, "SU", false, true, LayoutOn},
    {2, "SM", false, false, LayoutOff},
    {3, "SD", true, false, LayoutWithLongTwiss},
    {4, "SG", true, false, LayoutOff},
    {5, "SH", true, false, LayoutOn},
    {6, "DK", false, false, LayoutOff},
    {7, "SO", true, false, LayoutOff},
    {8, "SB", false, false, LayoutOn},
    {9, "QK", false, false, LayoutOff},
    {10, "SE", true, false, LayoutWithBunchedBeam},
    {11, nullptr, false, false, LayoutOff},
    {12, nullptr, false, false, LayoutOff},
    {13, "OX", true, false, LayoutOff},
    {16, "MA", false, false, LayoutOff},
    {17, "SL", false, false, LayoutOff},
    {18, "SC", true, false, LayoutOff},
    {19, nullptr, true, false, LayoutOff},
    {20, "SX", false, false, LayoutOff},
    {21, "SK", false, false, LayoutOff},
    {22, "OX", true, false, LayoutOff},
    {23, nullptr, false, false, LayoutOff},
    {25, nullptr, false, false, LayoutOff},
    {26, "SR", true, false, LayoutOff},
    {27, "SI", false, false, LayoutOff},
    {28, "SD", true, false, LayoutWithTwiss},
    {29, "S3", true, false, LayoutOff},
    {30, "SP", true, false, LayoutOff},
    {31, "MK", false, false, LayoutOff},
    {34, "ST", true, false, LayoutOff},
};

// Linear search; a number without a row gives nullptr, which callers must test before use.
const TTableChoice* FindChoice(int id) {
    for (const TTableChoice& c : Catalogue)
        if (c.Id == id) return &c;
    return nullptr;
}

// The flags are read at the moment of the call, so a button set from them follows a later change
// only when a table is chosen again.
bool LayoutEnabled(TLayoutLook look) {
    switch (look) {
        case LayoutOn: return true;
        // Used by table 3, whose layout button leads to table 28; table 28 asks for TwissValid in
        // the same way for the road back.
        case LayoutWithLongTwiss: return StatusFlags[LongTwissValid];
        case LayoutWithBunchedBeam: return BunchedBeam;
        case LayoutWithTwiss: return StatusFlags[TwissValid];
        default: return false;
    }
}

// The plot window class the Graph button opens for a table (the layout choosing between two), or nullptr.
const char* TableGraphClass(int id) {
    // CurrentGraphAction holds the same mapping as commands. Change both together, or the button's
    // state will be judged by a different window from the one it opens.
    switch (id) {
        case 3:
        case 28: return TransverseLayout ? "TTwissTranWnd" : "TTwissLongWnd";
        case 4: return "TGeomWnd";
        // The radiation table's plot is the 3-D view with its fans; the 3-D and track views of the geometry
        // window register their own names once they can be drawn.
        case 26: return "TGeomWnd3D";
        case 5: return TransverseLayout ? "TTrackTranWnd" : "TTrackLongWnd";
        case 7:
        case 33: return "TCO_Wnd";
        case 10: return TransverseLayout ? "TEnvelopeTranWnd" : "TEnvelopeLongWnd";
        case 13:
        // The orbit tables plot as a closed orbit in the ring window and as a track in the others.
        case 22: return WorkingWindow.view() == "ring" ? "TCO_Wnd" : "TTrackTranWnd";
        case 18: return "TWVectorWnd";
        case 19:
        case 24: return "TCouplingWnd";
        case 29: return "TTwissTranWnd";
        case 30: return "TDispWnd";
        case 34: return TransverseLayout ? "TTwissTranWnd" : "TTwissLongWnd";
        default: return nullptr;
    }
}

}  // namespace

// The prefix keeps plot classes apart from working windows such as "ring", which live in the same
// registry under their bare names.
void RegisterGraphWindow(std::string_view windowClass, TWindowFactory factory) {
    RegisterWorkingWindow(GraphKey(windowClass), std::move(factory));
}

bool GraphWindowRegistered(std::string_view windowClass) { return WorkingWindowRegistered(GraphKey(windowClass)); }

bool TableGraphAvailable(int id) {
    const TTableChoice* choice = FindChoice(id);
    const char* graphClass = TableGraphClass(id);
    // All four conditions must hold. Number 33 has a window class but no catalogue row, so it
    // gives false; number 1 has a row but its Graph is false.
    return choice && choice->Graph && graphClass && GraphWindowRegistered(graphClass);
}

void TQuarn_Window::ChooseTable(int id) {
    const TTableChoice* choice = FindChoice(id);
    // An unknown number returns before any button, flag or TableId is touched.
    if (!choice) return;
    SetButtonLook(NormToggle, choice->Norm);
    // Tables 3 and 28 are the two layouts of one subject, so the choice itself fixes
    // TransverseLayout. This has to come before TableGraphAvailable, which picks the window class
    // by that flag. The caption names the layout a click would lead to, not the present one.
    if (id == 3) {
        TransverseLayout = true;
        LayoutCycle->SetCaption("Long.");
    } else if (id == 28) {
        TransverseLayout = false;
        LayoutCycle->SetCaption("Trans.");
    }
    // The Graph button is live only when a plot window for the table has been registered.
    SetButtonLook(CurrentGraph, TableGraphAvailable(id));
    SetButtonLook(LayoutCycle, LayoutEnabled(choice->Layout));
    TableId = id;
    ArrangeColumns(0, 0, 0);
    // The scroll position survives a change of table if the top row still lies in the lattice and
    // leaves a full page below row 5004: with 30 visible rows, TopRow may be at most 4974. Tables
    // 11 and 12 start from the home position whatever the row. A TopRow of 0 or -1, as set after
    // loading a file, fails the test and so forces the home position.
    const bool keepView =
        id != 11 && id != 12 && TopRow >= 1 && TopRow <= UnitCount && TopRow <= 5004 - VisibleRows;
    if (!keepView) {
        HomeSheetCursor(2);
    }
    RefreshDisplay(false);
    if (choice->Code) SetDisplayCode(choice->Code);
}

void TQuarn_Window::ShowLatticeTable() { ChooseTable(1); }
void TQuarn_Window::ShowMatrixTable() { ChooseTable(2); }
void TQuarn_Window::ShowTwissTable() { ChooseTable(3); }
void TQuarn_Window::ShowGeometryTable() { ChooseTable(4); }
void TQuarn_Window::ShowTrackingTable() { ChooseTable(5); }
void TQuarn_Window::ShowDipoleKickTable() { ChooseTable(6); }
void TQuarn_Window::ShowClosedOrbitTable() { ChooseTable(7); }
void TQuarn_Window::ShowBetaModulationTable() { ChooseTable(8); }
void TQuarn_Window::ShowQuadKickTable() { ChooseTable(9); }
void TQuarn_Window::ShowEnvelopeTable() { ChooseTable(10); }
void TQuarn_Window::ShowCondensedMatrixTable() { ChooseTable(11); }
void TQuarn_Window::ShowCondensedTwissTable() { ChooseTable(12); }
// Both numbers share the code "OX" and the same plots; the flag alone decides which is shown.
void TQuarn_Window::ShowOrbitTable() { ChooseTable(StatusFlags[OffAxisOrbitValid] ? 13 : 22); }
void TQuarn_Window::ShowMisalignmentTable() { ChooseTable(16); }
void TQuarn_Window::ShowLossTable() { ChooseTable(17); }
void TQuarn_Window::ShowChromaticTable() { ChooseTable(18); }
void TQuarn_Window::ShowResonanceTable() { ChooseTable(19); }
void TQuarn_Window::ShowSeparatrixTable() { ChooseTable(20); }
void TQuarn_Window::ShowSkewKickTable() { ChooseTable(21); }
void TQuarn_Window::ShowMagnetTable() { ChooseTable(23); }
void TQuarn_Window::ShowDrivingTermTable() { ChooseTable(25); }
void TQuarn_Window::ShowRadiationTable() { ChooseTable(26); }
void TQuarn_Window::ShowSigmaTable() { ChooseTable(27); }
void TQuarn_Window::ShowLongTwissTable() { ChooseTable(28); }
void TQuarn_Window::ShowBunchedTwissTable() { ChooseTable(29); }
void TQuarn_Window::ShowNormDispersionTable() { ChooseTable(30); }
void TQuarn_Window::ShowMomentumKickTable() { ChooseTable(31); }
void TQuarn_Window::ShowTengEdwardsTable() { ChooseTable(34); }

void TQuarn_Window::LayoutCycleAction() {
    switch (TableId) {
        case 1:
            // The flag is flipped before the columns are arranged and the table shown again.
            TransverseLayout = !TransverseLayout;
            ArrangeColumns(0, 0, 0);
            ShowLatticeTable();
            break;
        case 3:
        case 28:
            TransverseLayout = !TransverseLayout;
            // Here the layouts are separate tables, so flipping means choosing the other number;
            // ChooseTable then sets the flag to the same value again.
            if (TransverseLayout) ShowTwissTable();
            else ShowLongTwissTable();
            break;
        case 5:
            TransverseLayout = !TransverseLayout;
            ArrangeColumns(0, 0, 0);
            ShowTrackingTable();
            break;
        case 10:
            TransverseLayout = !TransverseLayout;
            ArrangeColumns(0, 0, 0);
            ShowEnvelopeTable();
            break;
        // Leaves before the caption is changed, since the layout has not moved.
        default: return;
    }
    // Names the next layout: in the transverse one the button reads "Long.".
    LayoutCycle->SetCaption(TransverseLayout ? "Long." : "Trans.");
}

void TQuarn_Window::CurrentGraphAction() {
    switch (TableId) {
        case 3:
        case 28:
            if (TransverseLayout) ShowTwissGraph();
            else ShowLongTwissGraph();
            break;
        case 4: ShowGeometry2DGraph(); break;
        case 5:
            if (TransverseLayout) ShowTrackingGraph();
            else ShowLongTrackingGraph();
            break;
        case 7:
        case 33: ShowClosedOrbitGraph(); break;
        case 10:
            if (TransverseLayout) ShowEnvelopeGraph();
            else ShowLongEnvelopeGraph();
            break;
        case 13:
        case 22:
            if (WorkingWindow.view() == "ring") ShowClosedOrbitGraph();
            else ShowTrackingGraph();
            break;
        case 18: ShowWVectorGraph(); break;
        case 19:
        case 24: ShowCouplingGraph(); break;
        case 26: ShowGeometry3DGraph(); break;
        case 29: ShowBunchedTwissGraph(); break;
        case 30: ShowDispersionGraph(); break;
        case 34:
            // Only the transverse layout has a plot command of its own; the longitudinal one
            // shares that of table 28.
            if (TransverseLayout) ShowTengEdwardsGraph();
            else ShowLongTwissGraph();
            break;
        default: break;
    }
}

void TQuarn_Window::OpenGraph(const char* windowClass, const char* code) {
    // Tested before the display code is set, so a command without a window leaves the display as
    // it was.
    if (!GraphWindowRegistered(windowClass)) return;
    if (code) SetDisplayCode(code);
    // Each plot opens as a new window; the ones closed before go, so that plotting again and again keeps
    // memory flat.
    plots_.ReleaseUnused();
    // The creation may still give nullptr; only a real window is recorded in plots_ and shown.
    if (TForm* window = CreateRegisteredWindow(GraphKey(windowClass), this)) {
        plots_.Add(*window);
        window->Show();
    }
}

void TQuarn_Window::ShowGeometry2DGraph() { OpenGraph("TGeomWnd", "G1"); }
void TQuarn_Window::ShowGeometry3DGraph() { OpenGraph("TGeomWnd3D", "G4"); }
void TQuarn_Window::ShowTrackGeometryGraph() { OpenGraph("TGeomWndTrack", "GR"); }
void TQuarn_Window::ShowTwissGraph() { OpenGraph("TTwissTranWnd", "GT"); }
// Three commands open TTwissTranWnd, and the display code (GT, GB or GZ) is all that differs
// between their calls.
void TQuarn_Window::ShowBunchedTwissGraph() { OpenGraph("TTwissTranWnd", "GB"); }
void TQuarn_Window::ShowTengEdwardsGraph() { OpenGraph("TTwissTranWnd", "GZ"); }
void TQuarn_Window::ShowLongTwissGraph() { OpenGraph("TTwissLongWnd", "GL"); }
void TQuarn_Window::ShowDispersionGraph() { OpenGraph("TDispWnd", "DP"); }
void TQuarn_Window::ShowTrackingGraph() { OpenGraph("TTrackTranWnd", "GH"); }
void TQuarn_Window::ShowLongTrackingGraph() { OpenGraph("TTrackLongWnd", "GK"); }
void TQuarn_Window::ShowClosedOrbitGraph() { OpenGraph("TCO_Wnd", "GO"); }
void TQuarn_Window::ShowEnvelopeGraph() { OpenGraph("TEnvelopeTranWnd", "GE"); }
void TQuarn_Window::ShowLongEnvelopeGraph() { OpenGraph("TEnvelopeLongWnd", "EL"); }
// With nullptr as code the display code of the table stays in place.
void TQuarn_Window::ShowCouplingGraph() { OpenGraph("TCouplingWnd", nullptr); }
void TQuarn_Window::ShowTuneDiagram() { OpenGraph("TTuneWindow", "GQ"); }
void TQuarn_Window::ShowWVectorGraph() { OpenGraph("TWVectorWnd", "GC"); }

}  // namespace latticor
