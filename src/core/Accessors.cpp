// Parameter accessors: strengths in normalised or field form at the momentum of each position, bending
// geometry of the bending units, the definition summary and the common RF frequency.
#include "core/Accessors.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/AuxSets.h"
#include "core/Globals.h"
#include "core/MathHelpers.h"
#include "core/PhysicalConstants.h"

namespace latticor {

namespace {


// Type test against a key literal: the fixed key length lets the comparison compile to a few loads, which
// matters in the per-unit loops of the optics.
template <std::size_t K>
bool TypeIs(int i, const char (&key)[K]) {
    const TTypeKey& t = UnitType[i];
    return t.length() == K - 1 && std::memcmp(t.c_str(), key, K - 1) == 0;
}
bool IsMagneticBend(int i) { return TypeIs(i, "RBEND") || TypeIs(i, "SBEND"); }

void RequireChargeState() {
    if (ChargeState == 0) RefuseUndefined("The charge state of the beam is zero: the rigidity is undefined.");
}

// A divisor that must not be zero; what names it in the message.
double Divisor(double d, const char* what) {
    if (d == 0) RefuseUndefined(std::string(what) + " is zero: the conversion is undefined.");
    return d;
}

// Unsigned magnetic rigidity [T m] of position i.
double MagRigidityAt(int i) {
    RequireChargeState();
    const long double brho = static_cast<long double>(Momentum[i]) * 1e9L * MassNumber /
                             (std::abs(ChargeState) * SpeedOfLight);
    return static_cast<double>(brho);
}

// gamma of position i, stored in RelGamma.
double GammaAt(int i) {
    const double gamma = MassNumber * KinEnergy[i] / Divisor(RestMass, "The rest mass of the beam particle") + 1;
    RelGamma = gamma;
    return gamma;
}

double MultipoleSign(int n) { return (n < 0 || n == 1) ? -1.0 : 1.0; }

double PoleFactor(int n) {
    switch (std::abs(n)) {
        case 2: return 1;
        case 3: return 3;
        case 4: return 12;
        case 5: return 60;
        default: return 1;
    }
}

// The stored value of position i and whether it is already in the wanted form.
struct Stored {
    bool wanted;
    double value;
};
Stored StoredAs(const PosTable& t, int i, bool normalisedWanted) {
    return {NormalisedDef[i] == normalisedWanted, t[i]};
}

// Effective length of an electrostatic bend: the chord for a deflector, the unit's length otherwise.
double EBendLength(int i) { return TypeIs(i, "EDEFL") ? ChordLength(i) : UnitLength[i]; }

// Chord of a parabolic deflector path from its deflection angle a: 2L / (sqrt(a^2 + 1) + asinh(a)/a).
double ParabolaChordFromAngle(double len, double a) { return 2 * len / (std::sqrt(a * a + 1) + AsinhOverX(a)); }

// Chord of a parabolic deflector path of length len and bending radius r: solves
// m (sqrt(m^2 + 1) + asinh(m)/m) = 2 len / |r| for m by bisection; chord = m |r|.
double ParabolaChordFromRadius(double len, double r) {
    const double ar = std::fabs(r);
    const double w = 2 * len / ar;
    double hi = w / 2;
    double lo = hi * (1 - hi / 8);
    double mid = 0;
    for (int step = 1; step <= 21; ++step) {
        mid = (hi + lo) / 2;
        const double f = mid * (std::sqrt(mid * mid + 1) + AsinhOverX(mid)) - w;
        if (f > 0)
            hi = mid;
        else
            lo = mid;
        if (std::fabs(f) < 1e-6) break;
    }
    return mid * ar;
}

double WigglerField(int i) {
    const int k = WigglerSetOfUnit(i);
    return k > 0 ? AuxWigglerSets[k].MaxField : 1.0;
}
double HelDipoleField(int i) {
    const int k = HelDipoleSetOfUnit(i);
    return k > 0 ? AuxHelDipoleSets[k].Value : 1.0;
}

}  // namespace

double SignedMagRigidity(int i) { return ChargeSign * MagRigidityAt(i); }

double SignedElecRigidity(int i) {
    RequireChargeState();
    const double gamma = GammaAt(i);
    const long double erho = static_cast<long double>(ChargeSign) * KinEnergy[i] * 1e6L * MassNumber * (gamma + 1) /
                             (std::abs(ChargeState) * static_cast<long double>(gamma));
    return static_cast<double>(erho);
}

// ---- Magnetic strengths ------------------------------------------------------------------------------------------

namespace {
// Normalised form of a stored field F: factor x F / Brho.
double NormFromField(int i, double f, double factor) {
    if (f == 0) return 0;
    return factor * f / Divisor(SignedMagRigidity(i), "The magnetic rigidity");
}
// Field form of a stored normalised value N: factor x N x Brho.
double FieldFromNorm(int i, double n, double factor) {
    if (n == 0) return 0;
    return factor * n * SignedMagRigidity(i);
}

// Normalised and field forms of the value stored in table t, converting with the given factor when the unit
// is stored the other way.
double NormalisedOf(const PosTable& t, int i, double factor) {
    const auto s = StoredAs(t, i, true);
    return s.wanted ? s.value : NormFromField(i, s.value, factor);
}
double FieldFormOf(const PosTable& t, int i, double factor) {
    const auto s = StoredAs(t, i, false);
    return s.wanted ? s.value : FieldFromNorm(i, s.value, factor);
}

// Bend angle and field of a bend plane stored in table t.
double BendAngleOf(const PosTable& t, int i) { return NormalisedOf(t, i, -UnitLength[i]); }  // -F L / Brho
double BendFieldOf(const PosTable& t, int i) {
    const auto s = StoredAs(t, i, false);
    if (s.wanted || s.value == 0) return s.value;
    return -s.value * SignedMagRigidity(i) / Divisor(UnitLength[i], "The length of a bend");  // -N Brho / L
}
}  // namespace

double BendAngleXOf(int i) { return BendAngleOf(BendAngleX, i); }
double BendFieldXOf(int i) { return BendFieldOf(BendAngleX, i); }
double BendAngleZOf(int i) { return BendAngleOf(BendAngleZ, i); }
double BendFieldZOf(int i) { return BendFieldOf(BendAngleZ, i); }

double QuadKOf(int i) { return NormalisedOf(QuadK, i, 1); }
double QuadGradientOf(int i) { return FieldFormOf(QuadK, i, 1); }
double SextKOf(int i) { return NormalisedOf(SextK, i, 1); }
double SextGradientOf(int i) { return FieldFormOf(SextK, i, 1); }
double MultipoleKnLOf(int i) { return NormalisedOf(MultipoleKnL, i, MultipoleSign(MultipoleOrder[i])); }
double MultipoleFieldOf(int i) { return FieldFormOf(MultipoleKnL, i, MultipoleSign(MultipoleOrder[i])); }
double ThinQuadKLOf(int i) { return NormalisedOf(ThinQuadKL, i, 1); }
double ThinQuadFieldOf(int i) { return FieldFormOf(ThinQuadKL, i, 1); }
double SkewQuadKOf(int i) { return NormalisedOf(SkewQuadK, i, -1); }
double SkewQuadGradientOf(int i) { return FieldFormOf(SkewQuadK, i, -1); }
double SolenoidKOf(int i) { return NormalisedOf(SolenoidK, i, 1); }
double SolenoidFieldOf(int i) { return FieldFormOf(SolenoidK, i, 1); }

double HarmonicNumberOf(int i) {
    const auto s = StoredAs(RFFrequency, i, true);
    if (s.wanted) return s.value;
    return s.value * 1e6 * RevolutionTime;  // f [MHz] x T_rev [s]
}
double RFFrequencyOf(int i) {
    const auto s = StoredAs(RFFrequency, i, false);
    if (s.wanted || s.value == 0) return s.value;
    return s.value * 1e-6 / Divisor(RevolutionTime, "The revolution time");  // h / T_rev [MHz]
}

// ---- Electrostatic strengths ---------------------------------------------------------------------------------------

namespace {
// Refreshes RelGamma for a converting electrostatic accessor whose value is zero (no rigidity is needed).
double ZeroElectric(int i) {
    if (RestMass != 0) GammaAt(i);
    return 0;
}

// Horizontal and vertical electrostatic bends use one sign in both directions, as the magnetic bends do:
// angle = -E l / Erho and E = -angle Erho / l, so that the two are inverses and a positive angle turns left
// (horizontal) or up (vertical). t is the table of the bend plane.
double EBendAngleOf(const PosTable& t, int i) {
    const auto s = StoredAs(t, i, true);
    if (s.wanted) return s.value;
    if (s.value == 0) return ZeroElectric(i);
    const double erho = SignedElecRigidity(i);
    return -s.value * EBendLength(i) / Divisor(erho, "The electric rigidity");
}
double EBendFieldOf(const PosTable& t, int i) {
    const auto s = StoredAs(t, i, false);
    if (s.wanted) return s.value;
    if (s.value == 0) return ZeroElectric(i);
    const double len = EBendLength(i);
    return -s.value * SignedElecRigidity(i) / Divisor(len, "The length of an electrostatic bend");
}
}  // namespace

double EBendAngleXOf(int i) { return EBendAngleOf(EBendAngleX, i); }
double EBendFieldXOf(int i) { return EBendFieldOf(EBendAngleX, i); }
double EBendAngleZOf(int i) { return EBendAngleOf(EBendAngleZ, i); }
double EBendFieldZOf(int i) { return EBendFieldOf(EBendAngleZ, i); }

double EQuadKOf(int i) {
    const auto s = StoredAs(EQuadK, i, true);
    if (s.wanted) return s.value;
    if (s.value == 0) return ZeroElectric(i);
    const double a = HalfGap[i];
    const double erho = SignedElecRigidity(i);
    return -s.value / (Divisor(a * a, "The half gap of an electrostatic quadrupole") *
                       Divisor(erho, "The electric rigidity"));  // -V / (a^2 Erho)
}
double EQuadVoltageOf(int i) {
    const auto s = StoredAs(EQuadK, i, false);
    if (s.wanted) return s.value;
    if (s.value == 0) return ZeroElectric(i);
    const double a = HalfGap[i];
    return -s.value * a * a * SignedElecRigidity(i);  // -k a^2 Erho
}
double EMultipoleKnLOf(int i) {
    const auto s = StoredAs(EMultipoleKnL, i, true);
    if (s.wanted) return s.value;
    if (s.value == 0) return ZeroElectric(i);
    const int n = MultipoleOrder[i];
    const double an = std::pow(HalfGap[i], std::abs(n));
    const double erho = SignedElecRigidity(i);
    return MultipoleSign(n) * PoleFactor(n) * s.value /
           (Divisor(an, "The half gap of an electrostatic multipole") * Divisor(erho, "The electric rigidity"));
}
bool IsElectricDipole(int i) {
    return TypeIs(i, "EPOLE") && std::abs(MultipoleOrder[i]) == 1 && EMultipoleKnL[i] != 0;
}
double EDipoleAngleXOf(int i) { return IsElectricDipole(i) && MultipoleOrder[i] == 1 ? -EMultipoleKnLOf(i) : 0; }
double EDipoleAngleZOf(int i) { return IsElectricDipole(i) && MultipoleOrder[i] == -1 ? EMultipoleKnLOf(i) : 0; }
double EMultipoleFieldOf(int i) {
    const auto s = StoredAs(EMultipoleKnL, i, false);
    if (s.wanted) return s.value;
    if (s.value == 0) return ZeroElectric(i);
    const int n = MultipoleOrder[i];
    const double an = std::pow(HalfGap[i], std::abs(n));
    return MultipoleSign(n) * s.value * an * SignedElecRigidity(i) / PoleFactor(n);
}

// ---- Bending geometry ----------------------------------------------------------------------------------------------

namespace {
// Sets ElecRigidity (unsigned) for a deflector and returns the signed rigidity.
double DeflectorRigidity(int i) {
    const double erho = SignedElecRigidity(i);
    ElecRigidity = std::fabs(erho);
    return erho;
}
// Sets MagRigidity (unsigned) for a wiggler or helical dipole.
double SetMagRigidity(int i) {
    MagRigidity = MagRigidityAt(i);
    return MagRigidity;
}
// A length over an angle; 0 when the angle is 0.
double RadiusOf(double length, double angle) { return angle == 0 ? 0 : length / angle; }
// An angle over a length; refused for a zero length with a non-zero angle.
double CurvatureOf(double angle, double length) {
    if (angle == 0) return 0;
    return angle / Divisor(length, "The length of a bend");
}
}  // namespace

// A deflector's radius and curvature carry the sign of its angle, as those of the other bends do:
// 1/rho = angle / l = -E / Erho.
double BendRadiusX(int i) {
    if (IsMagneticBend(i)) return BendAngleX[i] == 0 ? 0 : RadiusOf(UnitLength[i], BendAngleXOf(i));
    if (TypeIs(i, "EBEND")) return EBendAngleX[i] == 0 ? 0 : RadiusOf(UnitLength[i], EBendAngleXOf(i));
    if (IsElectricDipole(i)) return RadiusOf(UnitLength[i], EDipoleAngleXOf(i));
    if (TypeIs(i, "EDEFL")) {
        if (EBendAngleX[i] == 0) return 0;
        const double erho = DeflectorRigidity(i);
        return -erho / Divisor(EBendFieldXOf(i), "The field of a deflector");
    }
    if (TypeIs(i, "DWIGG"))
        return SetMagRigidity(i) / Divisor(WigglerField(i), "The maximum field of a wiggler");
    if (TypeIs(i, "MHELB"))
        return SetMagRigidity(i) / Divisor(HelDipoleField(i), "The field of a helical dipole");
    return 0;
}

double BendRadiusZ(int i) {
    if (IsMagneticBend(i)) return BendAngleZ[i] == 0 ? 0 : RadiusOf(UnitLength[i], BendAngleZOf(i));
    if (TypeIs(i, "EBEND")) return EBendAngleZ[i] == 0 ? 0 : RadiusOf(UnitLength[i], EBendAngleZOf(i));
    if (IsElectricDipole(i)) return RadiusOf(UnitLength[i], EDipoleAngleZOf(i));
    if (TypeIs(i, "EDEFL")) {
        if (EBendAngleZ[i] == 0) return 0;
        const double erho = DeflectorRigidity(i);
        return -erho / Divisor(EBendFieldZOf(i), "The field of a deflector");
    }
    return 0;
}

double CurvatureX(int i) {
    if (IsMagneticBend(i)) return CurvatureOf(BendAngleXOf(i), UnitLength[i]);
    if (TypeIs(i, "EBEND")) return CurvatureOf(EBendAngleXOf(i), UnitLength[i]);
    if (IsElectricDipole(i)) return CurvatureOf(EDipoleAngleXOf(i), UnitLength[i]);
    if (TypeIs(i, "EDEFL")) {
        const double erho = DeflectorRigidity(i);
        const double field = EBendFieldXOf(i);
        return field == 0 ? 0 : -field / Divisor(erho, "The electric rigidity");
    }
    if (TypeIs(i, "DWIGG")) return WigglerField(i) / Divisor(SetMagRigidity(i), "The magnetic rigidity");
    if (TypeIs(i, "MHELB")) return HelDipoleField(i) / Divisor(SetMagRigidity(i), "The magnetic rigidity");
    return 0;
}

double CurvatureZ(int i) {
    if (IsMagneticBend(i)) return CurvatureOf(BendAngleZOf(i), UnitLength[i]);
    if (TypeIs(i, "EBEND")) return CurvatureOf(EBendAngleZOf(i), UnitLength[i]);
    if (IsElectricDipole(i)) return CurvatureOf(EDipoleAngleZOf(i), UnitLength[i]);
    if (TypeIs(i, "EDEFL")) {
        const double erho = DeflectorRigidity(i);
        const double field = EBendFieldZOf(i);
        return field == 0 ? 0 : -field / Divisor(erho, "The electric rigidity");
    }
    return 0;
}

double ChordLength(int i) {
    const double len = UnitLength[i];
    double chord = len;
    if (IsMagneticBend(i)) {
        if (BendAngleX[i] != 0) chord = len * SinOverX(BendAngleXOf(i) / 2);
        if (BendAngleZ[i] != 0) chord = len * SinOverX(BendAngleZOf(i) / 2);
    } else if (TypeIs(i, "EBEND")) {
        if (EBendAngleX[i] != 0) chord = len * SinOverX(EBendAngleXOf(i) / 2);
        if (EBendAngleZ[i] != 0) chord = len * SinOverX(EBendAngleZOf(i) / 2);
    } else if (IsElectricDipole(i)) {
        chord = len * SinOverX(EMultipoleKnLOf(i) / 2);
    } else if (TypeIs(i, "EDEFL")) {
        const bool horizontal = EBendAngleX[i] != 0;
        if (!horizontal && EBendAngleZ[i] == 0) return chord;
        if (NormalisedDef[i]) {
            chord = ParabolaChordFromAngle(len, horizontal ? EBendAngleX[i] : EBendAngleZ[i]);
        } else {
            const double r = horizontal ? BendRadiusX(i) : BendRadiusZ(i);
            chord = ParabolaChordFromRadius(len, r);
        }
    }
    return chord;
}

// ---- Lattice summaries ---------------------------------------------------------------------------------------------

namespace {
bool HasStrengthParameters(int i) {
    static constexpr std::string_view keys[] = {"SBEND", "RBEND", "QUADR", "SEXTU", "THINQ", "SKEWQ", "SOLEN",
                                                "MPOLE", "DWIGG", "MHELB", "MHELQ", "EBEND", "EDEFL", "EQUAD",
                                                "EPOLE", "EHELQ", "RFCAV", "RFQC1", "RFQC2", "RFQC3", "RFQC4",
                                                "RFQC5", "RFQC6", "RFQC7", "RFQC8"};
    for (std::string_view k : keys)
        if (UnitType[i] == k) return true;
    return false;
}
}  // namespace

int DefinitionModeSummary() {
    int total = 0, normalised = 0;
    for (int i = 1; i <= UnitCount; ++i) {
        if (!HasStrengthParameters(i)) continue;
        ++total;
        if (NormalisedDef[i]) ++normalised;
    }
    const int field = total - normalised;
    if (total == 0) return 0;
    if (field == 0) return 3;
    if (normalised == 0) return 4;
    return field <= normalised ? 1 : 2;
}

double FindCommonRFFrequency() {
    return FindCommonFrequency([](int i) { return TypeIs(i, "RFCAV"); });
}

double FindCommonFrequency(bool (*counts)(int)) {
    bool found = false;
    double first = 0;
    for (int i = 1; i <= UnitCount; ++i) {
        if (!counts(i)) continue;
        const double f = RFFrequencyOf(i);
        if (!found) {
            first = f;
            found = true;
        } else if (f != first) {
            return -first;
        }
    }
    return first;
}

}  // namespace latticor
