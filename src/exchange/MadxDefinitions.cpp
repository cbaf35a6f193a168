// MAD-X title, variables and element definitions: the statements that give the lattice title, the variable
// table and one lattice row per element definition, with the sign conventions of the normal and the strict
// reading (the BEAM statement is read in MadxBeam.cpp).
#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>
#include <string>
#include <unordered_map>

#include "beam/Kinematics.h"
#include "core/AuxSets.h"
#include "core/FaceFringe.h"
#include "core/Globals.h"
#include "core/MathHelpers.h"
#include "core/NumberText.h"
#include "exchange/MXParser.h"
#include "exchange/MadxDecoder.h"

namespace latticor {

void MadxReadTitle(TMadxContext& c) {
    if (c.Title.empty()) return;
    // TITLE, "text" or TITLE "text": the text behind the command word and an optional comma.
    const std::string& raw = c.Title;
    auto blanks = [&raw](std::size_t a) {
        while (a < raw.size() && (raw[a] == ' ' || raw[a] == '\t')) ++a;
        return a;
    };
    std::size_t a = blanks(0) + 5;
    a = blanks(a);
    if (a < raw.size() && raw[a] == ',') a = blanks(a + 1);
    std::string title;
    if (a < raw.size() && (raw[a] == '"' || raw[a] == '\'')) {
        const std::size_t e = raw.find(raw[a], a + 1);
        title = raw.substr(a + 1, e == std::string::npos ? std::string::npos : e - a - 1);
    } else {
        title = TrimRight(raw.substr(a));
    }
    UserTitle = title;
}

namespace {

// The value text of an element's attribute as its statement gives it: its own item (the last one of that key),
// else that of the element it derives from, else "0", MAD-X's value of an attribute not given.
class TAttributeTexts {
public:
    explicit TAttributeTexts(const TMadxContext& c) : c_(c) {
        for (std::size_t k = 0; k < c.Parsed.size(); ++k) {
            const TMadxParsed& p = c.Parsed[k];
            if (p.Kind == TMadxKind::Definition || (p.Kind == TMadxKind::SequenceMember && !p.Label.empty()))
                byLabel_[p.Label] = k;
        }
    }

