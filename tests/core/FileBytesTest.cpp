// The bytes of a file as the readers take them: a mapped file that another program cuts short or rewrites while
// it is read, a small file that changes while it is read into memory, and the size limit of a read.
#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include "FileTestSupport.h"
#include "core/TextFileIO.h"
#include "platform/FileAccess.h"

namespace latticor::testing {
namespace {

// The mapping whose unmapping the test watches, and the file of one page that then takes its addresses.
void* WatchedMapping = nullptr;
int OnePageFile = -1;

}  // namespace
}  // namespace latticor::testing

// Every unmapping of the test program passes here. Right after the watched mapping is gone, another file is
// mapped at its addresses, two pages of a file of one, and its second page is read: a bus error that the
// handler of cut mappings still takes for the freed mapping's reads as a NUL byte instead of ending the program.
extern "C" int munmap(void* addr, std::size_t length) {
    using namespace latticor::testing;
    if (::syscall(SYS_munmap, addr, length) != 0) return -1;
    if (addr != nullptr && addr == WatchedMapping) {
        WatchedMapping = nullptr;
        const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        void* p = ::mmap(addr, 2 * page, PROT_READ, MAP_PRIVATE | MAP_FIXED_NOREPLACE, OnePageFile, 0);
        if (p == addr) static_cast<void>(*static_cast<volatile const char*>(static_cast<const char*>(p) + page));
    }
    return 0;
}

