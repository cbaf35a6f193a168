// Units' passages off momentum: a vertical bend's sextupole in the lattice frame, a solenoid's and a helical
// quadrupole's maps symplectic and to first order their matrices, electrostatic units against their matrices and
// thick kicks, for the field whatever momentum the tables were scaled for.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "BeamFixtures.h"
#include "UnitStepsFixture.h"
#include "beam/EnergyProfile.h"
#include "beam/Kinematics.h"
#include "beam/OffMomentum.h"
#include "beam/ParticleColumns.h"
#include "beam/PhysicalTables.h"
#include "beam/ScatterPhysics.h"
#include "beam/Scatterers.h"
#include "beam/Tracker.h"
#include "beam/UnitSteps.h"
#include "core/Accessors.h"
#include "core/AuxSets.h"
#include "core/FaceFringe.h"
#include "core/Random.h"
#include "optics/ElementMatrices.h"
#include "optics/OpticsTestSupport.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

// A vertical bend's sextupole strength is the lattice frame's normal sextupole, x'' = S (x^2 - z^2) / 2 and z'' =
// -S x z as the thick kicks and the chromaticity take it, a skew sextupole of the bend's own frame, whichever way
// the bend turns: off momentum its passage has that field in the curved frame. Bent by almost nothing, up or down,
// the bend is the straight quadrupole of its gradient and sextupole strength; on momentum its field's share of the
// map is the thick kick's near the axis. Without a sextupole strength a vertical bend is the horizontal one of the
// opposite angle and gradient rolled by pi/2 (x, z to z, -x); with one the two part, the rolled bend's sextupole
// being a skew one of the lattice's frame. (The bend had crossed by its first-order matrix and kick.)
TEST_F(UnitStepsTest, AVerticalBendsSextupoleStrengthIsTheLatticeFramesNormalSextupole) {
    ResetAllTables();
    SetNamedBeam(1, 1.0);
    const double k = -1.2, S = 40, L = 0.8;
    const int quadrupole = AddUnit("Q", "QUADR", L);
    QuadK[quadrupole] = k, SextK[quadrupole] = S;
    std::vector<int> almostStraight;
    for (double angle : {1e-10, -1e-10}) {
        const int b = AddUnit("V", "SBEND", L);
        BendAngleZ[b] = angle, QuadK[b] = k, SextK[b] = S;
        almostStraight.push_back(b);
    }
    // A vertical bend with turned faces and fringes, with and without its sextupole strength, and the horizontal
    // bend that, rolled, is the one without.
    const auto faced = [&](const char* name, double angleZ, double angleX, double gradient, double sext, double roll) {
        const int b = AddUnit(name, "SBEND", 1.1);
        BendAngleZ[b] = angleZ, BendAngleX[b] = angleX, QuadK[b] = gradient, SextK[b] = sext, RollAngle[b] = roll;
        EdgeAngle1[b] = 0.04, EdgeAngle2[b] = -0.03, HalfGap[b] = 0.025;
        SetFaceFringeInts(b, 0.5, 0.3);
        return b;
    };
    const int vertical = faced("VS", 0.12, 0, 0.6, 25, 0), verticalPlain = faced("V0", 0.12, 0, 0.6, 0, 0);
    const int rolled = faced("HR", 0, -0.12, -0.6, 0, std::numbers::pi / 2);
    const int rolledSext = faced("HS", 0, -0.12, -0.6, 25, std::numbers::pi / 2);
    // A short vertical bend, with and without a sextupole strength, whose thick kick is near its field's share.
    const int shortSext = AddUnit("SS", "SBEND", 0.05), shortPlain = AddUnit("S0", "SBEND", 0.05);
    BendAngleZ[shortSext] = BendAngleZ[shortPlain] = -0.004, QuadK[shortSext] = QuadK[shortPlain] = 0.6;
    SextK[shortSext] = 500;
    double ek = 1.0, momentum = 0;
    ParticleKinematics(ek, momentum, true);
    for (int i = 1; i <= UnitCount + 1; ++i) KinEnergy[i] = ek, Momentum[i] = momentum, Transmission[i] = 1;
    ElemMatrices(false);
    const auto load = [](int p) {
        TBendOrbitStep b;
        EXPECT_TRUE(UnitType[p] == "QUADR" ? b.LoadStraight(p) : b.Load(p)) << p;
        b.PhaseSteps = true;
        return b;
    };
    const auto pass = [](const TBendOrbitStep& b, std::array<double, 6> v) {
        b.Move(v.data());
        return v;
    };
    const std::array<double, 6> starts[] = {{2e-3, 3e-4, -1.5e-3, -2e-4, 0, 0},
                                            {-1e-3, -4e-4, 2.5e-3, 1e-4, 0, 2e-3},
                                            {1.5e-3, 1e-4, 1e-3, -3e-4, 0, -3e-3}};
    const TBendOrbitStep straight = load(quadrupole);
    for (int b : almostStraight) {
        SCOPED_TRACE("bend angle " + std::to_string(BendAngleZ[b]));
        const TBendOrbitStep bend = load(b);
        for (const auto& start : starts) {
            const auto got = pass(bend, start), expected = pass(straight, start);
            for (std::size_t c = 0; c < 4; ++c)
                ExpectClose(got[c], expected[c], 0, 1e-12, "the bend's 1e-10 rad off momentum: 3.4e-13 is seen");
        }
    }
    const TBendOrbitStep withSext = load(vertical), without = load(verticalPlain), turned = load(rolled),
                         turnedSext = load(rolledSext);
    for (const auto& start : starts) {
        const auto plain = pass(without, start), byRoll = pass(turned, start);
        const auto sext = pass(withSext, start), byRollSext = pass(turnedSext, start);
        double apart = 0;
        for (std::size_t c = 0; c < 4; ++c) {
            ExpectClose(plain[c], byRoll[c], 0, 1e-17, "the roll's cosine of pi/2 is 6e-17, not 0: 4e-19 is seen");
            apart = std::max(apart, std::fabs(sext[c] - byRollSext[c]));
        }
        EXPECT_GT(apart, 1e-6) << "a vertical bend's sextupole strength is no rolled horizontal bend's";
    }
    // On momentum near the axis: the field's share of the short bend's map against the thick kick's.
    TTrackSwitches on;
    TUnitStep thick, matrix;
    thick.Load(shortSext, on);
    ASSERT_EQ(thick.Kind, TStepKind::ThickKick);
    matrix.Load(shortPlain, on);
    const TBendOrbitStep shortField = load(shortSext), shortNone = load(shortPlain);
    for (auto start : starts) {
        start[5] = 0;
        auto a = start, b = start;
        double* const ca[6] = {&a[0], &a[1], &a[2], &a[3], &a[4], &a[5]};
        double* const cb[6] = {&b[0], &b[1], &b[2], &b[3], &b[4], &b[5]};
        thick.Move(ca, 4, 1);
        matrix.Move(cb, 4, 1);
        const auto e = pass(shortField, start), e0 = pass(shortNone, start);
        for (std::size_t c = 0; c < 4; ++c)
            ExpectClose(e[c] - e0[c], a[c] - b[c], 0.015, 1e-9,
                        "the thick kick at the body's mean offsets, the field along the path: 0.65% is seen");
    }
}

