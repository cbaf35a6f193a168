// Kick, momentum-kick and misalignment files: round trips, exact head lines and every reader status.
#include "core/KickFiles.h"

#include <sys/mount.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "core/Globals.h"
#include "core/ShellServices.h"
#include "core/TextFileIO.h"

namespace latticor::testing {
namespace {

// Checks the text files that carry kicks, momentum kicks and misalignments between the global
// tables and disk. All three share a head of six lines, four of text, then a code and the unit
// count, followed by one value per line. Tests either write a file, clear the tables and read it
// back, or hand the reader a file built by hand and check the status and whether the tables
// changed. The kick reader also depends on which kind holds the kick memory, so that is set before
// reading. The fixture supplies a lattice of three drifts and the texts for the head.
class KickFilesTest : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        UnitCount = 3;
        for (int i = 1; i <= 3; ++i) UnitType[i] = "DRIFT";
        RunDate = "05-06-2026";
        LatticeName = "ring";
        TreatedAs = "ring";
        UserTitle = "kicks";
    }
};

// The last digit of the code names the kind: 0 quadrupole, 1 dipole, 2 skew. Memory that no kind
// holds is written as dipole kicks. The 8 values are two for each of the 3 units and two for the
// lattice exit.
TEST_F(KickFilesTest, KickCodeFollowsTheKindHoldingTheMemory) {
    struct Case {
        TKickKind kind;
        const char* code;
    };
    // Format 4.1: the lattice exit's kicks always follow the units.
    const Case cases[] = {{TKickKind::Dipole, "411"}, {TKickKind::Skew, "412"}, {TKickKind::Quad, "410"},
                          {TKickKind::None, "411"}};
    for (const Case& c : cases) {
        GiveKickMemoryTo(c.kind);
        int status = -1;
        WriteKickFile(Path("k.kck"), status);
        ASSERT_EQ(status, 0);
        const auto lines = Lines(ReadAll(Path("k.kck")));
        ASSERT_EQ(lines.size(), 6u + 8u);  // the head, units 1..3 and the lattice exit
        EXPECT_EQ(lines[4], c.code);
        EXPECT_EQ(lines[5], "3");
        EXPECT_EQ(lines[0], "05-06-2026");
    }
}

TEST_F(KickFilesTest, KickFileRoundTrip) {
    HoldKicksAs(TKickKind::Skew);
    // Dividing by 3 gives numbers without a short decimal form, so the round trip uses all the
    // digits the file keeps, and the alternating signs cover both forms of a number.
    for (int k = 1; k <= 6; ++k) KickMemory[k] = (k % 2 ? 1 : -1) * k * 1.0e-4 / 3.0;
    const auto before = KickMemory;
    int status = -1;
    WriteKickFile(Path("k.kck"), status);
    ASSERT_EQ(status, 0);
    // The first value follows the six head lines at index 6, so index 7 is the second one: -2 *
    // 1e-4 / 3.
    EXPECT_EQ(Lines(ReadAll(Path("k.kck")))[7], "-6.66666666666667E-0005");
    KickMemory.Fill(0.0);
    int code = 0;
    ReadKickFile(Path("k.kck"), status, code);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(code, 412);
    for (int k = 1; k <= 6; ++k) ExpectClose(KickMemory[k], before[k], 1e-14, 0.0, "15 digits in the file");
}

