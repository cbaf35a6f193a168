// The TRACE-3D reader: a line scanner that picks the title and the beam values the cavities need, finds every
// element entry NT=code with its values A(1) to A(5), and turns each into lattice units, from TRACE-3D's mm,
// degrees, gauss and signs to the program's m, rad, T and signs. The units are gathered first, joined where the
// writer split a unit into several elements (faces, rolls), and written only when the namelist ends and they
// all fit.
#include "exchange/LoadTr3D.h"

#include <cmath>
#include <map>
#include <numbers>
#include <utility>

#include "beam/EnergyProfile.h"
#include "beam/Kinematics.h"
#include "core/FaceFringe.h"
#include "core/FileNames.h"
#include "core/Globals.h"
#include "core/LatticeFile.h"
#include "core/NumberText.h"
#include "core/Reset.h"
#include "core/SeriesPropagation.h"
#include "core/TextFileIO.h"
#include "exchange/MadxStatements.h"

namespace latticor {

namespace {

constexpr double Deg = std::numbers::pi / 180;
constexpr int ValuesKept = 5;
// The writer gives a unit at most five elements (a rolled bend: rotation, edge, bend, edge, rotation): a file
// of the program's own with 5001 units holds no more elements than this before they are joined.
constexpr std::size_t MaxElementUnits = 5 * static_cast<std::size_t>(MaxUnits) + 5;

// One unit to be written: the fields the reader sets; every other field keeps the cleared row's value.
struct TReadUnit {
    std::string Name, Type;
    std::string Prefix;  // a made name's front ("U-3-"), to which the unit's position is appended once the
                         // units are placed; empty for the fixed names "NotSupported" and "Unrecognised"
    bool Named = false;  // Name is the comment name CMT(n) of the entry
    bool First = false;  // the first unit its entry made
    int Element = 0;     // n of the entry NT(n) that made the unit, 0 without one
    int Line = 0;        // the file line of the entry
    bool Normalised = true;
    double Length = 0, AngleX = 0, AngleZ = 0, QuadK = 0, SkewK = 0, ThinKL = 0, SolenoidK = 0, Voltage = 0,
           Phase = 0, Roll = 0, Edge1 = 0, Edge2 = 0, HalfGap = 0, Fringe = 0, FringeExit = 0, Modulation = 0;
    // HalfGap and the faces' fringe integrals Fringe (entry) and FringeExit hold the file's values, 0 for a face
    // without an EDGE; else the cleared row's stay.
    bool Gap = false;
    double CellAV = 0;  // kV: an RFQ cell's accelerating term A V, which the lattice row cannot hold
    int GroupCode = 0;
    // What joins an element to its neighbours: A(1) of a rotation or an edge [deg], the radius A(2) of a bend or
    // an edge [mm], an edge's full gap A(3) [mm] and fringe factor A(4).
    double A1 = 0, Rho = 0, EdgeGap = 0, EdgeK1 = 0;
    bool EntryFace = false, ExitFace = false;
    bool BeforeBend = false;  // an edge followed by a bend, to become its entrance face
    int MessageAt = -1;       // an edge's message, dropped once the edge is a bend's face

