// The MAD-X writer: unique MAD-X names for the units, one definition per series in normalised strengths with
// the sign choice applied, the LINE, the commands for the optics and survey, and the problems list.
#include "exchange/WritMAD8.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/Accessors.h"
#include "core/AuxSets.h"
#include "core/ClockText.h"
#include "core/FaceFringe.h"
#include "core/Globals.h"
#include "core/KickMemoryKind.h"
#include "core/NumberText.h"
#include "core/OrbitAxis.h"
#include "core/TextFileIO.h"
#include "exchange/ExchangeFiles.h"
#include "exchange/MadxCavities.h"
#include "exchange/MadxCorrectors.h"
#include "exchange/MadxDecoder.h"

namespace latticor {

namespace {

constexpr std::string_view Separator = "\r\n";

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Names MAD-X reads as its own: every command and element type it defines (MAD-X 5 skips a statement whose
// label is one of them, and a LINE that names it then fails), LINE, MACRO and the constant PI.
constexpr std::string_view MadxReservedNames =
    "ADD2EXPR APERTURE ASSIGN BEAM BEAMBEAM BETA0 BLMONITOR CALL CHANGEREF CHANGEREFP0 CHDIR COGUESS COLLIMATOR "
    "CONSTRAINT COPTION COPYFILE CORRECT COUPLE CRABCAVITY CREATE CYCLE DELETE DESELECT DIPEDGE DISTRIBUTION "
    "DRIFT DUMPSEQU DYNAP EALIGN ECOLLIMATOR EFCOMP ELECTRON ELSEPARATOR EMIT ENDEDIT ENDMATCH ENDSEQUENCE "
    "ENDTRACK EOPTION EPRINT ESAVE ETABLE EXEC EXIT EXTRACT FILL FILL_KNOB FIX FLATTEN GBEND GETDISP GETKICK "
    "GETORBIT GLOBAL GWEIGHT HACDIPOLE HELP HKICKER HMONITOR IBS IMONITOR INSTALL INSTRUMENT ION JACOBIAN KICKER "
    "LEVEL LMDIF MAKETHIN MARKER MATCH MATRIX MIGRAD MONITOR MOVE MULTIPOLE NEGMUON NLLENS OBSERVE OCTUPOLE "
    "OPTION PLACEHOLDER PLOT POSITRON POSMUON PRINT PRINTF PROTON PRTCORR PTC_ALIGN PTC_CREATE_LAYOUT "
    "PTC_CREATE_UNIVERSE PTC_DUMPMAPS PTC_END PTC_ENFORCE6D PTC_EPLACEMENT PTC_EXPORT_XML PTC_KNOB PTC_MOMENTS "
    "PTC_MOVE_TO_LAYOUT PTC_NORMAL PTC_OBSERVE PTC_ONETURNMAP PTC_PRINTFRAMES PTC_PRINTPARAMETRIC PTC_PUTBEAMBEAM "
    "PTC_READ_ERRORS PTC_REFRESH_K PTC_REFRESHPARTABLES PTC_SCRIPT PTC_SELECT PTC_SELECT_MOMENT PTC_SETFIELDCOMP "
    "PTC_SETKNOBVALUE PTC_SETSWITCH PTC_START PTC_TRACK PTC_TRACK_END PTC_TRACK_SHAPE PTC_TRACKLINE PTC_TWISS "
    "PTC_VARYKNOB PUTDISP PUTKICK PUTORBIT QUADRUPOLE QUIT RBEND RCOLLIMATOR READCORR READMYTABLE READTABLE "
    "REFLECT REMOVE REMOVEFILE RENAMEFILE REPLACE RESBEAM RESPLOT RETURN RFCAVITY RFMULTIPOLE RIPPLE RMATRIX RUN "
    "RVIEWER SAVE SAVE_STATE SAVEBETA SBEND SDDSIN SDDSOUT SELECT SELECT_PTC_NORMAL SEQEDIT SEQUENCE SET SETCORR "
    "SETERR SETPLOT SETVARS SETVARS_CONST SETVARS_KNOB SETVARS_LIN SEXTUPOLE SHOW SHRINK SIMAN SIMPLEX SIXMARKER "
    "SIXTRACK SLMONITOR SODD SOLENOID SROTATION START STOP SURVEY SXFREAD SXFWRITE SYSTEM TAPER THINWIRE THREADER "
    "TITLE TKICKER TMATRIX TOUSCHEK TRACK TRANSLATION TWISS USE USE_MACRO USEKICK USEMONITOR VACDIPOLE VALUE VARY "
    "VKICKER VMONITOR WEIGHT WIRE WRITE XROTATION YROTATION LINE MACRO PI";

bool IsMadxKeyword(const std::string& upper) {
    static const std::unordered_set<std::string> words = [] {
        std::unordered_set<std::string> w;
        std::size_t a = 0;
        while (a < MadxReservedNames.size()) {
            std::size_t b = MadxReservedNames.find(' ', a);
            if (b == std::string_view::npos) b = MadxReservedNames.size();
            if (b > a) w.emplace(MadxReservedNames.substr(a, b - a));
            a = b + 1;
        }
        return w;
    }();
    return words.count(upper) != 0;
}

std::string F(double x) { return FloatToStr(x); }

// The MAD-X names of the units: one per series (units of the same name), unique without letter case, none a
// MAD-X keyword; an unnamed unit gets its type and position as its own name.
class TNameTable {
public:
    explicit TNameTable(bool& edited) : edited_(edited) {}

    std::string Unique(std::string name) {
        std::string upper = UpperCase(name);
        if (IsMadxKeyword(upper)) {
            name += "_";
            upper += "_";
            edited_ = true;
        }
        const std::string stem = name;
        for (int k = 2; used_.count(upper); ++k) {
            name = stem + "_" + std::to_string(k);
            upper = UpperCase(name);
            edited_ = true;
        }
        used_.insert(upper);
        return name;
    }

    // The name of unit i; first is set when unit i is the first of its series.
    std::string OfUnit(int i, bool& first) {
        const std::string raw = Trim(UnitName[i].view());
        if (raw.empty()) {
            first = true;
            return Unique(EditName(Trim(UnitType[i].view()) + std::to_string(i), edited_));
        }
        const auto it = series_.find(UnitName[i].str());
        first = it == series_.end();
        if (!first) return it->second;
        const std::string n = Unique(EditName(raw, edited_));
        series_.emplace(UnitName[i].str(), n);
        return n;
    }

    bool Used(const std::string& upper) const { return used_.count(upper) != 0; }

    // A name of its own for a variant of the series named series: the name cut to leave room for "." and the
    // first number from 2 on that no other name holds, within the 12 characters a unit name keeps, so that the
    // units read back under it form a series of their own, as the lattice's series rule names units apart.
    std::string Variant(const std::string& series) {
        for (int k = 2;; ++k) {
            const std::string tail = "." + std::to_string(k);
            const std::string name = series.substr(0, std::min(series.size(), NameCapacity - tail.size())) + tail;
            if (used_.insert(UpperCase(name)).second) return name;
        }
    }

    static constexpr std::size_t NameCapacity = TUnitName::capacity;

private:
    bool& edited_;
    std::unordered_set<std::string> used_;
    std::unordered_map<std::string, std::string> series_;
};

std::string ParticleName(bool& edited) {
    const std::string ion = Trim(IonName.view());
    if (ion == "muon+") return "posmuon";
    if (ion == "muon-") return "negmuon";
    return EditName(ion, edited);
}

bool IsDriftReplaced(std::string_view t) {
    static const std::unordered_set<std::string_view> types = {"EQUAD", "EBEND", "EDEFL", "EPOLE",
                                                               "DWIGG", "MHELB", "MHELQ", "EHELQ"};
    return types.count(t) != 0 || (t.size() == 5 && t.starts_with("RFQC") && t[4] >= '1' && t[4] <= '8');
}

class TMadxWriter {
public:
    TMadxWriter(bool strict, TMadxFileResult& r) : strict_(strict), r_(r) {}

    // The lines that define unit i, its name left out: the first line starts with the ":" behind it.
    std::vector<std::string> DefinitionLines(int i) {
        std::vector<std::string> lines;
        lines_ = &lines;
        Definition(i, "");
        lines_ = nullptr;
        return lines;
    }

    // The problems of unit i, one line per case; those of a structure of cells (CavityCells) at its first unit.
    void Problems(int i) {
        const std::string type = Trim(UnitType[i].view());
        const std::string p = StrInt(i, 3);
        auto& m = r_.Messages;
        if (type == "SOLEN" && (SolenoidEnd1[i] != 0 || SolenoidEnd2[i] != 0))
            m.push_back(p + ".  Solenoid with end slots or free ends.Not supported by MAD. Circular ends substituted.");
        if (type == "QUADR" && SextK[i] != 0)
            m.push_back(p + ".  Quad. with sextupole component.Not supported by MAD. SBEND with zero bend substituted.");
        if (type == "RBEND")
            m.push_back(p + ".  RBEND replaced by SBEND. Only SBEND has length measured along curved track in MAD.");
        if (type == "SCATR")
            m.push_back(p + ".  Scatterer encountered. Not supported in MAD.  Replaced by a drift space.");
        if (type == "MATRX") {
            const int set = MatrixSetOfUnit(i);
            const TMatrixSet* data = set >= 1 ? &AuxMatrixSets[set] : nullptr;
            // MAD-X's MATRIX lies straight along its length and keeps the momentum.
            if (data && (data->MomentumGain != 0 || data->ShiftX != 0 || data->ShiftS != UnitLength[i] ||
                         data->ShiftZ != 0 || data->ShiftAngleX != 0 || data->ShiftRoll != 0 || data->ShiftElevation != 0))
                m.push_back(p + ".  User-defined matrix written as a MATRIX. Its momentum gain and survey shifts are "
                                "not carried over.");
        }
        if (type == "HCORR" || type == "VCORR" || type == "HVCOR") CorrectorProblems(i, p);
        if (type == "RFCAV" && CavityCells(i) > 1)
            m.push_back(p + ".  RF cavity " + Trim(UnitName[i].view()) + ": its " + std::to_string(CavityCells(i)) +
                        " cells, units " + std::to_string(i) + " to " + std::to_string(i + CavityCells(i) - 1) +
                        ", written as one RFCAVITY of their length, which the MAD-X loader reads back to these cells.");
        if (type == "RFCAV" && UnitLength[i] > 0 && !MadxPiModeField(i))
            m.push_back(p + ".  RF cavity " + Trim(UnitName[i].view()) + ": MAD-X's RFCAVITY has no field profile. "
                        "Its VOLT is the gain on crest; read back, it has the pure pi-mode cell field, which focuses "
                        "otherwise.");
        if (IsDriftReplaced(type)) m.push_back(p + ".  " + type + " not supported in MAD. Replaced by a drift space.");
        if (type.empty()) m.push_back(p + ".  Unit without a type. Replaced by a drift space.");
        if (AxisPathUsable(i)) m.push_back(p + ".  " + std::string(AxisPathDroppedTextOf(type == "SOLEN")));
    }

    // The cells of the cavity structure whose first unit is at i, written as one RFCAVITY (MadxCavityStructure
    // for the beam and the lattice's length as a ring's circumference).
    static int CavityCells(int i) { return MadxCavityStructure(i, CavityFrequency(i), MadxBeamBeta()); }

    // The units from i on that one definition writes: a cavity's cells or a corrector's slices.
    static int WrittenAsOne(int i) { return std::max(CavityCells(i), MadxCorrectorSlices(i)); }

private:
    // A corrector of several slices is written as one; its kicks, where they do not stand at its centre, move
    // there in MAD-X, which the line gives as the change of the orbit behind it.
    void CorrectorProblems(int i, const std::string& p) {
        const int n = MadxCorrectorSlices(i);
        const std::string name = Trim(UnitName[i].view());
        auto& m = r_.Messages;
        if (n > 1)
            m.push_back(p + ".  Corrector " + name + ": its " + std::to_string(n) + " slices, units " +
                        std::to_string(i) + " to " + std::to_string(i + n - 1) +
                        ", written as one corrector of their length with the sum of their kicks.");
        if (!KickMemoryHolds(TKickKind::Dipole)) return;
        const TMadxCorrector k = MadxCorrectorOf(i, n);
        // Kicks that stand at the centre leave the orbit as it is but for the rounding of their places.
        const double bound = 1e-12 * k.Length * (std::fabs(k.KickX) + std::fabs(k.KickZ));
        if (std::fabs(k.OffsetX) <= bound && std::fabs(k.OffsetZ) <= bound) return;
        m.push_back(p + ".  Corrector " + name + ": MAD-X gives its kick at its centre, where the program has it at "
                    "the entrance of " + (n > 1 ? "its slices" : "the corrector") + ": the orbit behind it differs by " +
                    F(k.OffsetX) + " m in x and " + F(k.OffsetZ) + " m in z.");
    }

    static double CavityFrequency(int i) {
        return MadxCavityFrequency(i, MadxCircumference(1, UnitCount), MadxBeamBeta());
    }

    void Definition(int i, const std::string& n) {
        const std::string type = Trim(UnitType[i].view());
        const std::string L = F(UnitLength[i]);
        const double s = strict_ ? 1.0 : -1.0;
        auto& out = *lines_;
        if (type == "HCORR" || type == "VCORR" || type == "HVCOR") {
            Corrector(i, n, type);
        } else if (type == "MATRX") {
            Matrix(i, n, L);
        } else if (type == "DRIFT" || type == "SCATR") {
            out.push_back(n + ": DRIFT, L=" + L + ";");
        } else if (type == "MARK") {
            // A marker with a length is a drift of that length in the program's optics, which MAD-X's MARKER has not.
            out.push_back(n + (UnitLength[i] != 0 ? ": DRIFT, L=" + L + ";" : ": MARKER, TYPE=MM;"));
        } else if (type == "HPU") {
            out.push_back(n + ": HMONITOR, L=" + L + ";");
        } else if (type == "HVPU") {
            out.push_back(n + ": MONITOR, L=" + L + ";");
        } else if (type == "VPU") {
            out.push_back(n + ": VMONITOR, L=" + L + ";");
        } else if (type == "QUADR") {
            const std::string k1 = F(-QuadKOf(i));
            if (SextK[i] == 0)
                out.push_back(n + ": QUADRUPOLE, L=" + L + ", K1=" + k1 + Tilt(i) + ";");
            else
                out.push_back(n + ": SBEND, L=" + L + ", K1=" + k1 + ", K2=" + F(s * SextKOf(i)) + Tilt(i) + ";");
        } else if (type == "SEXTU") {
            out.push_back(n + ": SEXTUPOLE, L=" + L + ", K2=" + F(s * SextKOf(i)) + Tilt(i) + ";");
        } else if (type == "SKEWQ") {
            // The program's skew quadrupole of strength k is its quadrupole of k rolled by +pi/4, MAD-X's K1S = k
            // its quadrupole of K1 = k rolled by -pi/4: the same magnet, which strict signs mirror.
            out.push_back(n + ": QUADRUPOLE, L=" + L + ", K1S=" + F(MadxSkewComponentSign(strict_, 1) * SkewQuadKOf(i)) +
                          Tilt(i) + ";");
        } else if (type == "ROTPL") {
            // Both turn the planes of the units behind by the angle, as a roll of the same angle turns a unit's.
            out.push_back(n + ": SROTATION, ANGLE=" + F(strict_ ? -RollAngle[i] : RollAngle[i]) + ";");
        } else if (type == "SOLEN") {
            // The mirror of strict signs turns the solenoid's rotation round.
            out.push_back(n + ": SOLENOID, L=" + L + ", KS=" + F((strict_ ? -1.0 : 1.0) * SolenoidKOf(i)) + ";");
        } else if (type == "THINQ") {
            out.push_back(n + ": MULTIPOLE, KNL=" + ComponentList(1, -ThinQuadKLOf(i)) + Tilt(i) + ";");
        } else if (type == "MPOLE") {
            Multipole(i, n);
        } else if (type == "SBEND" || type == "RBEND") {
            Bend(i, n, L);
        } else if (type == "RFCAV") {
            // MAD-X's VOLT is the gain on crest and its LAG the phase at the centre, for either charge; a
            // structure of cells is one RFCAVITY of its whole length, as the reader makes it again.
            const int cells = CavityCells(i);
            const TMadxCavityConversion c = MadxCavityConversion(i, CavityFrequency(i), MadxBeamBeta(), cells);
            const double lag = std::remainder(SyncPhase[i] - c.Shift, 2 * std::numbers::pi) / (2 * std::numbers::pi);
            out.push_back(n + ": RFCAVITY, L=" + (cells > 1 ? F(cells * UnitLength[i]) : L) +
                          ", VOLT=" + F(0.001 * RFVoltage[i] * c.Gain) + ", ");
            // The frequency as the cavity holds it: a harmonic number, or MHz, which a line has no harmonic of.
            const std::string frequency =
                NormalisedDef[i] ? "HARMON=" + F(HarmonicNumberOf(i)) : "FREQ=" + F(RFFrequency[i]);
            out.push_back(" LAG=" + F(lag) + ", " + frequency + ", BETRF=0, PG=0, SHUNT=0, TFILL=0;");
        } else if (UnitLength[i] != 0) {
            out.push_back(n + ": DRIFT, L=" + L + ";");
        } else {
            out.push_back(n + ": MARKER, TYPE=MM;");
        }
    }

    // A corrector as MAD-X's of its slices' length and the sum of their kicks (strict signs mirror x), which
    // MAD-X gives at its centre.
    void Corrector(int i, const std::string& n, const std::string& type) {
        const bool kicks = KickMemoryHolds(TKickKind::Dipole);
        const TMadxCorrector k = MadxCorrectorOf(i, MadxCorrectorSlices(i));
        const std::string L = F(k.Length), h = kicks ? F((strict_ ? -1.0 : 1.0) * k.KickX) : "0.0",
                          v = kicks ? F(k.KickZ) : "0.0";
        if (type == "HCORR") lines_->push_back(n + ": HKICKER, L=" + L + ", KICK:=" + h + ";");
        else if (type == "VCORR") lines_->push_back(n + ": VKICKER, L=" + L + ", KICK:=" + v + ";");
        else lines_->push_back(n + ": KICKER, L=" + L + ", HKICK:=" + h + ", VKICK:=" + v + ";");
    }

    // ", TILT=" and the roll of unit i (negated with strict signs, which mirror the horizontal plane).
    std::string Tilt(int i) const {
        if (RollAngle[i] == 0) return "";
        return ", TILT=" + F(strict_ ? -RollAngle[i] : RollAngle[i]);
    }

    void Multipole(int i, const std::string& n) {
        const int order = MultipoleOrder[i];
        if (order == 0) {
            lines_->push_back(n + ": MULTIPOLE" + Tilt(i) + ";");
            return;
        }
        // A vertical thin dipole, written as a horizontal one rolled by pi/2 (MAD-X's survey bends by KNL[0] and
        // TILT, not by KSL[0]), as a vertical bend is: KNL[0] = -knL bends upwards at TILT=pi/2 with either sign
        // choice, and strict signs mirror only the unit's own roll.
        if (order == -1) {
            lines_->push_back(n + ": MULTIPOLE, KNL=" + ComponentList(0, -MultipoleKnLOf(i)) + VerticalTilt(i) +
                                   ";");
            return;
        }
        const int c = std::abs(order) - 1;
        const bool skew = order < 0;
        const int sign = skew ? MadxSkewComponentSign(strict_, c) : MadxMultipoleSign(false, strict_, c);
        lines_->push_back(n + ": MULTIPOLE, " + (skew ? "KSL=" : "KNL=") +
                               ComponentList(c, sign * MultipoleKnLOf(i)) + Tilt(i) + ";");
    }

    // A user's matrix as MAD-X's MATRIX: its first-order map with the unit's roll, in MAD-X's coordinates x, px,
    // y, py, t = l / beta and pt = beta dp/p for the beam's beta (strict signs mirror x and px); only the entries
    // that differ from the unit matrix, which is MAD-X's default.
    void Matrix(int i, const std::string& n, const std::string& L) {
        double M[6][6] = {};
        const int set = MatrixSetOfUnit(i);
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 6; ++c) M[r][c] = set >= 1 ? AuxMatrixSets[set].Matrix[6 * r + c + 1] : (r == c ? 1.0 : 0.0);
        if (RollAngle[i] != 0) {
            // Rot(-a) M Rot(a), Rot(a) turning (x, x') towards (z, z') as the element matrices roll.
            auto rot = [&](int r, int c, double a) {
                if (r == c) return r < 4 ? std::cos(a) : 1.0;
                if (c == r + 2 && r < 2) return std::sin(a);
                if (r == c + 2 && c < 2) return -std::sin(a);
                return 0.0;
            };
            double T[6][6] = {}, R[6][6] = {};
            for (int r = 0; r < 6; ++r)
                for (int c = 0; c < 6; ++c)
                    for (int k = 0; k < 6; ++k) T[r][c] += M[r][k] * rot(k, c, RollAngle[i]);
            for (int r = 0; r < 6; ++r)
                for (int c = 0; c < 6; ++c)
                    for (int k = 0; k < 6; ++k) R[r][c] += rot(r, k, -RollAngle[i]) * T[k][c];
            std::copy(&R[0][0], &R[0][0] + 36, &M[0][0]);
        }
        double scale[6];
        MadxMatrixScales(strict_, scale);
        std::vector<std::string> items = {"L=" + L};
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 6; ++c) {
                const double v = scale[r] * M[r][c] / scale[c];
                if (v != (r == c ? 1.0 : 0.0))
                    items.push_back("RM" + std::to_string(r + 1) + std::to_string(c + 1) + "=" + F(v));
            }
        std::string line = n + ": MATRIX";
        for (std::size_t k = 0; k < items.size(); ++k) {
            if (k > 0 && k % 6 == 0) {
                lines_->push_back(line + ",");
                line.clear();
            }
            line += (line.empty() ? " " : ", ") + items[k];
        }
        lines_->push_back(line + ";");
    }

