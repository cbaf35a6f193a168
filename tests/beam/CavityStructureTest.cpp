// RF cavities longer than one synchronous cell: standing-wave structures in Pi mode, whose matrices are their
// fields integrated, against a direct integration of the paraxial equations of motion in the same field and
// against the closed form of Rosenzweig and Serafini; their crest and transit factor.
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <string>
#include <vector>

#include "BeamFixtures.h"
#include "FieldIntegration.h"
#include "beam/EnergyProfile.h"
#include "beam/PhysicalTables.h"
#include "core/AuxSets.h"
#include "optics/ElementMatrices.h"
#include "optics/LatticeProducts.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

class CavityStructureTest : public LatticorTest {
protected:
    void SetUp() override {
        LatticorTest::SetUp();
        FillPhysicalTables();
        InstallRFStepRoutines();
    }
    // One cavity of length L [m], peak voltage V [kV], frequency f [MHz] and entry phase phase [rad], accelerating
    // the reference (ramp on); the profile and matrices computed.
    static void OneCavity(double L, double V, double f, double phase) {
        const int i = AddUnit("CAV", "RFCAV", L);
        RFVoltage[i] = V, RFFrequency[i] = f, NormalisedDef[i] = false, SyncPhase[i] = phase, UnitGroupCode[i] = 1;
        RFOn = true;
        int status = 0;
        EnergyProfile(status, true);
        ASSERT_EQ(status, ProfileDone);
        ElemMatrices(false);
    }
    // A cavity set of the unit CAV with the field harmonics A (A_1, A_3, ...), normalised as the cavity-data
    // dialog stores them.
    static void CavitySetOfHarmonics(double L, std::initializer_list<double> A) {
        TCavitySet& s = AuxCavitySets[1];
        s.Name = "CAV";
        s.Steps = 12, s.Slices = 1, s.TotalLength = L;
        double S = 0;
        int k = 1;
        s.Harmonics.Fill(0);
        for (double a : A) s.Harmonics[k] = a, S += std::sin((2 * k - 1) * Pi / 2) * a / (2 * k - 1), ++k;
        for (k = 1; k <= 12; ++k) s.NormHarmonics[k] = s.Harmonics[k] * (Pi / 2) / S;
    }
    static TMatrix6 CavityMatrix() {
        TMatrix6 M;
        MatrixProductRange(1, 1, M);
        return M;
    }
};

// The field of a cavity of n cells of length L / n in Pi mode, each with the normalised harmonics B_k of the
// program's default field: Ez = (V / L) sum_k B_k cos(m_k (n Pi s / L + (n - 1) Pi / 2)), m_k = 2k - 1, s from
// the centre; the first cell's field positive, zero at both ends.
FieldModel StructureField(double L, double VkV, double fMHz, int n, const std::vector<double>& B) {
    FieldModel m;
    const double E0 = VkV * 1e-6 / L, k = n * Pi / L, d = -(n - 1) * Pi / 2;
    m.b = [=](double s) {
        double e = 0;
        for (std::size_t j = 0; j < B.size(); ++j) e += B[j] * std::cos((2.0 * j + 1) * (k * s - d));
        return E0 * e;
    };
    m.db = [=](double s) {
        double e = 0;
        for (std::size_t j = 0; j < B.size(); ++j) e -= B[j] * (2.0 * j + 1) * k * std::sin((2.0 * j + 1) * (k * s - d));
        return E0 * e;
    };
    m.omega = 2 * Pi * fMHz * 1e6;
    return m;
}

std::vector<double> DefaultHarmonics() {
    const auto& A = Settings.DefaultCavityHarmonics;
    double S = 0;
    for (int k = 1; k <= 12; ++k) S += std::sin((2 * k - 1) * Pi / 2) * A[k] / (2 * k - 1);
    std::vector<double> B;
    for (int k = 1; k <= 12; ++k) B.push_back(A[k] * (Pi / 2) / S);
    return B;
}

// The transverse matrix of the integration in field m over -L/2..L/2 from the entry phase and momentum p.
struct TReference {
    double M11, M12, M21, M22, P;
};
TReference Reference(const FieldModel& m, double L, double phase, double p) {
    const std::vector<double> y = Integrate(m, -L / 2, L / 2, phase, p, 1, 0, 0, 1);
    return {y[2], y[4], y[3] / y[1], y[5] / y[1], y[1]};
}

