// Periodic solution and propagation of the Twiss functions: thin-lens and thick FODO rings against closed
// forms, a transfer line carried backwards and forwards, scatterer stops and the drift-like coupling units.
#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "OpticsTestSupport.h"
#include "TwissTestLattices.h"
#include "core/Globals.h"
#include "core/ShellServices.h"
#include "optics/ElementMatrices.h"
#include "optics/LatticeProducts.h"
#include "optics/LongitudinalTwiss.h"
#include "optics/MatrixStore.h"
#include "optics/TengEdwards.h"
#include "optics/TwissPropagation.h"

namespace latticor::testing {
namespace {

using TwissPropagationTest = LatticorTest;

// The ring is built only from thin lenses and drifts, so each expected value follows from the
// focal length f and the lens spacing L. AnalyseRing must succeed first, because the later checks
// read the tables it fills.
TEST_F(TwissPropagationTest, ThinLensFodoRingMatchesTheClosedForms) {
    const double f = 5.0, L = 4.0;
    const int cells = 8;
    BuildThinFodoRing(cells, f, L);
    ASSERT_TRUE(AnalyseRing());
    const int n = UnitCount;

    // With f = 5 and L = 4 this is 1 - 16/50 = 0.68, so mu is about 0.823 rad and sin(mu/2) =
    // L/(2f) = 0.4. The two betas below then come to about 15.28 and 6.55.
    const double cosMu = 1 - L * L / (2 * f * f);
    const double mu = std::acos(cosMu);
    // Slot n + 2 of the matrix tables holds the product over the whole ring, not a unit. For equal
    // cells it is the cell matrix to the power `cells`, whose half trace is cos(cells mu).
    ExpectClose((R11[n + 2] + R22[n + 2]) / 2, std::cos(cells * mu), 1e-12, 1e-12, "one-turn half trace");
    // The cell of length 2L: beta_max,min = 2L (1 +- sin(mu/2)) / sin(mu) at the focusing / defocusing lens.
    const double betaMax = 2 * L * (1 + std::sin(mu / 2)) / std::sin(mu);
    const double betaMin = 2 * L * (1 - std::sin(mu / 2)) / std::sin(mu);
    for (int c = 0; c < cells; ++c) {
        // A cell takes four units with the focusing lens first and the defocusing one third, so c
        // = 1 gives positions 5 and 7. The vertical plane sees the lenses with opposite sign,
        // hence the exchanged betas.
        const int qf = 4 * c + 1, qd = 4 * c + 3;
        ExpectClose(BetaX[qf], betaMax, 1e-12, 0, "horizontal beta at QF");
        ExpectClose(BetaZ[qf], betaMin, 1e-12, 0, "vertical beta at QF");
        ExpectClose(BetaX[qd], betaMin, 1e-12, 0, "horizontal beta at QD");
        ExpectClose(BetaZ[qd], betaMax, 1e-12, 0, "vertical beta at QD");
        // The lens centre is the symmetry point: just before the lens alpha is minus half its kick beta / f.
        ExpectClose(AlphaX[qf], -betaMax / (2 * f), 1e-12, 0, "alpha before QF");
        // The phase is cumulative and not reduced to one turn: for c = 7 it is read at position
        // 33, behind the last cell, as 8 mu, about 6.58 rad.
        ExpectClose(MuX[qf + 4], (c + 1) * mu, 1e-12, 0, "phase advance per cell");
    }
    // 8 mu / (2 pi) is about 1.048, so this check also covers the integer part of the tune, which
    // the one-turn trace alone cannot give.
    ExpectClose(TuneX, cells * mu / (2 * Pi), 1e-12, 0, "horizontal tune");
    ExpectClose(TuneZ, cells * mu / (2 * Pi), 1e-12, 0, "vertical tune");
    EXPECT_DOUBLE_EQ(DispX[1], 0.0) << "no bends, no dispersion";
}

// One cell is the whole ring here, so the cell's half trace 1 - L^2/(2 f^2) is that of the
// one-turn matrix: -1 for f = 2 and about -2.56 for f = 1.5. In both cases the solver must refuse
// and leave the entry values alone.
TEST_F(TwissPropagationTest, UnstableOrCriticalOneTurnMatrixHasNoPeriodicSolution) {
    struct Case {
        double f;
        const char* what;
    };
    // L / (2 f) = 1 puts the half trace of the cell at -1 exactly; beyond it the lattice is unstable.
    for (const Case& c : {Case{2.0, "half trace exactly -1"}, Case{1.5, "overfocused"}}) {
        ResetAllTables();
        BuildThinFodoRing(1, c.f, 4.0);
        // 7.0 is a marker: finding it unchanged afterwards proves that the refusal came before any
        // write to position 1.
        BetaX[1] = 7.0;
        double cx = 0, cz = 0;
        // Preset to the opposite of the expected result, so that the false found below must have
        // been written by PeriodicTwiss.
        PeriodicSolution = true;
        PeriodicTwiss(cx, cz);
        EXPECT_FALSE(PeriodicSolution) << c.what;
        // The half trace is handed back through cx even when there is no solution, so a caller can
        // see how far the lattice is beyond the limit.
        EXPECT_LE(cx, -1.0) << c.what;
        EXPECT_EQ(BetaX[1], 7.0) << c.what << ": nothing written";
    }
    // The longitudinal periodic solution refuses a zero matrix too.
    ResetAllTables();
    BuildThinFodoRing(2, 5.0, 4.0);
    // The lens matrix is replaced after the lattice is built, so the products are stored again to
    // bring the zero into the one-turn matrix.
    StoreElemMatrix(TMatrix6{}, 3);
    StoreLatticeProducts(UnitCount);
    BetaLong[1] = 7.0;
    double cosS = 0;
    // The exception is caught by hand because its text is checked too. ADD_FAILURE records a
    // failure if the call returns normally, and the check behind the block still runs.
    try {
        PeriodicLongTwiss(cosS);
        ADD_FAILURE() << "the longitudinal road gave a solution";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("the matrix of unit 3, QD (type THINQ), is singular."), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(BetaLong[1], 7.0) << "nothing written";
}

// A ring whose one-turn matrix has no inverse has no periodic solution: both periodic roads refuse it before they
// write anything and name the first unit whose matrix is singular.
TEST_F(TwissPropagationTest, SingularOneTurnMatrixIsRefusedWithItsUnit) {
    struct Case {
        const char* what;
        void (*spoil)();  // makes the matrix of unit 3 singular
    };
    // Each case spoils the same unit differently. A NaN entry has to be refused with the same
    // words as a zero matrix. Clearing R33 and R34 makes only the vertical determinant vanish and
    // leaves the horizontal block intact, so both planes must be tested.
    const Case cases[] = {
        {"a zero matrix (a unit of no known type)", [] { StoreElemMatrix(TMatrix6{}, 3); }},
        {"an entry that is not a number", [] { R21[3] = std::nan(""); }},
        {"a singular block of one plane", [] { R33[3] = R34[3] = 0; }},
    };
    for (const Case& c : cases) {
        ResetAllTables();
        BuildThinFodoRing(2, 5.0, 4.0);
        LatticeName = "fodo";
        c.spoil();
        StoreLatticeProducts(UnitCount);
        BetaX[1] = 7.0;
        double cx = 0, cz = 0;
        // One text serves both roads, so the uncoupled and the coupled solver must report the same
        // unit, type and lattice name in the same words.
        const std::string expected = "The one-turn matrix is singular, so there is no periodic solution: the matrix "
                                     "of unit 3, QD (type THINQ), is singular. Lattice fodo.";
        try {
            PeriodicTwiss(cx, cz);
            ADD_FAILURE() << c.what << ": the uncoupled road gave a solution";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), expected) << c.what;
        }
        EXPECT_FALSE(PeriodicSolution) << c.what;
        EXPECT_EQ(BetaX[1], 7.0) << c.what << ": nothing written";
        int status = 0, failedAt = 0;
        try {
            TengEdwardsRing(status, failedAt);
            ADD_FAILURE() << c.what << ": the coupled road gave a solution";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), expected) << c.what;
        }
        EXPECT_EQ(BetaX[1], 7.0) << c.what << ": nothing written";
        // A line's propagation from given entry values names the unit too, not the position behind it.
        BetaX[1] = BetaZ[1] = 7.0;
        AlphaX[1] = AlphaZ[1] = 0.0;
        try {
            int status = 0;
            // Units 1 and 2 are intact, so the values reach position 3 and fail in unit 3. Where
            // only the vertical block is singular, the horizontal beta still goes through and the
            // vertical one alone must raise the error.
            PropagateTwiss(1, UnitCount, status);
            ADD_FAILURE() << c.what << ": the propagation went through";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), "The beta function cannot be carried through unit 3, QD (type THINQ): its "
                                             "matrix is singular (a zero or undefined matrix). Lattice fodo.")
                << c.what;
        }
    }
}