    // MAD-X's list of multipole components with the single component v of order n: {0, ..., v}.
    static std::string ComponentList(int n, double v) {
        std::string list = "{";
        for (int k = 0; k < n; ++k) list += "0, ";
        return list + F(v) + "}";
    }

    // ", TILT=" of a unit that bends upwards, written as one that bends sideways rolled by pi/2 on top of its
    // own roll (negated with strict signs).
    std::string VerticalTilt(int i) const {
        if (RollAngle[i] == 0) return ", TILT=Pi/2";
        return ", TILT=" + F(std::numbers::pi / 2 + (strict_ ? -RollAngle[i] : RollAngle[i]));
    }

    // A bend as an SBEND: the written angle a, the edge angles signed so that MAD-X's h tan E equals the
    // program's |h| tan e, the sextupole component with the sign choice. A vertical bend, written turned up by
    // TILT = pi/2, has its strengths in the lattice frame: its gradient focusing z is the turned bend's K1 = QuadK,
    // its normal sextupole the turned bend's skew one, K2S = SextK (-SextK with strict signs, which mirror x).
    void Bend(int i, const std::string& n, const std::string& L) {
        const bool vertical = BendAngleZ[i] != 0;
        double a, kk = SextKOf(i);
        if (vertical) a = -BendAngleZOf(i), kk = strict_ ? -kk : kk;
        else if (strict_) a = -BendAngleXOf(i);
        else a = BendAngleXOf(i), kk = -kk;
        const double side = a < 0 ? -1.0 : 1.0;
        const std::string tilt = (vertical ? VerticalTilt(i) : Tilt(i)) + ", ";
        lines_->push_back(n + ": SBEND, L=" + L + ", ANGLE=" + F(a) + ", ");
        lines_->push_back(" K1=" + F(vertical ? QuadKOf(i) : -QuadKOf(i)) + ", E1=" + F(side * EdgeAngle1[i]) +
                          ", E2=" + F(side * EdgeAngle2[i]) + tilt);
        // FINTX, the exit face's own fringe integral, only where it is not FINT (MAD-X's default takes FINT).
        const std::string exit = FacesDiffer(i) ? ", FINTX=" + F(ExitFringeInt(i)) : std::string();
        lines_->push_back((vertical ? " K2S=" : " K2=") + F(kk) + ", HGAP=" + F(HalfGap[i]) + ", FINT=" +
                          F(FringeInt[i]) + exit + ";");
    }

