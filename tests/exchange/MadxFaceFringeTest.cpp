// The faces of MAD-X bends as the reader takes them: FINTX, the exit face's own fringe integral, and
// KILL_ENT_FRINGE / KILL_EXI_FRINGE, a face without any map of its own; rings flattened by MAD-X SAVE give
// MAD-X's TWISS element by element, and each form of the attributes is read into the face it names.
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ExchangeTestSupport.h"
#include "core/FaceFringe.h"
#include "core/Globals.h"
#include "optics/Chromaticity.h"

namespace latticor::testing {
namespace {

// MAD-X's TWISS of a ring in tests/data/madx_<name>.txt: the summary and the values at each element's exit.
struct TMadxFaceRing {
    double q1 = 0, q2 = 0, dq1 = 0, dq2 = 0, beta = 0;
    struct Row {
        std::string name, keyword;
        double s = 0, betx = 0, alfx = 0, bety = 0, alfy = 0, dx = 0, dpx = 0, mux = 0, muy = 0;
    };
    std::vector<Row> rows;
};

TMadxFaceRing ReadFaceRing(const std::string& name) {
    std::ifstream in(std::string(LATTICOR_TEST_DATA) + "/" + name);
    EXPECT_TRUE(in.good()) << name;
    TMadxFaceRing t;
    bool summary = false;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        if (!summary) {
            s >> t.q1 >> t.q2 >> t.dq1 >> t.dq2 >> t.beta;
            summary = true;
            continue;
        }
        TMadxFaceRing::Row r;
        s >> r.name >> r.keyword >> r.s >> r.betx >> r.alfx >> r.bety >> r.alfy >> r.dx >> r.dpx >> r.mux >> r.muy;
        t.rows.push_back(r);
    }
    return t;
}

class MadxFaceFringeTest : public LatticorTest {};

// The smallest ring of each: a FODO cell whose bends have an exit face of their own (FINTX=0 and FINTX=0.25), and
// one whose sector bend has its exit killed and whose rectangular bend its entry, each as MAD-X SAVE writes it.
// Tunes, betas, alphas, phases and dispersion equal MAD-X's at every element; MAD-X prints 16 digits, and the
// two codes' products of some ten matrices differ in their last few bits.
TEST_F(MadxFaceFringeTest, RingsWithFacesOfTheirOwnGiveMadxTwiss) {
    constexpr double rel = 1e-10, floor = 1e-12;
    for (const std::string ring : {"ring_fintx", "ring_kill"}) {
        SCOPED_TRACE(ring);
        const TMadxFaceRing madx = ReadFaceRing("madx_" + ring + ".txt");
        ResetAllTables();
        const TMadxDecodeResult r = DecodeFixture(ring + ".seq", false);
        ASSERT_EQ(r.ResultCode, MadxDecoded);
        // A killed face is MAD-X's to first order; the list says what a face of angle 0 keeps of its own.
        const std::vector<std::string> killed = {
            "b1 KILL_EXI_FRINGE: the exit face has no edge angle and no fringe integral (MAD-X's linear optics), but "
            "keeps the second-order terms of a hard-edge face.",
            "b2 KILL_ENT_FRINGE: the entry face has no edge angle and no fringe integral (MAD-X's linear optics), but "
            "keeps the second-order terms of a hard-edge face."};
        EXPECT_EQ(r.Messages, ring == "ring_kill" ? killed : std::vector<std::string>{});
        ASSERT_TRUE(AnalyseRingOptics());
        ExpectClose(TuneX, madx.q1, rel, 0, "q1");
        ExpectClose(TuneZ, madx.q2, rel, 0, "q2");
        // The values at the exit of each element are those at the entrance of the position behind it: the one at
        // its distance from the start (drifts of length 0 between elements take nothing away).
        for (const TMadxFaceRing::Row& row : madx.rows) {
            double s = 0;
            int p = 1;
            while (p <= UnitCount && s + UnitLength[p] <= row.s + 1e-9) s += UnitLength[p++];
            const std::string at = row.name + " at " + std::to_string(row.s) + ": ";
            ASSERT_NEAR(s, row.s, 1e-9) << at << "an element ends there";
            ExpectClose(BetaX[p], row.betx, rel, 0, at + "betx");
            ExpectClose(AlphaX[p], row.alfx, rel, floor, at + "alfx");
            ExpectClose(BetaZ[p], row.bety, rel, 0, at + "bety");
            ExpectClose(AlphaZ[p], row.alfy, rel, floor, at + "alfy");
            ExpectClose(MuX[p] / (2 * Pi), row.mux, rel, floor, at + "mux");
            ExpectClose(MuZ[p] / (2 * Pi), row.muy, rel, floor, at + "muy");
            ExpectClose(DispX[p], madx.beta * row.dx, rel, floor, at + "dx per dp/p");
            ExpectClose(DispPrimeX[p], madx.beta * row.dpx, rel, floor, at + "dpx per dp/p");
        }
    }
}

// Every form of the attributes MAD-X takes, into the faces it names: FINTX in either order with FINT, a negative
// FINTX (MAD-X's default, FINT), the flags with a value, alone or with a sign, inherited from the element's
// parent, and a killed face of a rectangular bend, whose faces are then its sector bend's. Each killed face is
// named in the list.
TEST_F(MadxFaceFringeTest, EachFormOfTheAttributesReachesItsFace) {
    struct Case {
        std::string what, definition;
        std::string type;
        double edge1, edge2, fringe1, fringe2;
        std::string killed;  // the unit and attribute of each message
    };
    const double half = 0.05;  // of the rectangular bends' angle 0.1
    const std::string entry = "b KILL_ENT_FRINGE|", exit = "b KILL_EXI_FRINGE|";
    const Case cases[] = {
        {"FINT alone acts at both faces", "b: sbend, l=1, angle=0.1, hgap=0.02, fint=0.5;", "SBEND", 0, 0, 0.5, 0.5,
         ""},
        {"FINTX=0", "b: sbend, l=1, angle=0.1, hgap=0.02, fint=0.5, fintx=0;", "SBEND", 0, 0, 0.5, 0, ""},
        {"FINTX before FINT", "b: sbend, l=1, angle=0.1, fintx:=0.2, fint:=0.5;", "SBEND", 0, 0, 0.5, 0.2, ""},
        {"FINTX negative takes FINT", "b: sbend, l=1, angle=0.1, fint=0.5, fintx=-1;", "SBEND", 0, 0, 0.5, 0.5, ""},
        {"KILL_EXI_FRINGE=true", "b: sbend, l=1, angle=0.1, e1=0.1, e2=0.2, fint=0.5, kill_exi_fringe=true;",
         "SBEND", 0.1, 0, 0.5, 0, exit},
        {"KILL_EXI_FRINGE=false", "b: sbend, l=1, angle=0.1, e1=0.1, e2=0.2, fint=0.5, kill_exi_fringe=false;",
         "SBEND", 0.1, 0.2, 0.5, 0.5, ""},
        {"the flag alone", "b: sbend, l=1, angle=0.1, e1=0.1, e2=0.2, fint=0.5, kill_ent_fringe;", "SBEND", 0, 0.2,
         0, 0.5, entry},
        {"the flag cleared by its sign", "b: sbend, l=1, angle=0.1, e1=0.1, fint=0.5, -kill_ent_fringe;", "SBEND",
         0.1, 0, 0.5, 0.5, ""},
        {"both faces killed", "b: sbend, l=1, angle=0.1, e1=0.1, e2=0.2, fint=0.5, kill_ent_fringe, kill_exi_fringe;",
         "SBEND", 0, 0, 0, 0, entry + exit},
        {"from the parent", "p: sbend, l=1, angle=0.1, e2=0.2, fint=0.5, kill_exi_fringe=true;\nb: p, fint=0.4;",
         "SBEND", 0, 0, 0.4, 0, "p KILL_EXI_FRINGE|" + exit},
        {"a rectangular bend", "option, rbarc=false;\nb: rbend, l=1, angle=0.1, fint=0.5, fintx=0;", "RBEND", half,
         half, 0.5, 0, ""},
        {"a rectangular bend with a killed face",
         "option, rbarc=false;\nb: rbend, l=1, angle=0.1, fint=0.5, kill_ent_fringe=true;", "SBEND", 0, half, 0, 0.5,
         entry},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetAllTables();
        const TMadxDecodeResult r = DecodeText(c.definition + "\nc: line=(b);", false);
        ASSERT_EQ(r.ResultCode, MadxDecoded);
        std::string killed;
        for (const std::string& m : r.Messages) killed += m.substr(0, m.find(':')) + "|";
        EXPECT_EQ(killed, c.killed);
        ASSERT_EQ(UnitCount, 1);
        EXPECT_EQ(UnitType[1].str(), c.type);
        ExpectClose(EdgeAngle1[1], c.edge1, 1e-15, 0, "entry edge");
        ExpectClose(EdgeAngle2[1], c.edge2, 1e-15, 0, "exit edge");
        EXPECT_EQ(FringeInt[1], c.fringe1) << "entry face";
        EXPECT_EQ(ExitFringeInt(1), c.fringe2) << "exit face";
    }
}

}  // namespace
}  // namespace latticor::testing
