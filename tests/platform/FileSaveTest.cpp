// The atomic file save and the writers of the layer that go through it: the new content replaces the old only
// when it was written whole, the old file keeps its permissions, and a failure is reported.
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

}  // namespace
}  // namespace latticor
