// The shared fixture's reset and the float comparison helper.
#include "TestSupport.h"

#include <stdlib.h>
#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "core/Globals.h"
#include "core/Random.h"
#include "core/Reset.h"
#include "core/Startup.h"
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
}  // namespace

const std::string& PrivateConfigHome() { return privateConfig.Dir; }

ScopedConfigHome::ScopedConfigHome(const std::string& dir) { setenv("XDG_CONFIG_HOME", dir.c_str(), 1); }
ScopedConfigHome::~ScopedConfigHome() { setenv("XDG_CONFIG_HOME", privateConfig.Dir.c_str(), 1); }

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

void ResetAllTables() {
    BlankName = std::string(12, ' ');
    BlankType = std::string(5, ' ');
    Settings = TSettings{};
    Settings.LatticePath = "/tmp/*.lat";
    SetBeamDefaults();  // the user ions and the other remembered inputs
    for (int c = 1; c <= ColumnCount; ++c) ColumnOrder[c] = c;
    ResetLatticeData(0, true);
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

}  // namespace latticor::testing
