// Drifts of 1e-15 m, which files with rounded element positions leave between abutting elements, change no
// coupled result: put behind any unit of a coupled ring or line, they leave the mode functions, phases and
// projected betas, the coupled dispersion, the sigma matrices and the mode chromaticities as they were. A ring
// whose planes are turned by pi keeps the one-turn map's tune fraction.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "CoupledTestLattice.h"
#include "OpticsTestSupport.h"
#include "TwissTestLattices.h"
#include "core/Globals.h"
#include "optics/Chromaticity.h"
#include "optics/ElementMatrices.h"
#include "optics/MatrixStore.h"
#include "optics/SigmaMatrices.h"
#include "optics/TengEdwards.h"
#include "optics/TwissPropagation.h"

namespace latticor::testing {
namespace {

// What the coupled road gives at every position, and its lattice-wide results.
struct TCoupledResults {
    std::vector<std::vector<double>> at;  // per position
    std::vector<double> whole;
};

// The coupled road of the kernel on the lattice in the tables: a ring's periodic solution, mode phases, coupled
// dispersion, mode chromaticity and periodic sigma matrix; a line's from its entry, with a dispersion and an
// uncoupled beam there.
TCoupledResults CoupledRoad(bool line) {
    TCoupledResults r;
    int status = 0, failedAt = 0;
    const int N = UnitCount;
    if (line) {
        TengEdwardsLine(status, failedAt);
    } else {
        TengEdwardsRing(status, failedAt);
    }
    EXPECT_EQ(status, 1) << failedAt;
    // The projected mode betas need the frame before the sigma matrices take its tables.
    std::vector<std::vector<double>> frames;
    for (int p = 1; p <= N + 1; ++p) {
        TMatrix6 B1, B2;
        EXPECT_TRUE(ModeBetaMatrices(p, B1, B2)) << p;
        frames.push_back({B1(1, 1), B1(3, 3), B2(1, 1), B2(3, 3), B1(1, 3), B2(1, 3)});
    }
    EmittanceX[1] = 2, EmittanceZ[1] = 0.5;
    if (line) {
        DispX[1] = 0.3, DispPrimeX[1] = -0.02, DispZ[1] = 0, DispPrimeZ[1] = 0;
        PropagateCoupledDispersion(1, N);
        TMatrix6 S;
        S(1, 1) = EmittanceX[1] * BetaX[1];
        S(1, 2) = S(2, 1) = -EmittanceX[1] * AlphaX[1];
        S(2, 2) = EmittanceX[1] * (1 + AlphaX[1] * AlphaX[1]) / BetaX[1];
        S(3, 3) = EmittanceZ[1] * BetaZ[1];
        S(3, 4) = S(4, 3) = -EmittanceZ[1] * AlphaZ[1];
        S(4, 4) = EmittanceZ[1] * (1 + AlphaZ[1] * AlphaZ[1]) / BetaZ[1];
        StoreSigmaMatrix(S, 1);
        PropagateSigma(1, N, false);
        r.whole = {TuneMode1, TuneMode2};
    } else {
        EXPECT_TRUE(PeriodicModeChromaticity());
        int sigma = 0;
        PeriodicSigma4(sigma);
        EXPECT_EQ(sigma, SigmaDone);
        r.whole = {TuneMode1, TuneMode2, ChromX, ChromZ};
    }
    for (int p = 1; p <= N + 1; ++p) {
        std::vector<double> v = frames[static_cast<std::size_t>(p - 1)];
        for (double x : {BetaX[p], AlphaX[p], BetaZ[p], AlphaZ[p], MuX[p], MuZ[p], DispX[p], DispPrimeX[p],
                         DispZ[p], DispPrimeZ[p]})
            v.push_back(x);
        TMatrix6 S;
        LoadSigmaMatrix(p, S);
        for (int i = 1; i <= 4; ++i)
            for (int j = i; j <= 4; ++j) v.push_back(S(i, j));
        r.at.push_back(v);
    }
    return r;
}

// The case with a drift of 1e-15 m inserted in front of its row `row` (a MAD-X row, markers included).
SkewCase WithRoundOffDrift(SkewCase c, std::size_t row) {
    SkewRow d;
    d.name = "RD";
    d.keyword = "DRIFT";
    d.l = 1e-15;
    c.rows.insert(c.rows.begin() + static_cast<std::ptrdiff_t>(row), d);
    return c;
}

class RoundOffDriftTest : public LatticorTest {};

TEST_F(RoundOffDriftTest, ADriftOf1e15BehindAnyUnitOfACoupledLatticeChangesNoResult) {
    struct Case {
        const char* file;
        int index;  // of the case in the file
    };
    // A ring whose modes change frame blocks, the reference ring of skew quadrupoles and a solenoid, and a line
    // whose solenoids take mode 1 into the vertical plane.
    const Case cases[] = {{"madx/ring_mode_flips.txt", 0}, {"madx/ring_skew.txt", 0},
                          {"madx/line_solenoid_flip.txt", 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.file);
        const SkewCase c = ReadSkewCases(k.file).at(static_cast<std::size_t>(k.index));
        ResetAllTables();
        BuildSkewRing(c);
        const TCoupledResults plain = CoupledRoad(c.line);
        // The unit index of each row: the drift inserted before row `row` becomes unit `unit`.
        int unit = 1;
        for (std::size_t row = 0; row <= c.rows.size(); ++row) {
            if (row > 0 && c.rows[row - 1].keyword != "MARKER") ++unit;
            if (row > 0 && row < c.rows.size() && c.rows[row].keyword == "MARKER") continue;
            ResetAllTables();
            BuildSkewRing(WithRoundOffDrift(c, row));
            ASSERT_EQ(UnitLength[unit], 1e-15) << row;
            const TCoupledResults drift = CoupledRoad(c.line);
            const std::string where = "drift as unit " + std::to_string(unit);
            // The results agree to 1e-12 of their size, or of 1 (mm, mrad, m, rad) where they vanish; the projected
            // betas (the first six values) are products of the frame and the mode betas, and where a mode has
            // little of a plane (its mode beta up to ten times its projection) the frame's rounding grows by
            // that factor: 4e-12 of 0.5 m seen in the solenoid line.
            const auto Floor = [](std::size_t v) { return v < 6 ? 1e-11 : 1e-12; };
            for (std::size_t w = 0; w < plain.whole.size(); ++w)
                ExpectClose(drift.whole[w], plain.whole[w], 1e-12, 1e-12, where + " result " + std::to_string(w));
            for (std::size_t p = 0; p < plain.at.size(); ++p) {
                // Positions behind the drift move one on; the drift's own exit equals its entrance.
                const std::size_t q = static_cast<int>(p) + 1 < unit ? p : p + 1;
                for (std::size_t v = 0; v < plain.at[p].size(); ++v)
                    ExpectClose(drift.at[q][v], plain.at[p][v], 1e-12, Floor(v),
                                where + " position " + std::to_string(p + 1) + " value " + std::to_string(v));
                if (static_cast<int>(p) + 1 == unit) {
                    for (std::size_t v = 0; v < plain.at[p].size(); ++v)
                        ExpectClose(drift.at[q - 1][v], plain.at[p][v], 1e-12, Floor(v),
                                    where + " at its entrance, value " + std::to_string(v));
                }
            }
            if (HasFailure()) return;
        }
    }
}

// A rotation of the planes by pi (x -> -x, z -> -z) commutes with every unit and moves each eigentune of the
// one-turn map by a half; the phases of the ring keep that half turn, whether one rotation makes it or two
// rotations by -pi/2 in a row.
TEST_F(RoundOffDriftTest, PlanesTurnedByPiMoveTheModeTunesByAHalf) {
    for (const std::vector<double>& rolls : {std::vector<double>{std::numbers::pi},
                                            std::vector<double>{-std::numbers::pi / 2, -std::numbers::pi / 2}}) {
        SCOPED_TRACE(rolls.size());
        ResetAllTables();
        BuildFodoSbendRing(16);
        ASSERT_TRUE(AnalyseRing());
        const double qx = TuneX, qz = TuneZ;
        const int N = UnitCount;
        for (int i = N; i >= 1; --i) CopyUnitRow(i + int(rolls.size()), i);
        for (std::size_t k = 0; k < rolls.size(); ++k) {
            const int i = int(k) + 1;
            AddUnit(i, "ROTPL", "ROT", 0);
            RollAngle[i] = rolls[k];
        }
        UnitCount = N + int(rolls.size());
        for (int p = 1; p <= UnitCount + 1; ++p) KinEnergy[p] = KinEnergy[1], Momentum[p] = Momentum[1];
        RotationPlanesPresent = true;
        ElemMatrices(false);
        int status = 0, failedAt = 0;
        TengEdwardsRing(status, failedAt);
        ASSERT_EQ(status, 1) << failedAt;
        // The fractional parts agree to the rounding of the products; the labels of the modes follow the planes.
        const auto fraction = [](double q) { return q - std::floor(q); };
        const double f1 = fraction(TuneMode1), f2 = fraction(TuneMode2);
        const double hx = fraction(qx + 0.5), hz = fraction(qz + 0.5);
        const bool same = std::fabs(f1 - hx) < 1e-6;
        ExpectClose(f1, same ? hx : hz, 0, 1e-10, "mode 1 tune");
        ExpectClose(f2, same ? hz : hx, 0, 1e-10, "mode 2 tune");
    }
}

}  // namespace
}  // namespace latticor::testing