// Position n + 1 is position 1 seen one turn later. The entry values come from the one-turn
// matrix, those at n + 1 from stepping through the units, so their agreement checks the two
// against each other.
TEST_F(TwissPropagationTest, ThickFodoRingReproducesItsPeriodicSolutionAfterOneTurn) {
    BuildFodoSbendRing(16);
    ASSERT_TRUE(AnalyseRing());
    const int n = UnitCount;
    ExpectClose(BetaX[n + 1], BetaX[1], 1e-10, 0, "beta x after one turn");
    ExpectClose(BetaZ[n + 1], BetaZ[1], 1e-10, 0, "beta z after one turn");
    // Alphas and slopes can lie near zero, where a relative tolerance would demand too much, so
    // they are compared with an absolute one.
    ExpectClose(AlphaX[n + 1], AlphaX[1], 0, 1e-10, "alpha x after one turn");
    ExpectClose(AlphaZ[n + 1], AlphaZ[1], 0, 1e-10, "alpha z after one turn");
    ExpectClose(DispX[n + 1], DispX[1], 1e-10, 0, "dispersion after one turn");
    ExpectClose(DispPrimeX[n + 1], DispPrimeX[1], 0, 1e-11, "dispersion slope after one turn");
    // Every cell is a period too: the values repeat every 8 positions.
    for (int i = 1; i <= n - 8; i += 5) ExpectClose(BetaX[i + 8], BetaX[i], 1e-9, 0, "cell periodicity");
    // The phase advance never decreases and the tune is the cell advance times 16.
    for (int i = 1; i <= n; ++i) EXPECT_GE(MuX[i + 1], MuX[i]);
    // A cell has 8 units, so MuX[9] is the phase at the end of the first cell. In a closed ring
    // the tune is counted in turns, hence the division by 2 pi.
    ExpectClose(TuneX, 16 * MuX[9] / (2 * Pi), 1e-10, 0, "tune from cell phase");
}