// A passage's step at p, loaded off momentum, moving one particle of dp/p dp (2e-3 for a magnet, whose tables hold
// its strengths for the particle's momentum; 0 for an electrostatic unit, whose passage takes the momentum through
// the energy relation beyond the matrix's first order): off the axis its map in canonical coordinates (x, px, z,
// pz, the momenta in units of the particle's; its Jacobian by central differences) is symplectic to 1e-9 at a few
// mm and cm, on the axis its Jacobian in slopes is the unit's element matrix to 1e-10, and off the axis the two
// differ by more than 1e-6 at 2 mm and mrad, by terms of second order in the amplitude. `why` names the cause.
void ExpectSymplecticAndToFirstOrderTheMatrix(int p, const char* why, double dp = 2e-3) {
    TTrackSwitches s;
    s.OffMomentum = true;
    TUnitStep step;
    step.Load(p, s);
    ASSERT_EQ(step.Kind, TStepKind::OrbitBend);
    const auto canonical = [](std::array<double, 4> q) {
        const double n = std::sqrt(1 + q[1] * q[1] + q[3] * q[3]);
        return std::array<double, 4>{q[0], q[1] / n, q[2], q[3] / n};
    };
    const auto slopes = [](std::array<double, 4> q) {
        const double n = std::sqrt(1 - q[1] * q[1] - q[3] * q[3]);
        return std::array<double, 4>{q[0], q[1] / n, q[2], q[3] / n};
    };
    const auto move = [&](std::array<double, 4> q) {
        double v[6] = {q[0], q[1], q[2], q[3], 0, dp};
        double* const col[6] = {v, v + 1, v + 2, v + 3, v + 4, v + 5};
        step.Move(col, 4, 1);
        return std::array<double, 4>{v[0], v[1], v[2], v[3]};
    };
    // The Jacobian at q by central differences of step d, in canonical coordinates or in slopes.
    const auto jacobian = [&](std::array<double, 4> q, double d, bool inCanonical) {
        TMatrix6 M = TMatrix6::Identity();
        for (std::size_t k = 0; k < 4; ++k) {
            std::array<double, 4> a = q, b = q;
            a[k] += d, b[k] -= d;
            std::array<double, 4> A, B;
            if (inCanonical) {
                A = canonical(move(slopes(a))), B = canonical(move(slopes(b)));
            } else {
                A = move(a), B = move(b);
            }
            for (std::size_t r = 0; r < 4; ++r)
                M(static_cast<int>(r) + 1, static_cast<int>(k) + 1) = (A[r] - B[r]) / (2 * d);
        }
        return M;
    };
    for (const std::array<double, 4> q : {std::array<double, 4>{3e-3, 2e-3, -2e-3, -1.5e-3},
                                          std::array<double, 4>{-1.5e-2, 3e-2, 1e-2, 2e-2}})
        EXPECT_LT(SymplecticError(jacobian(q, 1e-7, true), 4), 1e-9) << "off the axis at x " << q[0];
    const TMatrix6 axis = jacobian({0, 0, 0, 0}, 1e-6, false);
    double gap[2] = {0, 0};
    for (int r = 1; r <= 4; ++r)
        for (int k = 1; k <= 4; ++k) {
            ExpectClose(axis(r, k), RTable(r, k)[p], 0, 1e-10, "R" + std::to_string(r) + std::to_string(k));
            for (int j = 0; j < 2; ++j) {
                const double a = j == 0 ? 2e-3 : 4e-3;
                const TMatrix6 off = jacobian({a, a, -a, a / 2}, 1e-7, false);
                gap[j] = std::max(gap[j], std::fabs(off(r, k) - RTable(r, k)[p]));
            }
        }
    EXPECT_GT(gap[0], 1e-6) << why;
    EXPECT_NEAR(gap[1] / gap[0], 4.0, 0.02) << "of second order";
}