    bool strict_;
    TMadxFileResult& r_;
    std::vector<std::string>* lines_ = nullptr;  // where the definition being made goes
};

// A definition of the file: its name, its lines without the name, the units it defines and the series they are
// members of (the name of the series' first definition).
struct TMadxDefinitionText {
    std::string Name;
    std::vector<std::string> Lines;
    std::vector<int> Units;
    std::string Series;
};

// The problems line of a variant: the units defined apart from their series, the first few by position.
std::string VariantLine(const TMadxDefinitionText& d) {
    constexpr std::size_t Named = 5;
    std::string at;
    for (std::size_t k = 0; k < d.Units.size() && k < Named; ++k) at += (k ? ", " : "") + std::to_string(d.Units[k]);
    if (d.Units.size() > Named) at += " and " + std::to_string(d.Units.size() - Named) + " more";
    const bool one = d.Units.size() == 1;
    return (one ? "Unit " : "Units ") + at + " of series " + d.Series + (one ? " differs" : " differ") +
           " from its first unit in data of " + (one ? "its" : "their") + " own (roll, kicks, RF phase, faces): "
           "defined as " + d.Name + ", which " + (one ? "it is" : "they are") + " named when read back.";
}

// The line of what the file does not carry of the units' own inputs: their misalignments.
void UnwrittenMisalignments(std::vector<std::string>& m) {
    int misaligned = 0;
    for (int i = 1; i <= UnitCount; ++i)
        if (MisalignX[i] != 0 || MisalignZ[i] != 0 || MisalignXAngle[i] != 0 || MisalignZAngle[i] != 0 ||
            MisalignTilt[i] != 0)
            ++misaligned;
    if (misaligned > 0)
        m.push_back(std::to_string(misaligned) + (misaligned == 1 ? " unit is" : " units are") +
                    " misaligned: misalignments are not written (MAD-X's TWISS would take them into its orbit).");
}

// The line of the dipole kicks the file has no place for: MAD-X's correctors carry the kicks of their planes (an
// HKICKER the horizontal, a VKICKER the vertical, a KICKER both); the kicks of other units, of the other plane
// of a one-plane corrector and of the lattice's exit are not written.
void UnwrittenKicks(std::vector<std::string>& m) {
    if (!KickMemoryHolds(TKickKind::Dipole)) return;
    int unwritten = 0;
    for (int i = 1; i <= UnitCount + 1; ++i) {
        const std::string type = i <= UnitCount ? Trim(UnitType[i].view()) : std::string();
        const bool h = type == "HCORR" || type == "HVCOR", v = type == "VCORR" || type == "HVCOR";
        if ((!h && KickMemory[2 * i - 1] != 0) || (!v && KickMemory[2 * i] != 0)) ++unwritten;
    }
    if (unwritten > 0)
        m.push_back(std::to_string(unwritten) + (unwritten == 1 ? " unit holds" : " units hold") +
                    " dipole kicks that the file has no place for (kicks at units other than correctors, or in the "
                    "plane a one-plane corrector does not kick): they are not written.");
}

void LineLines(const std::string& name, const std::vector<std::string>& members, std::vector<std::string>& out) {
    const std::size_t n = members.size();
    auto group = [&](std::size_t a) {
        std::string g;
        for (std::size_t k = a; k < a + 4 && k < n; ++k) g += (k > a ? "," : "") + members[k];
        return g;
    };
    if (n <= 4) {
        out.push_back(name + ": LINE=(" + group(0) + ");");
        return;
    }
    for (std::size_t a = 0; a < n; a += 4) {
        const std::string head = a == 0 ? name + ": LINE=(" : std::string(16, ' ');
        out.push_back(head + group(a) + (a + 4 >= n ? ");" : ", "));
    }
}

}  // namespace

