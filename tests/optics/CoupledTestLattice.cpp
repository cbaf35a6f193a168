// The coupled MAD-X reference ring and its results.
#include "CoupledTestLattice.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "OpticsTestSupport.h"
#include "TwissTestLattices.h"
#include "core/Globals.h"
#include "optics/ElementMatrices.h"

namespace latticor::testing {

// Turns text tables of MAD-X results into cases and builds from them, in the global lattice
// tables, the coupled lattices that tests analyse. The reader collects rows under the latest beam
// line; the ring builder turns the rows into units numbered from 1, sets the beam, then computes
// the matrices. The round solenoid channel is built without a file. The dispersion check reads the
// global tables against the same case's rows, so the dispersion must have been computed for that
// case first.
SkewCase ReadSkewCase() { return ReadSkewCases("madx/ring_skew.txt").at(0); }

std::vector<SkewCase> ReadSkewCases(const std::string& name) {
    std::vector<SkewCase> cases;
    std::ifstream in(TestDataPath(name));
    EXPECT_TRUE(in.good()) << name;
    std::vector<std::string> columns;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        std::string head;
        s >> head;
        if (head == "beam") {
            cases.emplace_back();
            SkewCase& c = cases.back();
            s >> c.mass >> c.pc >> c.energy >> c.q1 >> c.q2;
        } else if (cases.empty()) {
            ADD_FAILURE() << name << ": a row before the first beam line";
            // Without a case, cases.back() below would be undefined, so reading stops here.
            break;
        } else if (head == "ptc") {
            s >> cases.back().ptcQ1 >> cases.back().ptcQ2;
        } else if (head == "entry") {
            SkewCase& c = cases.back();
            c.line = true;
            for (double& e : c.entry) s >> e;
        } else if (head == "columns") {
            // The names stay in force for later cases too, until another columns line replaces
            // them.
            columns.assign(std::istream_iterator<std::string>(s), std::istream_iterator<std::string>());
        } else {
            SkewRow r;
            r.name = head;
            // fields and names run in parallel: an entry added to one needs its partner at the
            // same index in the other.
            double* const fields[] = {&r.l, &r.angle, &r.k1l, &r.k1sl, &r.ksi, &r.tilt, &r.betx, &r.alfx,
                                      &r.bety, &r.alfy, &r.mux, &r.muy, &r.r11, &r.r12, &r.r21, &r.r22, &r.dx,
                                      &r.dpx, &r.dy, &r.dpy, &r.beta11, &r.beta12, &r.beta21, &r.beta22};
            const char* const names[] = {"l", "angle", "k1l", "k1sl", "ksi", "tilt", "betx", "alfx",
                                         "bety", "alfy", "mux", "muy", "r11", "r12", "r21", "r22", "dx",
                                         "dpx", "dy", "dpy", "beta11", "beta12", "beta21", "beta22"};
            // Column 0 is the row's name, already taken as head. A number under an unknown column
            // name is still read, to keep the later columns in step, and then dropped.
            for (std::size_t k = 1; k < columns.size(); ++k) {
                if (columns[k] == "keyword") {
                    s >> r.keyword;
                    continue;
                }
                double v = 0;
                s >> v;
                for (std::size_t f = 0; f < std::size(names); ++f)
                    if (columns[k] == names[f]) *fields[f] = v;
            }
            // A row shorter than its columns, or text where a number belongs, fails the stream and
            // shows up here.
            EXPECT_FALSE(s.fail()) << line;
            cases.back().rows.push_back(r);
        }
    }
    return cases;
}

void BuildSkewRing(const SkewCase& c) {
    int i = 0;
    for (const SkewRow& r : c.rows) {
        // Markers take no unit number, so i counts only real elements.
        if (r.keyword == "MARKER") continue;
        ++i;
        if (r.keyword == "DRIFT") {
            AddUnit(i, "DRIFT", r.name, r.l);
        } else if (r.keyword == "QUADRUPOLE" && r.k1sl != 0) {
            AddUnit(i, "SKEWQ", r.name, r.l);
            // The table holds strengths integrated over the length, hence the division; a zero
            // length has no finite result. A k1l or tilt in the same row is not carried over.
            SkewQuadK[i] = r.k1sl / r.l;
        } else if (r.keyword == "QUADRUPOLE") {
            AddUnit(i, "QUADR", r.name, r.l);
            // With k1l = 0.3 and l = 0.5 this gives -0.6.
            QuadK[i] = -r.k1l / r.l;
            RollAngle[i] = r.tilt;
        } else if (r.keyword == "SOLENOID") {
            AddUnit(i, "SOLEN", r.name, r.l);
            SolenoidK[i] = r.ksi / r.l;
        } else {
            // Every remaining keyword lands here, and only its length and angle are kept.
            AddUnit(i, "SBEND", r.name, r.l);
            BendAngleX[i] = r.angle;
        }
    }
    MassNumber = 1;
    ChargeState = 1;
    RestMass = c.mass;
    // One position more than there are units: i + 1 is the exit of the last.
    for (int k = 1; k <= i + 1; ++k) {
        KinEnergy[k] = c.energy - c.mass;
        Momentum[k] = c.pc;
    }
    CouplingElementsPresent = true;
    ElemMatrices(false);
    WorkingWindow = c.line ? "line" : "ring";
    ClosedRing = !c.line;
    if (c.line) {
        BetaX[1] = c.entry[0], AlphaX[1] = c.entry[1], BetaZ[1] = c.entry[2], AlphaZ[1] = c.entry[3];
    }
}

void BuildRoundSolenoidChannel() {
    // Takes the kinetic energy, so the total is 2 GeV.
    SetProtonBeam(2.0 - ProtonMass);
    int i = 0;
    for (int cell = 0; cell < 4; ++cell) {
        AddUnit(++i, "DRIFT", "D", 0.6);
        AddUnit(++i, "SOLEN", "SO", 1.0);
        // i is the solenoid's number here: 2, 5, 8 and 11 of the 12 units.
        SolenoidK[i] = 0.9;
        AddUnit(++i, "DRIFT", "D", 0.6);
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
        // Row 0, the start marker, is position 1, and row k the exit of unit k. This pairing needs
        // a case with no marker between its elements, since the builder skips markers but this
        // index does not.
        const SkewRow& r = c.rows[static_cast<std::size_t>(k)];
        const int p = k + 1;
        ExpectClose(DispX[p], beta * r.dx, 0, 1e-8, "Dx at " + std::to_string(p));
        ExpectClose(DispPrimeX[p], beta * r.dpx, 0, 1e-8, "Dx' at " + std::to_string(p));
        ExpectClose(DispZ[p], beta * r.dy, 0, 1e-8, "Dz at " + std::to_string(p));
        ExpectClose(DispPrimeZ[p], beta * r.dpy, 0, 1e-8, "Dz' at " + std::to_string(p));
    }
}

}  // namespace latticor::testing