// One cavity of 1 m at 3 GHz, 10 MV peak, for electrons of 100 MeV total energy: 20 cells of 5 cm, ten RF periods
// in the particle's transit. Its matrix is the integration of its standing wave's fields, with the ponderomotive
// focusing of the wave that does not move with the particle, the adiabatic damping and the energy gain, at every
// phase; a single gap of 1 m would see no field on average (a gain of 1e-6 of its voltage).
TEST_F(CavityStructureTest, ALongCavityIsAStandingWaveWhoseMatrixIsItsFieldIntegrated) {
    const double L = 1.0, V = 10000, f = 3000;
    for (const double phase : {0.0, 1.0, Pi / 2, 2.0, Pi, -Pi / 2}) {
        ResetAllTables();
        FillPhysicalTables();
        InstallRFStepRoutines();
        SetNamedBeam(2, 0.1 - ElectronMass);
        OneCavity(L, V, f, phase);
        const double p0 = Momentum[1];
        const TReference r = Reference(StructureField(L, V, f, 20, DefaultHarmonics()), L, phase, p0);
        const TMatrix6 M = CavityMatrix();
        const std::string what = "entry phase " + std::to_string(phase);
        // 12 kicks a cell against 1000 Runge-Kutta steps a cell
        ExpectClose(Momentum[2], r.P, 1e-9, 0, what + ": momentum at the exit");
        ExpectClose(M(1, 1), r.M11, 0, 2e-6, what + ": M11");
        ExpectClose(M(1, 2), r.M12, 0, 2e-6, what + ": M12 [m]");
        ExpectClose(M(2, 1), r.M21, 0, 2e-7, what + ": M21 [1/m]");
        ExpectClose(M(2, 2), r.M22, 0, 2e-6, what + ": M22");
        EXPECT_EQ(M(3, 4), M(1, 2)) << what << ": both planes alike";
        EXPECT_EQ(M(4, 3), M(2, 1)) << what;
    }
}

// Cells of the fundamental harmonic alone (a field E_a cos(k s) sin(omega t + phi), k = omega / (beta c)): the
// matrix is that of Rosenzweig and Serafini (Phys. Rev. E 49 (1994) 1599) for eta = 1, the averaged motion
// x'' + (g'/g) x' + (1/8) (q E_a / (2 g m c^2))^2 x = 0 between the thin lenses -+g'/(2 g) at the two ends, g'
// the gradient of gamma. On crest it holds to 2e-6; at the zero crossing, where the ponderomotive focusing alone
// remains, the averaging leaves out terms of 8 % of it.
TEST_F(CavityStructureTest, PureFundamentalCellsFocusAsRosenzweigAndSerafiniFind) {
    const double L = 1.0, V = 10000, mc2 = ElectronMass;
    for (const bool crest : {true, false}) {
        ResetAllTables();
        FillPhysicalTables();
        InstallRFStepRoutines();
        SetNamedBeam(2, 0.1 - ElectronMass);
        ParticleKinematics(KinEnergy[1], Momentum[1], true);
        const double f = 20 * RelBeta * 299.792458 / (2 * L);  // MHz: 20 cells of beta lambda / 2, near 3 GHz
        ChargeState = 1, ChargeSign = 1;  // the positron: crest at the entry phase 0
        CavitySetOfHarmonics(L, {1.0});
        OneCavity(L, V, f, crest ? 0.0 : -Pi / 2);
        const TMatrix6 M = CavityMatrix();
        const double Ea = (V * 1e-6 / L) * (Pi / 2);  // GV/m, the amplitude of cos(k s)
        const double gi = 1 + KinEnergy[1] / mc2, gf = 1 + KinEnergy[2] / mc2, gp = (gf - gi) / L;
        const double K = std::pow(Ea / (2 * mc2), 2) / 8;  // (1/8) (q E_a / (2 m c^2))^2, times gamma^2
        double rs[2][2];
        if (crest) {
            EXPECT_NEAR(gp * mc2 / (Ea / 2), 1, 1e-3) << "the crest's gradient is half the amplitude";
            const double w = std::sqrt(K) / gp, a = w * std::log(gf / gi);
            const double body[2][2] = {{std::cos(a), gi / gp * std::sin(a) / w},
                                       {-gp * w / gf * std::sin(a), gi / gf * std::cos(a)}};
            const double in = -gp / (2 * gi), out = gp / (2 * gf);
            rs[0][0] = body[0][0] + body[0][1] * in;
            rs[0][1] = body[0][1];
            rs[1][0] = out * (body[0][0] + body[0][1] * in) + body[1][0] + body[1][1] * in;
            rs[1][1] = out * body[0][1] + body[1][1];
            for (int r = 0; r < 2; ++r)
                for (int k = 0; k < 2; ++k)
                    // the averaged motion against the fields' oscillation in each cell
                    ExpectClose(M(r + 1, k + 1), rs[r][k], 0, 5e-6, "on crest, M" + std::to_string(10 * r + k + 11));
        } else {
            // what remains at the zero crossing is second order in the field: 4 keV of the crest's 7.85 MeV
            EXPECT_NEAR(KinEnergy[2], KinEnergy[1], 1e-5 * (Ea / 2) * L) << "no gain at the zero crossing";
            const double k = std::sqrt(K) / gi;
            // the terms the averaging leaves out
            ExpectClose(M(2, 1), -k * std::sin(k * L), 0.1, 0, "ponderomotive focusing at the zero crossing");
            ExpectClose(M(1, 1), std::cos(k * L), 0, 1e-4, "M11 at the zero crossing");
        }
    }
}

