// Time stamps of the aid text blocks and the reload of inputs by stamp.
#include "core/StampedBlocks.h"

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace latticor {
namespace {

using AidTextBlockTest = testing::LatticorTest;

// Only the hour, minute and second should reach the text, so the date merely has to be a valid
// one: tm_year counts from 1900 and tm_mon from 0, which makes it 17 December 2026.
TEST_F(AidTextBlockTest, StampIsHoursMinutesSecondsWithLeadingZeros) {
    std::tm t{};
    t.tm_year = 126;
    t.tm_mon = 11;
    t.tm_mday = 17;
    t.tm_hour = 3;
    t.tm_min = 4;
    t.tm_sec = 5;
    // A negative tm_isdst lets mktime find out whether summer time applies. With 0, a zone that
    // has summer time in December would read 3:04:05 as standard time and give it back as
    // 04:04:05.
    t.tm_isdst = -1;
    EXPECT_EQ(TimeStampText(std::mktime(&t)), "03:04:05");
}

// Blocks of several windows written within one second share their stamp: the first block of the title is read.
TEST_F(AidTextBlockTest, ReloadTakesTheTextAfterTheFirstEqualsOfTheFirstBlockOfItsTitle) {
    // Three blocks share one stamp, so the stamp alone cannot pick the block. The wanted title
    // first appears with leading blanks and a trailing carriage return, and it matches only if
    // both are dropped before the comparison.
    const std::vector<std::string> lines = {"notes",
                                            "10:11:12",
                                            "WATER-COOLED COIL DESIGN: INPUT- can be reloaded, do not re-format",
                                            "Pump separation [m] =5",
                                            "",
                                            "10:11:12",
                                            "  VACUUM SYSTEM DESIGN: INPUT- can be reloaded, do not re-format\r",
                                            "Pump separation [m] =10",
                                            "Hand edited =abc=def",
                                            "no equals sign",
                                            "",
                                            "10:11:12",
                                            "VACUUM SYSTEM DESIGN: INPUT- can be reloaded, do not re-format",
                                            "Pump separation [m] =99",
                                            "x =1",
                                            "y =2"};
    // The blanks and the line end stand for a carelessly pasted stamp; the call trims the caller's
    // string in place, as checked below.
    std::string stamp = " \t10:11:12\r\n";
    std::vector<std::string> values;
    ASSERT_EQ(ReloadFromStamp(lines, stamp, "VACUUM SYSTEM DESIGN: INPUT- can be reloaded, do not re-format", 3, values),
              ReloadDone);
    EXPECT_EQ(stamp, "10:11:12");
    // A value is what follows the first equals sign, so "Hand edited =abc=def" gives "abc=def",
    // and a line without one is taken whole. A 5 here would mean that the title was ignored, a 99
    // that a later block was read.
    EXPECT_EQ(values, (std::vector<std::string>{"10", "abc=def", "no equals sign"}))
        << "the first block of the title wins";
}

TEST_F(AidTextBlockTest, ReloadRefusals) {
    // One block with two values, closed by the next stamp instead of an empty line. That last
    // stamp has no title below it.
    const std::vector<std::string> lines = {"10:11:12", "title", "a =1", "b =2", "09:00:00"};
    struct Case {
        const char* stamp;
        const char* title;
        int count;
        int status;
    };
    // Text that is no attempt at a stamp counts as no stamp, while a malformed time counts as a
    // bad one. With count 3 the values a and b are followed by 09:00:00, which ends the block one
    // value short. "titles" shows that a title must match in full, not just begin alike.
    const Case cases[] = {{"", "title", 2, ReloadNoStamp},
                          {"Paste time stamp", "title", 2, ReloadNoStamp},
                          {"10:11", "title", 2, ReloadBadStamp},
                          {"10:11:12 today", "title", 2, ReloadBadStamp},
                          {"1:2:3:4", "title", 2, ReloadBadStamp},
                          {"09:00:00", "title", 2, ReloadStampNotFound},  // only on the last line
                          {"08:00:00", "title", 2, ReloadStampNotFound},
                          {"10:11:12", "title", 4, ReloadBlockShort},
                          {"10:11:12", "title", 3, ReloadBlockShort},  // the next block's stamp is not a value

                          {"10:11:12", "other title", 2, ReloadOtherBlock},
                          {"10:11:12", "titles", 2, ReloadOtherBlock},
                          {"10:11:12", "title", 2, ReloadDone}};
    for (const Case& c : cases) {
        std::string stamp = c.stamp;
        // The marker shows whether a refused reload touched the caller's values: they are replaced
        // only when the whole block could be read.
        std::vector<std::string> values = {"kept"};
        EXPECT_EQ(ReloadFromStamp(lines, stamp, c.title, c.count, values), c.status) << c.stamp << " " << c.title;
        if (c.status != ReloadDone) {
            EXPECT_EQ(values, std::vector<std::string>{"kept"}) << c.stamp;
            EXPECT_NE(std::string(ReloadMessage(c.status)), "");
        }
    }
}

TEST_F(AidTextBlockTest, ABlockCutShortIsRefusedWhateverFollowsIt) {
    // The vacuum block as written (three of its eight inputs here), its outputs after an empty line, then the
    // next block; each notebook has lost one line of the first block.
    const std::string title = "VACUUM SYSTEM DESIGN: INPUT- can be reloaded, do not re-format";
    // By index: 0 stamp, 1 title, 2 to 4 inputs, 5 the empty line that closes them, 7 and 8 output
    // values, 10 the stamp of the next block.
    const std::vector<std::string> whole = {"10:11:12", title, "a =1", "b =2", "c =3", "", "OUTPUT", "p =4", "q =5",
                                            "",         "10:11:13", title, "a =6", "b =7", "c =8", ""};
    std::string stamp = "10:11:12";
    std::vector<std::string> values;
    ASSERT_EQ(ReloadFromStamp(whole, stamp, title, 3, values), ReloadDone);
    EXPECT_EQ(values, (std::vector<std::string>{"1", "2", "3"}));
    // Cuts 2 to 4 each remove one input, so the empty line comes where the third value should be.
    // Reading past it would take an output or a line of the next block for an input.
    for (std::size_t cut : {2, 3, 4, 7, 8}) {
        std::vector<std::string> lines = whole;
        lines.erase(lines.begin() + std::ptrdiff_t(cut));
        values = {"kept"};
        const int status = ReloadFromStamp(lines, stamp, title, 3, values);
        if (cut >= 7) {
            EXPECT_EQ(status, ReloadDone) << "an output line cut leaves the inputs whole";
            continue;
        }
        EXPECT_EQ(status, ReloadBlockShort) << "line " << cut << " cut";
        EXPECT_EQ(values, std::vector<std::string>{"kept"});
    }
    // Cut after its title, the block holds no values: the next block's lines are not read in their place.
    const std::vector<std::string> cutShort = {"10:11:12", title, "", "10:11:13", title, "a =6", "b =7", "c =8"};
    EXPECT_EQ(ReloadFromStamp(cutShort, stamp, title, 3, values), ReloadBlockShort);
    std::vector<std::string> block;
    // The block that is too short to reload can still be found: its lines run from the stamp up to
    // the empty line, stamp and title included.
    EXPECT_EQ(FindStampedBlockLines(cutShort, stamp, title, 1, block), ReloadDone);
    EXPECT_EQ(block, (std::vector<std::string>{"10:11:12", title})) << "the closing empty line is not the block's";
}

}  // namespace
}  // namespace latticor