    bool operator()(std::string_view element, std::string_view attr, std::string& text) const {
        auto it = byLabel_.find(element);
        if (it == byLabel_.end()) return false;
        // The chain of parents ends at a keyword; a chain that returns to itself ends where it does.
        for (std::size_t steps = 0; it != byLabel_.end() && steps < byLabel_.size(); ++steps) {
            const TMadxParsed& p = c_.Parsed[it->second];
            for (auto item = p.Items.rbegin(); item != p.Items.rend(); ++item) {
                const TMadxAttribute a = ParseMadxAttribute(*item);
                if (a.Key == attr) {
                    text = a.Value;
                    return true;
                }
            }
            it = byLabel_.find(p.Head);
        }
        text = "0";
        return true;
    }

private:
    const TMadxContext& c_;
    TNoCaseMap<std::size_t> byLabel_;
};

}  // namespace

void MadxReadVariables(TMadxContext& c) {
    c.Symbols.SetAttributeSource(TAttributeTexts(c));
    c.Symbols.EvaluateAll(c.Messages);
}

namespace {

struct TElementKind {
    std::string_view Keyword;
    std::string_view Type;
    std::string_view Message;
    // For a kind the program cannot represent: what its element does, which the optics then leave out. Such an
    // element becomes a drift of its length, or a marker when it has none.
    std::string_view LeftOut = {};
};
constexpr TElementKind ElementKinds[] = {
    {"DRIFT", "DRIFT", ""},
    {"MARKER", "MARK", ""},
    {"SROTATION", "ROTPL", ""},
    {"SBEND", "SBEND", ""},
    {"RBEND", "RBEND", ""},
    {"QUADRUPOLE", "QUADR", ""},
    {"SEXTUPOLE", "SEXTU", ""},
    {"SOLENOID", "SOLEN", ""},
    {"RFCAVITY", "RFCAV", ""},
    // MAD-X's separator leaves the reference straight: its optics are a drift's, its field only moves the orbit.
    {"ELSEPARATOR", "DRIFT", ""},
    {"KICKER", "HVCOR", ""},
    {"TKICKER", "HVCOR", ""},
    {"HKICKER", "HCORR", ""},
    {"VKICKER", "VCORR", ""},
    {"MONITOR", "HVPU", ""},
    {"HMONITOR", "HPU", ""},
    {"VMONITOR", "VPU", ""},
    {"RCOLLIMATOR", "DRIFT", " Set as DRIFT. Please enter Collimator aperture as chamber aperture."},
    {"ECOLLIMATOR", "DRIFT", " Set as DRIFT. Please enter Collimator aperture as chamber aperture."},
    {"COLLIMATOR", "DRIFT", " Set as DRIFT. Please enter Collimator aperture as chamber aperture."},
    // MAD-X's optics take these as drift spaces of their length.
    {"INSTRUMENT", "DRIFT", ""},
    {"PLACEHOLDER", "DRIFT", ""},
    {"BLMONITOR", "DRIFT", ""},
    {"SLMONITOR", "DRIFT", ""},
    {"IMONITOR", "DRIFT", ""},
    {"TWCAVITY", "DRIFT", " Set as DRIFT. Travelling-wave cavity not supported."},
    {"CRABCAVITY", "DRIFT", " Set as DRIFT. Crab cavity not supported."},
    {"MATRIX", "MATRX", ""},
    {"OCTUPOLE", "DRIFT", " Set as DRIFT. Finite-length OCTUPOLE not supported."},
    // Every component of a MULTIPOLE is a unit of its own (the kicks of one place commute).
    {"MULTIPOLE", "MPOLE", ""},
    {"DIPEDGE", "MARK", " Dipole edge angles are not supported as individual elements. Edit by hand."},
    {"SIXMARKER", "MARK", ""},
    {"TRANSLATION", "DRIFT", "", "the shift of the reference frame by its DX, DY and DS"},
    {"XROTATION", "DRIFT", "", "the turn of the reference frame about x by its ANGLE"},
    {"YROTATION", "DRIFT", "", "the turn of the reference frame about y by its ANGLE"},
    {"CHANGEREF", "DRIFT", "", "the shift and turn of the reference frame"},
    {"BEAMBEAM", "DRIFT", "", "the kick of the other beam"},
    {"WIRE", "DRIFT", "", "the field of its wires"},
    {"THINWIRE", "DRIFT", "", "the field of its wire"},
    {"HACDIPOLE", "DRIFT", "", "the kick of its oscillating field"},
    {"VACDIPOLE", "DRIFT", "", "the kick of its oscillating field"},
    {"RFMULTIPOLE", "DRIFT", "", "the kicks of its oscillating multipole field"},
    {"NLLENS", "DRIFT", "", "its nonlinear focusing"},
    {"GBEND", "DRIFT", "", "its bend and focusing"},
};

// The kind of a keyword in any letter case.
const TElementKind* FindElementKind(std::string_view keyword) {
    for (const TElementKind& k : ElementKinds)
        if (SameTextNoCase(k.Keyword, keyword)) return &k;
    return nullptr;
}

// The sign of knL for a component K<n>L of value v: [skew][strict][n]. The kick x' - i z' of a thin multipole is
// (knL - i knL_skew) (x + iz)^n / n! in the program and -(KNL[n] + i KSL[n]) (x + iy)^n / n! in MAD-X, in the
// same x and z (y): a normal component changes its sign, a skew one keeps it (a thin dipole KNL={w} bends as
// ANGLE=w does, which is the program's thin dipole -w). A skew flag T<n> rolls K<n>L by pi/(2n + 2), which is
// MAD-X's KSL[n] = -v. Strict signs mirror x (x to -x), which makes knL (-1)^n KNL[n] and (-1)^n KSL[n].
constexpr int MultipoleSigns[2][2][5] = {{{-1, -1, -1, -1, -1}, {1, -1, 1, -1, 1}},
                                         {{-1, -1, -1, -1, -1}, {-1, 1, -1, 1, -1}}};

}  // namespace

double& MadxMisalignmentOf(int k, int r) {
    PosTable* const tables[5] = {&MisalignX, &MisalignZ, &MisalignXAngle, &MisalignZAngle, &MisalignTilt};
    return (*tables[k])[r];
}

double MadxMisalignmentSign(bool strictSigns, int k) { return strictSigns && (k == 0 || k == 2 || k == 4) ? -1.0 : 1.0; }

int MadxMultipoleSign(bool skew, bool strictSigns, int n) { return MultipoleSigns[skew][strictSigns][n]; }

int MadxSkewComponentSign(bool strictSigns, int n) { return -MultipoleSigns[1][strictSigns][n]; }

void MadxMatrixScales(bool strictSigns, double (&scale)[6]) {
    const double pc = MassNumber * Momentum[1], beta = pc > 0 ? pc / std::hypot(pc, RestMass) : 1.0;
    const double mirror = strictSigns ? -1.0 : 1.0;
    const double s[6] = {mirror, mirror, 1, 1, 1 / beta, beta};
    std::copy(s, s + 6, scale);
}

namespace {

// The units of one element definition, decoded in the scratch row r and taken from it: one unit, or one per
// component of a MULTIPOLE. Its messages go to the list as they arise; the lines that many elements give alike
// are kept in Tallied for the caller, which records them only when the definition is not a repeat.
class TRowBuilder {
public:
    TRowBuilder(TMadxContext& c, const TMadxDefinition& d, int row) : c_(c), d_(d), r_(row) {}

    // A line that many elements give alike: its text behind their names, and its text for this element alone.
    struct TTallied {
        std::string What, Single;
    };
    std::vector<TTallied> Tallied;

