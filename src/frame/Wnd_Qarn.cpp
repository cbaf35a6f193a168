// The working-window base form.
#include "frame/Wnd_Qarn.h"

#include <algorithm>

#include "core/DrawingTools.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "core/ShellServices.h"
#include "datasheet/HeaderPainters.h"
#include "datasheet/IndexPanel.h"
#include "datasheet/PaintSheet.h"
#include "datasheet/SheetGeometry.h"
#include "datasheet/StatusBoxes.h"
#include "datasheet/TableCatalogue.h"
#include "frame/About_QN.h"
#include "frame/DlgDebug.h"
#include "frame/Notebook.h"
#include "frame/RefQuarn.h"
#include "frame/UserTitl.h"
#include "platform/HelpWindow.h"
#include "platform/Menus.h"

namespace latticor {

// Builds the working window of the program, from its headers and column titles to the index
// columns, data sheet, scroll bars and side buttons, and keeps them drawn. The constructor only
// creates the controls and connects their events; the create event then runs QuarnCreate, which
// places them and attaches the sheet interaction. The paint methods keep no copy of the data: they
// read globals such as TableId, TopRow, FirstDataColumn and the ScreenUnit values, so a change to
// those shows only after a repaint or RefreshDisplay. ScreenUnit values and VisibleRows must be
// set before LayoutPanels. SwitchTo leaves the window by recording the next one, telling the main
// form and closing.
constexpr unsigned WM_REFRESHDISPLAY = WM_USER + 2002;
// SwitchTo sends this to the application's main form after it has recorded the next window, so the
// receiver can read the name from the global state; the message itself carries no data.
constexpr unsigned WM_SWITCHWINDOW_MESSAGE = WM_USER + 2001;

// The hooks live in a function-local static, built at the first call, so code in another source
// file can fill them during start-up without depending on the order of static initialisation. All
// windows share the one set.
TSheetHooks& SheetHooks() {
    static TSheetHooks hooks;
    return hooks;
}

namespace {

// A control of the form, owned by it, placed on parent and given its design name.
template <class T>
T* NewControl(TQuarn_Window* form, TWinControl* parent, const char* name) {
    T* c = new T(form, parent);
    c->SetName(name);
    return c;
}

void Line(TCanvas& c, int x1, int y1, int x2, int y2) {
    c.MoveTo(x1, y1);
    c.LineTo(x2, y2);
}

std::string VersionCaption() { return "V " + StrFixed(ProgramVersion, 4, 1); }

}  // namespace

// Sizes and positions are left to LayoutPanels, because they depend on screen units and have to be
// recomputed on each resize anyway. The form is passed as owner of the controls, and the event
// lambdas capture this, so they must not be called after the form is gone.
TQuarn_Window::TQuarn_Window(TComponent* owner) : TForm(owner) {
    SetName("Quarn_Window");
    SetCaption("Latticor Window");
    SetColor(clSilver);
    Font().SetName("Times New Roman");
    Font().SetHeight(-16);

    Header1 = NewControl<TPanel>(this, this, "Header1");
    PaintHeader1 = NewControl<TPaintBox>(this, Header1, "PaintHeader1");
    ZoomBevel = NewControl<TBevel>(this, Header1, "ZoomBevel");
    ZoomBevel->SetHint("Shows details of selection in spreadsheet.");
    // The names and the member addresses below are parallel arrays matched by index. Bevel09
    // stands sixth in both, so an entry moved in one array must move in the other, or a bevel gets
    // the wrong design name.
    const char* bevelNames[12] = {"Bevel01", "Bevel02", "Bevel03", "Bevel04", "Bevel05", "Bevel09",
                                  "Bevel06", "Bevel07", "Bevel08", "Bevel10", "Bevel11", "Bevel12"};
    TBevel** bevels[12] = {&Bevel01, &Bevel02, &Bevel03, &Bevel04, &Bevel05, &Bevel09,
                           &Bevel06, &Bevel07, &Bevel08, &Bevel10, &Bevel11, &Bevel12};
    for (int k = 0; k < 12; ++k) *bevels[k] = NewControl<TBevel>(this, Header1, bevelNames[k]);
    Header2 = NewControl<TPanel>(this, this, "Header2");
    PaintHeader2 = NewControl<TPaintBox>(this, Header2, "PaintHeader2");
    Title1 = NewControl<TPanel>(this, this, "Title1");
    PaintTitle1 = NewControl<TPaintBox>(this, Title1, "PaintTitle1");
    Title2 = NewControl<TPanel>(this, this, "Title2");
    PaintTitle2 = NewControl<TPaintBox>(this, Title2, "PaintTitle2");
    Data1 = NewControl<TPanel>(this, this, "Data1");
    PaintData1 = NewControl<TPaintBox>(this, Data1, "PaintData1");
    PaintData1->Font().SetColor(clNavy);
    PaintData1->Font().SetHeight(-13);
    Data2 = NewControl<TPanel>(this, this, "Data2");
    PaintData2 = NewControl<TPaintBox>(this, Data2, "PaintData2");
    PaintData2->Font().SetColor(clNavy);
    PaintData2->Font().SetStyle(fsBold | fsItalic);
    PaintData2->Font().SetHeight(-13);
    QuitQUARN = NewControl<TPanel>(this, this, "QuitQUARN");
    QuitQUARN->SetColor(clWhite);
    QuitQUARN->Font().SetColor(clRed);
    QuitQUARN->Font().SetStyle(fsBold | fsItalic);
    QuitQUARN->SetHint("Closes Latticor");
    PaintQuitQN = NewControl<TPaintBox>(this, QuitQUARN, "PaintQuitQN");
    PaintQuitQN->Font().SetColor(clRed);
    PaintQuitQN->Font().SetStyle(fsBold | fsItalic);
    AliasToggle = NewControl<TPanel>(this, this, "AliasToggle");
    Panel1 = NewControl<TPanel>(this, this, "Panel1");
    GridToggle = NewControl<TPanel>(this, this, "GridToggle");
    Panel2 = NewControl<TPanel>(this, this, "Panel2");
    NormToggle = NewControl<TPanel>(this, this, "NormToggle");
    Panel3 = NewControl<TPanel>(this, this, "Panel3");
    LayoutCycle = NewControl<TPanel>(this, this, "LayoutCycle");
    Panel4 = NewControl<TPanel>(this, this, "Panel4");
    NotesToggle = NewControl<TPanel>(this, this, "NotesToggle");
    KeyAccess = NewControl<TPanel>(this, this, "KeyAccess");
    DebugWtch = NewControl<TPanel>(this, this, "DebugWtch");
    Serial_Ver = NewControl<TPanel>(this, this, "Serial_Ver");
    Serial_Ver->SetHint("Development no. and main version no. (when depressed).");
    Elements = NewControl<TPanel>(this, this, "Elements");
    Elements->SetHint("No. of units in lattice and max. no. for memory (when depressed).");
    Disclaimer = NewControl<TPanel>(this, this, "Disclaimer");
    Disclaimer->SetCaption("Latticor");
    Disclaimer->SetHint("About Latticor");
    CurrentGraph = NewControl<TPanel>(this, this, "CurrentGraph");
    CurrentGraph->SetCaption("Graph");
    CurrentGraph->SetHint("Shows graph for current data display if available.");
    SelectAll = NewControl<TPanel>(this, this, "SelectAll");
    SelectAll->SetCaption("All");
    SelectAll->SetHint("Selects all cells in data sheet.");
    GoToTop = NewControl<TPanel>(this, this, "GoToTop");
    GoToTop->SetCaption("Top");
    GoToTop->SetHint("Scrolls to  start of current data sheet.");
    GoToEnd = NewControl<TPanel>(this, this, "GoToEnd");
    GoToEnd->SetCaption("end");
    GoToEnd->SetHint("Scrolls to end of current data sheet.");
    HD_Scroll = new TScrollBar(this, this, sbHorizontal);
    HD_Scroll->SetName("HD_Scroll");
    // Both scroll bars stay out of the tab order, so tabbing does not move the keyboard focus from
    // the sheet to a bar.
    HD_Scroll->SetTabStop(false);
    HD_Scroll->SetHint("Scrolls spreadsheet horizontally.");
    VD_Scroll = new TScrollBar(this, this, sbVertical);
    VD_Scroll->SetName("VD_Scroll");
    VD_Scroll->SetTabStop(false);
    VD_Scroll->SetHint("Scrolls spreadsheet vertically.");
    SaveAsLatDlg = new TSaveDialog(this);
    SaveAsLatDlg->SetName("SaveAsLatDlg");
    QNTimer1 = new TTimer(this);
    QNTimer1->SetName("QNTimer1");
    QNTimer1->SetEnabled(false);
    ProgressPanel = NewControl<TPanel>(this, this, "ProgressPanel");
    ProgressPanel->SetColor(clSilver);
    ProgressPanel->Font().SetColor(clMaroon);
    ProgressPanel->Font().SetStyle(fsBold);
    ProgressBar = new TProgressBar(this, ProgressPanel);
    ProgressBar->SetName("ProgressBar");
    ProgressBar->SetMin(0);
    ProgressBar->SetMax(100);
    Label1 = new TLabel(this, ProgressPanel);
    Label1->SetName("Label1");
    Label1->SetCaption("Generating datasets with random errors");
    Label2 = new TLabel(this, ProgressPanel);
    Label2->SetName("Label2");
    Label2->SetCaption("Press right mouse button to STOP [partial data will be shown]");

    AliasToggle->SetHint("Toggles between the unit name and an alias");
    GridToggle->SetHint("Adds/removes grid in data display.");
    NormToggle->SetHint("Toggles between nominal parameters and normalised parameters for lattice elements.");
    LayoutCycle->SetHint(
        "Toggles between displays that are primarily for TRANsverse work and primarily for LONGidutinal work");
    NotesToggle->SetHint("Shows/hides notebook.");
    GridToggle->SetCaption("Grid");
    NotesToggle->SetCaption("Notes");

    for (TPanel* p : {Header1, Header2, Title1, Title2, Data1, Data2}) p->SetBevelOuter(bvNone);
    // These four panels are plain silver fillers between the buttons of the left column. Their
    // caption is emptied explicitly so that no text appears on them.
    for (TPanel* p : {Panel1, Panel2, Panel3, Panel4}) {
        p->SetColor(clSilver);
        p->SetCaption("");
    }

    PaintHeader1->OnPaint = [this](TObject* s) { OnPaint_Header1(s); };
    PaintHeader2->OnPaint = [this](TObject* s) { OnPaint_Header2(s); };
    PaintHeader2->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        OnMouseDown_Header2(s, b, sh, x, y);
    };
    PaintTitle1->OnPaint = [this](TObject* s) { OnPaint_Title1(s); };
    PaintTitle2->OnPaint = [this](TObject* s) { OnPaint_Title2(s); };
    PaintData1->OnPaint = [this](TObject* s) { OnPaint_Data1(s); };
    PaintData2->OnPaint = [this](TObject* s) { OnPaint_Data2(s); };
    PaintData2->OnDblClick = [this](TObject* s) { OnDblClick_Data2(s); };
    PaintQuitQN->OnPaint = [this](TObject* s) { OnPaint_QuitQn(s); };
    // The quit field is a paint box with its own press handling, not a MakeButton button: the left
    // button down only changes the look, and the command runs when it comes up. Other mouse
    // buttons are ignored.
    PaintQuitQN->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState, int, int) {
        if (b == mbLeft) QuitDown();
    };
    PaintQuitQN->OnMouseUp = [this](TObject*, TMouseButton b, TShiftState, int, int) {
        if (b == mbLeft) QuitUp();
    };

    // Registration needs the panels to exist already, so it follows their creation. The action is
    // kept in buttons_ and can be exchanged later through SetButtonAction.
    MakeButton(GridToggle, [this] { ToggleGrid(); });
    MakeButton(AliasToggle, [this] { ToggleAlias(); });
    MakeButton(NormToggle, [this] { ToggleNorm(); });
    MakeButton(NotesToggle, [this] { ToggleNotes(); });
    // An empty action still gives the panel its pressed look and its two captions; a click then
    // does nothing more until SetButtonAction supplies a command.
    MakeButton(LayoutCycle, {});
    MakeButton(CurrentGraph, {});
    MakeButton(SelectAll, {});
    MakeButton(GoToTop, {});
    MakeButton(GoToEnd, {});
    MakeButton(KeyAccess, {});
    MakeButton(DebugWtch, [this] { OpenDebugWatches(); });
    MakeButton(Serial_Ver, {});
    MakeButton(Elements, {});
    MakeButton(Disclaimer, [this] { ExecAboutQN(); });

    // Lets other code request a full redraw by posting or sending a message to the window, without
    // calling the form directly.
    SetMessageHandler(WM_REFRESHDISPLAY, [this](TMessage& m) { WMRefreshDisplay(m); });
    OnCreate = [this](TObject*) { QuarnCreate(); };
    OnResize = [this](TObject* s) { FormResize(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
}

TQuarn_Window::~TQuarn_Window() = default;

// Runs from the create event, after the constructor has made all controls. LayoutPanels comes
// before the scroll positions are set, since it gives the bars their minimum and the horizontal
// bar its maximum.
void TQuarn_Window::QuarnCreate() {
    ProgressPanel->Hide();
    selectionLines_ = std::make_unique<TStringList>();
    SetBounds(0, 0, ScreenWidth, Height());
    SetClientHeight(ScreenUnit640 + ScreenUnit50);
    LayoutPanels();
    // A window made over a table already shown (the main window when the editor or an analysis window hands the
    // lattice back) starts with its scroll bars on that table's rows and on the place the sheet stands at.
    if (TableId > 0) {
        // TableRows is refreshed before SetVerticalRange because the range is computed from it,
        // and the range comes before the position so that the position is set against the right
        // maximum. Bar positions count from 0 and rows from 1: TopRow 31 gives position 30.
        TableRows = TableRowCount(TableId);
        SetVerticalRange();
        VD_Scroll->SetPosition(TopRow - 1);
        HD_Scroll->SetPosition(FirstDataColumn - 1);
    }
    // Until this is set FormResize returns at once, so the bounds set above cannot start a second
    // layout on a half-prepared window.
    created_ = true;
    AttachSheetInteraction();
    // The hook is optional. It is called last, when the controls are placed and the built-in
    // interaction is attached, so it can add to or replace what is there.
    if (SheetHooks().Attach) SheetHooks().Attach(*this);
}

// Recomputes the whole geometry from the ScreenUnit values and VisibleRows, then the captions, the
// enabled look of the buttons and the fixed scroll settings. It is called at creation and on
// resize, so everything here must bear being repeated; it also drops a quit press or index drag in
// progress.
void TQuarn_Window::LayoutPanels() {
    const int u2 = ScreenUnit2, u4 = ScreenUnit4, u10 = ScreenUnit10, u20 = ScreenUnit20, u25 = ScreenUnit25,
              u30 = ScreenUnit30, u40 = ScreenUnit40, u50 = ScreenUnit50, u60 = ScreenUnit60, u80 = ScreenUnit80,
              u100 = ScreenUnit100, u160 = ScreenUnit160, u200 = ScreenUnit200, u250 = ScreenUnit250,
              u500 = ScreenUnit500, u640 = ScreenUnit640, u800 = ScreenUnit800, u1000 = ScreenUnit1000;
    const int r = VisibleRows;

    Header1->SetBounds(0, 0, ScreenWidth - 2 * u4, u50 + u40);
    PaintHeader1->SetBounds(0, 0, Header1->Width(), Header1->Height());
    ZoomBevel->SetBounds(2 * u4, u30 + u2, u250 + u4, u50 - u2);
    const int lefts[4] = {u250 + u60, u500 - u25 + u10, u640 + u20, u800 + u25 + u10};
    // This grid gives the places on screen, row by row from 01 to 12, and is independent of the
    // creation order in the constructor.
    TBevel* rows[3][4] = {{Bevel01, Bevel02, Bevel03, Bevel04},
                          {Bevel05, Bevel06, Bevel07, Bevel08},
                          {Bevel09, Bevel10, Bevel11, Bevel12}};
    const int tops[3] = {u4, u30 + u2, u60};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) rows[i][j]->SetBounds(lefts[j], tops[i], u160 + u10 + u2, u20 + u4);
    Header2->SetBounds(u40 + u2, u50 + u40, u1000 - u50 - 2 * u10, u60 - u2);
    PaintHeader2->SetBounds(0, 0, Header2->Width(), Header2->Height());
    Title1->SetBounds(u40 + u2, u100 + u50, u250, u40);
    PaintTitle1->SetBounds(0, 0, u250, u40);
    Title2->SetBounds(u250 + u40 + u2, u100 + u50, u500 + u200, u40);
    PaintTitle2->SetBounds(0, 0, u500 + u200, u40);
    // Data1, Data2 and the vertical bar share the same top and a height of VisibleRows rows of
    // ScreenUnit20. With units equal to their nominal numbers and 22 rows they run from 190 to
    // 630, which is where the bottom line with the horizontal bar begins.
    Data1->SetBounds(u40 + u2, u200 - u10, u250, r * u20);
    PaintData1->SetBounds(0, 0, u250, r * u20);
    Data2->SetBounds(u250 + u40 + u2, u200 - u10, u500 + u200, r * u20);
    PaintData2->SetBounds(0, 0, u500 + u200, r * u20);
    QuitQUARN->SetBounds(0, u100 - u10, u40 + u2, u60);
    PaintQuitQN->SetBounds(u2, u2, u40 - u2, u60 - u4);
    AliasToggle->SetBounds(0, u160 - u10, u40 + u2, u40);
    Panel1->SetBounds(0, u200 - u10, u40 + u2, u40);
    GridToggle->SetBounds(0, u200 + u30, u40 + u2, u40);
    Panel2->SetBounds(0, u250 + u20, u40 + u2, u40);
    NormToggle->SetBounds(0, u250 + u60, u40 + u2, u40);
    Panel3->SetBounds(0, u200 + u100 + u50, u40 + u2, u40);
    LayoutCycle->SetBounds(0, 2 * u200 - u10, u40 + u2, u40);
    // The filler takes up the height left between LayoutCycle and NotesToggle, so it needs more
    // than 16 rows to have any. At nominal units and 22 rows it starts at 430 and is 120 high,
    // ending at 550, exactly where NotesToggle starts.
    Panel4->SetBounds(0, 2 * u200 + u30, u40 + u2, (r - 16) * u20);
    NotesToggle->SetBounds(0, u200 - u10 + (r - 4) * u20, u40 + u2, u40);
    KeyAccess->SetBounds(0, u200 - u50 + r * u20, u40 + u2, u20);
    DebugWtch->SetBounds(0, u200 - u30 + r * u20, u40 + u2, u20);
    Serial_Ver->SetBounds(0, u200 - u10 + r * u20, u40 + u20, u20);
    Elements->SetBounds(u40 + u20, u200 - u10 + r * u20, u40 + u20, u20);
    Disclaimer->SetBounds(u100 + u20, u200 - u10 + r * u20, u160 + u10 + u2, u20);
    CurrentGraph->SetBounds(u1000 - u20 - 2 * u4, u100 - u10, u40 + u4, u80 - u20);
    SelectAll->SetBounds(u1000 - 2 * u4, u100 + u50, u25, u20);
    GoToTop->SetBounds(u1000 - 2 * u4, u160 + u10, u25, u20);
    GoToEnd->SetBounds(u1000 - 2 * u4, u200 - u10 + r * u20, u25, u20);
    HD_Scroll->SetBounds(u250 + u40 + u2, u200 - u10 + r * u20, u500 + u200, u20);
    VD_Scroll->SetBounds(u1000 - 2 * u4, u200 - u10, u25, r * u20);
    ProgressPanel->SetBounds(u250 + u60, u200 + u40 + u25, 2 * u200 + u40, u100 + u10 + u2);
    Label1->SetLeft(u50 + u20);
    Label1->SetTop(2 * u4);
    Label2->SetLeft(u10);
    Label2->SetTop(u50 + u20 + u2);
    ProgressBar->SetBounds(u20, u30 + u4, 2 * u200, u25);

    // The font size grows in proportion to the width, with 11 points at 1024 pixels: a width of
    // 1280 gives 13.75, rounded to 14.
    const int points = int(Round(ScreenWidth * 11.0 / 1024.0));
    for (TControl* c : std::initializer_list<TControl*>{QuitQUARN, PaintQuitQN, AliasToggle, GridToggle, NormToggle,
                                                        LayoutCycle, NotesToggle, Serial_Ver, Elements, Disclaimer,
                                                        CurrentGraph, SelectAll, ProgressPanel})
        c->Font().SetSize(points);

    // These captions depend on state such as ShowAlias or UnitCount, so they are derived again
    // here; a window created or resized after a change then shows the current value.
    for (TPanel* p : {AliasToggle, NormToggle, LayoutCycle, Serial_Ver, Elements}) p->SetCaption(ReleasedCaption(p));
    // The narrow buttons beside the scroll bar write their word in a face small enough to stay inside them.
    for (TPanel* p : {SelectAll, GoToTop, GoToEnd}) FitFontToWidth(p->Font(), {p->Caption()}, p->Width() - u4);

    for (TPanel* p : {AliasToggle, GridToggle, NotesToggle, SelectAll, GoToTop, GoToEnd, KeyAccess, DebugWtch,
                      Serial_Ver, Elements, Disclaimer})
        SetButtonLook(p, true);
    // The normalised view is offered for table 1 only.
    SetButtonLook(NormToggle, TableId == 1);
    // Table 1 and table 5 can always change layout. The others need their data as well: table 3 a
    // valid longitudinal Twiss set, table 10 a bunched beam, table 28 a valid Twiss set.
    SetButtonLook(LayoutCycle, TableId == 1 || TableId == 5 || (TableId == 3 && StatusFlags[LongTwissValid]) ||
                                   (TableId == 10 && BunchedBeam) || (TableId == 28 && StatusFlags[TwissValid]));
    bool graph = false;
    // The tables for which a graph can be requested. A table missing from this list gets the
    // disabled look on the graph button.
    for (int id : {3, 4, 5, 7, 10, 13, 18, 19, 22, 24, 28, 29, 30, 33, 34}) graph = graph || TableId == id;
    SetButtonLook(CurrentGraph, graph);

    HD_Scroll->SetMin(0);
    // The position is FirstDataColumn minus 1, so 0 to 35 lets the first data column run from 1 to
    // 36. Seven columns are in view, and a large step of 6 therefore keeps one of them on screen
    // as a point of reference.
    HD_Scroll->SetMax(35);
    HD_Scroll->SetSmallChange(1);
    HD_Scroll->SetLargeChange(6);
    VD_Scroll->SetMin(0);
    VD_Scroll->SetSmallChange(1);
    SetVerticalRange();

    SetKeyPreview(true);
    QNTimer1->SetInterval(500);
    SkipNextMouseDown = false;
    IndexDragActive = false;
    QuitPressed = false;
}

