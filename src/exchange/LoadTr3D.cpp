// The TRACE-3D reader: a line scanner that picks the title and the beam values the cavities need, finds every
// element entry NT=code with its values A(1) to A(5), and turns each into lattice units, from TRACE-3D's mm,
// degrees, gauss and signs to the program's m, rad, T and signs. The units are gathered first and written only
// when they all fit.
#include "exchange/LoadTr3D.h"

#include <cmath>
#include <filesystem>
#include <numbers>
#include <utility>

#include "beam/EnergyProfile.h"
#include "core/Globals.h"
#include "core/LatticeFile.h"
#include "core/NumberText.h"
#include "core/TextFileIO.h"
#include "exchange/MadxStatements.h"

namespace latticor {

namespace {

constexpr double Deg = std::numbers::pi / 180;
constexpr int ValuesKept = 5;

// One unit to be written: the fields the reader sets; every other field keeps the cleared row's value.
struct TReadUnit {
    std::string Name, Type;
    bool Normalised = true;
    double Length = 0, AngleX = 0, AngleZ = 0, QuadK = 0, ThinKL = 0, SolenoidK = 0, Voltage = 0, Phase = 0,
           Roll = 0;
    double CellAV = 0;  // kV: an RFQ cell's accelerating term A V, which the lattice row cannot hold
    int GroupCode = 0;

    bool Finite() const {
        for (double v : {Length, AngleX, AngleZ, QuadK, ThinKL, SolenoidK, Voltage, Phase, Roll, CellAV})
            if (!std::isfinite(v)) return false;
        return true;
    }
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

// Quoted texts (the comment names CMT='...') blanked, so that a name holding " NT" is never read as an entry.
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

// The places where an entry "NT" starts in an upper-case line: at the line start or after a blank.
std::vector<std::size_t> EntryStarts(const std::string& s) {
    std::vector<std::size_t> at;
    for (std::size_t p = s.find("NT"); p != std::string::npos; p = s.find("NT", p + 2))
        if (p == 0 || s[p - 1] == ' ' || s[p - 1] == '\t') at.push_back(p);
    return at;
}

// The beam values of the namelist that the cavities need: ER, the rest energy, and W, the kinetic energy of the
// whole ion at the entrance [MeV], Q, the charge state, and FREQ [MHz]; NaN where the file does not give one.
struct TNamelistBeam {
    double ER = std::nan(""), W = std::nan(""), Q = std::nan(""), Freq = std::nan("");
};

class TReader {
public:
    std::vector<TReadUnit> Units;
    std::vector<std::string> Messages;
    std::string Title;
    bool HasTitle = false;
    TNamelistBeam Beam;

    void Line(std::string line, int index) {
        lineNo_ = index + 1;
        // The namelist marks count outside quotes only: a comment name may hold "&" or "$".
        const std::string marks = WithoutQuotes(line);
        if (marks.find('&') != std::string::npos || marks.find('$') != std::string::npos) {
            if (index == 0) {
                Title = line;
                HasTitle = true;
            }
            return;
        }
        const std::size_t semicolon = line.find(';');
        if (semicolon != std::string::npos) line.erase(semicolon);
        if (Trim(line).empty()) return;
        const std::string text = WithoutQuotes(UpperCase(line));
        BeamValues(text);
        const std::vector<std::size_t> starts = EntryStarts(text);
        for (std::size_t k = 0; k < starts.size(); ++k) {
            const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : text.size();
            Entry(text.substr(starts[k] + 2, end - starts[k] - 2));
        }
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
                if (ReadFortranReal(token, v)) *value = v;
                else Note(std::string(key) + " is no number (" + MadxShortText(token, 20) + "). It is not used.");
            }
    }

    std::string Where() const { return "File line " + std::to_string(lineNo_) + ": "; }
    void Note(const std::string& what) { Messages.push_back(Where() + what); }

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
        const int k = static_cast<int>(Units.size()) + 1;
        const std::string name = "U-" + std::to_string(code) + "-" + std::to_string(k);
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
        Element(code, name, A);
    }

    TReadUnit& Add(std::string name, std::string type) {
        TReadUnit u;
        u.Name = std::move(name);
        u.Type = std::move(type);
        Units.push_back(u);
        return Units.back();
    }
    std::string Pos(const char* prefix) const { return prefix + std::to_string(Units.size() + 1); }