// Momentum kicks take one value per unit and misalignments five, hence 15 value lines for three
// units.
TEST_F(KickFilesTest, MomentumKickAndMisalignmentRoundTrips) {
    for (int i = 1; i <= 3; ++i) {
        MomentumKickMemory[i] = 1e-3 * i;
        MisalignX[i] = 1e-4 * i;
        MisalignZ[i] = -2e-4 * i;
        MisalignXAngle[i] = 3e-5 * i;
        MisalignZAngle[i] = -4e-5 * i;
        MisalignTilt[i] = 5e-3 * i;
    }
    int status = -1;
    WriteMomentumKickFile(Path("m.dpk"), status);
    ASSERT_EQ(status, 0);
    WriteMisalignFile(Path("m.mis"), status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(Lines(ReadAll(Path("m.dpk")))[4], "403");
    const auto mis = Lines(ReadAll(Path("m.mis")));
    EXPECT_EQ(mis[4], "4");
    EXPECT_EQ(mis.size(), 6u + 15u);
    // Copies taken before the tables are zeroed, so that the expected values do not depend on the
    // readers.
    const auto x = MisalignX, z = MisalignZ, xa = MisalignXAngle, za = MisalignZAngle, t = MisalignTilt;
    const auto dp = MomentumKickMemory;
    for (PosTable* tab : {&MisalignX, &MisalignZ, &MisalignXAngle, &MisalignZAngle, &MisalignTilt, &MomentumKickMemory})
        tab->Fill(0.0);
    int code = 0;
    ReadMomentumKickFile(Path("m.dpk"), status, code);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(code, 403);
    ReadMisalignFile(Path("m.mis"), status);
    EXPECT_EQ(status, 0);
    for (int i = 1; i <= 3; ++i) {
        ExpectClose(MomentumKickMemory[i], dp[i], 1e-14, 0.0, "file digits");
        ExpectClose(MisalignX[i], x[i], 1e-14, 0.0, "file digits");
        ExpectClose(MisalignZ[i], z[i], 1e-14, 0.0, "file digits");
        ExpectClose(MisalignXAngle[i], xa[i], 1e-14, 0.0, "file digits");
        ExpectClose(MisalignZAngle[i], za[i], 1e-14, 0.0, "file digits");
        ExpectClose(MisalignTilt[i], t[i], 1e-14, 0.0, "file digits");
    }
}

std::string KickFile(const std::string& code, const std::string& n, const std::vector<std::string>& values) {
    std::string s = "d\nl\nt\nu\n" + code + "\n" + n + "\n";
    for (const auto& v : values) s += v + "\n";
    return s;
}

TEST_F(KickFilesTest, LatticeExitKicksAreKeptAndOlderFilesHoldNoneThere) {
    HoldKicksAs(TKickKind::Quad);
    // The exit pair follows the units' pairs: with 3 units, entries 2 * 3 + 1 = 7 and 2 * 3 + 2 =
    // 8.
    KickMemory[7] = 2.5e-4;
    KickMemory[8] = -1.5e-4;
    int status = -1;
    WriteKickFile(Path("k.kck"), status);
    ASSERT_EQ(status, 0);
    const auto lines = Lines(ReadAll(Path("k.kck")));
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[12], " 2.50000000000000E-0004");
    EXPECT_EQ(lines[13], "-1.50000000000000E-0004");
    const std::vector<std::string> six = {"1e-3", "2e-3", "3e-3", "4e-3", "5e-3", "6e-3"};
    struct Case {
        std::string name, content;
        double exitX, exitZ;
    };
    std::vector<std::string> eight = six;
    eight.insert(eight.end(), {"7e-3", "-8e-3"});
    const Case cases[] = {
        {"a file that keeps the exit", ReadAll(Path("k.kck")), 2.5e-4, -1.5e-4},
        // Written before the exit was kept: the set read before leaves nothing at the exit.
        {"an older file ending after unit N", KickFile("400", "3", six), 0.0, 0.0},
        {"an older file with blank lines at its end", KickFile("400", "3", six) + "\r\n  \r\n", 0.0, 0.0},
        // Written with the exit while the files were still of format 4.0.
        {"an older file that keeps the exit", KickFile("400", "3", eight), 7e-3, -8e-3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 9.0 tells an exit set to zero by the reader from one it never touched; entry 9 must
        // keep it in each case.
        KickMemory.Fill(9.0);
        WriteAll(Path("x.kck"), c.content);
        int code = 0;
        ReadKickFile(Path("x.kck"), status, code);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(KickMemory[7], c.exitX);
        EXPECT_EQ(KickMemory[8], c.exitZ);
        EXPECT_EQ(KickMemory[9], 9.0) << "nothing beyond the exit";
    }
}

// Status -6 means the wrong kind of file, -5 another unit count and 1001 a newer format, whose
// values are still taken over. The count is checked ahead of the values: the file for 4 units
// holds only six of them and still gives -5. Code 411 needs the exit pair, so six or seven values
// end too early, while code 400 may stop after unit N.
TEST_F(KickFilesTest, KickReaderStatuses) {
    const std::vector<std::string> six = {"1e-3", "2e-3", "3e-3", "4e-3", "5e-3", "6e-3"};
    std::vector<std::string> seven = six, eight = six;
    seven.push_back("7e-3");
    eight.insert(eight.end(), {"0", "0"});
    struct Case {
        std::string name, content;
        TKickKind kind;
        int status;
        bool changed;
    };
    const Case cases[] = {
        {"dipole file while quadrupole kicks are edited", KickFile("401", "3", six), TKickKind::Quad, -6, false},
        {"lattice of another size", KickFile("401", "4", six), TKickKind::Dipole, -5, false},
        {"newer format", KickFile("421", "3", eight), TKickKind::Dipole, 1001, true},
        {"format 4.1 cut before the exit", KickFile("411", "3", six), TKickKind::Dipole, StatusFileEndsEarly, false},
        {"format 4.1 cut inside the exit", KickFile("411", "3", seven), TKickKind::Dipole, StatusFileEndsEarly,
         false},
        {"momentum-kick file", KickFile("403", "3", six), TKickKind::Dipole, -6, false},
        {"misalignment file", KickFile("4", "3", six), TKickKind::Dipole, -6, false},
        {"malformed number", KickFile("401", "3", {"1e-3", "2e-3", "3e-3x", "4", "5", "6"}), TKickKind::Dipole, 106,
         false},
        {"file ends early", KickFile("401", "3", {"1e-3", "2e-3"}), TKickKind::Dipole, StatusFileEndsEarly, false},
        {"bad head", KickFile("40a", "3", six), TKickKind::Dipole, 106, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GiveKickMemoryTo(c.kind);
        KickMemory.Fill(9.0);
        WriteAll(Path("x.kck"), c.content);
        int status = -2, code = 0;
        ReadKickFile(Path("x.kck"), status, code);
        EXPECT_EQ(status, c.status);
        // The malformed and shortened files begin with good values, yet entry 1 must still be 9.0.
        // The reader therefore may not store anything before the whole set has been read.
        EXPECT_EQ(KickMemory[1] != 9.0, c.changed);
        EXPECT_EQ(KickMemory[7], c.changed ? 0.0 : 9.0) << "a file read holds no exit kicks; a refused one, no change";
    }
    int status = 0, code = 0;
    ReadKickFile(Path("none.kck"), status, code);
    EXPECT_EQ(status, ENOENT);
    // A refusal names the line where reading stopped.
    GiveKickMemoryTo(TKickKind::Dipole);
    int line = 0;
    WriteAll(Path("x.kck"), KickFile("411", "3", {"1e-3", "2e-3", "3e-3x", "4", "5", "6", "0", "0"}));
    ReadKickFile(Path("x.kck"), status, code, line);
    EXPECT_EQ(status, IoInvalidNumber);
    EXPECT_EQ(line, 9);
    WriteAll(Path("x.kck"), KickFile("411", "3", six));
    ReadKickFile(Path("x.kck"), status, code, line);
    EXPECT_EQ(status, StatusFileEndsEarly);
    EXPECT_EQ(line, 12) << "its last line";
    // Fifteen complete values are enough, so the x after them goes unnoticed.
    WriteAll(Path("x.mis"), KickFile("4", "3", std::vector<std::string>(15, "0.5")) + "x");
    ReadMisalignFile(Path("x.mis"), status, line);
    EXPECT_EQ(status, 0) << "what follows the values is not read";
    WriteAll(Path("x.mis"), KickFile("4", "3", std::vector<std::string>(14, "0.5")) + "0.5");
    ReadMisalignFile(Path("x.mis"), status, line);
    EXPECT_EQ(status, StatusLastLineOpen);
    EXPECT_EQ(line, 21);
}

// The same rules hold for the two other readers: a foreign code gives -6 and a wrong count -5,
// with the table unchanged, while a newer format gives 1001 and its values are used. The
// misalignment code is a single digit, so 400 is refused although it starts with a 4.
TEST_F(KickFilesTest, MomentumKickAndMisalignmentReaderStatuses) {
    int status = 0, code = 0;
    MomentumKickMemory.Fill(9.0);
    WriteAll(Path("x.dpk"), KickFile("401", "3", {"1", "2", "3", "4", "5", "6"}));
    ReadMomentumKickFile(Path("x.dpk"), status, code);
    EXPECT_EQ(status, -6) << "a kick file is not a momentum-kick file";
    WriteAll(Path("x.dpk"), KickFile("403", "2", {"1", "2"}));
    ReadMomentumKickFile(Path("x.dpk"), status, code);
    EXPECT_EQ(status, -5);
    EXPECT_EQ(MomentumKickMemory[1], 9.0);
    WriteAll(Path("x.dpk"), KickFile("503", "3", {"1", "2", "3"}));
    ReadMomentumKickFile(Path("x.dpk"), status, code);
    EXPECT_EQ(status, 1001);
    EXPECT_EQ(MomentumKickMemory[3], 3.0);

    MisalignTilt.Fill(9.0);
    const std::vector<std::string> fifteen(15, "0.5");
    WriteAll(Path("x.mis"), KickFile("400", "3", fifteen));
    ReadMisalignFile(Path("x.mis"), status);
    EXPECT_EQ(status, -6) << "a kick file is not a misalignment file";
    WriteAll(Path("x.mis"), KickFile("4", "1", fifteen));
    ReadMisalignFile(Path("x.mis"), status);
    EXPECT_EQ(status, -5);
    EXPECT_EQ(MisalignTilt[1], 9.0);
    WriteAll(Path("x.mis"), KickFile("5", "3", fifteen));
    ReadMisalignFile(Path("x.mis"), status);
    EXPECT_EQ(status, 1001);
    EXPECT_EQ(MisalignTilt[3], 0.5);
    // Here the fourteenth value has its line end and the fifteenth is absent, which is reported as
    // an early end and not as an open last line.
    WriteAll(Path("x.mis"), KickFile("4", "3", std::vector<std::string>(14, "0.5")));
    ReadMisalignFile(Path("x.mis"), status);
    EXPECT_EQ(status, StatusFileEndsEarly);
}

// A lattice file carries the codes 400 to 403 after its head, as kick and momentum-kick files do: opened as one of
// them, it is refused by its kind and the memory keeps what it held, instead of taking the unit records' numbers.
TEST_F(KickFilesTest, ALatticeFileIsRefusedByItsKindAndLeavesTheMemoryAsItWas) {
    // A lattice file of the program's own, its code and unit count set to those of the kick files here.
    std::vector<std::string> lines;
    {
        std::ifstream in(DataPath("format33.lat"), std::ios::binary);
        // The carriage return is cut off because the text is put together again below with full
        // line ends.
        for (std::string l; std::getline(in, l);) lines.push_back(l.substr(0, l.find('\r')));
    }
    ASSERT_GT(lines.size(), 6u + 3u);
    // With the count equal to UnitCount, a refusal cannot come from the size check.
    lines[5] = "3";
    int status = 0;
    const struct {
        const char* code;
        TKickKind kind;  // the kick kind edited, None for the momentum kicks
    } cases[] = {{"400", TKickKind::Quad}, {"401", TKickKind::Dipole}, {"402", TKickKind::Skew},
                 {"403", TKickKind::None}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        lines[4] = c.code;
        std::string text;
        for (const std::string& l : lines) text += l + "\r\n";
        WriteAll(Path("as-kicks.lat"), text);
        // The edited kind matches the code, so neither the code nor the count gives a reason to
        // refuse; only the rest of the content can tell the lattice file apart.
        GiveKickMemoryTo(c.kind);
        KickMemory.Fill(9.0);
        MomentumKickMemory.Fill(9.0);
        int code = 0;
        status = 0;
        if (c.kind != TKickKind::None) {
            ReadKickFile(Path("as-kicks.lat"), status, code);
        } else {
            ReadMomentumKickFile(Path("as-kicks.lat"), status, code);
        }
        EXPECT_EQ(status, StatusKindMismatch);
        // Both memories are checked in each case, whichever reader ran, so a value stored in the
        // wrong table would show as well.
        for (int i = 1; i <= 2 * UnitCount; ++i) EXPECT_EQ(KickMemory[i], 9.0) << i;
        for (int i = 1; i <= UnitCount; ++i) EXPECT_EQ(MomentumKickMemory[i], 9.0) << i;
    }
}

// A disk of its own, 16 kB of memory, filled up; empty when it cannot be made (not the system's user).
class FullDisk {
public:
    // Mounting needs system rights, so a failure is no error here: the constructor returns early,
    // Mounted stays false and the caller must ask before using the directory. Otherwise a filler
    // file takes up the space and stays there until the disk is unmounted.
    explicit FullDisk(const std::string& dir) : dir_(dir) {
        std::filesystem::create_directories(dir_);
        if (::mount("latticor-full", dir_.c_str(), "tmpfs", 0, "size=16k") != 0) return;
        mounted_ = true;
        std::ofstream filler(dir_ + "/filler", std::ios::binary);
        const std::string block(512, 'f');
        // Flushing each block makes a failed write show at once instead of staying in the stream's
        // buffer. The loop ends at the first failure; 1000 blocks of 512 bytes are far more than
        // 16 kB, so the bound only guards against running on.
        for (int k = 0; k < 1000 && filler.write(block.data(), 512) && filler.flush(); ++k) {
        }
    }
    // Unmounts only what this object mounted. The detaching form takes the disk out of the
    // directory tree at once, even if a file on it is still open.
    ~FullDisk() {
        if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }

private:
    std::string dir_;
    bool mounted_ = false;
};

// Every save of the kick family and of the lattice to a full disk names the reason as the other writers do, and
// leaves no file behind.
TEST_F(KickFilesTest, ASaveToAFullDiskSaysNoSpaceLeft) {
    // Being local to the test body, the disk is unmounted before the fixture's teardown runs.
    const FullDisk disk(Path("full"));
    if (!disk.Mounted()) GTEST_SKIP() << "no disk of its own can be made here";
    // The table calls each writer with a path and a status. WriteLatticeFile takes two more
    // arguments, so a lambda supplies them; it must capture nothing to convert to the plain
    // function pointer.
    const struct {
        const char* name;
        void (*write)(const std::string&, int&);
    } writers[] = {{"kick", &WriteKickFile},
                   {"momentum kick", &WriteMomentumKickFile},
                   {"misalignment", &WriteMisalignFile},
                   {"lattice", [](const std::string& p, int& s) { WriteLatticeFile(p, s, false, 0); }}};
    for (const auto& w : writers) {
        SCOPED_TRACE(w.name);
        // The writers share one path, so a file left by one would also be seen in the check of the
        // next.
        const std::string file = Path("full/saved");
        int status = 0;
        w.write(file, status);
        EXPECT_EQ(status, ENOSPC);
        EXPECT_EQ(ErrorCodeText(status), "No space left on device.");
        EXPECT_FALSE(std::filesystem::exists(file));
    }
}

}  // namespace
}  // namespace latticor::testing