// The order matters: the units follow from the new screen size, the row count from the height, and
// panels, cells and fonts from those. The stored width is the outer width of the form, while the
// height is that of the client area.
void TQuarn_Window::FormResize(TObject*) {
    if (StartingUp || !created_) return;
    ScreenWidth = Width();
    ScreenHeight = ClientHeight();
    ComputeScreenUnits();
    VisibleRows = RowsForHeight(ScreenHeight);
    LayoutPanels();
    LayoutCells(1);
    ScaleDataFonts();
    SetVerticalRange();
}

void TQuarn_Window::SetVerticalRange() {
    // The bar spans the rows of the table shown (and the place the sheet stands at), so that its thumb shows
    // where the sheet stands in the table and dragging it goes there.
    const int most = 5017 - VisibleRows;
    // With 40 rows and the sheet at its top the maximum is 40. With 10 rows but TopRow at 31 it is
    // 30, so the current place stays reachable, and an empty table still gets 1. Without a table
    // the full limit applies.
    VD_Scroll->SetMax(TableId > 0 ? std::clamp(std::max(TableRows, TopRow - 1), 1, most) : most);
    // One row less than a screenful, so a page step keeps one row in view; at least 1, so that the
    // bar still moves when only a single row fits.
    VD_Scroll->SetLargeChange(std::max(VisibleRows - 1, 1));
}

