// Helpers of the EPS tests: the file-test fixture with the graph store in the test's directory, Ghostscript
// runs that render an EPS file to PNG and to raw pixels, a reader of the stroked segments and shown texts of
// an EPS file, and the example ring analysed and stored as the Twiss window stores it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/FileTestSupport.h"

namespace latticor::testing {

// True when the Ghostscript interpreter "gs" can be run.
bool GhostscriptPresent();
#define SKIP_WITHOUT_GHOSTSCRIPT()                                                                 \
    do {                                                                                         \
        if (!::latticor::testing::GhostscriptPresent())                                          \
            GTEST_SKIP() << "Ghostscript (gs) is not installed; scripts/install-deps installs it"; \
    } while (0)

struct GsResult {
    int exitCode = -1;
    std::string output;  // standard output and error together
};
// Runs gs with the given arguments (each quoted for the shell).
GsResult RunGhostscript(const std::vector<std::string>& args);

// Renders an EPS file at 72 dots per inch cropped to its bounding box, so one pixel is one point.
GsResult RenderPng(const std::string& eps, const std::string& png);
struct Pixels {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // row by row from the top
    int NonWhite() const;
    // Pixels whose colour is within 40 per channel of (r, g, b).
    int Near(int r, int g, int b) const;
};
GsResult RenderPixels(const std::string& eps, const std::string& ppm, Pixels& out);
// Width and height from the header of a PNG file; false when it is not one.
bool PngSize(const std::string& png, int& width, int& height);

// A stroked "x y moveto" / "x y lineto stroke" pair of integer coordinates, with the colour and dash statements
// in force (gsave and grestore followed).
struct Segment {
    long long x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::string colour;  // "r g b" of setrgbcolor or "gray g" of setgray
    std::string dash;    // the operands of setdash
};
std::vector<Segment> StrokedSegments(const std::vector<std::string>& lines);
// The texts of the "(...) show" lines, unescaped.
std::vector<std::string> ShownTexts(const std::vector<std::string>& lines);
// "r g b" as EpsColourString writes it, without " setrgbcolor".
std::string RgbOf(std::uint32_t colour);

class EpsTest : public FileTest {
protected:
    // The example FODO ring with sector bends, read from examples/ and analysed as a ring: energy profile,
    // element matrices, periodic Twiss functions and dispersion.
    void AnalyseExampleRing();
    // Stores the present Twiss tables as the next graph of the Twiss family, as the plot windows do on opening
    // (count UnitCount + 1, the clip range given); returns the graph's number.
    int StoreTwissGraph(int clipFirst, int clipLast);
    int StoreTwissGraph() { return StoreTwissGraph(1, UnitCount); }

    // WriteGraphEps of a Twiss or dispersion window over the whole lattice with the current DisplayCode.
    int WriteWindowEps(const std::string& file, double upperVMax, double lowerVMax, int graphNumber, bool allGraphs,
                       bool showUpper, bool showLower, bool showDispersion, bool normalised = false);
};

}  // namespace latticor::testing