// A solenoid off momentum crosses by its passage for the particle's momentum, each end of round hole or slotted
// (a slot turned by the solenoid's roll): off the axis its map in canonical coordinates (the Jacobian by central
// differences) is symplectic, on the axis its Jacobian is the element matrix, and the two part by the kinematic
// terms, which grow as the square of the amplitude. (The first-order matrix had crossed it off momentum too.)
TEST_F(UnitStepsTest, ASolenoidOffMomentumIsSymplecticAndToFirstOrderItsMatrix) {
    struct Case {
        double K, L;
        int end1, end2;
        double roll;
    };
    const Case cases[] = {{0.9, 0.8, 0, 0, 0},   {-1.3, 0.5, 0, 0, 0.3},  {-1.2, 0.5, 1, 1, 0.3},
                          {0.7, 1.5, -1, -1, -0.2}, {0.6, 1.0, 0, 1, 0.4}, {-0.8, 1.2, -1, 0, 0},
                          {1.1, 0.7, 1, -1, 0.2}};
    for (const Case& c : cases) {
        SCOPED_TRACE("K " + std::to_string(c.K) + " ends " + std::to_string(c.end1) + " " + std::to_string(c.end2) +
                     " roll " + std::to_string(c.roll));
        ResetAllTables();
        SetNamedBeam(1, 1.0);
        const int p = AddUnit("SO", "SOLEN", c.L);
        SolenoidK[p] = c.K, SolenoidEnd1[p] = c.end1, SolenoidEnd2[p] = c.end2, RollAngle[p] = c.roll;
        for (int i = 1; i <= UnitCount + 1; ++i) Transmission[i] = 1;
        ElemMatrices(false);
        // Seen: 1.3e-10 at most of symplectic error, of the differences; 6e-13 on the axis, the differences'
        // third-order terms and rounding; 4.2e-6 to 3.4e-5 apart at 2 mm and mrad, four times that (to 5e-4) at
        // twice the amplitude.
        ExpectSymplecticAndToFirstOrderTheMatrix(p, "the kinematic terms");
    }
}