    bool Finite() const {
        for (double v : {Length, AngleX, AngleZ, QuadK, SkewK, ThinKL, SolenoidK, Voltage, Phase, Roll, Edge1, Edge2,
                         HalfGap, Fringe, FringeExit, Modulation, CellAV})
            if (!std::isfinite(v)) return false;
        return true;
    }
};

// An RFQ cell's vanes as the writer's comment line before the cell gives them: voltage [kV], aperture [m] and
// modulation.
struct TVanes {
    double Voltage = 0, Aperture = 0, Modulation = 0;
};

bool IsTokenChar(char c) {
    return c == '$' || c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 'E' || c == 'e';
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == ','; }

// Takes the value text off the front of rest: the blanks in front of it and the run of characters up to the next
// blank, comma or "=". An empty token when rest holds no more text.
std::string TakeToken(std::string& rest) {
    std::size_t a = 0;
    while (a < rest.size() && IsBlank(rest[a])) ++a;
    std::size_t b = a;
    while (b < rest.size() && !IsBlank(rest[b]) && rest[b] != '=') ++b;
    std::string token = rest.substr(a, b - a);
    rest.erase(0, b);
    return token;
}

// A number as Fortran writes it: with an exponent E or D (1.0D1 is 10); false, v unchanged, for a text that is
// no finite number as a whole (ValDouble refuses those).
bool ReadFortranReal(std::string token, double& v) {
    for (std::size_t k = 1; k < token.size(); ++k)
        if ((token[k] == 'D' || token[k] == 'd') && ((token[k - 1] >= '0' && token[k - 1] <= '9') || token[k - 1] == '.')) {
            token[k] = 'E';
            break;
        }
    int pos = 0;
    return ValDouble(token, v, pos);
}

// The number between the brackets that open at or after the blanks at a in s ("(   12)"), 0 when there is none;
// at moves past the closing bracket when there is one.
int BracketIndex(const std::string& s, std::size_t& at) {
    std::size_t a = at;
    while (a < s.size() && (s[a] == ' ' || s[a] == '\t')) ++a;
    if (a == s.size() || s[a] != '(') return 0;
    const std::size_t b = s.find(')', a);
    if (b == std::string::npos) return 0;
    long long n = 0;
    int pos = 0;
    at = b + 1;
    return ValInt(Trim(s.substr(a + 1, b - a - 1)), n, pos) && n > 0 && n <= 1000000000 ? static_cast<int>(n) : 0;
}

// Quoted texts (the comment names CMT='...') blanked, so that a name holding " NT" is never read as an entry.
// A doubled quote inside a text is a quote of the text, and keeps it open.
std::string WithoutQuotes(std::string s) {
    bool inside = false;
    for (char& c : s) {
        if (c == '\'') {
            inside = !inside;
            c = ' ';
        } else if (inside) {
            c = ' ';
        }
    }
    return s;
}

// Where the comment of a line starts: its first ";" outside quotes; npos without one.
std::size_t CommentStart(const std::string& s) {
    bool inside = false;
    for (std::size_t k = 0; k < s.size(); ++k) {
        if (s[k] == '\'') inside = !inside;
        else if (s[k] == ';' && !inside) return k;
    }
    return std::string::npos;
}

// The places where an entry "NT" starts in an upper-case line: at the line start or after a blank.
std::vector<std::size_t> EntryStarts(const std::string& s) {
    std::vector<std::size_t> at;
    for (std::size_t p = s.find("NT"); p != std::string::npos; p = s.find("NT", p + 2))
        if (p == 0 || s[p - 1] == ' ' || s[p - 1] == '\t') at.push_back(p);
    return at;
}

// Whether a line's code (upper case, trimmed) is no more than the mark that opens or ends a namelist with its
// group's name ("&DATA", "$DATA", "&END").
bool OnlyNamelistMark(std::string_view code) {
    if (code.empty() || (code[0] != '&' && code[0] != '$')) return false;
    for (char c : code.substr(1))
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// The unit kinds that a rotation on both sides rolls: those the writer writes so.
bool Rollable(const std::string& type) {
    return type == "QUADR" || type == "THINQ" || type == "SBEND" || type == "SKEWQ";
}

// The beam values of the namelist that the cavities need: ER, the rest energy, and W, the kinetic energy of the
// whole ion at the entrance [MeV], Q, the charge state, and FREQ [MHz]; NaN where the file does not give one.
struct TNamelistBeam {
    double ER = std::nan(""), W = std::nan(""), Q = std::nan(""), Freq = std::nan("");
    int WLine = 0;  // the line that gives W
};

class TReader {
public:
    std::vector<TReadUnit> Units;
    std::vector<std::string> Messages;
    std::string Title;
    bool HasTitle = false;
    bool Ended = false;  // the namelist has ended (&END, $END or a final "/")
    TNamelistBeam Beam;

    void Line(const std::string& line, int index) {
        lineNo_ = index + 1;
        // A comment runs from the first ";" outside quotes; a comment name may hold ";", "&" or "$".
        const std::size_t c = CommentStart(line);
        const std::string code = line.substr(0, c);
        if (c != std::string::npos) Comment(line.substr(c + 1));
        std::string text = WithoutQuotes(UpperCase(code));
        // A namelist mark: the line is the title when it is the first and holds more than the mark that opens
        // the namelist ("&DATA" alone names no lattice); the last mark on it opens or ends the namelist.
        const std::size_t mark = text.find_last_of("&$");
        if (mark != std::string::npos) {
            if (index == 0 && !OnlyNamelistMark(Trim(text))) {
                Title = line;
                HasTitle = true;
            }
            Ended = text.compare(mark + 1, 3, "END") == 0;
            return;
        }
        if (Trim(text).empty()) return;
        // A namelist may also end with a "/" after its last value.
        const std::string right = TrimRight(text);
        if (right.ends_with('/')) {
            text = right.substr(0, right.size() - 1);
            Ended = true;
        }
        CommentNames(code);
        BeamValues(text);
        const std::vector<std::size_t> starts = EntryStarts(text);
        for (std::size_t k = 0; k < starts.size(); ++k) {
            const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : text.size();
            Entry(text.substr(starts[k] + 2, end - starts[k] - 2));
        }
    }

    // After the last line: the comment names given to their units, the edges beside a bend made its faces and
    // a unit between two opposite rotations of its own name rolled, as the writer writes them; then the made
    // names numbered by the units' positions and the messages of the edges that became faces dropped.
    void Finish() {
        for (TReadUnit& u : Units) {
            const auto n = names_.find(u.Element);
            if (u.First && !u.Prefix.empty() && n != names_.end()) {
                u.Name = n->second;
                u.Named = true;
            }
        }
        Join();
        for (std::size_t k = 0; k < Units.size(); ++k)
            if (!Units[k].Named && !Units[k].Prefix.empty()) Units[k].Name = Units[k].Prefix + std::to_string(k + 1);
        std::erase_if(Messages, [](const std::string& m) { return m.empty(); });
    }

private:
    // ER=, W=, Q= and FREQ= of an upper-case line, each at the line start or after a blank or comma.
    void BeamValues(const std::string& text) {
        const std::pair<std::string_view, double*> keys[] = {
            {"ER", &Beam.ER}, {"W", &Beam.W}, {"Q", &Beam.Q}, {"FREQ", &Beam.Freq}};
        for (const auto& [key, value] : keys)
            for (std::size_t p = text.find(key); p != std::string::npos; p = text.find(key, p + 1)) {
                if (p > 0 && !IsBlank(text[p - 1])) continue;
                std::size_t e = p + key.size();
                while (e < text.size() && (text[e] == ' ' || text[e] == '\t')) ++e;
                if (e == text.size() || text[e] != '=') continue;
                std::string rest = text.substr(e + 1);
                const std::string token = TakeToken(rest);
                double v = 0;
                if (ReadFortranReal(token, v)) {
                    *value = v;
                    if (value == &Beam.W) Beam.WLine = lineNo_;
                } else {
                    Note(std::string(key) + " is no number (" + MadxShortText(token, 20) + "). It is not used.");
                }
            }
    }

    // The comment names CMT(n)='name' of a line: the text between the quotes, a doubled quote read as one, and
    // the blank that the writer puts on each side of a name taken off.
    void CommentNames(const std::string& code) {
        const std::string up = WithoutQuotes(UpperCase(code));
        for (std::size_t p = up.find("CMT"); p != std::string::npos; p = up.find("CMT", p + 3)) {
            if (p > 0 && !IsBlank(up[p - 1])) continue;
            std::size_t q = p + 3;
            const int element = BracketIndex(up, q);
            if (element == 0) continue;
            while (q < code.size() && (code[q] == ' ' || code[q] == '\t')) ++q;
            if (q == code.size() || code[q] != '=') continue;
            ++q;
            while (q < code.size() && (code[q] == ' ' || code[q] == '\t')) ++q;
            if (q == code.size() || code[q] != '\'') continue;
            std::string name;
            bool closed = false;
            for (++q; q < code.size(); ++q) {
                if (code[q] == '\'') {
                    if (q + 1 < code.size() && code[q + 1] == '\'') {
                        name += '\'';
                        ++q;
                        continue;
                    }
                    closed = true;
                    break;
                }
                name += code[q];
            }
            if (!closed) continue;
            if (name.starts_with(' ')) name.erase(0, 1);
            if (name.ends_with(' ')) name.pop_back();
            names_[element] = name;
        }
    }

    // The writer's comment line before an RFQ cell: "RFQ VANES(n): V= v KV A= a MM M= m".
    void Comment(const std::string& comment) {
        const std::string t = UpperCase(Trim(comment));
        if (!t.starts_with(Trace3DVanesTag)) return;
        std::size_t q = Trace3DVanesTag.size() - 1;
        const int element = BracketIndex(t, q);
        TVanes v;
        auto value = [&](std::string_view key, double& out) {
            const std::size_t k = t.find(std::string(" ") + std::string(key) + "=", q);
            if (k == std::string::npos) return false;
            std::string rest = t.substr(k + key.size() + 2);
            return ReadFortranReal(TakeToken(rest), out);
        };
        double aperture = 0;
        if (element == 0 || !value("V", v.Voltage) || !value("A", aperture) || !value("M", v.Modulation) ||
            !(aperture > 0) || !(v.Modulation > 0)) {
            Note("The RFQ vane comment is not complete. It is not used.");
            return;
        }
        v.Aperture = aperture / 1000;
        vanes_[element] = v;
    }

    std::string Where(int line) const { return "File line " + std::to_string(line) + ": "; }
    void Note(const std::string& what) { NoteAt(lineNo_, what); }
    void NoteAt(int line, const std::string& what) { Messages.push_back(Where(line) + what); }

    // The number at the front of rest (after blanks), taken off with TakeToken; 0 with a message when the
    // text there is no number as a whole. Returns false when rest holds no more value.
    bool Value(std::string& rest, double& v, int j, int code) {
        std::size_t a = 0;
        while (a < rest.size() && (rest[a] == ' ' || rest[a] == '\t')) ++a;
        if (a == rest.size()) return false;
        const std::string token = TakeToken(rest);
        v = 0;
        if (!ReadFortranReal(token, v)) {
            v = 0;
            Note("A(" + std::to_string(j) + ") of element code " + std::to_string(code) + " is no number (" +
                 MadxShortText(token, 20) + "). Value 0 used.");
        }
        return true;
    }

    void Entry(std::string rest) {
        const std::size_t eq = rest.find('=');
        if (eq == std::string::npos) {
            Note("Element detected, but no data found.");
            return;
        }
        std::size_t afterIndex = 0;
        const int element = BracketIndex(rest, afterIndex);
        rest.erase(0, eq + 1);
        std::size_t a = 0;
        while (a < rest.size() && (rest[a] == ' ' || rest[a] == '\t')) ++a;
        int code = 999;
        if (a < rest.size() && IsTokenChar(rest[a])) {
            const std::string token = TakeToken(rest);
            long long n = 0;
            int pos = 0;
            if (ValInt(token, n, pos) && n >= 0 && n <= 99999) code = static_cast<int>(n);
        }
        if (rest.find('A') == std::string::npos) {
            Note("element code " + std::to_string(code) + " without values A. No unit made.");
            return;
        }
        double A[ValuesKept + 1] = {0, 0, 0, 0, 0, 0};
        rest.erase(0, rest.find('=') == std::string::npos ? rest.size() : rest.find('=') + 1);
        int j = 1;
        bool extra = false;
        double v = 0;
        if (Value(rest, v, 1, code)) A[1] = v;
        while (!Trim(rest).empty()) {
            ++j;
            std::size_t b = 0;
            while (b < rest.size() && IsBlank(rest[b])) ++b;
            if (b < rest.size() && !IsTokenChar(rest[b])) {
                const std::size_t e = rest.find('=');
                if (e == std::string::npos) break;
                rest.erase(0, e + 1);
            } else {
                rest.erase(0, b);
            }
            if (!Value(rest, v, j, code)) break;
            if (j <= ValuesKept) A[j] = v;
            else extra = true;
        }
        if (extra) Note("element code " + std::to_string(code) + " has more than five values. The others are ignored.");
        const std::size_t first = Units.size();
        Element(code, A, element);
        for (std::size_t k = first; k < Units.size(); ++k) {
            Units[k].Line = lineNo_;
            Units[k].Element = element;
            Units[k].First = k == first;
        }
    }

    // A unit named by its position once the units are placed: prefix and the position.
    TReadUnit& Add(std::string prefix, std::string type) {
        TReadUnit u;
        u.Prefix = std::move(prefix);
        u.Type = std::move(type);
        Units.push_back(u);
        return Units.back();
    }
    // A unit of a fixed name.
    TReadUnit& AddFixed(std::string name, std::string type) {
        TReadUnit& u = Add("", std::move(type));
        u.Name = std::move(name);
        return u;
    }

    void Unrecognised(int code, const std::string& why) {
        AddFixed("Unrecognised", "");
        Note("element code " + std::to_string(code) + why + " Entered as \"Unrecognised\".");
    }

    void Element(int code, const double* A, int element) {
        const std::size_t first = Units.size();
        const std::string prefix = "U-" + std::to_string(code) + "-";
        switch (code) {
            case 1: Add(prefix, "DRIFT").Length = A[1] / 1000; break;
            case 2:
                if (A[3] != 0) Unrecognised(code, " with A(3) <> 0 (no thin lens of this program).");
                else if (A[1] == 0) Unrecognised(code, " with a focal length A(1) = 0.");
                else Add(prefix, "THINQ").ThinKL = -1000 / A[1];
                break;
            case 3: {
                TReadUnit& u = Add(prefix, "QUADR");
                u.Length = A[2] / 1000;
                u.QuadK = -A[1];
                u.Normalised = false;
                break;
            }
            case 4:
                AddFixed("NotSupported", "PMQ").Length = A[2] / 1000;
                Messages.push_back("\"PMQ\" detected. This element is not supported by Latticor.");
                break;
            case 5: {
                TReadUnit& u = Add(prefix, "SOLEN");
                u.Length = A[2] / 1000;
                u.SolenoidK = A[1] * 1e-4;
                u.Normalised = false;
                break;
            }
            case 6: Quads(prefix, A, false); break;
            case 7: Quads(prefix, A, true); break;
            case 8: {
                if (A[2] == 0) {
                    Unrecognised(code, " with a radius A(2) = 0.");
                    break;
                }
                TReadUnit& u = Add(prefix, "SBEND");
                if (A[4] != 0) u.AngleZ = A[1] * Deg;
                else u.AngleX = -A[1] * Deg;
                u.Length = std::abs(A[1]) * Deg * std::abs(A[2]) / 1000;
                u.QuadK = A[3] / ((A[2] / 1000) * (A[2] / 1000));  // field index n over rho squared
                u.Rho = A[2];
                break;
            }
            case 9: {
                // A pole face: beside a bend it becomes the bend's face (Finish), else it stays a placeholder.
                TReadUnit& u = AddFixed("NotSupported", "EDGE");
                u.A1 = A[1], u.Rho = A[2], u.EdgeGap = A[3], u.EdgeK1 = A[4];
                u.MessageAt = static_cast<int>(Messages.size());
                Messages.push_back("\"EDGE\" detected. This element is not supported by Latticor.");
                break;
            }
            case 10:
                AddFixed("NotSupported", "RFGAP");
                Messages.push_back("\"RF GAP\" detected. This element is not supported. Change to RFCAVITY.");
                break;
            case 11: {
                // A cell of A(3) is half a vane period: a cell behind a first half is the period's second half.
                const bool second = !Units.empty() && Units.back().Type == "RFQC1";
                TReadUnit& u = Add(prefix, second ? "RFQC2" : "RFQC1");
                u.Length = A[3] / 1000;
                u.Phase = A[4] * Deg;
                u.GroupCode = A[5] != 0 ? 1 : 0;
                u.CellAV = A[2];
                if (const auto v = vanes_.find(element); element != 0 && v != vanes_.end()) {
                    // The program's own cell: its vanes from the comment line the writer puts before it.
                    u.Voltage = v->second.Voltage;
                    u.HalfGap = v->second.Aperture;
                    u.Modulation = v->second.Modulation;
                    u.Gap = true;
                    break;
                }
                Messages.push_back(second ? "RFQ cell detected. It becomes RFQC2, the second half of the vane period "
                                            "that the cell before begins."
                                          : "RFQ cell detected. It becomes RFQC1, the first half of a vane period; a "
                                            "cell right behind it becomes the second half, RFQC2.");
                Messages.push_back("Trace3D gives V/r^2= " + FloatToStr(A[1]) + ", AV= " + FloatToStr(A[2]));
                Messages.push_back("Insufficient to determine the min. radius, voltage and modulation needed byLatticor");
                break;
            }
            case 12: {
                TReadUnit& u = Add(prefix, "RFCAV");
                u.Length = A[2] / 1000;
                u.Voltage = A[1] * A[2];  // MV/m times mm gives kV
                u.Phase = A[3] * Deg;     // from the crest at the centre until the namelist's beam is known
                u.GroupCode = 1;
                break;
            }
            case 15: {
                TReadUnit& u = Add(prefix, "ROTPL");
                u.Roll = A[1] * Deg;
                u.A1 = A[1];
                break;
            }
            default: Unrecognised(code, " is not recognised."); break;
        }
        // Values that overflow the table's reals are refused rather than stored as infinities.
        for (std::size_t k = first; k < Units.size(); ++k)
            if (!Units[k].Finite()) {
                if (Units[k].MessageAt >= 0) Messages.resize(static_cast<std::size_t>(Units[k].MessageAt));
                Units.resize(first);
                Unrecognised(code, " gives a value beyond the range of numbers.");
                break;
            }
    }

    // A doublet (two quadrupoles of opposite sign around a drift) or a triplet (outer, drift, centre, drift,
    // outer); the gradients in T/m with TRACE-3D's sign reversed; each extra unit named by its own position.
    void Quads(const std::string& prefix, const double* A, bool triplet) {
        auto quad = [&](const std::string& p, double gradient, double length) {
            TReadUnit& u = Add(p, "QUADR");
            u.QuadK = gradient;
            u.Length = length / 1000;
            u.Normalised = false;
        };
        auto drift = [&] { Add("U-1-", "DRIFT").Length = A[3] / 1000; };
        quad(prefix, -A[1], A[2]);
        drift();
        if (triplet) {
            quad("U-7-", A[4], A[5]);
            drift();
            quad("U-7-", -A[1], A[2]);
        } else {
            quad("U-6-", A[1], A[2]);
        }
    }

    // The edges beside a bend become its faces: an edge right before a bend its entrance face, else an edge
    // right after a bend its exit face; a unit between two rotations of opposite angle that carry its comment
    // name is rolled by the first (a quadrupole between rotations of 45 and -45 degrees is a skew quadrupole).
    void Join() {
        std::vector<TReadUnit> out;
        out.reserve(Units.size());
        for (std::size_t r = 0; r < Units.size(); ++r) {
            TReadUnit u = std::move(Units[r]);
            if (u.Type == "EDGE") {
                u.BeforeBend = r + 1 < Units.size() && Units[r + 1].Type == "SBEND";
                if (!u.BeforeBend && !out.empty() && out.back().Type == "SBEND" && !out.back().ExitFace) {
                    Face(out.back(), u, false);
                    continue;
                }
                out.push_back(std::move(u));
                continue;
            }
            if (u.Type == "SBEND" && !out.empty() && out.back().Type == "EDGE" && out.back().BeforeBend) {
                Face(u, out.back(), true);
                out.pop_back();
            }
            out.push_back(std::move(u));
            Roll(out);
        }
        Units = std::move(out);
    }

    // The edge made the entrance or exit face of the bend: its angle (TRACE-3D's sign reversed) and fringe
    // integral, and the gap [m, half the full gap] of the first face that gives one.
    // What does not fit the bend takes the place of the edge's message, in file order.
    void Face(TReadUnit& bend, const TReadUnit& edge, bool entrance) {
        (entrance ? bend.Edge1 : bend.Edge2) = -edge.A1 * Deg;
        (entrance ? bend.EntryFace : bend.ExitFace) = true;
        std::string& message = Messages[static_cast<std::size_t>(edge.MessageAt)];
        message.clear();
        auto note = [&](const std::string& what) { message += (message.empty() ? Where(edge.Line) : " ") + what; };
        if (std::fabs(std::fabs(edge.Rho) - std::fabs(bend.Rho)) > 1e-6 * std::fabs(bend.Rho))
            note("the radius of the EDGE (" + FloatToStr(edge.Rho) + " mm) is not that of its bend (" +
                 FloatToStr(bend.Rho) + " mm). The bend's radius is used.");
        const double halfGap = edge.EdgeGap / 2000;
        (entrance ? bend.Fringe : bend.FringeExit) = edge.EdgeK1;
        if (!bend.Gap) {
            bend.HalfGap = halfGap;
            bend.Gap = true;
        } else if (bend.HalfGap != halfGap) {
            note("The gap of the EDGE differs from that of the bend's other face: the first face's is used.");
        }
    }

    // Rolls the unit before the last of out by the rotations on its two sides, when they are the writer's.
    void Roll(std::vector<TReadUnit>& out) {
        const std::size_t n = out.size();
        if (n < 3) return;
        const TReadUnit &a = out[n - 3], &x = out[n - 2], &b = out[n - 1];
        if (a.Type != "ROTPL" || b.Type != "ROTPL" || !a.Named || !x.Named || !b.Named || a.Name != x.Name ||
            b.Name != x.Name || a.A1 == 0 || b.A1 != -a.A1 || x.Roll != 0)
            return;
        const bool skew = x.Type == "QUADR" && a.A1 == 45;
        if (!skew && !Rollable(x.Type)) return;
        TReadUnit u = x;
        if (skew) {
            u.Type = "SKEWQ";
            u.SkewK = u.QuadK;
            u.QuadK = 0;
        } else {
            u.Roll = a.A1 * Deg;
        }
        out.resize(n - 3);
        out.push_back(std::move(u));
    }

    int lineNo_ = 0;
    std::map<int, std::string> names_;  // the comment names by element
    std::map<int, TVanes> vanes_;       // the RFQ vanes by element
};

// The beam particle replaced by the file's (rest mass M [GeV] and charge state q of the whole ion, mass number
// 1) while the reader carries the energy through the cavities; put back when it goes out of scope.
class TFileParticle {
public:
    TFileParticle(double M, int q) {
        RestMass = M;
        MassNumber = 1;
        ChargeState = q;
    }
    ~TFileParticle() {
        RestMass = mass_;
        MassNumber = a_;
        ChargeState = charge_;
        RelGamma = gamma_;
        RelBeta = beta_;
    }
    TFileParticle(const TFileParticle&) = delete;
    TFileParticle& operator=(const TFileParticle&) = delete;

private:
    double mass_ = RestMass, gamma_ = RelGamma, beta_ = RelBeta;
    int a_ = MassNumber, charge_ = ChargeState;
};

// The RF units the reader makes: cavities and RFQ cells.
bool IsRfUnit(int k) { return IsTrace3DRfUnit(UnitType[k].view()); }

// The turn of TRACE-3D's phase of the RF unit at k against a cavity's.
double Turn(int k) { return Trace3DRfqCellTurn(UnitType[k].view()); }

// The length [m] over which an RF unit's phase advances from its entrance to its centre, twice over.
double RfLength(int k) { return UnitType[k] == "RFCAV" ? UnitLength[k] : AuxRFQData.Slices * UnitLength[k]; }

// The RF units' frequency, the namelist's FREQ, and their entry phases: TRACE-3D measures the phase of a cavity
// or an RFQ cell from the crest at its centre, this program from the sine at its entrance, which differ by the
// phase advance to the centre at the particle's speed there (and by pi for the second half of a vane period).
// The speed follows from ER and W at the entrance, and through each cavity, and each RFQ cell whose vanes the
// file gives, from the program's own integration of it for the file's particle; an RFQ cell without its vanes
// holds no voltage, and the reference gains TRACE-3D's (pi/4) q A V cos(phase) in it with the ramp bit (A V of
// cellAV [kV] by position, 1-based).
void CavityEntryPhases(const TNamelistBeam& b, const std::vector<double>& cellAV, std::vector<std::string>& messages) {
    bool cavities = false;
    for (int k = 1; k <= UnitCount; ++k) cavities = cavities || IsRfUnit(k);
    if (!cavities) return;
    const bool given = b.Freq >= 0;
    if (!given)
        messages.push_back("The file gives no FREQ: the RF cavities and RFQ cells hold no frequency (a static field).");
    const double f = given ? b.Freq : 0;
    for (int k = 1; k <= UnitCount; ++k)
        if (IsRfUnit(k)) RFFrequency[k] = f, NormalisedDef[k] = false;
    const double twoPi = 2 * std::numbers::pi;
    if (f == 0) {
        // A static field has no phase advance: only the sine and the cosine differ.
        for (int k = 1; k <= UnitCount; ++k)
            if (IsRfUnit(k)) SyncPhase[k] = std::remainder(SyncPhase[k] - Turn(k) - CrestPhaseOffset(0, 0, 1), twoPi);
        return;
    }
    if (!(b.ER > 0) || !(b.W > 0) || !(std::fabs(b.Q) >= 1)) {
        messages.push_back("The file gives no energy W, rest energy ER or charge state Q: the phases of the RF "
                           "cavities are taken as they stand, from the crest at the centre.");
        return;
    }
    const double M = b.ER / 1000, g0 = 1 + b.W / b.ER;
    const TFileParticle particle(M, static_cast<int>(std::lround(b.Q)));
    double p = M * std::sqrt(g0 * g0 - 1);  // GeV/c of the whole ion
    for (int k = 1; k <= UnitCount; ++k) {
        if (!IsRfUnit(k)) continue;
        if (!(p > 0)) {
            messages.push_back("The beam stops before the RF cavity at position " + std::to_string(k) +
                               ": its phase and those behind it are taken as they stand.");
            return;
        }
        const double gamma = std::hypot(p / M, 1.0), beta = std::sqrt(1 - 1 / (gamma * gamma));
        const double crest = SyncPhase[k];
        SyncPhase[k] = std::remainder(crest - Turn(k) - CrestPhaseOffset(f, RfLength(k), beta), twoPi);
        if (UnitType[k] == "RFCAV") {
            if (RFVoltage[k] != 0 && UnitLength[k] > 0) p = RfElementExitMomentum(k, p, SyncPhase[k]);
        } else if ((UnitGroupCode[k] & 1) != 0 && RFVoltage[k] != 0) {
            // A cell with its vanes (the program's own file): the program's own integration of it.
            p = RfElementExitMomentum(k, p, SyncPhase[k]);
        } else if ((UnitGroupCode[k] & 1) != 0) {
            // The cell's gain [GeV] as TRACE-3D takes it, from the crest phase; without the ramp bit the
            // reference energy passes the cell unchanged.
            const double g = gamma + ChargeState * std::numbers::pi / 4 * cellAV[std::size_t(k)] * 1e-6 * std::cos(crest) / M;
            p = g > 1 ? M * std::sqrt(g * g - 1) : 0;
        }
    }
}

// The beam energy of the file, W, is that of the beam particle in memory when the file's ER and Q are its own:
// the quadrupoles and solenoids, which TRACE-3D gives by their fields, then focus as in the file. The energy in
// memory is kept, and both are named, when the file's particle is another or its energy cannot be taken. The
// lines are short enough for the dialog's list to show them whole.
void FileEnergy(const TNamelistBeam& b, std::vector<std::string>& messages) {
    if (!(b.W > 0)) return;
    const double A = MassNumber, memory = KinEnergy[1];
    const double perNucleon = b.W / (1000 * A);
    const std::string inMemory =
        FloatToStr(memory) + " GeV per nucleon (W = " + FloatToStr(1000 * A * memory) + " MeV).";
    const std::string inFile = "W = " + FloatToStr(b.W) + " MeV";
    const bool sameParticle = std::fabs(b.ER - 1000 * RestMass) <= 1e-4 * 1000 * RestMass && b.Q == ChargeState;
    if (sameParticle && std::fabs(perNucleon - memory) <= 1e-12 * perNucleon) return;
    bool fieldUnits = false;
    for (int k = 1; k <= UnitCount && !fieldUnits; ++k)
        fieldUnits = UnitType[k] == "QUADR" || UnitType[k] == "SOLEN";
    const auto fields = [&] {
        if (fieldUnits)
            messages.push_back("  Quadrupoles and solenoids are given by fields: they focus as in the file at its "
                               "energy.");
    };
    if (std::isnan(b.ER) || std::isnan(b.Q)) {
        messages.push_back("The file gives its energy " + inFile + " without its particle (ER, Q): it is not read;");
        messages.push_back("  the energy in memory is " + inMemory);
        return fields();
    }
    if (!sameParticle) {
        messages.push_back("The file's beam is not the beam particle in memory: its energy is not read.");
        messages.push_back("  File: ER = " + FloatToStr(b.ER) + " MeV, Q = " + FloatToStr(b.Q) + ", " + inFile + ".");
        messages.push_back("  Memory: ER = " + FloatToStr(1000 * RestMass) +
                           " MeV, Q = " + std::to_string(ChargeState) + ", " + inMemory);
        return fields();
    }
    if (const std::string refusal = KinematicsRefusal(perNucleon, true); !refusal.empty()) {
        messages.push_back("File line " + std::to_string(b.WLine) + ": the file's beam energy " + inFile +
                           " is not taken:");
        messages.push_back("  " + refusal);
        messages.push_back("  the energy in memory is " + inMemory);
        return fields();
    }
    KinEnergy[1] = perNucleon;
    ParticleKinematics(KinEnergy[1], Momentum[1], true);
    messages.push_back("The beam energy is read from the file: " + inFile + ", " + FloatToStr(perNucleon) +
                       " GeV per nucleon;");
    messages.push_back("  the energy in memory was " + inMemory);
    fields();
}

}  // namespace

void DecodeTrace3DFile(std::string_view fileText, TTrace3DDecodeResult& result) {
    result = TTrace3DDecodeResult{};
    fileText = WithoutByteOrderMark(fileText);
    TReader reader;
    // Line by line over the text, one line held at a time, until more elements are read than the program's
    // own file of a full lattice holds.
    std::string line;
    std::string_view text;
    int lineNo = 0;
    const auto full = [&] { return reader.Units.size() > MaxElementUnits; };
    // Nothing after the end of the namelist is lattice: a file whose end mark is not its last line may have been
    // cut behind it.
    for (std::size_t a = 0; !full() && !reader.Ended && NextTextLine(fileText, a, text); ++lineNo) {
        line.assign(text);
        reader.Line(line, lineNo);
    }
    if (!full() && !reader.Ended) {
        // Every TRACE-3D file ends its namelist: without its end the file has been cut short.
        result.Refused = true;
        result.Status = StatusFileEndsEarly;
        result.StopLine = std::max(lineNo, 1);
        return;
    }
    if (!full()) reader.Finish();
    result.Messages = std::move(reader.Messages);
    if (reader.Units.size() > static_cast<std::size_t>(MaxUnits) || reader.Units.empty()) {
        result.Refused = true;
        result.Messages.push_back(std::string(reader.Units.empty() ? Trace3DNoElementMessage : Trace3DCapacityMessage));
        return;
    }
    // A second load within the same dialog replaces what the first one wrote.
    for (int r = 1; r <= UnitCount + 1 && r <= MaxPositions; ++r) CopyUnitRow(r, 0);
    UserTitle = reader.HasTitle ? reader.Title : std::string(UntitledUserTitle);
    int k = 0;
    for (const TReadUnit& u : reader.Units) {
        ++k;
        CopyUnitRow(k, 0);
        UnitName[k] = u.Name;
        UnitType[k] = u.Type;
        NormalisedDef[k] = u.Normalised;
        UnitLength[k] = u.Length;
        BendAngleX[k] = u.AngleX;
        BendAngleZ[k] = u.AngleZ;
        EdgeAngle1[k] = u.Edge1;
        EdgeAngle2[k] = u.Edge2;
        QuadK[k] = u.QuadK;
        SkewQuadK[k] = u.SkewK;
        ThinQuadKL[k] = u.ThinKL;
        SolenoidK[k] = u.SolenoidK;
        RFVoltage[k] = u.Voltage;
        SyncPhase[k] = u.Phase;
        VaneModulation[k] = u.Modulation;
        UnitGroupCode[k] = u.GroupCode;
        RollAngle[k] = u.Roll;
        if (u.Gap) {
            HalfGap[k] = u.HalfGap;
            SetFaceFringeInts(k, u.Fringe, u.FringeExit);
        }
    }
    UnitCount = k;
    result.Units = k;
    std::vector<double> cellAV(reader.Units.size() + 1, 0.0);
    for (std::size_t u = 0; u < reader.Units.size(); ++u) cellAV[u + 1] = reader.Units[u].CellAV;
    CavityEntryPhases(reader.Beam, cellAV, result.Messages);
    FileEnergy(reader.Beam, result.Messages);
    for (std::string& line : SeriesRenameLines(SeparateUnequalSeries(1, UnitCount, UnitCount, true)))
        result.Messages.push_back(std::move(line));
}

int LoadTrace3DFile(const std::string& path, TTrace3DDecodeResult& result) {
    std::shared_ptr<const FileBytes> content;
    if (const int e = MapFileBytes(path, content, MaxTrace3DFileBytes); e != 0) return e;
    // The pages of a mapped file are read during the decoding: when the file changes meanwhile, every table is
    // put back as it was.
    TStateBackup backup;
    if (content->Mapped()) {
        KeepLatticeState(backup);
        for (double* v : {&RelGamma, &RelBeta, &MagRigidity, &ElecRigidity}) backup.Keep(*v);
    }
    DecodeTrace3DFile(content->View(), result);
    if (const int e = content->Changed(); e != 0) {
        backup.Restore();
        result = TTrace3DDecodeResult{};
        return e;
    }
    if (result.Status != 0) return result.Status;
    if (!result.Refused) LatticeName = FileNameWithout(path, {".t3d"});
    return 0;
}

bool IsTrace3DRfUnit(std::string_view type) { return type == "RFCAV" || type == "RFQC1" || type == "RFQC2"; }

double Trace3DRfqCellTurn(std::string_view type) { return Trim(type) == "RFQC2" ? std::numbers::pi : 0.0; }

std::vector<std::string> Trace3DClosingLines() {
    return {"", " Click \"OK\" to return to the Main Window to inspect any decoded data.",
            " Before any data can be used it must be checked in the Edit Window."};
}

}  // namespace latticor
