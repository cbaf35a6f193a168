// The Qt-free services: Windows-1252 texts, string lists and the settings-file reader and writer.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/FileAccess.h"
#include "platform/IniFile.h"
#include "platform/Strings.h"
#include "support/TestSupport.h"

namespace latticor {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps each CR and LF as it stands in the file, which the comparisons of line ends
// depend on. A path that cannot be opened gives an empty string.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces what the file held. The stream closes on return, so the text is in the file before a
// reader opens it.
void WriteAll(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// Gives each test a folder of its own, named by the process and the test, so that runs side by
// side do not share files. It is removed with its contents after the test.
class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("latticor-platform-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST(Cp1252, ConvertsBothWaysIncludingTheHighBlock) {
    struct Case {
        std::string cp, utf8;
    };
    // The literals are split after some escapes because a hex escape takes in every hex digit that
    // follows: "\xB0C" would be read as one escape, not as the degree sign and a C.
    const Case cases[] = {
        {"plain ASCII", "plain ASCII"},
        {"\xB0" "C \xB1" "1", "\xC2\xB0" "C \xC2\xB1" "1"},   // degree, plus-minus (Latin-1 range)
        {"\x80", "\xE2\x82\xAC"},                             // euro sign of the 0x80 block
        {"\x93q\x94", "\xE2\x80\x9Cq\xE2\x80\x9D"},           // curly quotes
        {"\xE9", "\xC3\xA9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cp1252ToUtf8(c.cp), c.utf8);
        EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp);
    }
    // What cannot be converted becomes one question mark per character, not per byte: the two
    // bytes of alpha give one, and so do the two bytes left of a three-byte sequence.
    EXPECT_EQ(Utf8ToCp1252("\xCE\xB1"), "?") << "Greek alpha has no Windows-1252 byte";
    EXPECT_EQ(Utf8ToCp1252("ab\xE2\x82"), "ab?") << "a cut-off sequence";
}

TEST(StringList, TextSplitsAtEveryLineEndAndJoinsWithCrLf) {
    TStringList l;
    // CR LF counts as one line end, and a lone CR or LF as one each, so this text has four lines.
    // Text() then ends each line with CR LF, the last one too.
    l.SetText("a\r\nb\nc\rd");
    EXPECT_EQ(l.ToVector(), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(l.Text(), "a\r\nb\r\nc\r\nd\r\n");
    l.SetText("x\r\n\r\n");
    EXPECT_EQ(l.Count(), 2) << "an empty line before the final line end is kept";
    l.SetText("");
    EXPECT_EQ(l.Count(), 0);
}

TEST(StringList, NamesValuesSortingAndIndexChecks) {
    // The entries cover a plain pair, a value that itself holds an equals sign, and a line with
    // none, whose value is empty.
    TStringList l{"Ion=proton", "Charge no.=1=x", "novalue"};
    EXPECT_EQ(l.Names(1), "Charge no.");
    EXPECT_EQ(l.ValueFromIndex(1), "1=x") << "the value is the text after the first =";
    EXPECT_EQ(l.Values("ion"), "proton");
    EXPECT_EQ(l.ValueFromIndex(2), "");
    EXPECT_THROW(l.Get(3), std::out_of_range);
    EXPECT_THROW(l.Delete(-1), std::out_of_range);

    TStringList s;
    // Sorting ignores case: by byte values "QF" would come before "drift". IndexOf finds "qf" the
    // same way, and inserting at a chosen position is refused because it could break the order.
    s.SetSorted(true);
    for (const char* t : {"QF", "drift", "BEND", "qd"}) s.Add(t);
    EXPECT_EQ(s.ToVector(), (std::vector<std::string>{"BEND", "drift", "qd", "QF"}));
    EXPECT_EQ(s.IndexOf("qf"), 3);
    EXPECT_THROW(s.Insert(0, "x"), std::logic_error);

    int changes = 0;
    TStringList c;
    c.OnChange = [&] { ++changes; };
    // Changes between BeginUpdate and EndUpdate are reported together, so two additions call the
    // handler once.
    c.BeginUpdate();
    c.Add("1");
    c.Add("2");
    c.EndUpdate();
    EXPECT_EQ(changes, 1);
}

TEST_F(TempDir, StringListFileRoundTripWritesCrLf) {
    // The last line holds a single Windows-1252 byte, which has to reach the file and come back
    // unconverted.
    TStringList l{"first", "", "third \xB0"};
    fs::path p = dir_ / "notes.txt";
    l.SaveToFile(p.string());
    EXPECT_EQ(ReadAll(p), "first\r\n\r\nthird \xB0\r\n");
    TStringList r;
    r.LoadFromFile(p.string());
    EXPECT_EQ(r.ToVector(), l.ToVector());
    // No file with the added ".new" ending may be left beside the saved one.
    EXPECT_FALSE(fs::exists(dir_ / "notes.txt.new"));
    EXPECT_THROW(r.LoadFromFile((dir_ / "missing.txt").string()), std::runtime_error);
}

TEST_F(TempDir, IniReadsSectionsByPositionAndByKey) {
    fs::path p = dir_ / "Latticor.ini";
    // The text mixes CR LF and LF. The comment line stands before the next header, so it belongs
    // to the first section, and the blank line above it is left out of the raw lines.
    WriteAll(p, "[Default beam]\r\nIon=proton\r\nIon index no.= 1 \r\n\r\n"
                "; a comment\n[Line thicknesses]\nGraph lines [pixels]=1\nGraph axes [pixels]=2\n"
                "Misspelt key=3\n[Empty]\n");
    TIniFile ini(p.string());
    EXPECT_EQ(ini.ReadString("default BEAM", "ion", "x"), "proton") << "names compare without case";
    // The spaces around the 1 do not stop it from being read as an integer, though the raw line
    // below keeps them.
    EXPECT_EQ(ini.ReadInteger("Default beam", "Ion index no.", -1), 1);
    EXPECT_EQ(ini.ReadInteger("Default beam", "Ion", -1), -1) << "a value that is no integer gives the default";
    EXPECT_EQ(ini.ReadString("Nowhere", "Ion", "dflt"), "dflt");

    TStringList values;
    ini.ReadSectionValues("Line thicknesses", values);
    ASSERT_EQ(values.Count(), 3);
    EXPECT_EQ(values.ValueFromIndex(2), "3") << "read by position, whatever the key says";
    TStringList raw;
    ini.ReadSectionLines("Default beam", raw);
    EXPECT_EQ(raw.ToVector(), (std::vector<std::string>{"Ion=proton", "Ion index no.= 1 ", "; a comment"}))
        << "raw lines keep comments";
    // The list still holds three values from the earlier call, so a count of zero shows that
    // reading a section replaces the list's contents.
    ini.ReadSectionValues("Empty", values);
    EXPECT_EQ(values.Count(), 0);
    TStringList sections;
    ini.ReadSections(sections);
    EXPECT_EQ(sections.ToVector(), (std::vector<std::string>{"Default beam", "Line thicknesses", "Empty"}));
}

TEST_F(TempDir, IniSplitsLinesAtCrLfCrAndLfAndKeepsThemOnWrite) {
    fs::path p = dir_ / "Latticor.ini";
    // The two CRs after "two" are two line ends with an empty line between them, while each CR LF
    // is one.
    WriteAll(p, "[A]\rK1 = one \r\n\r\nK2=two\r\r[B]\n = no key\nK3=x=y\r");
    TIniFile ini(p.string());
    EXPECT_EQ(ini.ReadString("A", "K1", "-"), "one");
    EXPECT_EQ(ini.ReadString("A", "K2", "-"), "two");
    TStringList lines;
    ini.ReadSectionLines("A", lines);
    EXPECT_EQ(lines.ToVector(), (std::vector<std::string>{"K1 = one ", "K2=two"}));
    TStringList keys;
    ini.ReadSection("B", keys);
    EXPECT_EQ(keys.ToVector(), (std::vector<std::string>{"K3"})) << "a line with an empty key is no entry";
    EXPECT_EQ(ini.ReadString("B", "k3", "-"), "x=y") << "the value runs from the first \"=\"";
    // The value is stored without its outer spaces. The save rewrites every line end as CR LF but
    // keeps the blank lines, the spaces in the K1 line and the line without a key.
    ini.WriteString("B", "K3", " z ");
    EXPECT_EQ(ReadAll(p), "[A]\r\nK1 = one \r\n\r\nK2=two\r\n\r\n[B]\r\n = no key\r\nK3=z\r\n");
}

// A last line without its line end may have been cut inside its value: no read sees it, and a save keeps it as it
// stands, at the end of the file.
TEST_F(TempDir, IniKeepsALastLineWithoutItsEndOutOfTheReads) {
    fs::path p = dir_ / "Latticor.ini";
    WriteAll(p, "[A]\r\nK1=1\r\nK2=12");
    TIniFile ini(p.string());
    EXPECT_EQ(ini.OpenLastLine(), "K2=12");
    EXPECT_EQ(ini.ReadInteger("A", "K1", -1), 1);
    // The default comes back, not 12, since the full value might have been longer.
    EXPECT_EQ(ini.ReadInteger("A", "K2", -1), -1);
    TStringList lines;
    ini.ReadSectionLines("A", lines);
    EXPECT_EQ(lines.ToVector(), std::vector<std::string>{"K1=1"});
    // The new key goes in before the unended line. Written after it, K3 would join the text
    // "K2=12" or give that line an end it never had.
    ini.WriteString("A", "K3", "3");
    EXPECT_EQ(ReadAll(p), "[A]\r\nK1=1\r\nK3=3\r\nK2=12");
    WriteAll(p, "[A]\r\nK1=1\r\n");
    EXPECT_EQ(TIniFile(p.string()).OpenLastLine(), "");
}

TEST_F(TempDir, IniReadingNeverCreatesTheFile) {
    fs::path p = dir_ / "absent.ini";
    TIniFile ini(p.string());
    // The default is returned without the file being made, and asking for a section leaves the
    // folder untouched too.
    EXPECT_EQ(ini.ReadFloat("Twiss,Disp.Emm.", "Beta-x [m]", 7.5), 7.5);
    EXPECT_FALSE(ini.SectionExists("Twiss,Disp.Emm."));
    EXPECT_FALSE(fs::exists(p));
}

TEST_F(TempDir, IniWritesReplaceAddEraseAndKeepOtherLines) {
    fs::path p = dir_ / "Latticor.ini";
    WriteAll(p, "[Half widths]\r\nSolenoid [m]=0.75\r\n; keep me\r\n[Recently-used files]\r\nFile0=a.lat\r\n");
    TIniFile ini(p.string());
    // The section is found without regard to case, its header keeps its spelling, and the value is
    // replaced in place. A new key goes after the section's last line, below the comment, and a
    // new section after the last one.
    ini.WriteFloat("half widths", "Solenoid [m]", 0.5);
    ini.WriteFloat("Half widths", "Monitors [m]", 0.1);
    ini.WriteInteger("Line thicknesses", "Graph lines [pixels]", 2);
    ini.EraseSection("Recently-used files");
    EXPECT_EQ(ReadAll(p), "[Half widths]\r\nSolenoid [m]=0.5\r\n; keep me\r\nMonitors [m]=0.1\r\n"
                          "[Line thicknesses]\r\nGraph lines [pixels]=2\r\n");
    // A second reader takes its values from the file, so these checks do not rest on what the
    // first object holds in memory.
    TIniFile again(p.string());
    EXPECT_DOUBLE_EQ(again.ReadFloat("Half widths", "Monitors [m]", 0), 0.1);
    EXPECT_EQ(again.ReadInteger("Line thicknesses", "Graph lines [pixels]", 0), 2);
    EXPECT_FALSE(again.SectionExists("Recently-used files"));
    again.DeleteKey("Half widths", "Solenoid [m]");
    EXPECT_FALSE(TIniFile(p.string()).ValueExists("Half widths", "Solenoid [m]"));
}

// A file far larger than any settings file is not read, and no write replaces it: the write says why.
TEST_F(TempDir, IniLeavesAFarTooLargeFileUnreadAndKeepsIt) {
    const fs::path p = dir_ / "big.ini";
    // The limit's worth of filler after the entries puts the file over it. The entry at the front
    // is well formed, so reading any part of the file would give 3 and not the default.
    const std::string text = "[Line thicknesses]\r\nGraph lines [pixels]=3\r\n;" + std::string(TIniFile::DefaultMaxBytes, 'x');
    WriteAll(p, text);
    TIniFile ini(p.string());
    EXPECT_EQ(ini.LoadStatus(), StatusFileTooLarge);
    EXPECT_EQ(ini.ReadInteger("Line thicknesses", "Graph lines [pixels]", 1), 1) << "nothing of it is read";
    try {
        ini.WriteInteger("Line thicknesses", "Graph lines [pixels]", 2);
        ADD_FAILURE() << "the file was written over";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("was not read"), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadAll(p), text);
}

// A settings file just within the limit, of the shortest entries, is held in little more memory than its text:
// a line's text, not a string and a record per line.
TEST_F(TempDir, IniHoldsLittleMoreThanItsText) {
    if (testing::SanitizerBuild()) GTEST_SKIP() << "the sanitizer's memory is no measure";
    const fs::path p = dir_ / "long.ini";
    // Filled with four-byte lines up to the limit, so a file of 1 MB has about a quarter of a
    // million entries.
    std::string text = "[Recently-used files]\n";
    while (text.size() + 4 <= TIniFile::DefaultMaxBytes) text += "k=1\n";
    WriteAll(p, text);
    // The peak is reset after the test's own text is built, so that building it does not count as
    // the reader's memory.
    testing::ResetPeakMemory();
    const long before = testing::CurrentMemoryKb();
    long peak = 0;
    {
        TIniFile ini(p.string());
        EXPECT_EQ(ini.ReadString("Recently-used files", "K", ""), "1");
        peak = testing::PeakMemoryKb();
    }
    // 4 MB over that many lines is about 16 bytes a line, less than a string object for each would
    // typically take on a 64-bit system.
    EXPECT_LT(peak - before, 4 * 1024) << "kB held to read a 1 MB file";
}

TEST_F(TempDir, IniParsesNumbersStrictly) {
    fs::path p = dir_ / "n.ini";
    // A dollar sign marks hexadecimal, so $FF is 15 * 16 + 15 = 255, and a leading plus is
    // accepted. A value with other text after its number gives the default: "12abc" is not read as
    // 12, nor "1,5" as 1.
    WriteAll(p, "[N]\nA=18432\nB=$FF\nC=1.5e-3\nD=1,5\nE=+2.25\nF=12abc\nG=-7\n");
    TIniFile ini(p.string());
    EXPECT_EQ(ini.ReadInteger("N", "A", 0), 18432);
    EXPECT_EQ(ini.ReadInteger("N", "B", 0), 255);
    EXPECT_EQ(ini.ReadInteger("N", "F", 5), 5);
    EXPECT_EQ(ini.ReadInteger("N", "G", 0), -7);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("N", "C", 0), 1.5e-3);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("N", "D", -1), -1) << "the decimal separator is a point";
    EXPECT_DOUBLE_EQ(ini.ReadFloat("N", "E", 0), 2.25);
}

}  // namespace
}  // namespace latticor
