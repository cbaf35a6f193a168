// The step table, graphs and files of the RF aids.
#include "aidsui/RFAidBase.h"

#include "aids/RFDataFile.h"
#include "core/DrawingTools.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "core/QNParser.h"
#include "core/ShellServices.h"
#include "core/Startup.h"
#include "core/TextFileIO.h"
#include "platform/Canvas.h"
#include "platform/FormBuilder.h"
#include "core/DrawingDefaults.h"
#include "frame/Pg_Setup.h"
#include "platform/MessageBox.h"
#include "platform/Printer.h"
#include "aidsui/AidBlocks.h"
#include "shell/NumberBoxes.h"
#include "shell/InputCheck.h"

namespace latticor {

namespace {
// Builds and runs what the two RF aid dialogs have in common; cavityAid_ picks the cavity or the
// RFQ variant wherever they differ. A derived dialog lays out its controls through the Build
// functions, lists its units with ResetAid, fills Curves in its own compute handler and then calls
// ShowResults. From there ShowGraph sets the title, range and kind that OnPaint_Graph, the
// printing and the image copies rely on, while the data file is written from Curves directly.
// ResultsShown ties this together: graph, print, bitmap, clipboard and file handlers refuse to
// work until it is set, and an edited input or a new pick clears the results.
constexpr TColor PaleCyan = TColor(0xFFFFDD), PaleYellow = TColor(0xCCFFFF);
}

// The length is tested first, so type[4] is read only when it exists. RFQC8 passes; RFQC9 and
// RFQC12 do not.
bool IsRfqCellType(std::string_view type) {
    return type.size() == 5 && type.substr(0, 4) == "RFQC" && type[4] >= '1' && type[4] <= '8';
}

// Only stores the variant; no control exists until the derived dialog calls the Build functions,
// and cavityAid_ must be known by then because BuildGraphArea chooses its buttons by it.
TRFAidBase::TRFAidBase(TComponent* owner, bool cavityAid) : TForm(owner), cavityAid_(cavityAid) {}

// Group 2 is left open for the derived dialog: the returned builder places further fields relative
// to that group, below Edit1, which ends at y = 102.
TFormBuilder TRFAidBase::BuildEntryArea(TFormBuilder& b, const char* selectCaption, const char* listHead,
                                        const char* editCaption, int editHeight) {
    auto g1 = b.Inside(b.GroupBox("GroupBox1", selectCaption, {8, 4, 356, 126}));
    g1.Label(listHead, 10, 18);
    ListBox1 = g1.ListBox("ListBox1", {8, 36, 340, 82});
    // The handler is pure virtual here, so the click reaches the derived dialog, which can use
    // PickedUnit to turn it into a unit number.
    ListBox1->OnMouseUp = [this](TObject* s, TMouseButton btn, TShiftState sh, int x, int y) {
        OnMouseUp_ListBox1(s, btn, sh, x, y);
    };
    auto g2 = b.Inside(b.GroupBox("GroupBox2", editCaption, {8, 134, 356, editHeight}));
    // The order of the two items matters: ConvertEntryField takes index 0 as kinetic energy and
    // index 1 as momentum.
    RadioGroup1 = g2.RadioGroup("RadioGroup1", "At ENTRY, per nucleon:", {8, 16, 200, 56},
                                {"K.E. [MeV/n]", "Mom. [MeV/c/n] "}, 0);
    Edit1 = g2.Edit("Edit1", {8, 78, 200, 24}).Color(PaleCyan).OnChange([this](TObject* s) { OnChange_Edit(s); });
    return g2;
}

void TRFAidBase::BuildGraphArea(TFormBuilder& b, int left, int top, TBounds table, int writeTop) {
    b.Label("GraphsLabel", "GRAPHS :", {left, top, 60, 16}).FontStyle(fsBold);
    struct TSpec {
        const char* Caption;
        TRFGraphKind Kind;
        bool Symbol;
    };
    // The entries marked true are drawn in the Symbol font, where the letters f, b and g appear as
    // the Greek phi, beta and gamma.
    std::vector<TSpec> specs = {{"ps", TRFGraphKind::Momentum, false}, {"Ts", TRFGraphKind::Energy, false},
                                {"f", TRFGraphKind::Phase, true},      {"b", TRFGraphKind::Beta, true},
                                {"g", TRFGraphKind::Gamma, true},      {"bg", TRFGraphKind::BetaGamma, true},
                                {"Es", TRFGraphKind::Field, false}};
    // The cavity has one curve for both transverse planes, the RFQ one for each. ShowResults makes
    // the same distinction for the table columns.
    if (cavityAid_) specs.push_back({"kx, kz", TRFGraphKind::Kxz, false});
    else {
        specs.push_back({"kx", TRFGraphKind::Kx, false});
        specs.push_back({"kz", TRFGraphKind::Kz, false});
    }
    specs.push_back({"kps", TRFGraphKind::Kps, false});
    int x = left + 64;
    for (const TSpec& s : specs) {
        // Only "kx, kz" is longer than three characters and gets the wide button. The others
        // advance x by 39, so the eighth button starts at left + 64 + 7 * 39 = left + 337.
        const int w = std::string(s.Caption).size() > 3 ? 50 : 36;
        auto btn = b.Button(std::string("Graph_") + s.Caption, s.Caption, {x, top - 2, w, 22});
        if (s.Symbol) btn.FontName("Symbol");
        // The handler captures its own copy of the kind, because s refers to an entry of a local
        // list that is gone when the button is clicked.
        const TRFGraphKind kind = s.Kind;
        btn.OnClick([this, kind](TObject*) { ShowGraph(kind); });
        GraphButtons.push_back({btn.Get(), kind});
        x += w + 3;
    }
    SetupBtn = b.Button("SetupBtn", "Setup", {left + 64, top + 22, 60, 22}).OnClick(this, &TRFAidBase::OnClick_Setup);
    PrintBtn = b.Button("PrintBtn", "Print", {left + 128, top + 22, 60, 22}).OnClick(this, &TRFAidBase::OnClick_Print);
    BitmapBtn = b.Button("BitmapBtn", "Bitmap", {left + 192, top + 22, 60, 22}).OnClick(this, &TRFAidBase::OnClick_BitMap);
    ClipbrdBtn =
        b.Button("ClipbrdBtn", "Clipbrd", {left + 256, top + 22, 60, 22}).OnClick(this, &TRFAidBase::OnClick_ClipBoard);
    const int gy = top + 48;
    Graph = b.PaintBox("Graph", {left, gy, 460, 310}).OnPaint([this](TObject* s) { OnPaint_Graph(s); });
    StaticText8 = b.StaticText("StaticText8", "No graph to show", left + 165, gy + 3).FontStyle(fsBold);
    StaticText8->SetColor(PaleYellow);
    // Placed over the spot of the second scale number, which OnPaint_Graph leaves out so that the
    // unit label has room.
    StaticText9 = b.StaticText("StaticText9", "", left + 22, gy + 37).FontStyle(fsBold);
    StaticText9->SetColor(PaleYellow);
    StaticText3 = b.StaticText("StaticText3", "", left + 5, gy + 290);
    StaticText3->SetColor(PaleYellow);
    StringGrid1 = new TStringGrid(this, this);
    StringGrid1->SetName("StringGrid1");
    StringGrid1->SetBounds(table.Left, table.Top, table.Width, table.Height);
    StringGrid1->SetColor(PaleYellow);
    b.Label("WriteLabel", "Write data to a comma-delimited ASCII text file (*.txt) :", {table.Left, writeTop + 4, 330, 18});
    WriteBtn = b.Button("WriteBtn", "Write", {table.Left + 334, writeTop, 60, 24}).OnClick(this, &TRFAidBase::OnClick_WriteData);
    // One dialog serves both the bitmap and the text file, so each handler must set folder, name,
    // title, extension and filter anew before it runs it.
    SaveFile = new TSaveDialog(this);
}

void TRFAidBase::BuildCommandRow(TFormBuilder& b) {
    b.Label("NoteLabel", "ON QUITTING original parameters will be reset.", {8, 462, 190, 30});
    ComputeBtn = b.Button("ComputeBtn", "COMPUTE", {204, 460, 76, 28}).OnClick([this](TObject* s) { OnClick_Compute(s); });
    QuitBtn = b.Button("QuitBtn", "QUIT", {288, 460, 76, 28}, mrOk).Default();
}

// With rest given, caption is a single Symbol letter in a narrow label and rest follows at x = 30;
// without it, caption takes the whole width. The value starts as "~ ~", the same mark the table
// uses for no result.
TStaticText* TRFAidBase::ResultRow(TFormBuilder& g, const char* name, const char* caption, int y, int valueHeight,
                                   const char* rest) {
    if (rest) {
        g.Label(std::string("Sym") + name, caption, {8, y, 22, 16}).FontName("Symbol");
        g.Label(std::string("Cap") + name, rest, {30, y, 300, 16});
    } else {
        g.Label(std::string("Cap") + name, caption, {8, y, 322, 16});
    }
    // The value's box also holds the two lines that say why a cavity has no results.
    return g.StaticText(name, "~ ~", {332, y, 120, valueHeight}).Color(PaleYellow).Get();
}

bool TRFAidBase::IsAidUnit(int i) const {
    return cavityAid_ ? UnitType[i] == "RFCAV" : IsRfqCellType(UnitType[i].view());
}

// Brings the dialog to its state without results. Nothing is painted here, unlike in
// ClearGraphResults.
bool TRFAidBase::ResetAid(const std::vector<std::string>& heads, const char* noText) {
    GraphMax = GraphMin = 0;
    ResultsShown = false;
    bool present = false;
    ListBox1->Items().Clear();
    for (int i = 1; i <= UnitCount; ++i) {
        if (!IsAidUnit(i)) continue;
        present = true;
        // Rows are added in lattice order without gaps, which PickedUnit needs to count back from
        // a row to its unit. The whole entry is cut at 30 characters, so a long name loses its
        // end.
        ListBox1->Items().Add((StrInt(i, 5) + "___" + std::string(UnitName[i].view())).substr(0, 30));
    }
    // This row can be clicked like a unit, so PickedUnit must be given the same noText to
    // recognise it.
    if (!present) ListBox1->Items().Add(noText);
    StaticText8->SetCaption("No graph to show");
    StaticText3->SetCaption("");
    StaticText9->SetCaption("");
    RadioGroup1->SetItemIndex(0);
    ResetTable(heads);
    Curves = TRFCurves{};
    return present;
}

// Results are cleared before the button is looked at, so a click with another button clears them
// too. Units are numbered from 1, which leaves 0 free to mean that nothing usable was picked.
int TRFAidBase::PickedUnit(TMouseButton button, const char* noText, const char* noMessage) {
    if (ResultsShown) ClearResults();
    if (button != mbLeft) return 0;
    const int j = ListBox1->ItemIndex();
    if (j < 0) return 0;
    if (!BeamIonConfirmed) {
        MessageBox("PLease return to main program and select the beam ion.", "NO ACTION", MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    // Row 0 exists at this point, since a row j of at least 0 is selected.
    if (ListBox1->Items()[0] == noText) {
        MessageBox(noMessage, "NO ACTION", MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    // Counts the aid's units until the count reaches row j; seen starts at -1 so that the first
    // match is row 0, and other units do not advance it. If units 3 and 7 match and j is 1, seen
    // becomes 0 at unit 3 and 1 at unit 7, and 7 is returned.
    for (int i = 1, seen = -1; i <= UnitCount; ++i)
        if (IsAidUnit(i) && ++seen == j) return i;
    return 0;
}

// filling_ must be set while the dialog writes its own fields, or that writing would count as an
// edit and clear the results.
void TRFAidBase::OnChange_Edit(TObject*) {
    if (!filling_ && ResultsShown) ClearResults();
}

// Returns null for a kind without a button in this variant, such as Kx in the cavity aid or Kxz in
// the RFQ aid; callers must test for it.
TButton* TRFAidBase::GraphButton(TRFGraphKind kind) const {
    for (auto [b, k] : GraphButtons)
        if (k == kind) return b;
    return nullptr;
}

// heads includes the head of the number column. Its size has to fit the columns ShowResults
// writes: 11 heads for the cavity (10 curves) and 12 for the RFQ (11 curves). Five blank rows
// stand below the header until results arrive.
void TRFAidBase::ResetTable(const std::vector<std::string>& heads) {
    StringGrid1->SetColCount(int(heads.size()));
    StringGrid1->SetRowCount(6);
    StringGrid1->SetFixedCols(1);
    StringGrid1->SetFixedRows(1);
    StringGrid1->SetColWidth(0, ScreenUnit40);
    for (int c = 1; c < int(heads.size()); ++c) StringGrid1->SetColWidth(c, ScreenUnit80);
    for (int c = 0; c < int(heads.size()); ++c) StringGrid1->SetCell(c, 0, heads[std::size_t(c)]);
    for (int r = 1; r <= 5; ++r) {
        StringGrid1->SetCell(0, r, StrInt(r));
        for (int c = 1; c < int(heads.size()); ++c) StringGrid1->SetCell(c, r, "~ ~");
    }
}

void TRFAidBase::ComputeFirst(const char* caption) const {
    MessageBox(cavityAid_ ? "Please compute cavity." : "Please compute RFQ.", caption, MB_OK | MB_ICONINFORMATION);
}

// Curves must be filled before the call. n steps have n + 1 points, and the header adds a row: 12
// steps give 13 points and 14 rows.
void TRFAidBase::ShowResults() {
    const int n = Curves.Steps;
    StringGrid1->SetRowCount(n + 2);
    // This order fixes the table columns, so the heads passed to ResetTable must follow it.
    std::vector<const TRFCurve*> cols = {&Curves.DistCurve,  &Curves.MomentumCurve, &Curves.EnergyCurve,
                                         &Curves.PhaseCurve, &Curves.BetaCurve,     &Curves.GammaCurve,
                                         &Curves.BetaGammaCurve, &Curves.FieldCurve};
    if (cavityAid_) cols.push_back(&Curves.KxzCurve);
    else {
        cols.push_back(&Curves.KxCurve);
        cols.push_back(&Curves.KzCurve);
    }
    cols.push_back(&Curves.KpsCurve);
    for (int r = 1; r <= n + 1; ++r) {
        StringGrid1->SetCell(0, r, StrInt(r));
        for (std::size_t c = 0; c < cols.size(); ++c) {
            const double v = (*cols[c])[r];
            // The first column, the position, keeps six fixed decimals; the other quantities go
            // through RFFitted.
            ShowNumberInCell(StringGrid1, int(c) + 1, r, v, c == 0 ? StrFixed(v, 12, 6) : RFFitted(v, 12, 6));
        }
    }
    // Has to be set before ShowGraph, which otherwise only shows the compute message.
    ResultsShown = true;
    ShowGraph(TRFGraphKind::Energy);
    // The focus moves only when the button can take it.
    if (TButton* ts = GraphButton(TRFGraphKind::Energy); ts && ts->CanFocus()) ts->SetFocus();
}

// The loops start at 1 to keep the heads and the row numbers, and the table keeps the row count of
// the last results. ResultsShown is cleared before the repaint so that only the empty grid is
// drawn.
void TRFAidBase::ClearGraphResults() {
    Curves = TRFCurves{};
    for (int r = 1; r < StringGrid1->RowCount(); ++r)
        for (int c = 1; c < StringGrid1->ColCount(); ++c) StringGrid1->SetCell(c, r, "~ ~");
    StaticText3->SetCaption("");
    StaticText8->SetCaption("No graph to show");
    StaticText9->SetCaption("");
    ResultsShown = false;
    OnPaint_Graph(Graph);
}

// Title, unit, line style and range are all settled before the repaint at the end, which reads
// them from the members. Printing uses them later as well, so it reproduces the graph last shown.
void TRFAidBase::ShowGraph(TRFGraphKind kind) {
    if (!ResultsShown) {
        ComputeFirst("NO GRAPH TO SHOW");
        return;
    }
    const TRFGraphInfo info = RFGraphInfo(kind);
    Shown = kind;
    StaticText8->SetCaption(info.Title);
    StaticText9->SetCaption(info.Unit);
    // A quantity without a unit hides the label; OnClick_Print tests this visibility too.
    StaticText9->SetVisible(info.Unit[0] != 0);
    StaticText3->SetCaption(RFGraphNote(kind, Curves, FieldIntegral, cavityAid_));
    StaticText3->SetVisible(true);
    CurveAsLine = info.AsLine;
    RFGraphRange(RFGraphCurve(Curves, kind), Curves.Steps, GraphMax, GraphMin);
    OnPaint_Graph(Graph);
}

// Runs as the paint event and is also called directly after a change of graph or results. Grid,
// axes and scale numbers are drawn in either state, the curve only with results.
void TRFAidBase::OnPaint_Graph(TObject*) {
    TCanvas& c = Graph->Canvas();
    c.Brush().SetColor(PaleYellow);
    c.Brush().SetStyle(bsSolid);
    c.FillRect(TRect{0, 0, Graph->Width(), Graph->Height()});
    const TRFPlotFrame f;
    // Without results, 12 steps stand in so that an empty grid can still be divided.
    const int n = Curves.Steps > 0 ? Curves.Steps : 12;
    const int divisions = RFScreenDivisions(n);
    // Grid: dotted navy lines, the axes in navy.
    c.Pen().Assign(NavyDotPen);
    for (int k = 0; k <= divisions; ++k) {
        // Each line is computed from k and not from the line before, so rounding does not add up
        // and the last line meets the right edge.
        const int x = f.CentreX - f.HalfWidth + int(Round(k * 2.0 * f.HalfWidth / divisions));
        c.MoveTo(x, f.BaseY);
        c.LineTo(x, f.BaseY - f.Height);
    }
    // Eleven intervals need twelve lines; the factor 0.09091 used for the scale numbers below is
    // 1/11.
    for (int k = 0; k <= 11; ++k) {
        const int y = f.BaseY - int(Round(k * double(f.Height) / 11));
        c.MoveTo(f.CentreX - f.HalfWidth, y);
        c.LineTo(f.CentreX + f.HalfWidth, y);
    }
    c.Pen().Assign(NavyPen);
    c.MoveTo(f.CentreX, f.BaseY - f.Height);
    c.LineTo(f.CentreX, f.BaseY);
    c.MoveTo(f.CentreX - f.HalfWidth, f.BaseY);
    c.LineTo(f.CentreX + f.HalfWidth, f.BaseY);
    // Keeps the text background from wiping out the grid lines beneath it.
    c.SetBkMode(TRANSPARENT);
    c.Font().Assign(Font());
    c.Font().SetStyle({});
    c.TextOut(255, 246, "0.0");
    c.TextOut(80, 246, RFFitted(Curves.DistCurve[1], 8, 6) + " (Entry)");
    // The exit is point n + 1; the test keeps the index within the last point a curve can hold.
    c.TextOut(380, 246, "(Exit) " + RFFitted(Curves.DistCurve[n + 1 <= RFMaxSteps + 1 ? n + 1 : 1], 8, 6));
    c.Font().SetStyle(fsBold);
    c.TextOut(150, 260, cavityAid_ ? "Position with respect to cavity centre [m]"
                                   : "Position with respect to centre of period [m]");
    c.Font().SetStyle({});
    c.TextOut(20, 18, RFFitted(GraphMax, 10, 6));
    // The numbers run from y = 18 to y = 238 in steps of 20. With a maximum of 11 and a minimum of
    // 0, i = 2 gives about 9 at y = 58. Step 1 is left out because the unit label stands there.
    for (int i = 2; i <= 10; ++i)
        c.TextOut(20, 18 + int(Round(i * 220 * 0.09091)), RFFitted(GraphMax - i * 0.09091 * (GraphMax - GraphMin), 10, 6));
    c.TextOut(20, 238, RFFitted(GraphMin, 10, 6));
    if (!ResultsShown) return;
    c.Pen().Assign(RedPen2);
    // Uses the same default frame as the grid, so that curve and grid coincide.
    const auto line =
        RFGraphPolyline(Curves, RFGraphCurve(Curves, Shown), CurveAsLine, GraphMax, GraphMin, TRFPlotFrame{});
    std::vector<TPoint> points;
    for (const TRFPlotPoint& p : line) points.push_back({p.X, p.Y});
    c.Polyline(points);
}

namespace {
// Any style other than dot or dash becomes solid. The width is passed separately because it
// depends on the printer's resolution.
TPen PenOf(const TPenSpec& spec, int width) {
    TPen p;
    p.SetColor(TColor(spec.Color));
    p.SetWidth(width);
    p.SetStyle(spec.Style == PenDot ? psDot : spec.Style == PenDash ? psDash : psSolid);
    return p;
}
}  // namespace

// Draws the graph anew at printer resolution instead of enlarging the screen image. Nearly all
// distances derive from the printable width W, so the layout scales with paper and margins.
void TRFAidBase::OnClick_Print(TObject*) {
    if (!ResultsShown) {
        ComputeFirst("NO GRAPH TO PRINT");
        return;
    }
    TPrinter& printer = *Printer();
    // On false nothing has been drawn and EndDoc is not called. After success there is no return
    // before EndDoc, and a new early exit would have to end the job itself.
    if (!StartPrintJob(this, cavityAid_ ? "Latticor RF cavity graph" : "Latticor RFQ period graph")) return;
    // Dots per millimetre, taken separately for each direction because a printer's two resolutions
    // can differ.
    const double sx = double(printer.PageWidth()) / printer.PageWidthMm();
    const double sy = double(printer.PageHeight()) / printer.PageHeightMm();
    const int left = RoundInt(PageMarginLeft * sx), right = RoundInt(PageMarginRight * sx);
    const int top = RoundInt(PageMarginTop * sy);
    const int W = printer.PageWidth() - left - right, L10 = W / 10, L1 = W / 100;
    TRFPlotFrame f;
    f.CentreX = left + RoundInt(0.5 * W);
    // Height is also 0.4 W, so the plot's top lies 5 * L1 below the top margin, leaving room for
    // the title. With W = 5000, L1 is 50, the plot is 2000 high and starts 250 dots below the
    // margin.
    f.BaseY = top + 5 * L1 + RoundInt(0.4 * W);
    f.HalfWidth = RoundInt(0.35 * W);
    const int HH = RoundInt(0.2 * W);
    f.Height = 2 * HH;
    // Scaling by dots per millimetre keeps the thickness on paper the same at any resolution. With
    // equal width settings the curve is three times as heavy as the grid.
    const int penLine = RoundInt(GraphLineWidth * sx * 0.3), penAxis = RoundInt(AxisLineWidth * sx * 0.2),
              penGrid = RoundInt(GridLineWidth * sx * 0.1);
    // Local copies are resized, so the shared print fonts keep their own height.
    TFont font30 = PrintFont30, font20 = PrintFont20;
    // Turns 2.7 * L1 dots into inches and then into font pixels. At 600 dots per inch, with
    // PixelsPerInch also 600 and L1 = 50, the height is 135. The minus sign asks for character
    // height without the internal leading.
    font30.SetHeight(-RoundInt(L1 * 2.7 * printer.PixelsPerInch() / (25.4 * sy)));
    font20.SetHeight(-RoundInt(L1 * 2.0 * printer.PixelsPerInch() / (25.4 * sy)));
    TCanvas& c = printer.Canvas();
    c.SetBkMode(TRANSPARENT);
    const int n = Curves.Steps, divisions = RFPrintDivisions(n);
    c.Pen().Assign(PenOf(PrinterPenGrid, penGrid));
    for (int k = 0; k <= divisions; ++k) {
        const int x = f.CentreX - f.HalfWidth + RoundInt(k * 2.0 * f.HalfWidth / divisions);
        c.MoveTo(x, f.BaseY);
        c.LineTo(x, f.BaseY - f.Height);
    }
    for (int k = 0; k <= 11; ++k) {
        const int y = f.BaseY - RoundInt(k * double(f.Height) / 11);
        c.MoveTo(f.CentreX - f.HalfWidth, y);
        c.LineTo(f.CentreX + f.HalfWidth, y);
    }
    c.Pen().Assign(PenOf(PrinterPenAxis, penAxis));
    c.MoveTo(f.CentreX, f.BaseY - f.Height);
    c.LineTo(f.CentreX, f.BaseY);
    c.MoveTo(f.CentreX - f.HalfWidth, f.BaseY);
    c.LineTo(f.CentreX + f.HalfWidth, f.BaseY);
    c.Font().Assign(font30);
    c.TextOut(f.CentreX - 2 * L10, top + L1, StaticText8->Caption());
    c.Font().Assign(font20);
    c.TextOut(f.CentreX - f.HalfWidth, f.BaseY + L1, RFFitted(Curves.DistCurve[1], 6, 3) + " (Entry)");
    c.TextOut(f.CentreX + f.HalfWidth - L10, f.BaseY + L1, "(Exit) " + RFFitted(Curves.DistCurve[n + 1], 6, 3));
    c.TextOut(f.CentreX, f.BaseY + L1, "0");
    c.TextOut(f.CentreX - L10 - 5 * L1, f.BaseY + 3 * L1,
              cavityAid_ ? "Position with respect to cavity centre [m]" : "Position with respect to centre of period [m]");
    // Scale numbers start L1 above their grid line so that they stand roughly centred on it. As on
    // the screen, step 1 is skipped and the unit label takes its place.
    const int xn = left + 5 * L1, y0 = f.BaseY - 2 * HH - L1;
    c.TextOut(xn, y0, RFFitted(GraphMax, 10, 6));
    for (int i = 2; i <= 10; ++i)
        c.TextOut(xn, y0 + RoundInt(i * 2 * HH * 0.09091), RFFitted(GraphMax - i * 0.09091 * (GraphMax - GraphMin), 10, 6));
    c.TextOut(xn, f.BaseY - L1, RFFitted(GraphMin, 10, 6));
    if (StaticText9->Visible() && !StaticText9->Caption().empty())
        c.TextOut(xn, f.BaseY - 2 * HH + 2 * L1, StaticText9->Caption());
    c.Pen().Assign(MonochromeOutput ? PenOf(PrinterPenGeneral, penLine) : PenOf(PrinterPenLine2, penLine));
    // The RFQ aid prints every curve point to point.
    const auto line = RFGraphPolyline(Curves, RFGraphCurve(Curves, Shown), cavityAid_ ? CurveAsLine : true, GraphMax,
                                      GraphMin, f);
    std::vector<TPoint> points;
    for (const TRFPlotPoint& p : line) points.push_back({p.X, p.Y});
    c.Polyline(points);
    printer.EndDoc();
}

void TRFAidBase::OnClick_Setup(TObject*) { ExecPageSetUpDlg(this); }

void TRFAidBase::OnClick_BitMap(TObject*) {
    if (!ResultsShown) {
        ComputeFirst("NO GRAPH TO STORE");
        return;
    }
    SaveFile->InitialDir = FileDialogFolder(Settings.BitmapPath);
    SaveFile->FileName = Settings.BitmapPath;
    SaveFile->Title = "WRITE GRAPH IMAGE (BPM  FILE)";
    SaveFile->DefaultExt = "bmp";
    SaveFile->Filter = "Bitmap files (*.bmp)|*.bmp|All files (*.*)|*.*";
    if (!SaveFile->Execute()) return;
    // The chosen path is remembered before the file is written, so it stays even when saving
    // fails.
    Settings.BitmapPath = SaveFile->FileName;
    TBitmap bitmap(Graph->Width(), Graph->Height());
    const TRect all{0, 0, Graph->Width(), Graph->Height()};
    // Copies the pixels now on the paint box, so the image has the size and colours of the screen
    // graph.
    bitmap.Canvas().CopyRect(all, Graph->Canvas(), all);
    try {
        bitmap.SaveToFile(SaveFile->FileName);
    } catch (const std::exception& e) {
        MessageBox(e.what(), "ABORTING", MB_OK | MB_ICONERROR);
    }
}

void TRFAidBase::OnClick_ClipBoard(TObject*) {
    if (!ResultsShown) {
        ComputeFirst("NO GRAPH TO COPY");
        return;
    }
    TBitmap bitmap(Graph->Width(), Graph->Height());
    const TRect all{0, 0, Graph->Width(), Graph->Height()};
    bitmap.Canvas().CopyRect(all, Graph->Canvas(), all);
    Clipboard()->SetAsBitmap(bitmap);
}

// The text comes from Curves, not from the table's formatted cells. Unlike the bitmap path, the
// text path is remembered only after the file was written.
void TRFAidBase::OnClick_WriteData(TObject*) {
    if (!ResultsShown) {
        ComputeFirst("NO DATA TO STORE");
        return;
    }
    SaveFile->InitialDir = Settings.CurrentDir;
    SaveFile->FileName = Settings.TextPath;
    SaveFile->Title = "WRITE DATA (TXT  FILE)";
    SaveFile->DefaultExt = "txt";
    SaveFile->Filter = "Text files (*.txt)|*.txt|All files (*.*)|*.*";
    if (!SaveFile->Execute()) return;
    // Through a new file beside the old one, so that a failed write keeps the old file.
    if (const int status = WriteFileReplacing(SaveFile->FileName, RFDataFileText(Curves, cavityAid_)); status != 0) {
        ShowFileError("ABORTING", status, SaveFile->FileName);
        return;
    }
    Settings.TextPath = SaveFile->FileName;
}

// A number the field itself supplies is taken directly and its text is not parsed, so digits lost
// in formatting do not matter. Only otherwise is the text evaluated, and value may be used only
// when true is returned.
bool TRFAidBase::EvaluateField(TEdit* edit, double& value, int* error) {
    if (const std::optional<double> shown = edit->ShownValue()) {
        value = *shown;
        if (error) *error = 0;
        return true;
    }
    std::string text = edit->Text();
    int code = 0;
    EvaluateExpression(text, value, code);
    if (error) *error = code;
    return code == 0;
}

// A nonzero evaluatorError means the text failed as an expression; zero means it was rejected for
// another reason, which code alone describes. The focus is set after the box has closed, since the
// open box holds it.
void TRFAidBase::ShowUnreadField(TEdit* field, int evaluatorError, int code) {
    if (evaluatorError != 0) ShowExpressionError("PLEASE RE-EDIT", evaluatorError, field, ErrorCodeText(code));
    else ShowUnreadableField("PLEASE RE-EDIT", code, field);
    FocusAndSelect(field);
}

// itemIndex is the new choice, so the field still holds the other quantity: index 0 means a
// momentum is to become an energy. A refused value stays in the field for editing.
void TRFAidBase::ConvertEntryField(TEdit* field, int itemIndex, int width, int decimals) {
    double value = 0;
    int error = 0;
    if (!EvaluateField(field, value, &error)) {
        ShowExpressionError("PLEASE RE-EDIT", error, field);
        FocusAndSelect(field);
        return;
    }
    if (value < 0) {
        ShowErrorCode("PLEASE RE-EDIT", 1006);
        FocusAndSelect(field);
        return;
    }
    const TRFIon ion = CurrentRFIon();
    // Without a usable ion there is no conversion, and the field stays as it is without a message.
    if (!RFIonUsable(ion)) return;
    // The field is in thousandths of the unit the conversion works in: 250 goes in as 0.25, and a
    // result of 0.033 comes back as 33.
    const double converted =
        itemIndex == 0 ? RFEnergyOfMomentum(ion, 0.001 * value) : RFMomentumOfEnergy(ion, 0.001 * value);
    const double shown = 1000 * converted;
    // Hands over the unrounded number along with its text, so that switching back and forth need
    // not build up rounding errors through the shown decimals.
    field->ShowValue(shown, StrFixed(shown, width, decimals));
    FocusAndSelect(field);
}

}  // namespace latticor