    void Unrecognised(int code, const std::string& why) {
        Add("Unrecognised", "");
        Note("element code " + std::to_string(code) + why + " Entered as \"Unrecognised\".");
    }

    void Element(int code, const std::string& name, const double* A) {
        const std::size_t first = Units.size();
        switch (code) {
            case 1: Add(name, "DRIFT").Length = A[1] / 1000; break;
            case 2:
                if (A[3] != 0) Unrecognised(code, " with A(3) <> 0 (no thin lens of this program).");
                else if (A[1] == 0) Unrecognised(code, " with a focal length A(1) = 0.");
                else Add(name, "THINQ").ThinKL = -1000 / A[1];
                break;
            case 3: {
                TReadUnit& u = Add(name, "QUADR");
                u.Length = A[2] / 1000;
                u.QuadK = -A[1];
                u.Normalised = false;
                break;
            }
            case 4:
                Add("NotSupported", "PMQ").Length = A[2] / 1000;
                Messages.push_back("\"PMQ\" detected. This element is not supported by Latticor.");
                break;
            case 5: {
                TReadUnit& u = Add(name, "SOLEN");
                u.Length = A[2] / 1000;
                u.SolenoidK = A[1] * 1e-4;
                u.Normalised = false;
                break;
            }
            case 6: Quads(name, A, false); break;
            case 7: Quads(name, A, true); break;
            case 8: {
                if (A[2] == 0) {
                    Unrecognised(code, " with a radius A(2) = 0.");
                    break;
                }
                TReadUnit& u = Add(name, "SBEND");
                if (A[4] != 0) u.AngleZ = A[1] * Deg;
                else u.AngleX = -A[1] * Deg;
                u.Length = std::abs(A[1]) * Deg * std::abs(A[2]) / 1000;
                u.QuadK = A[3] / ((A[2] / 1000) * (A[2] / 1000));  // field index n over rho squared
                break;
            }
            case 9:
                Add("NotSupported", "EDGE");
                Messages.push_back("\"EDGE\" detected. This element is not supported by Latticor.");
                break;
            case 10:
                Add("NotSupported", "RFGAP");
                Messages.push_back("\"RF GAP\" detected. This element is not supported. Change to RFCAVITY.");
                break;
            case 11: {
                // A cell of A(3) is half a vane period: a cell behind a first half is the period's second half.
                const bool second = !Units.empty() && Units.back().Type == "RFQC1";
                TReadUnit& u = Add(name, second ? "RFQC2" : "RFQC1");
                u.Length = A[3] / 1000;
                u.Phase = A[4] * Deg;
                u.GroupCode = A[5] != 0 ? 1 : 0;
                u.CellAV = A[2];
                Messages.push_back(second ? "RFQ cell detected. It becomes RFQC2, the second half of the vane period "
                                            "that the cell before begins."
                                          : "RFQ cell detected. It becomes RFQC1, the first half of a vane period; a "
                                            "cell right behind it becomes the second half, RFQC2.");
                Messages.push_back("Trace3D gives V/r^2= " + FloatToStr(A[1]) + ", AV= " + FloatToStr(A[2]));
                Messages.push_back("Insufficient to determine the min. radius, voltage and modulation needed byLatticor");
                break;
            }
            case 12: {
                TReadUnit& u = Add(name, "RFCAV");
                u.Length = A[2] / 1000;
                u.Voltage = A[1] * A[2];  // MV/m times mm gives kV
                u.Phase = A[3] * Deg;     // from the crest at the centre until the namelist's beam is known
                u.GroupCode = 1;
                break;
            }
            case 15: Add(name, "ROTPL").Roll = A[1] * Deg; break;
            default: Unrecognised(code, " is not recognised."); break;
        }
        // Values that overflow the table's reals are refused rather than stored as infinities.
        for (std::size_t k = first; k < Units.size(); ++k)
            if (!Units[k].Finite()) {
                Units.resize(first);
                Unrecognised(code, " gives a value beyond the range of numbers.");
                break;
            }
    }

    // A doublet (two quadrupoles of opposite sign around a drift) or a triplet (outer, drift, centre, drift,
    // outer); the gradients in T/m with TRACE-3D's sign reversed; each extra unit named by its own position.
    void Quads(const std::string& name, const double* A, bool triplet) {
        auto quad = [&](const std::string& n, double gradient, double length) {
            TReadUnit& u = Add(n, "QUADR");
            u.QuadK = gradient;
            u.Length = length / 1000;
            u.Normalised = false;
        };
        auto drift = [&] { Add(Pos("U-1-"), "DRIFT").Length = A[3] / 1000; };
        quad(name, -A[1], A[2]);
        drift();
        if (triplet) {
            quad(Pos("U-7-"), A[4], A[5]);
            drift();
            quad(Pos("U-7-"), -A[1], A[2]);
        } else {
            quad(Pos("U-6-"), A[1], A[2]);
        }
    }

