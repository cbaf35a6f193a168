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

}  // namespace latticor::testing
