// Particle and map file readers: separators, incomplete groups, lost particles, store limits and bad tokens.
#include "core/ParticleFiles.h"

#include <filesystem>
#include <string>

#include "FileTestSupport.h"
#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/TextFileIO.h"
#include "platform/FileAccess.h"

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
        "1.5e-3\t-2e-4\t3\n4;0.001 / 255\n\n-1 ,, -2 -3 -4 -0.002 65280\n",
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

// A file that ends inside a number or inside a particle's group has been cut short: it is refused with the
// line where it ends, nothing of it kept. The written form cut at each of its last 60 bytes is refused or read
// whole, never read with other values.
TEST_F(ParticleFilesTest, AFileEndingInsideANumberOrAGroupIsRefusedAsCutShort) {
    struct Case {
        const char* name;
        std::string content;
        int line;
    };
    const Case cases[] = {
        {"incomplete group", "1 2 3 4 0.01 6\n7 8 9\n", 3},
        {"colour without its line end", "1 2 3 4 0.01 6", 1},
        {"number cut", "1 2 3 4 0.01 6\r\n1 2 3 4 0.01 65", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(Path("p.pnt"), c.content);
        int count = 0, live = 0, status = -1, line = -1;
        ReadParticleFile(Path("p.pnt"), count, live, status, line);
        EXPECT_EQ(status, StatusFileEndsEarly);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(live, 0);
    }
    std::string written;
    for (int p = 1; p <= 2; ++p) {
        for (double v : {1e-3 * p, -2e-4, 3e-3, 4e-4, 1e-3}) written += Real23(v) + ",";
        written += "65535,\r\n";
    }
    for (std::size_t cut = 1; cut <= 60; ++cut) {
        SCOPED_TRACE(cut);
        WriteAll(Path("p.pnt"), written.substr(0, written.size() - cut));
        int count = 0, live = 0, status = -1;
        ReadParticleFile(Path("p.pnt"), count, live, status);
        if (status == 0) {
            ASSERT_EQ(count, 2);
            EXPECT_EQ(ParticleInfo[2].MomentumDeviation, 1e-3);
            EXPECT_EQ(ParticleInfo[2].Colour, 65535);
        } else {
            EXPECT_EQ(count, 0);
        }
    }
}

// Words are no numbers, and a momentum deviation beyond the 0.04 of the particle dialog is refused: each with
// the line where it stands, nothing of the file kept, not even in the slots after the stored particles.
TEST_F(ParticleFilesTest, WordsAndDeviationsBeyondTheBoundAreRefusedWithTheirLine) {
    struct Case {
        const char* name;
        std::string content;
        int status, line;
    };
    const Case cases[] = {
        {"nan for every coordinate", "nan nan nan nan nan 65535\n", 1, 1},
        {"a word in the second particle", "1 2 3 4 0 6\r\n1 inf 3 4 0 6\r\n", 1, 2},
        {"a letter after a number", "1 2 3 4 0 6\n\n1 2 3x 4 0 6\n", 2, 3},
        {"dp/p of 0.5", "1 2 3 4 0.5 255\n", StatusMomentumOutOfRange, 1},
        {"dp/p just below -0.04", "1 2 3 4 0.04 255\n1 2 3 4 -0.0401 255\n", StatusMomentumOutOfRange, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(Path("p.pnt"), c.content);
        // What the slots after the stored particles held before: a refused file leaves it there.
        for (int k = 7; k <= 10; ++k) ParticleX[k] = ParticleZ[k] = 0.5 * k;
        ParticleInfo[4] = ParticleInfo[5] = TParticleInfo{0.03, 77};
        int count = 3, live = 2, status = -1, line = -1;
        ReadParticleFile(Path("p.pnt"), count, live, status, line);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(count, 3);
        EXPECT_EQ(live, 2);
        for (int k = 7; k <= 10; ++k) {
            EXPECT_EQ(ParticleX[k], 0.5 * k) << k;
            EXPECT_EQ(ParticleZ[k], 0.5 * k) << k;
        }
        for (int p = 4; p <= 5; ++p) {
            EXPECT_EQ(ParticleInfo[p].MomentumDeviation, 0.03) << p;
            EXPECT_EQ(ParticleInfo[p].Colour, 77) << p;
        }
    }
    int count = 0, live = 0;
    EXPECT_EQ(Read("1 2 3 4 0.04 255\n1 2 3 4 -0.04 255\n", count, live), 0) << "the bound itself is taken";
    EXPECT_EQ(count, 2);
}

// A particle or map file cut short by another program while it is mapped is refused as changed, whatever its
// lost pages made of its numbers.
TEST_F(ParticleFilesTest, AFileCutWhileItIsReadIsRefusedAsChanged) {
    static std::string cutPath;
    cutPath = Path("big.pnt");
    std::string big;
    while (big.size() < (std::size_t(1) << 18)) big += "1e-3 2e-4 3e-3 4e-4 1e-3 65535\r\n";
    for (bool map : {false, true}) {
        SCOPED_TRACE(map ? "map" : "particle");
        WriteAll(cutPath, big);
        const FileOpenedHook previous = SetFileOpenedHook([](const std::string& path) {
            if (path == cutPath) std::filesystem::resize_file(path, std::filesystem::file_size(path) / 3);
        });
        int count = 0, live = 0, status = -1;
        if (map) ReadMapFile(cutPath, count, live, 0.0, status);
        else ReadParticleFile(cutPath, count, live, status);
        SetFileOpenedHook(previous);
        EXPECT_EQ(status, StatusFileChanged);
        EXPECT_EQ(count, 0);
    }
}

TEST_F(ParticleFilesTest, NavyParticlesAreStoredAsLost) {
    ScreenColourBackground = 0xFFFFFF;
    int count = 0, live = 0;
    EXPECT_EQ(Read("1 2 3 4 0 8388608\n1 2 3 4 0 $800000\n1 2 3 4 0 8388609\n", count, live), 0);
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
    for (int k = 0; k < 10; ++k) ten += "1 2 3 4 0 6\n";
    const Case cases[] = {
        {"store full", ten, 9990, 618},
        {"store already full", "1 2 3 4 0 6\n", MaxParticles, 618},
        {"minus between digits", "1 2-3 3 4 5 6\n", 0, 2},
        {"lone exponent letter", "1 E 3 4 5 6\n", 0, 1},
        {"point in a colour", "1 2 3 4 0 6.5\n", 0, 2},
        {"number longer than its buffer", "1 2 " + std::string(40, '1') + " 4 0 6\n", 0, 33},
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