    int lineNo_ = 0;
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
// phase advance to the centre at the particle's speed there (and by pi for the second half of a vane period). The speed follows from ER and W at the entrance,
// and through each cavity from the program's own integration of it for the file's particle (the RFQ cells read
// hold no voltage: the reference gains TRACE-3D's (pi/4) q A V cos(phase) in each with the ramp bit, A V of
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
        } else if ((UnitGroupCode[k] & 1) != 0) {
            // The cell's gain [GeV] as TRACE-3D takes it, from the crest phase; without the ramp bit the
            // reference energy passes the cell unchanged.
            const double g = gamma + ChargeState * std::numbers::pi / 4 * cellAV[std::size_t(k)] * 1e-6 * std::cos(crest) / M;
            p = g > 1 ? M * std::sqrt(g * g - 1) : 0;
        }
    }
}

}  // namespace

void DecodeTrace3DFile(std::string_view fileText, TTrace3DDecodeResult& result) {
    result = TTrace3DDecodeResult{};
    TReader reader;
    // Line by line over the text, one line held at a time, until more units are read than the table holds.
    std::string line;
    std::string_view text;
    int lineNo = 0;
    const auto full = [&] { return reader.Units.size() > static_cast<std::size_t>(MaxUnits); };
    for (std::size_t a = 0; !full() && NextTextLine(fileText, a, text); ++lineNo) {
        line.assign(text);
        reader.Line(line, lineNo);
    }
    result.Messages = std::move(reader.Messages);
    if (reader.Units.size() > static_cast<std::size_t>(MaxUnits) || reader.Units.empty()) {
        result.Refused = true;
        result.Messages.push_back(std::string(reader.Units.empty() ? Trace3DNoElementMessage : Trace3DCapacityMessage));
        return;
    }
    // A second load within the same dialog replaces what the first one wrote.
    for (int r = 1; r <= UnitCount + 1 && r <= MaxPositions; ++r) CopyUnitRow(r, 0);
    if (reader.HasTitle) UserTitle = reader.Title;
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
        QuadK[k] = u.QuadK;
        ThinQuadKL[k] = u.ThinKL;
        SolenoidK[k] = u.SolenoidK;
        RFVoltage[k] = u.Voltage;
        SyncPhase[k] = u.Phase;
        UnitGroupCode[k] = u.GroupCode;
        RollAngle[k] = u.Roll;
    }
    UnitCount = k;
    result.Units = k;
    std::vector<double> cellAV(reader.Units.size() + 1, 0.0);
    for (std::size_t u = 0; u < reader.Units.size(); ++u) cellAV[u + 1] = reader.Units[u].CellAV;
    CavityEntryPhases(reader.Beam, cellAV, result.Messages);
}

int LoadTrace3DFile(const std::string& path, TTrace3DDecodeResult& result) {
    std::shared_ptr<const FileBytes> content;
    if (const int e = MapFileBytes(path, content, MaxTrace3DFileBytes); e != 0) return e;
    // The pages of a mapped file are read during the decoding: when the file changes meanwhile, every table is
    // put back as it was.
    TStateBackup backup;
    if (content->Mapped()) KeepLatticeState(backup);
    DecodeTrace3DFile(content->View(), result);
    if (const int e = content->Changed(); e != 0) {
        backup.Restore();
        result = TTrace3DDecodeResult{};
        return e;
    }
    if (!result.Refused) LatticeName = std::filesystem::path(path).stem().string();
    return 0;
}

bool IsTrace3DRfUnit(std::string_view type) { return type == "RFCAV" || type == "RFQC1" || type == "RFQC2"; }

double Trace3DRfqCellTurn(std::string_view type) { return Trim(type) == "RFQC2" ? std::numbers::pi : 0.0; }

std::vector<std::string> Trace3DClosingLines() {
    return {"", " Click \"OK\" to return to the Main Window to inspect any decoded data.",
            " Before any data can be used it must be checked in the Edit Window."};
}

}  // namespace latticor
