// Parameter accessors: stored values returned as they are, conversions with the signed rigidities in both
// directions, refusal of undefined conversions, bending geometry and the lattice summaries.
#include <cmath>
#include <string>

#include "core/Accessors.h"
#include "core/AuxSets.h"
#include "core/Globals.h"
#include "core/MathHelpers.h"
#include "support/TestSupport.h"

namespace latticor {
namespace {

// Checks pairs of functions that read one table slot either as a normalised strength or as a
// field, with NormalisedDef telling which form is stored. The fixture sets up one beam at position
// 1 and works out both rigidities by itself, so expected values don't come from the code under
// test. Conversion tests store one form, read the other, write that back with the flag flipped and
// expect the first value again. The remaining tests cover bend geometry, refusals and the
// summaries over a whole lattice.
constexpr double C = 299792458.0;

class AccessorsTest : public testing::LatticorTest {
protected:
    // A carbon-like ion (A = 12, Z = 6) at position 1 with momentum p and kinetic energy t per nucleon.
    void SetUp() override {
        // The base reset has to come first, as it would otherwise wipe the beam set below. One
        // test calls SetUp again between its cases and relies on this full restart.
        LatticorTest::SetUp();
        MassNumber = 12;
        ChargeState = 6;
        ChargeSign = 1;
        RestMass = 11.17793;  // GeV, the whole ion
        Momentum[1] = 0.5;
        const double m = RestMass / MassNumber;
        // Kinetic energy is total energy less rest energy, per nucleon: with m about 0.9315 and p
        // = 0.5 the total is about 1.0572 and the kinetic energy about 0.1257 GeV.
        KinEnergy[1] = std::sqrt(Momentum[1] * Momentum[1] + m * m) - m;
        UnitLength[1] = 2.0;
        HalfGap[1] = 0.03;
        RevolutionTime = 2e-6;
    }
    // B rho = A p / (Z c) with p in eV/c per nucleon.
    double Brho() const { return MassNumber * Momentum[1] * 1e9 / (ChargeState * C); }
    // E rho = A p beta c / Z [kV]: momentum times velocity over charge.
    double Erho() const {
        // Works per nucleon and multiplies by MassNumber at the end. Beta is about 0.473, and the
        // factor 1e6 turns GeV per unit charge into kV, giving about 4.73e5 kV.
        const double m = RestMass / MassNumber;
        const double e = KinEnergy[1] + m;
        const double beta = Momentum[1] / e;
        return MassNumber * Momentum[1] * beta * 1e6 / ChargeState;
    }
};

struct Pair {
    const char* name;
    PosTable* table;
    double (*norm)(int);
    double (*field)(int);
};

// With momentum, charge and revolution time all zero no conversion could succeed, so an exact
// match proves that the stored form is returned without touching the beam.
TEST_F(AccessorsTest, StoredFormIsReturnedBitForBitWithoutABeam) {
    const Pair pairs[] = {{"QuadK", &QuadK, QuadKOf, QuadGradientOf},
                          {"EQuadK", &EQuadK, EQuadKOf, EQuadVoltageOf},
                          {"RFFrequency", &RFFrequency, HarmonicNumberOf, RFFrequencyOf},
                          {"EBendAngleZ", &EBendAngleZ, EBendAngleZOf, EBendFieldZOf}};
    Momentum[1] = 0;
    KinEnergy[1] = 0;
    ChargeState = 0;
    RevolutionTime = 0;
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.name);
        (*p.table)[1] = 0.1234567890123;
        // The flag alone selects the form: the same stored number is read as normalised here and
        // as a field two lines below.
        NormalisedDef[1] = true;
        EXPECT_EQ(p.norm(1), 0.1234567890123);
        NormalisedDef[1] = false;
        EXPECT_EQ(p.field(1), 0.1234567890123);
    }
}

