// Every writer of a file the user keeps, on a disk that fills up at any point of the save: cut before the
// first byte, after one byte, halfway and one byte short of the whole file, the save reports a failure and
// the file it would have replaced is still the old one, byte for byte. A save without a limit then succeeds.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/KickFiles.h"
#include "core/LatticeFile.h"
#include "exchange/ExchangeFiles.h"
#include "exchange/WritData.h"
#include "exchange/WritMAD8.h"
#include "exchange/WritTr3D.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

std::string ReadAll(const std::string& path) {
    // Binary mode keeps line ends as they are, so the comparison is byte for byte. A file that
    // cannot be opened reads as an empty string and so differs from the old text.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The status of a writer that returns it through its second parameter.
template <class Writer, class... Args>
int Status(Writer write, const std::string& file, Args... args) {
    // Starts as a failure, so a writer that never sets its status is not taken for a success.
    // Default arguments are lost through a function pointer, which is why callers pass every
    // further argument.
    int status = -1;
    write(file, status, args...);
    return status;
}

class SaveFaultTest : public LatticorTest {
protected:
    void SetUp() override {
        LatticorTest::SetUp();
        // The process number keeps test processes that run at the same time out of each other's
        // directory.
        dir_ = std::filesystem::temp_directory_path() / ("latticor-savefault-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        int status = -1;
        ReadLatticeFile(std::string(LATTICOR_TEST_DATA) + "/../../examples/fodo-ring.lat", status, true);
        ASSERT_EQ(status, 0);
        SaveFormat = 4.0;
        for (int i = 1; i <= UnitCount; ++i) {
            // Row i uses the odd entry of its pair: unit 3 sets KickMemory[5] to 3e-4. With the
            // two values below, this gives the kick, momentum kick and misalignment writers
            // nonzero data.
            KickMemory[2 * i - 1] = 1e-4 * i;
            MomentumKickMemory[i] = 1e-3;
            MisalignX[i] = 2e-4;
        }
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

TEST_F(SaveFaultTest, ASaveCutAnywhereKeepsTheOldFileAndReportsTheFailure) {
    struct Case {
        const char* What;
        std::function<int(const std::string&)> Save;
    };
    // The braces clear every box, so only the two columns switched on next are exported.
    TExportBoxes columns{};
    columns[1] = columns[2] = true;
    // Each Save brings its writer to one form, 0 for success, and is called repeatedly, so it must
    // leave the global state as it found it.
    const Case cases[] = {
        {"lattice", [](const std::string& f) { return Status(WriteLatticeFile, f, false, 0); }},
        {"lattice 3.5",
         [](const std::string& f) {
             SaveFormat = 3.5;
             // The status is kept in s so that the format set in SetUp is back before the next
             // save, whether this one worked or not.
             const int s = Status(WriteLatticeFile, f, false, 0);
             SaveFormat = 4.0;
             return s;
         }},
        {"kick", [](const std::string& f) { return Status(WriteKickFile, f); }},
        {"momentum kick", [](const std::string& f) { return Status(WriteMomentumKickFile, f); }},
        {"misalignment", [](const std::string& f) { return Status(WriteMisalignFile, f); }},
        {"column export", [&](const std::string& f) { return WriteColumnFile(f, columns, ','); }},
        {"MAD-X", [](const std::string& f) {
             TMadxFileResult r;
             MADFile(false, "12:00:00", r);
             // The lines are built in memory first; a failure there becomes -1, and the size limit
             // bears on the save that follows.
             return r.Status != 0 ? -1 : SaveMadxFile(f, r.FileLines);
         }},
        {"TRACE-3D", [](const std::string& f) {
             TTrace3DFileResult r;
             Trace3DFile("12:00:00", r);
             return r.Status != 0 ? -1 : SaveLinesReplacing(f, r.FileLines);
         }},
    };
    const std::string old = "the file as it was before the save\n";
    for (const Case& c : cases) {
        const std::string path = (dir_ / "saved").string();
        std::filesystem::remove(path);
        // An unlimited save to a fresh path proves that the writer works and gives the full size
        // from which the cuts are taken.
        ASSERT_EQ(c.Save(path), 0) << c.What;
        const std::size_t size = ReadAll(path).size();
        // More than 2 bytes puts every cut below the full size: 1000 bytes would give 0, 1, 500
        // and 999.
        ASSERT_GT(size, 2u) << c.What;
        for (std::size_t limit : {std::size_t(0), std::size_t(1), size / 2, size - 1}) {
            { std::ofstream(path, std::ios::binary | std::ios::trunc) << old; }
            // Starts as a success, so the check below passes only on a failure the save itself
            // returned.
            int status = 0;
            {
                // The limit lasts for this block only, so the old text of the next round is
                // written in full.
                FileSizeLimit cut(limit);
                status = c.Save(path);
            }
            EXPECT_NE(status, 0) << c.What << " cut at " << limit << " of " << size << " bytes";
            EXPECT_EQ(ReadAll(path), old) << c.What << " cut at " << limit;
            EXPECT_FALSE(std::filesystem::exists(path + ".tmp")) << c.What;
        }
        EXPECT_EQ(c.Save(path), 0) << c.What;
        EXPECT_EQ(ReadAll(path).size(), size) << c.What;
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_)) ++files;
        // Counting the whole directory also finds leftovers under names other than ".tmp".
        EXPECT_EQ(files, 1u) << c.What << ": no partial file is left beside the saved one";
    }
}

}  // namespace
}  // namespace latticor::testing
