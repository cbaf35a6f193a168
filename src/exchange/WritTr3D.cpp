// The TRACE-3D writer: the beam namelist lines, one element line per TRACE-3D element with its number (bends
// and skew quadrupoles write three elements, a rolled unit two rotations more, each half of an RFQ vane period
// one cell), the control lines, and the problems list. TRACE-3D bends horizontal angles and gradients with the
// opposite sign; vertical angles keep theirs, and it counts the phase of a cavity or an RFQ cell from the crest
// at its centre, which the energy profile of the lattice as written gives. Every unit's element lines carry its
// name as their comment, so that the reader gives the units back whole.
#include "exchange/WritTr3D.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <utility>

#include "beam/EnergyProfile.h"
#include "core/Accessors.h"
#include "core/AuxSets.h"
#include "core/ClockText.h"
#include "core/FaceFringe.h"
#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/OrbitAxis.h"
#include "exchange/ExchangeFiles.h"
#include "exchange/LoadTr3D.h"
#include "optics/KernelHelpers.h"

namespace latticor {

namespace {

constexpr double ToDeg = 180 / std::numbers::pi;

// A value in the file: Str(x, w, d) where that fits w characters and holds x to the 15 significant digits of
// the general form, else the general form right-aligned in w, so that the file keeps every value the lattice
// holds to 15 digits (TRACE-3D reads any real form).
std::string S(double x, int w, int d) {
    const std::string fixed = StrFixed(x, w, d);
    const std::string general = FloatToStr(x);
    double a = 0, b = 0;
    int pos = 0;
    if (static_cast<int>(fixed.size()) <= w && ValDouble(fixed, a, pos) && ValDouble(general, b, pos) && a == b)
        return fixed;
    return std::string(static_cast<std::size_t>(std::max(0, w - static_cast<int>(general.size()))), ' ') + general;
}

bool IsRfqCell(int i) { return UnitType[i].view().starts_with("RFQC"); }

// The frequency [MHz] of the file's FREQ, which TRACE-3D takes for every RF element: that of the RF cavities and
// RFQ cells; 0 when there is none, negative (the first one) when they differ.
double CommonRfFrequency() {
    return FindCommonFrequency([](int i) { return UnitType[i] == "RFCAV" || IsRfqCell(i); });
}

class TElementWriter {
public:
    // profiled: the energy profile of the lattice as it stands has been computed.
    TElementWriter(TTrace3DFileResult& r, bool profiled) : r_(r), profiled_(profiled) {}

    int Extra() const { return x_; }

    // Writes unit i; one whose values, converted to the file's units, lie beyond the range of numbers (a strength
    // so small that its focal length or radius has none), which TRACE-3D and the reader would not read, is
    // written as a drift of its length instead.
    void Unit(int i) {
        const std::size_t lines = r_.FileLines.size(), messages = r_.Messages.size();
        const int extra = x_;
        overflow_ = false;
        Elements(i);
        if (!overflow_) return;
        r_.FileLines.resize(lines);
        r_.Messages.resize(messages);
        x_ = extra;
        Drift(i, i + x_, ". Element with a value beyond the range of numbers replaced by a drift space.");
    }

private:
    // A value of unit i's element lines, S(x, w, d); one that is no finite number marks the unit.
    std::string Value(double x, int w, int d) {
        if (!std::isfinite(x)) overflow_ = true;
        return S(x, w, d);
    }

