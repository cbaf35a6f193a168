// Particle and map file readers: separators, incomplete groups, lost particles, store limits and bad tokens.
#include "core/ParticleFiles.h"

#include <string>

#include "FileTestSupport.h"
#include "core/Globals.h"

namespace latticor::testing {
namespace {

class ParticleFilesTest : public FileTest {
protected:
    int Read(const std::string& content, int& count, int& live) {
        WriteAll(Path("p.pnt"), content);
        int status = -1;
        ReadParticleFile(Path("p.pnt"), count, live, status);
        return status;
    }
};

TEST_F(ParticleFilesTest, SeparatorsAndLineBreaksDoNotMatter) {
    const std::string files[] = {
        "1.5e-3, -2e-4, 3, 4, 0.001, 255\r\n-1, -2, -3, -4, -0.002, 65280\r\n",
        "1.5e-3 -2e-4 3 4 0.001 255 -1 -2 -3 -4 -0.002 65280 ",
        "1.5e-3\t-2e-4\t3\n4;0.001 x 255\n\n-1 ,, -2 -3 -4 -0.002 65280\n",
    };
    for (const std::string& f : files) {
        ResetAllTables();
        int count = 2, live = 1;
        EXPECT_EQ(Read(f, count, live), 0);
        EXPECT_EQ(count, 4);
        EXPECT_EQ(live, 3);
        EXPECT_EQ(ParticleX[5], 1.5e-3);
        EXPECT_EQ(ParticleX[6], -2e-4);
        EXPECT_EQ(ParticleZ[5], 3.0);
        EXPECT_EQ(ParticleZ[6], 4.0);
        EXPECT_EQ(ParticleInfo[3].MomentumDeviation, 0.001);
        EXPECT_EQ(ParticleInfo[3].Colour, 255);
        EXPECT_EQ(ParticleZ[8], -4.0);
        EXPECT_EQ(ParticleInfo[4].Colour, 65280);
        EXPECT_EQ(Settings.ParticlePath, Path("p.pnt"));
    }
}

TEST_F(ParticleFilesTest, IncompleteGroupAndUnterminatedNumberAreIgnored) {
    int count = 0, live = 0;
    EXPECT_EQ(Read("1 2 3 4 5 6\n7 8 9", count, live), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(Read("1 2 3 4 5 6", count, live), 0) << "the colour has no separator after it";
    EXPECT_EQ(count, 1);
}

TEST_F(ParticleFilesTest, NavyParticlesAreStoredAsLost) {
    ScreenColourBackground = 0xFFFFFF;
    int count = 0, live = 0;
    EXPECT_EQ(Read("1 2 3 4 5 8388608\n1 2 3 4 5 $800000\n1 2 3 4 5 8388609\n", count, live), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(live, 1);
    EXPECT_EQ(ParticleInfo[1].Colour, 0xFFFFFF);
    EXPECT_EQ(ParticleInfo[2].Colour, 0xFFFFFF) << "hexadecimal colour";
    EXPECT_EQ(ParticleInfo[3].Colour, 0x800001);
}

TEST_F(ParticleFilesTest, MapPointsGetTheGivenMomentumAndYellow) {
    std::string f;
    for (int k = 1; k <= 10; ++k) f += std::to_string(k) + ",2,3,4,99,98,97,96,95,-1e5\n";
    WriteAll(Path("m.map"), f);
    int count = 5, live = 5, status = -1;
    ReadMapFile(Path("m.map"), count, live, -0.003, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(count, 15);
    EXPECT_EQ(live, 15);
    EXPECT_EQ(ParticleX[2 * 6 - 1], 1.0);
    EXPECT_EQ(ParticleX[2 * 15 - 1], 10.0);
    for (int p = 6; p <= 15; ++p) {
        EXPECT_EQ(ParticleInfo[p].MomentumDeviation, -0.003);
        EXPECT_EQ(ParticleInfo[p].Colour, 65535);
    }
    EXPECT_EQ(Settings.MapPath, Path("m.map"));
    WriteAll(Path("m.map"), "1 2 3 4 5 6 7 8-1 10\n");
    ReadMapFile(Path("m.map"), count, live, 0.0, status);
    EXPECT_EQ(status, 2) << "the unused columns are still numbers";
    EXPECT_EQ(count, 15);
}

TEST_F(ParticleFilesTest, StoreLimitAndBadTokensKeepTheCounts) {
    struct Case {
        std::string name, content;
        int count, status;
    };
    std::string ten;
    for (int k = 0; k < 10; ++k) ten += "1 2 3 4 5 6\n";
    const Case cases[] = {
        {"store full", ten, 9990, 618},
        {"store already full", "1 2 3 4 5 6\n", MaxParticles, 618},
        {"minus between digits", "1 2-3 3 4 5 6\n", 0, 2},
        {"lone exponent letter", "1 E 3 4 5 6\n", 0, 1},
        {"point in a colour", "1 2 3 4 5 6.5\n", 0, 2},
        {"number longer than its buffer", "1 2 " + std::string(40, '1') + " 4 5 6\n", 0, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int count = c.count, live = c.count;
        EXPECT_EQ(Read(c.content, count, live), c.status);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(live, c.count);
    }
    int count = 9990, live = 9990;
    EXPECT_EQ(Read(ten.substr(0, ten.size() - 12), count, live), 0) << "nine fit";
    EXPECT_EQ(count, 9999);
    int status = 0;
    ReadParticleFile(Path("none.pnt"), count, live, status);
    EXPECT_EQ(status, ENOENT);
}

}  // namespace
}  // namespace latticor::testing
