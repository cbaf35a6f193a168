// The particle coordinate file: golden fields, a write-read round trip field by field with lost particles,
// and the reader's refusal of a momentum deviation that leaves no momentum.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/FileTestSupport.h"
#include "core/Globals.h"
#include "core/ParticleFiles.h"
#include "tracking/ParticleFileWriter.h"

namespace latticor::testing {
namespace {

class ParticleFileTest : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        ScreenColourBackground = 0x800000;
    }
    static void Put(int i, double x, double xp, double z, double zp, double dpp, int colour) {
        ParticleX[2 * i - 1] = x, ParticleX[2 * i] = xp, ParticleZ[2 * i - 1] = z, ParticleZ[2 * i] = zp;
        ParticleInfo[i] = TParticleInfo{dpp, colour};
    }
};

TEST_F(ParticleFileTest, LineFormIsGolden) {
    Put(1, 0.0015, -1e-5, 0, 2.5e-3, -0.001, 65535);
    EXPECT_EQ(ParticleFileText(1),
              "# Particles 1: x [m], x' [rad], z [m], z' [rad], dp/p, colour (RGB)\r\n"
              " 1.50000000000000E-0003,-1.00000000000000E-0005, 0.00000000000000E+0000, 2.50000000000000E-0003,"
              "-1.00000000000000E-0003,65535,\r\n");
}

TEST_F(ParticleFileTest, RoundTripKeepsEveryFieldAndLostStayLost) {
    const double v[4][5] = {{0.0015, -1e-5, 0.002, 3e-4, 0.001},
                            {-0.0123456789012345, 1.23456789012345e-3, -7e-9, 0, -0.04},
                            {1e-12, -2e-3, 4.5e-2, -6e-6, 0.0},
                            {0.099, 0.001, -0.099, -0.001, 0.02}};
    const int colours[4] = {255, 0x800000, 65280, 8388608};
    for (int i = 1; i <= 4; ++i)
        Put(i, v[i - 1][0], v[i - 1][1], v[i - 1][2], v[i - 1][3], v[i - 1][4], colours[i - 1]);
    const std::string file = Path("beam.pnt");
    ASSERT_EQ(WriteParticleFile(file, 4), 0);
    for (int i = 1; i <= 4; ++i) Put(i, 9, 9, 9, 9, 9, 1);
    int count = 2, live = 2, status = -1;
    ReadParticleFile(file, count, live, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(count, 6);
    EXPECT_EQ(live, 4) << "two of the four were lost";
    for (int i = 1; i <= 4; ++i) {
        const int p = i + 2;
        // 15 significant digits are written: the round trip is exact to 1e-14 relative.
        const double got[5] = {ParticleX[2 * p - 1], ParticleX[2 * p], ParticleZ[2 * p - 1], ParticleZ[2 * p],
                               ParticleInfo[p].MomentumDeviation};
        for (int f = 0; f < 5; ++f) EXPECT_NEAR(got[f], v[i - 1][f], 1e-14 * std::abs(v[i - 1][f])) << i << f;
    }
    EXPECT_EQ(ParticleInfo[3].Colour, 255);
    EXPECT_EQ(static_cast<std::uint32_t>(ParticleInfo[4].Colour), ScreenColourBackground);
    EXPECT_EQ(ParticleInfo[5].Colour, 65280);
}

// The writers' one rule: a value that is no finite number is written as 0, and a particle that holds one, or that
// is not lost and has no momentum left (dp/p of -1 or below), is written as lost: the reader takes the file back
// whole, the others as they were. The map file writes such values as 0 too.
TEST_F(ParticleFileTest, ValuesThatAreNoFiniteNumbersAreWrittenAsTheReaderTakesThem) {
    const double nan = std::nan(""), inf = HUGE_VAL;
    Put(1, 1e-3, 2e-4, 3e-3, 4e-4, 1e-3, 255);
    Put(2, nan, 0, 0, 0, 0, 0x800000);  // lost when it blew up
    Put(3, 1e-3, inf, 0, 0, 0, 65280);   // not yet marked lost
    Put(4, 1e-3, 0, 0, 0, -1.5, 255);    // no momentum left
    Put(5, 1e-3, 0, -inf, 0, nan, 255);
    const std::string text = ParticleFileText(5);
    EXPECT_EQ(text.find("Nan"), std::string::npos) << text;
    EXPECT_EQ(text.find("Inf"), std::string::npos) << text;
    const std::string file = Path("beam.pnt");
    ASSERT_EQ(WriteParticleFile(file, 5), 0);
    int count = 0, live = 0, status = -1;
    ReadParticleFile(file, count, live, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(live, 1);
    EXPECT_EQ(ParticleX[1], 1e-3);
    EXPECT_EQ(ParticleInfo[1].Colour, 255);
    EXPECT_EQ(ParticleX[3], 0.0);
    EXPECT_EQ(ParticleX[6], 0.0);
    EXPECT_EQ(ParticleX[5], 1e-3) << "the finite values stay";
    for (int i = 2; i <= 5; ++i)
        EXPECT_EQ(static_cast<std::uint32_t>(ParticleInfo[i].Colour), ScreenColourBackground) << i;
}

TEST_F(ParticleFileTest, ReaderRefusesAMomentumOfMinusOneOrBelow) {
    const std::string file = Path("bad.pnt");
    std::ofstream(file) << " 1.0E-0003, 0.0, 0.0, 0.0, 1.0E-0003,255,\r\n 1.0E-0003, 0.0, 0.0, 0.0,-1.0,255,\r\n";
    int count = 0, live = 0, status = 0;
    ReadParticleFile(file, count, live, status);
    EXPECT_EQ(status, StatusNoMomentum);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(live, 0);
}

TEST_F(ParticleFileTest, UnwritableFileGivesItsCode) {
    EXPECT_NE(WriteParticleFile(Path("no/such/dir/beam.pnt"), 0), 0);
}

}  // namespace
}  // namespace latticor::testing