// Electrostatic bends, quadrupoles and multipoles of a carbon beam of 5 MeV/u off momentum cross by their passage
// for the particle's momentum, in the lattice's signs: bends of either angle, in either plane, rolled, with
// electrodes of every curvature; quadrupoles of both kinds, normal and skew, rolled; multipoles normal and skew;
// electrostatic dipoles (EPOLE of order 1 or -1), the bends of their frames, whose matrices have those bends'
// dispersion (they had crossed by matrices without it).
// On the axis the passage's Jacobian by the offsets, slopes and dp/p is the element matrix (the same step on
// momentum by its matrix), and off it a multipole's passage kicks as its thick kick does.
TEST_F(UnitStepsTest, ElectrostaticUnitsOffMomentumCrossAsTheirMatricesAndKicksHaveThem) {
    ResetAllTables();
    SetCarbonBeam(0.005, 4);
    struct TCase {
        const char* type;
        double L, angleX, angleZ, c, k;
        int order;
        double knl, roll;
    };
    const TCase cases[] = {{"EBEND", 1.0, 0.3, 0, 0.1, 0, 0, 0, 0},      {"EBEND", 0.8, -0.25, 0, 0.05, 0, 0, 0, 0.1},
                           {"EBEND", 1.0, 0, 0.2, 0, 0, 0, 0, 0},        {"EBEND", 0.9, 0, -0.3, 0.33, 0, 0, 0, 0.2},
                           {"EQUAD", 0.4, 0, 0, 0, -2.0, 0, 0, 0.2},     {"EPOLE", 0.3, 0, 0, 0, 0, 2, 0.6, 0},
                           {"EPOLE", 0.3, 0, 0, 0, 0, -2, -0.5, 0.1},    {"EPOLE", 0.3, 0, 0, 0, 0, 3, 12, 0.2},
                           {"EPOLE", 0.25, 0, 0, 0, 0, -4, 300, 0},      {"EPOLE", 0.2, 0, 0, 0, 0, 5, 1e5, 0.1},
                           {"EPOLE", 0.2, 0, 0, 0, 0, -3, -20, 0},
                           // Electrostatic dipoles, the bends of their frames, with and without electrodes' curvature.
                           {"EPOLE", 1.0, 0, 0, 0, 0, 1, 0.3, 0},        {"EPOLE", 0.8, 0, 0, 0.05, 0, 1, -0.25, 0.1},
                           {"EPOLE", 1.0, 0, 0, 0, 0, -1, 0.2, 0},       {"EPOLE", 0.9, 0, 0, 0.33, 0, -1, -0.3, 0.2}};
    for (const TCase& c : cases) {
        const int i = AddUnit("E" + std::to_string(UnitCount + 1), c.type, c.L);
        EBendAngleX[i] = c.angleX, EBendAngleZ[i] = c.angleZ, EQuadK[i] = c.k;
        MultipoleOrder[i] = c.order, EMultipoleKnL[i] = c.knl, RollAngle[i] = c.roll;
        if (c.c != 0) {
            const int set = i;  // one set per unit, of the unit's name
            AuxEBendSets[set].Name = UnitName[i];
            AuxEBendSets[set].TransverseCurvature = c.c;
        }
    }
    double ek = 0.005, momentum = 0;
    ParticleKinematics(ek, momentum, true);
    ASSERT_EQ(MassNumber, 12);
    for (int i = 1; i <= UnitCount + 1; ++i) KinEnergy[i] = ek, Momentum[i] = momentum, Transmission[i] = 1;
    ElemMatrices(false);
    TTrackSwitches off, on;
    off.OffMomentum = true;
    for (int p = 1; p <= UnitCount; ++p) {
        SCOPED_TRACE(std::string(UnitType[p].view()) + " " + std::to_string(p));
        TUnitStep step, matrix;
        step.Load(p, off);
        matrix.Load(p, on);
        ASSERT_EQ(step.Kind, TStepKind::OrbitBend);
        ASSERT_NE(matrix.Kind, TStepKind::OrbitBend);
        const auto move = [](TUnitStep& u, std::array<double, 6> v) {
            double* const col[6] = {&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]};
            u.Move(col, 4, 1);
            return v;
        };
        // The Jacobian at the axis by central differences of 1e-7 (x, x', z, z', dp/p in columns 1 to 4 and 6).
        const double d = 1e-7;
        for (int k : {0, 1, 2, 3, 5}) {
            std::array<double, 6> a{}, b{};
            a[static_cast<std::size_t>(k)] = d, b[static_cast<std::size_t>(k)] = -d;
            const std::array<double, 6> A = move(step, a), B = move(step, b);
            for (int r = 0; r < 4; ++r) {
                const double j = (A[static_cast<std::size_t>(r)] - B[static_cast<std::size_t>(r)]) / (2 * d);
                // The steps and the differences leave 3e-9 at most, 3e-10 through a dipole; a bend of the wrong
                // sense or plane, a skew quadrupole turned the wrong way or a roll missed is 1e-2 and more off.
                const double tolerance = IsElectricDipole(p) ? 1e-9 : 1e-7;
                ExpectClose(j, RTable(r + 1, k + 1)[p], 0, tolerance,
                            "R" + std::to_string(r + 1) + std::to_string(k + 1));
            }
        }
        if (std::abs(MultipoleOrder[p]) < 3) continue;
        // 2 mm off the axis, parallel to it, on momentum: the kicks of the passage and of the thick kick (each
        // its step's exit against the drift's) agree to 2e-3 of the kick, what the thick kick at the body's mean
        // offsets leaves; a kick of the wrong sign or plane is twice the kick off.
        const std::array<double, 6> from{2e-3, 0, -1.5e-3, 0, 0, 0};
        const std::array<double, 6> a = move(step, from), b = move(matrix, from);
        double kick = 0, gap = 0;
        for (std::size_t r = 0; r < 4; ++r) {
            const double drift = r % 2 == 0 ? from[r] + UnitLength[p] * from[r + 1] : from[r];
            kick = std::max(kick, std::fabs(b[r] - drift));
            gap = std::max(gap, std::fabs(a[r] - b[r]));
        }
        EXPECT_GT(kick, 1e-7);
        EXPECT_LT(gap, 2e-3 * kick);
    }
}

