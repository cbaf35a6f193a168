// Whole-lattice and partial products against MAD-X for a FODO ring of sector bends and a transfer line with
// pole-face angles. MAD-X works in (x, px, y, py, T = -c dt, PT = dE/(p c)); with l = beta T and
// dp/p = PT / beta, R16, R26, R51 and R52 are beta times MAD-X's, R56 is beta^2 times MAD-X's re56, and the
// other entries are the same. MAD-X's focusing quadrupoles have K1 > 0, Latticor's k < 0.
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "OpticsTestSupport.h"
#include "core/Globals.h"
#include "optics/ElementMatrices.h"
#include "optics/LatticeProducts.h"

namespace latticor::testing {
namespace {

struct RefRow {
    std::string name, keyword;
    double l = 0, angle = 0, k1l = 0, e1 = 0, e2 = 0;
    // re11 re12 re21 re22 re33 re34 re43 re44 re16 re26 re51 re52 re56 re55 re66
    double re[15] = {};
};

struct RefCase {
    double mass = 0, pc = 0, energy = 0;
    std::vector<RefRow> rows;  // the start and end markers included
};

RefCase ReadCase(const std::string& name) {
    RefCase c;
    std::ifstream in(std::string(LATTICOR_TEST_DATA) + "/madx/" + name + ".txt");
    EXPECT_TRUE(in.good()) << name;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        std::string head;
        s >> head;
        if (head == "beam") {
            s >> c.mass >> c.pc >> c.energy;
        } else if (head != "columns") {
            RefRow r;
            r.name = head;
            s >> r.keyword >> r.l >> r.angle >> r.k1l >> r.e1 >> r.e2;
            for (double& v : r.re) s >> v;
            EXPECT_FALSE(s.fail()) << line;
            c.rows.push_back(r);
        }
    }
    return c;
}

// Builds the lattice of the case (markers left out) and computes its matrices; returns beta.
double BuildLattice(const RefCase& c) {
    int i = 0;
    for (const RefRow& r : c.rows) {
        if (r.keyword == "MARKER") continue;
        ++i;
        if (r.keyword == "DRIFT") {
            AddUnit(i, "DRIFT", r.name, r.l);
        } else if (r.keyword == "QUADRUPOLE") {
            AddUnit(i, "QUADR", r.name, r.l);
            QuadK[i] = -r.k1l / r.l;
        } else {
            AddUnit(i, "SBEND", r.name, r.l);
            BendAngleX[i] = r.angle;
            EdgeAngle1[i] = r.e1;
            EdgeAngle2[i] = r.e2;
        }
    }
    MassNumber = 1;
    ChargeState = 1;
    RestMass = c.mass;
    for (int k = 1; k <= i + 1; ++k) {
        KinEnergy[k] = c.energy - c.mass;
        Momentum[k] = c.pc;
    }
    ElemMatrices(false);
    return c.pc / c.energy;
}

double WorstMadxDeviation = 0;  // largest absolute deviation seen in a test

void ExpectMatchesMadx(const TMatrix6& M, const RefRow& r, double beta, const std::string& where,
                       double tolerance) {
    const int rc[15][2] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 3}, {3, 4}, {4, 3}, {4, 4},
                           {1, 6}, {2, 6}, {5, 1}, {5, 2}, {5, 6}, {5, 5}, {6, 6}};
    for (int k = 0; k < 15; ++k) {
        double expected = r.re[k];
        if (k >= 8 && k <= 11) expected *= beta;
        if (k == 12) expected *= beta * beta;
        WorstMadxDeviation = std::fmax(WorstMadxDeviation, std::fabs(M(rc[k][0], rc[k][1]) - expected));
        ExpectClose(M(rc[k][0], rc[k][1]), expected, tolerance, tolerance,
                    where + " R" + std::to_string(rc[k][0]) + std::to_string(rc[k][1]));
    }
    EXPECT_EQ(M(1, 3), 0.0);
    EXPECT_EQ(M(3, 6), 0.0);
}

// MAD-X prints ten significant digits: the line agrees to that. The ring's one-turn matrices agree to 1e-8
// (observed 8.8e-9): MAD-X computes them at its numerically found closed orbit, and a tune near an integer
// magnifies small differences in the one-turn matrix.
constexpr double LineTolerance = 2e-9;
constexpr double RingTolerance = 2e-8;

class MadxReferenceTest : public LatticorTest {
protected:
    void SetUp() override {
        LatticorTest::SetUp();
        WorstMadxDeviation = 0;
    }
};

TEST_F(MadxReferenceTest, TransferLineProductsFromTheStartToEveryElement) {
    const RefCase c = ReadCase("line_rbend");
    ASSERT_EQ(c.rows.size(), 17u);
    const double beta = BuildLattice(c);
    ASSERT_EQ(UnitCount, 15);
    for (int k = 1; k <= 15; ++k) {
        TMatrix6 M;
        MatrixProductRange(1, k, M);
        ExpectMatchesMadx(M, c.rows[static_cast<std::size_t>(k)], beta, "line, start to the exit of unit " +
                                                                            std::to_string(k), LineTolerance);
    }
    ExpectMatchesMadx(MatrixAt(16), c.rows.back(), beta, "line, slot N+1", LineTolerance);
}

TEST_F(MadxReferenceTest, RingOneTurnMatricesAtEveryElement) {
    const RefCase c = ReadCase("fodo_sbend");
    ASSERT_EQ(c.rows.size(), 130u);
    const double beta = BuildLattice(c);
    const int N = UnitCount;
    ASSERT_EQ(N, 128);
    ExpectMatchesMadx(MatrixAt(N + 1), c.rows.back(), beta, "ring, slot N+1", RingTolerance);
    // The one-turn matrix at the exit of unit k is the product from unit k+1 round to unit k.
    for (int k = 1; k < N; ++k) {
        TMatrix6 M;
        MatrixProductRange(k + 1, k, M);
        ExpectMatchesMadx(M, c.rows[static_cast<std::size_t>(k)], beta, "ring, one turn at the exit of unit " +
                                                                            std::to_string(k), RingTolerance);
    }
    // The decoupled product of an uncoupled ring equals the full one.
    for (int r = 1; r <= 4; ++r)
        for (int col : {1, 2, 3, 4, 6}) EXPECT_EQ(RTable(r, col)[N + 2], RTable(r, col)[N + 1]) << r << col;
}

}  // namespace
}  // namespace latticor::testing
