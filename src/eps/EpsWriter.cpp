// The EPS writer: file frame, bounding boxes, dispatch by display code and the stored-graph loop.
#include "eps/EpsWriter.h"

#include <cmath>

#include "core/Globals.h"
#include "core/GraphStore.h"
#include "core/NumberText.h"
#include "core/TempStore.h"
#include "eps/EpsFile.h"
#include "eps/EpsLossHistogram.h"
#include "eps/EpsProfilePlots.h"
#include "eps/EpsTuneDiagram.h"
#include "eps/EpsGeometry.h"
#include "eps/EpsLongTwiss.h"
#include "eps/EpsPhaseSpace.h"
#include "eps/EpsTwissPlots.h"
#include "platform/MessageBox.h"

namespace latticor {

namespace {

constexpr int StoredGraphsPerFamily = 25;

// True when code is one of the blank-separated two-character codes of list.
bool CodeIn(std::string_view code, std::string_view list) {
    for (std::size_t a = 0; a + 2 <= list.size(); a += 3)
        if (list.substr(a, 2) == code) return true;
    return false;
}

// The arguments of WriteGraphEps, handed to the body adapters.
struct TEpsRequest {
    int First, Last;
    double UpperVMax, LowerVMax, UpperVMin, LowerVMin, UpperHMax, LowerHMax, UpperHMin, LowerHMin;
    int GraphNumber, PositionCount;
    bool AllGraphs, Wall, Normalised, ShowUpper, ShowLower, ShowDispersion;
    int HorzGridIntervals, VertGridIntervals;
};

using TEpsBody = void (*)(int& status, TEpsFile& file, const TEpsRequest& r);

// The bodies written so far, by display code. A code with a bounding box but no entry here has no EPS
// drawing and is refused.
struct TBodyEntry {
    std::string_view Codes;
    TEpsBody Body;
};
const TBodyEntry Bodies[] = {
    {"GT GZ GB",
     [](int& status, TEpsFile& file, const TEpsRequest& r) {
         EpsTwissPlot(status, file, r.First, r.UpperVMax, r.LowerVMax, r.Last, r.GraphNumber, r.PositionCount,
                      r.HorzGridIntervals, r.VertGridIntervals, r.AllGraphs, r.ShowUpper, r.ShowLower,
                      r.ShowDispersion);
     }},
    {"DC",
     [](int& status, TEpsFile& file, const TEpsRequest& r) {
         EpsDispersionPlot(status, file, r.First, r.UpperVMax, r.LowerVMax, r.Last, r.GraphNumber,
                           r.PositionCount, r.HorzGridIntervals, r.VertGridIntervals, r.AllGraphs, r.ShowUpper,
                           r.ShowLower, r.Normalised);
     }},
    {"GH GK GO GE E5 E6 E7 E8 E9",
     [](int& status, TEpsFile& file, const TEpsRequest& r) {
         EpsProfilePlot(status, file, r.First, r.UpperVMax, r.LowerVMax, r.Last, r.GraphNumber, r.PositionCount,
                        r.HorzGridIntervals, r.VertGridIntervals, r.AllGraphs, r.Wall, r.ShowUpper, r.ShowLower,
                        r.Normalised);
     }},
    {"L1",
     [](int& status, TEpsFile& file, const TEpsRequest& r) {
         EpsLossHistogram(status, file, r.PositionCount, r.UpperVMax, r.UpperHMax, r.HorzGridIntervals,
                          r.VertGridIntervals, r.ShowUpper, r.ShowLower);
     }},
    // The tune diagram passes its chart limits in the vertical places and its highest order as the graph number.
    {"GQ",
     [](int& status, TEpsFile& file, const TEpsRequest& r) {
         EpsTuneDiagram(status, file, r.GraphNumber, r.UpperVMax, r.LowerVMax, r.UpperVMin, r.LowerVMin,
                        r.HorzGridIntervals, r.VertGridIntervals);
     }},
    // The longitudinal Twiss window passes its box scales in the vertical minima and horizontal limits, the
    // chosen position as the last one and the phase-space kind in the three view flags.
    {"GL",
     [](int& status, TEpsFile& file, const TEpsRequest& r) {
         const int selector = r.ShowLower ? 2 : r.ShowDispersion ? 3 : 1;
         EpsLongTwissPlot(status, file, r.UpperVMax, r.UpperVMin, r.LowerVMin, r.UpperHMax, r.LowerHMax,
                          r.UpperHMin, r.LowerHMin, r.Last, r.GraphNumber, r.HorzGridIntervals,
                          r.VertGridIntervals, selector, r.AllGraphs);
     }},
    // The geometry window passes its view in the general slots: azimuth and elevation as the vertical minima,
    // the field, OffsetX, OffsetY and CentreZ as the horizontal limits, the grid in the upper-graph flag, the
    // wire choice in the normalised flag and track mode in the wall flag.
    {"G1 G2 G3 G4",
     [](int& status, TEpsFile& file, const TEpsRequest& r) {
         EpsGeometryPlot(status, file, r.Normalised, r.UpperVMin, r.LowerVMin, r.UpperHMax, r.LowerHMax, r.UpperHMin,
                         r.LowerHMin, r.ShowUpper, r.First, r.Last, r.GraphNumber, r.PositionCount,
                         r.HorzGridIntervals, r.AllGraphs, r.Wall);
     }},
    // The pair plots pass the left and right graphs in the upper and lower places; the tune window its own
    // lower tune ends as the vertical minima, the coupling window its fit-vector switch in the wall place.
    {"DP GI GC QP JR JS FJ",
     [](int& status, TEpsFile& file, const TEpsRequest& r) {
         EpsPhaseSpacePlot(status, file, r.UpperVMax, r.LowerVMax, r.UpperVMin, r.LowerVMin, r.UpperHMax,
                           r.LowerHMax, r.GraphNumber, r.HorzGridIntervals, r.VertGridIntervals, r.AllGraphs,
                           r.ShowUpper, r.ShowLower, r.Normalised, r.Wall);
     }},
    // The distribution and map windows pass the map-point count as the last position, the position as the
    // graph number and the particle count as the position count.
    {"D2 D3 PM PN AP",
     [](int&, TEpsFile& file, const TEpsRequest& r) {
         EpsDistributionPlot(file, r.Last, r.UpperVMax, r.LowerVMax, r.UpperHMax, r.LowerHMax, r.GraphNumber,
                             r.PositionCount, r.HorzGridIntervals, r.VertGridIntervals, r.ShowUpper, r.ShowLower,
                             r.Normalised, r.Wall);
         // A separatrix search passes -999 particles and its clip range as the first and last positions.
         if (r.PositionCount == -999)
             EpsSeparatrixPoints(file, r.First, r.Last, r.UpperVMax, r.LowerVMax, r.UpperHMax, r.LowerHMax,
                                 r.ShowUpper, r.ShowLower);
     }},
    // The envelope window passes its coupled beam shapes as the normalised switch and the elliptical occupancy
    // as the dispersion switch.
    {"D1 PO AR",
     [](int&, TEpsFile& file, const TEpsRequest& r) {
         EpsRealSpacePlot(file, r.Last, r.GraphNumber, r.UpperVMax, r.PositionCount, r.HorzGridIntervals, r.Wall,
                          r.Normalised, r.ShowDispersion);
     }},
};

TEpsBody BodyOf(std::string_view code) {
    for (const TBodyEntry& e : Bodies)
        if (CodeIn(code, e.Codes)) return e.Body;
    return nullptr;
}

}  // namespace

std::optional<std::string> EpsBoundingBoxLine(std::string_view code, bool showUpper, bool showLower,
                                              bool showDispersion) {
    // One of the two graphs alone, else both (also when a window passes neither).
    auto byGraphs = [&](const char* upper, const char* lower, const char* both) {
        if (showUpper && !showLower) return std::string(upper);
        if (showLower && !showUpper) return std::string(lower);
        return std::string(both);
    };
    if (CodeIn(code, "DP GI FJ JS JR GC D2 D3 GJ PM PN AP EA FA EJ QP"))
        return byGraphs("%%BoundingBox:  60 390 290 630", "%%BoundingBox: 290 390 520 630",
                        "%%BoundingBox:  60 390 520 630");
    if (CodeIn(code, "G1 G2 G3 G4 PO D1 AR")) return "%%BoundingBox: 0 380 540 830";
    if (code == "GQ") return "%%BoundingBox: 20 80 560 570";
    if (CodeIn(code, "GT GZ GB"))
        return showDispersion ? "%%BoundingBox: 60 370 520 820" : "%%BoundingBox: 60 550 520 820";
    if (code == "GL") return "%%BoundingBox: 60 370 520 820";
    if (CodeIn(code, "DC GH GO GK GE L1 E5 E6 E7 E8 E9 TS CS ES BS"))
        return byGraphs("%%BoundingBox: 60 590 520 790", "%%BoundingBox: 60 390 520 590",
                        "%%BoundingBox: 60 390 520 790");
    return std::nullopt;
}

namespace {

// Whether every graph the body of code draws has a positive, finite full scale to divide by.
bool FullScalesUsable(std::string_view code, const TEpsRequest& r) {
    auto usable = [](double v) { return v > 0 && std::isfinite(v); };
    const bool neither = !r.ShowUpper && !r.ShowLower;
    const bool upper = r.ShowUpper || neither, lower = r.ShowLower || neither;
    if (CodeIn(code, "GT GZ GB")) return usable(r.UpperVMax) && (!r.ShowDispersion || usable(r.LowerVMax));
    if (code == "DC") return (!r.ShowUpper || usable(r.UpperVMax)) && (!r.ShowLower || usable(r.LowerVMax));
    if (CodeIn(code, "GH GK GO GE")) return (!r.ShowUpper || usable(r.UpperVMax)) && (!r.ShowLower || usable(r.LowerVMax));
    if (CodeIn(code, "E5 E6 E7 E8 E9")) return usable(r.UpperVMax) && (!r.ShowLower || usable(r.LowerVMax));
    if (code == "L1") return (upper || lower) && usable(r.UpperVMax) && usable(r.UpperHMax);
    return true;
}

}  // namespace

void WriteGraphEps(int& status, int first, int last, double upperVMax, double lowerVMax, double upperVMin,
                   double lowerVMin, double upperHMax, double lowerHMax, double upperHMin, double lowerHMin,
                   int graphNumber, int positionCount, bool allGraphs, bool wall, const std::string& fileName,
                   bool normalised, bool showUpper, bool showLower, bool showDispersion, int horzGridIntervals,
                   int vertGridIntervals) {
    const std::string_view code = DisplayCode.view();
    const std::optional<std::string> box = EpsBoundingBoxLine(code, showUpper, showLower, showDispersion);
    const TEpsBody body = BodyOf(code);
    if (!box || !body) {
        status = EpsNoRoutine;
        return;
    }
    TEpsFile file;
    file.Line("%!PS-Adobe-2.0 EPSF-2.0");
    file.Line(*box);
    file.Line("%%Title: LATTICOR Lattice Design");
    const std::string lattice = EpsCommentText(TrimRight(LatticeName.view()));
    file.Line(lattice.empty() ? "%%Creator: Latticor" : "%%Creator: Latticor, lattice " + lattice);
    file.Line("%%Version: " + StrFixed(4, 0, 2));
    file.Line("%%CreationDate: " + EpsCommentText(RunDate.view()));
    file.Line("%%EndComments");
    file.Line("%%EndProlog");
    for (const char* s : {"newpath", "70 400 translate", "0.2 0.2 scale", "4 setlinewidth",
                          "/Helvetica findfont 50 scalefont setfont"})
        file.Line(s);

    const TEpsRequest request{.First = first,
                              .Last = last,
                              .UpperVMax = upperVMax,
                              .LowerVMax = lowerVMax,
                              .UpperVMin = upperVMin,
                              .LowerVMin = lowerVMin,
                              .UpperHMax = upperHMax,
                              .LowerHMax = lowerHMax,
                              .UpperHMin = upperHMin,
                              .LowerHMin = lowerHMin,
                              .GraphNumber = graphNumber,
                              .PositionCount = positionCount,
                              .AllGraphs = allGraphs,
                              .Wall = wall,
                              .Normalised = normalised,
                              .ShowUpper = showUpper,
                              .ShowLower = showLower,
                              .ShowDispersion = showDispersion,
                              .HorzGridIntervals = horzGridIntervals,
                              .VertGridIntervals = vertGridIntervals};
    if (!FullScalesUsable(code, request)) {
        status = EpsZeroFullScale;
        return;
    }
    const long long headerLines = file.LineCount();
    int bodyStatus = 0;
    body(bodyStatus, file, request);
    if (bodyStatus != 0 && bodyStatus != EpsGraphsLeftOut) {
        status = EpsGraphUnreadable;
        return;
    }
    // A plot of which the body drew nothing is not a written plot.
    if (file.LineCount() == headerLines) {
        status = EpsNoRoutine;
        return;
    }
    file.Line("showpage");
    file.Line("%%EOF");
    const int e = file.WriteTo(fileName);
    status = e != 0 ? EpsFileFailure(e) : bodyStatus == EpsGraphsLeftOut ? EpsGraphsLeftOut : EpsWritten;
}

void ReportEpsResult(int result, std::string_view otherText) {
    if (result == EpsWritten) return;
    const bool known = (result >= EpsGraphUnreadable && result <= EpsGraphsLeftOut) || result < 0;
    MessageBox(known ? EpsResultText(result) : std::string(otherText), "ERROR", MB_OK | MB_ICONERROR);
}

void EpsStoredGraphLoop(int& status, int family, int graphNumber, bool allGraphs, bool replaceHalfWidths,
                        const std::function<void(const TStoredGraph&)>& draw) {
    status = 0;
    const int from = allGraphs ? 1 : graphNumber;
    for (int k = from; k <= graphNumber; ++k) {
        TStoredGraph g;
        g.Number = k;
        g.FirstOfLoop = k == from;
        int read = 0;
        double* hw = g.HalfWidths;
        if (k < 1 || k > StoredGraphsPerFamily) {
            // Another family's file lies beyond the 25 graphs of this one.
            ReportStoreFailure(StoreCodeOutOfRange, read);
        } else if (replaceHalfWidths) {
            LoadTempGraph(read, family, family + k, 0, g.Count, g.ClipFirst, g.ClipLast, ElemHalfWidthDipole,
                          ElemHalfWidthQuad, ElemHalfWidthSext, ElemHalfWidthRF, ElemHalfWidthSolenoid,
                          ElemHalfWidthThinLens, ElemHalfWidthMonitor, ElemHalfWidthEBend, ElemHalfWidthEQuad,
                          g.Flag, 1);
            const double current[9] = {ElemHalfWidthDipole,   ElemHalfWidthQuad,     ElemHalfWidthSext,
                                       ElemHalfWidthRF,       ElemHalfWidthSolenoid, ElemHalfWidthThinLens,
                                       ElemHalfWidthMonitor,  ElemHalfWidthEBend,    ElemHalfWidthEQuad};
            for (int j = 0; j < 9; ++j) hw[j] = current[j];
        } else {
            LoadTempGraph(read, family, family + k, 0, g.Count, g.ClipFirst, g.ClipLast, hw[0], hw[1], hw[2], hw[3],
                          hw[4], hw[5], hw[6], hw[7], hw[8], g.Flag, 1);
        }
        g.Read = read == StatusStoreOk;
        if (!g.Read) status = read;
        draw(g);
    }
}

}  // namespace latticor
