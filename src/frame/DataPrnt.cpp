// Printing the current table.
#include "frame/DataPrnt.h"

#include <algorithm>
#include <cmath>

#include "core/DrawingDefaults.h"
#include "core/DrawingTools.h"
#include "core/Globals.h"
#include "core/GroupCodes.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "core/ShellServices.h"
#include "datasheet/HeaderPainters.h"
#include "datasheet/IndexPanel.h"
#include "datasheet/PaintSheet.h"
#include "datasheet/SheetGeometry.h"
#include "datasheet/SummaryBoxes.h"
#include "datasheet/TableCatalogue.h"
#include "shell/InputCheck.h"
#include "frame/Pg_Setup.h"
#include "platform/FormBuilder.h"
#include "platform/MessageBox.h"
#include "platform/Printer.h"

namespace latticor {

namespace {
// Prints the shown table, with a dialog that chooses rows, pages, summary and element families.
// The constructor proposes values from the table and selection; OK_Click checks them, copies them
// into shared flags, computes the page layout and runs PrintTable inside one print job. PrintTable
// cuts the rows into blocks and prints each block once per chosen page letter, using the header,
// grid and column helpers. These read the Prnt values, so SetTablePrintLayout has to run first.
// PrintTextLines is a separate path that prints plain text with its own margins.
bool* const FamilyFlags[14] = {&PrintDipoles,    &PrintQuads,     &PrintSextupoles, &PrintSkewQuads, &PrintMultipoles,
                               &PrintSolenoids,  &PrintRFCavities, &PrintRFQs,      &PrintWigglers,  &PrintDrifts,
                               &PrintHMonitors,  &PrintVMonitors, &PrintHCorrectors, &PrintVCorrectors};
// Same order as FamilyFlags: check box CB[i] takes caption i - 1 and sets flag i - 1, so an entry
// added or moved in one array must be matched in the other.
const char* const FamilyCaptions[14] = {"Dipoles/Bends", "Quadrupoles",  "Sextupoles",   "Skew quads",  "Multipoles",
                                        "Solenoids",     "RF Cavities",  "RFQ periods",  "Wig./Undul.", "Drift spaces",
                                        "H monitors",    "V monitors",   "H correctors", "V correctors"};

// Draws text in r on one line, vertically centred.
void Cell(TCanvas& c, const std::string& text, TRect r, unsigned align) {
    c.SetBkMode(TRANSPARENT);
    // DT_NOPREFIX prints an ampersand in a name as it stands instead of underlining the next
    // character.
    c.DrawText(text, r, align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}
}  // namespace

TDataPrintDlg::TDataPrintDlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "DataPrintDlg", "CUSTOMISE  PRINTING  OF  CURRENT  DISPLAY  TABLE", 584, 356);
    b.Colour(clSilver).Font("Times New Roman", -13);
    b.At(ScreenUnit200 + ScreenUnit100 - 2 * ScreenUnit4, ScreenUnit100 + ScreenUnit40 - 2 * ScreenUnit4);
    auto g1 = b.Inside(b.GroupBox("GroupBox1", "1. Select range of lines:", {8, 8, 568, 64}).FontStyle(fsBold));
    g1.Label("Starting printing at line no. =", 10, 18);
    Edit1 = g1.Edit("Edit1", {190, 16, 70, 22});
    g1.Label("End printing with line no. =", 10, 40);
    Edit2 = g1.Edit("Edit2", {190, 38, 70, 22});
    StaticText1 = g1.StaticText("StaticText1", "", {300, 28, 250, 22}).FontStyle(TFontStyles(fsBold) | fsItalic);
    StaticText1->SetBorderStyle(sbsSunken);
    auto g2 = b.Inside(b.GroupBox("GroupBox2", "2. Select pages:", {8, 78, 180, 226}).FontStyle(fsBold));
    const char* pages[6] = {"Page A.", "Page B", "Page C", "Page D", "Page E", "Page F"};
    const char* cols[6] = {"Cols 4-10", "Cols 11-17", "Cols 18-24", "Cols 25-31", "Cols 32-38", "Cols 39-44"};
    for (int k = 0; k < 6; ++k) {
        CBPage[k] = g2.CheckBox(std::string("CB") + char('A' + k), pages[k], {8, 18 + 24 * k, 80, 22});
        PageLabel[k] = g2.Label(std::string("LabelP") + char('A' + k), cols[k], {92, 20 + 24 * k, 80, 20});
    }
    CBS = g2.CheckBox("CBS", "Print summary.", {8, 166, 160, 22});
    g2.Label("Note", "[ All pages list 'Index,','Name 'and 'Type 'on lefthand side.]", {8, 188, 166, 34});
    auto g3 = b.Inside(b.GroupBox("GroupBox3", "3. Select types of elements:", {196, 78, 380, 226}).FontStyle(fsBold));
    CB[0] = g3.CheckBox("CB0", "All (dflt)", {8, 18, 120, 22});
    // Two columns of seven boxes: i = 7 is the last of the left column, and i = 8 starts the right
    // one at left 188, top 42.
    for (int i = 1; i <= 14; ++i)
        CB[i] = g3.CheckBox("CB" + std::to_string(i), FamilyCaptions[i - 1],
                            {8 + 180 * ((i - 1) / 7), 42 + 22 * ((i - 1) % 7), 170, 22});
    g3.Label("Note3", "[All outputs include Markers, Rotation Planes, Scatterers and User-defined matrices.]",
             {8, 194, 364, 30});
    // Has no modal result of its own, so the dialog stays open when OK_Click refuses the input or
    // the job does not start.
    OKBtn = b.Button("OKBtn", "Print", {300, 318, 80, 28}).Default().OnClick(this, &TDataPrintDlg::OK_Click);
    CancelBtn = b.Button("CancelBtn", "Cancel", {390, 318, 80, 28}, mrCancel).Cancel();
    PageBtn = b.Button("PageBtn", "PageSetUp", {8, 318, 100, 28}).OnClick([this](TObject*) { ExecPageSetUpDlg(this); });
    PrinterBtn = b.Button("PrinterBtn", "Choose printer", {116, 318, 120, 28}).OnClick([this](TObject*) {
        TPrinterSetupDialog setup(this);
        setup.Execute();
    });

