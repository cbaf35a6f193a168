// Each pole face of a bend through the TRACE-3D file: the writer gives each EDGE the fringe integral of its own
// face and the reader takes each EDGE's into its face, so that bends whose faces differ come back with their
// faces and matrices; a face without an EDGE has no fringe field.
#include <string>
#include <vector>

#include "ExchangeTestSupport.h"
#include "beam/Kinematics.h"
#include "core/FaceFringe.h"
#include "core/Globals.h"
#include "exchange/LoadTr3D.h"
#include "exchange/WritTr3D.h"

namespace latticor::testing {
namespace {

using Trace3DFacesTest = LatticorTest;

// The fringe integrals of both faces and the matrix entries of units 1..UnitCount.
std::vector<double> FacesAndMatrices() {
    std::vector<double> v;
    for (int i = 1; i <= UnitCount; ++i) {
        v.push_back(FringeInt[i]);
        v.push_back(ExitFringeInt(i));
        for (int r = 1; r <= 6; ++r)
            for (int c = 1; c <= 6; ++c) v.push_back(RTable(r, c)[i]);
    }
    return v;
}

TEST_F(Trace3DFacesTest, BendsWithFacesOfTheirOwnComeBackWithTheirFacesAndMatrices) {
    KinEnergy[1] = 0.010;
    ParticleKinematics(KinEnergy[1], Momentum[1], true);
    // Three bends, the first slice and the last of a cut bend and one with a single value, between drifts.
    const double faces[3][2] = {{0.5, 0.0}, {0.0, 0.4}, {0.3, 0.3}};
    int n = 0;
    for (int b = 0; b < 3; ++b) {
        PutUnit(++n, ("D" + std::to_string(b)).c_str(), "DRIFT", 0.5);
        PutUnit(++n, ("B" + std::to_string(b)).c_str(), "SBEND", 1.0);
        BendAngleX[n] = 0.2, EdgeAngle1[n] = 0.05, EdgeAngle2[n] = 0.08, HalfGap[n] = 0.03;
        SetFaceFringeInts(n, faces[b][0], faces[b][1]);
    }
    UnitCount = n;
    ASSERT_TRUE(ComputeMatrices());
    const std::vector<double> before = FacesAndMatrices();
    TTrace3DFileResult w;
    Trace3DFile("00:00:00", w);
    ASSERT_EQ(w.Status, 0);
    std::string text;
    for (const std::string& l : w.FileLines) text += l + "\r\n";
    for (int i = 1; i <= n; ++i) SetFaceFringeInts(i, 0.9, 0.9);  // the read gives them back
    TTrace3DDecodeResult r;
    DecodeTrace3DFile(text, r);
    ASSERT_FALSE(r.Refused);
    EXPECT_EQ(r.Messages, std::vector<std::string>{});
    ASSERT_EQ(UnitCount, n);
    ASSERT_TRUE(ComputeMatrices());
    const std::vector<double> after = FacesAndMatrices();
    ASSERT_EQ(after.size(), before.size());
    // The file's 15 digits.
    for (std::size_t k = 0; k < before.size(); ++k) ExpectClose(after[k], before[k], 1e-13, 1e-15, std::to_string(k));
}

// A file of another program: each EDGE's first fringe factor is its own face's, a face without an EDGE has none,
// and only a gap that differs from the other face's is told.
TEST_F(Trace3DFacesTest, EachEdgeGivesItsOwnFace) {
    const std::string file = "&DATA\n"
                             " NT(1)=9 A(1,1)=-5 A(2,1)=2000 A(3,1)=60 A(4,1)=0.5 A(5,1)=2.8\n"
                             " NT(2)=8 A(1,2)=30 A(2,2)=2000 A(3,2)=0 A(4,2)=0\n"
                             " NT(3)=9 A(1,3)=3 A(2,3)=2000 A(3,3)=60 A(4,3)=0.2 A(5,3)=2.8\n"
                             " NT(4)=1 A(1,4)=100\n"
                             " NT(5)=9 A(1,5)=-5 A(2,5)=2000 A(3,5)=60 A(4,5)=0.45 A(5,5)=2.8\n"
                             " NT(6)=8 A(1,6)=30 A(2,6)=2000 A(3,6)=0 A(4,6)=0\n"
                             " NT(7)=1 A(1,7)=100\n"
                             " NT(8)=8 A(1,8)=30 A(2,8)=2000 A(3,8)=0 A(4,8)=0\n"
                             " NT(9)=9 A(1,9)=3 A(2,9)=2000 A(3,9)=40 A(4,9)=0.3 A(5,9)=2.8\n"
                             " NT(10)=1 A(1,10)=100\n"
                             " NT(11)=9 A(1,11)=-5 A(2,11)=2000 A(3,11)=60 A(4,11)=0.5 A(5,11)=2.8\n"
                             " NT(12)=8 A(1,12)=30 A(2,12)=2000 A(3,12)=0 A(4,12)=0\n"
                             " NT(13)=9 A(1,13)=3 A(2,13)=2000 A(3,13)=40 A(4,13)=0.5 A(5,13)=2.8\n"
                             "&END\n";
    TTrace3DDecodeResult r;
    DecodeTrace3DFile(file, r);
    ASSERT_FALSE(r.Refused);
    ASSERT_EQ(UnitCount, 7);
    const int bends[] = {1, 3, 5, 7};
    const double entry[] = {0.5, 0.45, 0.0, 0.5}, exit[] = {0.2, 0.0, 0.3, 0.5};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(UnitType[bends[k]].str(), "SBEND");
        EXPECT_EQ(FringeInt[bends[k]], entry[k]);
        EXPECT_EQ(ExitFringeInt(bends[k]), exit[k]);
    }
    ExpectClose(HalfGap[5], 0.02, 1e-15, 0, "the exit EDGE's gap where it is the only one");
    EXPECT_EQ(r.Messages, std::vector<std::string>{"File line 14: The gap of the EDGE differs from that of the bend's "
                                                   "other face: the first face's is used."});
}

}  // namespace
}  // namespace latticor::testing