    void Elements(int i) {
        const std::string type = Trim(UnitType[i].view());
        const double L = UnitLength[i];
        const std::string mm = Value(1000 * L, 12, 4);
        const int e = i + x_;
        if (AxisPathUsable(i))
            r_.Messages.push_back(StrInt(i, 4) + ". " + std::string(AxisPathDroppedTextOf(type == "SOLEN")));
        if (type == "DRIFT") {
            Line(i, e, 4, 1, {mm});
        } else if (const std::string_view kind = DriftKind(type); !kind.empty()) {
            Line(i, e, 4, 1, {mm});
            r_.Messages.push_back(StrInt(i, 3) + ". " + std::string(kind) + " " + Trim(UnitName[i].view()) +
                                  " replaced by a drift space.");
        } else if (type == "THINQ" || (type == "MPOLE" && MultipoleOrder[i] == 2)) {
            const double kL = type == "THINQ" ? ThinQuadKLOf(i) : MultipoleKnLOf(i);
            if (kL == 0) return Drift(i, e, ". Thin lens of zero strength replaced by a drift space.");
            if (type == "MPOLE") Replaced(i, "Thin multipole of order 2", "a thin quadrupole lens");
            Rolled(i, e, [&](int n, int w) { Line(i, n, w, 2, {Value(-1000 / kL, 12, 4), Value(1000 / kL, 12, 4)}); });
        } else if (type == "QUADR") {
            const double g = QuadGradientOf(i);
            Rolled(i, e, [&](int n, int w) { Line(i, n, w, 3, {Value(-g, 12, 6), mm}); });
        } else if (type == "SBEND" || type == "RBEND") {
            if (type == "RBEND") Replaced(i, "Rectangular bend", "a sector bend with its pole faces, as its matrix is");
            Bend(i, e);
        } else if (type == "SOLEN") {
            if (SolenoidEnd1[i] != 0 || SolenoidEnd2[i] != 0)
                r_.Messages.push_back(StrInt(i, 4) + ". Solenoid has slots or free-ends. " +
                                      "Not supported by Trace. Replaced by round ends.");
            Line(i, e, 4, 5, {Value(10000 * SolenoidFieldOf(i), 12, 4), mm});
        } else if (type == "SKEWQ") {
            const double g = SkewQuadGradientOf(i);
            Rolled(i, e, [&](int n, int w) {
                Line(i, n, w, 15, {"45", "1", "0", "0"});
                ++x_;
                Line(i, n + 1, 3, 3, {Value(-g, 12, 6), mm});
                ++x_;
                Line(i, n + 2, 3, 15, {"-45", "1", "0", "0"});
            });
        } else if (type == "RFCAV") {
            if (L == 0) return Drift(i, e, ". RF cavity of zero length replaced by a drift space.");
            Cavity(i, e, mm);
        } else if (type == "RFQC1" || type == "RFQC2") {
            Rfq(i, e);
        } else if (type.size() == 5 && type.starts_with("RFQC") && type[4] >= '3' && type[4] <= '8') {
            Line(i, e, 4, 1, {mm});
            r_.Messages.push_back(StrInt(i, 4) + ". RFQ cells RFQC3-RFQC8 are replaced by drift " + "spaces.");
        } else if (type == "ROTPL") {
            Line(i, e, 4, 15, {Value(RollAngle[i] * ToDeg, 12, 4), "1", "0", "0"});
        } else if (type == "SCATR") {
            Line(i, e, 4, 1, {mm});
            r_.Messages.push_back(StrInt(i, 3) + ". Scatterer replaced by a drift space.");
        } else {
            Line(i, e, 4, 1, {mm});
            r_.Messages.push_back(StrInt(i, 3) + ". Element replaced by a drift space.");
        }
    }

    // The kind of a unit that TRACE-3D has no element for and that is written as a drift of its length; empty
    // for every other type.
    static std::string_view DriftKind(std::string_view type) {
        if (type == "SEXTU") return "Sextupole";
        if (type == "HPU" || type == "VPU" || type == "HVPU") return "Monitor";
        if (type == "HCORR" || type == "VCORR" || type == "HVCOR") return "Corrector";
        if (type == "MARK") return "Marker";
        return {};
    }

    // The message of unit i, of the kind named, written as the TRACE-3D element named.
    void Replaced(int i, std::string_view kind, std::string_view as) {
        r_.Messages.push_back(StrInt(i, 3) + ". " + std::string(kind) + " " + Trim(UnitName[i].view()) +
                              " written as " + std::string(as) + ".");
    }