// caHide keeps the form object after closing, and only the selection lines are released.
// QuarnCreate is where they are allocated.
void TQuarn_Window::FormClose(TObject*, TCloseAction& action) {
    selectionLines_.reset();
    action = caHide;
}

// Brings the bars and the drawing in line with TableId, TopRow and FirstDataColumn, which the
// caller has to set first. With onlyData the headers are left as they are, which saves repainting
// them while scrolling through the same table.
void TQuarn_Window::RefreshDisplay(bool onlyData) {
    LabelClosingRows();
    TableRows = TableRowCount(TableId);
    // Tables 11, 12 and 15 show a block of rows that starts at ExtraRowsFirst, so sheet row 1 maps
    // to that row: a first row of 101 gives an offset of 100. For other tables the offset must go
    // back to 0.
    RowOffset = (TableId == 11 || TableId == 12 || TableId == 15) ? ExtraRowsFirst - 1 : 0;
    // Read before the bar is moved below; it still holds the column shown last time and reveals
    // whether the sheet has shifted sideways.
    const int oldColumn = HD_Scroll->Position();
    SetVerticalRange();
    VD_Scroll->SetPosition(TopRow - 1);
    HD_Scroll->SetPosition(FirstDataColumn - 1);
    if (!onlyData) {
        PaintStatus(PaintHeader1->Canvas());
        PaintHeader2->Repaint();
        PaintTitle1->Repaint();
        PaintTitle2->Repaint();
    } else if (oldColumn != FirstDataColumn - 1) {
        // The column numbers and headings depend on FirstDataColumn, so even a data-only refresh
        // has to redraw them after a sideways move.
        PaintTitle2->Repaint();
    }
    // Cleared before the selection box is painted at the end.
    SummaryBoxSelected = false;
    PaintIndexColumns(PaintData1->Canvas());
    PaintDataSheet(PaintData2->Canvas());
    PaintSelectionBox(PaintHeader1->Canvas());
}