    TableRows = TableRowCount(TableId);
    int first = 1, last = TableRows;
    if (SelRowFirst > 0) {
        first = SelRowFirst;
        last = SelRowLast;
        if (first > TableRows) last = 1;
        if (last > TableRows) last = TableRows;
    } else if (TableId == 5) {
        first = StartPosition;
    }
    Edit1->SetText(StrInt(first));
    Edit2->SetText(StrInt(last));
    StaticText1->SetCaption("Max. no. of lines =" + StrInt(TableRows));
    CBPage[0]->SetChecked(true);
    CB[0]->SetChecked(true);
    CBS->SetEnabled(HasSummaryBox());
    CBS->SetChecked(HasSummaryBox());
    int count = 0, lastPlace = 0;
    TableColumnRange(TableId, count, lastPlace);
    // Last column of pages A to E. A page is switched off when the table ends at or before the
    // preceding page's last column: with lastPlace 20, pages B and C stay available while D, E and
    // F are off.
    const int limits[5] = {10, 17, 24, 31, 38};
    for (int k = 1; k < 6; ++k) {
        const bool off = lastPlace <= limits[k - 1];
        CBPage[k]->SetEnabled(!off);
        PageLabel[k]->SetEnabled(!off);
    }
    // "All" and the family boxes exclude each other. Each handler acts only if its own box is now
    // ticked, so unticking the others cannot set off a chain of clicks. Unticking the last family
    // does not tick "All" again.
    CB[0]->OnClick = [this](TObject*) {
        if (CB[0]->Checked())
            for (int i = 1; i <= 14; ++i) CB[i]->SetChecked(false);
    };
    for (int i = 1; i <= 14; ++i)
        CB[i]->OnClick = [this, i](TObject*) {
            if (CB[i]->Checked()) CB[0]->SetChecked(false);
        };
}

void TDataPrintDlg::OK_Click(TObject*) {
    TInputCheck in(*this);
    int first = in.Integer(Edit1), last = in.Integer(Edit2);
    if (!in.Passed()) return;
    // Limits in reverse order are accepted. With 30 rows, 40 and 0 become 0 to 40, overlap the
    // table and are clamped to 1 to 30; only a range with no row in the table is refused.
    if (last < first) std::swap(first, last);
    if (!in.Require(!(last < 1 || first > TableRows), "Printing range is completely outside lattice", Edit1)) return;
    FirstLine = std::max(first, 1);
    LastLine = std::min(last, TableRows);
    // A page that the table does not reach is never printed, whatever its tick says.
    for (int k = 0; k < 6; ++k) PrintPages[k] = CBPage[k]->Checked() && CBPage[k]->Enabled();
    PrintSummary = CBS->Checked();
    PrintAllTypes = CB[0]->Checked();
    // With "All" ticked every family flag is cleared, and PrintAllTypes alone decides.
    for (int i = 0; i < 14; ++i) *FamilyFlags[i] = !PrintAllTypes && CB[i + 1]->Checked();
    TPrinter& printer = *Printer();
    // Computed at this point because the dialog's buttons may have changed the printer or the
    // margins since it opened.
    SetTablePrintLayout();
    if (!StartPrintJob(this, "Latticor table")) return;
    PrintTable();
    printer.EndDoc();
    SetModalResult(mrOk);
}

