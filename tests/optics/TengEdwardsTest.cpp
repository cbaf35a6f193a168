// Teng-Edwards coupled optics against MAD-X's Edwards-Teng functions of a ring with two skew quadrupoles and a
// solenoid, against MAD-X and PTC on lattices whose modes change frame blocks, against the uncoupled Twiss
// functions of an uncoupled ring, and the normal-mode frame itself.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "OpticsTestSupport.h"
#include "CoupledTestLattice.h"
#include "TwissTestLattices.h"
#include "core/AuxSets.h"
#include "core/Globals.h"
#include "optics/ElementMatrices.h"
#include "optics/LatticeProducts.h"
#include "optics/TengEdwards.h"
#include "optics/TwissPropagation.h"

namespace latticor::testing {
namespace {

// The stored angle: phi >= 0 a rotation (cos phi, sin phi), phi < 0 the hyperbolic frame of angle -phi.
double FrameCos(double phi) { return phi >= 0 ? std::cos(phi) : std::cosh(-phi); }
double FrameSin(double phi) { return phi >= 0 ? std::sin(phi) : std::sinh(-phi); }
double FrameTangent(double phi) { return FrameSin(phi) / FrameCos(phi); }

class TengEdwardsTest : public LatticorTest {};

TEST_F(TengEdwardsTest, CoupledRingAgreesWithMadxEdwardsTeng) {
    const SkewCase c = ReadSkewCase();
    ASSERT_EQ(c.rows.size(), 102u);
    BuildSkewRing(c);
    const int N = UnitCount;
    ASSERT_EQ(N, 100);
    int status = 0, failedAt = -1;
    TengEdwardsRing(status, failedAt);
    ASSERT_EQ(status, 1);
    EXPECT_EQ(failedAt, 0);
    // MAD-X prints ten significant digits; the tunes of its closed-orbit search agree to that.
    ExpectClose(TuneMode1, c.q1, 0, 1e-8, "mode 1 tune");
    ExpectClose(TuneMode2, c.q2, 0, 1e-8, "mode 2 tune");
    // MAD-X's row k (after the start marker) is the exit of unit k, Latticor's position k + 1; row 0 is
    // position 1. The coupling matrix: MAD-X's R is Latticor's C scaled by tan(phi) (tanh of the stored -phi in
    // a hyperbolic frame), R = tan(phi) C entry by entry with the same signs.
    int hyperbolic = 0;
    for (int k = 0; k <= N; ++k) {
        const SkewRow& r = c.rows[static_cast<std::size_t>(k)];
        const int p = k + 1;
        const std::string where = "position " + std::to_string(p) + " " + r.name;
        // Ten printed digits of values of order 1..10, carried through 100 products: 1e-7 relative.
        ExpectClose(BetaX[p], r.betx, 1e-7, 1e-9, where + " beta 1");
        ExpectClose(AlphaX[p], r.alfx, 1e-7, 1e-8, where + " alpha 1");
        ExpectClose(BetaZ[p], r.bety, 1e-7, 1e-9, where + " beta 2");
        ExpectClose(AlphaZ[p], r.alfy, 1e-7, 1e-8, where + " alpha 2");
        ExpectClose(MuX[p] / (2 * std::numbers::pi), r.mux, 1e-8, 1e-9, where + " mode 1 phase");
        ExpectClose(MuZ[p] / (2 * std::numbers::pi), r.muy, 1e-8, 1e-9, where + " mode 2 phase");
        const double t = FrameTangent(Sigma24[p]);
        if (Sigma24[p] < 0) ++hyperbolic;
        ExpectClose(t * Sigma11[p], r.r11, 1e-6, 1e-9, where + " r11");
        ExpectClose(t * Sigma22[p], r.r12, 1e-6, 1e-9, where + " r12");
        ExpectClose(t * Sigma33[p], r.r21, 1e-6, 1e-9, where + " r21");
        ExpectClose(t * Sigma44[p], r.r22, 1e-6, 1e-9, where + " r22");
    }
    // Most positions of this ring have det(m + nbar) < 0 in their one-turn matrix: the frame is hyperbolic there.
    EXPECT_GT(hyperbolic, 50);
}

// The stored frame R and the mode blocks rebuild the one-turn matrix: R^-1 T R is block diagonal.
TEST_F(TengEdwardsTest, PeriodicFrameBlockDiagonalisesTheOneTurnMatrix) {
    const SkewCase c = ReadSkewCase();
    BuildSkewRing(c);
    int status = 0, failedAt = 0;
    TengEdwardsRing(status, failedAt);
    ASSERT_EQ(status, 1);
    for (int p : {1, 37, UnitCount + 1}) {
        TMatrix6 T;
        MatrixProductRange(p == UnitCount + 1 ? 1 : p, p == 1 || p == UnitCount + 1 ? UnitCount : p - 1, T);
        const double phi = Sigma24[p], co = FrameCos(phi), si = FrameSin(phi);
        const double c11 = Sigma11[p], c12 = Sigma22[p], c21 = Sigma33[p], c22 = Sigma44[p];
        TMatrix6 R, Rinv;
        R(1, 1) = R(2, 2) = R(3, 3) = R(4, 4) = co;
        R(1, 3) = si * c22; R(1, 4) = -si * c12; R(2, 3) = -si * c21; R(2, 4) = si * c11;
        R(3, 1) = -si * c11; R(3, 2) = -si * c12; R(4, 1) = -si * c21; R(4, 2) = -si * c22;
        Rinv = R;
        for (int r = 1; r <= 4; ++r)
            for (int q = 1; q <= 4; ++q) {
                if ((r <= 2) != (q <= 2)) Rinv(r, q) = -R(r, q);
            }
        const TMatrix6 U = Mul(Rinv, Mul(T, R));
        for (int r = 1; r <= 4; ++r)
            for (int q = 1; q <= 4; ++q) {
                if ((r <= 2) != (q <= 2)) {
                    ExpectClose(U(r, q), 0, 0, 1e-12, "cross block at " + std::to_string(p));  // rounding
                }
            }
        // The mode-1 block's periodic beta is the one stored.
        const double cosMu = (U(1, 1) + U(2, 2)) / 2;
        const double sinMu = std::copysign(std::sqrt(1 - cosMu * cosMu), U(1, 2));
        ExpectClose(U(1, 2) / sinMu, BetaX[p], 1e-10, 0, "mode 1 beta from the frame");  // rounding
    }
}

// PTC's beta of plane j (1 x, 3 z) for PTC's mode k (1, 2).
double PtcBeta(const SkewRow& r, int plane, int mode) {
    if (plane == 1) return mode == 1 ? r.beta11 : r.beta12;
    return mode == 1 ? r.beta21 : r.beta22;
}

// The case's lattice analysed by the ring or line road of the kernel, against MAD-X's Edwards-Teng functions and
// PTC's normal-mode betas at every position. MAD-X's TWISS moves a mode to the other frame block at the same
// units as the program; PTC's mode beta matrices do not depend on the frame, and PTC labels its modes by a rule
// of its own, so its modes are matched to the program's by their tunes.
void ExpectMadxAndPtcModes(const SkewCase& c, const std::string& what) {
    SCOPED_TRACE(what);
    ResetAllTables();
    BuildSkewRing(c);
    const int N = UnitCount;
    ASSERT_EQ(std::size_t(N) + 2, c.rows.size());
    int status = 0, failedAt = -1;
    if (c.line) TengEdwardsLine(status, failedAt);
    else TengEdwardsRing(status, failedAt);
    ASSERT_EQ(status, 1) << "failed at " << failedAt;
    // MAD-X's 16 printed digits: its tunes and phases with their integer parts.
    const double turns = c.line ? 2 * std::numbers::pi : 1;
    ExpectClose(TuneMode1 / turns, c.q1, 0, 1e-10, "mode 1 phase over the lattice [2 pi]");
    ExpectClose(TuneMode2 / turns, c.q2, 0, 1e-10, "mode 2 phase over the lattice [2 pi]");
    int ptcMode[2] = {1, 2};
    if (!c.line) {
        // Over one period each mode's phase advance is one of the eigentunes.
        const double f1 = TuneMode1 - std::floor(TuneMode1), f2 = TuneMode2 - std::floor(TuneMode2);
        const bool same = std::fabs(f1 - c.ptcQ1) < 1e-9;
        if (!same) ptcMode[0] = 2, ptcMode[1] = 1;
        ExpectClose(f1, same ? c.ptcQ1 : c.ptcQ2, 0, 1e-10, "mode 1 tune against PTC's eigentunes");
        ExpectClose(f2, same ? c.ptcQ2 : c.ptcQ1, 0, 1e-10, "mode 2 tune against PTC's eigentunes");
    }
    for (int k = 0; k <= N; ++k) {
        const SkewRow& r = c.rows[static_cast<std::size_t>(k)];
        const int p = k + 1;
        const std::string where = "position " + std::to_string(p) + " " + r.name;
        // MAD-X's 16 digits through some fifty products; 2e-13 seen.
        ExpectClose(BetaX[p], r.betx, 1e-10, 0, where + " beta 1");
        ExpectClose(AlphaX[p], r.alfx, 1e-10, 1e-10, where + " alpha 1");
        ExpectClose(BetaZ[p], r.bety, 1e-10, 0, where + " beta 2");
        ExpectClose(AlphaZ[p], r.alfy, 1e-10, 1e-10, where + " alpha 2");
        ExpectClose(MuX[p] / (2 * std::numbers::pi), r.mux, 0, 1e-10, where + " mode 1 phase");
        ExpectClose(MuZ[p] / (2 * std::numbers::pi), r.muy, 0, 1e-10, where + " mode 2 phase");
        TMatrix6 B[2];
        ASSERT_TRUE(ModeBetaMatrices(p, B[0], B[1])) << where;
        for (int m = 0; m < 2; ++m)
            for (int plane : {1, 3}) {
                // PTC integrates the thick magnets in ten sixth-order steps: 8e-12 seen.
                ExpectClose(B[m](plane, plane), PtcBeta(r, plane, ptcMode[m]), 1e-9, 1e-12,
                            where + " mode " + std::to_string(m + 1) + (plane == 1 ? " x" : " z") + " beta");
            }
    }
}

// Strong skew quadrupoles in a ring and solenoids in a line take mode 1 out of the horizontal plane: its
// functions go on in the other frame block, with its label, so that its phase over the ring is its eigentune.
// A section of strong skew quadrupoles does so periodically (mode 1 comes back to its block, its phase over the
// period is its eigentune with the integer part MAD-X counts) and from an uncoupled entry (mode 1 ends in the
// vertical block, with MAD-X's finite beta there). The same holds where the modes stay in their blocks: a rolled
// quadrupole in a ring and in a section near the difference resonance.
TEST_F(TengEdwardsTest, ModesKeepTheirLabelsWhereTheyChangeFrameBlocks) {
    for (const char* file : {"madx/ring_mode_flips.txt", "madx/line_solenoid_flip.txt", "madx/ring_fodo_roll.txt",
                             "madx/section_skew.txt", "madx/section_fodo_roll.txt"}) {
        const std::vector<SkewCase> cases = ReadSkewCases(file);
        ASSERT_FALSE(cases.empty()) << file;
        for (std::size_t k = 0; k < cases.size(); ++k)
            ExpectMadxAndPtcModes(cases[k], std::string(file) + " case " + std::to_string(k + 1));
    }
}

// A channel of solenoids in round optics has equal horizontal and vertical traces at every position: its two
// modes share each plane equally (a frame angle of pi/4), and turn at the solenoid's Larmor rate either way.
// MAD-X 5.09.03 on "so: solenoid, l=1.0, ks=0.9; d: drift, l=0.6;" four times (d, so, d), 2 GeV total energy
// protons, TWISS of use, period = the channel: q1 0.1408914412776, q2 0.71384923640843, both mode betas
// 3.1778438028127 at the entrance; ptc_twiss (icase 4, exact model, closed_orbit): beta11 = beta12 = beta21 =
// beta22 = 1.5889219014063 there.
TEST_F(TengEdwardsTest, RoundSolenoidChannelHasModesSharingBothPlanes) {
    BuildRoundSolenoidChannel();
    int status = 0, failedAt = 0;
    TengEdwardsRing(status, failedAt);
    ASSERT_EQ(status, 1);
    ExpectClose(Sigma24[1], std::numbers::pi / 4, 0, 1e-15, "frame angle");  // rounding
    // MAD-X's 16 digits; the beam's momentum from the kinetic energy: 1e-12.
    ExpectClose(TuneMode1, 0.1408914412776, 0, 1e-11, "mode 1 tune");
    ExpectClose(TuneMode2, 0.71384923640843, 0, 1e-11, "mode 2 tune");
    ExpectClose(BetaX[1], 3.1778438028127, 1e-11, 0, "mode 1 beta");
    ExpectClose(BetaZ[1], 3.1778438028127, 1e-11, 0, "mode 2 beta");
    TMatrix6 B1, B2;
    ASSERT_TRUE(ModeBetaMatrices(1, B1, B2));
    // PTC prints 14 digits of the projected betas.
    for (double b : {B1(1, 1), B1(3, 3), B2(1, 1), B2(3, 3)}) ExpectClose(b, 1.5889219014063, 1e-11, 0, "PTC's betas");
}

TEST_F(TengEdwardsTest, UncoupledRingGivesTheUncoupledOptics) {
    BuildFodoSbendRing(16);
    ASSERT_TRUE(AnalyseRing());
    const int N = UnitCount;
    std::vector<double> bx, ax, bz, az, mx, mz;
    for (int p = 1; p <= N + 1; ++p) {
        bx.push_back(BetaX[p]);
        ax.push_back(AlphaX[p]);
        bz.push_back(BetaZ[p]);
        az.push_back(AlphaZ[p]);
        mx.push_back(MuX[p]);
        mz.push_back(MuZ[p]);
    }
    const double qx = TuneX, qz = TuneZ;
    int status = 0, failedAt = 0;
    TengEdwardsRing(status, failedAt);
    ASSERT_EQ(status, 1);
    for (int p = 1; p <= N + 1; ++p) {
        const auto k = static_cast<std::size_t>(p - 1);
        EXPECT_EQ(Sigma24[p], 0.0);
        EXPECT_EQ(Sigma11[p], 0.0);
        // Rounding: both paths take the same products in a different order.
        ExpectClose(BetaX[p], bx[k], 1e-12, 0, "beta x");
        ExpectClose(AlphaX[p], ax[k], 1e-11, 1e-12, "alpha x");
        ExpectClose(BetaZ[p], bz[k], 1e-12, 0, "beta z");
        ExpectClose(AlphaZ[p], az[k], 1e-11, 1e-12, "alpha z");
        // Mode phases step in (-pi, pi]; the uncoupled ones in [0, 2 pi): the same for these cells.
        ExpectClose(MuX[p], mx[k], 1e-12, 1e-12, "phase x");
        ExpectClose(MuZ[p], mz[k], 1e-12, 1e-12, "phase z");
    }
    ExpectClose(TuneMode1, qx, 1e-12, 0, "tune 1");
    ExpectClose(TuneMode2, qz, 1e-12, 0, "tune 2");
}

// The coupled lattice of the thin-section test: a drift, section A, a skew quadrupole, a drift, section B, a drift,
// with a rotation of the planes by pi in front when rotated. Each section is `cells` FODO cells of thick quadrupoles
// and drifts, 0.7 rad in x and 0.6 rad in z each, or, where matrices are given, a user matrix of zero length (MATRX)
// holding that section's matrix.
// first and last: the units of each section.
void BuildThinSectionLattice(const TMatrix6* matrices, bool rotated, int cells, int (&first)[2], int (&last)[2]) {
    ResetAllTables();
    SetProtonBeam(1.0);
    int i = 0;
    if (rotated) {
        AddUnit(++i, "ROTPL", "ROT", 0);
        RollAngle[i] = std::numbers::pi;
    }
    for (int s = 0; s < 2; ++s) {
        AddUnit(++i, "DRIFT", "D0", 0.7);
        first[s] = i + 1;
        if (matrices != nullptr) {
            const std::string name = s == 0 ? "SA" : "SB";
            AddUnit(++i, "MATRX", name, 0);
            AuxMatrixSets[s + 1].Name = name;
            for (int k = 0; k < 36; ++k)
                AuxMatrixSets[s + 1].Matrix[k + 1] = matrices[s].m[static_cast<std::size_t>(k)];
        } else {
            for (int c = 0; c < cells; ++c)
                for (const double k : {-1.3, 1.25}) {
                    AddUnit(++i, "QUADR", k < 0 ? "QF" : "QD", 0.4);
                    QuadK[i] = k;
                    AddUnit(++i, "DRIFT", "D", 1.0);
                }
        }
        last[s] = i;
        if (s == 0) {
            AddUnit(++i, "SKEWQ", "SQ", 0.2);
            SkewQuadK[i] = 0.15;
        }
    }
    AddUnit(++i, "DRIFT", "D0", 0.3);
    WorkingWindow = "ring";
    ClosedRing = true;
    ScanLatticeContents();
    ElemMatrices(false);
}

// A section of phase advance given as a thin user matrix is a section of that advance: a coupled ring and a coupled
// line with two such matrices of some 2 rad or some 4 rad in each mode have, behind each, the mode phases and tunes
// of the same sections built of their quadrupoles and drifts, and so have the uncoupled ring and line; a rotation of
// the planes by pi keeps the ring's half tune.
TEST_F(TengEdwardsTest, ThinUserMatricesAdvanceTheModesByTheirSections) {
    struct Case {
        const char* what;
        bool line, rotated;
        int cells;  // of each section
    };
    const Case cases[] = {{"ring", false, false, 3},          {"ring turned by pi", false, true, 3},
                          {"line", true, false, 3},           {"ring, over a half turn", false, false, 6},
                          {"ring turned by pi, over a half turn", false, true, 6},
                          {"line, over a half turn", true, false, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int first[2], last[2];
        // A road on the lattice in the tables, coupled or not: the (mode) phases at the entrances of the units
        // outside the sections and at the sections' exits, and the tunes (a line's total phases).
        const auto road = [&c, &first, &last](bool coupled, std::vector<double>& phases) {
            int status = 0, failedAt = 0;
            // A line starts from the cells' periodic values, carried back through the first drift.
            if (c.line) BetaX[1] = 3.6847, AlphaX[1] = -0.9997, BetaZ[1] = 5.2537, AlphaZ[1] = 1.3613;
            if (coupled) {
                if (c.line) TengEdwardsLine(status, failedAt);
                else TengEdwardsRing(status, failedAt);
                ASSERT_EQ(status, 1) << failedAt;
            } else {
                if (!c.line) {
                    double cx = 0, cz = 0;
                    PeriodicTwiss(cx, cz);
                    ASSERT_TRUE(PeriodicSolution);
                }
                PropagateTwiss(1, UnitCount, status);
                ASSERT_EQ(status, 1);
            }
            phases.clear();
            for (int p = 1; p <= UnitCount + 1; ++p) {
                const bool inside = (p > first[0] && p <= last[0]) || (p > first[1] && p <= last[1]);
                if (!inside) phases.insert(phases.end(), {MuX[p], MuZ[p]});
            }
            if (coupled) phases.insert(phases.end(), {TuneMode1, TuneMode2});
            else phases.insert(phases.end(), {TuneX, TuneZ});
        };
        // The uncoupled road takes the lattice without its rotation of the planes.
        const bool uncoupledToo = !c.rotated;
        BuildThinSectionLattice(nullptr, c.rotated, c.cells, first, last);
        std::vector<double> units, unitsUncoupled;
        if (uncoupledToo) ASSERT_NO_FATAL_FAILURE(road(false, unitsUncoupled));
        ASSERT_NO_FATAL_FAILURE(road(true, units));
        TMatrix6 sections[2];
        for (int s = 0; s < 2; ++s) {
            MatrixProductRange(first[s], last[s], sections[s]);
            // Each section turns each mode by more than a quarter turn and less than a half (2.1 and 1.8 rad), or by
            // more than a half and less than a whole (4.2 and 3.6 rad).
            for (const PosTable* mu : {&MuX, &MuZ}) {
                const double advance = (*mu)[last[s] + 1] - (*mu)[first[s]];
                EXPECT_GT(advance, std::numbers::pi * (c.cells == 3 ? 0.5 : 1.0)) << s;
                EXPECT_LT(advance, std::numbers::pi * (c.cells == 3 ? 1.0 : 2.0)) << s;
            }
        }
        BuildThinSectionLattice(sections, c.rotated, c.cells, first, last);
        std::vector<double> matrices, matricesUncoupled;
        if (uncoupledToo) ASSERT_NO_FATAL_FAILURE(road(false, matricesUncoupled));
        ASSERT_NO_FATAL_FAILURE(road(true, matrices));
        ASSERT_EQ(matrices.size(), units.size());
        ASSERT_EQ(matricesUncoupled.size(), unitsUncoupled.size());
        // The products of the sections' units in another order: rounding.
        for (std::size_t k = 0; k < units.size(); ++k)
            ExpectClose(matrices[k], units[k], 0, 1e-9, "coupled value " + std::to_string(k));
        for (std::size_t k = 0; k < unitsUncoupled.size(); ++k)
            ExpectClose(matricesUncoupled[k], unitsUncoupled[k], 0, 1e-9, "uncoupled value " + std::to_string(k));
    }
}

TEST_F(TengEdwardsTest, DecompositionEdgeCases) {
    BuildFodoSbendRing(1);
    // Equal traces (w = 0) without coupling: phi = 0 and C = 0.
    int status = 0;
    const double c = std::cos(0.7), s = std::sin(0.7);
    TengEdwardsPeriodic(status, 1, c, s, 0, 0, -s, c, 0, 0, 0, 0, c, s, 0, 0, -s, c);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(Sigma24[1], 0.0);
    EXPECT_EQ(Sigma11[1], 0.0);
    EXPECT_EQ(Sigma44[1], 0.0);
    // Equal traces with coupling (det(m + nbar) > 0): the modes share the planes equally, phi = pi/4.
    TengEdwardsPeriodic(status, 1, c, s, 0.1, 0.2, -s, c, 0.3, 0.1, 0.05, 0.1, c, s, 0.2, 0.1, -s, c);
    ExpectClose(Sigma24[1], std::numbers::pi / 4, 0, 1e-15, "equal shares");  // rounding
    // q <= -1: nothing stored, status 3.
    Sigma24[2] = 0.123;
    TengEdwardsPeriodic(status, 2, 1.0, 0, 1.0, 0, 0, 1.0, 0, -1.0, 0, 0, 0.5, 0, 0, 0, 0, 0.5);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(Sigma24[2], 0.123);
    // An identity step carries beta and alpha unchanged.
    Sigma24[1] = 0; Sigma11[1] = Sigma22[1] = Sigma33[1] = Sigma44[1] = 0;
    BetaX[1] = 3; AlphaX[1] = 0.4; BetaZ[1] = 5; AlphaZ[1] = -0.2;
    TengEdwardsStep(status, 1, 2, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(BetaX[2], 3.0);
    EXPECT_EQ(AlphaX[2], 0.4);
    EXPECT_EQ(BetaZ[2], 5.0);
    EXPECT_EQ(AlphaZ[2], -0.2);
    // A drift (d = 0 at the waist of beta L): delta = pi/2 gives beta L^2 / ... through the same formula.
    BetaX[1] = 2; AlphaX[1] = 1;  // d = beta - L alpha = 0 for L = 2
    TengEdwardsStep(status, 1, 2, 1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 2, 0, 0, 0, 1);
    ExpectClose(BetaX[2], 2.0, 1e-14, 0, "beta - 2 L alpha + L^2 gamma = 2 - 4 + 4");  // rounding
    ExpectClose(AlphaX[2], -1.0, 1e-14, 0, "alpha - L gamma");                         // rounding
}

}  // namespace
}  // namespace latticor::testing
