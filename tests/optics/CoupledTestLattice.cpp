// The coupled MAD-X reference ring and its results.
#include "CoupledTestLattice.h"

#include <fstream>
#include <sstream>

#include "OpticsTestSupport.h"
#include "TwissTestLattices.h"
#include "core/Globals.h"
#include "optics/ElementMatrices.h"

namespace latticor::testing {

SkewCase ReadSkewCase() {
    SkewCase c;
    std::ifstream in(TestDataPath("madx/ring_skew.txt"));
    EXPECT_TRUE(in.good());
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        std::string head;
        s >> head;
        if (head == "beam") {
            s >> c.mass >> c.pc >> c.energy >> c.q1 >> c.q2;
        } else if (head != "columns") {
            SkewRow r;
            r.name = head;
            s >> r.keyword >> r.l >> r.angle >> r.k1l >> r.k1sl >> r.ksi >> r.betx >> r.alfx >> r.bety >> r.alfy >>
                r.mux >> r.muy >> r.r11 >> r.r12 >> r.r21 >> r.r22 >> r.dx >> r.dpx >> r.dy >> r.dpy;
            EXPECT_FALSE(s.fail()) << line;
            c.rows.push_back(r);
        }
    }
    return c;
}

void BuildSkewRing(const SkewCase& c) {
    int i = 0;
    for (const SkewRow& r : c.rows) {
        if (r.keyword == "MARKER") continue;
        ++i;
        if (r.keyword == "DRIFT") {
            AddUnit(i, "DRIFT", r.name, r.l);
        } else if (r.keyword == "QUADRUPOLE" && r.k1sl != 0) {
            AddUnit(i, "SKEWQ", r.name, r.l);
            SkewQuadK[i] = r.k1sl / r.l;
        } else if (r.keyword == "QUADRUPOLE") {
            AddUnit(i, "QUADR", r.name, r.l);
            QuadK[i] = -r.k1l / r.l;
        } else if (r.keyword == "SOLENOID") {
            AddUnit(i, "SOLEN", r.name, r.l);
            SolenoidK[i] = r.ksi / r.l;
        } else {
            AddUnit(i, "SBEND", r.name, r.l);
            BendAngleX[i] = r.angle;
        }
    }
    MassNumber = 1;
    ChargeState = 1;
    RestMass = c.mass;
    for (int k = 1; k <= i + 1; ++k) {
        KinEnergy[k] = c.energy - c.mass;
        Momentum[k] = c.pc;
    }
    CouplingElementsPresent = true;
    ElemMatrices(false);
    WorkingWindow = "ring";
    ClosedRing = true;
}

void ExpectMadxDispersion(const SkewCase& c) {
    // MAD-X's dispersion is per PT: Latticor's = beta_rel x MAD-X's; ten printed digits of values up to 3 m.
    const double beta = c.pc / c.energy;
    for (int k = 0; k <= UnitCount; ++k) {
        const SkewRow& r = c.rows[static_cast<std::size_t>(k)];
        const int p = k + 1;
        ExpectClose(DispX[p], beta * r.dx, 0, 1e-8, "Dx at " + std::to_string(p));
        ExpectClose(DispPrimeX[p], beta * r.dpx, 0, 1e-8, "Dx' at " + std::to_string(p));
        ExpectClose(DispZ[p], beta * r.dy, 0, 1e-8, "Dz at " + std::to_string(p));
        ExpectClose(DispPrimeZ[p], beta * r.dpy, 0, 1e-8, "Dz' at " + std::to_string(p));
    }
}

}  // namespace latticor::testing