void TDataPrintDlg::SetTablePrintLayout() {
    TPrinter& p = *Printer();
    // Dots per millimetre, taken separately for the two directions since a printer's resolutions
    // may differ. At 24 dots per mm a margin of 20 mm becomes 480 dots.
    const double px = double(p.PageWidth()) / p.PageWidthMm(), py = double(p.PageHeight()) / p.PageHeightMm();
    PrntLeft = RoundInt(PageMarginLeft * px);
    PrntRight = RoundInt(PageMarginRight * px);
    PrntTop = RoundInt(PageMarginTop * py);
    PrntBottom = RoundInt(PageMarginBottom * py);
    PrntWidth = p.PageWidth() - PrntLeft - PrntRight;
    PrntHeight = p.PageHeight() - PrntTop - PrntBottom;
    // Both units derive from the printable width, and line heights are built from PrntLen1 too, so
    // a wider print area also means taller rows. Each division drops its remainder: a width of
    // 4799 gives 479 and 47.
    PrntLen10 = PrntWidth / 10;
    PrntLen1 = PrntWidth / 100;
    PrntX50 = PrntLeft + RoundInt(0.5 * PrntWidth);
    // A negative height sets the character height without the internal leading. Where the
    // printer's dots per inch equal py * 25.4, PrntLen1 = 46 gives -60, which fits a line of 2 *
    // PrntLen1 = 92 dots.
    PrintFont15.SetHeight(-RoundInt(PrntLen1 * 1.3 * p.PixelsPerInch() / (py * 25.4)));
}

void TDataPrintDlg::PrintPageHeader(const std::string& pageText) {
    TCanvas& c = Printer()->Canvas();
    // Label width w also places the right-hand block: a label starting at L + W - 2 * W10 - 4 * W1
    // ends where its value begins, and the value ends at the right margin.
    const int L = PrntLeft, T = PrntTop, W = PrntWidth, W10 = PrntLen10, W1 = PrntLen1, w = W10 + 2 * W1;
    auto at = [&](const std::string& t, int left, int top, int width, unsigned align) {
        Cell(c, t, {left, top, left + width, top + 2 * W1}, align);
    };
    std::string title;
    TableTitle(title);
    // Keeps the first line of the title only, as the header has one line for it; a title without a
    // line break stays whole.
    title = title.substr(0, title.find_first_of("\r\n"));
    at("File name  :", L, T, w, DT_LEFT);
    at(std::string(LatticeName.view()), L + w, T, 2 * W10, DT_LEFT);
    at("Treated as :", L, T + 2 * W1, w, DT_LEFT);
    at(std::string(TreatedAs.view()), L + w, T + 2 * W1, 2 * W10, DT_LEFT);
    at("User title :", L, T + 4 * W1, w, DT_LEFT);
    at(std::string(UserTitle.view()), L + w, T + 4 * W1, 10 * W10, DT_LEFT);
    at(title, PrntX50 - 4 * W10, T, 7 * W10, DT_CENTER);
    at("Page no.   :", L + W - 2 * W10 - 4 * W1, T, w, DT_LEFT);
    at(pageText, L + W - W10 - 2 * W1, T, w, DT_RIGHT);
    at("Date of run:", L + W - 2 * W10 - 4 * W1, T + 2 * W1, w, DT_LEFT);
    at(std::string(RunDate.view()), L + W - W10 - 2 * W1, T + 2 * W1, w, DT_RIGHT);
    at(std::string(RunTime.view()), L + W - W10 - 2 * W1, T + 4 * W1, w, DT_RIGHT);
}

void TDataPrintDlg::PrintPageGrid(int y1, int y2) {
    TCanvas& c = Printer()->Canvas();
    c.Pen().SetWidth(2);
    c.Pen().SetColor(MonochromeOutput ? clBlack : clBlue);
    const int L = PrntLeft, W = PrntWidth, W10 = PrntLen10, W1 = PrntLen1;
    for (int y : {y1, y1 + 6 * W1, y2}) {
        c.MoveTo(L, y);
        c.LineTo(L + W, y);
    }
    // The first verticals bound the unit, name and type columns. The fourth lies two dots beside
    // the k = 3 line below, which makes a heavier rule before the data; k = 3 to 10 then enclose
    // seven data columns.
    std::vector<int> xs = {L, L + W10 - 3 * W1, L + 2 * W10 + 3 * W1, L + 3 * W10 + 2};
    for (int k = 3; k <= 10; ++k) xs.push_back(L + k * W10);
    for (int x : xs) {
        c.MoveTo(x, y1);
        c.LineTo(x, y2);
    }
}

