// MAD-X's RF cavities and beams in the program: a cavity gives MAD-X's energy gain VOLT sin(2 pi LAG) to a
// particle of either charge, thin gap, gap or structure; the 3 GHz cavity of tests/data/madx/cavity_3ghz.madx against
// MAD-X's gain and the integration of its standing wave; the beams the writer writes come back whole.
#include <cmath>
#include <string>
#include <vector>

#include "ExchangeTestSupport.h"
#include "FieldIntegration.h"
#include "beam/EnergyProfile.h"
#include "core/Globals.h"
#include "core/NumberText.h"

namespace latticor::testing {
namespace {

class MadxCavitiesTest : public LatticorTest {};

// Replaces the first `from` in text by `to`.
std::string With(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The total energy [GeV] of the whole particle at position i: the reference's with the beam's offset from it.
double TotalEnergy(int i) {
    const double p = MassNumber * Momentum[i] * (1 + MomentumOffset[i]);
    return std::hypot(p, RestMass);
}

TEST_F(MadxCavitiesTest, ACavityGivesMadxsGainToEitherCharge) {
    struct Beam {
        const char* Statement;
        const char* What;
    };
    const Beam beams[] = {{"beam, particle=proton, energy=2;", "protons of 2 GeV"},
                          {"beam, particle=electron, energy=0.1;", "electrons of 100 MeV"},
                          {"beam, particle=positron, energy=0.1;", "positrons of 100 MeV"},
                          {"beam, mass=11.177929, energy=16.337929, charge=6;", "12C6+ of 430 MeV/u"}};
    struct Cavity {
        double L, f;  // m, MHz
        const char* What;
    };
    const Cavity cavities[] = {{0, 200, "a thin gap at 200 MHz"}, {0.1, 100, "a gap of 0.1 m at 100 MHz"},
                               {0.5, 500, "0.5 m at 500 MHz"}, {1.0, 3000, "1 m at 3 GHz"}};
    for (const Beam& b : beams)
        for (const Cavity& k : cavities)
            for (const double lag : {0.1, 0.25, 0.6, 0.9})
                for (const bool ramp : {true, false}) {
                    const std::string what = std::string(b.What) + ", " + k.What + ", LAG " + FloatToStr(lag) +
                                             (ramp ? ", ramp on" : ", ramp off");
                    ResetAllTables();
                    const TMadxDecodeResult r = DecodeText(
                        std::string(b.Statement) + "\nc: rfcavity, l=" + FloatToStr(k.L) + ", volt=0.01, freq=" +
                            FloatToStr(k.f) + ", lag=" + FloatToStr(lag) + ";\nd: drift, l=0.5;\nl: line=(d, c, d);\n",
                        false);
                    ASSERT_EQ(r.ResultCode, MadxDecoded) << what;
                    ASSERT_EQ(UnitCount, 3) << what;
                    if (ramp) UnitGroupCode[2] |= 1;
                    RFOn = true;
                    ASSERT_TRUE(ComputeMatrices()) << what;
                    // MAD-X's gain of 10 keV; the speed changes inside the cavity by up to 2e-5 of itself
                    ExpectClose(TotalEnergy(4) - TotalEnergy(1), 1e-5 * std::sin(2 * Pi * lag), 0, 2e-9, what);
                }
}

// One cavity of 1 m, 10 MV, 3 GHz for electrons of 100 MeV (tests/data/madx/cavity_3ghz.madx): twenty cells of
// a standing wave in pi mode. From beta 10 m, alpha 0 at 1 m before its centre to 1 m behind it, MAD-X 5.09.03
// gives:
//   LAG 0:    TWISS betx 10.4 (a drift), pt 0;               PTC betx 10.39941536;
//   LAG 0.25: TWISS betx 10.36099901, pt 0.1000013056;        PTC betx 10.38657389 (per the fixed reference).
// The program read the cavity as a single gap of 1 m (betx 10.3487 and 10.6237 in its 12 steps, 10.3426 for
// both once they resolve its field, and 0.9 keV of gain on crest). As a structure it gives MAD-X's gain and the
// focusing of its standing wave, which the direct integration of the paraxial equations of motion in that wave
// gives too: betx 10.3915 at LAG 0, 10.2869 on crest (geometric, behind an energy gain of 10 MeV).
TEST_F(MadxCavitiesTest, TheThreeGigahertzCavityFocusesAsItsStandingWave) {
    const struct {
        double Lag, Pt, BetaX;
    } cases[] = {{0, 0, 10.391495}, {0.25, 0.1000013056, 10.286878}};
    for (const auto& k : cases) {
        const std::string what = "LAG " + FloatToStr(k.Lag);
        ResetAllTables();
        const TMadxDecodeResult r = DecodeText(With(MadxFixture("cavity_3ghz.madx"), "lg = 0;", "lg = " + FloatToStr(k.Lag) + ";"), false);
        ASSERT_EQ(r.ResultCode, MadxDecoded) << what;
        ASSERT_EQ(UnitCount, 3) << what;
        ASSERT_EQ(UnitType[2].str(), "RFCAV");
        RFOn = true;
        ASSERT_TRUE(AnalyseLineOptics(10, 0, 10, 0, 0, 0)) << what;
        // MAD-X's pt = dE / (p0 c); the particle slips by 0.04 rad against the field of the 20 cells of 5 cm,
        // which are longer than beta lambda / 2 = 4.997 cm, and gains 5e-7 of it more or less
        ExpectClose((TotalEnergy(4) - TotalEnergy(1)) / (MassNumber * Momentum[1]), k.Pt, 0, 1e-7, what + ": gain");
        // The standing wave of 20 cells integrated from the cavity's entrance at its phase and voltage.
        FieldModel m;
        const double E0 = RFVoltage[2] * 1e-6, kL = 20 * Pi, d = -19 * Pi / 2;
        const auto& A = Settings.DefaultCavityHarmonics;
        double S = 0;
        for (int j = 1; j <= 12; ++j) S += std::sin((2 * j - 1) * Pi / 2) * A[j] / (2 * j - 1);
        m.b = [&](double s) {
            double e = 0;
            for (int j = 1; j <= 12; ++j) e += A[j] * (Pi / 2) / S * std::cos((2 * j - 1) * (kL * s - d));
            return E0 * e;
        };
        m.db = [&](double s) {
            double e = 0;
            for (int j = 1; j <= 12; ++j) e -= A[j] * (Pi / 2) / S * (2 * j - 1) * kL * std::sin((2 * j - 1) * (kL * s - d));
            return E0 * e;
        };
        m.omega = 2 * Pi * 3e9;
        const std::vector<double> y = Integrate(m, -0.5, 0.5, SyncPhase[2], Momentum[2], 1, 0, 0, 1);
        // The cavity's (x, x') map C between the drifts of 0.5 m: M = D C D; beta behind it geometric, the
        // emittance shrunk by det M.
        const double C11 = y[2], C12 = y[4], C21 = y[3] / y[1], C22 = y[5] / y[1];
        const double M11 = C11 + 0.5 * C21, M12 = 0.5 * C11 + C12 + 0.5 * (0.5 * C21 + C22);
        const double M21 = C21, M22 = 0.5 * C21 + C22;
        const double beta = (M11 * M11 * 10 + M12 * M12 * 0.1) / (M11 * M22 - M12 * M21);
        ExpectClose(BetaX[4], beta, 0, 1e-6, what + ": the matrix is the integrated wave");
        ExpectClose(BetaX[4], k.BetaX, 0, 1e-6, what + ": the figure of the note, to its digits");
    }
}

}  // namespace
}  // namespace latticor::testing