TEST_F(AccessorsTest, MagneticConversionsUseTheSignedRigidity) {
    struct Case {
        const char* name;
        PosTable* table;
        double (*norm)(int);
        double (*field)(int);
        double fieldPerNorm;  // field form of a normalised value 1, in units of B rho
        bool perLength;       // divided by the length (bends)
    };
    const Case cases[] = {
        {"BendX", &BendAngleX, BendAngleXOf, BendFieldXOf, -1, true},
        {"BendZ", &BendAngleZ, BendAngleZOf, BendFieldZOf, -1, true},
        {"Quad", &QuadK, QuadKOf, QuadGradientOf, 1, false},
        {"Sext", &SextK, SextKOf, SextGradientOf, 1, false},
        {"ThinQuad", &ThinQuadKL, ThinQuadKLOf, ThinQuadFieldOf, 1, false},
        {"Skew", &SkewQuadK, SkewQuadKOf, SkewQuadGradientOf, -1, false},
        {"Solenoid", &SolenoidK, SolenoidKOf, SolenoidFieldOf, 1, false},
    };
    for (int sign : {1, -1}) {
        ChargeSign = sign;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (sign < 0 ? " negative" : " positive"));
            // A negative strength, so that a sign lost in either direction shows up.
            const double n = -0.37;
            (*c.table)[1] = n;
            NormalisedDef[1] = true;
            // For BendX with positive charge this is -1 x -0.37 x 3.3356 / 2, about 0.617 T; with
            // negative charge the sign turns.
            const double expected = c.fieldPerNorm * n * sign * Brho() / (c.perLength ? UnitLength[1] : 1.0);
            const double f = c.field(1);
            ExpectClose(f, expected, 1e-14, 0, "rigidity in extended precision, one rounding");
            (*c.table)[1] = f;
            // The slot now holds the field value, so the flag must change before the inverse is
            // read; otherwise the field would be taken as a strength.
            NormalisedDef[1] = false;
            ExpectClose(c.norm(1), n, 1e-14, 0, "the two directions are inverses");
        }
    }
}

TEST_F(AccessorsTest, MultipoleSignsFollowTheOrder) {
    struct Case {
        int order;
        double sign;
    };
    // Order 1 and the negative orders flip the sign, the positive orders from 2 up keep it. For
    // order 1 a strength of 0.8 gives about -2.67.
    const Case cases[] = {{1, -1}, {2, 1}, {3, 1}, {5, 1}, {-2, -1}, {-3, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        MultipoleOrder[1] = c.order;
        MultipoleKnL[1] = 0.8;
        NormalisedDef[1] = true;
        ExpectClose(MultipoleFieldOf(1), c.sign * 0.8 * Brho(), 1e-14, 0, "s(n) x N x B rho");
        // The field must be read while the flag still says normalised; flipping it first would
        // return the stored 0.8 unchanged.
        MultipoleKnL[1] = MultipoleFieldOf(1);
        NormalisedDef[1] = false;
        ExpectClose(MultipoleKnLOf(1), 0.8, 1e-14, 0, "inverse conversion");
    }
}

TEST_F(AccessorsTest, ElectrostaticConversionsUseTheElectricRigidity) {
    const double a = HalfGap[1];
    struct Case {
        const char* name;
        PosTable* table;
        double (*norm)(int);
        double (*field)(int);
        int order;
        double fieldPerNorm;  // field of a normalised 1 in units of E rho
    };
    // The bends divide by the 2 m length, while the other factors grow with powers of the half
    // gap: for order 3 and a = 0.03 the factor is 2.7e-5 / 3 = 9e-6.
    const Case cases[] = {
        {"EBendX", &EBendAngleX, EBendAngleXOf, EBendFieldXOf, 0, -1 / 2.0},
        {"EBendZ", &EBendAngleZ, EBendAngleZOf, EBendFieldZOf, 0, -1 / 2.0},
        {"EQuad", &EQuadK, EQuadKOf, EQuadVoltageOf, 0, -a * a},
        {"EPole 3", &EMultipoleKnL, EMultipoleKnLOf, EMultipoleFieldOf, 3, a * a * a / 3},
        {"EPole -3", &EMultipoleKnL, EMultipoleKnLOf, EMultipoleFieldOf, -3, -a * a * a / 3},
        {"EPole 4", &EMultipoleKnL, EMultipoleKnLOf, EMultipoleFieldOf, 4, a * a * a * a / 12},
        {"EPole 1", &EMultipoleKnL, EMultipoleKnLOf, EMultipoleFieldOf, 1, -a},
    };
    // A plain electrostatic bend converts with the unit's length. The EDEFL type goes through the
    // chord instead and has its own test.
    UnitType[1] = "EBEND";
    for (int sign : {1, -1}) {
        ChargeSign = sign;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (sign < 0 ? " negative" : " positive"));
            MultipoleOrder[1] = c.order;
            (*c.table)[1] = 0.02;
            NormalisedDef[1] = true;
            // Cleared so that the check below proves the conversion itself wrote gamma, about
            // 1.135 for this beam.
            RelGamma = 0;
            const double f = c.field(1);
            ExpectClose(f, c.fieldPerNorm * 0.02 * sign * Erho(), 1e-12, 0, "E rho = p v / q");
            ExpectClose(RelGamma, 1 + KinEnergy[1] / (RestMass / MassNumber), 1e-14, 0, "gamma stored in RelGamma");
            (*c.table)[1] = f;
            NormalisedDef[1] = false;
            ExpectClose(c.norm(1), 0.02, 1e-14, 0, "the two directions are inverses");
        }
    }
}