    std::vector<TSavedRow> Build(std::string_view type, const TElementKind* kind) {
        ClearUnitAndInput(r_);
        UnitName[r_] = d_.Name;
        UnitType[r_] = type;
        NormalisedDef[r_] = true;
        for (const TMadxAttribute& a : d_.Attributes) {
            if (a.Key.empty() && a.Value.size() == 2 && (a.Value[0] == 'T' || a.Value[0] == 't') &&
                a.Value[1] >= '0' && a.Value[1] <= '4')
                skew_[a.Value[1] - '0'] = true;
            if (a.Key.empty()) FaceFlag(UpperCase(a.Value));
            // T<n>=angle: the component K<n>L rolled by that angle.
            if (a.Key.size() == 2 && a.Key[0] == 'T' && a.Key[1] >= '0' && a.Key[1] <= '4') {
                const int n = a.Key[1] - '0';
                tilt_[n] = V(a);
                tilted_[n] = true;
                skew_[n] = false;
            }
        }
        for (const TMadxAttribute& a : d_.Attributes)
            if (!a.Key.empty()) Apply(a);
        if (d_.Keyword == "QUADRUPOLE") SkewPart(QuadK[r_], k1_, k1s_, 2);
        else if (d_.Keyword == "SEXTUPOLE") SkewPart(SextK[r_], k2_, k2s_, 3);
        else if (k1s_ != 0 || k2s_ != 0) Once(checkMessage_, d_.Name + " Please check this element.");
        const double side = angle_ < 0 ? -1.0 : 1.0;  // MAD-X's edge focusing is h tan E with h signed
        EdgeAngle1[r_] = side * e1_;
        EdgeAngle2[r_] = side * e2_;
        if (d_.Keyword == "SBEND" || d_.Keyword == "RBEND") BendField();
        if (d_.Keyword == "RBEND") RectangularBend();
        if (d_.Keyword == "SBEND" || d_.Keyword == "RBEND") Faces();
        if (d_.Keyword == "ELSEPARATOR" && field_)
            c_.Messages.push_back(d_.Name + " Set as DRIFT. Its electric field is not supported: the orbit it "
                                            "deflects is left out.");
        if (d_.Keyword == "MATRIX") UserMatrix();
        if (d_.Keyword == "HKICKER" || d_.Keyword == "VKICKER" || d_.Keyword == "KICKER" || d_.Keyword == "TKICKER")
            CorrectorKicks();
        if (d_.Keyword == "SROTATION") {
            // Its ANGLE turns the planes about the beam axis (strict signs mirror it), as a roll does.
            BendAngleX[r_] = 0;
            RollAngle[r_] = Strict() ? -angle_ : angle_;
        }
        if (kind && !kind->LeftOut.empty()) NotRepresented(*kind);

        if (d_.Keyword == "MULTIPOLE") return MultipoleUnits();
        std::vector<TSavedRow> units(1, Blank());
        units[0].Take(r_);
        return units;
    }

    // The definition gives a misalignment other than 0 (which its units carry).
    bool Misaligned() const { return misaligned_; }

private:
    double V(const TMadxAttribute& a) { return c_.Value(a.Value, 999.0, Subject(a.Key)); }
    // A value that MAD-X multiplies by the beam's BV: a magnet's field, a bend's angle, which turns with its field,
    // and its edge angles, so that the edge focusing h tan E keeps the curvature h of the angle as written, as
    // MAD-X's TWISS keeps it. A value that cannot be evaluated stays 999.
    double Field(const TMadxAttribute& a) { return Field(a.Value, Subject(a.Key)); }
    double Field(std::string_view text, const std::string& subject) {
        bool ok = true;
        const double v = c_.Value(text, 999.0, ok, subject);
        return ok ? c_.FieldSign * v : v;
    }
    // The element and attribute that a value belongs to, as the list names them.
    std::string Subject(std::string_view key) const { return d_.Name + " " + std::string(key); }
    // The value in the lattice's unit, factor times the file's: a value whose conversion is no finite number is
    // listed as too large and read as one that cannot be evaluated.
    double V(const TMadxAttribute& a, double factor) { return Scaled(a, V(a), factor); }
    double Scaled(const TMadxAttribute& a, double v, double factor) {
        if (std::isfinite(v * factor)) return v * factor;
        CellTextBuffer = UpperCase(a.Value);
        MadxParserMessage(c_.Messages, MadxErrNotFinite);
        return 999.0 * factor;
    }
    bool Strict() const { return c_.StrictSigns; }

    // LAG in units of 2 pi: the phase [rad] taken into -pi..pi, where the program's cavities hold it (MAD-X's
    // LAG of 0.75 is -pi/2); a value that cannot be evaluated stays 999 x 2 pi, as the list says. For a beam of
    // BV=-1 MAD-X takes 0.5 - LAG: the same gain, the slope of the other sign.
    void Lag(const TMadxAttribute& a) {
        bool ok = true;
        double v = c_.Value(a.Value, 999.0, ok, Subject(a.Key));
        if (ok && c_.FieldSign < 0) v = 0.5 - v;
        const double phase = Scaled(a, v, 2 * std::numbers::pi);
        SyncPhase[r_] = ok && std::isfinite(v * 2 * std::numbers::pi) ? std::remainder(phase, 2 * std::numbers::pi)
                                                                      : phase;
    }