TEST_F(TwissPropagationTest, PeriodicDispersionIsTheFixedPointOfTheOneTurnMapAtEveryPosition) {
    BuildFodoSbendRing(16);
    ASSERT_TRUE(AnalyseRing());
    const int n = UnitCount;
    // The positions start at 2 because the range k to k - 1 used below would end at unit 0 for k =
    // 1.
    for (int k : {2, 3, 4, 7, 8}) {
        // One-turn map starting at unit k; (1 - M) D = (M16, M26).
        TMatrix6 M;
        // A last unit smaller than the first makes the product run through the end of the ring and
        // on from unit 1. For k = 3 it takes units 3 to n, then 1 and 2.
        MatrixProductRange(k, k - 1, M);
        const double a = 1 - M(1, 1), b = -M(1, 2), c = -M(2, 1), d = 1 - M(2, 2);
        // This is the determinant of 1 - M for the horizontal block. As that block has determinant
        // 1, it equals 2 minus the trace and vanishes only at an integer tune, where no periodic
        // dispersion exists.
        const double det = a * d - b * c;
        // D and Dp solve the 2 by 2 system through the inverse (d, -b; -c, a) / det applied to the
        // momentum column of M.
        const double D = (d * M(1, 6) - b * M(2, 6)) / det;
        const double Dp = (-c * M(1, 6) + a * M(2, 6)) / det;
        ExpectClose(DispX[k], D, 1e-10, 1e-12, "periodic dispersion at position " + std::to_string(k));
        ExpectClose(DispPrimeX[k], Dp, 1e-10, 1e-12, "periodic dispersion slope at position " + std::to_string(k));
    }
    EXPECT_GT(DispX[3], 0.0) << "bends to the left in a ring with x outwards give positive dispersion";
    (void)n;
}

