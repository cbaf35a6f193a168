// The exact RF tracking, the thick and thin non-linear kicks and the radiation step of the trajectory
// tracker, checked against independent integrations of the equations of motion, the multipole expansion,
// the element matrices and the classical radiation formula.
#include <array>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "BeamFixtures.h"
#include "FieldIntegration.h"
#include "beam/EnergyProfile.h"
#include "beam/ParticleColumns.h"
#include "beam/PhysicalTables.h"
#include "beam/Tracker.h"
#include "beam/UnitSteps.h"
#include "core/AuxSets.h"
#include "core/RfSlices.h"
#include "core/Reset.h"
#include "optics/ElementMatrices.h"
#include "optics/RFMatrices.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

constexpr double c = 299792458.0;
constexpr double pi = std::numbers::pi;

using Vec = std::vector<double>;

class TrackerExactTest : public LatticorTest {
protected:
    void SetUp() override {
        LatticorTest::SetUp();
        FillPhysicalTables();
        InstallRFStepRoutines();
    }
    static void Prepare() {
        int status = 0;
        EnergyProfile(status, true);
        ASSERT_EQ(status, ProfileDone);
        ElemMatrices(false);
    }
    static void Start(const Vec& v) {
        OrbitX[1] = v[0]; OrbitX[2] = v[1]; OrbitZ[1] = v[2]; OrbitZ[2] = v[3]; OrbitLong[1] = v[4]; OrbitLong[2] = v[5];
    }
    static void StartAt(int k, const Vec& v) {
        OrbitX[2 * k - 1] = v[0]; OrbitX[2 * k] = v[1]; OrbitZ[2 * k - 1] = v[2]; OrbitZ[2 * k] = v[3];
        OrbitLong[2 * k - 1] = v[4]; OrbitLong[2 * k] = v[5];
    }
    static Vec Pair(int k) {
        return {OrbitX[2 * k - 1], OrbitX[2 * k], OrbitZ[2 * k - 1], OrbitZ[2 * k], OrbitLong[2 * k - 1], OrbitLong[2 * k]};
    }
    static Vec Through(int a, int b, Vec v) {
        for (int p = a; p < b; ++p) {
            Vec o(6, 0.0);
            for (int r = 1; r <= 6; ++r)
                for (int cc = 1; cc <= 6; ++cc) o[r - 1] += RTable(r, cc)[p] * v[cc - 1];
            v = o;
        }
        return v;
    }
    static void Track(int start, int end, bool nonlinear = false, bool coupling = false) {
        TrackElements(start, end, nonlinear, coupling, true, true, false, false, false);
    }
};

// A drift, a cavity of three slices of 0.2 m with its own field profile (A1 = 1, A3 = 0.15), and a drift.
// Returns the position of the cavity's first slice.
int SlicedCavityLine(double E, double VkV, double fMHz, double phase) {
    SetNamedBeam(1, E);
    AddUnit("D", "DRIFT", 1.0);
    const int first = AddSlicedCavity(3, 180, VkV, fMHz, phase, 0.15);
    AddUnit("D2", "DRIFT", 0.5);
    return first;
}

// The field of that cavity, one gap: b(s) = E0 (B1 cos(u) + B2 cos(3 u)), u = pi s / L, B from the entered
// harmonics scaled so that the profile integrates to its length: S = A1 - A3/3.
FieldModel CavityField(double VkV, double fMHz) {
    const double L = 0.6, E0 = VkV * 1e-6 / L, S = 1.0 - 0.15 / 3;
    const double B1 = (pi / 2) / S, B2 = 0.15 * (pi / 2) / S, k = pi / L;
    FieldModel m;
    m.b = [=](double s) { return E0 * (B1 * std::cos(k * s) + B2 * std::cos(3 * k * s)); };
    m.db = [=](double s) { return -E0 * k * (B1 * std::sin(k * s) + 3 * B2 * std::sin(3 * k * s)); };
    m.omega = 2 * pi * fMHz * 1e6;
    return m;
}

TEST_F(TrackerExactTest, CavityTransverseMotionFollowsTheSliceMatrices) {
    const int cav = SlicedCavityLine(0.05, 4000.0, 100.0, -0.86);
    Prepare();
    const Vec v0 = {0.002, -0.0005, -0.001, 0.0008, 0.0, 0.0};
    Start(v0);
    Track(1, UnitCount + 1);
    for (int k = cav + 1; k <= cav + 3; ++k) {
        const Vec lin = Through(1, k, v0);
        for (int r = 0; r < 4; ++r)
            ExpectClose(Pair(k)[r], lin[r], 1e-9, 1e-15, "same steps as the matrices, pair " + std::to_string(k));
        EXPECT_NEAR(Pair(k)[4], 0.0, 1e-12) << "the reference particle stays on the reference phase";
        EXPECT_NEAR(Pair(k)[5], 0.0, 1e-12) << "and on the reference momentum (the ramped profile)";
    }
    EXPECT_GT(Momentum[cav + 3], Momentum[cav] * 1.01) << "the cavity accelerates noticeably";
    // Liouville: the transverse map of the cavity shrinks phase-space areas by beta gamma in / beta gamma out.
    StartAt(cav, {1e-3, 0, 1e-3, 0, 0, 0});
    Track(cav, cav + 3);
    const Vec a = Pair(cav + 3);
    StartAt(cav, {0, 1e-3, 0, 1e-3, 0, 0});
    Track(cav, cav + 3);
    const Vec b = Pair(cav + 3);
    const double det = (a[0] * b[1] - a[1] * b[0]) / 1e-6;
    const double damping = BetaOf(Momentum[cav]) * GammaOf(Momentum[cav]) /
                           (BetaOf(Momentum[cav + 3]) * GammaOf(Momentum[cav + 3]));
    ExpectClose(det, damping, 1e-9, 0, "each step matrix has determinant bg0/bg1 exactly");
    EXPECT_LT(damping, 0.99);
}

