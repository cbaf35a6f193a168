// A UTF-8 byte-order mark at the start of a file, as editors of other systems write one, is nothing to every
// reader of the core: the file reads as it does without it.
#include <functional>
#include <string>

#include "FileTestSupport.h"
#include "core/Globals.h"
#include "core/KickFiles.h"
#include "core/KickMemoryKind.h"
#include "core/LatticeFile.h"
#include "core/ParticleFiles.h"
#include "core/Reset.h"
#include "platform/Strings.h"

namespace latticor::testing {
namespace {

class ByteOrderMarkTest : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        SaveFormat = 4.0;
        RunDate = "24/12/2023";
        for (int i = 1; i <= 3; ++i) {
            UnitName[i] = "D" + std::to_string(i);
            UnitType[i] = "DRIFT";
            UnitLength[i] = 0.5 * i;
        }
        UnitCount = 3;
    }
    // The file written by write, with the mark in front of it.
    std::string Marked(const std::string& name, const std::function<void(const std::string&, int&)>& write) {
        int status = -1;
        write(Path(name), status);
        EXPECT_EQ(status, 0) << name;
        WriteAll(Path(name), std::string(Utf8ByteOrderMark) + ReadAll(Path(name)));
        return Path(name);
    }
};

TEST_F(ByteOrderMarkTest, EveryReaderTakesTheMarkAsNothing) {
    // The lattice file: its first line, the date, is read whole and without the mark.
    const std::string lattice = Marked("a.lat", [](const std::string& f, int& s) { WriteLatticeFile(f, s, false, 0); });
    ResetLatticeData(0, false);
    int status = -1;
    ReadLatticeFile(lattice, status, false);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(RunDate.str(), "24/12/2023");
    EXPECT_EQ(UnitCount, 3);
    EXPECT_EQ(UnitLength[3], 1.5);
    ImportLatticeFile(lattice, status, 4, false);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(CountUnits(), 6);

    // The kick, momentum-kick and misalignment files.
    UnitCount = 3;
    GiveKickMemoryTo(TKickKind::Dipole);
    KickMemory[3] = 2e-4;
    MomentumKickMemory[2] = 1e-3;
    MisalignTilt[1] = 0.01;
    const std::string kicks = Marked("a.kck", WriteKickFile), dpk = Marked("a.dpk", WriteMomentumKickFile),
                      mis = Marked("a.mis", WriteMisalignFile);
    KickMemory[3] = MomentumKickMemory[2] = MisalignTilt[1] = 0;
    int kind = 0;
    ReadKickFile(kicks, status, kind);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(KickMemory[3], 2e-4);
    ReadMomentumKickFile(dpk, status, kind);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(MomentumKickMemory[2], 1e-3);
    ReadMisalignFile(mis, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(MisalignTilt[1], 0.01);

    // Particle and map files, with and without the count of the program's own.
    const std::string mark(Utf8ByteOrderMark);
    const struct {
        const char* what;
        std::string text;
        bool map;
    } points[] = {
        {"particles from elsewhere", mark + "1e-3,2e-4,3e-3,4e-4,0.001,255\r\n", false},
        {"the program's particles", mark + ParticleFileHeadLine(1) + "\r\n1e-3,2e-4,3e-3,4e-4,0.001,255,\r\n", false},
        {"map points from elsewhere", mark + "1e-3 2e-4 3e-3 4e-4 0 0 0 0 0 0\n", true},
    };
    for (const auto& p : points) {
        SCOPED_TRACE(p.what);
        WriteAll(Path("p"), p.text);
        int count = 0, live = 0, line = -1;
        if (p.map) ReadMapFile(Path("p"), count, live, 0.0, status, line);
        else ReadParticleFile(Path("p"), count, live, status, line);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(ParticleX[1], 1e-3);
        EXPECT_EQ(ParticleZ[2], 4e-4);
    }
}

}  // namespace
}  // namespace latticor::testing
