// Survey geometry, closure of a ring, repeats of an open arc, rotation planes, wigglers, electrostatic dipoles and
// the transition gamma from the momentum compaction.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "OpticsTestSupport.h"
#include "TwissTestLattices.h"
#include "core/AuxSets.h"
#include "core/Globals.h"
#include "optics/ElementIntegrals.h"
#include "optics/ElementMatrices.h"
#include "optics/Survey.h"
#include "optics/TwissPropagation.h"

namespace latticor::testing {
namespace {

using SurveyTest = LatticorTest;

double X(int i) { return SurveyX[2 * i - 1]; }
double Y(int i) { return SurveyY[2 * i - 1]; }
double Z(int i) { return SurveyZ[2 * i - 1]; }
double Theta(int i) { return SurveyX[2 * i]; }
double Roll(int i) { return SurveyY[2 * i]; }
double Phi(int i) { return SurveyZ[2 * i]; }

void Geometry() {
    int status = 0;
    LatticeGeometry(status, 0, 0, 0, 0, 0, 0);
    ASSERT_EQ(status, 1);
}

TEST_F(SurveyTest, QuarterBendToTheLeftEndsAtRhoRho) {
    const double rho = 3.0;
    AddUnit(1, "SBEND", "B", rho * Pi / 2);
    BendAngleX[1] = Pi / 2;
    Geometry();
    ExpectClose(X(2), rho, 1e-14, 0, "X of the exit");
    ExpectClose(Y(2), rho, 1e-14, 0, "Y of the exit: a positive bend turns left, towards +Y");
    ExpectClose(Theta(2), Pi / 2, 1e-14, 0, "direction");
    ExpectClose(UnitLength[2], rho * Pi / 2, 1e-15, 0, "total length");
    EXPECT_FALSE(ClosedRing);
    EXPECT_EQ(RepeatsForRing, 4.0);
}

TEST_F(SurveyTest, ThinDipolesActLikeShortBendsInMatrixAndSurvey) {
    // A thin dipole of knL against a 1 mm bend: horizontally of angle -knL (to the right), vertically of
    // angle +knL (upwards). Dispersion column and exit direction must agree.
    SetProtonBeam(1.0);
    const double w = 0.01;
    struct Case { int order; bool vertical; double bendAngle; };
    for (const Case& c : {Case{1, false, -w}, Case{-1, true, w}}) {
        ResetAllTables();
        SetProtonBeam(1.0);
        AddUnit(1, "MPOLE", "K", 0.0);
        MultipoleOrder[1] = c.order;
        MultipoleKnL[1] = w;
        AddUnit(2, "SBEND", "B", 1e-3);
        (c.vertical ? BendAngleZ : BendAngleX)[2] = c.bendAngle;
        ElemMatrices(false);
        const TMatrix6 thin = MatrixAt(1), bend = MatrixAt(2);
        const std::string name = "order " + std::to_string(c.order);
        for (int r = 1; r <= 4; ++r)
            ExpectClose(thin(r, 6), bend(r, 6), 0, 1e-5, name + ": R" + std::to_string(r) + "6, bend's own w L/2");
        EXPECT_LT(thin(c.vertical ? 4 : 2, 6), 0.0) << name << ": deflection towards +x or +z, less at higher momentum";
        int status = 0;
        LatticeGeometry(status, 0, 0, 0, 0, 0, 0);  // thin dipole from the origin; the bend follows it
        const double thinTheta = Theta(2) > Pi ? Theta(2) - 2 * Pi : Theta(2), thinPhi = Phi(2);
        AddUnit(1, "DRIFT", "K", 0.0);
        LatticeGeometry(status, 0, 0, 0, 0, 0, 0);
        const double bendTheta = Theta(3) > Pi ? Theta(3) - 2 * Pi : Theta(3), bendPhi = Phi(3);
        ExpectClose(thinTheta, bendTheta, 1e-12, 0, name + ": horizontal direction after the thin dipole");
        ExpectClose(thinPhi, bendPhi, 1e-12, 0, name + ": elevation after the thin dipole");
        EXPECT_NEAR(std::fabs(c.vertical ? thinPhi : thinTheta), w, 1e-15) << name;
    }
}

// An electrostatic dipole (EPOLE of order 1 or -1) turns its frame by its angle knL, not by its curvature knL / L:
// order 1 to the right, as the EBEND of angle -knL, order -1 upwards, as the one of angle knL, rolled or not, and
// its path lengthening weighs the dispersion in its frame as that bend's does. Its dispersion points away from its
// turn, as a field that bends a faster particle less makes it. (Its frame had turned by knL / L, and the
// compaction had left it out.)
TEST_F(SurveyTest, ElectrostaticDipolesTurnAndLengthenThePathAsTheBendsOfTheirFrames) {
    struct Case {
        int order;
        double knl, L, roll;
    };
    const Case cases[] = {{1, 0.1, 0.5, 0}, {1, -0.2, 2.0, 0}, {-1, 0.15, 0.4, 0}, {-1, -0.1, 1.6, 0},
                          {1, 0.12, 0.7, 0.4}, {-1, 0.08, 1.3, -0.3}};
    for (const Case& k : cases) {
        const std::string what = "order " + std::to_string(k.order) + " knL " + std::to_string(k.knl) + " roll " +
                                 std::to_string(k.roll);
        // The exit of a metre of drift behind the unit, and the compaction of the two with a dispersion entering.
        struct Seen {
            double at[6], compaction;
            TMatrix6 M;
        };
        const auto survey = [&](bool dipole) {
            ResetAllTables();
            SetProtonBeam(0.5);
            AddUnit(1, dipole ? "EPOLE" : "EBEND", "P", k.L);
            if (dipole) MultipoleOrder[1] = k.order, EMultipoleKnL[1] = k.knl;
            else (k.order == 1 ? EBendAngleX : EBendAngleZ)[1] = k.order == 1 ? -k.knl : k.knl;
            RollAngle[1] = k.roll;
            AddUnit(2, "DRIFT", "D", 1.0);
            ElemMatrices(false);
            Geometry();
            const double D[4] = {1.2, -0.1, 0.3, 0.05};
            for (int i = 1; i <= 3; ++i) {
                DispX[i] = D[0], DispPrimeX[i] = D[1], DispZ[i] = D[2], DispPrimeZ[i] = D[3];
                BetaX[i] = BetaZ[i] = 1;
            }
            return Seen{{X(3), Y(3), Z(3), Theta(2), Phi(2), Roll(3)}, CompactionIntegral(), MatrixAt(1)};
        };
        const Seen dipole = survey(true), bend = survey(false);
        for (int c = 0; c < 6; ++c)
            ExpectClose(dipole.at[c], bend.at[c], 0, 1e-15, what + ": survey " + std::to_string(c));
        ASSERT_GT(std::fabs(dipole.compaction), 1e-4) << what;
        ExpectClose(dipole.compaction, bend.compaction, 0, 1e-17, what + ": compaction");
        if (k.roll != 0) continue;
        // The exit direction turned by knL itself (the drift behind, a metre long, tells knL from knL / L).
        const double theta = dipole.at[3] > Pi ? dipole.at[3] - 2 * Pi : dipole.at[3], phi = dipole.at[4];
        ExpectClose(k.order == 1 ? -theta : phi, k.knl, 1e-14, 0, what + ": the turn");
        // A turn to the left (theta > 0) leaves +x outside it, one upwards (phi > 0) -z.
        if (k.order == 1) EXPECT_GT(dipole.M(1, 6) * theta, 0.0) << what << ": Dx outwards";
        else EXPECT_LT(dipole.M(3, 6) * phi, 0.0) << what << ": Dz outwards";
    }
}

TEST_F(SurveyTest, RingOfSixteenBendsClosesAndItsTransitionGammaIsTheDispersionIntegral) {
    // 16 cells of (QF, D, B, D, QD, D, D, D), bends of 2 pi / 16.
    SetProtonBeam(2.0 - ProtonMass);
    int i = 0;
    for (int c = 0; c < 16; ++c) {
        AddUnit(++i, "QUADR", "QF", 0.5);
        QuadK[i] = -0.8;
        AddUnit(++i, "DRIFT", "D", 0.5);
        AddUnit(++i, "SBEND", "B", 2.5);
        BendAngleX[i] = 2 * Pi / 16;
        AddUnit(++i, "DRIFT", "D", 0.5);
        AddUnit(++i, "QUADR", "QD", 0.5);
        QuadK[i] = 0.8;
        AddUnit(++i, "DRIFT", "D", 0.5);
        AddUnit(++i, "DRIFT", "D2", 2.5);
        AddUnit(++i, "DRIFT", "D", 0.5);
    }
    ElemMatrices(false);
    Geometry();
    const int e = UnitCount + 1;
    EXPECT_LT(std::fabs(ClosingErrorX), 1e-12);
    EXPECT_LT(std::fabs(ClosingErrorY), 1e-12);
    EXPECT_LT(std::fabs(ClosingErrorZ), 1e-12);
    EXPECT_LT(std::fabs(ClosingErrorAngleH), 1e-12);
    EXPECT_LT(std::fabs(ClosingErrorAngleV), 1e-12);
    EXPECT_TRUE(ClosedRing);
    EXPECT_EQ(RepeatsForRing, 0.0);
    ExpectClose(UnitLength[e], 16 * 8.0, 1e-14, 0, "circumference");

    ASSERT_TRUE(AnalyseRing());
    // The integral of D h over each bend by Simpson's rule on D(s) = D0 C + D0' S + h (1 - C) / K, K = h^2.
    const double h = (2 * Pi / 16) / 2.5, K = h * h, w = h;
    double i1 = 0;
    for (int p = 1; p <= UnitCount; ++p) {
        if (!(UnitType[p] == "SBEND")) continue;
        const int steps = 200;
        const double L = UnitLength[p], ds = L / steps;
        double sum = 0;
        for (int k = 0; k <= steps; ++k) {
            const double s = k * ds;
            const double D = DispX[p] * std::cos(w * s) + DispPrimeX[p] * std::sin(w * s) / w +
                             h * (1 - std::cos(w * s)) / K;
            sum += (k == 0 || k == steps ? 1 : (k % 2 ? 4 : 2)) * D * h;
        }
        i1 += sum * ds / 3;
    }
    ExpectClose(MomentumCompaction(), std::sqrt(UnitLength[e] / i1), 1e-9, 0, "gamma_t = sqrt(C / I1)");
}

TEST_F(SurveyTest, RingOfManyRolledUnitsClosesToRounding) {
    // 64 cells of a thin dipole turning left by 2 pi / 64 and a closed vertical bump of thin dipoles rolled by
    // +-pi/2 (up w, down 2 w, up w, 1 m apart): every roll swaps the frame's axes, whose rounding must not grow.
    const int cells = 64;
    const double w = 0.02;
    int i = 0;
    auto dipole = [&](double knl, double roll) {
        AddUnit(++i, "MPOLE", "K", 0.0);
        MultipoleOrder[i] = 1;
        MultipoleKnL[i] = knl;
        RollAngle[i] = roll;
        AddUnit(++i, "DRIFT", "D", 1.0);
    };
    for (int c = 0; c < cells; ++c) {
        dipole(-2 * Pi / cells, 0);
        dipole(w, Pi / 2);
        dipole(2 * w, -Pi / 2);
        dipole(w, Pi / 2);
    }
    Geometry();
    EXPECT_TRUE(ClosedRing);
    const double gap = std::hypot(ClosingErrorX, ClosingErrorY, ClosingErrorZ);
    EXPECT_LT(gap, 1e-12) << "closing error of a ring of 256 m";
    EXPECT_LT(std::fabs(ClosingErrorAngleH) + std::fabs(ClosingErrorAngleV), 1e-13);
    const double top = Z(5 + 8 * (cells / 2));  // behind the first metre of the bump half way round
    // The rounding of the 256 units before it.
    ExpectClose(top, std::sin(w), 0, 1e-13, "the bump rises by sin w over its first metre");
}

TEST_F(SurveyTest, FodoSbendRingTransitionGammaAgreesWithTheMadxReference) {
    BuildFodoSbendRing(16);
    Geometry();
    ASSERT_TRUE(ClosedRing);
    ASSERT_TRUE(AnalyseRing());
    ExpectClose(MomentumCompaction(), 3.739793833, 1e-8, 0, "MAD-X gammatr, printed to 10 digits");
}

TEST_F(SurveyTest, OpenArcsTellHowManyCopiesCloseARing) {
    struct Case {
        double fraction;
        double repeats;
    };
    for (const Case& c : {Case{8.0, 8.0}, Case{8.01, 0.0}, Case{5.0, 5.0}}) {
        ResetAllTables();
        AddUnit(1, "SBEND", "B", 2.0);
        BendAngleX[1] = 2 * Pi / c.fraction;
        AddUnit(2, "DRIFT", "D", 1.0);
        Geometry();
        EXPECT_FALSE(ClosedRing);
        EXPECT_EQ(RepeatsForRing, c.repeats) << "arc of 2 pi / " << c.fraction;
    }
}

TEST_F(SurveyTest, RotationPlanePersistsAndRolledBendTurnsBack) {
    // A plane rotated by 90 degrees makes a horizontal bend bend vertically, for every following unit: the
    // rotated x axis points up (x' = cos a x + sin a z), so a bend to the left turns downwards.
    AddUnit(1, "ROTPL", "R", 0);
    RollAngle[1] = Pi / 2;
    AddUnit(2, "SBEND", "B", 1.0);
    BendAngleX[2] = 0.2;
    AddUnit(3, "DRIFT", "D", 1.0);
    Geometry();
    ExpectClose(Y(3), 0, 0, 1e-15, "no horizontal deflection");
    ExpectClose(Z(3), -5.0 * (1 - std::cos(0.2)), 1e-14, 0, "the orbit falls on the arc of radius 5 m");
    EXPECT_LT(Phi(3), -0.19) << "bent downwards";
    ExpectClose(Roll(3), Pi / 2, 1e-14, 0, "the roll persists after the plane");
    ExpectClose(Roll(4), Pi / 2, 1e-14, 0, "and after the next unit");

    // A bend rolled on its own lays out in its rolled frame, and the roll returns to 0 after it.
    ResetAllTables();
    AddUnit(1, "SBEND", "B", 1.0);
    BendAngleX[1] = 0.2;
    RollAngle[1] = Pi / 2;
    AddUnit(2, "DRIFT", "D", 1.0);
    Geometry();
    ExpectClose(Roll(1), 0, 0, 0, "pair 1 keeps the start roll");
    ExpectClose(Phi(2), -0.2, 1e-12, 0, "the rolled bend turns downwards");
    ExpectClose(Roll(2), 0, 0, 1e-12, "roll back to zero behind the rolled unit");
}

TEST_F(SurveyTest, WigglerExitLiesOnePeriodAheadAndItsWallsDoNotCreep) {
    SetProtonBeam(1.0);
    const int slices = 8;
    const double period = 0.8;
    AuxWigglerSets[1].Name = "W";
    AuxWigglerSets[1].Slices = slices;
    AuxWigglerSets[1].TotalLength = period;
    AuxWigglerSets[1].Harmonics[1] = 1.5;
    AuxWigglerSets[1].Harmonics[2] = -0.2;
    AddUnit(1, "DRIFT", "D", 1.0);
    for (int k = 0; k < slices; ++k) AddUnit(2 + k, "DWIGG", "W", period / slices);
    AddUnit(2 + slices, "DRIFT", "D", 1.0);
    int status = 0;
    LatticeGeometry(status, 1.0, 2.0, 0.5, 0.3, 0, 0);
    const int f = 2, exit = 2 + slices;
    ExpectClose(X(exit), X(f) + period * std::cos(0.3), 1e-14, 0, "exit X one period ahead");
    ExpectClose(Y(exit), Y(f) + period * std::sin(0.3), 1e-14, 0, "exit Y one period ahead");
    ExpectClose(Theta(exit), 0.3, 1e-12, 0, "exit direction equals entry direction");
    // Orbit excursion inside: the walls of a middle slice follow it, the first slice keeps its own walls.
    const double mid = WallsX[2 * (f + 3) - 1];
    EXPECT_NE(mid, -0.1);
    ExpectClose(WallsX[2 * (f + 3)] - 0.1, -(mid + 0.1), 1e-15, 0, "both walls shifted alike");
    EXPECT_EQ(WallsX[2 * f - 1], -0.1);
    // A second layout leaves every wall where the first one put it.
    PosPairTable first = WallsX;
    LatticeGeometry(status, 1.0, 2.0, 0.5, 0.3, 0, 0);
    for (int k = 1; k <= 2 * (exit + 1); ++k) EXPECT_EQ(WallsX[k], first[k]) << "wall entry " << k;
}

// The compaction integral of each unit is the path lengthening its own matrix gives the orbit of the
// dispersion, L / gamma^2 - (R51 Dx + R52 Dx' + R53 Dz + R54 Dz' + R56) per dp/p (a drift's R56 is all
// velocity), along a line entered with dispersion in both planes: bends with gradient and faces, rolled and
// vertical bends, thin dipoles, a rolled user's matrix (a thin lens with a kick per dp/p and the path
// length that keeps it symplectic, plus a path term of its own), and electrostatic bends and dipoles behind an
// electrostatic quadrupole and deflectors, whose time of flight weighs the offset by (2 - beta^2) h. (The
// electrostatic bends had counted h D with the focusing and the dispersion source of a magnetic bend, 30 % short
// of their matrices; the deflectors' matrices had had no path-length terms.)
TEST_F(SurveyTest, CompactionIntegralIsEachUnitsOwnPathLengthening) {
    struct Case {
        const char* name;
        void (*build)();
    };
    const Case cases[] = {
        {"gradient bend with faces",
         [] {
             AddUnit(1, "SBEND", "B", 1.5);
             BendAngleX[1] = 0.2, QuadK[1] = 0.3, EdgeAngle1[1] = 0.05, EdgeAngle2[1] = 0.1;
         }},
        {"rectangular bend",
         [] {
             AddUnit(1, "RBEND", "B", 1.5);
             BendAngleX[1] = 0.15;
         }},
        {"vertical and rolled bends",
         [] {
             AddUnit(1, "SBEND", "V", 1.0);
             BendAngleZ[1] = 0.1;
             AddUnit(2, "SBEND", "R", 1.0);
             BendAngleX[2] = 0.12, RollAngle[2] = 0.4;
         }},
        {"thin dipoles",
         [] {
             AddUnit(1, "MPOLE", "H", 0.0);
             MultipoleOrder[1] = 1, MultipoleKnL[1] = 0.02, RollAngle[1] = 0.3;
             AddUnit(2, "MPOLE", "V", 0.0);
             MultipoleOrder[2] = -1, MultipoleKnL[2] = 0.015;
         }},
        {"user's matrix",
         [] {
             AddUnit(1, "MATRX", "M", 0.6);
             RollAngle[1] = 0.1;
             AuxMatrixSets[1].Name = "M";
             AuxMatrixSets[1].ShiftS = 0.6;
             const double a = 0.05, d = 0.002, r56 = 0.01;
             const double rows[6][6] = {{1, 0.6, 0, 0, 0, 0},      {-a, 1 - 0.6 * a, 0, 0, 0, d},
                                        {0, 0, 1, 0.6, 0, 0},      {0, 0, 0, 1, 0, 0},
                                        {-d, -0.6 * d, 0, 0, 1, r56}, {0, 0, 0, 0, 0, 1}};
             for (int r = 0; r < 6; ++r)
                 for (int c = 0; c < 6; ++c) AuxMatrixSets[1].Matrix[6 * r + c + 1] = rows[r][c];
         }},
        {"toroidal electrostatic bend",
         [] {
             AddUnit(1, "EBEND", "E", 1.2);
             EBendAngleX[1] = 0.3;
             AuxEBendSets[1].Name = "E";
             AuxEBendSets[1].TransverseCurvature = 0.2;
         }},
        {"vertical and rolled electrostatic bends",
         [] {
             AddUnit(1, "EBEND", "V", 0.9);
             EBendAngleZ[1] = -0.12;
             AddUnit(2, "EBEND", "R", 1.0);
             EBendAngleX[2] = 0.15, RollAngle[2] = 0.4;
         }},
        {"electrostatic quadrupole and dipoles",
         [] {
             AddUnit(1, "EPOLE", "Q", 0.3);
             MultipoleOrder[1] = 2, EMultipoleKnL[1] = 0.25;
             AddUnit(2, "EPOLE", "H", 0.5);
             MultipoleOrder[2] = 1, EMultipoleKnL[2] = 0.1;
             AddUnit(3, "EPOLE", "V", 0.4);
             MultipoleOrder[3] = -1, EMultipoleKnL[3] = -0.15, RollAngle[3] = 0.2;
         }},
        {"electrostatic deflectors",
         [] {
             AddUnit(1, "EDEFL", "H", 0.5);
             EBendAngleX[1] = 0.03;
             AddUnit(2, "DRIFT", "D", 0.4);
             AddUnit(3, "EDEFL", "V", 0.6);
             EBendAngleZ[3] = -0.02, RollAngle[3] = 0.3;
         }},
    };
    for (const Case& c : cases) {
        ResetAllTables();
        SetProtonBeam(0.5);
        c.build();
        ElemMatrices(false);
        const double gamma = BeamGamma();
        double D[4] = {1.2, -0.1, 0.3, 0.05};  // Dx, Dx', Dz, Dz' at the entry
        double expected = 0;
        for (int i = 1; i <= UnitCount + 1; ++i) {
            DispX[i] = D[0], DispPrimeX[i] = D[1], DispZ[i] = D[2], DispPrimeZ[i] = D[3];
            BetaX[i] = BetaZ[i] = 1;
            if (i > UnitCount) break;
            const TMatrix6 M = MatrixAt(i);
            double out[4];
            for (int r = 1; r <= 4; ++r) {
                out[r - 1] = M(r, 6);
                for (int k = 1; k <= 4; ++k) out[r - 1] += M(r, k) * D[k - 1];
            }
            double lead = M(5, 6);
            for (int k = 1; k <= 4; ++k) lead += M(5, k) * D[k - 1];
            expected += UnitLength[i] / (gamma * gamma) - lead;
            std::copy(out, out + 4, D);
        }
        ASSERT_GT(std::fabs(expected), 1e-4) << c.name;
        ExpectClose(CompactionIntegral(), expected, 1e-9, 1e-15, c.name);
    }
}

// A ring of electrostatic bends alone: a particle of dp/p goes round on the circle where the field holds it, q E =
// P v / r at r = rho + u, its kinetic energy its energy outside less the potential energy (p0 v0) psi(u), psi =
// (1 - w) ln(1 + u / rho) + w (1 - rho / r) (the cylindrical and the spherical field blended to the electrodes'
// curvature w / rho), and its revolution time r / v(u) gives the slip factor eta = d ln T / d(dp/p) and the
// transition gamma, 1 / gamma_t^2 = eta + 1 / gamma^2, which MomentumCompaction gives from the dispersion: protons
// of 0.5 GeV and carbon ions C4+ of 5 MeV/u. (It had been 1.2 to 1.4 times the circle's.)
TEST_F(SurveyTest, TransitionGammaOfARingOfElectrostaticBendsIsThatOfTheFieldsCircle) {
    struct Case {
        bool carbon;
        int bends;
        double rho, w;
    };
    const Case cases[] = {{false, 8, 2.0, 0.5}, {false, 6, 1.5, 0.9}, {true, 8, 2.0, 0.3}, {true, 12, 3.0, 0.7}};
    for (const Case& k : cases) {
        const std::string what = std::string(k.carbon ? "carbon" : "protons") + ", w " + std::to_string(k.w);
        ResetAllTables();
        SetProtonBeam(0.5);
        if (k.carbon) {
            MassNumber = 12, ChargeState = 4, RestMass = 11.174862;
            const double ek = 0.005, g = 1 + MassNumber * ek / RestMass;
            const double p = RestMass / MassNumber * std::sqrt(g * g - 1);
            for (int i = 1; i <= MaxPositions; ++i) KinEnergy[i] = ek, Momentum[i] = p;
        }
        AuxEBendSets[1].Name = "E";
        AuxEBendSets[1].TransverseCurvature = k.w / k.rho;
        for (int b = 1; b <= k.bends; ++b) {
            AddUnit(b, "EBEND", "E", 2 * Pi / k.bends * k.rho);
            EBendAngleX[b] = 2 * Pi / k.bends;
        }
        ElemMatrices(false);
        Geometry();
        ASSERT_TRUE(ClosedRing) << what;
        ASSERT_TRUE(AnalyseRing()) << what;
        const double gamma0 = 1 + MassNumber * KinEnergy[1] / RestMass, a = (gamma0 * gamma0 - 1) / gamma0;
        // ln T of the circle for dp/p, T in units of 2 pi / c: the balance (gamma^2 - 1) / gamma = a r psi'(u)
        // solved for u by bisection, gamma(u) = gamma1 - a psi(u).
        const auto logTime = [&](double dp) {
            const double bg1 = std::sqrt(gamma0 * gamma0 - 1) * (1 + dp), gamma1 = std::sqrt(1 + bg1 * bg1);
            const auto gammaAt = [&](double u) {
                const double r = k.rho + u;
                return gamma1 - a * ((1 - k.w) * std::log(r / k.rho) + k.w * (1 - k.rho / r));
            };
            const auto balance = [&](double u) {
                const double r = k.rho + u, g = gammaAt(u);
                return (g * g - 1) / g - a * r * ((1 - k.w) / r + k.w * k.rho / (r * r));
            };
            double lo = -0.1 * k.rho, hi = 0.1 * k.rho;
            for (int j = 0; j < 200; ++j) {
                const double mid = (lo + hi) / 2;
                if ((balance(mid) > 0) == (balance(hi) > 0)) hi = mid;
                else lo = mid;
            }
            const double u = (lo + hi) / 2, g = gammaAt(u);
            return std::log((k.rho + u) / std::sqrt(1 - 1 / (g * g)));
        };
        const double e = 1e-5, eta = (logTime(e) - logTime(-e)) / (2 * e);
        const double circle = 1 / std::sqrt(eta + 1 / (gamma0 * gamma0));
        // The differences of the circle's time leave 1e-9.
        ExpectClose(MomentumCompaction(), circle, 1e-8, 0, what + ": gamma_t");
    }
}

TEST_F(SurveyTest, MomentumCompactionWithoutBendsIsZeroAndNegativeIntegralGivesMinusOne) {
    AddUnit(1, "DRIFT", "D", 2.0);
    BetaX[1] = BetaX[2] = BetaZ[1] = BetaZ[2] = 1;
    Geometry();
    EXPECT_EQ(MomentumCompaction(), 0.0);
    // A bend entered with strongly negative dispersion has a negative integral of D h.
    ResetAllTables();
    AddUnit(1, "SBEND", "B", 1.0);
    BendAngleX[1] = 0.1;
    BetaX[1] = BetaX[2] = BetaZ[1] = BetaZ[2] = 1;
    DispX[1] = -5;
    Geometry();
    ASSERT_LT(IntDispX(1, true), 0.0);
    EXPECT_EQ(MomentumCompaction(), -1.0);
}

}  // namespace
}  // namespace latticor::testing
