// Kick, momentum-kick and misalignment files: round trips, exact head lines and every reader status.
#include "core/KickFiles.h"

#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "core/Globals.h"

namespace latticor::testing {
namespace {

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

TEST_F(KickFilesTest, KickCodeFollowsTheKindBeingEditedWithQuadrupolesFirst) {
    struct Case {
        bool dipole, quad, skew;
        const char* code;
    };
    const Case cases[] = {{true, false, false, "401"}, {false, false, true, "402"}, {false, true, true, "400"},
                          {false, false, false, "401"}};
    for (const Case& c : cases) {
        StatusFlags[DipoleKicksSet] = c.dipole;
        StatusFlags[QuadKicksSet] = c.quad;
        StatusFlags[SkewKicksSet] = c.skew;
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
    StatusFlags[SkewKicksSet] = true;
    for (int k = 1; k <= 6; ++k) KickMemory[k] = (k % 2 ? 1 : -1) * k * 1.0e-4 / 3.0;
    const auto before = KickMemory;
    int status = -1;
    WriteKickFile(Path("k.kck"), status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(Lines(ReadAll(Path("k.kck")))[7], "-6.66666666666667E-0005");
    KickMemory.Fill(0.0);
    int code = 0;
    ReadKickFile(Path("k.kck"), status, code);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(code, 402);
    for (int k = 1; k <= 6; ++k) ExpectClose(KickMemory[k], before[k], 1e-14, 0.0, "15 digits in the file");
}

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

TEST_F(KickFilesTest, LatticeExitKicksAreKeptAndOlderFilesReadAsBefore) {
    StatusFlags[QuadKicksSet] = true;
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
    const Case cases[] = {
        {"a file that keeps the exit", ReadAll(Path("k.kck")), 2.5e-4, -1.5e-4},
        {"an older file ending after unit N", KickFile("400", "3", six), 9.0, 9.0},
        {"an older file with blank lines at its end", KickFile("400", "3", six) + "\r\n  \r\n", 9.0, 9.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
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

TEST_F(KickFilesTest, KickReaderStatuses) {
    const std::vector<std::string> six = {"1e-3", "2e-3", "3e-3", "4e-3", "5e-3", "6e-3"};
    struct Case {
        std::string name, content;
        bool dipole, quad;
        int status;
        bool changed;
    };
    const Case cases[] = {
        {"dipole file while quadrupole kicks are edited", KickFile("401", "3", six), false, true, -6, false},
        {"lattice of another size", KickFile("401", "4", six), true, false, -5, false},
        {"newer format", KickFile("411", "3", six), true, false, 1001, true},
        {"momentum-kick file", KickFile("403", "3", six), true, true, -6, false},
        {"misalignment file", KickFile("4", "3", six), true, true, -6, false},
        {"malformed number", KickFile("401", "3", {"1e-3", "2e-3", "3e-3x", "4", "5", "6"}), true, false, 106, true},
        {"file ends early", KickFile("401", "3", {"1e-3", "2e-3"}), true, false, 100, true},
        {"bad head", KickFile("40a", "3", six), true, false, 106, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KickMemory.Fill(9.0);
        StatusFlags[DipoleKicksSet] = c.dipole;
        StatusFlags[QuadKicksSet] = c.quad;
        WriteAll(Path("x.kck"), c.content);
        int status = -2, code = 0;
        ReadKickFile(Path("x.kck"), status, code);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(KickMemory[1] != 9.0, c.changed);
        EXPECT_EQ(KickMemory[7], 9.0);
    }
    int status = 0, code = 0;
    ReadKickFile(Path("none.kck"), status, code);
    EXPECT_EQ(status, ENOENT);
}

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
    WriteAll(Path("x.mis"), KickFile("4", "3", std::vector<std::string>(14, "0.5")));
    ReadMisalignFile(Path("x.mis"), status);
    EXPECT_EQ(status, 100);
}

}  // namespace
}  // namespace latticor::testing