void TQuarn_Window::WMRefreshDisplay(TMessage&) { RefreshDisplay(false); }

// The silver fill erases the whole header, so status and selection have to be drawn again after
// it. The brush is then set to clear so that text does not paint a background block.
void TQuarn_Window::OnPaint_Header1(TObject*) {
    TCanvas& c = PaintHeader1->Canvas();
    c.Brush().SetColor(clSilver);
    c.FillRect(PaintHeader1->ClientRect());
    c.Brush().SetStyle(bsClear);
    c.Font().Assign(DataFontBoldItalic);
    c.Font().SetColor(clBlack);
    const int y = ScreenUnit4 + ScreenUnit2;
    c.TextOut(ScreenUnit10, y, "Selection:");
    const std::string status = "Status:";
    // The label is right-aligned by subtracting its measured width, ending ScreenUnit4 before the
    // left edge of the first column of status bevels whatever the font.
    c.TextOut(ScreenUnit250 + ScreenUnit60 - ScreenUnit4 - c.TextWidth(status), y, status);
    PaintStatus(c);
    PaintSelectionBox(c);
}

void TQuarn_Window::OnPaint_Header2(TObject*) {
    // Table 0 leaves the canvas untouched, while -1 and -2 further down get a blank white header.
    // Other negative tables still show the file name, run data and title.
    if (TableId == 0) return;
    TCanvas& c = PaintHeader2->Canvas();
    c.Brush().SetColor(clWhite);
    c.FillRect(PaintHeader2->ClientRect());
    if (TableId == -1 || TableId == -2) return;
    c.Brush().SetStyle(bsClear);
    const int u2 = ScreenUnit2, u4 = ScreenUnit4, u20 = ScreenUnit20, u40 = ScreenUnit40, u80 = ScreenUnit80,
              u800 = ScreenUnit800;
    c.Font().Assign(DataFont);
    c.Font().SetColor(clBlue);
    c.TextOut(u4, u2, "File name :");
    c.TextOut(u4, u20 + 1, "Treated as:");
    c.TextOut(u4, u40, "User title:");
    c.TextOut(u800 - u40, u2, "Date of run:");
    c.TextOut(u800 - u40, u20 + 1, "Time of run:");
    // The values start at their column, or a blank after the longest label where a wider face needs the room.
    const int gap = c.TextWidth(" ");
    // At nominal units the values start at 80. If the longest label measured 85 with a blank of 4,
    // they would start at 4 + 85 + 4 = 93 instead, so label and value do not overlap.
    const int left = std::max({u80, u4 + c.TextWidth("File name :") + gap, u4 + c.TextWidth("Treated as:") + gap,
                               u4 + c.TextWidth("User title:") + gap});
    const int right =
        std::max(u800 + u40, u800 - u40 + std::max(c.TextWidth("Date of run:"), c.TextWidth("Time of run:")) + gap);
    c.Font().Assign(DataFontBold);
    c.Font().SetColor(clBlack);
    c.TextOut(left, u2, std::string(LatticeName.view()));
    c.TextOut(left, u20 + 1, std::string(TreatedAs.view()));
    c.Font().SetColor(clGreen);
    c.TextOut(left, u40, std::string(UserTitle.view()));
    c.Font().SetColor(clBlack);
    c.TextOut(right, u2, std::string(RunDate.view()));
    c.TextOut(right, u20 + 1, std::string(RunTime.view()));
    std::string title;
    TableTitle(title);
    // The title is centred on this fixed point by moving its start left by half its measured
    // width.
    const int centre = ScreenUnit500 - ScreenUnit30;
    c.TextOut(centre - c.TextWidth(title) / 2, u2, title);
}

