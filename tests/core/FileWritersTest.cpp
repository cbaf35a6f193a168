// The writers of the program's own files on a disk that fills up: the old file stays whole, the failure is
// reported as the write-error status, and a successful save keeps the old file's permissions.
#include <sys/stat.h>

#include <functional>
#include <string>

#include "FileTestSupport.h"
#include "core/Globals.h"
#include "core/KickFiles.h"
#include "core/LatticeFile.h"
#include "core/TextFileIO.h"

namespace latticor::testing {
namespace {

class FileWritersTest : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        SaveFormat = 4.0;
        UnitCount = 40;
        for (int i = 1; i <= 40; ++i) {
            UnitName[i] = "D" + std::to_string(i);
            UnitType[i] = "DRIFT";
            UnitLength[i] = 0.5;
        }
    }
};

TEST_F(FileWritersTest, AFailedWriteKeepsTheOldFileAndReportsIt) {
    struct Case {
        const char* What;
        const char* File;
        std::function<void(const std::string&, int&)> Write;
    };
    const Case cases[] = {
        {"lattice", "a.lat", [](const std::string& f, int& s) { WriteLatticeFile(f, s, false, 0); }},
        {"kick", "a.kck", WriteKickFile},
        {"momentum kick", "a.dpk", WriteMomentumKickFile},
        {"misalignment", "a.mis", WriteMisalignFile},
    };
    for (const Case& c : cases) {
        const std::string p = Path(c.File);
        WriteAll(p, "old");
        chmod(p.c_str(), 0640);
        int status = -1;
        {
            FileSizeLimit limit(100);
            c.Write(p, status);
        }
        EXPECT_EQ(status, IoWriteError) << c.What;
        EXPECT_EQ(ReadAll(p), "old") << c.What;
        c.Write(p, status);
        EXPECT_EQ(status, 0) << c.What;
        EXPECT_GT(ReadAll(p).size(), 100u) << c.What;
        struct stat st {};
        stat(p.c_str(), &st);
        EXPECT_EQ(st.st_mode & 0777, 0640u) << c.What;
    }
    int status = -1;
    WriteLatticeFile(Path("missing/a.lat"), status, false, 0);
    EXPECT_NE(status, 0) << "a file that cannot be made is a failure too";
}

}  // namespace
}  // namespace latticor::testing
