// Status-code messages, display code and working-window name, and the small shared services.
#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/ShellServices.h"
#include "core/WindowRegistry.h"
#include "platform/FileAccess.h"
#include "platform/MessageBox.h"
#include "support/RealWaits.h"
#include "support/TestSupport.h"

namespace latticor {
namespace {

using ShellServicesTest = testing::LatticorTest;

// The texts are compared character for character, so a changed word, capital or full stop in
// ErrorCodeText needs the same change in this table. Positive and negative codes go through the
// same lookup.
TEST_F(ShellServicesTest, EveryCodeHasItsMessage) {
    const std::pair<int, const char*> table[] = {
        {100, "Disk read error."},
        {101, "Disk write error."},
        {102, "File not asigned."},
        {103, "File not open."},
        {104, "File not open for input."},
        {105, "File not open for output."},
        {106, "Invalid numeric format."},
        {601, "Lattice must be a closed ring."},
        {602, "The momentum deviation cannot exceed +/-0.04"},
        {603, "Existing kicks were of wrong type."},
        {604, "No beam."},
        {605, "No eddy current time constants exist."},
        {606, "Eddy current has been data corrupted."},
        {607, "Variables are degenerate (same influence on fit). Fit will be made with first variable only."},
        {608, "Variables are degenerate (i.e. same influence on fit)."},
        {609, "Beam is stopped at end of line."},
        {610, "Parameter must be in range 1 to 10."},
        {611, "Parameter must be in range 1 to 5."},
        {618, "Memory full, cannot store more particles."},
        {619, "Insufficient space in the memory to insert the extra thin lenses."},
        {620, "Selected orbit is already set and is currently active."},
        {621, "A distorted orbit is active. Please reset the undistorted central orbit."},
        {622, "Space charge images are not valid off-axis. Only incoherent self forces can be included."},
        {630, "Horizontal aperture is zero. Wall positions may be inverted."},
        {631, "Vertical aperture is zero. Wall positions may be inverted."},
        {632, "Magnet gaps cannot be negative. Note zero means ignore gap."},
        {1000, "Cannot write temporary files."},
        {1001, "WARNING - File was made by a more recent version and may not execute correctly."},
        {1002, "Cannot decipher integer number."},
        {1003, "Index out of range of lattice."},
        {1004, "Cannot decipher parameter value."},
        {1005, "Parameter cannot be negative or zero."},
        {1006, "Parameter cannot be negative."},
        {1007, "Angle should be in range 0 to 2*Pi."},
        {1008, "Angle/phase should be in range -Pi to +Pi."},
        {1009, "Angle should be in range -Pi/2 to +Pi/2."},
        {1010, "Determinate is zero. System is degenerate."},
        {1011, "Parameter cannot be zero."},
        {1012, "Routine not found for this graph type."},
        {1013, "No graph left in memory to display"},
        {1014, "Integer must be unity or greater."},
        {-2, "Allocation failure with global memory."},
        {-3, "Locking failure in global memory."},
        {-4, "WARNING - line name does not match current name."},
        {-5, "Lattice sizes do not match."},
        {-6, "Kick type in file does not match current type."},
    };
    // The code is streamed into the failure report because the two texts alone would not say which
    // row failed.
    for (const auto& [code, text] : table) EXPECT_EQ(ErrorCodeText(code), text) << code;
    // These codes lie in the gaps and just past the ends of the table: 612 to 617 between 611 and
    // 618, 623 and 629 between 622 and 630, 999 and 1015 around 1000 to 1014, -1 and -7 around -2
    // to -6. A code that is given a message must move from this list to the table.
    for (int code : {0, 612, 613, 614, 615, 616, 617, 623, 629, 999, 1015, 1025, 4000, -1, -7})
        EXPECT_EQ(ErrorCodeText(code), "Unexpected error. Reason not found.") << code;
}

// A file that cannot be opened or saved says why: the system's reason for its error numbers (the program's codes
// 100 to 106 keep their texts), the file checks' own reasons, and the file on a line of its own.
TEST_F(ShellServicesTest, FileFailuresNameTheFileAndTheSystemsReason) {
    // On Linux 100, 101 and 106 are also errno values, for network errors, so the program's own
    // meaning has to win over the system's for these numbers. The Status constants travel in the
    // same int and must not collide with either set.
    const std::pair<int, const char*> table[] = {
        {ENOENT, "No such file or directory."},
        {EACCES, "Permission denied."},
        {EISDIR, "Is a directory."},
        {ENOTDIR, "Not a directory."},
        {EROFS, "Read-only file system."},
        {ENOSPC, "No space left on device."},
        {StatusReadOnlyFile, "The file is read-only: it has been kept as it was."},
        {StatusNotRegularFile, "This is not a regular file (it is a device, a FIFO or a socket): only regular "
                               "files are read and written."},
        {StatusFileTooLarge, "The file is far larger than any file of its kind: it has not been read."},
        {StatusFileChanged, "The file was changed by another program while it was read: nothing has been taken "
                            "from it."},
        {100, "Disk read error."},
        {101, "Disk write error."},
        {106, "Invalid numeric format."},
    };
    for (const auto& [code, text] : table) EXPECT_EQ(ErrorCodeText(code), text) << code;
    EXPECT_EQ(FileErrorText(EACCES, "/data/ring.lat"), "Permission denied.\r\nFile: /data/ring.lat");
    // A reader's size limit is named in its refusal; other codes keep their texts with it.
    const std::pair<std::uintmax_t, const char*> limits[] = {
        {std::uintmax_t(128) << 20, "128 MB"}, {std::uintmax_t(1) << 20, "1 MB"}, {1000, "1000 bytes"}};
    // A limit that is a whole number of binary megabytes is named in MB: 128 << 20 is 134217728
    // bytes and reads "128 MB". A limit of 1000 is below one megabyte and is named in bytes.
    for (const auto& [limit, text] : limits)
        EXPECT_EQ(FileErrorText(StatusFileTooLarge, "/data/big.seq", limit),
                  std::string("The file holds more than ") + text +
                      ", far more than any file of its kind: it has not been read.\r\nFile: /data/big.seq");
    EXPECT_EQ(FileErrorText(EACCES, "/data/ring.lat", 1000), "Permission denied.\r\nFile: /data/ring.lat");
}

TEST_F(ShellServicesTest, ShowErrorCodeShowsTheTextUnderTheCallersCaption) {
    std::vector<std::string> shown;
    // The handler answers in place of a real box, so the test does not wait for a user. Joining
    // caption, text and flags with bars lets one string comparison check the three arguments
    // together.
    SetMessageBoxHandler([&](std::string_view text, std::string_view caption, unsigned flags) {
        shown.push_back(std::string(caption) + "|" + std::string(text) + "|" + std::to_string(flags));
        return IDOK;
    });
    EXPECT_EQ(ShowErrorCode("ABORTING", 101), IDOK);
    EXPECT_EQ(ShowErrorCode("ERROR", 0), IDOK);
    // Code 0 is not treated as success: it brings up a box with the fallback text, as an unknown
    // code does.
    EXPECT_EQ(shown, (std::vector<std::string>{"ABORTING|Disk write error.|0",
                                               "ERROR|Unexpected error. Reason not found.|0"}));
}

// A setter moves the current value to its Prev variable before it stores the new one, so the
// history is one value deep. After "ring" and then "main", the previous name is "ring".
TEST_F(ShellServicesTest, SettersKeepThePreviousValueAndCut) {
    SetWorkingWindow("ring");
    SetWorkingWindow("main");
    EXPECT_EQ(WorkingWindow, "main");
    EXPECT_EQ(PrevWorkingWindow, "ring");
    // A window name keeps its first five characters, so "quitting" becomes "quitt". A display code
    // keeps two, so "RXYZ" below becomes "RX".
    SetWorkingWindow("quitting");
    EXPECT_EQ(WorkingWindow, "quitt");
    SetDisplayCode("GT");
    SetDisplayCode("RXYZ");
    EXPECT_EQ(DisplayCode, "RX");
    EXPECT_EQ(PrevDisplayCode, "GT");
}

TEST_F(ShellServicesTest, WaitProcessesMessagesAtLeastOnce) {
    // The tests normally skip the pause of a wait; this guard turns real pauses on until the test
    // ends, without which the 20 ms check below would fail.
    const testing::ScopedRealWaits real;
    int calls = 0;
    SetProcessMessagesHandler([&] { ++calls; });
    // A wait of zero still has to run the message handler, and exactly once, so that a loop built
    // on zero waits keeps the program responsive.
    WaitMilliseconds(0);
    EXPECT_EQ(calls, 1);
    const auto t0 = std::chrono::steady_clock::now();
    WaitMilliseconds(20);
    // There is a lower bound only, since a loaded machine may overrun a wait. The steady clock is
    // used because a change of the system time cannot move it.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(20));
    EXPECT_GT(calls, 1);
    // The handler holds a reference to the local counter, so it must be removed before the counter
    // goes out of scope.
    SetProcessMessagesHandler(nullptr);
}

// The tests' own waits: the messages are processed once, and the pause is not waited out.
TEST_F(ShellServicesTest, TheTestsProcessTheMessagesOfAWaitWithoutItsPause) {
    // The assertion stops the test here if real pauses are on; the timing below would then measure
    // a full second.
    ASSERT_TRUE(WaitPausesSkipped());
    int calls = 0;
    SetProcessMessagesHandler([&] { ++calls; });
    const auto t0 = std::chrono::steady_clock::now();
    WaitMilliseconds(1000);
    // Half the requested second is the limit: it leaves room for a slow machine and still fails if
    // the pause was waited out.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
    EXPECT_EQ(calls, 1);
    SetProcessMessagesHandler(nullptr);
}

TEST_F(ShellServicesTest, DecimalsToFit) {
    struct Case {
        int width, maxDecimals;
        double x;
        int expected;
    };
    // The expected counts equal the width less the integer digits, the decimal point and a minus
    // sign, capped at maxDecimals. For -123.456 in width 10 that is 10 - 3 - 1 - 1 = 5; for 1234
    // in width 5 nothing is left, giving 0; for -0.5 in width 8 the room is 5 but the cap gives 4.
    const Case cases[] = {{10, 6, 123.456, 6}, {10, 6, 12345.6, 4}, {8, 4, -0.5, 4},  {5, 3, 1234, 0},
                          {10, 6, -123.456, 5}, {6, 2, 99.5, 2},     {6, 2, 999.5, 2}, {6, 2, -100.0, 1}, {6, 2, 1000, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(DecimalsToFit(c.width, c.maxDecimals, c.x), c.expected) << c.width << " " << c.maxDecimals << " " << c.x;
}

TEST_F(ShellServicesTest, MatchWildcard) {
    struct Case {
        const char* pattern;
        const char* text;
        bool expected;
    };
    // A question mark stands for a run of characters of any length, none included: "Q?1" matches
    // both "QF1" and "QDF1", and "QF?" matches "QF". Letters are case-sensitive, and text left
    // over after the pattern fails the match, as in "?1" against "QF12". In "?1?1" against "111"
    // the two ones take the first two characters and the third is left over.
    const Case cases[] = {
        {"QF?", "QF1", true},   {"QF?", "QF", true},    {"QF?", "XQF1", false}, {"?1", "QF1", true},
        {"?1", "QF12", false},  {"Q?1", "QF1", true},   {"Q?1", "QDF1", true},  {"AB", "ABC", false},
        {"AB", "AB", true},     {"?", "", false},       {"qf?", "QF1", false},  {"?F?D?", "QFxDy", true},
        {"Q??1", "Q1", true},   {"Q?F?F", "QF", false}, {"?1?1", "111", false},  // the first occurrence is taken, no backtracking
    };
    for (const Case& c : cases) EXPECT_EQ(MatchWildcard(c.pattern, c.text), c.expected) << c.pattern << " / " << c.text;
    EXPECT_TRUE(MatchWildcard("", std::string(12, ' ')));
    EXPECT_FALSE(MatchWildcard("", "QF"));
}

TEST_F(ShellServicesTest, OmitFromPrint) {
    // With this flag off, the group flags decide what is printed. The result is 1 for a unit left
    // out and 0 for one that is printed.
    PrintAllTypes = false;
    UnitType[1] = "HVPU";
    UnitType[2] = "MARK";
    UnitType[3] = "QUADR";
    UnitType[4] = "RFQC7";
    UnitType[5] = "XYZ";
    EXPECT_EQ(OmitFromPrint(1), 1);
    EXPECT_EQ(OmitFromPrint(2), 0);  // always printed
    PrintVMonitors = true;
    EXPECT_EQ(OmitFromPrint(1), 0);
    // The vertical flag is cleared before the horizontal one is set, so that the next check rests
    // on the horizontal flag alone: either of the two is enough to print an "HVPU" unit.
    PrintVMonitors = false;
    PrintHMonitors = true;
    EXPECT_EQ(OmitFromPrint(1), 0);
    EXPECT_EQ(OmitFromPrint(3), 1);
    PrintQuads = PrintRFQs = PrintDipoles = PrintDrifts = true;
    EXPECT_EQ(OmitFromPrint(3), 0);
    EXPECT_EQ(OmitFromPrint(4), 0);
    EXPECT_EQ(OmitFromPrint(5), 1);  // a type of no group
}

TEST_F(ShellServicesTest, SwapAndShift) {
    double a = 1, b = 2, c = 3;
    ExchangeReals(a, b);
    EXPECT_EQ(a, 2.0);
    EXPECT_EQ(b, 1.0);
    int i = 4, j = 5;
    ExchangeIntegers(i, j);
    EXPECT_EQ(i, 5);
    // The values move towards the front and the new one enters at the end: (2, 1, 3) with 9
    // becomes (1, 3, 9). The moves must run from front to back, or the 9 would overwrite values
    // not yet copied.
    ShiftInReal3(a, b, c, 9);
    EXPECT_EQ(a, 1.0);
    EXPECT_EQ(b, 3.0);
    EXPECT_EQ(c, 9.0);
    // The two-value form leaves c alone: (1, 3) with 7 becomes (3, 7).
    ShiftInReal2(a, b, 7);
    EXPECT_EQ(a, 3.0);
    EXPECT_EQ(b, 7.0);
}


TEST_F(ShellServicesTest, LaunchersRunByNameAndAnUnknownNameRunsNothing) {
    int runs = 0;
    // The launcher returns 6 for a null owner and 1 otherwise, so the 6 expected below also proves
    // that the owner argument reaches it unchanged.
    RegisterLauncher("ExecSomeDlg", [&runs](TComponent* owner) {
        ++runs;
        return owner == nullptr ? 6 : 1;
    });
    EXPECT_TRUE(LauncherRegistered("ExecSomeDlg"));
    EXPECT_FALSE(LauncherRegistered("ExecOtherDlg"));
    EXPECT_EQ(RunLauncher("ExecSomeDlg", nullptr), 6);
    // An unregistered name gives -1 instead of an exception, so callers have to tell -1 apart from
    // a dialog's own result.
    EXPECT_EQ(RunLauncher("ExecOtherDlg", nullptr), -1);
    EXPECT_EQ(runs, 1);
    // A second result lasts until the next launcher runs.
    RegisterLauncher("ExecTwoDlg", [](TComponent*) {
        SetLauncherSecondResult(2);
        return 1;
    });
    EXPECT_EQ(RunLauncher("ExecTwoDlg", nullptr), 1);
    EXPECT_EQ(LauncherSecondResult(), 2);
    // This launcher sets no second result, so the 0 read afterwards shows that starting it cleared
    // the 2 left by the one before.
    RunLauncher("ExecSomeDlg", nullptr);
    EXPECT_EQ(LauncherSecondResult(), 0);
    // Clearing the registry also drops the launcher that refers to the local run counter, which
    // must not be called once this test has returned.
    ClearWindowRegistry();
    EXPECT_FALSE(LauncherRegistered("ExecSomeDlg"));
}

}  // namespace
}  // namespace latticor