// A cavity of 0.6 m cut into `slices` units and integrated in `steps` steps: every step is integrated whatever
// the slicing, so the matrices, the energy profile and the tracker give the cavity of one slice.
struct SlicedCavityResult {
    double ExitMomentum = 0;
    Vec Linear, Tracked;
};

SlicedCavityResult ThroughSlicedCavity(int slices, int steps) {
    ResetLatticeData(0, true);
    SetNamedBeam(1, 0.05);
    AddUnit("D", "DRIFT", 1.0);
    AddSlicedCavity(slices, steps, 4000.0, 100.0, -0.86);
    AddUnit("D2", "DRIFT", 0.5);
    int status = 0;
    EnergyProfile(status, true);
    EXPECT_EQ(status, ProfileDone);
    ElemMatrices(false);
    const Vec v0 = {0.002, -0.0005, -0.001, 0.0008, 0.0, 0.0};
    OrbitX[1] = v0[0]; OrbitX[2] = v0[1]; OrbitZ[1] = v0[2]; OrbitZ[2] = v0[3]; OrbitLong[1] = 0; OrbitLong[2] = 0;
    const int n = UnitCount;
    TrackElements(1, n + 1, false, false, true, true, false, false, false);
    SlicedCavityResult r;
    r.ExitMomentum = Momentum[n + 1];
    r.Tracked = {OrbitX[2 * n + 1], OrbitX[2 * n + 2], OrbitZ[2 * n + 1], OrbitZ[2 * n + 2], OrbitLong[2 * n + 1],
                 OrbitLong[2 * n + 2]};
    r.Linear = v0;
    for (int p = 1; p <= n; ++p) {
        Vec o(6, 0.0);
        for (int row = 1; row <= 6; ++row)
            for (int col = 1; col <= 6; ++col) o[row - 1] += RTable(row, col)[p] * r.Linear[col - 1];
        r.Linear = o;
    }
    return r;
}

TEST_F(TrackerExactTest, SlicedCavityIntegratesEveryStepInMatricesProfileAndTracking) {
    for (const int steps : {10, 2, 12}) {
        const SlicedCavityResult whole = ThroughSlicedCavity(1, steps);
        const SlicedCavityResult sliced = ThroughSlicedCavity(3, steps);
        const std::string what = std::to_string(steps) + " steps in 3 slices";
        EXPECT_GT(whole.ExitMomentum, Momentum[1] * 1.001) << "the cavity accelerates";
        // The same steps in the same order: equal to rounding.
        ExpectClose(sliced.ExitMomentum, whole.ExitMomentum, 1e-13, 0, what + ": energy profile");
        for (int r = 0; r < 4; ++r) {
            ExpectClose(sliced.Linear[r], whole.Linear[r], 1e-11, 1e-16, what + ": matrices");
            ExpectClose(sliced.Tracked[r], whole.Tracked[r], 1e-11, 1e-16, what + ": tracking");
            ExpectClose(sliced.Tracked[r], sliced.Linear[r], 1e-9, 1e-15, what + ": tracking against matrices");
        }
        EXPECT_NEAR(sliced.Tracked[5], 0.0, 1e-12) << what << ": the tracked reference keeps the profile's momentum";
    }
}

