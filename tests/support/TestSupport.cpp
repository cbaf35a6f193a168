// The shared fixture's reset and the float comparison helper.
#include "TestSupport.h"

#include <fcntl.h>
#include <malloc.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
// GCC names AddressSanitizer builds by a macro, clang 14 only through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define LATTICOR_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LATTICOR_ASAN 1
#endif
#endif
#if defined(LATTICOR_ASAN)
// The sanitizer runtime's count of allocated bytes; declared here since only clang installs the header.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>

#include "core/DrawingDefaults.h"
#include "core/Globals.h"
#include "core/KickMemoryKind.h"
#include "core/Random.h"
#include "core/Reset.h"
#include "core/Startup.h"
#include "core/WaitPauses.h"
#include "platform/MessageBox.h"

namespace latticor::testing {

namespace {
// Made when the test program starts, so that not even a test run outside CTest reaches the user's settings.
struct PrivateConfigDirectory {
    std::string Dir;
    PrivateConfigDirectory() {
        char templ[] = "/tmp/latticor-config-XXXXXX";
        if (!mkdtemp(templ)) {
            std::perror("latticor tests: cannot make a private configuration directory");
            std::abort();
        }
        Dir = templ;
        setenv("XDG_CONFIG_HOME", Dir.c_str(), 1);
    }
    ~PrivateConfigDirectory() {
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }
};
PrivateConfigDirectory privateConfig;

// The program's pauses (a result left a second on the screen, the splash, the breath before and after a run of
// machines) only wait for a reader: the tests process the messages once where the program would wait.
struct SkippedPauses {
    SkippedPauses() { SkipWaitPauses(true); }
};
SkippedPauses skippedPauses;

// The graph colours, line widths, pens and page settings as the program starts, taken before any test runs:
// the lattice reset leaves them alone, so a test that sets one would otherwise change the output of the next.
struct DrawingState {
    std::uint32_t screen[ScreenColourItems], defaultScreen[ScreenColourItems];
    std::uint32_t printer[PrinterColourItems], defaultPrinter[PrinterColourItems], eps[PrinterColourItems];
    int lineWidths[5];
    int margins[4];
    bool monochrome;
    TPenSpec pens[26];

    static std::array<TPenSpec*, 26> Pens() {
        return {&ScreenPenLine1,  &ScreenPenLine2,  &ScreenPenLine3,   &ScreenPenLine4,  &ScreenPenLine5,
                &ScreenPenLine6,  &ScreenPenLine7,  &ScreenPenLine8,   &ScreenPenAxis,   &ScreenPenGrid,
                &ScreenPenWall,   &ScreenPenGeneral, &ScreenPenBackground, &PrinterPenLine1, &PrinterPenLine2,
                &PrinterPenLine3, &PrinterPenLine4, &PrinterPenLine5,  &PrinterPenLine6, &PrinterPenLine7,
                &PrinterPenLine8, &PrinterPenGeneral, &PrinterBlackPen, &PrinterPenGrid,  &PrinterPenAxis,
                &PrinterPenWall};
    }
    static std::array<int*, 5> Widths() {
        return {&GraphLineWidth, &AxisLineWidth, &GridLineWidth, &WallLineWidth, &PointSize};
    }
    static std::array<int*, 4> Margins() {
        return {&PageMarginLeft, &PageMarginRight, &PageMarginTop, &PageMarginBottom};
    }
    DrawingState() {
        for (int k = 0; k < ScreenColourItems; ++k) {
            screen[k] = *CurrentScreenColours()[k];
            defaultScreen[k] = *DefaultScreenColours()[k];
        }
        for (int k = 0; k < PrinterColourItems; ++k) {
            printer[k] = *CurrentPrinterColours()[k];
            defaultPrinter[k] = *DefaultPrinterColours()[k];
            eps[k] = *EpsColours()[k];
        }
        for (std::size_t k = 0; k < 5; ++k) lineWidths[k] = *Widths()[k];
        for (std::size_t k = 0; k < 4; ++k) margins[k] = *Margins()[k];
        monochrome = MonochromeOutput;
        for (std::size_t k = 0; k < 26; ++k) pens[k] = *Pens()[k];
    }
    void Restore() const {
        for (int k = 0; k < ScreenColourItems; ++k) {
            *CurrentScreenColours()[k] = screen[k];
            *DefaultScreenColours()[k] = defaultScreen[k];
        }
        for (int k = 0; k < PrinterColourItems; ++k) {
            *CurrentPrinterColours()[k] = printer[k];
            *DefaultPrinterColours()[k] = defaultPrinter[k];
            *EpsColours()[k] = eps[k];
        }
        for (std::size_t k = 0; k < 5; ++k) *Widths()[k] = lineWidths[k];
        for (std::size_t k = 0; k < 4; ++k) *Margins()[k] = margins[k];
        MonochromeOutput = monochrome;
        for (std::size_t k = 0; k < 26; ++k) *Pens()[k] = pens[k];
    }
};
const DrawingState startDrawing;
}  // namespace

const std::string& PrivateConfigHome() { return privateConfig.Dir; }

ScopedConfigHome::ScopedConfigHome(const std::string& dir) { setenv("XDG_CONFIG_HOME", dir.c_str(), 1); }
ScopedConfigHome::~ScopedConfigHome() { setenv("XDG_CONFIG_HOME", privateConfig.Dir.c_str(), 1); }

#if defined(LATTICOR_ASAN)
std::size_t HeapInUse() { return __sanitizer_get_current_allocated_bytes(); }
#else
std::size_t HeapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}
#endif