// Where the tables hold an electrostatic unit's strengths scaled for one momentum (a quadrupole's, a multipole's, a
// helical quadrupole's slice's), a particle of another crosses as one for which they were scaled: the passage
// takes the field of the unit, not the tables' rescaling; and a particle whose dp/p is the beam's, where the
// energy profile offsets the unit's reference momentum, crosses as the particle of that momentum against the
// unit's reference.
TEST_F(UnitStepsTest, AnElectrostaticPassageTakesItsFieldWhateverMomentumTheTablesWereScaledFor) {
    ResetAllTables();
    SetCarbonBeam(0.005, 4);
    AddUnit("D", "DRIFT", 0.1);
    const int q = AddUnit("Q", "EQUAD", 0.4);
    EQuadK[q] = -2.5, RollAngle[q] = 0.1;
    const int m = AddUnit("M", "EPOLE", 0.3);
    MultipoleOrder[m] = 3, EMultipoleKnL[m] = 15;
    // A helical quadrupole of two slices, rolled, whose second slice is tested.
    const int h1 = AddUnit("H", "EHELQ", 0.25), h = AddUnit("H", "EHELQ", 0.25);
    EQuadK[h1] = EQuadK[h] = 3.0, RollAngle[h1] = 0.2;
    AuxHelQuadSets[1].Name = "H";
    AuxHelQuadSets[1].Value = 0.8;
    AuxHelQuadSets[1].Slices = 2;
    AuxHelQuadSets[1].Sense = -1;
    double ek = 0.005, momentum = 0;
    ParticleKinematics(ek, momentum, true);
    constexpr double offset = 4e-3;  // the profile's offset of the units' reference momenta against unit 1's
    for (int i = 1; i <= UnitCount + 1; ++i) {
        KinEnergy[i] = ek, Momentum[i] = momentum, Transmission[i] = 1;
        MomentumOffset[i] = i == 1 ? 0.0 : offset;
    }
    const double nominal[3] = {EQuadK[q], EMultipoleKnL[m], EQuadK[h]};
    // The tables scaled for dp/p against the reference momentum at ref.
    const auto scaleTo = [&](double dp, int ref) {
        EQuadK[q] = nominal[0], EMultipoleKnL[m] = nominal[1], EQuadK[h1] = EQuadK[h] = nominal[2];
        for (int p : {q, m, h1, h}) ScaleStrengthsAt(p, ref, dp);
        ElemMatrices(false);
    };
    constexpr double particle = -0.02;  // against the unit's reference
    const auto move = [](TUnitStep& u, double dp) {
        std::array<double, 6> v{3e-3, -1e-3, 2e-3, 1.5e-3, 0, dp};
        double* const col[6] = {&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]};
        u.Move(col, 4, 1);
        return v;
    };
    for (int p : {q, m, h}) {
        SCOPED_TRACE(p);
        // The tables scaled for the particle's momentum, and a passage that takes them as its own.
        scaleTo(particle, p);
        TTrackSwitches own;
        own.OffMomentum = true;
        TUnitStep step;
        step.Load(p, own);
        ASSERT_EQ(step.Kind, TStepKind::OrbitBend);
        const std::array<double, 6> expected = move(step, particle);
        // The tables scaled for other momenta, the particle crossing with its own.
        for (double tables : {0.0, 0.015}) {
            scaleTo(tables, p);
            TTrackSwitches s = own;
            s.OwnMomentum = true, s.StrengthDpP = tables;
            step.Load(p, s);
            const std::array<double, 6> v = move(step, particle);
            // The steps' count follows the tables' strengths: 2.2e-11 of the coordinates is left; the tables'
            // rescaling taken as the field is 4e-2 of the focusing off.
            for (std::size_t r = 0; r < 4; ++r) ExpectClose(v[r], expected[r], 1e-10, 0, "row " + std::to_string(r));
        }
        // dp/p from the beam's reference at unit 1: the tables scaled for it (the same as for the particle's
        // momentum against the unit's), then scaled for dp/p 0 of the beam with the particle of its own momentum.
        TTrackSwitches beam = own;
        beam.BeamReferenceDpP = true;
        scaleTo(particle - offset, 1);
        step.Load(p, beam);
        std::array<double, 6> v = move(step, particle - offset);
        // The rounding of the momentum's sum: 1e-16 of the coordinates; the offset left out would be 1e-3 off.
        for (std::size_t r = 0; r < 4; ++r)
            ExpectClose(v[r], expected[r], 1e-14, 0, "beam's dp/p, row " + std::to_string(r));
        scaleTo(0.0, 1);
        beam.OwnMomentum = true, beam.StrengthDpP = 0.0;
        step.Load(p, beam);
        v = move(step, particle - offset);
        for (std::size_t r = 0; r < 4; ++r)
            ExpectClose(v[r], expected[r], 1e-10, 0, "beam's dp/p, own momentum, row " + std::to_string(r));
    }
}