TEST_F(TrackerExactTest, SlicesOfAnExactRfElementStepAsTheTrackerThroughTheWholeElement) {
    // The column step takes one unit, so a slice inside the element starts from its own entrance: at the
    // reference momentum and phase there and at the steps that the slices before it end with. The tracker takes
    // the slices one by one as well, each in the frame of its own misalignment.
    struct Element {
        const char* What;
        bool Rfq;
        int Slices, Steps;
    };
    const Element elements[] = {
        {"cavity of 4 slices in 13 steps", false, 4, 13},
        {"cavity of 3 slices in 180 steps", false, 3, 180},
        {"RFQ cell of 2 slices", true, 2, 60},
    };
    // lead/lag [m] and dp/p: on the reference, ahead and faster, behind and slower
    const double particles[][2] = {{0, 0}, {0.004, 1e-3}, {-0.006, -2e-3}};
    for (const Element& k : elements) {
        ResetAllTables();
        FillPhysicalTables();
        InstallRFStepRoutines();
        SetNamedBeam(1, 0.05);
        AddUnit("D", "DRIFT", 0.3);
        int first = 0;
        if (k.Rfq) {
            // Two slices make one cell of 0.1 m, half of its vane period: 470 MHz is near synchronism at 50 MeV.
            for (int j = 0; j < k.Slices; ++j) {
                const int i = AddUnit("RQ", "RFQC1", 0.05);
                RFVoltage[i] = 100, RFFrequency[i] = 470, VaneModulation[i] = 1.5, HalfGap[i] = 0.005;
                NormalisedDef[i] = false;
                UnitGroupCode[i] = 1;
                if (j == 0) first = i;
            }
            SyncPhase[first] = -0.5;
            AuxRFQData.Slices = k.Slices, AuxRFQData.Steps = k.Steps;
            RFOn = ExactLongTracking = true;
        } else {
            first = AddSlicedCavity(k.Slices, k.Steps, 4000.0, 100.0, -0.86, 0.15);
        }
        AddUnit("D2", "DRIFT", 0.5);
        // Each slice misaligned by values of its own: both roads take each slice in its own frame.
        for (int j = 0; j < k.Slices; ++j) {
            const int i = first + j;
            MisalignX[i] = 2e-4 * (j + 1), MisalignZ[i] = -1e-4 * (j + 2);
            MisalignXAngle[i] = 3e-5 * (j - 1), MisalignZAngle[i] = 2e-5 * j, MisalignTilt[i] = 0.01 * (j % 2);
        }
        Prepare();
        ASSERT_GT(std::abs(Momentum[first + k.Slices] - Momentum[first]), 1e-4 * Momentum[first]) << k.What;
        for (const auto& q : particles) {
            const std::string what =
                std::string(k.What) + ", l " + std::to_string(q[0]) + ", dp/p " + std::to_string(q[1]);
            StartAt(first, {1e-3, -2e-4, -5e-4, 3e-4, q[0], q[1]});
            TrackElements(first, first + k.Slices, false, false, true, true, false, false, true);
            double v[6] = {1e-3, -2e-4, -5e-4, 3e-4, q[0], q[1]};
            double* const col[6] = {v, v + 1, v + 2, v + 3, v + 4, v + 5};
            for (int j = 1; j <= k.Slices; ++j) {
                TUnitStep step;
                step.Load(first + j - 1, {false, false, true, true, true});
                ASSERT_EQ(step.Kind, TStepKind::RfExact) << what;
                step.Move(col, 6, 1);
                const Vec tracked = Pair(first + j);
                for (int r = 0; r < 6; ++r)
                    // the slice's start from l and dp/p instead of the running phase and momentum: rounding
                    ExpectClose(v[r], tracked[r], 1e-12, 1e-15,
                                what + ": slice " + std::to_string(j) + " row " + std::to_string(r + 1));
            }
        }
    }
}