TEST_F(AccessorsTest, HarmonicNumberAndFrequency) {
    RFFrequency[1] = 4;
    NormalisedDef[1] = true;
    // Harmonic 4 over 2 us is 2e6 Hz, so 2 MHz; the way back multiplies 2 MHz by 2 us to get 4.
    ExpectClose(RFFrequencyOf(1), 2.0, 1e-15, 0, "h / T_rev in MHz");
    RFFrequency[1] = 2.0;
    NormalisedDef[1] = false;
    ExpectClose(HarmonicNumberOf(1), 4.0, 1e-15, 0, "f T_rev");
}

TEST_F(AccessorsTest, UndefinedConversionsAreRefused) {
    struct Case {
        const char* name;
        void (*setup)();
        double (*accessor)(int);
    };
    // Each setup stores a nonzero strength besides zeroing one quantity, because a zero strength
    // is answered without any conversion. The lambdas capture nothing, which lets them convert to
    // plain function pointers.
    const Case cases[] = {
        {"zero charge state, field from k", [] { ChargeState = 0; QuadK[1] = 1; }, QuadGradientOf},
        {"zero charge state, k from field", [] { ChargeState = 0; QuadK[1] = 1; NormalisedDef[1] = false; }, QuadKOf},
        {"zero momentum, k from field", [] { Momentum[1] = 0; QuadK[1] = 1; NormalisedDef[1] = false; }, QuadKOf},
        {"zero revolution time", [] { RevolutionTime = 0; RFFrequency[1] = 3; }, RFFrequencyOf},
        {"zero half gap", [] { HalfGap[1] = 0; EQuadK[1] = 5; NormalisedDef[1] = false; }, EQuadKOf},
        {"zero half gap, multipole", [] { HalfGap[1] = 0; MultipoleOrder[1] = 3; EMultipoleKnL[1] = 5;
                                          NormalisedDef[1] = false; }, EMultipoleKnLOf},
        {"zero charge state, electric", [] { ChargeState = 0; EQuadK[1] = 5; }, EQuadVoltageOf},
        {"zero length bend", [] { UnitLength[1] = 0; BendAngleX[1] = 0.1; }, BendFieldXOf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the previous case. The revolution time case, for one, needs NormalisedDef to be
        // true again, or the stored frequency would be returned without a refusal.
        SetUp();
        c.setup();
        EXPECT_THROW(c.accessor(1), UndefinedValue);
    }
    // A zero strength is zero in either form, whatever the beam.
    SetUp();
    ChargeState = 0;
    RevolutionTime = 0;
    NormalisedDef[1] = false;
    EXPECT_EQ(QuadKOf(1), 0.0);
    NormalisedDef[1] = true;
    EXPECT_EQ(RFFrequencyOf(1), 0.0);
}

TEST_F(AccessorsTest, BendingGeometryOfMagneticBends) {
    UnitType[1] = "SBEND";
    BendAngleX[1] = 0.2;
    ExpectClose(BendRadiusX(1), 10.0, 1e-15, 0, "L / angle");
    ExpectClose(CurvatureX(1), 0.1, 1e-15, 0, "angle / L");
    // With a 2 m arc and an angle of 0.2 the radius is 10 m and the chord about 1.99667 m,
    // slightly shorter than the arc.
    ExpectClose(ChordLength(1), 2 * 10.0 * std::sin(0.1), 1e-15, 0, "2 rho sin(angle/2)");
    // Radius 0 stands for "not bent in this plane", so callers must test for it before dividing.
    EXPECT_EQ(BendRadiusZ(1), 0.0);
    EXPECT_EQ(CurvatureZ(1), 0.0);
    BendAngleZ[1] = -0.4;  // a unit bent in both planes takes the chord of its vertical bend
    ExpectClose(ChordLength(1), 2 * 5.0 * std::sin(0.2), 1e-15, 0, "vertical bend's chord");
    ExpectClose(BendRadiusZ(1), -5.0, 1e-15, 0, "signed radius");

    // Both bend angles are still set from above, so this shows that the type decides and leftover
    // angles are ignored.
    for (const char* type : {"DRIFT", "QUADR"}) {
        UnitType[1] = type;
        EXPECT_EQ(ChordLength(1), 2.0) << type;
        EXPECT_EQ(BendRadiusX(1), 0.0) << type;
    }
    UnitType[1] = "RBEND";
    // An unbent bend must give its length as chord and 0 as radius, without dividing by the angle.
    BendAngleX[1] = BendAngleZ[1] = 0;
    EXPECT_EQ(ChordLength(1), 2.0);
    EXPECT_EQ(BendRadiusX(1), 0.0);
}

TEST_F(AccessorsTest, WigglerAndHelicalDipoleUseTheUnsignedRigidity) {
    ChargeSign = -1;
    // The auxiliary set filled below is tied to the unit by this name.
    UnitName[1] = "W1";
    for (const char* type : {"DWIGG", "MHELB"}) {
        SCOPED_TRACE(type);
        UnitType[1] = type;
        // Cleared on each pass so that the later check proves BendRadiusX stored the rigidity.
        MagRigidity = 0;
        ExpectClose(BendRadiusX(1), Brho(), 1e-14, 0, "field 1 T without a set");
        ExpectClose(MagRigidity, Brho(), 1e-14, 0, "positive despite the negative charge");
        ExpectClose(CurvatureX(1), 1 / Brho(), 1e-14, 0, "1 / B rho");
        EXPECT_EQ(CurvatureZ(1), 0.0);
    }
    const int k = FreeWigglerSet();
    // Once the names match, the set's 2 T replaces the default 1 T and halves the radius from
    // about 3.336 to 1.668 m.
    AuxWigglerSets[k].Name = "W1";
    AuxWigglerSets[k].MaxField = 2.0;
    UnitType[1] = "DWIGG";
    ExpectClose(BendRadiusX(1), Brho() / 2, 1e-14, 0, "B rho / B max");
}

TEST_F(AccessorsTest, DeflectorChordAgreesInBothDefinitionsAndCurvatureFollowsTheAngle) {
    UnitType[1] = "EDEFL";
    for (double angle : {0.05, -0.05, 0.2}) {
        SCOPED_TRACE(angle);
        NormalisedDef[1] = true;
        EBendAngleX[1] = angle;
        EBendAngleZ[1] = 0;
        const double chordN = ChordLength(1);
        // The formula divides by the angle, so the loop uses nonzero angles only. For 0.2 the
        // bracket is about 2.01325 and the chord about 1.98683 m.
        const double expected = 2 * 2.0 / (std::sqrt(angle * angle + 1) + std::asinh(angle) / angle);
        ExpectClose(chordN, expected, 1e-12, 0, "parabolic path: 2L / (sqrt(a^2+1) + asinh(a)/a)");
        EXPECT_LT(chordN, 2.0);
        // Field and curvature are both taken while the angle is still stored; the next assignment
        // to the table overwrites it with the field.
        const double field = EBendFieldXOf(1);
        const double curvN = CurvatureX(1);
        EXPECT_GT(curvN * angle, 0.0) << "curvature has the sign of the angle";
        EBendAngleX[1] = field;
        NormalisedDef[1] = false;
        // The tolerance is far wider than elsewhere because the chord now comes from an iteration
        // that stops early, and that error carries into the angle and the curvature.
        ExpectClose(ChordLength(1), chordN, 1e-5, 0, "bisection stops at |f| < 1e-6");
        ExpectClose(EBendAngleXOf(1), angle, 1e-5, 0, "inverse conversion through the bisected chord");
        ExpectClose(CurvatureX(1), curvN, 1e-5, 0, "same curvature in both definitions");
        ExpectClose(ElecRigidity, std::fabs(Erho()), 1e-12, 0, "ElecRigidity set by the deflector branch");
        // Vertical deflection: same sign rule.
        EBendAngleX[1] = 0;
        // The horizontal value is zeroed above so that only the vertical bend acts, and the flag
        // returns to normalised because an angle is stored again.
        EBendAngleZ[1] = angle;
        NormalisedDef[1] = true;
        EXPECT_GT(CurvatureZ(1) * angle, 0.0);
        EBendAngleZ[1] = EBendFieldZOf(1);
        NormalisedDef[1] = false;
        ExpectClose(EBendAngleZOf(1), angle, 1e-5, 0, "vertical pair are inverses");
    }
}

TEST_F(AccessorsTest, DefinitionModeSummary) {
    struct Case {
        const char* name;
        int fieldUnits, normUnits, expected;
    };
    // The result is a code: 0 for nothing to count, 1 for equal numbers, 2 for more field units, 3
    // for all normalised and 4 for all field.
    const Case cases[] = {{"none", 0, 0, 0}, {"all normalised", 0, 3, 3}, {"all field", 2, 0, 4},
                          {"equal", 2, 2, 1}, {"more field", 3, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Types and flags of the previous, possibly longer, lattice would otherwise remain in the
        // slots.
        testing::ResetAllTables();
        int i = 0;
        UnitType[++i] = "DRIFT";
        NormalisedDef[i] = false;  // drifts, markers and monitors do not count
        UnitType[++i] = "MARK";
        UnitType[++i] = "HPU";
        NormalisedDef[i] = false;
        for (int k = 0; k < c.fieldUnits; ++k) {
            // Alternates two types so that the count is shown not to depend on a single one.
            UnitType[++i] = k % 2 ? "RFQC3" : "QUADR";
            NormalisedDef[i] = false;
        }
        // These units keep the flag as the reset left it, which is normalised.
        for (int k = 0; k < c.normUnits; ++k) UnitType[++i] = "SBEND";
        UnitCount = i;
        EXPECT_EQ(DefinitionModeSummary(), c.expected);
    }
}

TEST_F(AccessorsTest, CommonRFFrequency) {
    // No cavity at all gives 0, which is thus distinct from a shared frequency.
    EXPECT_EQ(FindCommonRFFrequency(), 0.0);
    UnitCount = 3;
    UnitType[1] = "RFCAV";
    UnitType[2] = "DRIFT";
    UnitType[3] = "RFCAV";
    NormalisedDef[1] = NormalisedDef[3] = false;
    RFFrequency[1] = RFFrequency[3] = 100;
    EXPECT_EQ(FindCommonRFFrequency(), 100.0);
    RFFrequency[3] = 200;
    // A negative result signals that the cavities disagree; its size here is the first cavity's
    // frequency.
    EXPECT_EQ(FindCommonRFFrequency(), -100.0);
    // A harmonic number is converted with the revolution time: h = 200 at 2 us is 100 MHz.
    NormalisedDef[3] = true;
    RFFrequency[3] = 200;
    EXPECT_EQ(FindCommonRFFrequency(), 100.0);
}

}  // namespace
}  // namespace latticor