namespace {
long StatusFieldKb(std::string_view field) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
    return 0;
}
}  // namespace

long CurrentMemoryKb() { return StatusFieldKb("VmRSS:"); }
long PeakMemoryKb() { return StatusFieldKb("VmHWM:"); }
void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

bool SanitizerBuild() {
#if defined(LATTICOR_ASAN)
    return true;
#else
    return false;
#endif
}

bool FullSoak() {
    const char* v = std::getenv("LATTICOR_SOAK");
    return v && std::string_view(v) == "full";
}

FileSizeLimit::FileSizeLimit(unsigned long bytes) {
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    oldSoft_ = old.rlim_cur;
    oldHard_ = old.rlim_max;
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit now = old;
    now.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &now);
}

FileSizeLimit::~FileSizeLimit() {
    rlimit old{oldSoft_, oldHard_};
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler_);
}

FifoWithoutWriter::FifoWithoutWriter(std::string path, int graceMilliseconds) : path_(std::move(path)) {
    ::unlink(path_.c_str());
    if (::mkfifo(path_.c_str(), 0600) != 0) std::perror(("latticor tests: mkfifo " + path_).c_str());
    rescuer_ = std::thread([this, graceMilliseconds] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMilliseconds);
        while (!done_ && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Releases any reader waiting in its open until the FIFO goes: opening for writing succeeds only while
        // a reader waits.
        while (!done_) {
            const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ++released_;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
}

FifoWithoutWriter::~FifoWithoutWriter() {
    done_ = true;
    rescuer_.join();
    ::unlink(path_.c_str());
}

void HoldKicksAs(TKickKind kind) {
    const PosPairTable values = KickMemory;
    GiveKickMemoryTo(kind);
    KickMemory = values;
}

void ResetAllTables() {
    BlankName = std::string(12, ' ');
    BlankType = std::string(5, ' ');
    Settings = TSettings{};
    Settings.LatticePath = "/tmp/*.lat";
    SetBeamDefaults();  // the user ions and the other remembered inputs
    for (int c = 1; c <= ColumnCount; ++c) ColumnOrder[c] = c;
    ResetLatticeData(0, true);
    // The matching marks outlive a reset of the lattice data; every test starts without them.
    MatchLimitsAt.Fill(PairTable<6>{});
    MatchCellVar.Fill(Table<int, 1, 9>{});
    MatchCellText.Fill(Table<ShortString<8>, 1, 9>{});
    MatchConditions.Fill(Table<double, 1, 12>{});
    startDrawing.Restore();
    SeedRandom(20240611);  // a fixed seed: every test sees the same random sequence
    ClearFixedClockSeed();
    SetMessageBoxHandler([](std::string_view text, std::string_view caption, unsigned) -> int {
        ADD_FAILURE() << "unexpected message box \"" << caption << "\": " << text;
        return 2;
    });
}

::testing::AssertionResult IsClose(double actual, double expected, double rel, double abs) {
    const double tol = std::fmax(rel * std::fabs(expected), abs);
    if (std::fabs(actual - expected) <= tol) return ::testing::AssertionSuccess();
    std::ostringstream m;
    m.precision(17);
    m << "actual " << actual << " differs from expected " << expected << " by " << std::fabs(actual - expected)
      << " > tolerance " << tol;
    return ::testing::AssertionFailure() << m.str();
}

void ReplaceFileLine(const std::string& path, int line, const std::string& text) {
    std::ifstream in(path, std::ios::binary);
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::size_t p = 0;
    for (int k = 1; k < line; ++k) p = s.find('\n', p) + 1;
    std::size_t e = s.find('\n', p);
    if (e == std::string::npos) e = s.size();
    if (e > p && s[e - 1] == '\r') --e;
    s.replace(p, e - p, text);
    std::ofstream(path, std::ios::binary) << s;
}

}  // namespace latticor::testing
