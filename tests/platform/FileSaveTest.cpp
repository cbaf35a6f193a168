// The atomic file save and the writers of the layer that go through it: the new content replaces the old only
// when it was written whole, the old file keeps its permissions, a read-only file is kept, and a failure is
// reported; and the readers of the layer, which read regular files only.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Canvas.h"
#include "platform/Controls.h"
#include "platform/FileAccess.h"
#include "platform/FileSave.h"
#include "platform/Forms.h"
#include "platform/IniFile.h"
#include "platform/Strings.h"
#include "support/TestSupport.h"

namespace latticor {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteAll(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

unsigned ModeOf(const fs::path& p) {
    struct stat st {};
    stat(p.c_str(), &st);
    return st.st_mode & 07777;
}

// The names in dir, so that a test sees that no new file was left behind.
std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(dir)) v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

class FileSaveTest : public testing::LatticorTest {
protected:
    void SetUp() override {
        LatticorTest::SetUp();
        char templ[] = "/tmp/latticor-save-XXXXXX";
        dir_ = mkdtemp(templ);
        oldMask_ = umask(022);
    }
    void TearDown() override {
        umask(oldMask_);
        fs::remove_all(dir_);
    }
    fs::path dir_;
    mode_t oldMask_ = 022;
};

TEST_F(FileSaveTest, ReplacesTheFileAndKeepsItsPermissions) {
    const fs::path fresh = dir_ / "new.lat", old = dir_ / "old.lat";
    ASSERT_EQ(SaveFileReplacing(fresh.string(), "first\r\n"), 0);
    EXPECT_EQ(ReadAll(fresh), "first\r\n");
    EXPECT_EQ(ModeOf(fresh), 0644u) << "a new file gets the permissions of an ordinary creation";

    WriteAll(old, "old content");
    chmod(old.c_str(), 0640);
    ASSERT_EQ(SaveFileReplacing(old.string(), "new content"), 0);
    EXPECT_EQ(ReadAll(old), "new content");
    EXPECT_EQ(ModeOf(old), 0640u) << "the old file's permissions stay";
    EXPECT_EQ(Names(dir_), (std::vector<std::string>{"new.lat", "old.lat"})) << "no file left beside them";

    // Saving through a symbolic link writes the file it points to and keeps the link.
    const fs::path link = dir_ / "link.lat";
    fs::create_symlink(old, link);
    ASSERT_EQ(SaveFileReplacing(link.string(), "through the link"), 0);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadAll(old), "through the link");
}

TEST_F(FileSaveTest, AFailedSaveLeavesTheOldFileAndSaysWhy) {
    const fs::path target = dir_ / "keep.lat";
    WriteAll(target, "old content");
    {
        testing::FileSizeLimit limit(64);  // the disk is full after 64 bytes
        bool duringWrite = false;
        EXPECT_EQ(SaveFileReplacing(target.string(), std::string(1000, 'x'), &duringWrite), EFBIG);
        EXPECT_TRUE(duringWrite);
    }
    EXPECT_EQ(ReadAll(target), "old content");
    EXPECT_EQ(Names(dir_), std::vector<std::string>{"keep.lat"}) << "the half-written file is removed";

    // A target that cannot be replaced (a directory) fails at the rename.
    const fs::path busy = dir_ / "busy";
    fs::create_directory(busy);
    WriteAll(busy / "inside", "x");
    bool duringWrite = true;
    EXPECT_NE(SaveFileReplacing(busy.string(), "text", &duringWrite), 0);
    EXPECT_FALSE(duringWrite);
    EXPECT_TRUE(fs::is_directory(busy));
    EXPECT_EQ(Names(dir_), (std::vector<std::string>{"busy", "keep.lat"}));

    EXPECT_EQ(SaveFileReplacing((dir_ / "missing" / "x.lat").string(), "text"), ENOENT);
    EXPECT_THROW(SaveFileReplacingOrThrow((dir_ / "missing" / "x.lat").string(), "text"), std::runtime_error);
}

