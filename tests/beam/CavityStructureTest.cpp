// RF cavities of one gap each, and standing-wave structures in pi mode made of consecutive cavities of mode 1:
// their matrices are their fields integrated, against a direct integration of the paraxial equations of motion
// in the same field and against the closed form of Rosenzweig and Serafini; their crest and transit factor.
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "BeamFixtures.h"
#include "FieldIntegration.h"
#include "beam/EnergyProfile.h"
#include "beam/PhysicalTables.h"
#include "core/AuxSets.h"
#include "core/FileTestSupport.h"
#include "core/LatticeFile.h"
#include "core/NumberText.h"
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
    // A structure of n cavities of length L / n [m], each of peak voltage V [kV] and frequency f [MHz], the first
    // entered at the phase phase [rad] and each further one of cavity mode 1, accelerating the reference (ramp on);
    // the profile and matrices computed. n = 1 is one gap.
    static void Structure(int n, double L, double V, double f, double phase) {
        for (int j = 1; j <= n; ++j) {
            const int i = AddUnit("CAV", "RFCAV", L / n);
            RFVoltage[i] = V, RFFrequency[i] = f, NormalisedDef[i] = false, UnitGroupCode[i] = 1;
            SyncPhase[i] = j == 1 ? phase : 999.0;
            CavityMode[i] = j == 1 ? 0 : 1;
        }
        RFOn = true;
        int status = 0;
        EnergyProfile(status, true);
        ASSERT_EQ(status, ProfileDone);
        ElemMatrices(false);
    }
    // A cavity set of the units CAV of length L [m] with the field harmonics A (A_1, A_3, ...), normalised as the
    // cavity-data dialog stores them.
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
        MatrixProductRange(1, UnitCount, M);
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

// A structure of 1 m at 3 GHz, 10 MV peak in all, for electrons of 100 MeV total energy: 20 cavities of 5 cm of
// mode 1, ten RF periods in the particle's transit. Its matrix is the integration of its standing wave's
// fields, with the ponderomotive focusing of the wave that does not move with the particle, the adiabatic
// damping and the energy gain, at every phase. One cavity of 1 m is one gap of 1 m, which sees almost no field
// on average: 0.9 keV on crest, 9e-5 of its voltage.
TEST_F(CavityStructureTest, ConsecutiveCavitiesOfModeOneAreAStandingWaveWhoseMatrixIsItsFieldIntegrated) {
    const double L = 1.0, V = 10000, f = 3000;
    for (const double phase : {0.0, 1.0, Pi / 2, 2.0, Pi, -Pi / 2}) {
        ResetAllTables();
        FillPhysicalTables();
        InstallRFStepRoutines();
        SetNamedBeam(2, 0.1 - ElectronMass);
        Structure(20, L, V / 20, f, phase);
        const double p0 = Momentum[1];
        const TReference r = Reference(StructureField(L, V, f, 20, DefaultHarmonics()), L, phase, p0);
        const TMatrix6 M = CavityMatrix();
        const std::string what = "entry phase " + std::to_string(phase);
        // 12 kicks a cell against 1000 Runge-Kutta steps a cell
        ExpectClose(Momentum[21], r.P, 1e-9, 0, what + ": momentum at the exit");
        ExpectClose(M(1, 1), r.M11, 0, 2e-6, what + ": M11");
        ExpectClose(M(1, 2), r.M12, 0, 2e-6, what + ": M12 [m]");
        ExpectClose(M(2, 1), r.M21, 0, 2e-7, what + ": M21 [1/m]");
        ExpectClose(M(2, 2), r.M22, 0, 2e-6, what + ": M22");
        EXPECT_EQ(M(3, 4), M(1, 2)) << what << ": both planes alike";
        EXPECT_EQ(M(4, 3), M(2, 1)) << what;

        ResetAllTables();
        FillPhysicalTables();
        InstallRFStepRoutines();
        SetNamedBeam(2, 0.1 - ElectronMass);
        Structure(1, L, V, f, phase);
        // its field integrated in its 12 steps against 20000 Runge-Kutta steps
        ExpectClose(Momentum[2], Reference(StructureField(L, V, f, 1, DefaultHarmonics()), L, phase, p0).P, 1e-9, 0,
                    what + ": one gap of 1 m");
        EXPECT_LT(std::fabs(KinEnergy[2] - KinEnergy[1]), 1e-4 * V * 1e-6) << what << ": the gain of one gap of 1 m";
    }
}

