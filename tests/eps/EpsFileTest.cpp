// The EPS text: quoting of texts (also read back by a PostScript interpreter), comment texts, number forms,
// coordinates, statement lines and the atomic write.
#include <cmath>
#include <cerrno>
#include <filesystem>
#include <string>

#include "EpsTestSupport.h"
#include "core/TextFileIO.h"
#include "eps/EpsFile.h"

namespace latticor::testing {
namespace {

namespace fs = std::filesystem;

using EpsFileTest = EpsTest;

// Parentheses and the backslash get a backslash in front, and each byte outside printable ASCII in
// the table becomes a backslash with three octal digits, so 0xE9 = 233 = 3*64 + 5*8 + 1 gives
// \351. The row with the zero byte passes its length, since a plain literal would end at that
// byte.
TEST_F(EpsFileTest, TextsAreEscapedForPostScriptStrings) {
    const struct {
        std::string text, escaped;
    } cases[] = {
        {"Betatron amplitude functions [m]", "Betatron amplitude functions [m]"},
        {"ring(1)", "ring\\(1\\)"},
        {")) show quit (", "\\)\\) show quit \\("},
        {"a\\b", "a\\\\b"},
        {"\\", "\\\\"},
        {"line\r\nbreak", "line\\015\\012break"},
        {std::string("nul\0x", 5), "nul\\000x"},
        {"caf\xE9 \x7F", "caf\\351 \\177"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(EpsEscapeText(c.text), c.escaped) << c.text;
}

TEST_F(EpsFileTest, EscapedTextsReadBackUnchangedByAPostScriptInterpreter) {
    SKIP_WITHOUT_GHOSTSCRIPT();
    std::string every;
    // The counter is an int because an unsigned char can't reach 256 and the loop would never end.
    // Byte 0 stays out here; only the table above covers it.
    for (int c = 1; c < 256; ++c) every += static_cast<char>(c);
    const std::string texts[] = {"fodo(ring)", "\\)(", "a\\(b", ") show 0 0 moveto (", every};
    for (const std::string& text : texts) {
        const std::string ps = Path("print.ps");
        WriteAll(ps, "(" + EpsEscapeText(text) + ") print flush\n");
        // The output is compared byte for byte, so -q keeps the banner away and -dBATCH ends the
        // run without a prompt. The print operator adds no newline of its own.
        const GsResult r = RunGhostscript({"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dNODISPLAY", ps});
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.output, text);
    }
}

TEST_F(EpsFileTest, CommentTextsCannotEndTheirLine) {
    EXPECT_EQ(EpsCommentText("ring\r\nquit"), "ring  quit");
    // Each control character becomes one space, so the length stays 8. Parentheses and backslashes
    // pass unchanged, as they mean nothing special in a comment.
    EXPECT_EQ(EpsCommentText(std::string("a\0\t\x7F(b)\\", 8)), "a   (b)\\");
}

// Decimals are given up until the number fits: 12345.678 needs nine characters with three
// decimals, so it gets two. A whole number too long for the field is not cut, as 123456789 shows.
TEST_F(EpsFileTest, LabelsAreEightCharacterFieldsWithTheDecimalsThatFit) {
    const struct {
        double x;
        int maxDecimals;
        std::string label;
    } cases[] = {
        {0, 3, "   0.000"},       {25, 3, "  25.000"},         {12.5, 3, "  12.500"},
        {-2.5, 3, "  -2.500"},    {12345.678, 3, "12345.68"},  {0.0123456, 5, " 0.01235"},
        {-0.0123456, 5, "-0.01235"}, {123456789, 3, "123456789"}, {-1234567, 3, "-1234567"},
    };
    for (const auto& c : cases) EXPECT_EQ(EpsLabel(c.x, c.maxDecimals), c.label) << c.x;
}

// Finite values beyond 1e9 in size are held at that limit, so 1e300 still succeeds; only NaN and
// the infinities are refused.
TEST_F(EpsFileTest, CoordinatesRoundHalvesToEvenAndRefuseWhatIsNoNumber) {
    const struct {
        double v;
        long long c;
    } cases[] = {{2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {1399.4, 1399}, {1e300, 1000000000}, {-1e20, -1000000000}};
    for (const auto& c : cases) {
        // No row expects 7, so a call that returns true without setting the result fails the
        // comparison.
        long long out = 7;
        ASSERT_TRUE(EpsCoordinate(c.v, out)) << c.v;
        EXPECT_EQ(out, c.c) << c.v;
    }
    for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        long long out = 7;
        EXPECT_FALSE(EpsCoordinate(bad, out));
    }
}

TEST_F(EpsFileTest, StatementLinesEndWithCrLf) {
    TEpsFile f;
    f.MoveTo(200, -50);
    f.LineTo(0, 1400);
    f.LineToStroke(2200, 1000);
    f.MoveToReal(200, 895);
    f.MoveToReal(-12.5, 0);
    f.Show("Dist. [m]");
    f.LineWidth(4);
    f.LineWidth(12);
    // Eight calls make eight lines, as LineToStroke puts both operators on one.
    EXPECT_EQ(f.LineCount(), 8);
    EXPECT_EQ(Lines(f.Content()), (std::vector<std::string>{
                                      "200 -50 moveto",
                                      "0 1400 lineto",
                                      "2200 1000 lineto stroke",
                                      " 2.00000000000000E+0002  8.95000000000000E+0002 moveto",
                                      "-1.25000000000000E+0001  0.00000000000000E+0000 moveto",
                                      "(Dist. [m]) show",
                                      " 4 setlinewidth",
                                      "12 setlinewidth",
                                  }));
}

TEST_F(EpsFileTest, WriteReplacesTheFileOrLeavesItAndReportsADiskWriteError) {
    TEpsFile f;
    f.Line("%!PS-Adobe-2.0 EPSF-2.0");
    const std::string target = Path("plot.eps");
    WriteAll(target, "old");
    EXPECT_EQ(f.WriteTo(target), 0);
    EXPECT_EQ(ReadAll(target), "%!PS-Adobe-2.0 EPSF-2.0\r\n");
    // A missing directory, and a directory in the way: the system's reasons, and no new file is left.
    EXPECT_EQ(f.WriteTo(Path("no-such-dir/plot.eps")), ENOENT);
    fs::create_directories(Path("taken.eps/inside"));
    EXPECT_EQ(f.WriteTo(Path("taken.eps")), EISDIR);
    EXPECT_TRUE(fs::is_directory(Path("taken.eps/inside")));
    int entries = 0;
    // The iterator doesn't descend, so the nested directory isn't counted, while a leftover
    // temporary file beside the target would raise the count to three.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++entries;
    EXPECT_EQ(entries, 2) << "only plot.eps and taken.eps remain";
}

}  // namespace
}  // namespace latticor::testing
