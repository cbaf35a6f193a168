// The magnet cost chart window.
#include "aidsui/AidCostM.h"

#include <cmath>

#include "core/DrawingTools.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "platform/FormBuilder.h"

namespace latticor {

namespace {

// Paints the magnet cost chart and hosts it in a modal window. Each paint asks for the current
// layout units, builds the chart from them and hands it to PaintMagnetCostChart, which draws from
// back to front. The shared screen pens are global, so changes to them are wrapped in a TPenLoan
// that restores them when its block ends.
TPen PenOf(const TPenSpec& spec) {
    TPen p;
    p.SetColor(TColor(spec.Color));
    p.SetWidth(spec.Width);
    p.SetStyle(spec.Style == PenDot ? psDot : spec.Style == PenDash ? psDash : psSolid);
    return p;
}

// A shared pen changed for one drawing and put back when the drawing ends.
class TPenLoan {
public:
    // Copies the pen's state before the caller changes it, so the loan must be created ahead of
    // the first change.
    explicit TPenLoan(TPenSpec& pen) : pen_(pen), saved_(pen) {}
    ~TPenLoan() { pen_ = saved_; }
    TPenLoan(const TPenLoan&) = delete;
    TPenLoan& operator=(const TPenLoan&) = delete;

private:
    // A reference to the shared pen itself: it has to outlive the loan.
    TPenSpec& pen_;
    TPenSpec saved_;
};

// The grid over (x0, y0) .. (x0 + w, y0 - h): logarithmic lines at 2 .. 9 within each of the decades across,
// rows equal divisions up, and the two axes.
void DrawCostGrid(TCanvas& c, const TPen& grid, const TPen& axis, int x0, int y0, int w, int h, int decades, int rows) {
    c.Pen().Assign(grid);
    const double decade = double(w) / decades;
    for (int d = 0; d < decades; ++d)
        for (int k = 1; k <= 9; ++k) {
            // With w = 400 and four decades, a decade is 100 wide, and the line for k = 2 in the
            // second one lies at 100 (1 + 0.301) = 130 from x0.
            const int x = x0 + int(std::lround(decade * (d + std::log10(double(k)))));
            // This line would fall on the left axis, which is drawn below with its own pen.
            if (k == 1 && d == 0) continue;
            c.MoveTo(x, y0);
            c.LineTo(x, y0 - h);
        }
    // The loop ends at 9 of the last decade, so the right edge needs its own line.
    c.MoveTo(x0 + w, y0);
    c.LineTo(x0 + w, y0 - h);
    for (int r = 1; r <= rows; ++r) {
        // Each row is rounded from the full height, so rounding errors do not add up.
        const int y = y0 - int(std::lround(double(h) * r / rows));
        c.MoveTo(x0, y);
        c.LineTo(x0 + w, y);
    }
    // The axes come last so that they lie over the ends of the grid lines.
    c.Pen().Assign(axis);
    c.MoveTo(x0, y0 - h);
    c.LineTo(x0, y0);
    c.LineTo(x0 + w, y0);
}

}  // namespace

void PaintMagnetCostChart(TCanvas& c, const TMagnetCostChart& chart, const TCostLayoutUnits& u) {
    std::vector<TPoint> band;
    for (const TChartPoint& p : chart.Band) band.push_back({p.X, p.Y});
    // The band goes first, because the grid and texts have to stay visible on top of it.
    c.Brush().Assign(RedBrush);
    c.Pen().Assign(RedPen);
    c.Polygon(band);
    {
        TPenLoan loan(ScreenPenGrid);
        ScreenPenGrid.Width = 1;
        DrawCostGrid(c, PenOf(ScreenPenGrid), WhitePen2, chart.X0, chart.Y0, chart.W, chart.H, 4, 16);
    }
    c.Font().Assign(DataFontBold);
    c.Font().SetColor(clWhite);
    c.SetBkMode(TRANSPARENT);
    auto texts = [&c](const std::vector<TChartText>& list) {
        for (const TChartText& t : list) c.TextOut(t.At.X, t.At.Y, t.Text);
    };
    texts(chart.AxisTexts);
    // The grey legend field must be filled before its texts and pointers are drawn.
    c.Brush().Assign(GreyBrush);
    c.FillRect(TRect{chart.LegendCorner.X, chart.LegendCorner.Y, chart.LegendCorner.X + chart.LegendWidth,
                     chart.LegendCorner.Y + chart.LegendHeight});
    c.SetBkMode(TRANSPARENT);
    texts(chart.LegendTexts);
    {
        TPenLoan loan(ScreenPenLine1);
        ScreenPenLine1.Width = 1;
        ScreenPenLine1.Color = 0x00FFFF;
        c.Pen().Assign(PenOf(ScreenPenLine1));
        for (const TChartLine& l : chart.Pointers) {
            c.MoveTo(l.From.X, l.From.Y);
            c.LineTo(l.To.X, l.To.Y);
        }
    }
    c.Pen().Assign(RedPen);
    c.MoveTo(chart.Separator.From.X, chart.Separator.From.Y);
    c.LineTo(chart.Separator.To.X, chart.Separator.To.Y);
    texts(chart.AlternativeTexts);
    (void)u;
}

TMgntCostWnd::TMgntCostWnd(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "MgntCostWnd", "MAGNET  COST  AID", 1000, 600);
    b.Colour(TColor(0x800000));
    PaintBox1 = b.PaintBox("PaintBox1", {0, 0, 1000, 600}).OnPaint([this](TObject* s) { OnPaint(s); });
    // As both the default and the cancel button it answers Enter and Esc.
    CancelBtn = b.Button("CancelBtn", "Finished", {880, 556, 100, 32}, mrCancel)
                    .Default()
                    .Cancel()
                    .FontName("Times New Roman")
                    .FontHeight(15)
                    .FontStyle(TFontStyles(fsBold) | fsItalic);
    OnCreate = [this](TObject* s) { OnCreate_MgntCost(s); };
}

void TMgntCostWnd::OnCreate_MgntCost(TObject*) {
    SetLeft(0);
    SetTop(ScreenUnit100);
    SetWidth(ScreenWidth);
    SetHeight(ScreenUnit640);
    // The client size is read only after the window has its final size. The button then keeps 30
    // pixels to the right edge and 16 to the bottom.
    PaintBox1->SetBounds(0, 0, ClientWidth(), ClientHeight());
    CancelBtn->SetBounds(ClientWidth() - 130, ClientHeight() - 48, 100, 32);
}

void TMgntCostWnd::OnPaint(TObject*) {
    const TCostLayoutUnits u = CurrentCostLayoutUnits();
    PaintMagnetCostChart(PaintBox1->Canvas(), MagnetCostChart(u), u);
}

int ExecMgntCostWnd(TComponent* owner) {
    auto window = MakeForm<TMgntCostWnd>(owner);
    window->ShowModal();
    // The chart offers no choice, so the modal result is dropped and the same code is returned
    // each time.
    return mrCancel;
}

}  // namespace latticor