    void Apply(const TMadxAttribute& a) {
        const std::string& k = a.Key;
        if (k == "L") UnitLength[r_] = V(a);
        else if (k == "ANGLE") angle_ = Field(a), BendAngleX[r_] = Strict() ? -angle_ : angle_, hasAngle_ = true;
        else if (k == "E1") e1_ = Field(a);
        else if (k == "E2") e2_ = Field(a);
        else if (k == "K0") k0_ = Field(a);
        else if (k == "K1") k1_ = Field(a), QuadK[r_] = -k1_;
        else if (k == "K2") k2_ = Field(a), SextK[r_] = Strict() ? k2_ : -k2_;
        else if (k == "K1S") k1s_ = Field(a);
        else if (k == "K2S") k2s_ = Field(a);
        else if (k == "HGAP") HalfGap[r_] = V(a);
        else if (k == "FINT") FringeInt[r_] = V(a);
        else if (k == "FINTX") fintx_ = V(a);
        else if (k == "KILL_ENT_FRINGE" || k == "KILL_EXI_FRINGE") {
            const std::string v = UpperCase(a.Value);
            (k == "KILL_ENT_FRINGE" ? killEntry_ : killExit_) = v != "FALSE" && v != ".FALSE." && v != "0";
        }
        else if (k == "TILT") RollAngle[r_] = Strict() ? -V(a) : V(a);
        else if (k == "KS") SolenoidK[r_] = Strict() ? -Field(a) : Field(a);  // strict signs mirror the rotation
        else if (k == "VOLT") RFVoltage[r_] = V(a, 1000.0);
        else if (k == "LAG") Lag(a);
        else if (k == "HARMON") RFFrequency[r_] = V(a), NormalisedDef[r_] = true;
        else if (k == "FREQ") RFFrequency[r_] = V(a), NormalisedDef[r_] = false;
        else if (k.size() == 3 && k[0] == 'K' && k[1] >= '0' && k[1] <= '4' && k[2] == 'L') Component(k[1] - '0', Field(a), skew_[k[1] - '0']);
        else if (k == "KNL") Components(a.Value, false);
        else if (k == "KSL") Components(a.Value, true);
        else if (k == "LRAD") lrad_ = V(a);
        else if (k == "KSI") Once(solenoidMessage_, d_.Name + " Zero-length solenoids are not supported.");
        else if (k == "EX" || k == "EY" || k == "EXL" || k == "EYL") field_ = field_ || V(a) != 0;
        else if (k.size() == 4 && k.starts_with("RM") && k[2] >= '1' && k[2] <= '6' && k[3] >= '1' && k[3] <= '6')
            rm_[k[2] - '1'][k[3] - '1'] = V(a);
        else if (k == "KICK") kick_ = Field(a);
        else if (k == "HKICK") hkick_ = Field(a);
        else if (k == "VKICK") vkick_ = Field(a);
        else if (k == "CHKICK") chkick_ = Field(a);
        else if (k == "CVKICK") cvkick_ = Field(a);
        else if (k.size() == 5 && (k.starts_with("KICK") || k.starts_with("TM")))
            beyondFirstOrder_ = beyondFirstOrder_ || V(a) != 0;
        else if (d_.Keyword != "TRANSLATION") Misalignment(a);
    }

    // The deflection of a corrector [rad] as MAD-X gives it: an HKICKER's KICK, or its HKICK where KICK is 0 (a
    // VKICKER's the same with VKICK), a KICKER's or TKICKER's HKICK and VKICK, each with the corrector setting
    // CHKICK or CVKICK added, and turned by its TILT. It goes into the unit's dipole-kick memory, where the program
    // adds it to the slopes at the unit's entrance (strict signs mirror x); a corrector of a length becomes its
    // halves, the kick between them (ReadMadxCorrectors).
    void CorrectorKicks() {
        const std::string& k = d_.Keyword;
        const double h = (k == "HKICKER" ? (kick_ != 0 ? kick_ : hkick_) : k == "VKICKER" ? 0.0 : hkick_) + chkick_;
        const double v = (k == "VKICKER" ? (kick_ != 0 ? kick_ : vkick_) : k == "HKICKER" ? 0.0 : vkick_) + cvkick_;
        const double t = Strict() ? -RollAngle[r_] : RollAngle[r_];  // MAD-X's TILT
        const double px = h * std::cos(t) - v * std::sin(t), py = h * std::sin(t) + v * std::cos(t);
        KickMemory[2 * r_ - 1] = Strict() ? -px : px;
        KickMemory[2 * r_] = py;
        if (px == 0 && py == 0) return;
        Tally(": corrector kicks (KICK, HKICK, VKICK, CHKICK, CVKICK), read into the dipole-kick memory: the closed "
              "orbit, tracking and the ring rebuilt about the distorted orbit take them, the Twiss functions are those "
              "of the design orbit.",
              " corrector kick (KICK, HKICK, VKICK, CHKICK, CVKICK), read into the dipole-kick memory: the closed "
              "orbit, tracking and the ring rebuilt about the distorted orbit take it, the Twiss functions are those "
              "of the design orbit.");
    }