// A UTF-8 byte-order mark at the start of a text file, as editors of other systems write one, is nothing to the
// readers of the layer: the settings file finds its first section, the lines have no mark in the first.
TEST_F(FileSaveTest, EveryReaderOfTheLayerTakesAByteOrderMarkAsNothing) {
    const fs::path p = dir_ / "marked.txt";
    WriteAll(p, std::string(Utf8ByteOrderMark) + "[Default beam]\r\nIon=proton\r\n");
    EXPECT_EQ(TIniFile(p.string()).ReadString("Default beam", "Ion", "none"), "proton");
    TStringList lines;
    lines.LoadFromFile(p.string());
    EXPECT_EQ(lines[0], "[Default beam]");
    auto form = MakeForm<TForm>(nullptr);
    auto* rich = new TRichEdit(form.get(), form.get());
    rich->LoadFromFile(p.string(), 1000);
    EXPECT_EQ(rich->Lines()[0], "[Default beam]");
    EXPECT_EQ(WithoutByteOrderMark("\xEF\xBB"), "\xEF\xBB") << "part of a mark is text";
}

// Every writer of the layer: a failure throws and keeps the old file, a success keeps its permissions.
TEST_F(FileSaveTest, EveryWriterOfTheLayerSavesAtomically) {
    auto form = MakeForm<TForm>(nullptr);
    auto* rich = new TRichEdit(form.get(), form.get());
    rich->Lines().Add(std::string(500, 'n'));
    TBitmap bitmap;
    bitmap.SetSize(200, 200);
    struct Case {
        const char* What;
        const char* File;
        std::function<void(const std::string&)> Save;
    };
    const Case cases[] = {
        {"string list", "list.txt", [](const std::string& f) { TStringList{std::string(500, 's')}.SaveToFile(f); }},
        {"settings file", "set.ini",
         [](const std::string& f) { TIniFile(f).WriteString("Section", "Key", std::string(500, 'v')); }},
        {"notebook text", "notes.txt", [rich](const std::string& f) { rich->SaveToFile(f); }},
        {"bitmap", "plot.bmp", [&bitmap](const std::string& f) { bitmap.SaveToFile(f); }},
    };
    for (const Case& c : cases) {
        const fs::path p = dir_ / c.File;
        WriteAll(p, "old");
        chmod(p.c_str(), 0600);
        {
            testing::FileSizeLimit limit(100);
            EXPECT_THROW(c.Save(p.string()), std::runtime_error) << c.What;
        }
        EXPECT_EQ(ReadAll(p), "old") << c.What;
        c.Save(p.string());
        EXPECT_GT(ReadAll(p).size(), 100u) << c.What;
        EXPECT_EQ(ModeOf(p), 0600u) << c.What;
    }
    EXPECT_EQ(Names(dir_), (std::vector<std::string>{"list.txt", "notes.txt", "plot.bmp", "set.ini"}));
}

// A read-only file (even for the system's own user, whom the system lets write anything) and a FIFO in the
// target's place are kept: the save is refused before any new file is made, and says why.
TEST_F(FileSaveTest, AReadOnlyFileOrAFifoIsKeptAndTheSaveSaysWhy) {
    const fs::path locked = dir_ / "locked.lat";
    WriteAll(locked, "old content");
    chmod(locked.c_str(), 0444);
    EXPECT_EQ(SaveFileReplacing(locked.string(), "new content"), StatusReadOnlyFile);
    EXPECT_EQ(ReadAll(locked), "old content");
    EXPECT_EQ(ModeOf(locked), 0444u);
    try {
        TStringList{"new"}.SaveToFile(locked.string());
        ADD_FAILURE() << "a read-only file was written";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot write file \"" + locked.string() +
                                             "\": The file is read-only: it has been kept as it was.");
    }
    {
        testing::FifoWithoutWriter fifo((dir_ / "pipe.lat").string());
        EXPECT_EQ(SaveFileReplacing(fifo.Path(), "new content"), StatusNotRegularFile);
        struct stat st {};
        ASSERT_EQ(::stat(fifo.Path().c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO stays in its place";
    }
    EXPECT_EQ(Names(dir_), std::vector<std::string>{"locked.lat"}) << "no new file beside it";
    chmod(locked.c_str(), 0644);
    EXPECT_EQ(SaveFileReplacing(locked.string(), "new content"), 0);
    EXPECT_EQ(ReadAll(locked), "new content");
}

// Every reader of the layer reads only a regular file: a device, a FIFO that no one writes and a directory are
// refused at once with the reason, and nothing waits on the FIFO.
TEST_F(FileSaveTest, EveryReaderOfTheLayerRefusesWhatIsNoRegularFile) {
    // A grace far beyond the test's run: only a reader that waits in its open is still there to be released.
    testing::FifoWithoutWriter fifo((dir_ / "pipe").string(), 60000);
    const struct {
        std::string Path;
        int Status;
        const char* Reason;
    } paths[] = {
        {"/dev/zero", StatusNotRegularFile,
         "This is not a regular file (it is a device, a FIFO or a socket): only regular files are read and written."},
        {"/dev/null", StatusNotRegularFile,
         "This is not a regular file (it is a device, a FIFO or a socket): only regular files are read and written."},
        {fifo.Path(), StatusNotRegularFile,
         "This is not a regular file (it is a device, a FIFO or a socket): only regular files are read and written."},
        {dir_.string(), EISDIR, "Is a directory."},
        {(dir_ / "missing").string(), ENOENT, "No such file or directory."},
    };
    auto form = MakeForm<TForm>(nullptr);
    auto* rich = new TRichEdit(form.get(), form.get());
    for (const auto& p : paths) {
        SCOPED_TRACE(p.Path);
        const int released = fifo.ReadersReleased();
        EXPECT_EQ(CheckRegularFile(p.Path), p.Status);
        std::string content = "stale";
        EXPECT_EQ(ReadRegularFile(p.Path, content), p.Status);
        EXPECT_TRUE(content.empty());
        int fd = -2;
        EXPECT_EQ(OpenRegularFile(p.Path, fd), p.Status);
        EXPECT_EQ(fd, -1);
        const std::string reason = std::string(": ") + p.Reason;
        auto refused = [&](const std::function<void()>& read, const std::string& message) {
            try {
                read();
                ADD_FAILURE() << "read: " << message;
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()), message);
            }
        };
        refused([&] { TStringList().LoadFromFile(p.Path); }, "Cannot read file \"" + p.Path + "\"" + reason);
        refused([&] { rich->LoadFromFile(p.Path); }, "Cannot read file \"" + p.Path + "\"" + reason);
        refused([&] { TBitmap().LoadFromFile(p.Path); }, "Cannot read bitmap file \"" + p.Path + "\"" + reason);
        TIniFile ini(p.Path);
        EXPECT_EQ(ini.LoadStatus(), p.Status == ENOENT ? 0 : p.Status) << "a missing file is only not there yet";
        EXPECT_FALSE(ini.SectionExists("Default beam"));
        EXPECT_EQ(fifo.ReadersReleased(), released) << "a reader waited on the path";
    }
}