namespace latticor::testing {
namespace {

class FileBytesTest : public FileTest {
protected:
    void TearDown() override {
        SetFileOpenedHook(nullptr);
        FileTest::TearDown();
    }
    // The file the hook cuts to a third of its size once it is opened.
    static std::string& CutPath() {
        static std::string path;
        return path;
    }
    static void CutToAThird(const std::string& path) {
        if (path == CutPath()) std::filesystem::resize_file(path, std::filesystem::file_size(path) / 3);
    }
};

// A megabyte is mapped; cut to three pages after the open, the rest of it reads as NUL bytes instead of ending
// the program, and the bytes say that the file changed.
TEST_F(FileBytesTest, AMappedFileCutShortReadsOnAsNulBytesAndSaysSo) {
    const std::string path = Path("big.txt");
    WriteAll(path, std::string(1 << 20, 'a'));
    std::shared_ptr<const FileBytes> bytes;
    ASSERT_EQ(MapFileBytes(path, bytes), 0);
    ASSERT_TRUE(bytes->Mapped());
    EXPECT_EQ(bytes->Changed(), 0);
    const std::size_t kept = 3 * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::filesystem::resize_file(path, kept);
    std::size_t letters = 0, nuls = 0;
    for (char c : bytes->View()) {
        letters += c == 'a';
        nuls += c == '\0';
    }
    EXPECT_EQ(letters, kept);
    EXPECT_EQ(nuls, (std::size_t(1) << 20) - kept);
    EXPECT_EQ(bytes->Changed(), StatusFileChanged);
    // A reader of the bytes names the change as the reason it stopped.
    LineReader r(bytes);
    r.Text(5);
    r.Real();
    EXPECT_EQ(r.Status(), StatusFileChanged);
}

// Rewritten in place at the same size, or grown, a mapped file says that it changed.
TEST_F(FileBytesTest, AMappedFileRewrittenOrGrownSaysSo) {
    for (const bool grow : {false, true}) {
        SCOPED_TRACE(grow ? "grown" : "rewritten");
        const std::string path = Path("big.txt");
        WriteAll(path, std::string(1 << 17, 'a'));
        std::shared_ptr<const FileBytes> bytes;
        ASSERT_EQ(MapFileBytes(path, bytes), 0);
        ASSERT_TRUE(bytes->Mapped());
        if (grow) {
            std::ofstream(path, std::ios::binary | std::ios::app) << "more";
        } else {
            std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
            f.seekp(100);
            f << 'b';
        }
        // A modification time other than the open's, whatever the resolution of the file system's clock.
        std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(2));
        EXPECT_EQ(bytes->Changed(), StatusFileChanged);
    }
}

// A file is read (small) or mapped (large) and cut to a third between the open and the read of its bytes: the
// small one is refused at once, the large one reads on and says that it changed.
TEST_F(FileBytesTest, AFileCutBetweenItsOpenAndItsReadIsNoticed) {
    SetFileOpenedHook(&CutToAThird);
    for (const std::size_t size : {std::size_t(3000), std::size_t(1) << 18}) {
        SCOPED_TRACE(size);
        CutPath() = Path("cut" + std::to_string(size));
        WriteAll(CutPath(), std::string(size, '7'));
        std::shared_ptr<const FileBytes> bytes;
        const int status = MapFileBytes(CutPath(), bytes);
        if (size < (1 << 16)) {
            EXPECT_EQ(status, StatusFileChanged);
            EXPECT_EQ(bytes, nullptr);
        } else {
            ASSERT_EQ(status, 0);
            std::size_t sevens = 0;
            for (char c : bytes->View()) sevens += c == '7';
            EXPECT_EQ(sevens, size / 3);
            EXPECT_EQ(bytes->Changed(), StatusFileChanged);
        }
    }
}

// A reader's limit refuses a larger file before anything is read, mapped or not; a sparse file of a terabyte is
// refused as fast as one of a few bytes.
TEST_F(FileBytesTest, AFileAboveTheReadersLimitIsRefusedBeforeItIsRead) {
    const std::string path = Path("sparse");
    WriteAll(path, "1");
    const struct {
        std::uintmax_t size;
        std::size_t limit;
        int status;
    } cases[] = {{1000, 1000, 0}, {1001, 1000, StatusFileTooLarge}, {std::uintmax_t(1) << 20, 1 << 20, 0},
                 {(std::uintmax_t(1) << 20) + 1, 1 << 20, StatusFileTooLarge},
                 {std::uintmax_t(1) << 40, std::size_t(128) << 20, StatusFileTooLarge}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        std::filesystem::resize_file(path, c.size);
        std::shared_ptr<const FileBytes> bytes;
        EXPECT_EQ(MapFileBytes(path, bytes, c.limit), c.status);
        EXPECT_EQ(bytes != nullptr, c.status == 0);
        std::string content;
        EXPECT_EQ(ReadFileBytes(path, content, c.limit), c.status);
    }
}

// The handler of cut mappings takes only its own pages: any other bus error ends the program as before.
TEST_F(FileBytesTest, OtherBusErrorsStillEndTheProgram) {
    const std::string path = Path("big.txt");
    WriteAll(path, std::string(1 << 17, 'a'));
    EXPECT_EXIT(
        {
            std::shared_ptr<const FileBytes> bytes;
            if (MapFileBytes(path, bytes) == 0 && bytes->Mapped()) std::raise(SIGBUS);
            std::_Exit(0);
        },
        // Killed by the signal, or stopped by a handler that was there before (the sanitizers' report).
        [](int status) { return !(WIFEXITED(status) && WEXITSTATUS(status) == 0); }, "");
}

// A mapping that is given up leaves the handler before its pages go: a bus error of the next mapping at its
// addresses ends the program as any other does.
TEST_F(FileBytesTest, AMappingGivenUpNoLongerCoversTheFaultsOfTheNextAtItsAddresses) {
    const std::string path = Path("big.txt");
    WriteAll(path, std::string(1 << 17, 'a'));
    const std::string small = Path("page.txt");
    WriteAll(small, std::string(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)), 'b'));
    EXPECT_EXIT(
        {
            std::shared_ptr<const FileBytes> bytes;
            OnePageFile = ::open(small.c_str(), O_RDONLY);
            if (OnePageFile >= 0 && MapFileBytes(path, bytes) == 0 && bytes->Mapped()) {
                WatchedMapping = const_cast<char*>(bytes->View().data());
                bytes.reset();
            }
            std::_Exit(0);
        },
        [](int status) { return !(WIFEXITED(status) && WEXITSTATUS(status) == 0); }, "");
}

}  // namespace
}  // namespace latticor::testing