    // DX, DY, DTHETA, DPHI and DPSI of a definition misalign every unit of it, as MAD-X applies them (a
    // placement's own override them); DS, a shift along the beam, is left out. A TRANSLATION's DX, DY and DS
    // are the shift it stands for.
    void Misalignment(const TMadxAttribute& a) {
        for (int k = 0; k < 5; ++k)
            if (a.Key == MadxMisalignKeys[k]) {
                const double v = V(a);
                MadxMisalignmentOf(k, r_) = MadxMisalignmentSign(Strict(), k) * v;
                misaligned_ = misaligned_ || v != 0;
            }
        if (a.Key == "DS" && V(a) != 0)
            Tally(": misaligned by a DS along the beam in their definitions, which is left out.",
                  " misaligned by a DS along the beam in its definition, which is left out.");
    }

    // MAD-X's MATRIX as the program's user matrix: the inverse of the writer's conversion into an auxiliary set
    // of the unit's name, laid out straight along its length; MAD-X's MATRIX has no roll. Where every set is
    // taken, the unit is a drift of its length.
    void UserMatrix() {
        RollAngle[r_] = 0;
        int set = MatrixSetOfUnit(r_);
        if (set < 1) set = FreeMatrixSet();
        if (set < 1) {
            UnitType[r_] = "DRIFT";
            c_.Messages.push_back(d_.Name + " Set as DRIFT. The table of user matrices is full (" +
                                  std::to_string(AuxSetCount) + " sets).");
            return;
        }
        double scale[6];
        MadxMatrixScales(Strict(), scale);
        TMatrixSet m = ClearedMatrixSet();
        m.Name = UnitName[r_];
        m.ShiftS = UnitLength[r_];
        for (int r = 0; r < 6; ++r)
            for (int col = 0; col < 6; ++col) m.Matrix[6 * r + col + 1] = rm_[r][col] * scale[col] / scale[r];
        AuxMatrixSets[set] = m;
        if (beyondFirstOrder_)
            c_.Messages.push_back(d_.Name + " MATRIX read to first order: its kicks and second-order terms are "
                                            "left out.");
    }

    // A quadrupole (n = 2) or sextupole (n = 3) with a skew strength ks besides its normal one kn (MAD-X's
    // K1, K1S or K2, K2S): the normal magnet of strength sqrt(kn^2 + ks^2) rolled by -atan2(ks, kn)/n on top of
    // its TILT, as MAD-X's optics take it; field is QuadK or SextK.
    void SkewPart(double& field, double kn, double ks, int n) {
        if (ks == 0) return;
        const double k = std::hypot(kn, ks);
        const double roll = -std::atan2(ks, kn) / n;
        field = n == 3 && Strict() ? k : -k;
        RollAngle[r_] += Strict() ? -roll : roll;
    }

    // One component of a multipole: knL of the program's order (negative = skew), and its roll [rad] on top of
    // the element's TILT, in MAD-X's sense.
    struct TComponent {
        bool Given = false;
        double KnL = 0, Roll = 0, Value = 0;
    };

    // Component n of value v: K<n>L (with T<n> when skew), or the entry n of KSL when fromList. A component given
    // again takes the later value.
    void Component(int n, double v, bool skew, bool fromList = false) {
        const int sign = skew && fromList ? MadxSkewComponentSign(Strict(), n) : MadxMultipoleSign(skew, Strict(), n);
        TComponent& c = components_[n][skew];
        c.Given = true;
        c.KnL = sign * v;
        c.Value = v;
        c.Roll = !fromList && tilted_[n] ? tilt_[n] : 0;
    }

    // KNL={k0l, k1l, ...} or KSL={k0sl, k1sl, ...}: the normal or skew components up to the decapole (entry 4);
    // a further non-zero entry is named in the list.
    void Components(std::string_view list, bool skew) {
        std::string_view inner = MadxUnquote(list);
        if (!inner.empty() && (inner.front() == '{' || inner.front() == '(')) inner.remove_prefix(1);
        if (!inner.empty() && (inner.back() == '}' || inner.back() == ')')) inner.remove_suffix(1);
        const std::vector<std::string_view> parts = SplitMadxItems(inner);
        for (std::size_t n = 0; n < parts.size(); ++n) {
            if (parts[n].empty()) continue;
            const double v = Field(parts[n], Subject((skew ? "KSL[" : "KNL[") + std::to_string(n) + "]"));
            if (n <= 4) Component(static_cast<int>(n), v, skew, true);
            else if (v != 0) beyondDecapole_ = true;
        }
    }

