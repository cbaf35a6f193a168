// The fixture every test starts from: all global tables reset to the state of a fresh start, and the float
// comparison helper of the whole suite.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace latticor::testing {

// Resets every global table, switch and setting to the start-up state (an empty lattice, the default beam),
// installs a message-box handler that fails the test on any unexpected message box, and seeds the generator.
void ResetAllTables();

class LatticorTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAllTables(); }
};

// |actual - expected| <= max(rel * |expected|, abs); reason says why the tolerance is what it is.
::testing::AssertionResult IsClose(double actual, double expected, double rel, double abs);
#define ExpectClose(actual, expected, rel, abs, reason) \
    EXPECT_TRUE(::latticor::testing::IsClose((actual), (expected), (rel), (abs))) << (reason)

}  // namespace latticor::testing
