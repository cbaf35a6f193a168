// The fixture every test starts from: all global tables reset to the state of a fresh start, and the float
// comparison helper of the whole suite. Every test program keeps its settings file in a private configuration
// directory (XDG_CONFIG_HOME is set to it when the program starts), never in the user's own.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <numbers>
#include <string>

namespace latticor::testing {

constexpr double Pi = std::numbers::pi;

// Resets every global table, switch and setting to the start-up state (an empty lattice, the default beam),
// installs a message-box handler that fails the test on any unexpected message box, and seeds the generator.
void ResetAllTables();

// The private configuration directory that XDG_CONFIG_HOME names while the test program runs.
const std::string& PrivateConfigHome();

// Points XDG_CONFIG_HOME at dir while it lives, then back at the private directory.
class ScopedConfigHome {
public:
    explicit ScopedConfigHome(const std::string& dir);
    ~ScopedConfigHome();
    ScopedConfigHome(const ScopedConfigHome&) = delete;
    ScopedConfigHome& operator=(const ScopedConfigHome&) = delete;
};

// Gives a global its value back when the scope ends, for a test that points it elsewhere for a while.
template <class T>
class RestoreOnExit {
public:
    explicit RestoreOnExit(T& value) : value_(value), kept_(value) {}
    ~RestoreOnExit() { value_ = kept_; }
    RestoreOnExit(const RestoreOnExit&) = delete;
    RestoreOnExit& operator=(const RestoreOnExit&) = delete;

private:
    T& value_;
    T kept_;
};

// The heap bytes the program holds now (the sanitizer's count under AddressSanitizer), for the soak tests that
// compare the memory after repeated long runs.
std::size_t HeapInUse();
// Whether the soak tests run at their full size (LATTICOR_SOAK=full in the environment); the test command runs
// them at a tenth of it.
bool FullSoak();

// Limits the size of the files this process writes while it lives (the signal of an exceeded limit ignored),
// so that a test can make any save fail in the middle of its writing, as a full disk does.
class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    unsigned long oldSoft_, oldHard_;
    void (*oldHandler_)(int);
};

class LatticorTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAllTables(); }
};

// |actual - expected| <= max(rel * |expected|, abs); reason says why the tolerance is what it is.
::testing::AssertionResult IsClose(double actual, double expected, double rel, double abs);
#define ExpectClose(actual, expected, rel, abs, reason) \
    EXPECT_TRUE(::latticor::testing::IsClose((actual), (expected), (rel), (abs))) << (reason)

}  // namespace latticor::testing