TEST_F(TwissPropagationTest, FodoSbendRingAgreesWithTheMadxReference) {
    std::ifstream in(TestDataPath("madx_fodo_sbend.txt"));
    ASSERT_TRUE(in.good());
    std::string line;
    std::vector<std::vector<double>> rows;
    std::vector<double> summary;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        // The first data line holds the summary numbers and each later one a row for one element.
        // An empty summary therefore marks that the first line is still to come.
        if (summary.empty()) {
            double v;
            while (s >> v) summary.push_back(v);
            continue;
        }
        // The leading word of a row has to be taken off first, since reading numbers would stop at
        // it and leave the row empty.
        std::string keyword;
        s >> keyword;
        std::vector<double> r;
        double v;
        while (s >> v) r.push_back(v);
        rows.push_back(r);
    }
    BuildFodoSbendRing(16);
    ASSERT_TRUE(AnalyseRing());
    // One row per unit is a precondition of the loop below, which indexes the rows by unit; the
    // fatal check stops the test before a read past their end.
    ASSERT_EQ(static_cast<int>(rows.size()), UnitCount);
    // MAD-X gives dispersion per energy deviation over p0 c, which is the relativistic beta times
    // the relative momentum deviation. Its dx and dpx are therefore multiplied by this beta to
    // compare with the tables.
    const double betaRel = summary[5] / summary[6];
    // The reference prints 10 significant digits; the kernel's matrices are exact to rounding.
    const double rel = 1e-8;
    ExpectClose(TuneX, summary[0], rel, 0, "horizontal tune");
    ExpectClose(TuneZ, summary[1], rel, 0, "vertical tune");
    for (int k = 0; k < UnitCount; ++k) {
        const int p = k + 2;  // values at the exit of the k-th element = entrance of position k + 2
        const std::vector<double>& r = rows[static_cast<std::size_t>(k)];
        ExpectClose(BetaX[p], r[0], rel, 0, "betx at " + std::to_string(p));
        ExpectClose(AlphaX[p], r[1], rel, 1e-8, "alfx at " + std::to_string(p));
        ExpectClose(BetaZ[p], r[2], rel, 0, "bety at " + std::to_string(p));
        ExpectClose(AlphaZ[p], r[3], rel, 1e-8, "alfy at " + std::to_string(p));
        ExpectClose(DispX[p], betaRel * r[4], rel, 1e-9, "dx at " + std::to_string(p));
        ExpectClose(DispPrimeX[p], betaRel * r[5], rel, 1e-9, "dpx at " + std::to_string(p));
        // MAD-X counts phases in turns and the tables in radians.
        ExpectClose(MuX[p], 2 * Pi * r[6], rel, 1e-8, "mux at " + std::to_string(p));
        ExpectClose(MuZ[p], 2 * Pi * r[7], rel, 1e-8, "muy at " + std::to_string(p));
    }
}

