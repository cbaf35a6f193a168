// The fixture every test starts from: all global tables reset to the state of a fresh start, and the float
// comparison helper of the whole suite. Every test program keeps its settings file in a private configuration
// directory (XDG_CONFIG_HOME is set to it when the program starts), never in the user's own.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <numbers>
#include <string>
#include <thread>

#include "core/KickMemoryKind.h"

namespace latticor::testing {

constexpr double Pi = std::numbers::pi;

// Resets every global table, switch and setting to the start-up state (an empty lattice, the default beam),
// installs a message-box handler that fails the test on any unexpected message box, and seeds the generator.
void ResetAllTables();

// The values in KickMemory, held by kind: the memory passes to kind and the values go back in, as the kick window
// of kind writes them.
void HoldKicksAs(TKickKind kind);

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
// The resident memory of the process now and its peak since the last ResetPeakMemory, in kB (the system's
// counts); a test compares them around a read to bound what the read held.
long CurrentMemoryKb();
long PeakMemoryKb();
void ResetPeakMemory();
// Whether this is the sanitizer build, whose memory and times are many times those of the optimised build.
bool SanitizerBuild();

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

// A FIFO that no process writes, made at path while it lives (and removed afterwards). A reader that opens it
// as a file would wait for ever; after a grace time a writer opens and closes it, so that such a reader finds an
// empty file instead of hanging, and ReadersReleased counts each such opening: a test asks whether it rose over a
// read. (A reader that has the FIFO open only for an instant, to see what it is, is counted only if the grace
// time is over then; a test that counts gives a grace far beyond its own run.)
class FifoWithoutWriter {
public:
    explicit FifoWithoutWriter(std::string path, int graceMilliseconds = 2000);
    ~FifoWithoutWriter();
    FifoWithoutWriter(const FifoWithoutWriter&) = delete;
    FifoWithoutWriter& operator=(const FifoWithoutWriter&) = delete;
    const std::string& Path() const { return path_; }
    int ReadersReleased() const { return released_; }

private:
    std::string path_;
    std::atomic<bool> done_{false};
    std::atomic<int> released_{0};
    std::thread rescuer_;
};

// The file at path with its line (from 1) replaced by text, the line end kept.
void ReplaceFileLine(const std::string& path, int line, const std::string& text);

class LatticorTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAllTables(); }
};

// |actual - expected| <= max(rel * |expected|, abs); reason says why the tolerance is what it is.
::testing::AssertionResult IsClose(double actual, double expected, double rel, double abs);
#define ExpectClose(actual, expected, rel, abs, reason) \
    EXPECT_TRUE(::latticor::testing::IsClose((actual), (expected), (rel), (abs))) << (reason)

}  // namespace latticor::testing
