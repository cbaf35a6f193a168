// Helpers of the EPS tests.
#include "EpsTestSupport.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <sys/wait.h>

#include "beam/EnergyProfile.h"
#include "beam/Kinematics.h"
#include "core/DrawingDefaults.h"
#include "core/Globals.h"
#include "core/GraphStore.h"
#include "eps/EpsPrimitives.h"
#include "eps/EpsWriter.h"
#include "optics/ElementMatrices.h"
#include "optics/TwissPropagation.h"

namespace latticor::testing {

namespace {

// Wraps an argument in single quotes, within which the shell expands nothing. A quote inside
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The crop makes the page the bounding box and 72 dots per inch makes one pixel one point, on
// which the size checks rest. Quiet mode keeps the output empty unless there is something to
// report.
const std::vector<std::string> RenderOptions = {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop", "-r72"};

}  // namespace

GsResult RunGhostscript(const std::vector<std::string>& args) {
    std::string cmd = "gs";
    for (const auto& a : args) cmd += " " + Quoted(a);
    // Both output streams go into one pipe, and the empty input keeps the interpreter from waiting
    // for commands.
    cmd += " 2>&1 </dev/null";
    GsResult r;
    std::FILE* p = ::popen(cmd.c_str(), "r");
    // The exit code is still -1 here, so a pipe that can't be opened reads as a failed run.
    if (!p) return r;
    char buf[4096];
    // The output is read to its end before pclose, because a child facing a full pipe would block
    // and never exit.
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    const int w = ::pclose(p);
    // A shell that does not find gs exits with 127, which GhostscriptPresent takes as absent; an
    // end by signal gives -1.
    r.exitCode = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
    return r;
}

bool GhostscriptPresent() {
    // The static keeps the answer, so gs is started for this question once per process.
    static const bool present = RunGhostscript({"--version"}).exitCode == 0;
    return present;
}

GsResult RenderPng(const std::string& eps, const std::string& png) {
    std::vector<std::string> args = RenderOptions;
    args.insert(args.end(), {"-sDEVICE=png16m", "-sOutputFile=" + png, eps});
    return RunGhostscript(args);
}

GsResult RenderPixels(const std::string& eps, const std::string& ppm, Pixels& out) {
    std::vector<std::string> args = RenderOptions;
    args.insert(args.end(), {"-sDEVICE=ppmraw", "-sOutputFile=" + ppm, eps});
    GsResult r = RunGhostscript(args);
    // Cleared before parsing, so every early return leaves a picture of 0 by 0 and not the
    // caller's old one.
    out = Pixels{};
    std::ifstream f(ppm, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // "P6", width, height, maximum, each after white space or comment lines, then the bytes.
    std::size_t p = 0;
    std::vector<std::string> fields;
    while (fields.size() < 4 && p < data.size()) {
        while (p < data.size() && std::isspace(static_cast<unsigned char>(data[p]))) ++p;
        if (p < data.size() && data[p] == '#') {
            while (p < data.size() && data[p] != '\n') ++p;
            // Back to the top, since more white space or another comment may follow before the
            // next field.
            continue;
        }
        std::size_t e = p;
        while (e < data.size() && !std::isspace(static_cast<unsigned char>(data[e]))) ++e;
        fields.push_back(data.substr(p, e - p));
        p = e;
    }
    if (fields.size() < 4 || fields[0] != "P6") return r;
    // Exactly one white space byte ends the header. Skipping more could eat pixel bytes that
    // happen to have the value of a space or line end.
    ++p;
    out.width = std::stoi(fields[1]);
    out.height = std::stoi(fields[2]);
    out.rgb.assign(data.begin() + static_cast<long>(p), data.end());
    // A truncated or overlong picture is discarded: 460 by 400 must give 552000 bytes.
    if (out.rgb.size() != static_cast<std::size_t>(out.width) * out.height * 3) out = Pixels{};
    return r;
}

int Pixels::NonWhite() const {
    int n = 0;
    // The bound k + 2 keeps the three reads of a pixel inside the data and ends at once when it is
    // empty.
    for (std::size_t k = 0; k + 2 < rgb.size(); k += 3)
        if (rgb[k] != 255 || rgb[k + 1] != 255 || rgb[k + 2] != 255) ++n;
    return n;
}

int Pixels::Near(int r, int g, int b) const {
    int n = 0;
    // The bytes are widened to int before the subtraction, so differences can be negative. For (0,
    // 0, 255) a pixel passes with red and green up to 40 and blue from 215.
    for (std::size_t k = 0; k + 2 < rgb.size(); k += 3)
        if (std::abs(rgb[k] - r) <= 40 && std::abs(rgb[k + 1] - g) <= 40 && std::abs(rgb[k + 2] - b) <= 40) ++n;
    return n;
}

bool PngSize(const std::string& png, int& width, int& height) {
    std::ifstream f(png, std::ios::binary);
    // These 24 bytes reach just to the end of the height; a shorter file fails the read and leaves
    // width and height untouched.
    unsigned char h[24] = {};
    if (!f.read(reinterpret_cast<char*>(h), sizeof h)) return false;
    const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!std::equal(signature, signature + 8, h) || std::string(h + 12, h + 16) != "IHDR") return false;
    // Big-endian, most significant byte first: 00 00 01 CC is 256 + 204 = 460.
    auto be = [&](int at) { return (h[at] << 24) | (h[at + 1] << 16) | (h[at + 2] << 8) | h[at + 3]; };
    width = be(16);
    height = be(20);
    return true;
}

// Walks the lines once with a stack of graphics states, so each segment gets the colour and dash
// in force where it is drawn. It knows just the statement forms tested below; paths of more than
// two points yield nothing.
std::vector<Segment> StrokedSegments(const std::vector<std::string>& lines) {
    struct State {
        std::string colour = "0 0 0", dash = "[] 0";
    };
    std::vector<State> stack{State{}};
    std::vector<Segment> out;
    auto endsWith = [](const std::string& s, const std::string& t) {
        return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
    };
    // Callers test the ending first, since the operator's length is cut off unchecked.
    auto operands = [](const std::string& s, const std::string& op) {
        std::string t = s.substr(0, s.size() - op.size());
        const std::size_t a = t.find_first_not_of(' ');
        return a == std::string::npos ? std::string() : t.substr(a);
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        // The copy is pushed before the other tests, so settings later on the same line change the
        // inner state only. The matching pop comes last in the loop, after any drawing on its
        // line.
        if (l.rfind("gsave", 0) == 0) stack.push_back(stack.back());
        if (endsWith(l, " setrgbcolor")) stack.back().colour = operands(l, " setrgbcolor");
        if (endsWith(l, " setgray")) stack.back().colour = "gray " + operands(l, " setgray");
        if (endsWith(l, " setdash")) stack.back().dash = operands(l, " setdash");
        if (endsWith(l, " moveto") && i + 1 < lines.size() && lines[i + 1].find(" lineto stroke") != std::string::npos) {
            Segment s;
            std::istringstream a(l), b(lines[i + 1]);
            // An x with a decimal point in the moveto stops the reading before y, and the pair is
            // passed over.
            if ((a >> s.x0 >> s.y0) && (b >> s.x1 >> s.y1)) {
                s.colour = stack.back().colour;
                s.dash = stack.back().dash;
                out.push_back(s);
            }
        }
        // The bottom state stays even when there are more grestores than gsaves, so back() has an
        // element to return.
        if (endsWith(l, "grestore") && stack.size() > 1) stack.pop_back();
    }
    return out;
}

std::vector<std::string> ShownTexts(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& l : lines) {
        // Seven characters is the shortest match, "() show", which yields an empty text.
        if (l.size() < 7 || l[0] != '(' || l.compare(l.size() - 6, 6, ") show") != 0) continue;
        const std::string body = l.substr(1, l.size() - 7);
        std::string t;
        for (std::size_t k = 0; k < body.size(); ++k) {
            // A backslash at the very end has nothing to escape and is kept as it is.
            if (body[k] != '\\' || k + 1 >= body.size()) {
                t += body[k];
            } else if (body[k + 1] >= '0' && body[k + 1] <= '7' && k + 3 < body.size()) {
                // Three octal digits make one character: \101 is 65, the letter A. The loop's own
                // increment then steps past the last digit.
                t += static_cast<char>(std::stoi(body.substr(k + 1, 3), nullptr, 8));
                k += 3;
            } else {
                t += body[++k];
            }
        }
        out.push_back(t);
    }
    return out;
}

std::string RgbOf(std::uint32_t colour) {
    // Cutting the operator off leaves the form in which StrokedSegments stores a colour, so the
    // two compare as strings.
    const std::string s = EpsColourString(colour);
    return s.substr(0, s.size() - std::string(" setrgbcolor").size());
}

// The steps share global state and run in dependency order: lattice, beam, energy profile,
// matrices, periodic solution, propagation. Success has a different status for each routine, so
// each is compared with its own value. A failed assertion leaves this function only, and the
// calling fixture goes on.
void EpsTest::AnalyseExampleRing() {
    int status = 0;
    ReadLatticeFile(std::string(LATTICOR_EXAMPLES) + "/fodo-ring.lat", status, false);
    ASSERT_EQ(status, 0);
    ASSERT_GT(UnitCount, 0);
    // The example carries no beam: a proton of 1 GeV, as the main window's defaults give it.
    RestMass = Settings.DefRestMass;
    ChargeState = Settings.DefChargeState;
    ParticleIndex = Settings.DefParticleIndex;
    IonName = Settings.DefIonName;
    // The first entry is the starting energy, so it is set before the kinematics and the energy
    // profile are worked out.
    KinEnergy[1] = Settings.DefKinEnergy;
    ParticleKinematics(KinEnergy[1], Momentum[1], true);
    ScanLatticeContents();
    EnergyProfile(status, true);
    ASSERT_EQ(status, ProfileDone);
    ElemMatrices(false);
    ClosedRing = true;
    WorkingWindow = "ring";
    double cosX = 0, cosZ = 0;
    PeriodicTwiss(cosX, cosZ);
    // The functions are carried through the units only once a periodic solution exists to start
    // from.
    ASSERT_TRUE(PeriodicSolution);
    PropagateTwiss(1, UnitCount, status);
    ASSERT_EQ(status, 1);
}

int EpsTest::StoreTwissGraph(int clipFirst, int clipLast) {
    // The counter is raised before storing and stays raised if storing fails. The first graph
    // becomes number 401 in the table and is returned as 1.
    const int k = ++TwissGraphCount;
    int status = 0;
    SaveTempGraph(status, 400, 400 + k, UnitCount + 1, clipFirst, clipLast, ElemHalfWidthDipole, ElemHalfWidthQuad,
                  ElemHalfWidthSext, ElemHalfWidthRF, ElemHalfWidthSolenoid, ElemHalfWidthThinLens,
                  ElemHalfWidthMonitor, ElemHalfWidthEBend, ElemHalfWidthEQuad, false);
    // EXPECT and not ASSERT, which can't be used in a function that returns a value.
    EXPECT_EQ(status, 1);
    return k;
}

// Sets no display code itself, so the caller has to choose the plot beforehand; the status comes
// back unchecked.
int EpsTest::WriteWindowEps(const std::string& file, double upperVMax, double lowerVMax, int graphNumber,
                            bool allGraphs, bool showUpper, bool showLower, bool showDispersion, bool normalised) {
    const double total = UnitLength[UnitCount + 1];
    int status = 0;
    WriteGraphEps(status, 1, UnitCount, upperVMax, lowerVMax, 0, 0, total, total, 0, 0, graphNumber, UnitCount,
                  allGraphs, false, file, normalised, showUpper, showLower, showDispersion, 10, 4);
    return status;
}

}  // namespace latticor::testing
