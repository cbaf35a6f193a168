// Summary boxes of the data tables.
#include "datasheet/SummaryBoxes.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "beam/Kinematics.h"
#include "core/DrawingTools.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "core/ShellServices.h"
#include "datasheet/CellTexts.h"
#include "datasheet/SheetGeometry.h"
#include "optics/ArrayStatistics.h"
#include "optics/Chromaticity.h"
#include "optics/Survey.h"
#include "platform/Canvas.h"

namespace latticor {

namespace {

// Writes the summary boxes of the data tables, on the screen or on a printed page.
// LayoutSummaryBox fills the rectangles of sixteen lines in three columns, and the painters place
// their texts there through Put and Row, taking the results from shared state. The same painters
// can run inside SummaryLinesUsed, where Put notes the line number instead of drawing; that count
// can then size the frame in PaintSummaryFrame. On the screen the frame has to be painted before
// the texts, because its filled rectangle would cover them.
constexpr double TwoPi = 2 * 3.14159265358979323846;

enum TAlign { Left, Centre, Right };

// While a box's lines are counted: the last line written so far, else null.
int* linesUsed = nullptr;

void Put(TCanvas& canvas, const TSummaryLines& lines, int line, int column, const std::string& text,
         TAlign align = Left) {
    // An empty text is dropped before it is counted, so a line whose parts are all empty does not
    // lengthen the box.
    if (text.empty()) return;
    if (linesUsed) {
        *linesUsed = std::max(*linesUsed, line);
        // Returning here keeps the canvas untouched during a count, so painters can be run for
        // their line numbers alone.
        return;
    }
    TRect r = lines[column][line];
    const unsigned h = align == Centre ? DT_CENTER : align == Right ? DT_RIGHT : DT_LEFT;
    // DT_VCENTER takes effect only together with DT_SINGLELINE, so the two flags belong together.
    canvas.DrawText(text, r, h | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// A number and its form in a field of characters.
struct TNumberText {
    // The value is kept beside its text, because a text that proves too wide for its rectangle is
    // formed again from the number.
    double Value;
    std::string Text;
};

TNumberText Fx(double x, int w, int d) { return {x, StrFixedFit(x, w, d)}; }

// A text followed by a number, the number in the form that the line's box shows whole in the canvas's font.
void Put(TCanvas& canvas, const TSummaryLines& lines, int line, int column, const std::string& text,
         const TNumberText& number, TAlign align = Left) {
    // The rectangle is read even while lines are counted, so lines must be a valid table then as
    // well, though its contents do not matter.
    const int room = lines[column][line].Width();
    // The blanks at the start of a text that is not left-aligned may fall outside the box; its characters may not.
    const auto shows = [&](std::string_view s) {
        const std::string whole = text + std::string(s);
        // During a count every form passes without being measured. Otherwise label and number are
        // measured together, as they are drawn as one string.
        return linesUsed || canvas.TextWidth(align == Left ? whole : TrimLeft(whole)) <= room;
    };
    // FitNumber is given the test and returns the form to draw; the result goes through the plain
    // Put, which either counts or draws it.
    Put(canvas, lines, line, column, text + FitNumber(number.Value, number.Text, shows), align);
}

// A line of label, unit (right-aligned) and value (right-aligned, ending inside the box's frame).
void Row(TCanvas& canvas, const TSummaryLines& lines, int line, const std::string& label, const std::string& unit,
         const std::string& value, TAlign unitAlign = Right) {
    // The parts are independent: an empty unit or value is skipped and the label still appears.
    Put(canvas, lines, line, 1, label);
    Put(canvas, lines, line, 2, unit, unitAlign);
    Put(canvas, lines, line, 3, value, Right);
}

void Row(TCanvas& canvas, const TSummaryLines& lines, int line, const std::string& label, const std::string& unit,
         const TNumberText& value, TAlign unitAlign = Right) {
    Put(canvas, lines, line, 1, label);
    Put(canvas, lines, line, 2, unit, unitAlign);
    // The number goes through the fitting Put with no text before it, so the whole value column is
    // available to it.
    Put(canvas, lines, line, 3, "", value, Right);
}

// Used as an index, N() + 1 is the position after the last unit, where UnitLength, MuX and MuZ are
// read for the whole line.
int N() { return UnitCount; }

std::string OrbitTitle() {
    // The orbit comes from a status flag and the space charge from its own switch, which gives
    // four titles.
    if (StatusFlags[OffAxisOrbitValid])
        return IncoherentSpaceChargeOn ? "OFF-AXIS WITH INCOH. SPACE CHARGE" : "OFF-AXIS ORBIT";
    return IncoherentSpaceChargeOn ? "CENTRAL ORBIT WITH INCOH. SPACE CHARGE" : "CENTRAL ORBIT";
}

// Phase-advance differences of the orbit in use from the central orbit, and its dp/p.
void ChromaticTerms(double& dmux, double& dmuz, double& d) {
    // Entry 1 of OffAxisOrbits serves as the central orbit and the entry at OffAxisCurrent is the
    // one in use. The phases are in radians. Callers divide by d, so the orbit in use needs a dp/p
    // other than zero.
    const TOrbitRecord& c = OffAxisOrbits[OffAxisCurrent];
    dmux = c.PhaseX - OffAxisOrbits[1].PhaseX;
    dmuz = c.PhaseZ - OffAxisOrbits[1].PhaseZ;
    d = c.DpP;
}

void PhaseAdvanceLines(TCanvas& canvas, const TSummaryLines& lines) {
    // TuneX and TuneZ are shown here as phase advances in radians, while PaintRingSummary shows
    // the same variables as tunes. Their unit thus depends on the kind of calculation that filled
    // them, and a painter must match it.
    Row(canvas, lines, 4, "Horizontal phase advance", "[rad] = ", Fx(TuneX, 17, 6));
    Row(canvas, lines, 5, "Vertical phase advance", "[rad] = ", Fx(TuneZ, 17, 6));
    Row(canvas, lines, 6, "Horizontal chromaticity", "dmux/dp/p = ", Fx(ChromX, 17, 3));
    Row(canvas, lines, 7, "Vertical chromaticity", "dmuz/dp/p = ", Fx(ChromZ, 17, 3));
}

// Both conditions are needed: a closed ring seen in another working window is labelled as a line.
bool RingForm() { return ClosedRing && WorkingWindow == "ring"; }

}  // namespace

int SummaryLinesUsed(const std::function<void()>& paint) {
    int used = 0;
    // The shared pointer refers to a local variable, so it must be cleared before this function
    // returns. Calls must not be nested, because the inner one would clear the pointer and the
    // rest of the outer painter would draw.
    linesUsed = &used;
    try {
        paint();
    } catch (...) {
        // Without this reset a painter that throws would leave the pointer dangling, and the next
        // Put would write through it instead of drawing.
        linesUsed = nullptr;
        throw;
    }
    linesUsed = nullptr;
    return used;
}

void PaintSummaryFrame(TCanvas& canvas, int target, bool selected, int lines) {
    if (target == 2) {
        const int R = TableRowCount(TableId) - TopRow;
        // The last table row stands in screen row R + 1, so two empty rows separate it from the
        // frame. With 40 rows and TopRow 21, R is 19, the last row is screen row 20 and the frame
        // starts at row 23, the first row that InSummaryBox accepts.
        const int top = (R + 3) * ScreenUnit20;
        canvas.Brush().Assign(selected ? NavyBrush : WhiteBrush);
        canvas.Pen().Assign(RedPen);
        canvas.Rectangle(ScreenUnit100, top, ScreenUnit500 + ScreenUnit100,
                         top + std::clamp(lines, 1, 16) * ScreenUnit20 + ScreenUnit4);
    } else {
        // On paper the frame encloses the first title line alone, and the clear brush leaves its
        // inside unfilled.
        canvas.Brush().SetStyle(bsClear);
        canvas.Pen().Assign(BlackPen2);
        canvas.Rectangle(PrntLeft + PrntLen10, PrntTop, PrntLeft + 9 * PrntLen10, PrntTop + 2 * PrntLen1);
    }
}

void LayoutSummaryBox(TSummaryLines& lines, int target) {
    if (target == 2) {
        const int rows = TableRowCount(TableId);
        // When the table runs on past the window, lines keeps whatever it held before, so the
        // painters must not draw from it in that case.
        if (TopRow + VisibleRows < rows) return;
        const int R = rows - TopRow;
        const int u20 = ScreenUnit20;
        for (int i = 1; i <= 16; ++i) {
            const int top = (R + 2 + i) * u20;
            if (i <= 2) {
                // In the title lines each column spans the whole box, so a centred text in column
                // 1 is centred on the box.
                for (int c = 1; c <= 3; ++c)
                    lines[c][i] = {ScreenUnit100 + ScreenUnit10, top, 3 * ScreenUnit200 - ScreenUnit10, top + u20};
            } else {
                // A label may run on under the unit column, whose text stands at its right.
                lines[1][i] = {ScreenUnit100 + ScreenUnit10, top, ScreenUnit500 - ScreenUnit25, top + u20};
                // A left-aligned text in this column starts in the middle of the label's
                // rectangle, so it needs a short label beside it.
                lines[2][i] = {ScreenUnit200 + ScreenUnit100, top, ScreenUnit500 - ScreenUnit25, top + u20};
                // The values end inside the frame, whatever the width of their font on this screen.
                lines[3][i] = {ScreenUnit500 - ScreenUnit25, top, ScreenUnit500 + ScreenUnit100 - ScreenUnit10,
                               top + u20};
            }
        }
    } else {
        const int L = PrntLeft, T = PrntTop, W10 = PrntLen10, W1 = PrntLen1;
        for (int i = 1; i <= 16; ++i) {
            // This is the same line pitch as LayoutPrintRow uses, two hundredths of the width, so
            // summary line i stands at the height of printed line i.
            const int top = T + (2 * i - 2) * W1;
            if (i <= 2) {
                for (int c = 1; c <= 3; ++c) lines[c][i] = {L + W10, top, L + 9 * W10, top + 2 * W1};
            } else {
                lines[1][i] = {L + W10, top, L + 4 * W10, top + 2 * W1};
                lines[2][i] = {L + 3 * W10, top, L + 6 * W10, top + 2 * W1};
                // The values stop a quarter of a tenth before the right edge that the titles and
                // the frame use.
                lines[3][i] = {L + 6 * W10, top, L + 9 * W10 - W10 / 4, top + 2 * W1};
            }
        }
    }
}

void PaintRingSummary(TCanvas& canvas, const TSummaryLines& lines) {
    // The keeper has to be a named variable: it then lives until the painter returns and spans the
    // call of MomentumCompaction, whereas an unnamed temporary would end on this line.
    const TBeamScalarsKeeper keep;
    Put(canvas, lines, 1, 1, OrbitTitle(), Centre);
    Put(canvas, lines, 2, 1, "Circular machine", Centre);
    Row(canvas, lines, 3, "Circumference", "[m] = ", Fx(UnitLength[N() + 1], 17, 4));
    Row(canvas, lines, 4, "Horizontal tune", "Qx = ", Fx(TuneX, 17, 6));
    Row(canvas, lines, 5, "Vertical tune", "Qz = ", Fx(TuneZ, 17, 6));
    Row(canvas, lines, 6, "Horizontal chromaticity", "dQx/dp/p = ", Fx(ChromX, 17, 3));
    Row(canvas, lines, 7, "Vertical chromaticity", "dQz/dp/p = ", Fx(ChromZ, 17, 3));
    // The sign carries the case: a positive result is shown as the transition gamma itself, zero
    // means infinite and a negative one imaginary.
    const double gamma = MomentumCompaction();
    if (gamma > 0)
        Row(canvas, lines, 8, "Gamma transition", "gamma tr = ", Fx(gamma, 17, 5));
    else
        Put(canvas, lines, 8, 1, gamma == 0 ? "Gamma transition is Infinite" : "Gamma transition is Imaginary");
    if (StatusFlags[OffAxisOrbitValid]) {
        double dmux, dmuz, d;
        ChromaticTerms(dmux, dmuz, d);
        Put(canvas, lines, 10, 1, "Chromaticity wrt central orbit");
        // Dividing the phase difference by two pi turns it into a tune difference. A dmux of
        // -0.12566 rad at a dp/p of 0.01 gives -2.000.
        Row(canvas, lines, 11, "Hor. chrom. wrt central orbit", "(Qx-Qo)/dp/p = ", Fx(dmux / (TwoPi * d), 17, 3));
        Row(canvas, lines, 12, "Ver. chrom. wrt central orbit", "(Qz-Qo)/dp/p = ", Fx(dmuz / (TwoPi * d), 17, 3));
        if (IncoherentSpaceChargeOn) {
            Put(canvas, lines, 13, 1, "(Make sure space charge is", Right);
            Put(canvas, lines, 13, 2, " applied on both orbits)");
        }
    }
}

void PaintMatchedSectionSummary(TCanvas& canvas, const TSummaryLines& lines) {
    Put(canvas, lines, 1, 1, OrbitTitle(), Centre);
    Put(canvas, lines, 2, 1, "Matched section", Centre);
    Row(canvas, lines, 3, "Length of beam line", "[m] = ", Fx(UnitLength[N() + 1], 17, 4));
    PhaseAdvanceLines(canvas, lines);
    const double k = RepeatsForRing;
    if (k > 0) {
        // The phase advance of one period, in radians, is multiplied by the number of periods and
        // turned into a tune: 8 periods of 1.5708 rad give Qx = 2. The chromaticities below need
        // the same division, as they belong to phase advances here.
        const double qx = k * MuX[N() + 1] / TwoPi, qz = k * MuZ[N() + 1] / TwoPi;
        const double cx = k * ChromX / TwoPi, cz = k * ChromZ / TwoPi;
        // The decimals are chosen for a field of 8 characters, as the number shares the unit
        // column with its label.
        auto fit = [](double v) { return Fx(v, 8, DecimalsToFit(8, 3, v)); };
        Put(canvas, lines, 9, 1, Fx(k, 4, 0).Text + " periods make a ring");
        Put(canvas, lines, 9, 2, "Qx =", fit(qx));
        Put(canvas, lines, 10, 2, "Qz =", fit(qz));
        Put(canvas, lines, 11, 2, "dQx/dp/p =", fit(cx));
        Put(canvas, lines, 12, 2, "dQz/dp/p =", fit(cz));
    }
}

void PaintTransferLineSummary(TCanvas& canvas, const TSummaryLines& lines) {
    Put(canvas, lines, 1, 1, OrbitTitle(), Centre);
    Put(canvas, lines, 2, 1, "Transfer line", Centre);
    Row(canvas, lines, 3, "Length of beam line", "[m] = ", Fx(UnitLength[N() + 1], 17, 4));
    // Phase advances need a lattice without scatterers, and the last block needs them switched on.
    // With scatterers present but switched off, the box therefore ends after the length.
    const bool noScatterers = !ScatterersPresent && !ScatterersOn;
    if (noScatterers) {
        PhaseAdvanceLines(canvas, lines);
        if (StatusFlags[OffAxisOrbitValid]) {
            double dmux, dmuz, d;
            ChromaticTerms(dmux, dmuz, d);
            Put(canvas, lines, 8, 1, "Chromaticity wrt central orbit", Centre);
            // There is no division by two pi, unlike in the ring box, because a line is described
            // by phase advances and not by tunes.
            Row(canvas, lines, 9, "Hor. chrom. wrt central orbit", "(mux-mux0)/dp/p = ", Fx(dmux / d, 17, 3));
            Row(canvas, lines, 10, "Ver. chrom. wrt central orbit", "(muz-muz0)/dp/p = ", Fx(dmuz / d, 17, 3));
            if (IncoherentSpaceChargeOn) {
                Put(canvas, lines, 11, 1, "(Make sure space charge is");
                Put(canvas, lines, 11, 2, " applied on both orbits)");
            }
        }
    }
    if (ScatterersOn) {
        Put(canvas, lines, 12, 1, "SCATTERERS IN BEAM", Centre);
        // These arrays are read one place further than UnitLength, at N() + 2; index 1 holds the
        // starting values that the envelope box shows.
        Row(canvas, lines, 13, "Last value of Hor. emittance", "[Pi mm mrad] = ", Fx(EmittanceX[N() + 2], 17, 3));
        Row(canvas, lines, 14, "Last value of Ver. emittance", "[Pi mm mrad] = ", Fx(EmittanceZ[N() + 2], 17, 3));
        Row(canvas, lines, 15, "Last value of Transmission eff.", "", Fx(Transmission[N() + 2], 17, 4));
        Row(canvas, lines, 16, "Last value of Av. dp/p loss", "", Fx(MomentumOffset[N() + 2], 17, 3));
    }
}

void PaintLongSummary(TCanvas& canvas, const TSummaryLines& lines) {
    // This keeper likewise has to outlive the TimeOfFlight call below.
    const TBeamScalarsKeeper keep;
    const bool ring = RingForm();
    Put(canvas, lines, 1, 1, "CENTRAL ORBIT LONG. TWISS", Centre);
    Put(canvas, lines, 2, 1, ring ? "Circular machine" : "Transfer line or Matched section", Centre);
    const TNumberText length = Fx(UnitLength[N() + 1], 17, 4);
    if (ring) {
        Row(canvas, lines, 3, "Circumference", "[m] = ", length);
        Row(canvas, lines, 4, "Synchrotron tune", "Qy = ", Fx(TuneY, 17, 4));
    } else {
        Row(canvas, lines, 3, "Length of line", "[m] = ", length);
        Row(canvas, lines, 4, "Synchrotron phase advance", "[rad] =", Fx(TuneY, 17, 4));
    }
    // A beam that stops in the lattice has no time of flight: the frequency lines then stay without values.
    double t = 0;
    bool timed = true;
    // Only the domain error is handled here; another exception leaves the painter, and
    // SummaryLinesUsed passes it on after resetting its state.
    try {
        t = TimeOfFlight(1, N());
    } catch (const std::domain_error&) {
        timed = false;
    }
    // With an empty form the label and unit are still written, so the box keeps its length when
    // there is no time.
    const TNumberText none{0, ""};
    if (ring) {
        // The time is in seconds. A turn of 2e-6 s gives a revolution frequency of 0.5 MHz, and
        // with a synchrotron tune of 0.01 a synchrotron frequency of 5 kHz.
        Row(canvas, lines, 5, "Synchrotron frequency", "[kHz] =", timed ? Fx(TuneY / (1000 * t), 17, 4) : none);
        Row(canvas, lines, 6, "Revolution frequency", "[MHz] =", timed ? Fx(1 / (1e6 * t), 17, 4) : none);
    } else {
        // TuneY is a phase advance in radians for a line, so dividing it by the transit time gives
        // an angular frequency directly.
        Row(canvas, lines, 5, "Synchrotron angular frequency", "[rad/s] =", timed ? Fx(TuneY / t, 17, 1) : none);
        Row(canvas, lines, 6, "Transit time", "[us] =", timed ? Fx(1e6 * t, 17, 4) : none);
    }
}

void PaintTengEdwardsSummary(TCanvas& canvas, const TSummaryLines& lines) {
    // This selects the wording alone. The chromaticities depend on the working window, so a
    // matched section, which is not closed, still gets them under its own labels.
    const bool ring = RingForm();
    Put(canvas, lines, 1, 1, ring ? "CENTRAL ORBIT - CIRCULAR MACHINE" : "CENTRAL ORBIT OF LINE", Centre);
    Put(canvas, lines, 2, 1, "TENG-EDWARDS (TWISS-STYLE) PARAMETERS", Centre);
    Row(canvas, lines, 4, ring ? "Circumference" : "Length of line", "[m] = ", Fx(UnitLength[N() + 1], 17, 4),
        Centre);
    Put(canvas, lines, 5, 1, ring ? "Teng-Edwards tunes:" : "Teng-Edwards phase advances:");
    Row(canvas, lines, 6, "Mode 1 quasi-horizontal", ring ? "Q1 = " : "[rad] =", Fx(TuneMode1, 17, 6), Centre);
    Row(canvas, lines, 7, "Mode 2 quasi-vertical", ring ? "Q2 = " : "[rad] =", Fx(TuneMode2, 17, 6), Centre);
    // The ring road leaves the modes' chromaticities (of their phase advances in a matched section); a line
    // has none.
    if (WorkingWindow != "ring") return;
    // A tune on an integer leaves the periodic dispersion, and with it the chromaticities, undefined.
    const auto row = [&](int line, const char* label, const char* unit, double c) {
        // The message goes through the Row for plain text, so it is not refitted as a number.
        if (ModeChromaticityFailed)
            Row(canvas, lines, line, label, unit, "   not calculated", Centre);
        else
            Row(canvas, lines, line, label, unit, Fx(c, 17, 3), Centre);
    };
    Put(canvas, lines, 9, 1, "Teng-Edwards chromaticities:");
    row(10, "Mode 1 quasi-horizontal", ring ? "dQ1/dp/p = " : "dmu1/dp/p = ", ChromX);
    row(11, "Mode 2 quasi-vertical", ring ? "dQ2/dp/p = " : "dmu2/dp/p = ", ChromZ);
}

void PaintClosedOrbitSummary(TCanvas& canvas, const TSummaryLines& lines) {
    const int n = N();
    double spanX, meanX, rmsX, spanZ, meanZ, rmsZ;
    // Table 33 draws its statistics from the pickups alone, the other tables from the whole orbit.
    // In both branches the mean comes first, because the rms deviation is taken about it.
    if (TableId == 33) {
        spanX = PickupSpan(1, n, true);
        meanX = PickupMean(1, n, true);
        rmsX = PickupRmsDev(1, n, true, meanX);
        spanZ = PickupSpan(1, n, false);
        meanZ = PickupMean(1, n, false);
        rmsZ = PickupRmsDev(1, n, false, meanZ);
    } else {
        spanX = PairArraySpan(OrbitX, 1, n, 1);
        meanX = PairArrayMean(OrbitX, 1, n, 1);
        rmsX = PairArrayRmsDev(OrbitX, 1, n, 1, meanX);
        spanZ = PairArraySpan(OrbitZ, 1, n, 1);
        meanZ = PairArrayMean(OrbitZ, 1, n, 1);
        rmsZ = PairArrayRmsDev(OrbitZ, 1, n, 1, meanZ);
    }
    Put(canvas, lines, 1, 1, "CLOSED ORBIT", Centre);
    if (TableId == 33) Put(canvas, lines, 2, 1, "RECORDED AT MONITORS ONLY", Centre);
    Row(canvas, lines, 3, "Max. horiz. pk-to-pk excursion", "[m] = ", Fx(spanX, 17, 6), Centre);
    Row(canvas, lines, 4, "Average horizontal excursion", "[m] = ", Fx(meanX, 17, 6), Centre);
    Row(canvas, lines, 5, "RMS horizontal excursion", "[m] = ", Fx(rmsX, 17, 6), Centre);
    Row(canvas, lines, 6, "Max. vert. pk-to-pk excursion", "[m] = ", Fx(spanZ, 17, 6), Centre);
    Row(canvas, lines, 7, "Average vertical excursion", "[m] = ", Fx(meanZ, 17, 6), Centre);
    Row(canvas, lines, 8, "RMS vertical excursion", "[m] = ", Fx(rmsZ, 17, 6), Centre);
}

void PaintTrackingSummary(TCanvas& canvas, const TSummaryLines& lines) {
    // The orbit arrays hold pairs, the position at 2s - 1 and the angle or momentum deviation at
    // 2s: a starting index of 3 reads elements 5 and 6.
    const int s = StartPosition;
    Put(canvas, lines, 1, 1, "TRAJECTORY", Centre);
    Put(canvas, lines, 2, 1, "6D SPACE", Centre);
    Row(canvas, lines, 3, "Starting index", "", StrInt(s, 5));
    Row(canvas, lines, 4, "Horizontal position", "[m] = ", Fx(OrbitX[2 * s - 1], 17, 5), Centre);
    Row(canvas, lines, 5, "Horizontal angle", "[rad] =", Fx(OrbitX[2 * s], 17, 6), Centre);
    Row(canvas, lines, 6, "Vertical position", "[m] = ", Fx(OrbitZ[2 * s - 1], 17, 5), Centre);
    Row(canvas, lines, 7, "Vertical angle", "[rad] =", Fx(OrbitZ[2 * s], 17, 6), Centre);
    Row(canvas, lines, 8, "Lead/lag, ds", "[m] = ", Fx(OrbitLong[2 * s - 1], 17, 5), Centre);
    Row(canvas, lines, 9, "Relative mom. deviation, dp/p", "[rad] =", Fx(OrbitLong[2 * s], 17, 6), Centre);
    if (MultiTurn)
        Row(canvas, lines, 10, "Multi-turn mode:", "# of turns plotted=" + StrInt(StoredTurns, 6),
            "start at # " + StrInt(FirstStoredTurn, 6), Left);
}

void PaintEnvelopeSummary(TCanvas& canvas, const TSummaryLines& lines) {
    Put(canvas, lines, 1, 1, BunchedBeam ? "TRANSVERSE AND LONGITUDNAL ENVELOPES" : "TRANSVERSE ENVELOPES", Centre);
    std::string basis;
    // A track in memory takes precedence, so an entry momentum offset is not mentioned when both
    // apply.
    if (EnvelopeOnTrack)
        basis = "Envelope is added to a track held in memory";
    else if (EnvelopeMomentumOffset[1] != 0)
        basis = "Envelope is added to an off-momentum orbit calculated with dispersion function";
    else
        basis = "Envelope is based on central orbit";
    Put(canvas, lines, 2, 1, basis, Centre);
    if (BunchedBeam) {
        Put(canvas, lines, 3, 1, "Envelope uses ", Right);
        Put(canvas, lines, 3, 2, "\"Bunched Twiss\" functions");
    } else if (CouplingElementsPresent || RotationPlanesPresent) {
        Put(canvas, lines, 3, 1, "Envelope uses ", Right);
        Put(canvas, lines, 3, 2, "\"Sigma\" matrices for coupling");
    } else {
        Put(canvas, lines, 3, 1, "Envelope ", Right);
        Put(canvas, lines, 3, 2, "uses Twiss functions");
    }
    Put(canvas, lines, 4, 1, "Starting parameters :");
    Put(canvas, lines, 5, 1, "Ex [Pi mm mrad]=", Fx(EmittanceX[1], 8, 3));
    Put(canvas, lines, 5, 2, "nsigmax =", Fx(SigmasX, 6, 3));
    Put(canvas, lines, 6, 1, "Ez [Pi mm mrad]=", Fx(EmittanceZ[1], 8, 3));
    Put(canvas, lines, 6, 2, "nsigmax =", Fx(SigmasZ, 6, 3));
    if (BunchedBeam) {
        Put(canvas, lines, 7, 1, "Ey [Pi mm mrad]=", Fx(EmittanceLong[1], 8, 2));
        Put(canvas, lines, 7, 2, "nsigmay =", Fx(SigmasLong, 6, 3));
    } else {
        Put(canvas, lines, 7, 1, "dp/p =", Fx(EnvelopeMomentumOffset[1], 6, 3));
        Put(canvas, lines, 7, 2, "fdp/p =", Fx(MomentumSpread[1], 6, 3));
    }
    Put(canvas, lines, 8, 1, MultiTurn ? "# of turns plotted =" + StrInt(StoredTurns, 7) : "Single transit");
    if (IncoherentSpaceChargeOn || CoherentSpaceChargeOn) Put(canvas, lines, 9, 1, "Including space charge");
    if (ScatterersPresent && ScatterersOn) Put(canvas, lines, 9, 2, "Scatterers in the beam");
}

void PaintSpaceChargeSummary(TCanvas& canvas, const TSummaryLines& lines) {
    // The phases come from entry 1, the central orbit, so they can stand beside the results with
    // space charge for comparison.
    const double mux = OffAxisOrbits[1].PhaseX, muz = OffAxisOrbits[1].PhaseZ;
    Put(canvas, lines, 11, 1, "Ex [Pi mm mrad]=", Fx(EmittanceX[1], 8, 3));
    if (ClosedRing)
        Put(canvas, lines, 11, 2, "Non-sp.ch.Qx =", Fx(mux / TwoPi, 12, 6));
    else
        Put(canvas, lines, 11, 2, "Non-sp.ch.mux =", Fx(mux, 12, 6));
    Put(canvas, lines, 12, 1, "Ez [Pi mm mrad]=", Fx(EmittanceZ[1], 8, 3));
    if (ClosedRing)
        Put(canvas, lines, 12, 2, "Non-sp.ch.Qz =", Fx(muz / TwoPi, 12, 6));
    else
        Put(canvas, lines, 12, 2, "Non-sp.ch.muz =", Fx(muz, 12, 6));
    std::string model;
    // The factors are compared exactly, so each has to be set from the same literal. With another
    // value the model stays empty, and Put leaves its place blank.
    if (SpChFormFactor == 1.0)
        model = "Uniform 2-D beam";
    else if (SpChFormFactor == 1.2)
        model = "Elliptic 2-D beam";
    else if (SpChFormFactor == 1.33)
        model = "Parabolic 2-D beam";
    else if (SpChFormFactor == 2.0)
        model = "Gaussian 2-D beam";
    Put(canvas, lines, 13, 1, model);
    Put(canvas, lines, 13, 2, "Full dp/p=", Fx(MomentumSpread[1], 8, 4));
    Put(canvas, lines, 13, 3, SpaceChargeImages ? "Images included" : "No images", Right);
    Put(canvas, lines, 14, 1, "Ibeam [A]=", Fx(BeamCurrent, 12, 6));
    Put(canvas, lines, 14, 2, IonName.str());
    Put(canvas, lines, 14, 3, SpaceChargeRFCage ? "RF cage" : "No RF cage", Right);
    Put(canvas, lines, 15, 1, "K.E./n [GeV]=", Fx(KinEnergy[1], 12, 6));
    Put(canvas, lines, 15, 2, "Charge state=" + StrInt(ChargeState, 4));
    if (SpaceChargeRFCage) Put(canvas, lines, 15, 3, RFCageScaled ? "RF-cage scaled" : "RF-cage  fixed", Right);
}

}  // namespace latticor
