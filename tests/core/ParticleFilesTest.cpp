// Particle and map file readers: separators, incomplete groups, lost particles, store limits and bad tokens.
#include "core/ParticleFiles.h"

#include <filesystem>
#include <string>

#include "FileTestSupport.h"
#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/ShellServices.h"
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

// A file that ends inside a particle's group has been cut short, one that ends inside a number has a last line
// without its line end: each is refused with the line where it ends, nothing of it kept. The written form cut
// at each of its last 60 bytes is refused or read whole, never read with other values.
TEST_F(ParticleFilesTest, AFileEndingInsideANumberOrAGroupIsRefusedAsCutShort) {
    struct Case {
        const char* name;
        std::string content;
        int status, line;
    };
    const Case cases[] = {
        {"incomplete group", "1 2 3 4 0.01 6\n7 8 9\n", StatusFileEndsEarly, 3},
        {"colour without its line end", "1 2 3 4 0.01 6", StatusLastLineOpen, 1},
        {"number cut", "1 2 3 4 0.01 6\r\n1 2 3 4 0.01 65", StatusLastLineOpen, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(Path("p.pnt"), c.content);
        int count = 0, live = 0, status = -1, line = -1;
        ReadParticleFile(Path("p.pnt"), count, live, status, line);
        EXPECT_EQ(status, c.status);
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

// Words are no numbers, and a particle that is not lost needs a momentum: each is refused with the line where
// it stands, nothing of the file kept, not even in the slots after the stored particles.
TEST_F(ParticleFilesTest, WordsAndParticlesWithoutMomentumAreRefusedWithTheirLine) {
    struct Case {
        const char* name;
        std::string content;
        int status, line;
    };
    const Case cases[] = {
        {"nan for every coordinate", "nan nan nan nan nan 65535\n", 1, 1},
        {"a word in the second particle", "1 2 3 4 0 6\r\n1 inf 3 4 0 6\r\n", 1, 2},
        {"a letter after a number", "1 2 3 4 0 6\n\n1 2 3x 4 0 6\n", 2, 3},
        {"dp/p of -1", "1 2 3 4 0.5 255\n1 2 3 4 -1 255\n", StatusNoMomentum, 2},
        {"dp/p below -1 on the line before the colour", "1 2 3 4 -1.5\n255\n", StatusNoMomentum, 1},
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
    // Tracking with a ramp or injection takes particles beyond the 0.04 of the particle dialog, and a lost
    // particle keeps any deviation it had.
    int count = 0, live = 0;
    EXPECT_EQ(Read("1 2 3 4 0.0401 255\n1 2 3 4 -0.25 255\n1 2 3 4 12.5 255\n1 2 3 4 -3 8388608\n", count, live), 0);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(live, 3);
    EXPECT_EQ(ParticleInfo[1].MomentumDeviation, 0.0401);
    EXPECT_EQ(ParticleInfo[3].MomentumDeviation, 12.5);
    EXPECT_EQ(ParticleInfo[4].MomentumDeviation, -3.0);
}

// The files the program writes give their count on their first line: such a file cut anywhere, at a line end
// too, is refused with the line where it ends, and one with more than its count is refused as edited. Every
// cut of a written particle and map file is refused or read whole.
TEST_F(ParticleFilesTest, AFileWithItsCountIsRefusedWhenCutAnywhere) {
    const std::string particle = ParticleFileHeadLine(2) + "\r\n1,2,3,4,0.5,255,\r\n5,6,7,8,-0.5,65280,\r\n";
    std::string map = MapFileHeadLine(2) + "\r\n";
    for (int k = 1; k <= 2; ++k) map += std::to_string(k) + ",2,3,4,5,6,7,8,9,10,\r\n";
    struct Case {
        const char* name;
        bool map;
        std::string content;
        int status, line;
    };
    const Case cases[] = {
        {"cut after the first particle", false, particle.substr(0, particle.find("5,6")), StatusFileEndsEarly, 3},
        {"cut after the head", false, ParticleFileHeadLine(2) + "\r\n", StatusFileEndsEarly, 2},
        {"head without its line end", false, ParticleFileHeadLine(0), StatusLastLineOpen, 1},
        {"a head without its count", false, "# Particles :\r\n1,2,3,4,0,255,\r\n", IoInvalidNumber, 1},
        {"a count above the store", false, "# Particles 10001:\r\n", StatusPointCountOutOfRange, 1},
        {"a count far above the store", true, "# Map points 99999999999999999999999:\r\n", StatusPointCountOutOfRange,
         1},
        {"a count below 0", false, "# Particles -1:\r\n", StatusPointCountOutOfRange, 1},
        {"a map count below 0", true, "# Map points -20:\r\n", StatusPointCountOutOfRange, 1},
        {"one particle more", false, particle + "1,2,3,4,0,255,\r\n", StatusMorePoints, 4},
        {"map cut after a point", true, map.substr(0, map.find("2,2,3")), StatusFileEndsEarly, 3},
        {"map point more", true, map + "3,2,3,4,5,6,7,8,9,10,\r\n", StatusMorePoints, 4},
        {"a particle head in a map file", true, particle, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(Path("f"), c.content);
        int count = 1, live = 1, status = -1, line = -1;
        if (c.map) ReadMapFile(Path("f"), count, live, 0.0, status, line);
        else ReadParticleFile(Path("f"), count, live, status, line);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(live, 1);
    }
    for (const bool isMap : {false, true}) {
        const std::string& whole = isMap ? map : particle;
        for (std::size_t cut = 1; cut < whole.size(); ++cut) {
            SCOPED_TRACE(std::string(isMap ? "map" : "particle") + " cut to " + std::to_string(cut));
            WriteAll(Path("f"), whole.substr(0, cut));
            int count = 0, live = 0, status = -1;
            if (isMap) ReadMapFile(Path("f"), count, live, 0.0, status);
            else ReadParticleFile(Path("f"), count, live, status);
            // Only the line end after the last number's comma may go: the file still holds all it gave.
            if (status == 0) {
                EXPECT_GE(cut, whole.size() - 2);
                EXPECT_EQ(count, 2);
                EXPECT_EQ(ParticleZ[4], isMap ? 4.0 : 8.0);
            } else {
                EXPECT_EQ(count, 0);
            }
        }
        WriteAll(Path("f"), whole);
        int count = 0, live = 0, status = -1;
        if (isMap) ReadMapFile(Path("f"), count, live, 0.0, status);
        else ReadParticleFile(Path("f"), count, live, status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(count, 2);
    }
}

// The count line is a comment to readers of plain columns: it begins with "#", and the columns below it are numbers
// only. Files of earlier versions, whose count line has no "# ", read as before, and a count beyond the store has
// its own reason.
TEST_F(ParticleFilesTest, TheCountLineIsACommentAndEarlierFilesReadAsBefore) {
    for (const std::string& head : {ParticleFileHeadLine(2), MapFileHeadLine(2)}) {
        EXPECT_TRUE(head.starts_with("# ")) << head;
        EXPECT_NE(head.find(" 2: "), std::string::npos) << head;
    }
    const struct {
        const char* what;
        std::string text;
        bool map;
    } earlier[] = {
        {"particles", "Particles 2: x [m], x' [rad], z [m], z' [rad], dp/p, colour (RGB)\r\n1,2,3,4,0.5,255,\r\n"
                      "5,6,7,8,-0.5,65280,\r\n", false},
        {"map points", "Map points 2: x [m]\r\n1,2,3,4,5,6,7,8,9,10,\r\n1,2,3,8,5,6,7,8,9,10,\r\n", true},
    };
    for (const auto& e : earlier) {
        SCOPED_TRACE(e.what);
        WriteAll(Path("f"), e.text);
        int count = 0, live = 0, status = -1;
        if (e.map) ReadMapFile(Path("f"), count, live, 0.0, status);
        else ReadParticleFile(Path("f"), count, live, status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(count, 2);
        EXPECT_EQ(ParticleZ[4], 8.0);
        WriteAll(Path("f"), e.text.substr(0, e.text.rfind("\r\n", e.text.size() - 3) + 2));
        if (e.map) ReadMapFile(Path("f"), count, live, 0.0, status);
        else ReadParticleFile(Path("f"), count, live, status);
        EXPECT_EQ(status, StatusFileEndsEarly) << "their count holds as well";
    }
    EXPECT_NE(ErrorCodeText(StatusPointCountOutOfRange), ErrorCodeText(IoInvalidNumber));
    EXPECT_NE(ErrorCodeText(StatusPointCountOutOfRange), ErrorCodeText(-12345)) << "a reason of its own";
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
        {"one more than the store holds", ten, 9991, 618},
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
    EXPECT_EQ(Read(ten, count, live), 0) << "ten fill the store";
    EXPECT_EQ(count, MaxParticles);
    int status = 0;
    ReadParticleFile(Path("none.pnt"), count, live, status);
    EXPECT_EQ(status, ENOENT);
}

}  // namespace
}  // namespace latticor::testing
