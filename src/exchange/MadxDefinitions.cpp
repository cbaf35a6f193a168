// MAD-X title, variables, beam and element definitions: the statements that give the lattice title, the
// variable table, the beam particle and energy, and one lattice row per element definition, with the sign
// conventions of the normal and the strict reading.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>
#include <string>
#include <unordered_map>

#include "beam/Kinematics.h"
#include "core/AuxSets.h"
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

struct TBeamParticle {
    std::string_view Key;
    int Code;  // species code of the catalogue
};
constexpr TBeamParticle BeamParticles[] = {{"PROTON", 1}, {"ELECTRON", 2}, {"POSMUON", 7}, {"NEGMUON", 8}};

// The species code of a MAD-X particle name: MAD-X's own names of the catalogue's particles, or a name of the
// catalogue as the MAD-X writer writes it (blanks as "_", any letter case); 0 for another particle.
int BeamParticleCode(std::string_view name) {
    const std::string upper = UpperCase(MadxUnquote(name));
    for (const TBeamParticle& b : BeamParticles)
        if (upper == b.Key) return b.Code;
    for (int code = 1; code <= FirstUserIonCode - 1; ++code) {
        std::string own = UpperCase(NamedSpecies(code).Name);
        for (char& ch : own)
            if (ch == ' ') ch = '_';
        if (upper == own) return code;
    }
    return 0;
}

// The ways BEAM gives the energy, in the order MAD-X takes them (the first one given counts): the value as a
// total energy [GeV] (fromEnergy) or a momentum [GeV/c] of the whole particle, and the reason a refused value
// gives when its kinematics are not refused.
struct TBeamEnergyKey {
    std::string_view Key;
    bool FromEnergy;
    double (*Whole)(double v);
    std::string_view NotUsable;
};
constexpr TBeamEnergyKey BeamEnergyKeys[] = {
    {"ENERGY", true, [](double v) { return v; }, " is not above the rest mass."},
    {"PC", false, [](double v) { return v; }, " is not positive."},
    {"GAMMA", true, [](double v) { return v * RestMass; }, " is not above 1."},
    {"BETA", true, [](double v) { return v > 0 ? RestMass / std::sqrt(1 - v * v) : std::nan(""); },
     " is not between 0 and 1."},
    // B rho = p / (q e): p [GeV/c] = B rho [T m] |q| c 1e-9.
    {"BRHO", false, [](double v) { return v * std::abs(ChargeState) * static_cast<double>(SpeedOfLight) * 1e-9; },
     " is not positive."},
};

// Sets the beam energy from a total energy [GeV] (fromEnergy) or a momentum [GeV/c] of the whole particle;
// false (beam unchanged) when the value does not define a moving particle, with the reason in refusal when its
// kinematics are refused.
bool SetBeamEnergy(double value, bool fromEnergy, std::string& refusal) {
    const double A = MassNumberOfSpecies(ParticleIndex);
    if (A <= 0) return false;
    if (fromEnergy ? !(value > RestMass) : !(value > 0)) return false;
    const double perNucleon = fromEnergy ? (value - RestMass) / A : value / A;
    refusal = KinematicsRefusal(perNucleon, fromEnergy);
    if (!refusal.empty()) return false;
    (fromEnergy ? KinEnergy[1] : Momentum[1]) = perNucleon;
    ParticleKinematics(KinEnergy[1], Momentum[1], fromEnergy);
    return true;
}

// MAD-X's own particles, whose mass and charge MAD-X takes from its own table whatever BEAM says.
bool MadxOwnParticle(std::string_view name) {
    const std::string upper = UpperCase(MadxUnquote(name));
    for (const TBeamParticle& b : BeamParticles)
        if (upper == b.Key) return true;
    return false;
}