// A transfer line without RF or coupling: entry conditions given in the middle are carried back to the start
// and forward again, and come back unchanged.
TEST_F(TwissPropagationTest, TransferLinePropagatesBackAndForwardToTheSameValues) {
    // The argument is a kinetic energy, so subtracting the proton mass gives a total energy of
    // 1.5.
    SetProtonBeam(1.5 - ProtonMass);
    int i = 0;
    AddUnit(++i, "DRIFT", "D", 1.2);
    AddUnit(++i, "QUADR", "Q1", 0.4);
    QuadK[i] = -1.1;
    AddUnit(++i, "SBEND", "B", 1.5);
    BendAngleX[i] = 0.15;
    // Each edge angle is half the bend angle, 0.15 / 2, which makes the two pole faces parallel.
    EdgeAngle1[i] = 0.075;
    EdgeAngle2[i] = 0.075;
    AddUnit(++i, "DRIFT", "D", 0.8);
    AddUnit(++i, "QUADR", "Q2", 0.4);
    QuadK[i] = 0.9;
    AddUnit(++i, "DRIFT", "D", 2.0);
    ElemMatrices(false);
    WorkingWindow = "line";
    // Position 4 is the entrance of unit 4, just behind the bend. The way back thus crosses the
    // drift, the quadrupole and the bend, and the forward run crosses them again before going on
    // to the end.
    const int start = 4;
    BetaX[start] = 7.5, AlphaX[start] = -0.8, BetaZ[start] = 3.1, AlphaZ[start] = 1.3;
    DispX[start] = 0.4, DispPrimeX[start] = -0.05, DispZ[start] = 0.02, DispPrimeZ[start] = 0.003;
    EmittanceX[start] = 2.0, EmittanceZ[start] = 1.5, Transmission[start] = 1.0;
    int status = 0;
    BackPropagateTwiss(start, 1, status);
    ASSERT_EQ(status, 1);
    // The forward run starts from emittances and transmission set here, so the last check of this
    // test does not depend on what the backward run left at position 1.
    EmittanceX[1] = 2.0, EmittanceZ[1] = 1.5, Transmission[1] = 1.0;
    PropagateTwiss(1, UnitCount, status);
    ASSERT_EQ(status, 1);
    ExpectClose(BetaX[start], 7.5, 1e-12, 0, "beta x");
    ExpectClose(AlphaX[start], -0.8, 1e-12, 0, "alpha x");
    ExpectClose(BetaZ[start], 3.1, 1e-12, 0, "beta z");
    ExpectClose(AlphaZ[start], 1.3, 1e-12, 0, "alpha z");
    ExpectClose(DispX[start], 0.4, 1e-12, 0, "dispersion x");
    ExpectClose(DispPrimeX[start], -0.05, 1e-11, 0, "dispersion slope x");
    ExpectClose(DispZ[start], 0.02, 1e-12, 0, "dispersion z");
    ExpectClose(DispPrimeZ[start], 0.003, 1e-11, 0, "dispersion slope z");
    // In a line the tunes hold the total phase advances in radians.
    EXPECT_DOUBLE_EQ(TuneX, MuX[UnitCount + 1]);
    EXPECT_GT(TuneX, 0.5);
    // No unit of this line changes the emittance, so slot N + 2, which keeps the last value, must
    // still hold the starting 2.0.
    EXPECT_DOUBLE_EQ(EmittanceX[UnitCount + 2], 2.0);
}

// The lattice is two plain drifts in each pass, so the flag alone must cause the refusal with
// status 2. The 42 at position 1 shows that nothing was written.
TEST_F(TwissPropagationTest, BackPropagationIsRefusedWithCouplingRotationOrScatterers) {
    for (bool* flag : {&CouplingElementsPresent, &RotationPlanesPresent, &ScatterersPresent}) {
        ResetAllTables();
        AddUnit(1, "DRIFT", "D", 1.0);
        AddUnit(2, "DRIFT", "D", 1.0);
        ElemMatrices(false);
        BetaX[2] = BetaZ[2] = 5;
        BetaX[1] = 42;
        *flag = true;
        int status = 0;
        BackPropagateTwiss(2, 1, status);
        EXPECT_EQ(status, 2);
        EXPECT_EQ(BetaX[1], 42.0);
    }
}

// An emittance carried back to the start of a line that passes the limit of every emittance is reported, so that
// no entry beyond it is taken; one at the limit is carried.
TEST_F(TwissPropagationTest, BackPropagationReportsAnEmittanceBeyondTheLimit) {
    // nextafter gives the smallest double above the limit. Drifts carry an emittance unchanged, so
    // position 1 receives exactly this number, and the pair pins the comparison down to the last
    // bit.
    for (const double e : {MaxEmittance, std::nextafter(MaxEmittance, 2 * MaxEmittance)}) {
        ResetAllTables();
        AddUnit(1, "DRIFT", "D", 1.0);
        AddUnit(2, "DRIFT", "D", 1.0);
        ElemMatrices(false);
        BetaX[3] = BetaZ[3] = 5;
        EmittanceX[3] = 1.0;
        // Only the vertical emittance reaches the limit while the horizontal one stays at 1, so a
        // single plane is enough to be reported.
        EmittanceZ[3] = e;
        int status = 0;
        BackPropagateTwiss(3, 1, status);
        EXPECT_EQ(status, e == MaxEmittance ? 1 : BackEmittanceBeyondLimit) << e;
        // The value is stored even when it is reported, so a caller has to look at the status
        // before using the entry.
        EXPECT_EQ(EmittanceZ[1], e);
    }
}