    // CMT(e)=' name ' NT(e)=code A(1,e)=v1 A(2,e)=v2 ..., the element number right-aligned in w characters.
    void Line(int i, int e, int w, int code, std::initializer_list<std::string> values) {
        // A quote inside the name is doubled, as Fortran writes it in a quoted text.
        std::string name;
        for (char c : UnitName[i].view()) {
            name += c;
            if (c == '\'') name += c;
        }
        const std::string n = StrInt(e, w);
        std::string line = "CMT(" + n + ")=' " + name + " ' NT(" + n + ")=" + std::to_string(code);
        int k = 0;
        for (const std::string& v : values) line += " A(" + std::to_string(++k) + "," + n + ")=" + v;
        r_.FileLines.push_back(line);
    }

    // The phase [rad] of the RF element (cavity or RFQ cell) of length L [m] at i as TRACE-3D measures it, from
    // the crest at its centre, with its frequency f [MHz] and the beam energy at its entrance in the profile of
    // the lattice as written; the entry phase [rad] where that energy is not known. An RFQ cell's axial field
    // -sin(2 pi s / Lp) peaks at its centre as a cavity's does, so that the same phase advance converts it, and
    // turn [rad] is TRACE-3D's turn of the cell's phase (Trace3DRfqCellTurn).
    double CrestPhase(int i, double f, double entry, double L, double turn = 0) {
        double beta = 1;
        if (f != 0 && !EntryBeta(i, f, beta)) {
            r_.Messages.push_back(StrInt(i, 4) + ". RF " + (IsRfqCell(i) ? "RFQ cell" : "cavity") +
                                  " without a beam energy at its entrance. Its entry phase is written unconverted.");
            return entry;
        }
        return std::remainder(entry + turn + CrestPhaseOffset(f, L, beta), 2 * std::numbers::pi);
    }

    // An RF cavity as TRACE-3D's cavity, which the reader takes as one gap of the program's default field: its
    // field E0 [MV/m] and the phase from its crest. A cavity whose data set gives it a field of its own is
    // written as the default field of the same gain on crest, E0 scaled by the ratio of the transit factors, and
    // the same crest phase; the list names it, since the focusing of its own field is lost.
    void Cavity(int i, int e, const std::string& mm) {
        const double L = UnitLength[i], f = RFFrequencyOf(i);
        const int set = CavitySetOfUnit(i);
        double beta = 0;
        double gain = 1;  // the field's transit factor over the default field's
        double entry = CavityEntryPhase(i, f);
        if (set >= 1 && EntryBeta(i, f, beta)) {
            const double own = CavityTransitFactor(set, f, L, beta, 1);
            const double standard = CavityTransitFactor(-1, f, L, beta, 1);
            if (standard > 0) gain = own / standard;
            // The crest of the own field at its phase, from which the default field's offset is taken back below.
            entry += CavityCrestOffset(set, f, L, beta, 1) - CrestPhaseOffset(f, L, beta);
            r_.Messages.push_back(StrInt(i, 4) + ". RF cavity " + Trim(UnitName[i].view()) +
                                  " has a field profile of its own: written as the default field of the same gain "
                                  "on crest and crest phase, which focuses otherwise.");
        }
        const double crest = CrestPhase(i, f, entry, L);
        Line(i, e, 4, 12, {Value(0.001 * RFVoltage[i] * gain / L, 12, 6), mm, Value(crest * ToDeg, 12, 4)});
    }

    // The speed [c] of the beam at the entrance of unit i in the energy profile of the lattice as written; false
    // where it is not known or the unit has no frequency.
    bool EntryBeta(int i, double f, double& beta) const {
        if (f == 0 || !profiled_ || !(KinEnergy[i] > 0) || !(RestMass > 0)) return false;
        const double gamma = MassNumber * KinEnergy[i] / RestMass + 1;
        beta = std::sqrt(1 - 1 / (gamma * gamma));
        return true;
    }