    // The units of a MULTIPOLE: one per non-zero component up to the context's cap, in the order normal before
    // skew and ascending order, each with the element's roll and the component's own; a single component keeps
    // the element's name, several are named by it with "#k<n>" (normal) or "#k<n>s" (skew) behind the first
    // characters that leave room, so that each stays a series of its own. Without a component the element is a
    // marker, which is what MAD-X's optics make of it.
    std::vector<TSavedRow> MultipoleUnits() {
        BendAngleX[r_] = 0;
        const double roll = RollAngle[r_];
        std::vector<std::pair<int, bool>> given;
        bool capped = false;
        for (bool skew : {false, true})
            for (int n = 0; n <= 4; ++n) {
                if (!components_[n][skew].Given || components_[n][skew].Value == 0) continue;
                if (n > c_.ComponentCap) {
                    capped = true;
                    continue;
                }
                given.emplace_back(n, skew);
                c_.HighestComponent = std::max(c_.HighestComponent, n);
            }
        if (beyondDecapole_)
            Tally(": MULTIPOLE components beyond the decapole (KNL[5], KSL[5] and higher) are not supported and "
                  "left out.",
                  " MULTIPOLE components beyond the decapole (KNL[5], KSL[5] and higher) are not supported and left "
                  "out.");
        if (capped) {
            const std::string what = " MULTIPOLE components of KNL[" + std::to_string(c_.ComponentCap + 1) + "], KSL[" +
                                     std::to_string(c_.ComponentCap + 1) + "] and higher are left out: with them the "
                                     "lattice would need more than 5001 units.";
            Tally(":" + what, what);
        }
        const TComponent dipole = components_[0][false], skewDipole = components_[0][true];
        if (c_.ThinFocusing && lrad_ > 0 && (dipole.Value != 0 || skewDipole.Value != 0))
            Tally(": thin dipoles with LRAD, whose weak focusing KNL[0]^2/LRAD (MAD-X's THIN_FOC) is left out.",
                  " Thin dipole with LRAD: its weak focusing KNL[0]^2/LRAD (MAD-X's THIN_FOC) is left out.");
        if (hasAngle_ && !SameValue(angle_, dipole.Value))
            Tally(": thin dipoles whose ANGLE is not KNL[0], read as dipoles of KNL[0]: the reference turn of ANGLE "
                  "and the kick of the difference are left out.",
                  " ANGLE is not KNL[0]: read as a thin dipole of KNL[0]; the reference turn of ANGLE and the kick of "
                  "the difference are left out.");
        std::vector<TSavedRow> units;
        const std::string base = d_.Name;
        for (const auto& [n, skew] : given) {
            const TComponent& c = components_[n][skew];
            MultipoleKnL[r_] = c.KnL;
            MultipoleOrder[r_] = skew ? -(n + 1) : n + 1;
            RollAngle[r_] = roll + (Strict() ? -c.Roll : c.Roll);
            if (given.size() > 1) {
                const std::string suffix = "#k" + std::to_string(n) + (skew ? "s" : "");
                UnitName[r_] = base.substr(0, std::min(base.size(), std::size_t(12) - suffix.size())) + suffix;
            }
            units.push_back(Blank());
            units.back().Take(r_);
        }
        if (units.empty()) {
            MultipoleKnL[r_] = 0;
            MultipoleOrder[r_] = 0;
            UnitType[r_] = "MARK";
            units.push_back(Blank());
            units.back().Take(r_);
        }
        return units;
    }

    // A bend whose field K0 is not its ANGLE over its length: MAD-X bends the reference by ANGLE and takes the
    // difference as a field error, whose kick and orbit the program's bend, of one angle, leaves out. MAD-X's
    // length of an RBEND is its arc, also where K0 is written as ANGLE over the chord (as MAD-X's own files do).
    void BendField() {
        if (k0_ == 0) return;
        const double L = UnitLength[r_];
        const bool rbend = d_.Keyword == "RBEND" && c_.RbendChord && std::fabs(angle_) < std::numbers::pi / 2;
        const double arc = rbend ? L / SinOverX(angle_ / 2) : L;
        if (SameValue(k0_ * arc, angle_)) return;
        if (rbend && SameValue(k0_ * L, angle_))
            Tally(": rectangular bends whose K0 is ANGLE over the chord: MAD-X takes ANGLE over the arc as the field "
                  "and the difference as an error, whose small kick is left out.",
                  " K0 is ANGLE over the chord: MAD-X takes ANGLE over the arc as the field and the difference as an "
                  "error, whose small kick is left out.");
        else
            Tally(": bends whose K0 is not ANGLE/L, read as bends of ANGLE: the kick K0 L - ANGLE of the field and "
                  "the orbit it makes are left out.",
                  " K0 is not ANGLE/L: read as a bend of ANGLE; the kick K0 L - ANGLE of its field and the orbit it "
                  "makes are left out.");
    }