TEST_F(TrackerExactTest, MisalignedSlicedCavityTakesEachSliceInItsOwnFrame) {
    // Three slices of one cavity, each misaligned in its own way. A displaced linear element maps u to
    // M (u - D) + D: slice by slice, with M the slice's transverse map (the exact integration is linear in x, x',
    // z, z' at one phase and momentum) and D its own displacement.
    const int cav = SlicedCavityLine(0.05, 4000.0, 100.0, -0.86);
    Prepare();
    const auto track = [cav](const Vec& v, bool misaligned) {
        StartAt(cav, v);
        TrackElements(cav, cav + 3, false, false, true, true, false, false, misaligned);
    };
    // The slice maps, column by column, from the undisplaced track.
    const double u = 1e-3;
    using M2 = std::array<double, 4>;  // m11, m12, m21, m22
    using V2 = std::array<double, 2>;
    const auto apply = [](const M2& m, const V2& v) {
        return V2{m[0] * v[0] + m[1] * v[1], m[2] * v[0] + m[3] * v[1]};
    };
    M2 mx[3], mz[3];
    for (int j = 0; j < 3; ++j) {
        const int at = cav + j;
        StartAt(at, {u, 0, u, 0, 0, 0});
        TrackElements(at, at + 1, false, false, true, true, false, false, false);
        const Vec a = Pair(at + 1);
        StartAt(at, {0, u, 0, u, 0, 0});
        TrackElements(at, at + 1, false, false, true, true, false, false, false);
        const Vec b = Pair(at + 1);
        mx[j] = {a[0] / u, b[0] / u, a[1] / u, b[1] / u};
        mz[j] = {a[2] / u, b[2] / u, a[3] / u, b[3] / u};
    }
    ASSERT_GT(std::abs(mx[1][2]), 1e-3) << "the slices focus, so a displacement moves the orbit";
    struct Case {
        const char* what;
        double x[3], z[3];
    };
    const Case cases[] = {
        {"the whole cavity displaced", {1e-3, 1e-3, 1e-3}, {-5e-4, -5e-4, -5e-4}},
        {"each slice displaced by its own amount", {1e-3, 2e-3, -1e-3}, {-5e-4, 0, 8e-4}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        for (int j = 0; j < 3; ++j) MisalignX[cav + j] = k.x[j], MisalignZ[cav + j] = k.z[j];
        track({0, 0, 0, 0, 0, 0}, true);
        V2 x = {0, 0}, z = {0, 0};
        for (int j = 0; j < 3; ++j) {
            x = apply(mx[j], {x[0] - k.x[j], x[1]});
            z = apply(mz[j], {z[0] - k.z[j], z[1]});
            x[0] += k.x[j];
            z[0] += k.z[j];
            const Vec t = Pair(cav + j + 1);
            // the slice maps from differences of 1e-3 m against the same integration: rounding
            ExpectClose(t[0], x[0], 1e-9, 1e-15, "x after slice " + std::to_string(j + 1));
            ExpectClose(t[1], x[1], 1e-9, 1e-15, "x' after slice " + std::to_string(j + 1));
            ExpectClose(t[2], z[0], 1e-9, 1e-15, "z after slice " + std::to_string(j + 1));
            ExpectClose(t[3], z[1], 1e-9, 1e-15, "z' after slice " + std::to_string(j + 1));
        }
    }
}

// The cavity against the paraxial equations of motion in its field: momentum gain of the reference, focusing,
// adiabatic damping and the longitudinal motion of a particle off the reference phase and momentum.
struct CavityCase {
    double E, V, f, phase, l, dp;
    const char* what;
};

TEST_F(TrackerExactTest, CavityAgreesWithTheEquationsOfMotion) {
    const CavityCase cases[] = {
        {0.05, 4000.0, 100.0, -0.86, 0.004, 0.001, "before the crest, particle ahead and faster"},
        {0.05, 4000.0, 100.0, 0.9, -0.006, -0.002, "after the crest, particle behind and slower"},
        {0.5, 5000.0, 400.0, -0.7, 0.002, 0.0005, "higher energy: one gap of 0.6 m, beta lambda"},
    };
    for (const CavityCase& k : cases) {
        ResetAllTables();
        FillPhysicalTables();
        InstallRFStepRoutines();
        const int cav = SlicedCavityLine(k.E, k.V, k.f, k.phase);
        Prepare();
        const double p0 = Momentum[cav];
        const FieldModel m = CavityField(k.V, k.f);
        const double lambda = c / (k.f * 1e6);
        const int out = cav + 3;
        // Reference particle.
        const Vec ref = Integrate(m, -0.3, 0.3, SyncPhase[cav], p0, 0, 0, 0, 0);
        ExpectClose(Momentum[out], ref[1], 1e-6, 0, std::string(k.what) + ": reference momentum gain");
        // A particle off the reference, with transverse offsets.
        const double P = (1 + k.dp) * p0;
        const Vec y = Integrate(m, -0.3, 0.3, SyncPhase[cav] - 2 * pi * k.l / (BetaOf(P) * lambda), P, 1e-3,
                                0, 0, 1e-4);
        OrbitX[2 * cav - 1] = 1e-3; OrbitX[2 * cav] = 0;
        OrbitZ[2 * cav - 1] = 0; OrbitZ[2 * cav] = 1e-4;
        OrbitLong[2 * cav - 1] = k.l; OrbitLong[2 * cav] = k.dp;
        Track(cav, cav + 3);
        const Vec t = Pair(out);
        const double pOut = (1 + t[5]) * Momentum[out];
        ExpectClose(pOut, y[1], 1e-6, 0, std::string(k.what) + ": momentum");
        ExpectClose(t[0], y[2], 1e-4, 1e-9, std::string(k.what) + ": x");
        ExpectClose(t[1], y[3] / y[1], 2e-3, 1e-12, std::string(k.what) + ": x', the RF focusing");
        ExpectClose(t[2], y[4], 1e-4, 1e-12, std::string(k.what) + ": z");
        ExpectClose(t[3], y[5] / y[1], 1e-4, 1e-12, std::string(k.what) + ": z', adiabatic damping");
        const double lExpected = -BetaOf(y[1]) * lambda * (y[0] - ref[0]) / (2 * pi);
        ExpectClose(t[4], lExpected, 1e-3, 1e-8, std::string(k.what) + ": l from the phase lag at the exit");
    }
}

TEST_F(TrackerExactTest, CavityLeadStaysContinuousWhereThePhaseWraps) {
    // The reference leaves the cavity just below +pi; a particle slightly behind it leaves just above, which
    // the phase range -pi..pi wraps to about -pi. Its l must still be a small lag, not a whole period.
    const int cav = SlicedCavityLine(0.05, 4000.0, 100.0, -0.86);
    for (int it = 0; it < 3; ++it) {
        Prepare();
        SyncPhase[cav] += (pi - 0.02) - SyncPhase[cav + 3];
    }
    Prepare();
    ASSERT_NEAR(SyncPhase[cav + 3], pi - 0.02, 1e-3);
    const FieldModel m = CavityField(4000.0, 100.0);
    const double lambda = c / 100e6, p0 = Momentum[cav];
    const Vec ref = Integrate(m, -0.3, 0.3, SyncPhase[cav], p0, 0, 0, 0, 0);
    for (double l : {-0.004, 0.004, -0.05, 0.3}) {
        const Vec y = Integrate(m, -0.3, 0.3, SyncPhase[cav] - 2 * pi * l / (BetaOf(p0) * lambda), p0, 0, 0, 0, 0);
        OrbitX[2 * cav - 1] = 0; OrbitX[2 * cav] = 0; OrbitZ[2 * cav - 1] = 0; OrbitZ[2 * cav] = 0;
        OrbitLong[2 * cav - 1] = l;
        OrbitLong[2 * cav] = 0;
        Track(cav, cav + 3);
        const double lExpected = -BetaOf(y[1]) * lambda * (y[0] - ref[0]) / (2 * pi);
        ExpectClose(OrbitLong[2 * (cav + 3) - 1], lExpected, 1e-3, 1e-8, "entry l " + std::to_string(l));
    }
}

TEST_F(TrackerExactTest, CavityOffOrWithoutExactTrackingUsesItsMatrix) {
    const int cav = SlicedCavityLine(0.05, 4000.0, 100.0, -0.86);
    ExactLongTracking = false;
    Prepare();
    const Vec v0 = {0.002, -0.0005, -0.001, 0.0008, 0.003, 0.001};
    Start(v0);
    Track(1, UnitCount + 1);
    Vec lin = Through(1, cav + 3, v0);
    for (int r = 0; r < 6; ++r) ExpectClose(Pair(cav + 3)[r], lin[r], 1e-9, 1e-15, "linear slices");
    // Small amplitudes: the exact tracking agrees with the linear map to first order. At 0.05 GeV the
    // velocity changes by 3 % in the cavity, which the matrix's (l, dp/p) do not follow to first order, so
    // the longitudinal comparison is made at high energy.
    ResetAllTables();
    FillPhysicalTables();
    InstallRFStepRoutines();
    const int c2 = SlicedCavityLine(20.0, 3000.0, 200.0, -0.5);
    Prepare();
    // Central differences: the first-order map of the exact tracking.
    const double dl = 2e-4, ddp = 1e-5;
    auto exitOf = [c2](const Vec& v) {
        StartAt(c2, v);
        Track(c2, c2 + 3);
        return Pair(c2 + 3);
    };
    Vec a(6), b(6);
    const Vec ap = exitOf({0, 0, 0, 0, dl, 0}), am = exitOf({0, 0, 0, 0, -dl, 0});
    const Vec bp = exitOf({0, 0, 0, 0, 0, ddp}), bm = exitOf({0, 0, 0, 0, 0, -ddp});
    for (int r = 0; r < 6; ++r) {
        a[r] = (ap[r] - am[r]) / 2;
        b[r] = (bp[r] - bm[r]) / 2;
    }
    const Vec la = Through(c2, c2 + 3, {0, 0, 0, 0, dl, 0});
    const Vec lb = Through(c2, c2 + 3, {0, 0, 0, 0, 0, ddp});
    ExpectClose(a[4], la[4], 1e-4, 0, "R55");
    ExpectClose(a[5], la[5], 2e-3, 0, "R65: the energy slope of the field over the cavity");
    ExpectClose(b[4], lb[4], 2e-3, 1e-14, "R56");
    ExpectClose(b[5], lb[5], 1e-4, 0, "R66");
    // R65 against the closed form: d(dp/p)/dl = -(2 pi / (beta lambda)) Q V' T cos(phi_c) / (A beta^2 E_tot)
    // with the gain V' T sin(phi_c) found from the reference's gain and its phase at the cavity centre.
    const double lambda = c / 200e6;
    const double gainTotal = (GammaOf(Momentum[c2 + 3]) - GammaOf(Momentum[c2])) * RestMass;  // GeV per ion
    const double beta = BetaOf(Momentum[c2]);
    const double phiC = SyncPhase[c2] + 2 * pi * 200e6 * 0.3 / (beta * c);
    const double slope = -2 * pi / (beta * lambda) * gainTotal / std::tan(phiC) /
                         (beta * beta * GammaOf(Momentum[c2 + 3]) * RestMass);
    ExpectClose(a[5] / dl, slope, 1e-3, 0, "dp/p per lead, velocity nearly constant");
}

// RFQ cell: quasi-static fields of the vane potential U = (V/2)[X (x^2 - z^2)/a^2 - A I0(k r) cos(k s)] sin(psi),
// k = 2 pi / cell length: Ez = -(pi A V / L) sin(ks) sin(psi) on the axis, and near the axis
// E_x / x = (-V X / a^2 + V A k^2 / 4 cos(ks)) sin(psi), E_z / z = (V X / a^2 + V A k^2 / 4 cos(ks)) sin(psi).
struct RfqCase {
    double E, V, f, phase, m, a, l, dp;
    const char* what;
};

TEST_F(TrackerExactTest, RfqCellAgreesWithTheEquationsOfMotion) {
    const RfqCase cases[] = {
        {0.005, 100.0, 150.0, 1.2, 2.0, 0.01, 0.002, 0.002, "near synchronism"},
        {0.005, 100.0, 250.0, -2.0, 1.6, 0.008, -0.003, -0.001, "far from synchronism"},
    };
    for (const RfqCase& k : cases) {
        ResetAllTables();
        FillPhysicalTables();
        InstallRFStepRoutines();
        SetNamedBeam(1, k.E);
        AddUnit("D", "DRIFT", 0.2);
        for (int j = 0; j < 2; ++j) {
            const int i = AddUnit("RQ", "RFQC1", 0.05);
            RFVoltage[i] = k.V;
            RFFrequency[i] = k.f;
            NormalisedDef[i] = false;
            VaneModulation[i] = k.m;
            HalfGap[i] = k.a;
            UnitGroupCode[i] = 1;
        }
        SyncPhase[2] = k.phase;
        AddUnit("D", "DRIFT", 0.2);
        AuxRFQData.Slices = 2;
        AuxRFQData.Steps = 180;
        RFOn = true;
        ExactLongTracking = true;
        Prepare();
        // An RFQC1 cell of two slices of 0.05 m is the first half of a vane period of two cells.
        const double L = 0.2, q = 2 * pi / L, V = k.V * 1e-6;
        const double i0a = std::cyl_bessel_i(0.0, q * k.a), i0ma = std::cyl_bessel_i(0.0, k.m * q * k.a);
        const double Aeff = (k.m * k.m - 1) / (k.m * k.m * i0a + i0ma);
        const double X = (i0a + i0ma) / (k.m * k.m * i0a + i0ma) / (k.a * k.a);
        FieldModel fm;
        fm.b = [=](double s) { return -pi * Aeff * V / L * std::sin(q * s); };
        fm.db = [](double) { return 0.0; };  // the accelerating term's transverse field is given explicitly below
        fm.magnetic = false;
        fm.ex = [=](double s) { return -V * X + V * Aeff * q * q / 4 * std::cos(q * s); };
        fm.ez = [=](double s) { return V * X + V * Aeff * q * q / 4 * std::cos(q * s); };
        fm.omega = 2 * pi * k.f * 1e6;
        const double lambda = c / (k.f * 1e6), p0 = Momentum[2];
        const Vec ref = Integrate(fm, -L / 2, 0, SyncPhase[2], p0, 0, 0, 0, 0);
        ExpectClose(Momentum[4], ref[1], 1e-7, 0, std::string(k.what) + ": reference momentum");
        ASSERT_GT(std::abs(Momentum[4] - p0), 1e-5 * p0) << k.what << ": the cell changes the energy";
        const double P = (1 + k.dp) * p0;
        const Vec y = Integrate(fm, -L / 2, 0, SyncPhase[2] - 2 * pi * k.l / (BetaOf(P) * lambda), P, 1e-3,
                                0, 1e-3, 0);
        Start({0, 0, 0, 0, 0, 0});
        OrbitX[3] = 1e-3; OrbitX[4] = 0; OrbitZ[3] = 1e-3; OrbitZ[4] = 0;
        OrbitLong[3] = k.l; OrbitLong[4] = k.dp;
        Track(2, 4);
        const Vec t = Pair(4);
        ExpectClose((1 + t[5]) * Momentum[4], y[1], 1e-7, 0, std::string(k.what) + ": momentum");
        ExpectClose(t[0], y[2], 1e-4, 1e-10, std::string(k.what) + ": x");
        ExpectClose(t[1], y[3] / y[1], 1e-3, 1e-10, std::string(k.what) + ": x'");
        ExpectClose(t[2], y[4], 1e-4, 1e-10, std::string(k.what) + ": z");
        ExpectClose(t[3], y[5] / y[1], 1e-3, 1e-10, std::string(k.what) + ": z'");
        ExpectClose(t[4], -BetaOf(y[1]) * lambda * (y[0] - ref[0]) / (2 * pi), 1e-3, 1e-9,
                    std::string(k.what) + ": l");
    }
}

TEST_F(TrackerExactTest, RfqFocusingObeysLaplace) {
    // In a static (charge-free) field the gradients of the three force components add up to zero: over a
    // whole cell at constant velocity the transverse impulses focusX + focusZ balance the longitudinal one.
    SetNamedBeam(1, 0.005);
    AddUnit("D", "DRIFT", 1.0);
    const double L = 0.1, fMHz = 300.0;
    double accEff, X;
    RfqCellFactors(L, 2.0, 0.01, accEff, X);
    for (double phase : {0.3, 1.2, 2.5, -1.0}) {
        double p = Momentum[1] = 0.1;
        double phi = phase, sumT = 0, sumL = 0;
        const int n = 400;
        for (int j = 0; j < n; ++j) {
            double fx, fz, fl, beta, gamma, field;
            RfqCellGain(p, phi, fx, -L / 2 + j * L / n, -L / 2 + (j + 1) * L / n, 1e-3, fMHz, L, accEff, X, fz,
                        fl, beta, gamma, field);
            sumT += fx + fz;
            sumL += fl;
        }
        ASSERT_GT(std::abs(sumL), 0.0);
        ExpectClose(sumT, -sumL, 1e-3, 0, "phase " + std::to_string(phase) + ": 1 V, velocity constant to 1e-8");
    }
}

TEST_F(TrackerExactTest, CavityFocusingObeysMaxwell) {
    // A cylindrically symmetric RF field: the transverse impulse over a whole cavity is -1/(2 gamma^2) of the
    // longitudinal one (Panofsky-Wenzel with the cavity's end fields at zero).
    SetNamedBeam(1, 0.2);
    AddUnit("D", "DRIFT", 1.0);
    for (double phase : {0.3, 1.5, -2.2}) {
        double p = 0.6, phi = phase, sumT = 0, sumL = 0, gamma = 0;
        const int n = 300;
        const double L = 0.4;
        for (int j = 0; j < n; ++j) {
            double f1, f2, beta, field;
            CavityGain(0, p, phi, -L / 2 + j * L / n, -L / 2 + (j + 1) * L / n, 1e-3, 350.0, L, f1, f2, beta, gamma,
                       field);
            sumT += f1;
            sumL += f2;
        }
        ExpectClose(sumT, -sumL / (2 * gamma * gamma), 1e-4, 0, "phase " + std::to_string(phase));
    }
}

// ---- Thin and thick multipole kicks ----------------------------------------------------------------------------

double Factorial(int n) { return n <= 1 ? 1.0 : n * Factorial(n - 1); }

// The kick of a thin multipole of order n (sextupole 3), integrated strength g, rolled by theta: for a normal
// one kx - i kz = g / (n-1)! e^{-i n theta} (x + i z)^(n-1); a skew one is the normal one times -i.
std::complex<double> ExpectedKick(int n, double g, double theta, double x, double z) {
    const int order = std::abs(n);
    std::complex<double> k = g / Factorial(order - 1) * std::exp(std::complex<double>(0, -order * theta)) *
                             std::pow(std::complex<double>(x, z), order - 1);
    if (n < 0) k *= std::complex<double>(0, -1);
    return k;
}

// The thin kick (kx, kz) [rad] at (x, z) [m] of the multipole at p of integrated strength g rolled by roll [rad].
void ThinKickOf(int p, double& kx, double& kz, double x, double z, double g, double roll, bool coupling) {
    TThinKick k;
    k.Set(p, g, roll, coupling);
    ThinKickAt(k, x, z, kx, kz);
}

TEST_F(TrackerExactTest, MultipoleKickFollowsTheFieldExpansion) {
    const int p = AddUnit("M", "MPOLE", 0.0);
    for (int n : {3, 4, 5, -3, -4, -5}) {
        for (double theta : {0.0, 0.3, -1.1}) {
            for (bool coupling : {true, false}) {
                MultipoleOrder[p] = n;
                const double x = 0.013, z = -0.007, g = 37.0;
                double kx, kz;
                ThinKickOf(p, kx, kz, x, z, g, theta, coupling);
                std::complex<double> e = ExpectedKick(n, g, theta, x, z);
                if (n < 0 && !coupling) e = 0;
                const double scale = std::abs(ExpectedKick(n, g, theta, x, z));
                const std::string what = "order " + std::to_string(n) + " roll " + std::to_string(theta);
                ExpectClose(kx, e.real(), 0, 1e-6 * scale, what + ": kx (decimal 1/6, 1/24)");
                ExpectClose(kz, -e.imag(), 0, 1e-6 * scale, what + ": kz");
            }
        }
    }
    // Sign convention against the quadrupole: a sextupole's kick at a small distance from x0 is that of a thin
    // quadrupole of integrated strength g x0 (THINQ matrix).
    MultipoleOrder[p] = 3;
    const int q = AddUnit("Q", "THINQ", 0.0);
    const double g = 40.0, x0 = 0.01, d = 1e-6;
    ThinQuadKL[q] = g * x0;
    SetNamedBeam(1, 0.5);
    Prepare();
    double kx0, kz0, kx1, kz1;
    ThinKickOf(p, kx0, kz0, x0, 0, g, 0, false);
    ThinKickOf(p, kx1, kz1, x0 + d, d, g, 0, false);
    ExpectClose((kx1 - kx0) / d, R21[q], 1e-4, 0, "feed-down to a normal quadrupole, horizontal");
    ExpectClose((kz1 - kz0) / d, R43[q], 1e-4, 0, "and vertical");
}

// Drift of length L with the kick g per unit length spread over it, in n thin slices (the reference for
// the thick-kick scheme): (x, x', z, z') after the element.
Vec SlicedDriftKick(int order, double gPerLength, double roll, double L, Vec v, int n = 4000) {
    const double ds = L / n;
    auto kick = [&](double w) {
        const std::complex<double> k = ExpectedKick(order, gPerLength * w, roll, v[0], v[2]);
        v[1] += k.real();
        v[3] -= k.imag();
    };
    kick(ds / 2);
    for (int i = 0; i < n; ++i) {
        v[0] += ds * v[1];
        v[2] += ds * v[3];
        kick(i == n - 1 ? ds / 2 : ds);
    }
    return v;
}

TEST_F(TrackerExactTest, ThickKicksOfSextupolesAndElectrostaticMultipoles) {
    struct Case {
        const char* type;
        int order;
        double strength, roll, L;
        Vec start;
    };
    // Strengths: SEXTU k2 [m-3] (integrated k2 L), EPOLE integrated KnL.
    const Case cases[] = {
        {"SEXTU", 3, 25.0, 0.0, 0.3, {0.004, 0.0, -0.002, 0.0, 0, 0}},
        {"SEXTU", 3, -40.0, 0.25, 0.2, {0.003, 0.001, 0.002, -0.0005, 0, 0}},
        {"EPOLE", 3, 6.0, 0.0, 0.5, {0.004, 0.0005, 0.003, 0.0, 0, 0}},
        {"EPOLE", 4, 300.0, 0.2, 0.4, {0.006, -0.0008, 0.004, 0.0004, 0, 0}},
        {"EPOLE", 5, 30000.0, 0.0, 0.4, {0.006, 0.0, 0.005, 0.0002, 0, 0}},
    };
    for (const Case& k : cases) {
        ResetAllTables();
        FillPhysicalTables();
        SetNamedBeam(1, 0.2);
        const int i = AddUnit("E", k.type, k.L);
        NormalisedDef[i] = true;
        RollAngle[i] = k.roll;
        MultipoleOrder[i] = k.order;
        if (std::string(k.type) == "SEXTU") SextK[i] = k.strength;
        else EMultipoleKnL[i] = k.strength;
        Prepare();
        const double integrated = std::string(k.type) == "SEXTU" ? k.strength * k.L : k.strength;
        const Vec expected = SlicedDriftKick(k.order, integrated / k.L, k.roll, k.L, k.start);
        Start(k.start);
        Track(1, 2, true, true);
        const Vec t = Pair(2);
        const std::string what = std::string(k.type) + " order " + std::to_string(k.order);
        const double kick = std::hypot(expected[1] - k.start[1], expected[3] - k.start[3]);
        ASSERT_GT(kick, 1e-6) << what;
        // One kick at the mean position, half before and half after: exact to first order in the strength
        // for a kick constant along the path. A kick k0 + k1 s changes the slope by its mean, but the
        // position by k1 L^2 / 12 more than the half kicks give (a few % of kick x L for these paths).
        for (int r = 0; r < 4; ++r)
            ExpectClose(t[r], expected[r], 0, (r % 2 == 0 ? 0.03 * k.L : 0.01) * kick,
                        what + " coordinate " + std::to_string(r));
        EXPECT_EQ(t[5], k.start[5]);
        // Without the non-linear switch the element is a drift.
        Start(k.start);
        Track(1, 2, false, true);
        ExpectClose(Pair(2)[1], k.start[1], 0, 1e-15, what + ": linear only");
    }
}

// ---- Radiation step --------------------------------------------------------------------------------------------

TEST_F(TrackerExactTest, RadiatingUnitsLoseTheClassicalEnergy) {
    SetNamedBeam(2, 2.0);  // electrons
    const double rho = 8.0;
    for (int k = 0; k < 4; ++k) {
        const int q = AddUnit("Q", "QUADR", 0.4);
        QuadK[q] = k % 2 ? 0.5 : -0.5;
        BendAngleX[AddUnit("B", "SBEND", rho * pi / 2)] = pi / 2;
    }
    SynchrotronRadiationOn = true;
    Prepare();
    // U = (2/3) r_e m c^2 gamma^4 L / rho^2 per bend (beta = 1 to 3e-8); 2/3 r_e m c^2 = 9.5997e-19 GeV m.
    const double E = 2.0 + RestMass, gamma = E / RestMass;
    const double U = 2.0 / 3.0 * 2.8179403e-15 * 0.51099895e-3 * std::pow(gamma, 4) * (rho * pi / 2) / (rho * rho);
    ExpectClose(U, 8.8463e-5 * std::pow(E, 4) / rho / 4, 1e-4, 0, "the loss per bend, C_gamma E^4 / rho / 4");
    const Vec v0 = {0.001, 0.0, 0.0, 0.0, 0.0, 0.0};
    Start(v0);
    Track(1, UnitCount + 1);
    Vec v = v0;
    double loss = 0;
    for (int p = 1; p <= UnitCount; ++p) {
        v = Through(p, p + 1, v);
        if (UnitType[p] != "QUADR") {
            v[5] -= U / E;  // dp/p = dE / (beta^2 E)
            loss += U / E;
        }
        ExpectClose(Pair(p + 1)[5], v[5], 2e-5, 1e-15, "position " + std::to_string(p) + ": older e in the constant");
        // The 1e-5 difference of the constant reaches x and l through the dispersion, which the alternating
        // quadrupoles raise to 76 m: 76 m x 1e-5 x 4 U / E is 7e-8.
        for (int r = 0; r < 5; ++r) ExpectClose(Pair(p + 1)[r], v[r], 1e-9, 1e-7, "transverse and l");
    }
    ExpectClose(-Pair(UnitCount + 1)[5], loss, 2e-5, 0, "the particle loses what the reference loses");
    SynchrotronRadiationOn = false;
    Start(v0);
    Track(1, UnitCount + 1);
    EXPECT_EQ(Pair(UnitCount + 1)[5], Through(1, UnitCount + 1, v0)[5]) << "no loss with radiation off";
}

TEST_F(TrackerExactTest, RadiatedEnergyScalesWithTheChargeSquared) {
    // U = (2/3) Z^2 e^2 / (4 pi eps0) gamma^4 I2, the same for any mass at a given gamma.
    const double e2 = 1.439964548e-18;  // e^2 / (4 pi eps0) [GeV m]
    for (int Z : {1, 6, -1}) {
        ChargeState = Z;
        ExpectClose(RadiatedEnergy(1000.0, 0.02), 2.0 / 3.0 * Z * Z * e2 * 1e12 * 0.02, 2e-5, 0,
                    "charge " + std::to_string(Z) + ": older value of e in the constant");
    }
}

}  // namespace
}  // namespace latticor::testing