    // The elements of unit i that body(first number, its width) writes, between a rotation by the unit's roll
    // and one back, so that TRACE-3D rolls them as the program does (Rot(-roll) M Rot(roll)); body alone for a
    // unit without a roll. Every element after the first counts as an extra one.
    template <class F>
    void Rolled(int i, int e, F&& body) {
        const double roll = RollAngle[i];
        if (roll == 0) return body(e, 4);
        Line(i, e, 4, 15, {Value(roll * ToDeg, 12, 4), "1", "0", "0"});
        ++x_;
        body(e + 1, 3);
        ++x_;
        Line(i, i + x_, 3, 15, {Value(-roll * ToDeg, 12, 4), "1", "0", "0"});
    }

    // A unit that would divide by zero as its own element: a drift of its length, and the message.
    void Drift(int i, int e, const std::string& why) {
        Line(i, e, 4, 1, {S(1000 * UnitLength[i], 12, 4)});
        r_.Messages.push_back(StrInt(i, 4) + why);
    }

    // Entry edge, bend and exit edge; rho [mm] carries the sign of TRACE-3D's bend angle. Each edge holds the
    // full gap [mm] and, as TRACE-3D's first fringe factor, its face's fringe integral, with the second factor
    // 2.8 where the face has a fringe field.
    void Bend(int i, int e) {
        const bool vertical = BendAngleZ[i] != 0;
        const double theta = vertical ? BendAngleZOf(i) : BendAngleXOf(i);
        const double L = UnitLength[i];
        if (theta == 0 || L == 0) return Drift(i, e, ". Bend without a radius replaced by a drift space.");
        const double t3 = vertical ? theta : -theta;
        const std::string rho = Value(1000 * L / t3, 12, 4);
        const std::string gap = Value(2000 * HalfGap[i], 12, 9);
        const auto factors = [&](TBendFace face) -> std::pair<std::string, std::string> {
            const double f = FaceFringeInt(i, face);
            return {Value(f, 12, 9), HalfGap[i] != 0 && f != 0 ? Value(2.8, 12, 9) : "0.0"};
        };
        const std::pair<std::string, std::string> in = factors(TBendFace::Entry), out = factors(TBendFace::Exit);
        const double r = L / theta;
        const double n = r * r * QuadKOf(i);
        Rolled(i, e, [&](int first, int w) {
            Line(i, first, w, 9, {Value(-EdgeAngle1[i] * ToDeg, 12, 4), rho, gap, in.first, in.second});
            ++x_;
            Line(i, first + 1, 3, 8, {Value(t3 * ToDeg, 12, 4), rho, Value(n, 12, 8), vertical ? "1" : "0"});
            ++x_;
            Line(i, first + 2, 3, 9, {Value(-EdgeAngle2[i] * ToDeg, 12, 4), rho, gap, out.first, out.second});
        });
    }

    // One TRACE-3D RFQ cell for the half vane period RFQC1 or RFQC2, of its length: V/r0^2 [kV/mm2] and the
    // accelerating term V Acc [kV], with the acceleration efficiency of a sinusoidally modulated vane pair, which
    // give TRACE-3D the cell's gain (pi/4) q V Acc cos(phase); A(5) carries the ramp bit of the group code, as
    // the reader takes it back.
    void Rfq(int i, int e) {
        const double a = HalfGap[i], m = VaneModulation[i], V = RFVoltage[i], L = UnitLength[i];
        const double r0 = 500 * (a + m * a);
        const double Lp = 2 * AuxRFQData.Slices * L;
        if (r0 == 0 || Lp == 0) return Drift(i, e, ". RFQ cell of zero aperture or length replaced by a drift space.");
        const double q = 2 * std::numbers::pi * a / Lp;
        const double acc = (m * m - 1) / (m * m * BesselI0(q) + BesselI0(m * q));
        const double phase = CrestPhase(i, RFFrequencyOf(i), SyncPhase[i], AuxRFQData.Slices * L,
                                        Trace3DRfqCellTurn(UnitType[i].view()));
        // The vanes, which TRACE-3D's cell does not hold, on a comment line before it for the reader.
        r_.FileLines.push_back("; " + std::string(Trace3DVanesTag) + StrInt(e, 4) + "): V=" + Value(V, 12, 6) +
                               " KV A=" + Value(1000 * a, 12, 6) + " MM M=" + Value(m, 12, 6));
        Line(i, e, 4, 11,
             {Value(V / (r0 * r0), 12, 6), Value(V * acc, 12, 6), Value(1000 * L, 12, 4), Value(phase * ToDeg, 12, 4),
              (UnitGroupCode[i] & 1) != 0 ? "1" : "0"});
    }