// The uncoupled propagation treats skew quadrupoles, solenoids and skew multipoles as drifts of
// their length. From a waist of beta 10 the three units of length 3 give 10 + s^2/10, that is
// 10.9, 13.6 and 18.1.
TEST_F(TwissPropagationTest, DriftStepsAndRangeRules) {
    AddUnit(1, "DRIFT", "D", 3.0);
    AddUnit(2, "SKEWQ", "S", 3.0);
    SkewQuadK[2] = 0.7;
    AddUnit(3, "SOLEN", "SO", 3.0);
    SolenoidK[3] = 0.4;
    AddUnit(4, "MPOLE", "M", 0.0);
    MultipoleOrder[4] = -2;
    MultipoleKnL[4] = 0.3;
    SetProtonBeam(1.0);
    ElemMatrices(false);
    BetaX[1] = BetaZ[1] = 10;
    int status = 0;
    PropagateTwiss(5, 4, status);
    EXPECT_EQ(status, 2) << "b < a is refused";
    // The refused call has left position 2 at its reset value.
    EXPECT_EQ(BetaX[2], 0.0);
    PropagateTwiss(4, 4, status);  // a = b: the whole lattice
    ASSERT_EQ(status, 1);
    for (int p = 2; p <= 4; ++p) {
        const double s = 3.0 * (p - 1);
        ExpectClose(BetaX[p], 10 + s * s / 10, 1e-14, 0, "drift beta, whatever the coupling strength");
        ExpectClose(AlphaX[p], -s / 10, 1e-14, 0, "drift alpha");
        ExpectClose(BetaZ[p], 10 + s * s / 10, 1e-14, 0, "vertical drift beta");
        ExpectClose(MuX[p], std::atan(s / 10), 1e-14, 0, "drift phase advance");
    }
    // Exact equality is meant: a drift of length zero has to hand the values on without any
    // rounding.
    EXPECT_EQ(BetaX[5], BetaX[4]) << "a zero-length skew multipole changes nothing";
    EXPECT_EQ(MuX[5], MuX[4]);
    EXPECT_DOUBLE_EQ(TuneX, MuX[5]) << "not a closed ring: the tune holds the phase in radians";
}

TEST_F(TwissPropagationTest, RFCavityAndRfqCellShrinkEmittancesByTheMomentumRatio) {
    // Hand-written unit matrices of an accelerating gap: the momentum grows by a factor 1.2 across it.
    for (const char* type : {"RFCAV", "RFQC3"}) {
        ResetAllTables();
        SetProtonBeam(0.1);
        AddUnit(1, type, "RF", 0.0);
        // With the identity as matrix, any change across the gap comes from the momentum ratio
        // alone.
        StoreElemMatrix(TMatrix6::Identity(), 1);
        Momentum[2] = 1.2 * Momentum[1];
        BetaX[1] = 4, BetaZ[1] = 6, AlphaX[1] = 0.5;
        EmittanceX[1] = 3, EmittanceZ[1] = 2, Transmission[1] = 1;
        int status = 0;
        PropagateTwiss(1, 1, status);
        ASSERT_EQ(status, 1);
        // Beta goes from 4 to 4.8 while the emittance falls from 3 to 2.5. Their product stays 12,
        // so the beam size does not jump across a gap of no length.
        ExpectClose(BetaX[2], 1.2 * 4, 1e-12, 0, std::string(type) + ": beta scaled by the momentum ratio");
        ExpectClose(AlphaX[2], 1.2 * 0.5, 1e-12, 0, std::string(type) + ": alpha scaled likewise");
        ExpectClose(EmittanceX[2], 3 / 1.2, 1e-12, 0, std::string(type) + ": emittance");
        ExpectClose(EmittanceZ[2], 2 / 1.2, 1e-12, 0, std::string(type) + ": vertical emittance");
        EXPECT_DOUBLE_EQ(EmittanceZ[3], EmittanceZ[2]) << "slot N+2 holds the last value";
    }
}