// A particle MAD-X does not know has the mass [GeV] and charge of its BEAM statement: they replace those of the
// catalogue's particle of that name; one that is not given, or not usable, leaves the catalogue's, with a word.
void MadxParticleMassAndCharge(TMadxContext& c, const std::string& massText, const std::string& chargeText) {
    const std::string own = " The program's value of " + std::string(IonName.view()) + " is used.";
    bool ok = true;
    if (massText.empty()) {
        c.Messages.push_back("BEAM PARTICLE=" + MadxShortText(IonName.view()) + " has no MASS." + own);
    } else if (const double m = c.Value(massText, 0, ok); ok && std::isfinite(m) && m > 0) {
        RestMass = m;
    } else if (ok) {
        c.Messages.push_back("BEAM MASS=" + MadxShortText(massText) + " is not positive." + own);
    }
    if (chargeText.empty()) return;
    const double q = c.Value(chargeText, 0, ok);
    if (ok && q != 0 && std::fabs(q) <= 200 && q == std::trunc(q)) {
        ChargeState = static_cast<int>(q);
        ChargeSign = q < 0 ? -1 : 1;
    } else if (ok) {
        c.Messages.push_back("BEAM CHARGE=" + MadxShortText(chargeText) + " is not a whole number of charges other than 0." + own);
    }
}

}  // namespace

void MadxReadBeam(TMadxContext& c) {
    c.BeamItems = 0;
    std::size_t k = 0;
    while (k < c.Parsed.size() && c.Parsed[k].Kind != TMadxKind::Beam) ++k;
    if (k == c.Parsed.size()) return;
    const std::vector<std::string_view> items = SplitMadxItems(c.Parsed[k].Text);
    std::string particle, massAndCharge, massText, chargeText;
    bool hasParticle = false;
    std::string energy[std::size(BeamEnergyKeys)];
    bool hasEnergy[std::size(BeamEnergyKeys)] = {};
    for (std::size_t j = 1; j < items.size(); ++j) {
        const TMadxAttribute a = ParseMadxAttribute(items[j]);
        if (a.Key == "PARTICLE") particle = a.Value, hasParticle = true;
        if (a.Key == "MASS" || a.Key == "CHARGE") massAndCharge += ", " + a.Key + "=" + MadxShortText(a.Value);
        if (a.Key == "MASS") massText = a.Value;
        if (a.Key == "CHARGE") chargeText = a.Value;
        for (std::size_t e = 0; e < std::size(BeamEnergyKeys); ++e)
            if (a.Key == BeamEnergyKeys[e].Key) energy[e] = a.Value, hasEnergy[e] = true;
    }
    // A particle the program does not know, or one given by its mass and charge alone, would give the energy to
    // the wrong particle: the beam stays as it was. MAD-X takes MASS and CHARGE only for such particles.
    const int code = hasParticle ? BeamParticleCode(particle) : 0;
    if (hasParticle && code == 0) {
        c.Messages.push_back("BEAM PARTICLE=" + MadxShortText(particle) + massAndCharge +
                             " is not supported. The beam is unchanged.");
        return;
    }
    if (!hasParticle && !massAndCharge.empty()) {
        c.Messages.push_back("BEAM" + massAndCharge.substr(1) +
                             ": a particle given by its mass and charge is not supported. The beam is unchanged.");
        return;
    }
    if (hasParticle) {
        const TSpecies& s = NamedSpecies(code);
        IonName = std::string(s.Name);
        RestMass = s.RestMass;
        ChargeState = s.ChargeState;
        ChargeSign = s.ChargeState < 0 ? -1 : 1;
        ParticleIndex = code;
        MassNumber = s.MassNumber;
        NeutronCount = s.Neutrons;
        if (!MadxOwnParticle(particle)) MadxParticleMassAndCharge(c, massText, chargeText);
        ++c.BeamItems;
    }
    for (std::size_t e = 0; e < std::size(BeamEnergyKeys); ++e) {
        if (!hasEnergy[e]) continue;
        const TBeamEnergyKey& key = BeamEnergyKeys[e];
        bool ok = true;
        std::string refusal;
        const double v = c.Value(energy[e], 0, ok);
        if (ok && SetBeamEnergy(key.Whole(v), key.FromEnergy, refusal)) {
            ++c.BeamItems;
            return;
        }
        if (ok)
            c.Messages.push_back("BEAM " + std::string(key.Key) + "=" + MadxShortText(energy[e]) +
                                 (refusal.empty() ? std::string(key.NotUsable) : ": " + refusal) +
                                 " The beam energy is unchanged.");
    }
}