void TDataPrintDlg::PrintIndexHeaders() {
    TCanvas& c = Printer()->Canvas();
    LayoutPrintRow(6);
    Cell(c, "Unit", PrintRowRects[1], DT_CENTER);
    Cell(c, ShowAlias ? "Alias" : "Name", PrintRowRects[2], DT_CENTER);
    Cell(c, "Type", PrintRowRects[3], DT_CENTER);
    // Overwrites PrintRowRects, so the row 6 headings have to be drawn before this call.
    LayoutPrintRow(7);
    TRect r = PrintRowRects[1];
    c.SetBkMode(TRANSPARENT);
    // Drawn at the top of its cell, without DT_VCENTER, to sit close under "Unit".
    c.DrawText("no.", r, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void TDataPrintDlg::PrintColumnHeaders(int offset) {
    // These tables get no column heads from here. For the others, offset is seven per page letter:
    // page C passes 14 and 17.
    if (TableId == 11 || TableId == 24 || TableId == 32 || TableId <= 0) return;
    PaintColumnHeaders(Printer()->Canvas(), offset + 3, offset);
}

void TDataPrintDlg::PrintTable() {
    TPrinter& printer = *Printer();
    TCanvas& c = printer.Canvas();
    // For tables 11 and 12 row 1 stands for position ExtraRowsFirst, so o turns a row number into
    // a position; with ExtraRowsFirst 20, row 3 is position 22.
    const int o = (TableId == 11 || TableId == 12) ? ExtraRowsFirst - 1 : 0;
    const int W1 = PrntLen1;
    // Nine row heights are kept for the header and column heads. A height of 6600 with W1 = 46
    // gives 71 - 9 = 62 rows per page.
    const int perPage = std::min(PrntHeight / (2 * W1) - 9, 100);
    // Maps a row of a later turn back to the first one: with 50 units, row 120 has offset 100 and
    // stands for unit 20, while row 50 has offset 0 and stays 50.
    auto turnOffset = [](int row) { return MultiTurn && UnitCount > 0 ? ((row - 1) / UnitCount) * UnitCount : 0; };
    auto omitted = [&](int row) { return !PrintAllTypes && OmitFromPrint(row - turnOffset(row)) != 0; };
    std::vector<int> letters;
    for (int k = 0; k < 6; ++k)
        if (PrintPages[k]) letters.push_back(k + 1);
    bool printedPage = false;
    // perPage must be positive for the loop below to end: with no room for a row, a block would
    // finish where it began and start would never advance.
    if (!letters.empty() && perPage > 0) {
        int start = FirstLine, block = 0;
        while (start <= LastLine) {
            ++block;
            int end = start, kept = 0;
            std::vector<int> rows;
            // Omitted rows are passed over but belong to the block. With 3 rows per page and rows
            // 2 and 4 omitted, the first block keeps 1, 3 and 5 and ends at 5, and the next starts
            // at 6.
            for (end = start; end <= LastLine && kept < perPage; ++end)
                if (!omitted(end)) {
                    rows.push_back(end);
                    ++kept;
                }
            const int blockEnd = end - 1;
            // A block is printed on each chosen page letter before the next block starts, so pages
            // A and C come out as 1A, 1C, 2A, 2C.
            for (std::size_t li = 0; li < letters.size(); ++li) {
                const int k = letters[li];
                // The new page is requested just before something is drawn on it, which avoids a
                // blank sheet at the start or end of the job.
                if (printedPage) printer.NewPage();
                printedPage = true;
                // Font and pen are set again for each page, because PrintPageGrid changes the
                // pen's colour and width.
                c.Font().Assign(PrintFont15);
                c.Font().SetColor(clBlack);
                c.Pen().SetColor(BlackPen2.Color());
                c.Pen().SetWidth(BlackPen2.Width());
                c.SetBkMode(TRANSPARENT);
                PrintPageHeader(StrInt(block, 3) + char('A' + k - 1));
                // Lays out the last row just to learn the bottom edge of the grid. Data rows start
                // at layout row 9, so 62 rows end at 70; a block whose rows are all omitted still
                // gets one empty row.
                LayoutPrintRow(9 + std::max<int>(static_cast<int>(rows.size()), 1) - 1);
                PrintPageGrid(PrntTop + 9 * W1, PrintRowRects[1].Bottom);
                PrintIndexHeaders();
                for (std::size_t n = 0; n < rows.size(); ++n) {
                    const int r = rows[n], u = o + r - turnOffset(r);
                    LayoutPrintRow(static_cast<int>(n) + 9);
                    if (!MonochromeOutput) {
                        if (RotationPlanesOn) {
                            const TBrush& b = RotatedSectionFlag(u) == 1 ? LimeBrush : WhiteBrush;
                            c.Brush().Assign(b);
                            c.FillRect(PrintRowRects[1]);
                        }
                        const std::string_view t = UnitType[u].view();
                        const bool coloured = (t == "SCATR" && ScatterersPresent && ScatterersOn) || t == "DWIGG" ||
                                              ((t == "RFCAV" || t.substr(0, 4) == "RFQC") && RFPresent && RFOn);
                        // Name and type are tinted only for the types picked above, and for
                        // cavities, RFQ cells and scatterers only while those are switched on.
                        if (const TBrush* family = coloured ? IndexFamilyBrush(u) : nullptr) {
                            c.Brush().Assign(*family);
                            c.FillRect(PrintRowRects[2]);
                            c.FillRect(PrintRowRects[3]);
                        }
                        c.Brush().Assign(WhiteBrush);
                    }
                    Cell(c, StrInt(r, 5), PrintRowRects[1], DT_CENTER);
                    Cell(c, std::string(ShowAlias ? UnitAlias[u].view() : UnitName[u].view()), PrintRowRects[2], DT_LEFT);
                    Cell(c, std::string(UnitType[u].view()), PrintRowRects[3], DT_CENTER);
                }
                PrintColumnHeaders((k - 1) * 7);
                // Gets the whole range from start to blockEnd, omitted rows included. It has to
                // leave out the same rows as the loop above, or the data would slip against the
                // index columns.
                PaintTableRows(c, false, start, blockEnd, 4, 10, (k - 1) * 7 + 3);
            }
            start = blockEnd + 1;
        }
    }
    if (PrintSummary && HasSummaryBox()) {
        // When no table page was printed, the summary goes on the job's first page.
        if (printedPage) printer.NewPage();
        c.Font().Assign(PrintFont15);
        c.Font().SetColor(clBlack);
        c.SetBkMode(TRANSPARENT);
        PaintSummaryFrame(c, 3, false);
        TSummaryLines lines;
        LayoutSummaryBox(lines, 3);
        PaintSummaryLines(c, lines);
    }
}

int ExecDataPrintDlg(TComponent* window) { return MakeForm<TDataPrintDlg>(window)->ShowModal(); }

void PrintShownTable(TComponent* window, std::initializer_list<int> noTable) {
    // Table numbers below 1 are refused whatever noTable lists.
    if (TableId < 1 || std::find(noTable.begin(), noTable.end(), TableId) != noTable.end()) {
        MessageBox("No data found for printing", "STOP", MB_OK | MB_ICONINFORMATION);
        return;
    }
    ExecDataPrintDlg(window);
}

void PrintTextLines(TComponent* owner, const std::vector<std::string>& lines, const std::string& title) {
    TPrinter& printer = *Printer();
    if (!StartPrintJob(owner, title)) return;
    TCanvas& c = printer.Canvas();
    const double py = double(printer.PageHeight()) / printer.PageHeightMm();
    const double px = double(printer.PageWidth()) / printer.PageWidthMm();
    const int left = RoundInt(PageMarginLeft * px), top = RoundInt(PageMarginTop * py);
    const int bottom = printer.PageHeight() - RoundInt(PageMarginBottom * py);
    c.Font().SetName("Courier New");
    c.Font().SetSize(10);
    c.Font().SetColor(clBlack);
    c.SetBkMode(TRANSPARENT);
    // The sample has a tall letter and a descender, so lines do not overlap; at least 1 keeps y
    // advancing.
    const int h = std::max(c.TextHeight("Xg"), 1);
    int y = top;
    for (const std::string& line : lines) {
        // The break is made before a line that would cross the bottom margin, so text that just
        // fills a page adds no empty one. Long lines are not wrapped.
        if (y + h > bottom) {
            printer.NewPage();
            y = top;
        }
        c.TextOut(left, y, line);
        y += h;
    }
    printer.EndDoc();
}

}  // namespace latticor