std::string EditName(std::string_view name, bool& edited) {
    std::string n = Trim(name);
    for (char& c : n) {
        const bool ok = IsLetter(c) || (c >= '0' && c <= '9') || c == '_' || c == '.';
        if (!ok) {
            c = '_';
            edited = true;
        }
    }
    if (n.empty() || !IsLetter(n[0])) {
        n = "U" + n;
        edited = true;
    }
    return n;
}

bool MadxCavitiesSliced() {
    for (int k = 1; k <= AuxSetCount; ++k)
        if (AuxCavitySets[k].Slices > 1) return true;
    return false;
}

void MADFile(bool strictSigns, std::string_view timeText, TMadxFileResult& result) {
    result = TMadxFileResult{};
    if (UnitCount <= 0) {
        result.Status = 1;
        result.Messages.push_back("The lattice is empty. No MADX file created.");
        return;
    }
    try {
        bool edited = false;
        TNameTable names(edited);
        std::vector<std::string> members;
        for (int i = 1; i <= UnitCount; ++i) {
            bool first = false;
            members.push_back(names.OfUnit(i, first));
        }
        TMadxWriter w(strictSigns, result);
        // The further cells of a cavity structure are written with its first unit, as one RFCAVITY, and the
        // further slices of a corrector with its first, as one corrector.
        std::vector<bool> furtherCell(static_cast<std::size_t>(UnitCount + 1), false);
        for (int i = 1; i <= UnitCount; ++i)
            for (int k = i + 1, n = TMadxWriter::WrittenAsOne(i); k < i + n; ++k) furtherCell[std::size_t(k)] = true;
        // One definition per series and per written variant of it: the members of a series share its data but
        // each holds its own roll, kicks, RF phase and, where the lattice gives them, faces; a unit whose written
        // definition differs from its series' first one is defined apart, under a name of its own that all the
        // units of that variant share.
        std::vector<TMadxDefinitionText> definitions;
        std::unordered_map<std::string, std::size_t> byText;  // series name and definition text -> definition
        std::unordered_set<std::string> seriesDefined;
        for (int i = 1; i <= UnitCount; ++i) {
            if (furtherCell[std::size_t(i)]) continue;
            std::string& member = members[static_cast<std::size_t>(i - 1)];
            TMadxDefinitionText d{member, w.DefinitionLines(i), {i}, member};
            std::string key = member + '\n';
            for (const std::string& l : d.Lines) key += l + '\n';
            const auto [it, fresh] = byText.emplace(std::move(key), definitions.size());
            if (!fresh) {
                TMadxDefinitionText& same = definitions[it->second];
                same.Units.push_back(i);
                member = same.Name;
                continue;
            }
            if (!seriesDefined.insert(member).second) member = d.Name = names.Variant(member);
            definitions.push_back(std::move(d));
        }
        std::string line = EditName(LatticeName.view(), edited);
        while (names.Used(UpperCase(line))) {
            line += "_L";
            edited = true;
        }
        const std::string particle = ParticleName(edited);
        std::string title = LatticeName.str();
        for (char& c : title)
            if (c == '"') c = '\'';

        auto& out = result.FileLines;
        out.push_back("TITLE, \"" + title + " " + std::string(timeText) + "\";");
        out.emplace_back(Separator);
        out.push_back("BEAM, PARTICLE=" + particle + ", MASS=" + F(RestMass) + ", CHARGE=" + std::to_string(ChargeState) +
                      ", PC=" + F(MassNumber * Momentum[1]) + ";");
        out.emplace_back(Separator);
        for (const TMadxDefinitionText& d : definitions) {
            out.push_back(d.Name + d.Lines.front());
            out.insert(out.end(), d.Lines.begin() + 1, d.Lines.end());
        }
        out.emplace_back(Separator);
        std::vector<std::string> placed;
        for (int i = 1; i <= UnitCount; ++i)
            if (!furtherCell[std::size_t(i)]) placed.push_back(members[static_cast<std::size_t>(i - 1)]);
        LineLines(line, placed, out);
        out.emplace_back(Separator);
        out.push_back("USE, sequence=" + line + ";");
        out.push_back("SELECT,flag=twiss,clear;");
        out.push_back("SELECT, flag=twiss, column=name,keyword,s,l,betx,bety,alfx,alfy,dx,dpx,dy,dpy,mux,muy,angle,"
                      "k1l,k2l;");
        const std::string file = "TWISS, save, file=\"" + line + ".twiss\"";
        if (TreatedAs == "transfer line") {
            // MAD-X's dispersion is per PT = beta dp/p, beta that of the BEAM statement above.
            const double pc = MassNumber * Momentum[1], beta = pc / std::hypot(pc, RestMass);
            const double f = beta > 0 ? 1 / beta : 1.0;
            const double d = strictSigns ? -f : f;
            out.push_back(file + ", betx=" + F(BetaX[1]) + ", alfx=" + F(AlphaX[1]) + ", dx=" + F(d * DispX[1]) +
                          ", dpx=" + F(d * DispPrimeX[1]) + ", bety=" + F(BetaZ[1]) + ", alfy=" + F(AlphaZ[1]) +
                          ", dy=" + F(f * DispZ[1]) + ", dpy=" + F(f * DispPrimeZ[1]) + ";");
        } else {
            out.push_back(file + ";");
        }
        out.push_back("SURVEY, x0=" + F(-SurveyX[1]) + ", y0=" + F(SurveyZ[1]) + ", z0=" + F(SurveyY[1]) +
                      ", theta0=" + F(-SurveyX[2] - std::numbers::pi / 2) + ", phi0=" + F(std::numbers::pi + SurveyZ[2]) +
                      ", psi0=" + F(SurveyY[2]) + ", file=\"" + line + ".svy\", sequence=" + line + ";");
        out.push_back("RETURN;");

        auto& m = result.Messages;
        m.push_back("Please note when comparing outputs that MAD uses slightly different definitions of the Twiss");
        m.push_back("     functions.");
        m.push_back("Please note that MAD uses (Dp/p)(v/c) as the momentum error, which will cause differences for ");
        m.push_back("     non-relativisitic ions.");
        if (edited) m.push_back("One or more names have been edited to remove characters not accepted by MAD.");
        for (const TMadxDefinitionText& d : definitions)
            if (d.Name != d.Series) m.push_back(VariantLine(d));
        UnwrittenMisalignments(m);
        UnwrittenKicks(m);
        // A structure's problems are those of its first unit.
        for (int i = 1; i <= UnitCount; ++i)
            if (!furtherCell[std::size_t(i)]) w.Problems(i);
        m.push_back(" ");
        m.push_back("The \"MAD\" extension may clash with MicroSoft. Save dialogue proposes a \"TXT\" file.");
        result.NamesEdited = edited;
    } catch (const std::exception& e) {
        result = TMadxFileResult{};
        result.Status = 1;
        result.Messages.push_back(e.what());
        result.Messages.push_back("No MADX file created.");
    }
}

void MADFile(bool strictSigns, TMadxFileResult& result) { MADFile(strictSigns, TimeOfDayText(), result); }

int SaveMadxFile(const std::string& path, const std::vector<std::string>& lines) {
    return SaveLinesReplacing(path, lines);
}

}  // namespace latticor