// The crest of a cavity lies at the entry phase -CrestPhaseOffset: gaps, a gap longer than half beta lambda
// (whose field integral turns sign, so that its crest is half a period away from that of a short gap) and
// structures of an odd and an even number of cells; its gain there is its peak voltage times its transit factor,
// and the gain falls off as the cosine of the phase from the crest.
TEST_F(CavityStructureTest, TheCrestAndTheTransitFactorOfGapsAndStructures) {
    struct Case {
        const char* What;
        double L, f;  // m, MHz
        int Cells;
    };
    // 50 MeV protons: beta lambda = 0.314 m at 300 MHz.
    const Case cases[] = {{"a short gap", 0.05, 300, 1},  {"a gap of 0.6 beta lambda", 0.19, 300, 1},
                          {"two cells", 0.31, 300, 2},    {"three cells", 0.47, 300, 3},
                          {"twenty cells", 3.14, 300, 20}};
    for (const Case& k : cases) {
        ResetAllTables();
        FillPhysicalTables();
        InstallRFStepRoutines();
        SetNamedBeam(1, 0.05);
        ParticleKinematics(KinEnergy[1], Momentum[1], true);
        const double beta = RelBeta;
        const double crest = -CrestPhaseOffset(k.f, k.L, beta);
        auto gainAt = [&](double phase) {
            ResetAllTables();
            FillPhysicalTables();
            InstallRFStepRoutines();
            SetNamedBeam(1, 0.05);
            OneCavity(k.L, 0.01, k.f, phase);  // 10 V: the speed stays constant to 1e-7 of itself
            return KinEnergy[2] - KinEnergy[1];
        };
        const double top = gainAt(crest);
        // The transit factor of the field at constant speed, |int Ez exp(i omega s / v) ds| / int |Ez| ds.
        const FieldModel m = StructureField(k.L, 1.0, k.f, k.Cells, DefaultHarmonics());
        double re = 0, im = 0, magnitude = 0;
        const int n = 200000;
        for (int j = 0; j < n; ++j) {
            const double s = -k.L / 2 + (j + 0.5) * k.L / n, e = m.b(s) * k.L / n;
            re += e * std::cos(m.omega * s / (beta * 299792458.0));
            im += e * std::sin(m.omega * s / (beta * 299792458.0));
            magnitude += std::fabs(e);
        }
        const double T = std::hypot(re, im) / magnitude;
        ExpectClose(top, 1e-8 * T, 1e-5, 0, std::string(k.What) + ": the gain on crest is V T");
        // the program's steps against the crest of constant speed
        for (const double off : {0.3, -0.3, 1.0, 2.5})
            ExpectClose(gainAt(crest + off), top * std::cos(off), 0, 1e-5 * top, std::string(k.What) + ": off crest");
        EXPECT_GT(T, 0.3) << k.What;
    }
}

}  // namespace
}  // namespace latticor::testing
