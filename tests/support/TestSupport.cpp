// The shared fixture's reset and the float comparison helper.
#include "TestSupport.h"

#include <cmath>
#include <sstream>

#include "core/Globals.h"
#include "core/Random.h"
#include "core/Reset.h"
#include "platform/MessageBox.h"

namespace latticor::testing {

void ResetAllTables() {
    BlankName = std::string(12, ' ');
    BlankType = std::string(5, ' ');
    Settings = TSettings{};
    Settings.LatticePath = "/tmp/*.lat";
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