// Cavities of mode 1 of the fundamental harmonic alone, the pure pi-mode cell field that the MAD-X reader gives
// its cavities (a field E_a cos(k s) sin(omega t + phi), k = omega / (beta c)): the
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
        CavitySetOfHarmonics(L / 20, {1.0});
        Structure(20, L, V / 20, f, crest ? 0.0 : -Pi / 2);
        const TMatrix6 M = CavityMatrix();
        const double Ea = (V * 1e-6 / L) * (Pi / 2);  // GV/m, the amplitude of cos(k s)
        const double gi = 1 + KinEnergy[1] / mc2, gf = 1 + KinEnergy[21] / mc2, gp = (gf - gi) / L;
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
            EXPECT_NEAR(KinEnergy[21], KinEnergy[1], 1e-5 * (Ea / 2) * L) << "no gain at the zero crossing";
            const double k = std::sqrt(K) / gi;
            // the terms the averaging leaves out
            ExpectClose(M(2, 1), -k * std::sin(k * L), 0.1, 0, "ponderomotive focusing at the zero crossing");
            ExpectClose(M(1, 1), std::cos(k * L), 0, 1e-4, "M11 at the zero crossing");
        }
    }
}

// The crest of a gap lies at the entry phase -CrestPhaseOffset, that of a structure of cavities of mode 1 at
// -CavityCrestOffset: gaps, a gap longer than half beta lambda (whose field integral turns sign, so that its
// crest is half a period away from that of a short gap) and structures of an odd and an even number of cells;
// the gain there is the sum of the peak voltages times the transit factor (CavityTransitFactor, with which the
// MAD-X reader gives its cavities MAD-X's gain), and the gain falls off as the cosine of the phase from the
// crest.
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
        const double crest =
            k.Cells == 1 ? -CrestPhaseOffset(k.f, k.L, beta) : -CavityCrestOffset(-1, k.f, k.L, beta, k.Cells);
        auto gainAt = [&](double phase) {
            ResetAllTables();
            FillPhysicalTables();
            InstallRFStepRoutines();
            SetNamedBeam(1, 0.05);
            Structure(k.Cells, k.L, 0.01 / k.Cells, k.f, phase);  // 10 V: the speed stays constant to 1e-7 of itself
            return KinEnergy[UnitCount + 1] - KinEnergy[1];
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
        // the closed form against the sum over 200000 points
        ExpectClose(CavityTransitFactor(-1, k.f, k.L, beta, k.Cells), T, 1e-8, 0, std::string(k.What) + ": T");
        ExpectClose(top, 1e-8 * T, 1e-5, 0, std::string(k.What) + ": the gain on crest is V T");
        // the program's steps against the crest of constant speed
        for (const double off : {0.3, -0.3, 1.0, 2.5})
            ExpectClose(gainAt(crest + off), top * std::cos(off), 0, 1e-5 * top, std::string(k.What) + ": off crest");
        EXPECT_GT(T, 0.3) << k.What;
    }
}

// A lattice file's cavity is one gap whatever its length, as the file's cavity data give it: the 0.5 m, 50 kV
// cavity of examples/rf-ring.lat for its 50 MeV protons, ramp set, at its entry phase 0, at its own harmonic 4
// (14.486 MHz) and at 200 and 500 MHz, where it is longer than 0.75 beta lambda, gains what the program gave it
// before a cavity's cells were taken from its length (the build of 6d73c3d, to its nine digits). Where
// 2 L / (beta lambda) passes 1.5 (141.2 MHz), a frequency or an entry energy moved by 1e-6 of itself moves the
// gain by 2.7e-6 and 1.2e-6 of itself; the gain jumped from 29.897 keV to 31.320 keV across that point when the
// cells followed the frequency and the energy.
TEST_F(CavityStructureTest, ALatticeFilesCavityIsOneGapWhateverItsLength) {
    auto gainAt = [](double fMHz, double energyScale) {
        ResetAllTables();
        FillPhysicalTables();
        InstallRFStepRoutines();
        int status = -1;
        ReadLatticeFile(std::string(LATTICOR_EXAMPLES) + "/rf-ring.lat", status, false);
        EXPECT_EQ(status, 0);
        const int cav = 3;
        EXPECT_EQ(UnitType[cav].str(), "RFCAV");
        UnitGroupCode[cav] |= 1;
        if (fMHz > 0) RFFrequency[cav] = fMHz, NormalisedDef[cav] = false;
        KinEnergy[1] *= energyScale;
        RFOn = true;
        EnergyProfile(status, true);
        EXPECT_EQ(status, ProfileDone);
        return (KinEnergy[cav + 1] - KinEnergy[cav]) * 1e6;  // keV
    };
    // the figures of the build before, to their digits
    ExpectClose(gainAt(0, 1), 11.945949, 1e-7, 0, "at harmonic 4, 14.486 MHz");
    ExpectClose(gainAt(200, 1), -6.90057465, 1e-8, 0, "at 200 MHz");
    ExpectClose(gainAt(500, 1), 3.72176818, 1e-8, 0, "at 500 MHz");

    ResetAllTables();
    SetNamedBeam(1, 0.05);
    ParticleKinematics(KinEnergy[1], Momentum[1], true);
    const double f = 1.5 * RelBeta * 299.792458 / (2 * 0.5);  // MHz: 2 L / (beta lambda) = 1.5
    const double at = gainAt(f, 1);
    for (const double d : {1e-6, -1e-6}) {
        // the gain's slope against the frequency and the energy there, -2.7 and 1.2 of their relative changes
        ExpectClose(gainAt(f * (1 + d), 1), at, 1e-5, 0, "the frequency moved by " + FloatToStr(d) + " of itself");
        ExpectClose(gainAt(f, 1 + d), at, 1e-5, 0, "the energy moved by " + FloatToStr(d) + " of itself");
    }
}

}  // namespace
}  // namespace latticor::testing

