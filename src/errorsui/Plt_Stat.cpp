// The statistics plot window.
#include "errorsui/Plt_Stat.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/DrawingDefaults.h"
#include "core/DrawingTools.h"
#include "core/LatticeHelpers.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "core/ShellServices.h"
#include "eps/EpsPrimitives.h"
#include "errors/StatsRuns.h"
#include "graphs/GraphKit.h"
#include "graphs/GraphPrinter.h"
#include "datasheet/SheetGeometry.h"
#include "optics/ArrayStatistics.h"
#include "platform/MessageBox.h"
#include "platform/Printer.h"

namespace latticor {

namespace {

// A figure as the page writes it: fixed point with 6 decimals in 12 characters.
std::string Figure(double x) { return FixedText(x, 12, 6); }
// EPS strings hold at most 12 characters of a formatted number.
std::string Fit12(double x, const std::string& s) { return FitNumber(x, s, 12); }

// Any kind not named here gets the orbit set, so an unknown code still yields a valid table. The
// result is a reference to the shared global table, and the samples are not copied.
const TStatSets& SetOfKind(const std::string& kind) {
    if (kind == "ES" || kind == "BS") return BetaModStatSets;
    if (kind == "JS") return CouplingStatSets;
    return OrbitStatSets;
}

// CC counts as an orbit kind here, but its two halves are the same plane before and after
// correction, not two planes. This is why many places test for CC separately.
bool OrbitKind(const std::string& k) { return k == "TS" || k == "MS" || k == "CS" || k == "CC"; }
bool BetaKind(const std::string& k) { return k == "ES" || k == "BS"; }

// Used halved in FillBins, as 1/(2 pi), to turn a phase in radians into a tune.
constexpr double InversePi = 0.3183098861837907;

}  // namespace

// The handlers only bind this object. Kind, the division counts and the bins are not set up until
// OnCreate_Stats runs, so painting has to wait for it.
TStatsWnd::TStatsWnd(TComponent* owner) : TGraphWindow(owner) {
    SetHelpPage("plot-statistics.html");
    OnCreate = [this](TObject*) { OnCreate_Stats(); };
    OnClose = [this](TObject*, TCloseAction& action) { OnClose_Stats(action); };
}

// Decides whether the lower beta histogram holds tunes or phases. FillBins scales the samples by
// it, and the captions, labels and units ask it again, so all of them have to use this one test.
bool TStatsWnd::TuneShifts() { return ClosedRing && WorkingWindow == "ring"; }

// Each touch owns two neighbouring caption slots: index 3 fills slots 6 and 7. The second gets a
// leading blank unless the text is empty. Nothing is redrawn here, so a caller must follow with
// RefreshTouch.
void TStatsWnd::SetTouch(int index, const std::string& text) {
    TouchCaption[2 * index] = text;
    TouchCaption[2 * index + 1] = text.empty() ? std::string() : " " + text;
}

void TStatsWnd::OnCreate_Stats() {
    KeepPointerIn(StatsWnd);
    GraphCount = -1;
    GraphWindowCreate();
    SetCaption("STATISTICAL PLOTS");
    // Kind is a copy taken at creation. It stays fixed while the window is open, so OnClose_Stats
    // can still choose by it when it changes the display code.
    Kind = DisplayCode.str();
    for (int t : {TouchU(1), TouchU(2), TouchL(2), TouchL(3), TouchU(8), TouchL(8), TouchU(11), TouchL(11),
                  TouchU(12), TouchL(12)})
        SetTouch(t, "");
    // Position 0 stands for global statistics; HeaderLine uses the same convention.
    const bool global = StatPosition == 0;
    if (OrbitKind(Kind)) {
        // Local orbit statistics leave this touch blank because HandleTouch3U does not toggle
        // anything there.
        SetTouch(TouchU(3), global ? "Absol." : "");
        SetTouch(TouchU(4), Kind == "CC" ? "" : "Off(V)");
    } else if (BetaKind(Kind)) {
        SetTouch(TouchU(3), "Vert");
        SetTouch(TouchU(4), TuneShifts() ? "Off tune" : "Off phase");
    } else if (Kind == "JS") {
        SetTouch(TouchU(3), "");
        SetTouch(TouchU(4), "Off(K)");
    }
    SetTouch(TouchU(6), "+ v.div");
    SetTouch(TouchL(6), "- v.div");
    // Local coupling draws vectors instead of bars, so the same touch pair changes grid divisions
    // rather than bins.
    const bool hDiv = Kind == "JS" && !global;
    SetTouch(TouchU(7), hDiv ? "+ h.div" : "+ bin");
    SetTouch(TouchL(7), hDiv ? "- h.div" : "- bin");
    // Both counts must be set before the FillBins calls below, which divide the sample range by
    // the horizontal count.
    HorzGridIntervals = 10;
    VertGridIntervals = 10;
    ScaleLayout = -1;
    if (OrbitKind(Kind)) {
        GlobalStats = global;
        PrimaryQuantity = global;  // local statistics show the absolute columns
        FillBins(true);
    } else if (BetaKind(Kind)) {
        GlobalStats = global;
        PrimaryQuantity = true;
        FillBins(true);
    } else if (Kind == "JS") {
        FillBins(true);
        GlobalStats = global;
        PrimaryQuantity = true;
    }
    // Captions were only stored so far; this pass puts them on the touches once they are all
    // final.
    for (int i = 0; i < TouchCount; ++i) RefreshTouch(i);
}

// The display code is replaced before OnClose_Graph runs, so anything in the base class that reads
// it sees the new one. A kind outside these branches leaves the code as it is.
void TStatsWnd::OnClose_Stats(TCloseAction& action) {
    if (Kind == "TS" || Kind == "MS") SetDisplayCode("CH");
    else if (Kind == "CS" || Kind == "CC") SetDisplayCode("CO");
    else if (BetaKind(Kind)) SetDisplayCode("CB");
    else if (Kind == "JS") SetDisplayCode("JR");
    OnClose_Graph(action);
}

// Orbit kinds keep horizontal and vertical side by side, so toggling PrimaryQuantity moves both
// halves two columns on: 1 and 2 become 3 and 4. Beta kinds keep the planes side by side, so it
// moves each half by one: 1 and 3 become 2 and 4. Coupling reads fixed columns, the moduli in its
// global form.
int TStatsWnd::Column(bool upper) const {
    if (BetaKind(Kind)) return upper ? (PrimaryQuantity ? 1 : 2) : (PrimaryQuantity ? 3 : 4);
    if (Kind == "JS") return upper ? 1 : 3;
    return upper ? (PrimaryQuantity ? 1 : 3) : (PrimaryQuantity ? 2 : 4);
}

// Fills the bins and peak counts of both halves. With recompute it also renews the figures and the
// full scale; without it only the counts change, so a new number of bins leaves the axis range and
// the summary as they were.
void TStatsWnd::FillBins(bool recompute) {
    const int n = StatSetCount;
    const int B = HorzGridIntervals;
    const TStatSets& set = SetOfKind(Kind);
    // An empty sample returns before any division by n. Bins, peaks, scales and figures then keep
    // their earlier contents.
    if (n < 1) return;

    // The vector plot has no bins, so this branch ignores recompute and works out scales and
    // figures afresh on each call.
    if (LocalCoupling()) {
        for (int h = 0; h < 2; ++h) {
            // Columns hold pairs of real and imaginary parts: the upper half reads 1 and 2, the
            // lower half 3 and 4.
            const int re = h == 0 ? 1 : 3, im = re + 1;
            double maxRe = 0, maxIm = 0, maxMod = 0, sumMod = 0, sxy = 0, sxx = 0;
            for (int k = 1; k <= n; ++k) {
                const double x = set[k][re], y = set[k][im];
                maxRe = std::max(maxRe, std::fabs(x));
                maxIm = std::max(maxIm, std::fabs(y));
                const double mod = std::sqrt(x * x + y * y);
                maxMod = std::max(maxMod, mod);
                sumMod += mod;
                // The sums give the slope sxy / sxx of the line. The points (1, 1) and (2, 2) give
                // 5 / 5, an angle of pi / 4. If every real part is zero the angle is set to pi /
                // 2, which avoids dividing by zero.
                sxy += x * y;
                sxx += x * x;
            }
            // One scale for both axes from the larger extent; a zero extent alone would give the scale 1.
            const double S = NiceAxisStep(std::max(maxRe, maxIm));
            (h == 0 ? UpperHMax : LowerHMax) = S;
            (h == 0 ? UpperVMax : LowerVMax) = S;
            // The direction of the least-squares line through the origin.
            const double angle = sxx == 0 ? std::numbers::pi / 2 : std::atan(sxy / sxx);
            // The third figure is an angle here, although its field is called Rms. PaintPage and
            // WritePostScript read it back to draw the average line, and SummaryLabels names it an
            // angle. The first index is 0 whatever PrimaryQuantity says.
            Figures[0][h] = {maxMod, sumMod / n, angle};
        }
        return;
    }

    // About 0.159155, so a phase of 0.0628 rad becomes a tune of about 0.01.
    const double tuneFactor = 0.5 * InversePi;
    for (int h = 0; h < 2; ++h) {
        const bool upper = h == 0;
        // bins is a reference to the member table of this half, so the counts land directly where
        // the drawing code reads them.
        Table<int, 1, MaxPositions>& bins = upper ? UpperBins : LowerBins;
        for (int c = 1; c <= B; ++c) bins[c] = 0;
        const int col = Column(upper);
        // Only the lower beta column is a phase. The upper one is a relative modulation and keeps
        // its unit.
        const bool toTune = !upper && BetaKind(Kind) && TuneShifts();
        // SampleValues is working space shared by both halves: the lower pass overwrites the upper
        // one's numbers, so nothing may rely on it after its own pass.
        for (int k = 1; k <= n; ++k) SampleValues[k] = set[k][col] * (toTune ? tuneFactor : 1.0);
        const bool isSigned = !upper && SignedLower();
        // The extremes scan up to end + 1.
        const double max = ArrayMax(SampleValues, 1, n - 1);
        // The scale has to cover the larger side of a signed sample: extremes of -0.003 and 0.002
        // give a magnitude of 0.003. The Max figure stays the signed maximum, here 0.002.
        double magnitude = max;
        if (isSigned) magnitude = std::max(std::fabs(max), std::fabs(ArrayMin(SampleValues, 1, n - 1)));
        // A reference again, so the scale assigned below is stored in the window and survives for
        // calls without recompute.
        double& fullScale = upper ? UpperFullScale : LowerFullScale;
        if (recompute) {
            const double mean = ArrayMean(SampleValues, 1, n);
            const double rms = ArrayRmsDev(SampleValues, 1, n, mean);
            // Each setting of PrimaryQuantity has its own row of figures, so the pair for one
            // quantity does not overwrite the pair for the other.
            Figures[PrimaryQuantity ? 0 : 1][h] = {max, mean, rms};
            // After correction the histogram takes over the scale of the initial one, so that the
            // two can be compared by eye. This relies on the upper half being handled first in the
            // loop.
            fullScale = (!upper && Kind == "CC") ? UpperFullScale : NiceAxisStep(magnitude);
        }
        // Samples that are practically zero all go into the first bin without being divided by a
        // scale. Coupling values use a tighter limit than the rest.
        const double tiny = Kind == "JS" ? 1e-10 : 1e-9;
        if (magnitude < tiny) {
            bins[1] = n;
        } else if (isSigned) {
            // Signed shifts over -X..X: the counts of v + X over 0..2X.
            PosTable shifted;
            // With X = 0.01 and ten bins, each bin is 0.002 wide; a shift of -0.005 becomes 0.005
            // and falls in the third. A shift of zero lies at the middle of the axis.
            for (int k = 1; k <= n; ++k) shifted[k] = SampleValues[k] + fullScale;
            HistogramCounts(bins, B, n, 2 * fullScale, shifted);
        } else {
            HistogramCounts(bins, B, n, fullScale, SampleValues);
        }
        // Starting at 1 keeps the peak positive even if all bins are empty, because the bar
        // heights are divided by it.
        int peak = 1;
        for (int c = 1; c <= B; ++c) peak = std::max(peak, bins[c]);
        (upper ? UpperPeakCount : LowerPeakCount) = peak;
    }
}

// ---- Touches ------------------------------------------------------------------------------------------------

void TStatsWnd::HandleTouch3U() {
    // Orbit kinds have two quantities to choose from in global statistics only, while beta kinds
    // switch planes in both forms. Coupling ignores the touch.
    const bool toggles = (OrbitKind(Kind) && GlobalStats) || BetaKind(Kind);
    if (!toggles) {
        if (!OrbitKind(Kind) && Kind != "JS") RepaintPlot();
        return;
    }
    // The flag must change before FillBins, which picks its columns by it. Scale and figures
    // belong to the quantity shown, hence the full recompute. The new caption names what the next
    // press will bring, not what is on view.
    PrimaryQuantity = !PrimaryQuantity;
    FillBins(true);
    if (OrbitKind(Kind))
        SetTouch(TouchU(3), PrimaryQuantity ? "Absol." : "Pk-pk");
    else
        SetTouch(TouchU(3), PrimaryQuantity ? "Vert" : "Horiz");
    RefreshTouch(TouchU(3));
    RepaintPlot();
}

void TStatsWnd::HandleTouch4U() {
    // Both halves of this kind belong to one comparison, so neither can be hidden.
    if (Kind == "CC") return;
    const bool beta = BetaKind(Kind), js = Kind == "JS", tune = TuneShifts();
    // Presses cycle through both halves, the upper alone, the lower alone and back to both, so the
    // cycle does not leave the plot empty. The caption announces the next step. No refill is
    // needed, because FillBins always handles both halves.
    if (ShowUpper && ShowLower) {
        ShowLower = false;
        SetTouch(TouchU(4), beta ? (tune ? "Tune" : "Phase") : js ? "On(K)" : "On(V)");
    } else if (ShowUpper) {
        ShowUpper = false;
        ShowLower = true;
        SetTouch(TouchU(4), beta ? (tune ? "Beta+Tune" : "Beta+Phase") : js ? "On(CK)" : "On(HV)");
    } else {
        ShowUpper = ShowLower = true;
        SetTouch(TouchU(4), beta ? (tune ? "Off tune" : "Off phase") : js ? "Off(K)" : "Off(V)");
    }
    RefreshTouch(TouchU(4));
    RepaintPlot();
}

void TStatsWnd::HandleTouch6U() {
    // Vertical divisions affect the grid only, so a repaint is enough. The touches step the count
    // between 1 and 100; its lower end matters because the grid is divided by it.
    if (VertGridIntervals < 100) ++VertGridIntervals;
    RepaintPlot();
}

void TStatsWnd::HandleTouch6L() {
    if (VertGridIntervals > 1) --VertGridIntervals;
    RepaintPlot();
}

void TStatsWnd::HandleTouch7U() {
    // At the limit nothing changes, so there is no repaint either.
    if (HorzGridIntervals >= 100) return;
    ++HorzGridIntervals;
    // The samples are recounted into narrower bins over the same full scale, so the axis does not
    // jump while the user steps through bin counts. The peak count can still change, and bar
    // heights follow it.
    FillBins(false);
    RepaintPlot();
}

void TStatsWnd::HandleTouch7L() {
    // Stops at one bin, since bin widths are computed by dividing by this count.
    if (HorzGridIntervals < 2) return;
    --HorzGridIntervals;
    FillBins(false);
    RepaintPlot();
}

void TStatsWnd::HandleTouch14U() {
    // The base handler has to run first: OutputConfirmed is read only after it returns, and
    // printing goes ahead only if it is set.
    TGraphWindow::HandleTouch14U();
    if (OutputConfirmed) PrintGraph();
}

void TStatsWnd::HandleTouch14L() {
    TGraphWindow::HandleTouch14L();
    if (!OutputConfirmed || ImageOption == 2) return;
    TEpsFile file;
    // The whole page is composed in the TEpsFile object before WriteTo is called, so an error is
    // reported once, for the file as a whole.
    WriteEpsPage(file);
    // The file is written beside the old one and renamed over it: a failed write keeps the previous file.
    if (const int e = file.WriteTo(Settings.EpsPath); e != 0)
        MessageBox("Error while writing file\r\n" + FileErrorText(e, Settings.EpsPath), "ERROR", MB_OK);
}

// ---- Texts --------------------------------------------------------------------------------------------------

std::string TStatsWnd::Title() const {
    if (Kind == "TS" || Kind == "MS") return "STATISTICS FOR RANDOMLY GENERATED TRAJECTORIES";
    if (Kind == "CS") return "STATISTICS FOR RANDOMLY GENERATED CLOSED ORBITS";
    if (Kind == "CC") return "STATISTICS FOR RANDOM CLOSED ORBITS BEFORE AND AFTER CORRECTION";
    if (BetaKind(Kind)) return "STATISTICS FOR RANDOMLY GENERATED LATTICES";
    if (Kind == "JS") return "STATISTICS FOR RANDOMLY GENERATED COUPLING ERRORS";
    return "";
}

// Style 0 is the screen, 1 the printed page and 2 EPS. An empty result means no caption, as for
// local coupling, and the callers skip it.
std::string TStatsWnd::HistogramCaption(bool upper, int style) const {
    const bool eps = style == 2;
    const bool h = PlaneChar == 'H';
    if (Kind == "TS" || Kind == "MS" || Kind == "CS") {
        const char* plane = upper ? "horizontal" : "vertical";
        return std::string(PrimaryQuantity ? "Distribution of peak-peak " : "Distribution of maximum absolute ") +
               plane + " excursions";
    }
    // Here upper and lower mean before and after correction; the plane comes from PlaneChar
    // instead.
    if (Kind == "CC") {
        const std::string when = upper ? "Initial" : "Final";
        if (PrimaryQuantity) return when + " distribution of pk-pk " + (h ? "horiz." : "vert.") + " excursions";
        if (h) return when + " distrib. of max. absol. horiz. excursions";
        return when + (eps ? " distrib. of max. absol. vert. excursions" : " distrib. of max. absolute vert. excursions");
    }
    if (BetaKind(Kind)) {
        // Round brackets delimit strings in PostScript, so the EPS text uses square ones.
        const char* open = eps ? "[" : "(";
        const char* close = eps ? "]" : ")";
        // For beta kinds PrimaryQuantity selects the plane: true is horizontal, matching columns 1
        // and 3 in Column.
        const bool x = PrimaryQuantity;
        if (upper) {
            std::string s = GlobalStats ? (x ? "Distribution of max. horiz. beta modulation "
                                             : "Distribution of max. vert. beta modulation ")
                                        : (x ? "Distribution of horizontal beta modulation "
                                             : "Distribution of vertical beta modulation ");
            return s + open + (x ? "dbetax/betax" : "dbetaz/betaz") + close;
        }
        return std::string("Distribution of phase spread ") + open +
               (TuneShifts() ? (x ? "dQx" : "dQz") : (x ? "dmux" : "dmuz")) + close;
    }
    if (Kind == "JS" && GlobalStats) {
        if (upper)
            return DiffResSummed ? "Distribution of |CA| for difference coupling resonance"
                                 : "Distribution of |C| for difference coupling resonance";
        return SumResSummed ? "Distribution of |KA| for sum coupling resonance"
                            : "Distribution of |K| for sum coupling resonance";
    }
    return "";
}

// The three texts follow the order Max, Mean, Rms in which the callers list the figures; changing
// one order alone would mislabel the numbers. Styles are those of HistogramCaption.
std::array<std::string, 3> TStatsWnd::SummaryLabels(bool upper, int style) const {
    const bool eps = style == 2, print = style == 1;
    const bool h = PlaneChar == 'H';
    if (Kind == "TS" || Kind == "MS" || Kind == "CS") {
        const std::string plane = upper ? "horiz." : "vert.";
        const std::string what = PrimaryQuantity ? " peak-peak [m]" : " abs. excursion [m]";
        return {"Max. " + plane + what, "Av.  " + plane + what, "RMS  " + plane + what};
    }
    if (Kind == "CC") {
        const std::string when = upper ? "initial " : "final ";
        const std::string plane = h ? "horiz." : "vert.";
        if (PrimaryQuantity) {
            std::array<std::string, 3> s = {"Max. " + when + plane + " pk-pk [m]", "Av.  " + when + plane + " pk-pk [m]",
                                            "RMS  " + when + plane + " pk-pk [m]"};
            if (!upper && h && !eps) s[2] = "RMS  final oriz. pk-pk [m]";
            return s;
        }
        std::array<std::string, 3> s = {"Max. " + when + plane + " abs. ampl.[m]",
                                        "Av.  " + when + plane + " abs. ampl.[m]",
                                        "RMS  " + when + plane + " abs. ampl.[m]"};
        if (eps && upper) {
            s[2] = "RMS  initial " + plane + " abs. apl.[m]";
            if (!h) s[0] = "Max. initial vert. abs. ampl.[m";
        }
        return s;
    }
    if (BetaKind(Kind)) {
        const bool x = PrimaryQuantity;
        if (upper) {
            if (x) return {"Max. horiz. beta mod. db/b", "Av. horiz. beta mod. db/b", "RMS horiz. mod. db/b"};
            return {"Max. vert. beta mod. db/b", "Av. vert. beta mod. db/b",
                    eps ? "RMS vert. mod. db/b" : "RMS vert. beta mod. db/b"};
        }
        const std::string plane = x ? "horiz." : "vert.";
        if (TuneShifts())
            return {"Max. " + plane + " tune spread", "Av. " + plane + " tune spread", "RMS " + plane + " tune spread"};
        return {"Max. " + plane + " phase spread [rad]", "Av. " + plane + " phase spread [rad]",
                "RMS " + plane + " phase spread [rad]"};
    }
    if (Kind == "JS") {
        const bool summed = upper ? DiffResSummed : SumResSummed;
        const std::string c = upper ? (summed ? "|CA|" : "|C|") : (summed ? "|KA|" : "|K|");
        const std::string kind = upper ? "dif." : "sum";
        // The third text names an angle because FillBins stores the direction of the fitted line
        // in the Rms field for local coupling.
        if (!GlobalStats) {
            const std::string vectors = upper ? (summed ? "CA" : "C") : (summed ? "KA" : "K");
            std::string av = "Av. " + kind + " coupling mod. " + c;
            if (eps && !upper) av = "Av. sum coupling mod." + c;
            return {"Max. " + kind + " coupling mod. " + c, av, "Av. angle of " + vectors + " vectors [rad]"};
        }
        if (print)
            return {"Max." + kind + " coupling mod." + c, "Av. " + kind + " coupling mod." + c,
                    "RMS " + kind + " coupling mod." + c};
        if (eps && !upper) return {"Max. sum coupling mod. " + c, "Av. sum coupling mod." + c, "RMS  sum coupling mod." + c};
        return {"Max. " + kind + " coupling mod. " + c, "Av. " + kind + " coupling mod. " + c,
                "RMS " + kind + " coupling mod. " + c};
    }
    return {"", "", ""};
}

std::string TStatsWnd::HeaderLine() const {
    if (StatPosition == 0) return "GLOBAL STATISTICS";
    return "LOCAL STATISTICS [position index =" + StrInt(StatPosition, 6) + "]";
}

// An empty string tells the callers to leave out both the line and its spacing. Beta statistics
// have a rejected count only when tunes are shown.
std::string TStatsWnd::ExtraCountLine() const {
    if (BetaKind(Kind) && TuneShifts()) return "No. of unstable machines rejected" + StrInt(RejectedCount, 6);
    if (Kind == "CC") return "No. of machines rejected" + StrInt(RejectedCount, 6);
    if (Kind == "TS" || Kind == "MS") return "No. of machines with lost particle" + StrInt(LostMachineCount, 6);
    return "";
}

// ---- Screen and printed page --------------------------------------------------------------------------------

struct TStatsWnd::TPage {
    // Carries what differs between screen and paper, so that PaintPage can serve both. Fonts and
    // pens are borrowed pointers that must stay valid during the call; PaintPlot and PrintGraph
    // set each of them, as PaintPage dereferences them unchecked.
    TCanvas* Canvas = nullptr;
    bool OnScreen = true;
    const TFont* TitleFont = nullptr;
    const TFont* TextFont = nullptr;
    TColor TitleColour = 0, LabelColour = 0, TextColour = 0, BarColour = 0;
    const TPenSpec *GridPen = nullptr, *AxisPen = nullptr, *VectorPen = nullptr, *AveragePen = nullptr;
};

// Draws the page from stored bins, scales and figures without changing them, so FillBins must have
// run since the last change of quantity or bin count. Canvas y grows downwards, which is why
// heights are subtracted from the axis.
void TStatsWnd::PaintPage(const TPage& p) const {
    TCanvas& cv = *p.Canvas;
    cv.SetBkMode(TRANSPARENT);
    const bool scr = p.OnScreen;
    const bool local = LocalCoupling();
    const int B = HorzGridIntervals, V = VertGridIntervals;
    // Frame geometry.
    const int left = scr ? PlotLeft : PrntX1;
    const int width = scr ? CentrePanelX : PrntX50;
    const int height = scr ? PanelHalfSide : PrntLen24;
    const int upperAxis = scr ? MainAxisY : PrntY37;
    const int lowerAxis = scr ? LowerBottomY - GraphUnit50 : PrntY81 - 5 * PrntLen1;
    const int u1 = scr ? GraphUnit10 : PrntLen1;  // the text unit
    auto text = [&](int x, int y, const std::string& s, TColor colour) {
        // A clear brush keeps the text from painting a box over the grid. The colour is set after
        // Assign, since the assigned font brings its own.
        cv.Brush().SetStyle(bsClear);
        cv.Font().Assign(*p.TextFont);
        cv.Font().SetColor(colour);
        cv.TextOut(x, y, s);
    };
    auto centred = [&](const std::string& s, int x1, int y1, int x2, int y2, const TFont& font, TColor colour) {
        cv.Brush().SetStyle(bsClear);
        cv.Font().Assign(font);
        cv.Font().SetColor(colour);
        TRect r{x1, y1, x2, y2};
        // DT_VCENTER works only together with DT_SINGLELINE.
        cv.DrawText(s, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    };

    if (local) {
        const int cx = scr ? PlotLeft + LeftPanelX : PrntX1 + PrntX24;
        const int half = scr ? GraphUnit100 + GraphUnit20 : PrntLen18;
        const TStatSets& set = CouplingStatSets;
        for (int h = 0; h < 2; ++h) {
            if (h == 0 ? !ShowUpper : !ShowLower) continue;
            const int cy = scr ? (h == 0 ? UpperAxisY + GraphUnit40 : LowerAxisY)
                               : (h == 0 ? PrntY19 + PrntLen10 : PrntY63 + PrntLen10);
            const double S = h == 0 ? UpperHMax : LowerHMax;
            // The origin is the centre of the frame, with the same extent on all four sides. With
            // the common scale of both axes, angles appear true.
            DrawGraphGrid(cv, *p.GridPen, *p.AxisPen, false, false, cx, cy, half, half, half, half, B, V);
            SelectPen(cv, *p.VectorPen);
            const int re = h == 0 ? 1 : 3;
            // A value equal to S lands on the frame edge. With S = 0.02, a real part of 0.01 is
            // drawn half way between centre and edge.
            auto px = [&](double x) { return cx + RoundInt(x * half / S); };
            auto py = [&](double y) { return cy - RoundInt(y * half / S); };
            for (int k = 1; k <= StatSetCount; ++k) {
                cv.MoveTo(cx, cy);
                cv.LineTo(px(set[k][re]), py(set[k][re + 1]));
            }
            // The angle left by FillBins in the Rms field. The average line runs through the
            // centre to 1.1 times the scale on both sides, so its ends stand out beyond the
            // vectors.
            const double a = Figures[0][h].Rms;
            SelectPen(cv, *p.AveragePen);
            cv.MoveTo(px(1.1 * S * std::cos(a)), py(1.1 * S * std::sin(a)));
            cv.LineTo(px(-1.1 * S * std::cos(a)), py(-1.1 * S * std::sin(a)));
            // Labels.
            const bool summed = h == 0 ? DiffResSummed : SumResSummed;
            const std::string c = h == 0 ? (summed ? "CA" : "C") : (summed ? "KA" : "K");
            const std::string scale = FixedText(S, 8, 6);
            const TColor lc = p.LabelColour;
            if (scr) {
                const int baseY = h == 0 ? UpperAxisY - GraphUnit40 : LowerAxisY - GraphUnit80 - GraphUnit10;
                text(GraphUnit40, baseY, h == 0 ? "Difference coupling" : "Sum coupling", lc);
                text(GraphUnit40, baseY + GraphUnit20, c + " = {Re." + c + "} + i {Im." + c + "}", lc);
                const int imY = h == 0 ? MainAxisY - 2 * half - GraphUnit10 : LowerAxisY - half - GraphUnit20;
                text(cx - GraphUnit60, imY, "Im." + c + "  " + scale, lc);
                const int reY = h == 0 ? MainAxisY - half : LowerAxisY;
                text(cx + half + GraphUnit10, reY - GraphUnit10 - (h == 0 ? 0 : GraphUnit10), "Re." + c, lc);
                text(cx + half + GraphUnit10, reY + (h == 0 ? GraphUnit10 : 0), scale, lc);
            } else {
                const int y37 = h == 0 ? PrntY37 : PrntY81, y19 = h == 0 ? PrntY19 : PrntY63;
                text(PrntX1 - 5 * PrntLen1, y37 - PrntLen24, h == 0 ? "Difference coupling" : "Sum coupling", lc);
                text(PrntX1 - 5 * PrntLen1, y37 - PrntLen24 + 3 * PrntLen1, c + " = {Re." + c + "} + i {Im." + c + "}", lc);
                text(PrntX1 + PrntX24 - 5 * PrntLen1, y37 - PrntLen24 - 5 * PrntLen1, "Im." + c + "  " + scale, lc);
                text(PrntX1 + PrntX24 + PrntLen18 + 2 * PrntLen1, y19 + PrntLen10 - 2 * PrntLen1, "Re." + c, lc);
                text(PrntX1 + PrntX24 + PrntLen18 + 2 * PrntLen1, y19 + PrntLen10 + PrntLen1, scale, lc);
            }
        }
    } else {
        for (int h = 0; h < 2; ++h) {
            const bool upper = h == 0;
            if (upper ? !ShowUpper : !ShowLower) continue;
            const int A = upper ? upperAxis : lowerAxis;
            DrawGraphGrid(cv, *p.GridPen, *p.AxisPen, false, false, left, A, 0, width, 0, height, B, V);
            const Table<int, 1, MaxPositions>& bins = upper ? UpperBins : LowerBins;
            const int peak = upper ? UpperPeakCount : LowerPeakCount;
            cv.Brush().SetColor(p.BarColour);
            cv.Brush().SetStyle(bsSolid);
            const int side = scr ? GraphUnit2 : PrntLenHalf, shrink = scr ? GraphUnit4 : PrntLen1;
            for (int i = 1; i <= B; ++i) {
                // An empty bin would give a rectangle whose top lies below its bottom, because the
                // bottom is raised by side to clear the axis.
                if (bins[i] == 0) continue;
                // Each left edge is computed from the bin number, so rounding errors do not add
                // up. A width of 700 and three bins put the edges at 0, 233 and 467 before the
                // inset.
                const int l = RoundInt(double(i - 1) * width / B) + left + side;
                const int r = l + RoundInt(double(width) / B) - shrink;
                // The fullest bin reaches the frame height: with a peak of 20, a bin of 5 is a
                // quarter as high. The peak is at least 1, so the division holds.
                const int top = A - RoundInt(double(bins[i]) * height / peak);
                cv.FillRect({l, top, r, A - side});
            }
            const double X = upper ? UpperFullScale : LowerFullScale;
            const TColor lc = p.LabelColour;
            const bool isSigned = !upper && SignedLower();
            // The left end of a signed axis is -X, not zero. FixedText pads to 12 characters, so
            // the text is trimmed before it is measured.
            const std::string zero = isSigned ? Trim(FixedText(-X, 12, 6)) : "0";
            // The font must be in place before TextWidth, or the number would be measured in
            // whatever font was used last and miss its place left of the frame.
            cv.Font().Assign(*p.TextFont);
            const int zeroX = isSigned ? left - cv.TextWidth(zero) - (scr ? GraphUnit4 : PrntLenHalf)
                                       : left - u1;
            text(zeroX, A, zero, lc);
            if (scr) {
                text(GraphUnit40, A - PanelHalfSide + GraphUnit100, "No. per bin", lc);
                text(PlotLeft - GraphUnit50, A - PanelHalfSide, StrInt(peak, 4), lc);
                text(PlotLeft + CentrePanelX - GraphUnit60, A, Figure(X), lc);
            } else {
                text(PrntX1, A - PrntLen24 - 2 * PrntLen1 - PrntLenHalf, "No. per bin", lc);
                text(PrntX1 - 4 * PrntLen1, A - PrntLen24, StrInt(peak, 4), lc);
                text(PrntX1 + PrntX50 - 6 * PrntLen1, A, Figure(X), lc);
            }
            // Unit labels.
            const int ux = scr ? PlotLeft + CentrePanelX - GraphUnit20 : PrntX1 + PrntX50 - 2 * PrntLen1;
            const int uy = scr ? (upper ? A + GraphUnit10 + GraphUnit2 : LowerBottomY - GraphUnit40 + GraphUnit2)
                               : (upper ? PrntY37 + PrntLen1 + PrntLenHalf + 4 : PrntY81 - 4 * PrntLen1 + PrntLenHalf + 4);
            if (OrbitKind(Kind)) text(ux, uy, "[m]", lc);
            // Tunes carry no unit, so only phases are labelled.
            if (!upper && BetaKind(Kind) && !TuneShifts()) text(ux, uy - (scr ? 0 : 4), "[rad]", lc);
            if (Kind == "JS") {
                const bool summed = upper ? DiffResSummed : SumResSummed;
                const std::string dot = scr ? "" : ".";
                const std::string label = "Max" + dot + " " + (upper ? (summed ? "|CA|" : "|C|") : (summed ? "|KA|" : "|K|"));
                const int jx = scr ? PlotLeft + CentrePanelX - GraphUnit40 : PrntX1 + PrntX50 - 4 * PrntLen1;
                const int jy = scr ? (upper ? MainAxisY + GraphUnit10 + GraphUnit4 : LowerBottomY - GraphUnit40 + GraphUnit4)
                                   : (upper ? PrntY37 + PrntLen1 + 2 * PrntLenHalf : PrntY81 - 4 * PrntLen1 + 2 * PrntLenHalf);
                text(jx, jy, label, lc);
            }
        }
    }

    // Title.
    if (scr) {
        // With the upper half hidden, the title moves down to stand just above the lower one.
        const int y = ShowUpper ? GraphUnit10 : GraphUnit200 + GraphUnit100;
        centred(Title(), 1, y, GraphWidth, y + GraphUnit40, *p.TitleFont, p.TitleColour);
    } else {
        const int y = ShowUpper ? PrntTop : 5 * PrntLen10;
        centred(Title(), 1, y, PrntWidth, y + PrntLen10, *p.TitleFont, p.TitleColour);
    }
    // Captions.
    for (int h = 0; h < 2; ++h) {
        const bool upper = h == 0;
        // Both captions appear for CC whatever the flags say; the summary loop below makes the
        // same exception.
        if (Kind != "CC" && (upper ? !ShowUpper : !ShowLower)) continue;
        const std::string c = HistogramCaption(upper, scr ? 0 : 1);
        if (c.empty()) continue;
        int y1, y2;
        if (scr) {
            y1 = upper ? MainAxisY : LowerBottomY - GraphUnit50;
            y2 = upper ? MainAxisY + GraphUnit50 : LowerBottomY;
        } else {
            y1 = upper ? PrntY37 : PrntY81 - 5 * PrntLen1;
            y2 = upper ? PrntY37 + 5 * PrntLen1 : PrntY81;
        }
        centred(c, left, y1, left + width, y2, *p.TextFont, scr ? p.LabelColour : TColor(clBlack));
    }

    // Summary column.
    const int lx = scr ? PlotLeft + CentrePanelX + GraphUnit60 : PrntX1 + PrntX50 + 6 * PrntLen1;
    const int fx = scr ? lx + GraphUnit200 : lx + 2 * PrntLen10;
    const TColor tc = p.TextColour;
    int y = scr ? (ShowUpper ? GraphUnit100 + GraphUnit50 : 2 * GraphUnit200)
                : (ShowUpper ? PrntTop + PrntLen10 + 5 * PrntLen1 : 5 * (PrntLen10 + PrntLen1) + PrntTop);
    text(lx, y, HeaderLine(), tc);
    y += scr ? GraphUnit50 : 4 * PrntLen1;
    text(lx, y, "No. of machines in sample" + StrInt(StatSetCount, 6), tc);
    const std::string extra = ExtraCountLine();
    if (!extra.empty()) {
        y += scr ? GraphUnit20 : 2 * PrntLen1;
        text(lx, y, extra, tc);
    }
    const int step = scr ? GraphUnit20 : (Kind == "JS" ? 3 : 2) * PrntLen1;
    for (int h = 0; h < 2; ++h) {
        const bool upper = h == 0;
        if (Kind != "CC" && (upper ? !ShowUpper : !ShowLower)) continue;
        // On the screen y runs on from the line before, so the groups follow the header and any
        // extra line. On paper each group has a fixed height beside its own histogram, and the
        // running y is dropped.
        if (scr)
            y += upper ? GraphUnit60 : GraphUnit100;
        else
            y = upper ? PrntY37 - PrntLen10 : PrntY81 - 5 * PrntLen1 - PrntLen10;
        const std::array<std::string, 3> labels = SummaryLabels(upper, scr ? 0 : 1);
        const TFigures& f = Shown(upper);
        // Same order as SummaryLabels. For local coupling the last value is the angle of the
        // vectors.
        const double values[3] = {f.Max, f.Mean, f.Rms};
        for (int i = 0; i < 3; ++i) {
            // The step comes before the second and third lines only, leaving y on the last line
            // for the gap to the next group.
            if (i > 0) y += step;
            text(lx, y, labels[i], tc);
            text(fx, y, Figure(values[i]), tc);
        }
    }
}

// The background is cleared first, as PaintPage only draws on top of what is there. The footer is
// a control of its own and is painted separately, so the printed page has none.
void TStatsWnd::PaintPlot() {
    ClearBox(*Graph, ScreenColourBackground);
    TPage p;
    p.Canvas = &Graph->Canvas();
    p.TitleFont = &TimesBoldItalicFont;
    p.TextFont = &GraphFontBold;
    p.TitleColour = TColor(ScreenColourText);
    p.LabelColour = TColor(ScreenColourTitles);
    p.TextColour = TColor(ScreenColourText);
    p.BarColour = TColor(ScreenColourLine6);
    p.GridPen = &ScreenPenGrid;
    p.AxisPen = &ScreenPenAxis;
    p.VectorPen = &ScreenPenLine6;
    p.AveragePen = &ScreenPenLine5;
    PaintPage(p);
    PaintFooter();
}

void TStatsWnd::PaintFooter() {
    // The footer shows the window's background, as the other plots' footers do, so that its white text reads.
    ClearBox(*GraphFooter, ScreenColourBackground);
    TCanvas& cv = GraphFooter->Canvas();
    cv.SetBkMode(TRANSPARENT);
    cv.Brush().SetStyle(bsClear);
    cv.Font().Assign(DataFont);
    cv.Font().SetColor(clWhite);
    // Both counts on one line in the middle of the footer, each after its label in a field of six digits: two
    // lines of this font do not fit the footer's height.
    const int y = std::max(0, (GraphFooter->Height() - cv.TextHeight("N")) / 2);
    const int field = cv.TextWidth("000000"), gap = GraphUnit30;
    // The lambda below advances x by reference, so the order of its calls is the order of the
    // counts on the line.
    int x = CentrePanelX - GraphUnit160 - GraphUnit20;
    const auto pair = [&](const std::string& label, int count) {
        cv.TextOut(x, y, label);
        x += cv.TextWidth(label);
        const std::string digits = std::to_string(count);
        // Digits are right-aligned in the field, so the second label stays put when a count goes
        // from 9 to 10.
        cv.TextOut(x + field - cv.TextWidth(digits), y, digits);
        x += field + gap;
    };
    pair("No. of vert. divisions =", VertGridIntervals);
    pair(LocalCoupling() ? "No. of horiz. divisions =" : "No. of bins =", HorzGridIntervals);
}

bool TStatsWnd::PrintGraph() {
    // A refused or failed start returns before the printer's canvas is used. Once started, the job
    // must reach EndDoc below, which closes it.
    if (!StartGraphPrint()) return false;
    TPrinter& printer = *Printer();
    TPage p;
    p.Canvas = &printer.Canvas();
    p.OnScreen = false;
    p.TitleFont = &PrintFont30;
    p.TextFont = &PrintFont20;
    p.TitleColour = TColor(PrinterColourTitles);
    p.LabelColour = TColor(clBlack);
    p.TextColour = TColor(PrinterColourText);
    // Without colour the bars are drawn in plain black.
    p.BarColour = MonochromeOutput ? TColor(clBlack) : TColor(PrinterColourLine2);
    p.GridPen = &PrinterPenGrid;
    p.AxisPen = &PrinterPenAxis;
    p.VectorPen = &PrinterPenLine2;
    p.AveragePen = &PrinterPenLine3;
    PaintPage(p);
    printer.EndDoc();
    return true;
}

// ---- EPS ----------------------------------------------------------------------------------------------------

void TStatsWnd::WriteEpsPage(TEpsFile& file) const {
    // This line has to come first for the file to be recognised as EPS, and the header comments
    // must stand before any drawing command.
    file.Line("%!PS-Adobe-2.0 EPSF-2.0");
    // These kinds get a larger bounding box, reaching further left and, with the lower half shown,
    // further down.
    const bool secondRow = Kind == "MS" || LocalCoupling();
    if (!secondRow)
        file.Line(!ShowLower ? "%%BoundingBox: 80 570 540 760"
                  : !ShowUpper ? "%%BoundingBox: 80 400 540 600"
                               : "%%BoundingBox: 80 400 540 760");
    else
        file.Line(!ShowLower ? "%%BoundingBox: 60 550 540 760"
                  : !ShowUpper ? "%%BoundingBox: 60 350 540 600"
                               : "%%BoundingBox: 60 350 540 760");
    file.Line("%%Title: LATTICOR Lattice Design");
    file.Line("%%Creator: Latticor statistics plot");
    file.Line("%%Version: " + FixedText(4.0, 4, 2));
    file.Line("%%CreationDate: " + RunDate.str());
    file.Line("%%EndComments");
    file.Line("%%EndProlog");
    file.Line("newpath");
    // Translation before scaling keeps the shift in points. A drawing unit (x, y) then lands at 70
    // + 0.2x, 400 + 0.2y: the upper histogram's base at 1000 is at 600 points and its top at 1600
    // is at 720, both inside the bounding box.
    file.Line("70 400 translate");
    file.Line("0.2 0.2 scale");
    file.Line("5 setlinewidth");
    // The size is scaled too: 45 units come out as 9 points.
    file.Line("/Helvetica findfont 45 scalefont setfont");
    WritePostScript(file);
    file.Line("showpage");
    file.Line("%%EOF");
}

// Lays out the same content as PaintPage in fixed units. PostScript y grows upwards, so heights
// are added to the base here instead of subtracted.
void TStatsWnd::WritePostScript(TEpsFile& file) const {
    const int B = HorzGridIntervals, V = VertGridIntervals;
    const bool local = LocalCoupling();
    auto show = [&file](int x, int y, const std::string& s) {
        file.MoveTo(x, y);
        file.Show(s);
    };
    const char* colour = MonochromeOutput ? " 0 setgray" : "1 0 0 setrgbcolor";
    // 1. Frames.
    if (local) {
        if (ShowUpper) EpsGraphGrid(file, false, 895, 1200, 400, 400, 400, 400, B, V);
        if (ShowLower) EpsGraphGrid(file, false, 895, 200, 400, 400, 400, 400, B, V);
    } else {
        if (ShowUpper) EpsGraphGrid(file, false, 200, 1000, 0, 1400, 0, 600, B, V);
        if (ShowLower) EpsGraphGrid(file, false, 200, 200, 0, 1400, 0, 600, B, V);
    }
    // 2. Vectors, or 3. bars.
    if (local) {
        for (int h = 0; h < 2; ++h) {
            if (h == 0 ? !ShowUpper : !ShowLower) continue;
            const int Y = h == 0 ? 1200 : 200;
            const double S = h == 0 ? UpperHMax : LowerHMax;
            const int re = h == 0 ? 1 : 3;
            // The frame's half side is 400 units, so a value equal to S ends on the frame edge, as
            // in PaintPage.
            auto px = [S](double x) { return 895 + RoundInt(x * 400 / S); };
            auto py = [S, Y](double y) { return Y + RoundInt(y * 400 / S); };
            // Colour and line width are confined between gsave and grestore; without the pair the
            // title and labels would be drawn in the vectors' colour.
            file.Line("gsave");
            file.Line("5 setlinewidth");
            file.Line(colour);
            for (int k = 1; k <= StatSetCount; ++k) {
                file.MoveTo(895, Y);
                // Each vector is stroked at once, so the change of colour below affects only the
                // average line.
                file.LineToStroke(px(CouplingStatSets[k][re]), py(CouplingStatSets[k][re + 1]));
            }
            if (!MonochromeOutput) file.Line("0 1 0 setrgbcolor");
            const double a = Figures[0][h].Rms;
            file.MoveTo(px(1.1 * S * std::cos(a)), py(1.1 * S * std::sin(a)));
            file.LineToStroke(px(-1.1 * S * std::cos(a)), py(-1.1 * S * std::sin(a)));
            file.Line("grestore");
        }
    } else {
        file.Line("gsave");
        file.Line(colour);
        // Bars are inset by 12 units on each side. Ten bins of 140 units give bars 116 wide, the
        // first from 212 to 328 and the next from 352.
        const int w = RoundInt(1400.0 / B) - 24;
        for (int h = 0; h < 2; ++h) {
            if (h == 0 ? !ShowUpper : !ShowLower) continue;
            const Table<int, 1, MaxPositions>& bins = h == 0 ? UpperBins : LowerBins;
            const int peak = h == 0 ? UpperPeakCount : LowerPeakCount;
            const int base = h == 0 ? 1000 : 200;
            for (int i = 1; i <= B; ++i) {
                // A bar starts 6 units above the axis, so an empty bin would be filled upside down
                // between the axis and that line.
                if (bins[i] == 0) continue;
                const int L = RoundInt(1400.0 * (i - 1) / B) + 212, R = L + w;
                const int T = RoundInt(600.0 * bins[i] / peak) + base;
                file.Line("newpath");
                file.MoveTo(L, base + 6);
                file.LineTo(R, base + 6);
                file.LineTo(R, T);
                file.LineTo(L, T);
                file.Line("closepath fill");
            }
        }
        file.Line("grestore");
    }
    // 4. Title.
    show(400, ShowUpper ? 1695 : 895, Title());
    // 5. Captions.
    const int captionX = Kind == "JS" ? 350 : 400;
    for (int h = 0; h < 2; ++h) {
        const bool upper = h == 0;
        if (Kind != "CC" && (upper ? !ShowUpper : !ShowLower)) continue;
        const std::string c = HistogramCaption(upper, 2);
        // Local coupling has no captions, so nothing is written for it.
        if (!c.empty()) show(captionX, upper ? 905 : 105, c);
    }
    // 6. Labels.
    if (local) {
        for (int h = 0; h < 2; ++h) {
            if (h == 0 ? !ShowUpper : !ShowLower) continue;
            const bool summed = h == 0 ? DiffResSummed : SumResSummed;
            const std::string c = h == 0 ? (summed ? "CA" : "C") : (summed ? "KA" : "K");
            const std::string scale = Fit12(h == 0 ? UpperHMax : LowerHMax, FixedText(h == 0 ? UpperHMax : LowerHMax, 8, 6));
            const int dy = h == 0 ? 1000 : 0;
            show(0, 400 + dy, h == 0 ? "Difference coupling" : "Sum coupling");
            show(0, 295 + dy, c + " = {Re." + c + "} + i {Im." + c + "}");
            show(775, 625 + dy, "Im." + c + "  ");
            // Show continues where the previous string ended, so the scale follows the label
            // without a position of its own.
            file.Show(scale);
            show(1330, 225 + dy, "Re." + c);
            show(1330, 175 + dy, scale);
        }
    } else {
        for (int h = 0; h < 2; ++h) {
            const bool upper = h == 0;
            if (upper ? !ShowUpper : !ShowLower) continue;
            // The distance between the two histogram bases, 1000 and 200, so one set of
            // coordinates serves both halves.
            const int dy = upper ? 800 : 0;
            const double X = upper ? UpperFullScale : LowerFullScale;
            const bool isSigned = !upper && SignedLower();
            if (isSigned) {
                const std::string minus = Fit12(-X, Trim(FixedText(-X, 12, 6)));
                // EPS text cannot be measured here, so 25 units per character are assumed to end
                // the number near the frame's left edge at 200. Nine characters start at -25.
                show(200 - 25 * static_cast<int>(minus.size()), 150 + dy, minus);
            } else {
                show(175, 150 + dy, "0");
            }
            show(62, 837 + dy, "No. per bin");
            show(95, 788 + dy, StrInt(upper ? UpperPeakCount : LowerPeakCount, 4));
            show(1400, 150 + dy, Fit12(X, Figure(X)));
            if (OrbitKind(Kind)) show(1505, 105 + dy, "[m]");
            // No dy is needed, as this label belongs to the lower half, where dy is 0.
            if (!upper && BetaKind(Kind) && !TuneShifts()) show(1505, 105, "[rad]");
            if (Kind == "JS") {
                const bool summed = upper ? DiffResSummed : SumResSummed;
                show(1455, 105 + dy, std::string("Max ") + (upper ? (summed ? "|CA|" : "|C|") : (summed ? "|KA|" : "|K|")));
            }
        }
    }
    // 7. Summary column.
    file.Line("gsave");
    // The smaller font, 7 points after scaling, lasts until the closing grestore.
    file.Line("/Helvetica findfont 35 scalefont setfont");
    int y = ShowUpper ? 1495 : 695;
    show(1637, y, HeaderLine());
    y -= 50;
    show(1637, y, "No. of machines in sample" + StrInt(StatSetCount, 6));
    const std::string extra = ExtraCountLine();
    if (!extra.empty()) {
        y -= 50;
        show(1637, y, extra);
    }
    for (int h = 0; h < 2; ++h) {
        const bool upper = h == 0;
        if (Kind != "CC" && (upper ? !ShowUpper : !ShowLower)) continue;
        const std::array<std::string, 3> labels = SummaryLabels(upper, 2);
        const TFigures& f = Shown(upper);
        const double values[3] = {f.Max, f.Mean, f.Rms};
        for (int i = 0; i < 3; ++i) {
            // Each group starts at a fixed height beside its histogram, independent of the
            // header's y: the upper lines stand at 1200, 1150 and 1100, the lower at 400, 350 and
            // 300.
            const int ly = (upper ? 1200 : 400) - 50 * i;
            show(1637, ly, labels[i]);
            show(2105, ly, Fit12(values[i], Figure(values[i])));
        }
    }
    file.Line("grestore");
}

}  // namespace latticor