    TTrace3DFileResult& r_;
    bool profiled_;
    int x_ = 0;
    bool overflow_ = false;
};

// Computes the energy profile of the lattice as it stands when it holds an RF unit whose phase is converted;
// false when there is none or the profile is refused or stops.
bool ProfileForRfPhases() {
    bool rf = false;
    for (int i = 1; i <= UnitCount && !rf; ++i) rf = IsTrace3DRfUnit(UnitType[i].view());
    if (!rf) return false;
    int status = 0;
    EnergyProfile(status, true);
    return status == ProfileDone;
}

}  // namespace

void Trace3DFile(std::string_view timeText, TTrace3DFileResult& result) {
    result = TTrace3DFileResult{};
    try {
        auto& out = result.FileLines;
        auto& m = result.Messages;
        out.push_back("&DATA");
        out.push_back("; LATTICE NAME: " + LatticeName.str() + "   " + std::string(timeText));
        out.push_back("; BEAM CHARACTERISTICS");
        out.push_back("ER=" + S(1000 * RestMass, 12, 6) + " Q=" + std::to_string(ChargeState));
        out.push_back("W=" + S(1000 * MassNumber * KinEnergy[1], 12, 6) + " XI=" + S(1000 * BeamCurrent, 12, 6));
        double f = CommonRfFrequency();
        if (f == 0) {
            f = 300;
            m.push_back("No rf frequency found. Dummy value of 300 MHz set.");
        } else if (f < 0) {
            f = -f;
            m.push_back("More than one rf frequency found. First value used.");
        }
        out.push_back("FREQ=" + S(f, 12, 6));
        const double el = BunchedBeam ? EmittanceLong[1] : Settings.EntryEmittanceLong;
        out.push_back("EMITI=" + S(EmittanceX[1], 12, 6) + " " + S(EmittanceZ[1], 12, 6) + " " + S(el, 12, 6));
        const double al = BunchedBeam ? AlphaLong[1] : Settings.EntryAlphaLong;
        const double bl = BunchedBeam ? BetaLong[1] : Settings.EntryBetaLong;
        out.push_back("BEAMI=" + S(AlphaX[1], 12, 8) + " " + S(BetaX[1], 12, 6) + " " + S(AlphaZ[1], 12, 8) + " " +
                      S(BetaZ[1], 12, 6) + " " + S(al, 12, 8) + " " + S(bl, 12, 6));
        out.push_back("BEAMCI= 0.0  0.0  0.0  0.0  0.0  0.0");
        out.push_back("; TRANSPORT SYSTEM");
        TElementWriter w(result, ProfileForRfPhases());
        for (int i = 1; i <= UnitCount; ++i) w.Unit(i);
        result.Elements = UnitCount + w.Extra();
        const std::string n = StrInt(result.Elements, 6);
        out.push_back("; CONTROL AND GRAPH PARAMETERS");
        out.push_back("N1= 1 N2= " + n + " NEL1= 1 NEL2= " + n + " NP1= 1 NP2= " + n);
        out.push_back("SMAX= 5.0 PQSMAX= 2.0");
        out.push_back("&END");
        m.push_back("Trace-3D file written.");
        if (m.size() == 1) m.push_back("No problems encountered.");
    } catch (const std::exception& e) {
        result = TTrace3DFileResult{};
        result.Status = 1;
        result.Messages.push_back(e.what());
        result.Messages.push_back("No Trace-3D file created.");
    }
}

void Trace3DFile(TTrace3DFileResult& result) { Trace3DFile(TimeOfDayText(), result); }

}  // namespace latticor
