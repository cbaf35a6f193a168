// Foundations every table and text relies on: checked 1-based tables, fixed-capacity texts, the framework's
// rounding and number texts, independent of the locale.
#include <cfloat>
#include <clocale>
#include <cmath>
#include <locale>
#include <string>

#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/TextFileIO.h"
#include "core/Tables.h"
#include "support/TestSupport.h"

namespace latticor {
namespace {

using FoundationsTest = testing::LatticorTest;

TEST_F(FoundationsTest, TablesCheckTheirIndexRange) {
    Table<int, 1, 3> t;
    t[1] = 4;
    t[3] = 6;
    EXPECT_EQ(t[1] + t[3], 10);
    EXPECT_THROW(t[0], RangeError);
    EXPECT_THROW(t[4], RangeError);
    Table<int, 0, 39> flags;
    EXPECT_NO_THROW(flags[0]);
    EXPECT_THROW(flags[40], RangeError);
    EXPECT_THROW(BetaX[0], RangeError);
    // The per-position tables hold the largest lattice and, behind it, the reduced lattice of its maps.
    EXPECT_NO_THROW(BetaX[MaxSlots]);
    EXPECT_THROW(BetaX[MaxSlots + 1], RangeError);
    EXPECT_NO_THROW(OrbitX[2 * MaxSlots]);
    EXPECT_THROW(OrbitX[2 * MaxSlots + 1], RangeError);
    EXPECT_THROW(RTable(7, 1), RangeError);
    EXPECT_EQ(&RTable(2, 3), &R23);
    EXPECT_EQ(&SigmaTable(4, 1), &Sigma41);
}

TEST_F(FoundationsTest, ShortStringsTruncateAndCompareWhole) {
    TUnitName name = "ABCDEFGHIJKLMNOP";
    EXPECT_EQ(name, "ABCDEFGHIJKL");
    EXPECT_EQ(name.length(), 12u);
    TTypeKey key = "QF";
    EXPECT_FALSE(key == "QF   ");
    EXPECT_FALSE(key == "Q");
    EXPECT_TRUE(key == "QF");
    EXPECT_FALSE(TUnitName("") == BlankName);
    EXPECT_EQ(key[2], 'F');
    EXPECT_THROW(key[3], RangeError);
    EXPECT_THROW(key[0], RangeError);
    ShortString<2> code = TUnitName("GTX");  // between capacities
    EXPECT_EQ(code, "GT");
}

TEST_F(FoundationsTest, RoundHalvesToEvenAndTrunc) {
    const std::pair<double, long long> rounds[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2},
                                                   {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {-3.7, -4}};
    for (auto [x, r] : rounds) EXPECT_EQ(Round(x), r) << x;
    EXPECT_EQ(Trunc(-1.7), -1);
    EXPECT_EQ(Trunc(1.7), 1);
    EXPECT_EQ(Frac(-1.75), -0.75);
}

TEST_F(FoundationsTest, NumberTexts) {
    EXPECT_EQ(StrFixed(2.5, 6, 2), "  2.50");
    EXPECT_EQ(StrFixed(-12.345, 0, 1), "-12.3");
    EXPECT_EQ(StrFixed(1234.5, 3, 0), "1234");  // 1234.5 rounds to even; width is a minimum
    EXPECT_EQ(StrFixed(0.125, 1, 2), "0.12");
    EXPECT_EQ(StrInt(42, 5), "   42");
    EXPECT_EQ(Real23(1.0), " 1.00000000000000E+0000");
    EXPECT_EQ(Real23(-0.00123), "-1.23000000000000E-0003");
    EXPECT_EQ(Real23(0.0), " 0.00000000000000E+0000");
    EXPECT_EQ(Real23(6.02214076e23), " 6.02214076000000E+0023");
    EXPECT_EQ(Real23(1.0).size(), 23u);
    // Every finite value reads back: the largest ones are written below their rounded 15-digit form, which
    // would overflow, and subnormal ones keep their digits.
    for (double x : {DBL_MAX, -DBL_MAX, std::nextafter(DBL_MAX, 0.0), 1.797693134862315e308, DBL_TRUE_MIN,
                     -DBL_MIN, 1e-310}) {
        double back = 0;
        ASSERT_TRUE(ParseReal(TrimmedView(Real23(x)), back)) << Real23(x);
        // 15 significant digits are written.
        EXPECT_NEAR(back, x, 1e-14 * std::fabs(x)) << Real23(x);
    }
    EXPECT_EQ(Real23(DBL_MAX), " 1.79769313486231E+0308");
    EXPECT_EQ(StrSci(123.456, 12), " 1.235E+0002");
    EXPECT_EQ(StrSci(-123.456, 12), "-1.235E+0002");
    EXPECT_EQ(FloatToStr(0.1), "0.1");
    EXPECT_EQ(FloatToStr(-2.0), "-2");
    EXPECT_EQ(FloatToStr(123456.789), "123456.789");
    EXPECT_EQ(FloatToStr(1.0 / 3), "0.333333333333333");
    EXPECT_EQ(FloatToStr(2.0 / 3), "0.666666666666667");
    EXPECT_EQ(FloatToStr(0.0), "0");
    // Scientific below 1e-4 and from 1e15 on, with a bare exponent.
    EXPECT_EQ(FloatToStr(0.0001), "0.0001");
    EXPECT_EQ(FloatToStr(0.00001), "1E-5");
    EXPECT_EQ(FloatToStr(-1.5e-7), "-1.5E-7");
    EXPECT_EQ(FloatToStr(1e14), "100000000000000");
    EXPECT_EQ(FloatToStr(1e20), "1E20");
    EXPECT_EQ(FloatToStr(2.5e15), "2.5E15");
}

// A number too large for its field keeps to it in a form that reads as the number: fewer decimals, an exponent,
// or a plain overflow mark; never the head or tail of its digits.
TEST_F(FoundationsTest, NumbersTooLargeForTheirFieldKeepToItWithoutCutDigits) {
    const struct {
        double x;
        int width, decimals;
        const char* shown;
    } cases[] = {{2.5, 6, 2, "  2.50"},                       // fits: the fixed form as it stands
                 {1e300, 17, 4, "1.0000000000E+300"},         // 301 digits: the exponent form with its digits
                 {-1e300, 17, 4, "-1.000000000E+300"},
                 {2.635231486e12, 11, 4, "2.63523E+12"},       // 13 digits without decimals: too wide
                 {123456.789, 8, 4, "123456.8"},               // fewer decimals fit
                 {12345678.9, 8, 4, "12345679"},
                 {-1234567.25, 8, 4, "-1234567"},
                 {1e9, 8, 4, "1.00E+09"},
                 {-1e9, 8, 4, "-1.0E+09"},
                 {1e300, 5, 2, "*****"}};                     // not even the exponent fits: the overflow mark
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        const std::string s = StrFixedFit(c.x, c.width, c.decimals);
        EXPECT_EQ(s, c.shown);
        EXPECT_LE(s.size(), std::size_t(c.width));
    }
    EXPECT_EQ(FitNumber(1e300, StrFixed(1e300, 10, 3), 12), "1.00000E+300");
    EXPECT_EQ(FitNumber(12.5, "  12.500", 6), "12.500") << "blanks go before digits do";
    EXPECT_EQ(FitNumber(std::nan(""), "Nan", 3), "Nan");
    EXPECT_EQ(StrFixedFit(123456.5, 0, 1), "123456.5") << "no width, no limit";
}

// Texts compare without letter case as their UpperCase copies do: ASCII letters only, whole texts or fronts.
TEST_F(FoundationsTest, TextsCompareWithoutLetterCaseAsTheirUpperCaseCopies) {
    struct Case {
        std::string_view a, b;
        bool same, starts;  // a equals b, a starts with b
    };
    const Case cases[] = {
        {"Line:=(a)", "LINE:=", false, true}, {"sequence", "SEQUENCE", true, true}, {"SEQ", "SEQUENCE", false, false},
        {"", "", true, true},                 {"qf", "", false, true},              {"a_b.1", "A_B.1", true, true},
        {"[", "{", false, false},             {"@", "`", false, false},             {"\xe9", "\xc9", false, false},
        {"ab", "aB", true, true},             {"z", "Z", true, true},               {"{", "[", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SameTextNoCase(c.a, c.b), c.same) << c.a << " " << c.b;
        EXPECT_EQ(SameTextNoCase(c.a, c.b), UpperCase(c.a) == UpperCase(c.b)) << c.a << " " << c.b;
        EXPECT_EQ(StartsWithNoCase(c.a, c.b), c.starts) << c.a << " " << c.b;
        EXPECT_EQ(StartsWithNoCase(c.a, c.b), UpperCase(c.a).starts_with(UpperCase(c.b))) << c.a << " " << c.b;
    }
}

TEST_F(FoundationsTest, TextsDoNotDependOnTheLocale) {
    const char* found = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
        if (std::setlocale(LC_ALL, name)) {
            found = name;
            break;
        }
    if (!found) GTEST_SKIP() << "no locale with a decimal comma installed";
    EXPECT_EQ(StrFixed(2.5, 6, 2), "  2.50");
    EXPECT_EQ(Real23(1.5), " 1.50000000000000E+0000");
    EXPECT_EQ(FloatToStr(0.25), "0.25");
    double v = 0;
    int pos = -1;
    EXPECT_TRUE(ValDouble(" 1.25 ", v, pos));
    EXPECT_EQ(v, 1.25);
    std::setlocale(LC_ALL, "C");
}

// Texts that spell no finite number are refused by the framework's Val (every dialog field and the settings
// file read through it) and by the strict reader of the program's own files, the value left as it was.
TEST_F(FoundationsTest, NonFiniteNumberTextsAreRefused) {
    for (const char* text : {"nan", "NaN", "-nan", "nan(123)", "inf", "-inf", "+INF", "infinity", "Infinity",
                             "-Infinity", " inf ", "1e999", "-1E+400"}) {
        SCOPED_TRACE(text);
        double v = 2.5;
        int pos = 0;
        EXPECT_FALSE(ValDouble(text, v, pos));
        EXPECT_EQ(v, 2.5);
        EXPECT_GE(pos, 1);
        EXPECT_FALSE(ParseReal(text, v));
        EXPECT_EQ(v, 2.5);
        LineReader r(std::string(text) + "\r\n");
        EXPECT_EQ(r.Real(), 0.0);
        EXPECT_NE(r.Status(), 0);
    }
    double v = 0;
    int pos = -1;
    EXPECT_TRUE(ValDouble(" -1.5e300 ", v, pos));
    EXPECT_EQ(v, -1.5e300);
    EXPECT_EQ(pos, 0);
}

// The line named for a failed read: a malformed number's own line, whatever line end the file uses; an item
// asked beyond the end, the last line; an item on a last line without its line end, which may have lost its
// tail, that line.
TEST_F(FoundationsTest, AFailedReadNamesTheLineWhereItStopped) {
    struct Case {
        const char* text;
        int reads, status, line;
    };
    const Case cases[] = {
        {"1\nabc\n2\n", 2, IoInvalidNumber, 2},       {"1\r\n2\r\n  x7\r\n", 3, IoInvalidNumber, 3},
        {"1\n\n\nabc\n", 2, IoInvalidNumber, 4},      {"1\n2\n", 3, StatusFileEndsEarly, 2},
        {"1\n2", 2, StatusLastLineOpen, 2},           {"abc def\n2\n", 1, IoInvalidNumber, 1},
        {"1\r\n2\r\n1.0E", 3, StatusLastLineOpen, 3}, {"1\r\n2\r\n3\r", 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LineReader r(c.text);
        for (int k = 0; k < c.reads; ++k) r.Int();
        EXPECT_EQ(r.Status(), c.status);
        EXPECT_EQ(r.StatusLine(), c.line);
    }
}

// A C++ locale with a decimal comma, for the stream-based side of the library.
struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

TEST_F(FoundationsTest, TextsIgnoreTheGlobalStreamLocale) {
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    EXPECT_EQ(StrFixed(1234.5, 0, 1), "1234.5");
    EXPECT_EQ(Real23(-2.5), "-2.50000000000000E+0000");
    EXPECT_EQ(FloatToStr(1234.25), "1234.25");
    double v = 0;
    int pos = -1;
    EXPECT_TRUE(ValDouble("1234.5", v, pos));
    EXPECT_EQ(v, 1234.5);
    std::locale::global(previous);
}

}  // namespace
}  // namespace latticor