namespace {

struct TElementKind {
    std::string_view Keyword;
    std::string_view Type;
    std::string_view Message;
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
    {"MULTIPOLE", "MPOLE", " If multipole has many components only last one will be registered. Edit by hand."},
    {"DIPEDGE", "MARK", " Dipole edge angles are not supported as individual elements. Edit by hand."},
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

int MadxMultipoleSign(bool skew, bool strictSigns, int n) { return MultipoleSigns[skew][strictSigns][n]; }

int MadxSkewComponentSign(bool strictSigns, int n) { return -MultipoleSigns[1][strictSigns][n]; }

void MadxMatrixScales(bool strictSigns, double (&scale)[6]) {
    const double pc = MassNumber * Momentum[1], beta = pc > 0 ? pc / std::hypot(pc, RestMass) : 1.0;
    const double mirror = strictSigns ? -1.0 : 1.0;
    const double s[6] = {mirror, mirror, 1, 1, 1 / beta, beta};
    std::copy(s, s + 6, scale);
}

namespace {

class TRowBuilder {
public:
    TRowBuilder(TMadxContext& c, const TMadxDefinition& d, int row) : c_(c), d_(d), r_(row) {}

    void Build(std::string_view type) {
        CopyUnitRow(r_, 0);
        UnitName[r_] = d_.Name;
        UnitType[r_] = type;
        NormalisedDef[r_] = true;
        for (const TMadxAttribute& a : d_.Attributes) {
            if (a.Key.empty() && a.Value.size() == 2 && (a.Value[0] == 'T' || a.Value[0] == 't') &&
                a.Value[1] >= '0' && a.Value[1] <= '4')
                skew_[a.Value[1] - '0'] = true;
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
        if (componentRoll_ != 0) RollAngle[r_] += Strict() ? -componentRoll_ : componentRoll_;
        if (d_.Keyword == "QUADRUPOLE") SkewPart(QuadK[r_], k1_, k1s_, 2);
        else if (d_.Keyword == "SEXTUPOLE") SkewPart(SextK[r_], k2_, k2s_, 3);
        else if (k1s_ != 0 || k2s_ != 0) Once(checkMessage_, d_.Name + " Please check this element.");
        const double side = angle_ < 0 ? -1.0 : 1.0;  // MAD-X's edge focusing is h tan E with h signed
        EdgeAngle1[r_] = side * e1_;
        EdgeAngle2[r_] = side * e2_;
        if (d_.Keyword == "RBEND") RectangularBend();
        if (d_.Keyword == "ELSEPARATOR" && field_)
            c_.Messages.push_back(d_.Name + " Set as DRIFT. Its electric field is not supported: the orbit it "
                                            "deflects is left out.");
        if (d_.Keyword == "MATRIX") UserMatrix();
        if (d_.Keyword == "SROTATION") {
            // Its ANGLE turns the planes about the beam axis (strict signs mirror it), as a roll does.
            BendAngleX[r_] = 0;
            RollAngle[r_] = Strict() ? -angle_ : angle_;
        }
    }

private:
    double V(const TMadxAttribute& a) { return c_.Value(a.Value, 999.0); }
    // The value in the lattice's unit, factor times the file's: a value whose conversion is no finite number is
    // listed as too large and read as one that cannot be evaluated.
    double V(const TMadxAttribute& a, double factor) {
        const double v = V(a);
        if (std::isfinite(v * factor)) return v * factor;
        CellTextBuffer = UpperCase(a.Value);
        MadxParserMessage(c_.Messages, MadxErrNotFinite);
        return 999.0 * factor;
    }
    bool Strict() const { return c_.StrictSigns; }

    void Apply(const TMadxAttribute& a) {
        const std::string& k = a.Key;
        if (k == "L") UnitLength[r_] = V(a);
        else if (k == "ANGLE") angle_ = V(a), BendAngleX[r_] = Strict() ? -angle_ : angle_;
        else if (k == "E1") e1_ = V(a);
        else if (k == "E2") e2_ = V(a);
        else if (k == "K1") k1_ = V(a), QuadK[r_] = -k1_;
        else if (k == "K2") k2_ = V(a), SextK[r_] = Strict() ? k2_ : -k2_;
        else if (k == "K1S") k1s_ = V(a);
        else if (k == "K2S") k2s_ = V(a);
        else if (k == "HGAP") HalfGap[r_] = V(a);
        else if (k == "FINT") FringeInt[r_] = V(a);
        else if (k == "TILT") RollAngle[r_] = Strict() ? -V(a) : V(a);
        else if (k == "KS") SolenoidK[r_] = Strict() ? -V(a) : V(a);  // strict signs mirror the rotation
        else if (k == "VOLT") RFVoltage[r_] = V(a, 1000.0);
        else if (k == "LAG") SyncPhase[r_] = V(a, 2 * std::numbers::pi);
        else if (k == "HARMON") RFFrequency[r_] = V(a), NormalisedDef[r_] = true;
        else if (k == "FREQ") RFFrequency[r_] = V(a), NormalisedDef[r_] = false;
        else if (k.size() == 3 && k[0] == 'K' && k[1] >= '0' && k[1] <= '4' && k[2] == 'L') Component(k[1] - '0', V(a), skew_[k[1] - '0']);
        else if (k == "KNL") Components(a.Value, false);
        else if (k == "KSL") Components(a.Value, true);
        else if (k == "KSI") Once(solenoidMessage_, d_.Name + " Zero-length solenoids are not supported.");
        else if (k == "EX" || k == "EY" || k == "EXL" || k == "EYL") field_ = field_ || V(a) != 0;
        else if (k.size() == 4 && k.starts_with("RM") && k[2] >= '1' && k[2] <= '6' && k[3] >= '1' && k[3] <= '6')
            rm_[k[2] - '1'][k[3] - '1'] = V(a);
        else if (k.size() == 5 && (k.starts_with("KICK") || k.starts_with("TM")))
            beyondFirstOrder_ = beyondFirstOrder_ || V(a) != 0;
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

    // Component n of value v: K<n>L (with T<n> when skew), or the entry n of KSL when fromList.
    void Component(int n, double v, bool skew, bool fromList = false) {
        componentRoll_ = !fromList && tilted_[n] ? tilt_[n] : 0;
        const int sign = skew && fromList ? MadxSkewComponentSign(Strict(), n) : MadxMultipoleSign(skew, Strict(), n);
        MultipoleKnL[r_] = sign * v;
        MultipoleOrder[r_] = skew ? -(n + 1) : n + 1;
    }

    // KNL={k0l, k1l, ...} or KSL={k0sl, k1sl, ...}: the normal or skew components; the last non-zero one is kept.
    void Components(std::string_view list, bool skew) {
        std::string_view inner = MadxUnquote(list);
        if (!inner.empty() && (inner.front() == '{' || inner.front() == '(')) inner.remove_prefix(1);
        if (!inner.empty() && (inner.back() == '}' || inner.back() == ')')) inner.remove_suffix(1);
        const std::vector<std::string_view> parts = SplitMadxItems(inner);
        for (std::size_t n = 0; n < parts.size() && n <= 4; ++n) {
            if (parts[n].empty()) continue;
            const double v = c_.Value(parts[n], 999.0);
            if (v != 0) Component(static_cast<int>(n), v, skew, true);
        }
    }

    void Once(bool& said, const std::string& text) {
        if (!said) c_.Messages.push_back(text);
        said = true;
    }

    // A MAD-X RBEND: faces of half the bend angle (plus its own edge angles, as an SBEND), arc length.
    void RectangularBend() {
        const double half = std::fabs(BendAngleX[r_]) / 2;
        if (e1_ != 0 || e2_ != 0) UnitType[r_] = "SBEND";
        EdgeAngle1[r_] += half;
        EdgeAngle2[r_] += half;
        const double a = BendAngleX[r_];
        if (c_.RbendChord && std::fabs(a) < std::numbers::pi / 2) UnitLength[r_] = UnitLength[r_] / SinOverX(a / 2);
    }

    TMadxContext& c_;
    const TMadxDefinition& d_;
    int r_;
    double angle_ = 0, e1_ = 0, e2_ = 0;
    double k1_ = 0, k1s_ = 0, k2_ = 0, k2s_ = 0;  // MAD-X's normal and skew strengths
    bool skew_[5] = {};
    bool tilted_[5] = {};
    double tilt_[5] = {};
    double componentRoll_ = 0;  // the roll [rad] of the component kept, on top of the element's TILT
    bool checkMessage_ = false, solenoidMessage_ = false;
    bool field_ = false;             // a separator with an electric field
    double rm_[6][6] = {{1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0},
                        {0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 1}};  // MAD-X's RM, unit by default
    bool beyondFirstOrder_ = false;  // a MATRIX with kicks or second-order terms
};

// The RBARC option as the file leaves it: OPTION, RBARC=FALSE or -RBARC makes an RBEND's L its arc length;
// MAD-X converts the length when the lattice is used, so the last setting in the file counts.
bool RbendLengthIsChord(const TMadxContext& c) {
    bool chord = true;
    for (const TMadxParsed& p : c.Parsed) {
        if (p.Kind != TMadxKind::Option) continue;
        const std::vector<std::string_view> items = SplitMadxItems(p.Text);
        for (std::size_t j = 1; j < items.size(); ++j) {
            const TMadxAttribute a = ParseMadxAttribute(items[j]);
            const std::string v = UpperCase(a.Value);
            if (a.Key == "RBARC") chord = v != "FALSE" && v != ".FALSE." && v != "0";
            else if (a.Key.empty() && (v == "RBARC" || v == "+RBARC")) chord = true;
            else if (a.Key.empty() && v == "-RBARC") chord = false;
        }
    }
    return chord;
}

}  // namespace

void MadxReadElements(TMadxContext& c) {
    c.RbendChord = RbendLengthIsChord(c);
    int r = UnitCount + 1;
    // First 12 characters -> the first full name with them, as written (letter case not counted).
    TNoCaseMap<std::string_view> byPrefix;
    for (std::size_t k = 0; k < c.Parsed.size(); ++k) {
        const TMadxParsed& p = c.Parsed[k];
        if (p.Kind != TMadxKind::Definition && !(p.Kind == TMadxKind::SequenceMember && !p.Label.empty())) continue;
        TMadxDefinition d;
        d.Name = p.Label;
        const TElementKind* kind = FindElementKind(p.Head);
        std::string_view type;
        if (kind) {
            d.Keyword = kind->Keyword;
            type = kind->Type;
        } else if (const auto parent = c.DefinitionByName.find(p.Head); parent != c.DefinitionByName.end()) {
            const TMadxDefinition& pd = c.Definitions[static_cast<std::size_t>(parent->second)];
            d.Keyword = pd.Keyword;
            d.Attributes = pd.Attributes;
            type = FindElementKind(pd.Keyword)->Type;
        } else {
            c.Messages.push_back(MadxShortText(p.Label) + " Unknown element type " + MadxShortText(p.Head) +
                                 ", not decoded.");
            continue;
        }
        d.Attributes.reserve(d.Attributes.size() + p.Items.size());
        for (const std::string_view item : p.Items) d.Attributes.push_back(ParseMadxAttribute(item));
        c.ClaimRow(r);
        if (kind && !kind->Message.empty()) c.Messages.push_back(d.Name + std::string(kind->Message));
        d.Row = r;
        TRowBuilder(c, d, r).Build(type);
        const std::string_view prefix = p.Label.substr(0, 12);
        if (const auto same = byPrefix.find(prefix); same != byPrefix.end() && !SameTextNoCase(same->second, p.Label))
            c.Messages.push_back(d.Name + " has the same first 12 characters as " + std::string(same->second) +
                                 ": both units are named " + UnitName[r].str() + ".");
        else
            byPrefix.emplace(prefix, p.Label);
        if (c.DefinitionByName.count(p.Label))
            c.Messages.push_back(d.Name + " is defined again. The last definition is used.");
        c.DefinitionByName[p.Label] = static_cast<int>(c.Definitions.size());
        c.Definitions.push_back(std::move(d));
        ++r;
    }
    c.ClaimRow(r);
    UnitCount = r;
}

}  // namespace latticor