// A bitmap and a rich edit's text above their limits are refused before a byte is read (the files are sparse),
// naming the file and the limit; a rich edit's text comes in one change however many lines it holds.
TEST_F(FileSaveTest, ReadsAboveTheirLimitAreRefusedWithTheLimitAndTextsComeInOneChange) {
    const std::string big = (dir_ / "big").string();
    std::ofstream(big).put('B');
    auto refusal = [](const std::function<void()>& read) {
        try {
            read();
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string("read");
    };
    std::filesystem::resize_file(big, TBitmap::MaxBitmapFileBytes + 1);
    EXPECT_EQ(refusal([&] { TBitmap().LoadFromFile(big); }),
              "Cannot read bitmap file \"" + big +
                  "\": The file holds more than 256 MB, far more than any file of its kind: it has not been read.");
    auto form = MakeForm<TForm>(nullptr);
    auto* rich = new TRichEdit(form.get(), form.get());
    int changes = 0;
    rich->OnChange = [&changes](TObject*) { ++changes; };
    std::filesystem::resize_file(big, 1001);
    EXPECT_EQ(refusal([&] { rich->LoadFromFile(big, 1000); }),
              "Cannot read file \"" + big +
                  "\": The file holds more than 1000 bytes, far more than any file of its kind: it has not been read.");
    EXPECT_EQ(changes, 0);
    // The lines split as a string list splits them: a last line end opens no line, a lone empty line is one.
    const struct {
        std::string text;
        std::vector<std::string> lines;
    } texts[] = {{"a\r\nb\nc\rd\r\n", {"a", "b", "c", "d"}}, {"\r\n", {""}}, {"", {}}, {"x\r\n\r\n", {"x", ""}}};
    for (const auto& t : texts) {
        SCOPED_TRACE(t.text);
        changes = 0;
        std::ofstream(big, std::ios::binary | std::ios::trunc) << t.text;
        rich->LoadFromFile(big);
        EXPECT_EQ(rich->Lines().ToVector(), t.lines);
        EXPECT_LE(changes, 1);
    }
    std::string many;
    for (int k = 0; k < 5000; ++k) many += std::to_string(k) + "\r\n";
    changes = 0;
    rich->SetText(many);
    EXPECT_EQ(rich->Lines().Count(), 5000);
    EXPECT_EQ(rich->Lines().Get(4999), "4999");
    EXPECT_EQ(changes, 1);
}

}  // namespace
}  // namespace latticor
