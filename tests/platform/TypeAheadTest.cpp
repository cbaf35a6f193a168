// The keys typed ahead into an opening modal dialog: held while their window is blocked, sent again in their
// order once the window with the keyboard may take them, and never reordered by keys typed while they travel;
// and the whole road on an X display.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/TypeAhead.h"

namespace latticor {
namespace {

using detail::TTypeAhead;

// A key event told apart by its key code (the second byte, as in the window system's key events).
TTypeAhead::Event Key(char code) {
    TTypeAhead::Event e{};
    e[0] = 2;
    e[1] = static_cast<unsigned char>(code);
    return e;
}

std::string Codes(const std::vector<TTypeAhead::Event>& keys) {
    std::string s;
    for (const auto& k : keys) s += static_cast<char>(k[1]);
    return s;
}

// The toolkit hands out a press passed on to its window.
void HandOut(TTypeAhead& q, const TTypeAhead::Event& k) { q.HandedOut(k[1], 0); }

// The keys come back from the window system as events sent by a program; each passes on to its window, which
// takes it before the next comes.
void ComeBack(TTypeAhead& q, const std::vector<TTypeAhead::Event>& keys, long long now) {
    for (const auto& k : keys) {
        EXPECT_FALSE(q.Arrive(k, true, false, now)) << static_cast<char>(k[1]);
        HandOut(q, k);
    }
}

TEST(TypeAheadTest, KeysForABlockedWindowWaitUntilTheKeyboardMayTakeThemAndKeepTheirOrder) {
    TTypeAhead q;
    EXPECT_FALSE(q.Arrive(Key('a'), false, false, 0)) << "a window that takes keys gets them at once";
    HandOut(q, Key('a'));
    EXPECT_FALSE(q.Waiting());
    for (char c : std::string("2.5\r")) EXPECT_TRUE(q.Arrive(Key(c), false, true, 10)) << c;
    EXPECT_TRUE(q.Waiting());
    EXPECT_TRUE(q.Release(true, 20).empty()) << "the keyboard is still with the blocked window";
    const auto keys = q.Release(false, 30);
    EXPECT_EQ(Codes(keys), "2.5\r");
    EXPECT_TRUE(q.Release(false, 31).empty()) << "each key is sent once";
    ComeBack(q, keys, 40);
    EXPECT_FALSE(q.Waiting());
    EXPECT_FALSE(q.Arrive(Key('x'), false, false, 50));
}

TEST(TypeAheadTest, KeysTypedWhileTheHeldOnesTravelFollowThem) {
    TTypeAhead q;
    EXPECT_TRUE(q.Arrive(Key('1'), false, true, 0));
    EXPECT_TRUE(q.Arrive(Key('2'), false, true, 1));
    const auto first = q.Release(false, 2);
    ASSERT_EQ(Codes(first), "12");
    // A key typed now reaches the dialog before the two come back: it waits behind them.
    EXPECT_TRUE(q.Arrive(Key('3'), false, false, 3));
    EXPECT_TRUE(q.Release(false, 4).empty()) << "the first keys are still on their way";
    EXPECT_FALSE(q.Arrive(first[0], true, false, 5));
    HandOut(q, first[0]);
    // One came back to a window blocked again: it is held again, ahead of the key typed after it.
    EXPECT_TRUE(q.Arrive(first[1], true, true, 6));
    EXPECT_TRUE(q.Arrive(Key('4'), false, true, 7));
    const auto rest = q.Release(false, 8);
    EXPECT_EQ(Codes(rest), "234");
    ComeBack(q, rest, 9);
    EXPECT_FALSE(q.Waiting());
}

// Keys read in one go from the window system: the first press may open a dialog only once the toolkit hands it
// out, so the keys behind it wait for that and go round again.
TEST(TypeAheadTest, KeysBehindAPressNotYetHandedOutWaitForIt) {
    TTypeAhead q;
    EXPECT_FALSE(q.Arrive(Key('\r'), false, false, 0));
    EXPECT_TRUE(q.Arrive(Key('2'), false, false, 1)) << "behind the Enter that may open a dialog";
    EXPECT_TRUE(q.Release(false, 2).empty()) << "the Enter is not handed out yet";
    q.HandedOut('x', 0);
    EXPECT_TRUE(q.Release(false, 3).empty()) << "another key's press says nothing of the Enter";
    HandOut(q, Key('\r'));
    const auto keys = q.Release(false, 4);
    EXPECT_EQ(Codes(keys), "2");
    // Back when the Enter has opened its dialog: held until the dialog has the keyboard.
    EXPECT_TRUE(q.Arrive(keys[0], true, true, 5));
    const auto again = q.Release(false, 6);
    EXPECT_EQ(Codes(again), "2");
    ComeBack(q, again, 7);
    EXPECT_FALSE(q.Waiting());
    // A press the toolkit keeps to itself (a shortcut) holds the keys behind it only for a while.
    EXPECT_FALSE(q.Arrive(Key('k'), false, false, 100));
    EXPECT_TRUE(q.Arrive(Key('l'), false, false, 101));
    EXPECT_TRUE(q.Release(false, 100 + TTypeAhead::HandOutWaitMs).empty());
    EXPECT_EQ(Codes(q.Release(false, 101 + TTypeAhead::HandOutWaitMs)), "l");
}

TEST(TypeAheadTest, StaleKeysAreDroppedAndKeysThatNeverComeBackDoNotHoldTheRest) {
    TTypeAhead q;
    EXPECT_TRUE(q.Arrive(Key('o'), false, true, 0));
    EXPECT_TRUE(q.Arrive(Key('n'), false, true, TTypeAhead::KeepMs));
    EXPECT_EQ(Codes(q.Release(false, TTypeAhead::KeepMs + 1)), "n") << "a key held too long goes, as it would have";
    // The window went before the key came back: after the wait the next keys go out all the same.
    EXPECT_TRUE(q.Arrive(Key('m'), false, true, TTypeAhead::KeepMs + 2));
    EXPECT_TRUE(q.Release(false, TTypeAhead::KeepMs + 3).empty());
    EXPECT_EQ(Codes(q.Release(false, TTypeAhead::KeepMs + 2 + TTypeAhead::ReturnWaitMs)), "m");
    // Nothing held too long waits on: with nothing out a key held past the limit is gone.
    TTypeAhead r;
    EXPECT_TRUE(r.Arrive(Key('z'), false, true, 0));
    EXPECT_TRUE(r.Release(false, TTypeAhead::KeepMs + 1).empty());
    EXPECT_FALSE(r.Waiting());
}

TEST(TypeAheadTest, TheHoldIsBounded) {
    TTypeAhead q;
    for (std::size_t k = 0; k < TTypeAhead::MaxHeld; ++k) ASSERT_TRUE(q.Arrive(Key('k'), false, true, 1));
    EXPECT_FALSE(q.Arrive(Key('!'), false, true, 1)) << "beyond the bound a key goes on to its window";
    EXPECT_EQ(q.Release(false, 2).size(), TTypeAhead::MaxHeld);
}

// On a real X display (a virtual one, without a window manager): a dialog opens over an active window while keys
// are typed, which the window system delivers to the window below until the dialog has the keyboard; the probe
// program ends with 0 once the dialog's field holds "2.5" and Enter pressed its OK. Either the program opens the
// dialog while the keys come, or the keys come in one burst whose first Enter opens it.
TEST(TypeAheadTest, KeysTypedWhileADialogOpensOnAnXDisplayReachItsField) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run: no X display to test on";
    for (const char* way : {"opening", "burst"}) {
        SCOPED_TRACE(way);
        std::string cmd = "timeout 60 xvfb-run -a -s '-screen 0 1024x768x24 -nolisten tcp' env "
                          "QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 '";
        cmd.append(LATTICOR_TYPEAHEAD_PROBE).append("' ").append(way).append(" 2>&1");
        std::FILE* p = ::popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string output;
        char buf[512];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) output.append(buf, n);
        const int status = ::pclose(p);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    }
}

}  // namespace
}  // namespace latticor