// A stand-in for the beam kernel's scattering growth: doubles the horizontal emittance at the group's exit,
// or stops the beam at the second slice.
int FakeStopAt = 0;
void FakeScatterGrowth(int& pos, int& status, int) {
    status = 1;
    if (FakeStopAt != 0) {
        // pos is a reference and carries the stopping unit back to the caller; status 3 tells it
        // that the beam ends there.
        pos = FakeStopAt;
        status = 3;
        return;
    }
    // On entry pos is the first unit of the group. With slices at units 2 and 3, pos + 2 = 4 is
    // the position behind the group, so the fixed 2 fits groups of two slices only.
    EmittanceX[pos + 2] *= 2;
}

TEST_F(TwissPropagationTest, ScattererGroupsGrowOrStopTheBeam) {
    SetScatterTwissGrowth(FakeScatterGrowth);
    for (int stop : {0, 3}) {
        ResetAllTables();
        FakeStopAt = stop;
        SetProtonBeam(0.2);
        AddUnit(1, "DRIFT", "D", 1.0);
        AddUnit(2, "SCATR", "FOIL", 0.001);
        AddUnit(3, "SCATR", "FOIL", 0.001);
        AddUnit(4, "DRIFT", "D", 1.0);
        // The shared code joins both slices into one group. If each slice were treated by itself,
        // the growth would be applied twice and the emittance would end at 4 instead of 2.
        UnitGroupCode[2] = UnitGroupCode[3] = 30;
        // The scatterer data are tied to the units through the name FOIL.
        AuxScatterSets[1].Name = "FOIL";
        AuxScatterSets[1].Material = "Carbon";
        ScatterersOn = true;
        ElemMatrices(false);
        BetaX[1] = BetaZ[1] = 5;
        EmittanceX[1] = EmittanceZ[1] = 1;
        Transmission[1] = 1;
        int status = 0;
        PropagateTwiss(1, 4, status);
        if (stop == 0) {
            EXPECT_EQ(status, 1);
            EXPECT_DOUBLE_EQ(EmittanceX[4], 2.0) << "growth applied once at the group's exit";
            EXPECT_DOUBLE_EQ(EmittanceX[6], 2.0);
        } else {
            EXPECT_EQ(status, 3);
            // From the entrance of the stopping slice to the end of the line, position N + 1 = 5,
            // the tables hold the values of a lost beam: beta is a tiny positive number, the rest
            // zero.
            for (int j = 3; j <= 5; ++j) {
                EXPECT_EQ(BetaX[j], 1e-6);
                EXPECT_EQ(BetaZ[j], 1e-6);
                EXPECT_EQ(AlphaX[j], 0.0);
                EXPECT_EQ(EmittanceX[j], 0.0);
                EXPECT_EQ(Momentum[j], 0.0);
            }
            EXPECT_EQ(EmittanceX[6], EmittanceX[2]) << "slot N+2: the value before the stop";
            EXPECT_GT(BetaX[2], 1.0);
        }
    }
    // The growth function is shared by all tests of the program, so the fake one is taken out
    // again before the next test runs.
    SetScatterTwissGrowth(nullptr);
}

TEST_F(TwissPropagationTest, RealScattererWithoutTheScatteringGrowthIsAnError) {
    SetScatterTwissGrowth(nullptr);
    SetProtonBeam(0.2);
    AddUnit(1, "SCATR", "FOIL", 0.001);
    UnitGroupCode[1] = 30;
    AuxScatterSets[1].Name = "FOIL";
    AuxScatterSets[1].Material = "Carbon";
    ScatterersOn = true;
    ElemMatrices(false);
    BetaX[1] = BetaZ[1] = 5;
    int status = 0;
    // Without a growth function the emittance behind a real material would be wrong without
    // notice, so the propagation throws instead of passing the unit.
    EXPECT_THROW(PropagateTwiss(1, 1, status), std::logic_error);
    // Only the material changes; the matrices and the entry values at position 1 stay, so the
    // second call differs from the first in nothing else.
    AuxScatterSets[1].Material = "Vacuum";
    EXPECT_NO_THROW(PropagateTwiss(1, 1, status)) << "a vacuum scatterer is passed through its matrix only";
}

}  // namespace
}  // namespace latticor::testing