    // An element of a kind the program cannot represent: a drift of its length, a marker without one.
    void NotRepresented(const TElementKind& kind) {
        const bool thin = UnitLength[r_] == 0;
        UnitType[r_] = thin ? "MARK" : "DRIFT";
        c_.Messages.push_back(d_.Name + (thin ? " Set as MARKER. " : " Set as DRIFT of its length. ") +
                              std::string(kind.Keyword) + " is not supported: " + std::string(kind.LeftOut) +
                              " is left out.");
    }

    // Two values agree to the rounding of a file's digits.
    static bool SameValue(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::fmax(std::fabs(a), std::fabs(b)); }

    // A line to tally: what behind the names of many, single behind this element's name alone.
    void Tally(const std::string& what, const std::string& single) { Tallied.push_back({what, d_.Name + single}); }

    void Once(bool& said, const std::string& text) {
        if (!said) c_.Messages.push_back(text);
        said = true;
    }

    // A flag given without a value: KILL_ENT_FRINGE or +KILL_ENT_FRINGE sets it, -KILL_ENT_FRINGE clears it.
    void FaceFlag(const std::string& v) {
        const bool set = v.empty() || v[0] != '-';
        const std::string_view name = std::string_view(v).substr(!v.empty() && (v[0] == '-' || v[0] == '+') ? 1 : 0);
        if (name == "KILL_ENT_FRINGE") killEntry_ = set;
        if (name == "KILL_EXI_FRINGE") killExit_ = set;
    }

    // The faces of a bend as MAD-X's TWISS takes them: FINT at the entry, FINTX at the exit where it is not
    // negative (MAD-X's default -1 takes FINT), and a killed face without any map of its own, neither its edge
    // focusing nor its fringe field, which to first order is the face of edge angle 0 and fringe integral 0; the
    // program's face of angle 0 keeps the second-order terms of a hard-edge face, which the list names. The faces
    // of such an RBEND are no longer half its angle each: it becomes the SBEND of its faces.
    void Faces() {
        const double exit = fintx_ < 0 ? FringeInt[r_] : fintx_;
        if ((killEntry_ || killExit_) && UnitType[r_] == "RBEND") UnitType[r_] = "SBEND";
        if (killEntry_) EdgeAngle1[r_] = 0;
        if (killExit_) EdgeAngle2[r_] = 0;
        SetFaceFringeInts(r_, killEntry_ ? 0.0 : FringeInt[r_], killExit_ ? 0.0 : exit);
        for (const bool entry : {true, false}) {
            if (!(entry ? killEntry_ : killExit_)) continue;
            const std::string face = entry ? " KILL_ENT_FRINGE: the entry face" : " KILL_EXI_FRINGE: the exit face";
            c_.Messages.push_back(d_.Name + face + " has no edge angle and no fringe integral (MAD-X's linear "
                                                   "optics), but keeps the second-order terms of a hard-edge face.");
        }
    }

    // A MAD-X RBEND: faces of half the bend angle (plus its own edge angles, as an SBEND), arc length.
    // For a beam of BV=-1 MAD-X adds the half angle of the turned bend, -ANGLE/2, to E1 and E2 while its edge
    // focusing keeps the curvature of ANGLE as written: faces that focus as those of -ANGLE/2 do.
    void RectangularBend() {
        const double half = c_.FieldSign * std::fabs(BendAngleX[r_]) / 2;
        if (e1_ != 0 || e2_ != 0 || c_.FieldSign < 0) UnitType[r_] = "SBEND";
        EdgeAngle1[r_] += half;
        EdgeAngle2[r_] += half;
        const double a = BendAngleX[r_];
        if (c_.RbendChord && std::fabs(a) < std::numbers::pi / 2) UnitLength[r_] = UnitLength[r_] / SinOverX(a / 2);
    }

    // A saved row to take the scratch row into (the first one made serves as the pattern of all).
    static TSavedRow Blank() {
        static const TSavedRow pattern;
        return pattern;
    }