void TQuarn_Window::OnMouseDown_Header2(TObject*, TMouseButton button, TShiftState, int x, int y) {
    if (button != mbLeft) return;
    // Only the user title line reacts, the band between ScreenUnit40 and ScreenUnit60 where
    // OnPaint_Header2 writes it. Both edges are excluded.
    if (!(0 < x && x < ScreenUnit800 + ScreenUnit160 && ScreenUnit40 < y && y < ScreenUnit60)) return;
    // For these table codes a click on the title line does nothing.
    for (int id : {0, -2, -12, -13, -14, -16, -19, -23})
        if (TableId == id) return;
    int result = 0;
    ExecUsrTitle(nullptr, result);
    // The header is redrawn only when the dialog was confirmed; after a cancel it is still
    // correct.
    if (result == mrOk) PaintHeader2->Repaint();
}

void TQuarn_Window::OnPaint_Title1(TObject*) {
    if (TableId == 0) return;
    TCanvas& c = PaintTitle1->Canvas();
    c.Brush().SetColor(clWhite);
    c.FillRect(PaintTitle1->ClientRect());
    // Negative tables have no index columns, so the strip stays white.
    if (TableId < 0) return;
    const int u10 = ScreenUnit10, u25 = ScreenUnit25, u40 = ScreenUnit40, u50 = ScreenUnit50, u200 = ScreenUnit200,
              u250 = ScreenUnit250, u2 = ScreenUnit2, u20 = ScreenUnit20;
    c.Pen().Assign(NavyPen);
    // The last line is drawn one pixel inside the box, since x = ScreenUnit250 would fall just
    // outside its width.
    for (int x : {u50, u200 - u10, u250 - 1}) Line(c, x, 0, x, u40);
    Line(c, 0, u40 - u2, u250, u40 - u2);
    c.Font().Assign(TimesFont);
    c.Font().SetColor(clBlack);
    // Each box is ScreenUnit10 wide and ends at a vertical line: at nominal units 40 + 10 = 50,
    // 180 + 10 = 190 and 240 + 10 = 250. They carry the column numbers 1 to 3.
    const int boxLefts[3] = {u40, u200 - u20, u250 - u10};
    for (int k = 0; k < 3; ++k) {
        TRect box = {boxLefts[k], u25, boxLefts[k] + u10, u40 - u2};
        c.Brush().SetStyle(bsClear);
        c.Rectangle(box);
        c.DrawText(std::to_string(k + 1), box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    c.Brush().SetStyle(bsClear);
    c.Font().Assign(DataFontBold);
    c.Font().SetColor(clBlue);
    auto centred = [&c](const char* text, int column, int row) {
        // The headings use the shared cell rectangles, so they stay aligned with the sheet only if
        // LayoutCells has run for the current units.
        TRect r = CellRects[column][row];
        c.DrawText(text, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    };
    // Table 15 lists parameters instead of lattice units, so the unit number, name and type
    // headings do not apply.
    if (TableId == 15) {
        centred("Parameter", 2, 1);
        return;
    }
    centred("Unit", 1, 1);
    centred("no.", 1, 2);
    centred(ShowAlias ? "Alias" : "Name", 2, 1);
    centred("Type", 3, 1);
}

void TQuarn_Window::OnPaint_Title2(TObject*) {
    if (TableId == 0) return;
    TCanvas& c = PaintTitle2->Canvas();
    const int u2 = ScreenUnit2, u40 = ScreenUnit40, u100 = ScreenUnit100;
    c.Brush().SetColor(clWhite);
    c.FillRect({0, 0, ScreenUnit500 + ScreenUnit200, u40});
    if (TableId <= -30 && TableId >= -36) {
        static const char* const texts[7] = {"To Compute Go To Calculation Menu",
                                             "Doublet Results Showing Mismatches",
                                             "Triplet_A Results Showing Mismatches",
                                             "Triplet_B Results Showing Lengths",
                                             "Triplet_C Results Showing Lengths",
                                             "Quadruplet_A Results Showing Lengths",
                                             "Quadruplet_B Results Showing Lengths"};
        c.Brush().SetStyle(bsClear);
        c.Font().Assign(TimesBoldItalicFont);
        c.Font().SetColor(clBlack);
        // The code is turned into an index by counting down from -30: -30 picks entry 0, -33 entry
        // 3 and -36 entry 6. Extending the range above requires a text for each new code.
        c.TextOut(u2, 0, texts[-30 - TableId]);
        return;
    }
    if (TableId < 0) return;
    c.Pen().Assign(NavyPen);
    for (int k = 0; k <= 8; ++k) Line(c, k * u100, 0, k * u100, u40);
    Line(c, 0, u40 - u2, ScreenUnit500 + ScreenUnit200, u40 - u2);
    c.Font().Assign(TimesFont);
    c.Font().SetColor(clWhite);
    for (int j = 1; j <= 7; ++j) {
        TRect box = ColumnNumberBox(j);
        c.Brush().Assign(GreyBrush);
        c.FillRect(box);
        c.Brush().SetStyle(bsClear);
        // Columns 1 to 3 are the index columns, so numbering continues at 4: with FirstDataColumn
        // 1 the seven boxes show 4 to 10, and with FirstDataColumn 36 they show 39 to 45.
        c.DrawText(std::to_string(FirstDataColumn + j + 2), box, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    c.Brush().SetStyle(bsClear);
    PaintColumnHeaders(c, 1, FirstDataColumn - 1);
}

TRect TQuarn_Window::ColumnNumberBox(int j) const {
    // The units are rounded separately, so seven times ScreenUnit100 can exceed the strip width.
    // If that came to 910 against a width of 909, the last box would end at 909 and remain inside.
    const int right = std::min(j * ScreenUnit100, ScreenUnit500 + ScreenUnit200);
    return {right - ScreenUnit10 - ScreenUnit4, ScreenUnit25, right, ScreenUnit40 - ScreenUnit2};
}

void TQuarn_Window::OnPaint_Data1(TObject*) {
    PaintIndexColumns(PaintData1->Canvas());
    // The selection box in the header mirrors the cell under the cursor, so it is repainted from
    // here only when the cursor is in an index column; OnPaint_Data2 does the same for columns 4
    // to 10.
    if (TableId > 0 && CursorColumn >= 1 && CursorColumn <= 3) PaintSelectionBox(PaintHeader1->Canvas());
}

void TQuarn_Window::OnPaint_Data2(TObject*) {
    PaintDataSheet(PaintData2->Canvas());
    if (TableId > 0 && CursorColumn >= 4 && CursorColumn <= 10) PaintSelectionBox(PaintHeader1->Canvas());
}

void TQuarn_Window::OnPaint_QuitQn(TObject*) {
    TCanvas& c = PaintQuitQN->Canvas();
    const int u2 = ScreenUnit2, u4 = ScreenUnit4, u20 = ScreenUnit20, u40 = ScreenUnit40, u50 = ScreenUnit50;
    c.Brush().SetColor(clWhite);
    c.FillRect(PaintQuitQN->ClientRect());
    c.Brush().SetColor(clSilver);
    // Two silver strips leave a white band in the middle for the word.
    c.FillRect({0, 0, u40 - u4, u20 - u2});
    c.FillRect({0, u40 - u4, u40 - u4, u50 + u4});
    c.Brush().SetStyle(bsClear);
    c.Font().Assign(PaintQuitQN->Font());
    // While pressed the word moves right and down by ScreenUnit2, which matches the lowered bevel.
    if (QuitPressed) c.TextOut(u4, u20, "Quit");
    else c.TextOut(u2, u20 - u2, "Quit");
}

void TQuarn_Window::QuitDown() {
    QuitQUARN->SetBevelOuter(bvLowered);
    QuitPressed = true;
    PaintQuitQN->Repaint();
}

// The raised look is restored before leaving, because the save prompt may be cancelled and the
// window then stays open.
void TQuarn_Window::QuitUp() {
    QuitQUARN->SetBevelOuter(bvRaised);
    QuitPressed = false;
    PaintQuitQN->Repaint();
    LeaveForQuit();
}

void TQuarn_Window::LeaveForQuit() {
    // A false answer from the save prompt abandons the quit; nothing has been changed yet and the
    // window stays current.
    if (!AskSaveBeforeClose()) return;
    SwitchTo("quit", false);
}

// Shared message handling for the working windows: each passes its own close routine, which
// replaces the default reaction to the system close command. Other messages go to the form
// unchanged.
void TQuarn_Window::WorkingWndProc(TMessage& msg, const std::function<void()>& close) {
    if (msg.Msg == WM_SYSCOMMAND && msg.WParam == SC_MINIMIZE) {
        TForm::WndProc(msg);
        // The form handles the command first, then the application is minimised as well, so the
        // program goes down as a whole and not just this window.
        Application->Minimize();
        return;
    }
    if (msg.Msg == WM_SYSCOMMAND && msg.WParam == SC_CLOSE) {
        close();
        return;
    }
    TForm::WndProc(msg);
}

// The name must be recorded before the message goes out, because SendMessage returns only after
// the main form has handled it. This window closes last, and FormClose then hides it. With
// keepPrevious the name goes through SetWorkingWindow, otherwise it is assigned directly.
void TQuarn_Window::SwitchTo(const std::string& name, bool keepPrevious) {
    if (keepPrevious) SetWorkingWindow(name);
    else WorkingWindow = name;
    if (TForm* main = Application->MainForm()) SendMessage(main, WM_SWITCHWINDOW_MESSAGE, 0, 0);
    Close();
}

void TQuarn_Window::SetButtonLook(TPanel* button, bool enabled) { SetPanelButtonLook(*button, enabled); }

void TQuarn_Window::MakeButton(TPanel* button, std::function<void()> action) {
    buttons_.push_back({button, std::move(action)});
    MakePanelButton(
        *button,
        [this, button] {
            // The entry is looked up at each click instead of being captured, because buttons_ may
            // move its elements as it grows and the action may have been exchanged since.
            if (Button* b = FindButton(button); b && b->Action) {
                // Runs a copy, so an action that replaces itself through SetButtonAction does not
                // destroy the function being executed.
                const std::function<void()> run = b->Action;
                run();
            }
        },
        {[this, button] { return HeldCaption(button); }, [this, button] { return ReleasedCaption(button); }});
}

void TQuarn_Window::SetButtonAction(TPanel* button, std::function<void()> action) {
    // A panel that was never registered with MakeButton is ignored without a message.
    if (Button* b = FindButton(button)) b->Action = std::move(action);
}

// A linear search over the registered buttons, giving null for an unknown panel. The pointer is
// valid only until the next MakeButton call, which may reallocate the list.
TQuarn_Window::Button* TQuarn_Window::FindButton(TPanel* p) {
    for (Button& b : buttons_)
        if (b.Panel == p) return &b;
    return nullptr;
}

std::string TQuarn_Window::ReleasedCaption(TPanel* button) const {
    // The toggles name what the next press will bring, not what is shown now: while aliases are
    // displayed the button reads "Name".
    if (button == AliasToggle) return ShowAlias ? "Name" : "Alias";
    if (button == NormToggle) return ShowNormalised ? "Field" : "Norm.";
    if (button == LayoutCycle) return TransverseLayout ? "Long." : "Trans.";
    if (button == Serial_Ver) return VersionCaption();
    if (button == Elements) return StrInt(UnitCount, 5);
    if (button == Disclaimer) return "Latticor";
    std::string c = button->Caption();
    // Removes the one blank that HeldCaption puts in front, so "Grid" becomes " Grid" while held
    // and "Grid" again on release. Without this the blanks would add up with each press.
    if (!c.empty() && c[0] == ' ') c.erase(0, 1);
    return c;
}

std::string TQuarn_Window::HeldCaption(TPanel* button) const {
    if (button == Serial_Ver) return ReleaseCode;
    // Held down, the button shows the largest usable unit count, one below MaxUnits: a MaxUnits of
    // 1001 displays 1000.
    if (button == Elements) return StrInt(MaxUnits - 1, 5);
    if (button == Disclaimer) return "for synchrotron design";
    if (button == KeyAccess || button == DebugWtch) return button->Caption();
    // The leading blank shifts the word a little to the right as a sign of being pressed;
    // ReleasedCaption takes it off again.
    return " " + ReleasedCaption(button);
}

void TQuarn_Window::ToggleGrid() {
    // Without a sheet on display the setting is left alone, as there is nothing to draw it on.
    if (TableId <= 0) return;
    GridLines = !GridLines;
    // Only the grid is drawn again, in both directions of the toggle, so the cell contents need no
    // repaint.
    PaintIndexGrid(PaintData1->Canvas());
    PaintDataGrid(PaintData2->Canvas());
}

void TQuarn_Window::ToggleAlias() {
    if (TableId > 0) {
        ShowAlias = !ShowAlias;
        // The heading of the second index column reads "Alias" or "Name", so the title strip has
        // to change together with the column itself and the selection box.
        PaintTitle1->Repaint();
        PaintIndexColumns(PaintData1->Canvas());
        PaintSelectionBox(PaintHeader1->Canvas());
    }
    // Set even when no table is shown and the flag did not change, so the caption always agrees
    // with ShowAlias.
    AliasToggle->SetCaption(ReleasedCaption(AliasToggle));
}

void TQuarn_Window::ToggleNorm() {
    // Unlike the alias and grid toggles, this flag changes even without a table; the choice then
    // takes effect when a sheet is next painted.
    ShowNormalised = !ShowNormalised;
    NormToggle->SetCaption(ReleasedCaption(NormToggle));
    if (TableId > 0) {
        PaintTitle2->Repaint();
        PaintDataSheet(PaintData2->Canvas());
        PaintSelectionBox(PaintHeader1->Canvas());
    }
}

void TQuarn_Window::ToggleNotes() {
    // The notebook window may not exist yet, in which case the button has no effect.
    if (!NotebookWnd) return;
    if (NotebookWnd->Visible()) NotebookWnd->Hide();
    else NotebookWnd->Show();
}

void TQuarn_Window::OpenDebugWatches() {
    auto dialog = MakeForm<TDebugWatches>(nullptr);
    dialog->ShowModal();
}

// The Help menu's "Contents" opens the contents; its key, F1, the page of this window.
void TQuarn_Window::ShowHelpContents() {
    // The same command serves menu and key, so the way it was called decides. The qualified name
    // in the other branch is needed because this method hides the namespace function of the same
    // name; unqualified, it would call itself without end.
    if (RunningByShortCut()) ShowHelpPage(HelpPageHere(), this);
    else latticor::ShowHelpContents();
}

void TQuarn_Window::ShowReferences() { ExecReferenceQN(this); }

void TQuarn_Window::ExecAboutQN() {
    auto about = MakeForm<TAboutQN>(nullptr);
    about->ShowModal();
}

}  // namespace latticor