namespace latticor::testing {
namespace {

// A cavity is as long as its units: the 0.5 m cavity of examples/rf-ring.lat made 0.451 m long gains at 200 MHz
// and focuses as one whose cavity data say 0.451 m, whether its data were left at 0.5 m in the tables (as the
// rebuild about an orbit leaves them, its units the orbit's chords) or in a file written so (as the unit's dialog
// left them), which reads with the data at the units' length. (Both had kept the data's 0.5 m: 6.9006 keV lost
// where 4.9923 keV are gained.)
class CavityLengthTest : public FileTest {
protected:
    static constexpr int Cav = 3;
    static constexpr double Length = 0.451;
    void Read(const std::string& file) {
        ResetAllTables();
        FillPhysicalTables();
        InstallRFStepRoutines();
        int status = -1;
        ReadLatticeFile(file, status, false);
        ASSERT_EQ(status, 0);
        ASSERT_EQ(UnitType[Cav].str(), "RFCAV");
        ASSERT_GE(CavitySetOfUnit(Cav), 1);
    }
    // The gain [keV] and the horizontal focusing R21 [1/m] of the cavity at 200 MHz, its ramp set.
    static std::pair<double, double> Physics() {
        UnitGroupCode[Cav] |= 1;
        RFFrequency[Cav] = 200, NormalisedDef[Cav] = false;
        RFOn = true;
        int status = 0;
        EnergyProfile(status, true);
        EXPECT_EQ(status, ProfileDone);
        ElemMatrices(false);
        return {(KinEnergy[Cav + 1] - KinEnergy[Cav]) * 1e6, R21[Cav]};
    }
    static double& SetLength() { return AuxCavitySets[CavitySetOfUnit(Cav)].TotalLength; }
};

TEST_F(CavityLengthTest, ACavityIsAsLongAsItsUnits) {
    const std::string example = std::string(LATTICOR_EXAMPLES) + "/rf-ring.lat";
    ASSERT_NO_FATAL_FAILURE(Read(example));
    const auto [atHalf, focusAtHalf] = Physics();
    ASSERT_NO_FATAL_FAILURE(Read(example));
    UnitLength[Cav] = SetLength() = Length;
    const auto [gain, focusing] = Physics();
    ASSERT_GT(std::fabs(gain - atHalf), 1.0) << "the length matters [keV]";

    // The same arithmetic on the same values.
    ASSERT_NO_FATAL_FAILURE(Read(example));
    UnitLength[Cav] = Length;
    ASSERT_EQ(SetLength(), 0.5);
    const auto [inTables, focusInTables] = Physics();
    EXPECT_EQ(inTables, gain) << "the data left at 0.5 m in the tables";
    EXPECT_EQ(focusInTables, focusing);

    int status = -1;
    SaveFormat = 4.0;
    WriteLatticeFile(Path("edited.lat"), status, false, 0);
    ASSERT_EQ(status, 0);
    ASSERT_NO_FATAL_FAILURE(Read(Path("edited.lat")));
    EXPECT_EQ(UnitLength[Cav], Length);
    EXPECT_EQ(SetLength(), Length) << "the file's data read at the unit's length";
    const auto [fromFile, focusFromFile] = Physics();
    EXPECT_EQ(fromFile, gain) << "the data left at 0.5 m in the file";
    EXPECT_EQ(focusFromFile, focusing);

    // Where the data and the unit agree, the file's data stand as written: the example's own cavity.
    ASSERT_NO_FATAL_FAILURE(Read(example));
    EXPECT_EQ(SetLength(), 0.5);
    EXPECT_EQ(Physics().first, atHalf);
    EXPECT_EQ(focusAtHalf, R21[Cav]);
}

}  // namespace
}  // namespace latticor::testing