    TMadxContext& c_;
    const TMadxDefinition& d_;
    int r_;
    double angle_ = 0, e1_ = 0, e2_ = 0, k0_ = 0, lrad_ = 0;
    bool hasAngle_ = false;
    double k1_ = 0, k1s_ = 0, k2_ = 0, k2s_ = 0;  // MAD-X's normal and skew strengths
    bool skew_[5] = {};
    bool tilted_[5] = {};
    double tilt_[5] = {};
    TComponent components_[5][2];  // [n][skew]
    bool beyondDecapole_ = false;   // a non-zero component of KNL[5], KSL[5] or higher
    bool checkMessage_ = false, solenoidMessage_ = false;
    bool field_ = false;             // a separator with an electric field
    double rm_[6][6] = {{1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0},
                        {0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 1}};  // MAD-X's RM, unit by default
    bool beyondFirstOrder_ = false;  // a MATRIX with kicks or second-order terms
    double fintx_ = -1;              // MAD-X's FINTX: the exit face's fringe integral, FINT where negative
    bool killEntry_ = false, killExit_ = false;  // KILL_ENT_FRINGE, KILL_EXI_FRINGE
    bool misaligned_ = false;                      // a misalignment other than 0 in the definition
    double kick_ = 0, hkick_ = 0, vkick_ = 0, chkick_ = 0, cvkick_ = 0;  // a corrector's deflections [rad]
};

// A switch of MAD-X's OPTION statement as the file leaves it (KEY=TRUE or FALSE, +KEY or KEY, -KEY): MAD-X takes
// the options when the lattice is used, so the last setting in the file counts; initial without one.
bool OptionSetting(const TMadxContext& c, std::string_view key, bool initial) {
    bool on = initial;
    const std::string plus = "+" + std::string(key), minus = "-" + std::string(key);
    for (const TMadxParsed& p : c.Parsed) {
        if (p.Kind != TMadxKind::Option) continue;
        const std::vector<std::string_view> items = SplitMadxItems(p.Text);
        for (std::size_t j = 1; j < items.size(); ++j) {
            const TMadxAttribute a = ParseMadxAttribute(items[j]);
            const std::string v = UpperCase(a.Value);
            if (a.Key == key) on = v != "FALSE" && v != ".FALSE." && v != "0";
            else if (a.Key.empty() && (v == key || v == plus)) on = true;
            else if (a.Key.empty() && v == minus) on = false;
        }
    }
    return on;
}

}  // namespace

void MadxReadElements(TMadxContext& c) {
    // OPTION, RBARC=FALSE or -RBARC makes an RBEND's L its arc length; THIN_FOC=FALSE takes the weak focusing
    // of MAD-X's thin dipoles away.
    c.RbendChord = OptionSetting(c, "RBARC", true);
    c.ThinFocusing = OptionSetting(c, "THIN_FOC", true);
    const int scratch = UnitCount + 1;
    c.ClaimRow(scratch);
    // First 12 characters -> the first full name with them, as written (letter case not counted).
    TNoCaseMap<std::string_view> byPrefix;
    for (std::size_t k = 0; k < c.Parsed.size(); ++k) {
        const TMadxParsed& p = c.Parsed[k];
        if (p.Kind != TMadxKind::Definition && !(p.Kind == TMadxKind::SequenceMember && !p.Label.empty())) continue;
        TMadxDefinition d;
        d.Name = p.Label;
        d.Head = p.Head;
        const TElementKind* kind = FindElementKind(p.Head);
        std::string_view type;
        if (kind) {
            d.Keyword = kind->Keyword;
            type = kind->Type;
        } else if (const TMadxDefinition* parent = c.FindDefinition(p.Head)) {
            d.Keyword = parent->Keyword;
            d.Attributes = parent->Attributes;
            type = FindElementKind(parent->Keyword)->Type;
        } else {
            c.Messages.push_back(MadxShortText(p.Label) + " Unknown element type " + MadxShortText(p.Head) +
                                 ", not decoded.");
            continue;
        }
        d.Attributes.reserve(d.Attributes.size() + p.Items.size());
        for (const std::string_view item : p.Items) d.Attributes.push_back(ParseMadxAttribute(item));
        const std::size_t said = c.Messages.size();
        if (kind && !kind->Message.empty()) c.Messages.push_back(d.Name + std::string(kind->Message));
        TRowBuilder builder(c, d, scratch);
        d.Units = builder.Build(type, kind);
        d.Misaligned = builder.Misaligned();
        const TMadxDefinition* before = c.FindDefinition(p.Label);
        if (before && SameTextNoCase(before->Head, p.Head) && before->Units == d.Units) {
            // The element stated again as it was (a SAVEd file states each one before its sequence and in it).
            c.Messages.resize(said);
            ++c.RepeatsPassedOver;
        } else {
            for (const auto& [what, single] : builder.Tallied) c.Tally(what, d.Name, false, single);
            // Names cut to the same 12 characters make one series of units: one line, behind the messages that
            // change the optics, names the elements (a single pair in full).
            const std::string_view prefix = p.Label.substr(0, 12);
            if (const auto same = byPrefix.find(prefix); same != byPrefix.end() && !SameTextNoCase(same->second, p.Label))
                c.Tally(": the first 12 characters of their names are those of earlier elements' names, which "
                        "their units take as well where their data are the same.",
                        d.Name, true,
                        d.Name + " has the same first 12 characters as " + std::string(same->second) +
                            ": its units take the name " + std::string(prefix) + " where their data are the same.");
            else
                byPrefix.emplace(prefix, p.Label);
            if (before) c.Messages.push_back(d.Name + " is defined again. The last definition is used.");
        }
        c.DefinitionByName[p.Label] = static_cast<int>(c.Definitions.size());
        c.Definitions.push_back(std::move(d));
    }
    ClearUnitAndInput(scratch);
    c.FlushTallies();
}

}  // namespace latticor