// A helical quadrupole off momentum crosses by its passage for the particle's momentum, slice by slice, its axes
// turned on by the helix: off the axis its map in canonical coordinates is symplectic (the longitudinal field's
// vector potential taken at its ends), on the axis each slice's Jacobian is the slice's element matrix, and far
// off the axis the two differ by terms of second order in the amplitude; the electrostatic one (EHELQ, its strength
// EQuadK) alike, its potential's longitudinal field changing the particle's energy along the slice. (The
// first-order matrices had crossed them off momentum too.)
TEST_F(UnitStepsTest, AHelicalQuadrupoleOffMomentumIsSymplecticAndToFirstOrderItsMatrix) {
    struct Case {
        const char* type;
        double K, L, period;
        int slices, sense;
        double roll;
    };
    const Case cases[] = {{"MHELQ", 1.5, 0.3, 1.2, 3, -1, 0.2},  {"MHELQ", -2.0, 0.4, 0.0, 1, 1, 0},
                          {"MHELQ", 8.0, 0.25, 0.9, 2, 1, -0.3}, {"EHELQ", -2.5, 0.3, 1.2, 3, -1, 0.2},
                          {"EHELQ", 3.0, 0.4, 0.0, 1, 1, 0},     {"EHELQ", 8.0, 0.25, 0.9, 2, 1, -0.3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " K " + std::to_string(c.K) + " period " + std::to_string(c.period) +
                     " slices " + std::to_string(c.slices));
        const bool electric = std::string_view(c.type) == "EHELQ";
        ResetAllTables();
        // The electrostatic one for C4+ of 5 MeV/u, whose electric rigidity's 2 - beta^2 is far from 1.
        if (electric) SetCarbonBeam(0.005, 4);
        else SetNamedBeam(1, 1.0);
        int first = 0;
        for (int j = 0; j < c.slices; ++j) {
            const int p = AddUnit("HQ", c.type, c.L);
            (electric ? EQuadK : QuadK)[p] = c.K;
            if (j == 0) first = p, RollAngle[p] = c.roll;
        }
        if (c.period != 0) {
            AuxHelQuadSets[1].Name = "HQ";
            AuxHelQuadSets[1].Value = c.period;
            AuxHelQuadSets[1].Slices = c.slices;
            AuxHelQuadSets[1].Sense = c.sense;
        }
        AddUnit("D", "DRIFT", 0.5);
        double ek = KinEnergy[1], momentum = 0;
        if (electric) ParticleKinematics(ek, momentum, true);
        for (int i = 1; i <= UnitCount + 1; ++i) {
            Transmission[i] = 1;
            if (electric) KinEnergy[i] = ek, Momentum[i] = momentum;
        }
        ElemMatrices(false);
        for (int p = first; p < first + c.slices; ++p) {
            SCOPED_TRACE("slice " + std::to_string(p - first + 1));
            // Seen: 4.8e-10 (the electrostatic one 5.9e-10) at most of symplectic error, of the differences (the
            // potential cut after its share of second order in Omega r, its Laplacian of order K Omega^4 r^4, left
            // up to 4.5e-5 at 1.5 cm; the ends without the longitudinal field's vector potential 4.5e-5 to 5.4e-4 at
            // 3 mm); 2.6e-11 (2.9e-11) on the axis, the integration's steps, the differences and rounding; 9.4e-6 to
            // 2.9e-4 (5.2e-5 to 3.6e-4) apart at 2 mm and mrad, four times that at twice the amplitude.
            if (electric)
                ExpectSymplecticAndToFirstOrderTheMatrix(p, "the kinematic terms and the potential's energy", 0.0);
            else
                ExpectSymplecticAndToFirstOrderTheMatrix(p, "the kinematic terms and the longitudinal field");
        }
    }
}

}  // namespace
}  // namespace latticor::testing
