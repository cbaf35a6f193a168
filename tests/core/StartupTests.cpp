// Start-up scaling, the settings file read by position and written by the Customize menus, and the run's
// temporary directory.
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "core/DrawingDefaults.h"
#include "core/DrawingTools.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "core/SettingRanges.h"
#include "core/SettingsFile.h"
#include "core/Startup.h"
#include "core/TempStore.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/System.h"
#include "support/TestSupport.h"

namespace latticor {
namespace {

namespace fs = std::filesystem;

// A fresh start-up directory, entered for the test and left afterwards, with the configuration directory (and
// so the settings file) inside it.
class StartupTest : public testing::LatticorTest {
protected:
    // The old working directory is saved before the change, since TearDown needs it to leave the
    // temporary one. The directory is made before the configuration path is built on it.
    void SetUp() override {
        LatticorTest::SetUp();
        oldDir_ = fs::current_path();
        // mkdtemp writes the unique name over the six X characters, so the template must be a
        // writable array and not a string literal.
        char templ[] = "/tmp/latticor-test-XXXXXX";
        dir_ = mkdtemp(templ);
        fs::current_path(dir_);
        config_.emplace((dir_ / "config").string());
        iniPath_ = dir_ / "config" / "Latticor" / "Latticor.ini";
    }
    // The order matters. The run directory goes first, while Settings.TempFileStem still names it;
    // the settings object and the recent files are then dropped so that nothing carries over to
    // the next test. The process leaves the temporary directory before that is removed.
    void TearDown() override {
        // A test that has deleted its run directory itself clears the stem, and this check then
        // skips a second deletion.
        if (!Settings.TempFileStem.empty()) DeleteRunDirectory();
        SettingsIni.reset();
        RecentFiles.Clear();
        ClearScreenSizeOverride();
        config_.reset();
        fs::current_path(oldDir_);
        fs::remove_all(dir_);
    }
    // The file is replaced as a whole, and its directories are made first because a new start-up
    // directory lacks them. The stream closes on return, so a following Start sees the full text.
    // A test that has already started must also reset SettingsIni to have the new file read.
    void WriteIni(const std::string& text) {
        fs::create_directories(iniPath_.parent_path());
        std::ofstream f(iniPath_, std::ios::binary);
        f << text;
    }
    // The bytes are taken as they are, line ends included, so that tests can check "\r\n" exactly.
    // A missing file gives no text rather than an error.
    std::string IniText() {
        std::ifstream f(iniPath_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    // This repeats the program's start in its order: the settings, the beam defaults, then the
    // values of the settings file. A failed assertion in here returns from this helper only, and
    // the calling test goes on.
    void Start() {
        // A second start takes a new file stem, so the directory of the first must go while its
        // name is still known, or it would be left on the disk.
        if (!Settings.TempFileStem.empty()) DeleteRunDirectory();
        // Starting from -1 makes the check below prove that ReadSettings has set the status, and
        // not merely left it alone.
        int status = -1;
        ReadSettings(status);
        ASSERT_EQ(status, 0);
        SetBeamDefaults();
        ReadIniDefaults();
    }
    fs::path oldDir_, dir_, iniPath_;
    std::optional<testing::ScopedConfigHome> config_;
};

TEST_F(StartupTest, ScaleToScreenFollowsTheScreenSize) {
    struct Case {
        int W, H, ScreenW, GraphW, U20, U30, U100;
    };
    // The width is at most 1024 and is reduced when 0.76 of it exceeds the height: for a height of
    // 600, 600 / 0.76 = 789. The graph is 10 pixels narrower. Units scale with width / 1024, so at
    // 800 the unit 20 is 15.6, rounded to 16, while unit 30 is 16 + 8 = 24, where a scaled 30
    // would round to 23.
    const Case cases[] = {
        {1280, 1024, 1024, 1014, 20, 30, 100},  // capped to 1024; 778 is not above the height
        {1024, 600, 789, 779, 15, 23, 77},      // too wide: 600 / 0.76
        {1024, 768, 1011, 1001, 20, 30, 99},   // the full-screen height 768 is below 778
        {800, 700, 800, 790, 16, 24, 78},
    };
    for (const Case& c : cases) {
        SetScreenSizeOverride(c.W, c.H);
        ScaleToScreen();
        EXPECT_EQ(ScreenWidth, c.ScreenW) << c.W << "x" << c.H;
        EXPECT_EQ(GraphWidth, c.GraphW);
        EXPECT_EQ(ScreenUnit20, c.U20);
        EXPECT_EQ(ScreenUnit30, c.U30) << "a sum of units, not a scaled 30";
        EXPECT_EQ(ScreenUnit100, c.U100);
        EXPECT_EQ(VisibleRows, 24);
    }
    // Here 0.76 of 1024 is 778, which fits in 800, so the width stays 1024 and screen units equal
    // pixels. Graph units follow the narrower graph: 1000 * 1014 / 1024 = 990.
    SetScreenSizeOverride(1024, 800);
    ScaleToScreen();
    EXPECT_EQ(ScreenUnit1000, 1000);
    EXPECT_EQ(ScreenUnit60, 60);
    EXPECT_EQ(GraphUnit1000, 990);
}

TEST_F(StartupTest, FontFaceAndGridFollowTheWidth) {
    // The height of 600 brings the width down to 789, which falls on the Arial side, without grid
    // lines. The full 1024 below gives Times and a grid.
    SetScreenSizeOverride(800, 600);
    ScaleToScreen();
    Start();
    CreateDrawingTools();
    EXPECT_EQ(DataFont.Name(), "Arial");
    EXPECT_EQ(GraphFont.Name(), "Arial");
    EXPECT_FALSE(GridLines);
    SetScreenSizeOverride(1024, 800);
    // The size has to be scaled before Start and CreateDrawingTools, because the grid and the
    // fonts are chosen from the width in force at that moment.
    ScaleToScreen();
    Start();
    CreateDrawingTools();
    EXPECT_EQ(DataFont.Name(), "Times");
    EXPECT_EQ(DataFont.Height(), 18);
    EXPECT_EQ(TimesBoldItalicFont.Height(), 28);
    EXPECT_TRUE(GridLines);
}

TEST_F(StartupTest, WithoutSettingsFileTheBuiltInDefaultsStand) {
    Start();
    EXPECT_EQ(Settings.DefIonName.view(), "proton");
    EXPECT_DOUBLE_EQ(Settings.EntryBetaX, 20);
    EXPECT_EQ(DefaultScreenColourBackground, 0x800000u);
    EXPECT_EQ(RecentFiles.Count(), 0);
    EXPECT_FALSE(fs::exists(iniPath_)) << "reading never creates the file";
    ASSERT_FALSE(Settings.TempFileStem.empty());
    // The stem ends in "QN" and a three-digit run number; a file number and ".tmp" are added to it
    // for each temporary file. The length is asserted first so that the substring and its
    // conversion below have three characters to work on.
    const std::string digits = fs::path(Settings.TempFileStem).filename().string();
    ASSERT_EQ(digits.size(), 5u);
    EXPECT_EQ(digits.substr(0, 2), "QN");
    const int run = std::stoi(digits.substr(2));
    // A run number from 100 to 999 needs no padding, which keeps the file names at a fixed length.
    EXPECT_GE(run, 100);
    EXPECT_LE(run, 999);
}

TEST_F(StartupTest, SettingsFileLivesInTheUsersConfigurationDirectory) {
    const char* oldHome = std::getenv("HOME");
    // The value is copied into a string because the pointer from getenv may no longer be valid
    // after the setenv below.
    const std::string savedHome = oldHome ? oldHome : "";
    setenv("HOME", "/home/someone", 1);
    struct Case {
        const char* Xdg;  // nullptr: unset
        const char* Dir;
    };
    const Case cases[] = {
        {"/srv/conf", "/srv/conf/Latticor"},
        {nullptr, "/home/someone/.config/Latticor"},
        {"relative/conf", "/home/someone/.config/Latticor"},  // only an absolute path counts
        {"", "/home/someone/.config/Latticor"},
    };
    for (const Case& c : cases) {
        if (c.Xdg) setenv("XDG_CONFIG_HOME", c.Xdg, 1);
        else unsetenv("XDG_CONFIG_HOME");
        EXPECT_EQ(SettingsDirectory(), c.Dir) << (c.Xdg ? c.Xdg : "(unset)");
    }
    if (oldHome) setenv("HOME", savedHome.c_str(), 1);
    else unsetenv("HOME");
    // The loop has overwritten XDG_CONFIG_HOME, so the guard is made anew to point back into the
    // test's directory. Without it, the writes below would go to wherever the last case left the
    // path.
    config_.emplace((dir_ / "config").string());

    // A start, a Customize write and the exit write the file there, never in the start-up directory.
    Start();
    WriteLineWidthDefaults();
    RecentFiles.Add("/data/a.lat");
    ExitCleanUp();
    EXPECT_TRUE(fs::exists(iniPath_));
    EXPECT_FALSE(fs::exists(dir_ / "Latticor.ini"));
    EXPECT_NE(IniText().find("Graph lines [pixels]=1\r\n"), std::string::npos);
    EXPECT_NE(IniText().find("File0=/data/a.lat\r\n"), std::string::npos);
}

// Counts the files renamed into a directory while it lives: each atomic save of a file is one.
class RenameWatch {
public:
    // The watch reports only names moved into the directory, so a file written in place is not
    // counted. The descriptor is non-blocking, which lets Count stop at an empty queue instead of
    // waiting. inotify needs the directory to exist when the watch is added.
    explicit RenameWatch(const fs::path& dir) : fd_(inotify_init1(IN_NONBLOCK)) {
        if (fd_ >= 0) inotify_add_watch(fd_, dir.c_str(), IN_MOVED_TO);
    }
    ~RenameWatch() {
        if (fd_ >= 0) close(fd_);
    }
    // The queue is read until it is empty and the matches are added to the total since
    // construction. Callers therefore compare with a running total, not with the number since
    // their last call.
    int Count(const std::string& name) {
        // The buffer is aligned for inotify_event because its bytes are read through pointers to
        // that type.
        alignas(inotify_event) char buf[8192];
        for (;;) {
            const ssize_t n = read(fd_, buf, sizeof buf);
            // With an empty queue the non-blocking read returns -1, which is the normal end of the
            // loop.
            if (n <= 0) break;
            for (char* p = buf; p < buf + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                // An event without a name has a length of 0 and no text to compare. The comparison
                // stops at the first null byte, so the padding behind the name does no harm.
                if (e->len > 0 && name == e->name) ++count_;
                // Events differ in size: a fixed header is followed by len bytes of padded name. A
                // step of the header size alone would land inside the name.
                p += sizeof(inotify_event) + e->len;
            }
        }
        return count_;
    }

private:
    // This is -1 when inotify could not be started; the constructor and the destructor check for
    // it.
    int fd_;
    int count_ = 0;
};

TEST_F(StartupTest, EachSettingsChangeSavesTheFileOnce) {
    Start();
    RenameWatch watch(iniPath_.parent_path());
    struct Case {
        const char* What;
        // A plain function pointer is enough since the lambdas capture nothing. The writers that
        // return a message are wrapped, which also checks that message.
        void (*Write)();
    };
    const Case cases[] = {
        {"beam", [] { EXPECT_EQ(WriteBeamDefaults(), ""); }},
        {"Twiss", [] { EXPECT_EQ(WriteTwissDefaults(), ""); }},
        {"tracking", [] { EXPECT_EQ(WriteTrackingDefaults(), ""); }},
        {"half widths", [] { EXPECT_EQ(WriteHalfWidthDefaults(), ""); }},
        {"lines", [] { EXPECT_EQ(WriteLineWidthDefaults(), ""); }},
        {"screen colours", WriteScreenColourDefaults},
        {"print colours", WritePrintColourDefaults},
        {"pre-set", [] { WriteScreenColourPreset(TColourPreset::Navy); }},
        {"reset", EraseDefaultSections},
    };
    int expected = 0;
    for (const Case& c : cases) {
        c.Write();
        // The expected total goes up by one per writer, so a section saved key by key would fail
        // here, and so would a writer that saves nothing. The nine cases bring it to 9.
        EXPECT_EQ(watch.Count("Latticor.ini"), ++expected) << c.What << ": one save for the whole section";
    }
    // Adding a file must not save by itself: two additions and the exit together may raise the
    // total by one, to 10.
    RecentFiles.Add("/data/a.lat");
    RecentFiles.Add("/data/b.lat");
    ExitCleanUp();
    EXPECT_EQ(watch.Count("Latticor.ini"), ++expected) << "the recent-file list is one save";
}

TEST_F(StartupTest, ANamedParticleTakesTheCatalogueMassAndAnIonItsOwn) {
    // A settings file of an older version holds the proton of its catalogue, 0.938255 GeV.
    const struct {
        int index;
        const char* mass;
        // The name in the file is "ion" in each case, so the index alone decides. Indexes 1 and 2
        // take the program's own constants, while 16 and 9 keep the mass that the file gives.
        double expected;
    } cases[] = {{1, "0.938255", ProtonMass}, {2, "0.000511", ElectronMass}, {16, "11.1749", 11.1749}, {9, "1.5", 1.5}};
    for (const auto& [index, mass, expected] : cases) {

        SCOPED_TRACE(index);
        WriteIni("[Default beam]\r\nIon=ion\r\nIon index no.=" + std::to_string(index) +
                 "\r\nCharge no.=1\r\nNeutron no.=0\r\nMass no.=1\r\nRest mass [GeV]=" + mass +
                 "\r\nBeam current [A]=0.5\r\nK.E.[GeV/u]=0.4\r\nDistribution factor=1.5\r\n");
        // The settings object of the round before is dropped, so that this start reads the file
        // just written.
        SettingsIni.reset();
        Start();
        EXPECT_EQ(Settings.DefRestMass, expected);
        EXPECT_EQ(Settings.DefKinEnergy, 0.4) << "the kinetic energy stays";
    }
}

TEST_F(StartupTest, SectionsApplyByPositionOnlyWithTheirExactLineCount) {

    std::string screen17 = "[Screen colours]\r\n";
    // The k-th line holds the value k under a key that the program does not use, so a colour's
    // value shows which line it came from.
    for (int k = 1; k <= 17; ++k) screen17 += "Wrong key " + std::to_string(k) + "=" + std::to_string(k) + "\r\n";
    std::string print17 = "[Print colours]\r\n";
    // The values start at 101 to keep them apart from the screen section. The section has 17 lines
    // where 16 are expected.
    for (int k = 1; k <= 17; ++k) print17 += "P" + std::to_string(k) + "=" + std::to_string(100 + k) + "\r\n";
    WriteIni("[Default beam]\r\nIon=carbon 12\r\nIon index no.=16\r\nCharge no.=6\r\nNeutron no.=6\r\nMass no.=12\r\n"
             "Rest mass [GeV]=11.1749\r\nBeam current [A]=0.5\r\nK.E.[GeV/u]=0.4\r\nDistribution factor=1.5\r\n"
             "[Tracking data]\r\nHorizontal position [m]=0.5\r\nHorizontal angle [rad]=0.1\r\n"  // 2 of 7 lines
             "[Line thicknesses]\r\nGraph lines [pixels]=3\r\nGraph axes [pixels]=4\r\nGrid lines [pixel]=2\r\n"
             "Chamber wall [pixel]=5\r\nGraph points [pixels]=6\r\n" +
             screen17 + print17);
    Start();
    EXPECT_EQ(Settings.DefIonName.view(), "carbon 12");
    EXPECT_EQ(Settings.DefParticleIndex, 16);
    EXPECT_EQ(Settings.DefMassNumber, 12);
    EXPECT_DOUBLE_EQ(Settings.DefRestMass, 11.1749);
    EXPECT_DOUBLE_EQ(Settings.DefKinEnergy, 0.4);
    EXPECT_DOUBLE_EQ(Settings.DefFormFactor, 1.5);
    // The file gives 0.5 here; 0.01 shows that even the well-formed lines of a short section are
    // dropped.
    EXPECT_DOUBLE_EQ(Settings.TrackStartX, 0.01) << "a section with too few lines is ignored";
    EXPECT_EQ(GraphLineWidth, 3);
    EXPECT_EQ(PointSize, 6);
    EXPECT_EQ(DefaultScreenColourBackground, 1u) << "misspelt keys still apply by position";
    EXPECT_EQ(DefaultScreenColourText, 17u);
    EXPECT_EQ(DefaultPrinterColourLine1, 0xFF0000u) << "17 print colours are one too many";
    EpsColourLine1 = 0x123456;  // stale, so that the last check sees the copy of the printer default
    CreateDrawingTools();
    // The second line of the section goes to the first graph line, after the background. The pen
    // below takes this colour and the width of 3 from the line section.
    EXPECT_EQ(ScreenColourLine1, 2u);
    EXPECT_EQ(ScreenPenLine1.Color, 2u);
    EXPECT_EQ(ScreenPenLine1.Width, 3);
    EXPECT_EQ(EpsColourLine1, DefaultPrinterColourLine1);
}

// A real setting written as no finite number keeps its built-in default, as any bad value does; the other
// lines of its section still apply.
TEST_F(StartupTest, NonFiniteSettingsKeepTheirDefaults) {
    // The list holds spellings that common number parsers accept as not-a-number or infinity.
    // "1e999" looks like an ordinary number but overflows a double to infinity.
    for (const char* text : {"nan", "NaN", "inf", "-inf", "infinity", "-Infinity", "1e999"}) {
        SCOPED_TRACE(text);
        WriteIni(std::string("[Default beam]\r\nIon=proton\r\nIon index no.=1\r\nCharge no.=1\r\nNeutron no.=0\r\n"
                             "Mass no.=1\r\nRest mass [GeV]=") +
                 text + "\r\nBeam current [A]=" + text + "\r\nK.E.[GeV/u]=0.4\r\nDistribution factor=" + text +
                 "\r\n[Half widths]\r\nA=" + text + "\r\nB=0.35\r\nC=1\r\nD=1\r\nE=1\r\nF=1\r\nG=1\r\nH=1\r\nI=1\r\n");
        SettingsIni.reset();
        Start();
        // A newly made TSettings holds the built-in values, so the test need not repeat them.
        const TSettings defaults;
        // Comparing for equality is enough: a NaN is unequal to everything, itself included, and
        // would fail here.
        EXPECT_EQ(Settings.DefRestMass, defaults.DefRestMass);
        EXPECT_EQ(Settings.DefBeamCurrent, defaults.DefBeamCurrent);
        EXPECT_EQ(Settings.DefFormFactor, defaults.DefFormFactor);
        EXPECT_DOUBLE_EQ(Settings.DefKinEnergy, 0.4);
        EXPECT_EQ(Settings.DefHalfWidthDipole, defaults.DefHalfWidthDipole);
        // The bad value stands on line A, just before this one, so 0.35 shows that reading goes on
        // after it and that positions do not shift.
        EXPECT_DOUBLE_EQ(Settings.DefHalfWidthQuad, 0.35);
    }
}

// A value outside the range of its setting falls back to the built-in default, as one that is no number does,
// and the start-up names each such line; the other lines of the section still apply.
TEST_F(StartupTest, ValuesOutsideTheirRangesKeepTheirDefaultsAndAreNamed) {
    // Both sections are valid as written, and each case below replaces one line of them. What goes
    // wrong can then come from that line alone.
    const std::string beam = "[Default beam]\r\nIon=carbon\r\nIon index no.=16\r\nCharge no.=6\r\nNeutron no.=6\r\n"
                             "Mass no.=12\r\nRest mass [GeV]=11.17\r\nBeam current [A]=0.5\r\nK.E.[GeV/u]=0.4\r\n"
                             "Distribution factor=1.5\r\n";
    const std::string lines = "[Line thicknesses]\r\nGraph lines [pixels]=3\r\nGraph axes [pixels]=4\r\n"
                              "Grid lines [pixel]=2\r\nChamber wall [pixel]=5\r\nGraph points [pixels]=6\r\n";
    struct Case {
        std::string Good, Bad;  // a line of the sections above and what it becomes
        // The check is a function because it must look at the settings after the start of its own
        // round, not while the table is built.
        std::function<bool()> KeptDefault;
        std::string Note;
    };
    const TSettings d;
    // The integers 2147483647 and -2147483648 still fit an int, so it is the range check that has
    // to refuse them. A mass of 1e-320 is above 0 but is a subnormal number, and it gets a reason
    // of its own. The line widths are compared with literals, as their defaults are not part of
    // TSettings.
    const Case cases[] = {
        {"Rest mass [GeV]=11.17", "Rest mass [GeV]=-0.938", [&] { return Settings.DefRestMass == d.DefRestMass; },
         "[Default beam] Rest mass [GeV]=-0.938: must be above 0 and at most 1000."},
        {"K.E.[GeV/u]=0.4", "K.E.[GeV/u]=-1", [&] { return Settings.DefKinEnergy == d.DefKinEnergy; },
         "[Default beam] K.E.[GeV/u]=-1: must be from 1E-9 to 1000000."},
        {"K.E.[GeV/u]=0.4", "K.E.[GeV/u]=1e308", [&] { return Settings.DefKinEnergy == d.DefKinEnergy; },
         "[Default beam] K.E.[GeV/u]=1e308: must be from 1E-9 to 1000000."},
        // An energy whose kinematics come out as zero: no rigidity for the analysis to divide by.
        {"K.E.[GeV/u]=0.4", "K.E.[GeV/u]=1e-300", [&] { return Settings.DefKinEnergy == d.DefKinEnergy; },
         "[Default beam] K.E.[GeV/u]=1e-300: must be from 1E-9 to 1000000."},
        {"K.E.[GeV/u]=0.4", "K.E.[GeV/u]=1e-320", [&] { return Settings.DefKinEnergy == d.DefKinEnergy; },
         "[Default beam] K.E.[GeV/u]=1e-320: must be from 1E-9 to 1000000."},
        {"Rest mass [GeV]=11.17", "Rest mass [GeV]=1e-320", [&] { return Settings.DefRestMass == d.DefRestMass; },
         "[Default beam] Rest mass [GeV]=1e-320: too close to 0 to compute with."},
        {"Charge no.=6", "Charge no.=0", [&] { return Settings.DefChargeState == d.DefChargeState; },
         "[Default beam] Charge no.=0: must be from -200 to 200, not 0."},
        {"Ion index no.=16", "Ion index no.=999", [&] { return Settings.DefParticleIndex == d.DefParticleIndex; },
         "[Default beam] Ion index no.=999: must be from 1 to 102."},
        {"Distribution factor=1.5", "Distribution factor=7",
         [&] { return Settings.DefFormFactor == d.DefFormFactor; },
         "[Default beam] Distribution factor=7: must be from 1 to 2."},
        {"Graph lines [pixels]=3", "Graph lines [pixels]=2147483647", [] { return GraphLineWidth == 1; },
         "[Line thicknesses] Graph lines [pixels]=2147483647: must be from 1 to 10."},
        {"Grid lines [pixel]=2", "Grid lines [pixel]=-2147483648", [] { return GridLineWidth == 1; },
         "[Line thicknesses] Grid lines [pixel]=-2147483648: must be from 1 to 5."},
        {"Graph points [pixels]=6", "Graph points [pixels]=six", [] { return PointSize == 2; },
         "[Line thicknesses] Graph points [pixels]=six: not a number."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Bad);
        std::string text = beam + lines;
        // A Good text that is missing from the sections makes replace throw, so a misspelt case
        // cannot pass unnoticed.
        text.replace(text.find(c.Good), c.Good.size(), c.Bad);
        WriteIni(text);
        SettingsIni.reset();
        Start();
        EXPECT_TRUE(c.KeptDefault());
        // There are two notes, the head and one line; a third would mean that a valid line was
        // refused too. The count is asserted because both entries are indexed below.
        ASSERT_EQ(SettingsFileNotes.size(), 2u);
        EXPECT_EQ(SettingsFileNotes[0], "These lines of the settings file " + iniPath_.string() +
                                            " cannot be used: their settings keep the built-in defaults.");
        EXPECT_EQ(SettingsFileNotes[1], c.Note);
        // The other lines of both sections apply.
        EXPECT_EQ(Settings.DefIonName.view(), "carbon");
        EXPECT_EQ(Settings.DefMassNumber, 12);
        // The wall width comes from the line section, so it shows that a bad beam line does not
        // spoil the other section. When the bad line is in the line section itself, it shows that
        // the lines beside it still apply.
        EXPECT_EQ(WallLineWidth, 5);
    }
    // A section of another number of lines than the program writes is used not at all, and named.
    {
        std::string text = beam + lines;
        // The points line is the last of the text, and erase without a count removes everything
        // from there to the end. Four lines are left.
        text.erase(text.find("Graph points [pixels]=6\r\n"));
        WriteIni(text);
        SettingsIni.reset();
        Start();
        // The chamber line itself is intact and says 5, but a wrong line count drops the whole
        // section.
        EXPECT_EQ(WallLineWidth, 2) << "the built-in default";
        EXPECT_EQ(Settings.DefMassNumber, 12);
        ASSERT_EQ(SettingsFileNotes.size(), 2u);
        EXPECT_EQ(SettingsFileNotes[1], "[Line thicknesses]: 4 lines where 5 are read: none of them is used.");
    }
    // A last line without its line end may have been cut inside its value (6 for 60): it is not used, and its
    // section counts one line less.
    {
        std::string text = beam + lines;
        // This cuts the final "\r\n" and leaves the value whole. The reader cannot tell that from
        // a cut value, so it must refuse the line.
        text.resize(text.size() - 2);
        WriteIni(text);
        SettingsIni.reset();
        Start();
        EXPECT_EQ(PointSize, 2) << "the built-in default";
        EXPECT_EQ(WallLineWidth, 2) << "the section is short of its last line";
        EXPECT_EQ(Settings.DefMassNumber, 12);
        // One cause gives two notes after the head: first the section that is now short, then the
        // line without an end.
        ASSERT_EQ(SettingsFileNotes.size(), 3u);
        EXPECT_EQ(SettingsFileNotes[1], "[Line thicknesses]: 4 lines where 5 are read: none of them is used.");
        EXPECT_EQ(SettingsFileNotes[2],
                  "\"Graph points [pixels]=6\": the last line has no line end and may have been cut short: it is not "
                  "used.");
    }
    // The notes are shown once, in one box, over the main window.
    std::vector<std::string> shown;
    SetMessageBoxHandler([&](std::string_view text, std::string_view caption, unsigned) {
        shown.push_back(std::string(caption) + "|" + std::string(text));
        return IDOK;
    });
    ShowSettingsFileNotes();
    // The second call has to show nothing, so one box is expected for the two calls.
    ShowSettingsFileNotes();
    ASSERT_EQ(shown.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this checks how the text
    // begins.
    EXPECT_EQ(shown[0].rfind("SETTINGS FILE|These lines of the settings file ", 0), 0u) << shown[0];
}

// The settings read again and again, as a fuzz harness reads them a million times, keep the notes of one read and
// no memory beyond what one read takes.
TEST_F(StartupTest, ReadingTheSettingsAgainAndAgainKeepsMemoryFlat) {
    WriteIni("[Default beam]\r\nIon=proton\r\nIon index no.=1\r\nCharge no.=0\r\nNeutron no.=0\r\nMass no.=1\r\n"
             "Rest mass [GeV]=-1\r\nBeam current [A]=x\r\nK.E.[GeV/u]=-1\r\nDistribution factor=1\r\n");
    Start();
    const std::vector<std::string> once = SettingsFileNotes;
    // The four refused lines are the charge of 0, the negative mass, the current "x" and the
    // negative energy. With the head, that makes five notes.
    ASSERT_EQ(once.size(), 5u) << "the head and the four lines not used";
    // These reads come before the measurement so that the allocator has reached its usual size and
    // its first growth is not counted.
    for (int k = 0; k < 2000; ++k) ReadIniDefaults();
    const long before = testing::CurrentMemoryKb();
    // With 20000 reads, a leak of 1 kB in each would add about 20 MB, roughly ten times the limit
    // below.
    for (int k = 0; k < 20000; ++k) ReadIniDefaults();
    EXPECT_EQ(SettingsFileNotes, once);
    // Each read kept some 1 kB before; the allocator's slack is well below 2 MB. The sanitizer's quarantine keeps
    // what is freed, so its memory says nothing.
    if (!testing::SanitizerBuild()) {
        EXPECT_LT(testing::CurrentMemoryKb() - before, 2048);
    }
    // Notes shown, or put aside, are not taken back: a read after them notes its own again.
    SettingsFileNotes.clear();
    ReadIniDefaults();
    EXPECT_EQ(SettingsFileNotes, once);
    // A note from elsewhere stands in front. The next read has to replace its own five notes and
    // keep this one, which gives six.
    SettingsFileNotes.insert(SettingsFileNotes.begin(), "earlier");
    ReadIniDefaults();
    ASSERT_EQ(SettingsFileNotes.size(), once.size() + 1);
    EXPECT_EQ(SettingsFileNotes[0], "earlier");
}

// A settings file far larger than any the program writes, and one that is no regular file, are not read: the
// built-in defaults stand, the start-up says why, and no later write replaces the file.
TEST_F(StartupTest, ASettingsFileNotReadIsNamedAndKept) {
    // The file opens with a valid section and is padded with 3145728 semicolons, three times the
    // limit. If even its start were read, the graph line width would be 3 and not 1.
    const std::string big = "[Line thicknesses]\r\nGraph lines [pixels]=3\r\nGraph axes [pixels]=4\r\n"
                            "Grid lines [pixel]=2\r\nChamber wall [pixel]=5\r\nGraph points [pixels]=6\r\n" +
                            std::string(3 << 20, ';');
    WriteIni(big);
    Start();
    EXPECT_EQ(GraphLineWidth, 1);
    ASSERT_EQ(SettingsFileNotes.size(), 1u);
    EXPECT_EQ(SettingsFileNotes[0], "The settings file " + iniPath_.string() + " has not been read. It holds " +
                                        std::to_string(big.size()) +
                                        " bytes, far more than the program writes (1048576 bytes are the most it "
                                        "reads).\r\nThe program starts with its built-in defaults and keeps the file "
                                        "as it is: changes to the defaults are not saved in this run.");
    // A write that cannot be saved must reach the caller as an exception, so that the user is not
    // left to think it was stored.
    EXPECT_THROW(WriteLineWidthDefaults(), std::runtime_error);
    RecentFiles.Add("/data/a.lat");
    // The exit has a recent file to write, yet it must neither throw nor replace the file that was
    // not read.
    ExitCleanUp();
    EXPECT_EQ(IniText(), big) << "the file stays as it was";

    // The large file has to go first, because the FIFO is made under the same path.
    fs::remove(iniPath_);
    {
        // A grace far beyond the test's run: only a reader that waits in its open is still there to be released.
        testing::FifoWithoutWriter fifo(iniPath_.string(), 60000);
        Start();
        ASSERT_EQ(SettingsFileNotes.size(), 1u);
        EXPECT_NE(SettingsFileNotes[0].find("This is not a regular file"), std::string::npos) << SettingsFileNotes[0];
        ExitCleanUp();
        // Opening a FIFO for reading normally blocks until a writer appears. A count of 0 shows
        // that no reader had to be freed from such an open.
        EXPECT_EQ(fifo.ReadersReleased(), 0) << "the start or the exit waited on the settings file";
        // A save by renaming would have put a regular file in place of the FIFO.
        EXPECT_EQ(fs::status(iniPath_).type(), fs::file_type::fifo);
    }
}

// The screen section needs 17 lines and the print section 16, so this guards against one count
// being used for both. If the lines were applied, the background would be 1 and the first line
// colour 2.
TEST_F(StartupTest, SixteenScreenColoursChangeNothing) {
    std::string screen16 = "[Screen colours]\r\n";
    for (int k = 1; k <= 16; ++k) screen16 += "K" + std::to_string(k) + "=" + std::to_string(k) + "\r\n";
    WriteIni(screen16);
    Start();
    EXPECT_EQ(DefaultScreenColourBackground, 0x800000u);
    EXPECT_EQ(DefaultScreenColourLine1, 0x00FFFFu);
}

TEST_F(StartupTest, CustomizeWritersWriteTheCurrentValuesInKeyOrder) {
    Start();
    // The writers take the running values, not the defaults in Settings, so the test sets the
    // running ones. Index 1 of an orbit array is the position and index 2 the angle; for
    // OrbitLong, index 2 is the momentum deviation.
    IonName = "User 1";
    ParticleIndex = 9;
    KinEnergy[1] = 0.125;
    OrbitX[1] = 0.002;
    OrbitX[2] = -0.001;
    OrbitLong[2] = 0.003;
    MomentumSpread[1] = 0.01;
    ElemHalfWidthQuad = 0.35;
    GraphLineWidth = 2;
    ScreenColourBackground = 0x004800;
    WriteBeamDefaults();
    WriteTrackingDefaults();
    WriteHalfWidthDefaults();
    WriteLineWidthDefaults();
    WriteScreenColourDefaults();
    const std::string text = IniText();
    EXPECT_NE(text.find("[Default beam]\r\nIon=User 1\r\nIon index no.=9\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("K.E.[GeV/u]=0.125\r\n"), std::string::npos);
    EXPECT_NE(text.find("Horizontal position [m]=0.002\r\nHorizontal angle [rad]=-0.001\r\n"), std::string::npos);
    EXPECT_NE(text.find("Average mom. deviation=0.003\r\nFull momentum width=0.01\r\n"), std::string::npos);
    EXPECT_NE(text.find("Mag. quads/helical quads/scatterers [m]=0.35\r\n"), std::string::npos);
    EXPECT_NE(text.find("Graph lines [pixels]=2\r\n"), std::string::npos);
    // Colours are written in decimal: 0x004800 is 72 * 256 = 18432.
    EXPECT_NE(text.find("Screen background=18432\r\n"), std::string::npos);

    // The written sections are read back at the next start.
    SettingsIni.reset();
    Start();
    EXPECT_EQ(Settings.DefIonName.view(), "User 1");
    EXPECT_DOUBLE_EQ(Settings.DefKinEnergy, 0.125);
    EXPECT_DOUBLE_EQ(Settings.TrackStartXP, -0.001);
    EXPECT_DOUBLE_EQ(Settings.DefHalfWidthQuad, 0.35);
    EXPECT_EQ(DefaultScreenColourBackground, 0x004800u);

    // Pre-set and reset.
    WriteScreenColourPreset(TColourPreset::White);
    EXPECT_NE(IniText().find("Screen background=16777215\r\n1st graph line=255\r\n"), std::string::npos);
    // A pre-set goes to the file and counts from the next start. The running colour stays at what
    // was set above.
    EXPECT_EQ(ScreenColourBackground, 0x004800u) << "a pre-set leaves the running colours";
    EraseDefaultSections();
    const std::string after = IniText();
    EXPECT_EQ(after.find("[Default beam]"), std::string::npos);
    EXPECT_EQ(after.find("[Screen colours]"), std::string::npos);
    // The reset removes the beam and screen colour sections but leaves the line widths in the
    // file.
    EXPECT_NE(after.find("[Line thicknesses]"), std::string::npos);
}

// A value of a Customize section, its running value and the default the next start reads it into.
struct TKeptReal {
    // The key is written as in the settings file, and a refusal has to begin with the same text.
    const char* Key;
    double* Live;
    const double* Kept;
    const TSettingRange* Range;
};
// For the line widths Live and Kept point to the same variable, because these have no separate
// default; the start loads the file's value straight into it.
struct TKeptInteger {
    const char* Key;
    int* Live;
    const int* Kept;
    const TSettingRange* Range;
};

// The extreme value at one end of a range that the settings keep: the end itself when the range holds it, else
// a value of 15 significant digits next to it inside (above an open 0 the smallest such normal double).
double KeptEnd(const TSettingRange& r, bool high) {
    const double end = high ? r.High : r.Low;
    // A closed end belongs to the range and can be kept as it is.
    if (!(high ? r.HighOpen : r.LowOpen)) return end;
    // An open upper end of 1 gives 1 - 1e-14 = 0.99999999999999, which 15 digits can still tell
    // from 1. At an end of 0 a relative step would stay 0, so a fixed value is used: the smallest
    // normal double rounded to 15 digits falls just below itself, and this is the next such value
    // above.
    const double inside = end == 0 ? (high ? -1 : 1) * 2.22507385850721e-308 : end + (high ? -1 : 1) * std::fabs(end) * 1e-14;
    // Going through the file's own number text gives exactly the double that a later read returns,
    // so the test can compare without a tolerance.
    return std::stod(TIniFile::FloatText(inside));
}
// The value just inside an open end that its 15-digit text rounds onto the end: the settings cannot keep it.
double RoundsOntoEnd(const TSettingRange& r, bool high) {
    const double end = high ? r.High : r.Low;
    // nextafter moves one double inwards. Below an end of 1 that is 0.99999999999999989, which 15
    // digits write as 1. Next to 0 it is the smallest subnormal, which the test also expects to be
    // refused.
    return std::nextafter(end, high ? -HUGE_VAL : HUGE_VAL);
}

// Each of the five Customize sections, at both ends of every one of its ranges at once, is read back by the
// next start value for value; a value that the settings cannot keep (beyond its range, or inside an open end
// but written as the end) is refused by its writer with its key named, and the file keeps the section it had.
TEST_F(StartupTest, EachCustomizeSectionReadsBackAtTheEndsOfItsRanges) {
    // The tables below hold addresses of members of this global, which stay valid because a start
    // refills the object in place.
    TSettings& s = Settings;
    ParticleIndex = 9;
    struct Section {
        const char* Name;
        std::string (*Write)();
        std::vector<TKeptReal> Reals;
        std::vector<TKeptInteger> Integers;
    };
    const Section sections[] = {
        {"beam",
         WriteBeamDefaults,
         {{"Rest mass [GeV]", &RestMass, &s.DefRestMass, &RestMassRange},
          {"Beam current [A]", &BeamCurrent, &s.DefBeamCurrent, &BeamCurrentRange},
          {"K.E.[GeV/u]", &KinEnergy[1], &s.DefKinEnergy, &KinEnergyRange},
          {"Distribution factor", &SpChFormFactor, &s.DefFormFactor, &FormFactorRange}},
         {{"Charge no.", &ChargeState, &s.DefChargeState, &ChargeStateRange},
          {"Neutron no.", &NeutronCount, &s.DefNeutronCount, &NeutronCountRange},
          {"Mass no.", &MassNumber, &s.DefMassNumber, &MassNumberRange}}},
        {"Twiss",
         WriteTwissDefaults,
         {{"Beta-x [m]", &BetaX[1], &s.EntryBetaX, &BetaRange},
          {"Alpha-x", &AlphaX[1], &s.EntryAlphaX, &AlphaRange},
          {"Beta-z [m]", &BetaZ[1], &s.EntryBetaZ, &BetaRange},
          {"Alpha-z", &AlphaZ[1], &s.EntryAlphaZ, &AlphaRange},
          {"Beta-y [m]", &BetaLong[1], &s.EntryBetaLong, &BetaRange},
          {"Alpha-y", &AlphaLong[1], &s.EntryAlphaLong, &AlphaRange},
          {"Dx [m]", &DispX[1], &s.EntryDispX, &DispersionRange},
          {"d(Dx)/dx", &DispPrimeX[1], &s.EntryDispPrimeX, &DispersionSlopeRange},
          {"Dz [m]", &DispZ[1], &s.EntryDispZ, &DispersionRange},
          {"d(Dz)/dz", &DispPrimeZ[1], &s.EntryDispPrimeZ, &DispersionSlopeRange},
          {"Emitt-x [pi mm mrad]", &EmittanceX[1], &s.EntryEmittanceX, &EmittanceRange},
          {"Emitt-z [pi mm mrad]", &EmittanceZ[1], &s.EntryEmittanceZ, &EmittanceRange},
          {"Emitt-y [pi mm mrad]", &EmittanceLong[1], &s.EntryEmittanceLong, &LongEmittanceRange},
          {"N sigma-x", &SigmasX, &s.EntrySigmasX, &SigmaCountRange},
          {"N sigma-z", &SigmasZ, &s.EntrySigmasZ, &SigmaCountRange},
          {"N sigma-y", &SigmasLong, &s.EntrySigmasLong, &SigmaCountRange}},
         {}},
        {"tracking",
         WriteTrackingDefaults,
         {{"Horizontal position [m]", &OrbitX[1], &s.TrackStartX, &TrackOffsetRange},
          {"Horizontal angle [rad]", &OrbitX[2], &s.TrackStartXP, &TrackAngleRange},
          {"Vertical position [m]", &OrbitZ[1], &s.TrackStartZ, &TrackOffsetRange},
          {"Vertical angle [rad]", &OrbitZ[2], &s.TrackStartZP, &TrackAngleRange},
          {"Lead/lag [m]", &OrbitLong[1], &s.TrackStartLag, &TrackLagRange},
          {"Average mom. deviation", &OrbitLong[2], &s.EntryMomentumOffset, &MomentumDeviationRange},
          {"Full momentum width", &MomentumSpread[1], &s.EntryMomentumSpread, &MomentumWidthRange}},
         {}},
        {"half widths",
         WriteHalfWidthDefaults,
         {{"Mag. dips/wigglers/helical dips [m]", &ElemHalfWidthDipole, &s.DefHalfWidthDipole, &HalfWidthRange},
          {"Mag. quads/helical quads/scatterers [m]", &ElemHalfWidthQuad, &s.DefHalfWidthQuad, &HalfWidthRange},
          {"Mag. sexts/skew quads [m]", &ElemHalfWidthSext, &s.DefHalfWidthSext, &HalfWidthRange},
          {"All multipoles/correctors [m]", &ElemHalfWidthThinLens, &s.DefHalfWidthThinLens, &HalfWidthRange},
          {"RF equipment [m]", &ElemHalfWidthRF, &s.DefHalfWidthRF, &HalfWidthRange},
          {"Solenoid [m]", &ElemHalfWidthSolenoid, &s.DefHalfWidthSolenoid, &HalfWidthRange},
          {"Monitors [m]", &ElemHalfWidthMonitor, &s.DefHalfWidthMonitor, &HalfWidthRange},
          {"Electric bends/deflectors [m]", &ElemHalfWidthEBend, &s.DefHalfWidthEBend, &HalfWidthRange},
          {"Electric quads/helical quads. [m]", &ElemHalfWidthEQuad, &s.DefHalfWidthEQuad, &HalfWidthRange}},
         {}},
        {"lines",
         WriteLineWidthDefaults,
         {},
         {{"Graph lines [pixels]", &GraphLineWidth, &GraphLineWidth, &LineWidthRange},
          {"Graph axes [pixels]", &AxisLineWidth, &AxisLineWidth, &LineWidthRange},
          {"Grid lines [pixel]", &GridLineWidth, &GridLineWidth, &GridWidthRange},
          {"Chamber wall [pixel]", &WallLineWidth, &WallLineWidth, &LineWidthRange},
          {"Graph points [pixels]", &PointSize, &PointSize, &LineWidthRange}}},
    };
    for (const Section& section : sections) {
        for (const bool high : {false, true}) {
            SCOPED_TRACE(std::string(section.Name) + (high ? ", upper ends" : ", lower ends"));
            Start();
            // A named particle takes its mass from the catalogue, which would hide the mass
            // written by this test.
            ParticleIndex = high ? 102 : 9;  // the user ions, which keep their own mass
            std::vector<double> reals;
            for (const TKeptReal& v : section.Reals) {
                reals.push_back(KeptEnd(*v.Range, high));
                // This checks the test's own helper: if the range refused the value, the write
                // below would fail for the wrong reason.
                ASSERT_TRUE(v.Range->Keeps(reals.back())) << v.Key;
                *v.Live = reals.back();
            }
            std::vector<int> integers;
            for (const TKeptInteger& v : section.Integers) {
                // The charge state's range leaves out 0, not its ends.
                integers.push_back(int(high ? v.Range->High : v.Range->Low));
                *v.Live = integers.back();
            }
            ASSERT_EQ(section.Write(), "");
            SettingsIni.reset();
            Start();
            // The comparison is exact and goes by position, so reals must be filled in the order
            // of section.Reals.
            for (std::size_t k = 0; k < reals.size(); ++k)
                EXPECT_EQ(*section.Reals[k].Kept, reals[k]) << section.Reals[k].Key;
            for (std::size_t k = 0; k < integers.size(); ++k)
                EXPECT_EQ(*section.Integers[k].Kept, integers[k]) << section.Integers[k].Key;
            // The first note is streamed only when the check fails, so front() is not called on an
            // empty list.
            EXPECT_TRUE(SettingsFileNotes.empty()) << SettingsFileNotes.front();
            // The line section has no real values, and the refusal below is tried with a real.
            if (section.Reals.empty()) continue;

            // One value the settings cannot keep: nothing of the section is written.
            const TKeptReal& first = section.Reals.front();
            const bool open = high ? first.Range->HighOpen : first.Range->LowOpen;
            // The running values go back to ones that were just kept, so that the first real,
            // changed below, is the single cause of a refusal.
            for (const TKeptReal& v : section.Reals) *v.Live = *v.Kept;
            for (const TKeptInteger& v : section.Integers) *v.Live = *v.Kept;
            // At a closed end the value must lie outside the range: an upper end of 1000 gives
            // 1000.0000000001. The floor of 1e-300 still gives a step when the end is 0. At an
            // open end the value stays inside but cannot be written apart from it.
            const double end = high ? first.Range->High : first.Range->Low;
            *first.Live = open ? RoundsOntoEnd(*first.Range, high)
                               : end + (high ? 1 : -1) * std::max(std::fabs(end) * 1e-13, 1e-300);
            EXPECT_FALSE(first.Range->Keeps(*first.Live));
            const std::string before = IniText();
            const std::string refused = section.Write();
            EXPECT_EQ(refused.rfind(std::string(first.Key) + " = ", 0), 0u) << refused;
            EXPECT_EQ(refused.find("\r\n"), std::string::npos) << "only the one value is named: " << refused;
            // Comparing the whole text shows that a refusal writes nothing, not even the valid
            // values of the section.
            EXPECT_EQ(IniText(), before);
        }
    }
}

TEST_F(StartupTest, RecentFilesAreWrittenAtExitAndReadAtStart) {
    Start();
    RecentFiles.Add("/data/a.lat");
    // The equals sign in the name tests the split of key and value: a split at the last sign would
    // return "1.lat".
    RecentFiles.Add("/data/b=1.lat");
    ExitCleanUp();
    EXPECT_NE(IniText().find("[Recently-used files]\r\nFile0=/data/a.lat\r\nFile1=/data/b=1.lat\r\n"), std::string::npos);
    // The list is read back from the file that the exit wrote, in the order in which the files
    // were added.
    Start();
    ASSERT_EQ(RecentFiles.Count(), 2);
    EXPECT_EQ(RecentFiles[1], "/data/b=1.lat") << "the text after the first equals sign";
    RecentFiles.Clear();
    ExitCleanUp();
    EXPECT_EQ(IniText().find("File0"), std::string::npos) << "an empty list writes no key";
}

TEST_F(StartupTest, RunDirectoryIsPrivateAndRemovedAtQuit) {
    Start();
    const fs::path runDir = fs::path(Settings.TempFileStem).parent_path();
    // The directory may hold a user's data in a shared place, so group and others get no rights on
    // it.
    EXPECT_EQ(fs::status(runDir).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(TempDirWritable(runDir.string()));
    // The check for a writable directory must leave no trial file behind.
    EXPECT_FALSE(fs::exists(runDir / "test.tmp"));
    // The unnamed stream closes at the end of the statement, so the file is complete before the
    // deletion is tested.
    std::ofstream(TempFileName(190)) << "x";
    std::ofstream(TempFileName(601)) << "x";
    std::ofstream(runDir / "keep.txt") << "not ours";
    DeleteRunDirectory();
    EXPECT_FALSE(fs::exists(TempFileName(190)));
    EXPECT_FALSE(fs::exists(TempFileName(601)));
    EXPECT_TRUE(fs::exists(runDir / "keep.txt")) << "nothing but the program's files is deleted";
    // The foreign file keeps the run directory in place, so the test removes it. Clearing the stem
    // then stops TearDown from deleting the run directory a second time.
    fs::remove_all(runDir);
    Settings.TempFileStem.clear();
    EXPECT_FALSE(TempDirWritable((dir_ / "missing").string()));
}

TEST_F(StartupTest, DayOldFilesOfEarlierRunsGoYesterdaysStay) {
    Start();
    // The parent of the run directory is where the directories of other runs lie side by side, so
    // a made-up older one is put there.
    const fs::path base = fs::path(Settings.TempFileStem).parent_path().parent_path();
    const fs::path old = base / "latticor-Zz9Yy8";
    fs::create_directory(old);
    const auto now = fs::file_time_type::clock::now();
    // The names are "QN", three digits of the run and three of the file. The third name has
    // letters in the run number and must not be taken for one of the program's files.
    std::ofstream(old / "QN123190.tmp") << "x";
    std::ofstream(old / "QN456601.tmp") << "x";
    std::ofstream(old / "QNabc190.tmp") << "x";
    fs::last_write_time(old / "QN123190.tmp", now - std::chrono::hours(24 * 5));
    fs::last_write_time(old / "QNabc190.tmp", now - std::chrono::hours(24 * 5));
    // An age of one hour and one of five days lie on either side of the limit, so the test does
    // not depend on its exact value.
    fs::last_write_time(old / "QN456601.tmp", now - std::chrono::hours(1));
    // The directory is dated last, because creating files in it sets its time to the present.
    fs::last_write_time(old, now - std::chrono::hours(24 * 5));
    // The old files were made after the start, so it is this call that has to sweep them, along
    // with its own directory.
    DeleteRunDirectory();
    Settings.TempFileStem.clear();
    EXPECT_FALSE(fs::exists(old / "QN123190.tmp"));
    EXPECT_TRUE(fs::exists(old / "QN456601.tmp")) << "a recent file stays";
    EXPECT_TRUE(fs::exists(old / "QNabc190.tmp")) << "letters in places 3 to 8";
    // This directory lies beside the run directory and not in the test's own, so TearDown would
    // not remove it.
    fs::remove_all(old);
}

}  // namespace
}  // namespace latticor

namespace latticor::testing {
namespace {

// The plain fixture is enough, as these tests neither start the program nor read a settings file.
class BeamDefaultsTest : public LatticorTest {};

TEST_F(BeamDefaultsTest, BumpSteeringAndSliceDefaultsAreRestored) {
    // These five values differ from the defaults checked below, so SetBeamDefaults must overwrite
    // them and cannot pass by doing nothing.
    Bump3Input.Kick2 = 40;
    Bump5Input.Amplitude2 = 7;
    SteerInput.Plane = 'V';
    SliceLengthCage = 1;
    CageClearance = 0;
    SetBeamDefaults();
    EXPECT_EQ(Bump3Input.Kick2, 2);
    EXPECT_EQ(Bump4Input.Kick3, 4);
    EXPECT_EQ(Bump4Input.Reference, 3);
    EXPECT_EQ(Bump5Input.Reference2, 5);
    // Comparing doubles for equality is right here, since the default is assigned and not
    // computed.
    EXPECT_EQ(Bump5Input.Amplitude2, 0.01);
    EXPECT_EQ(SteerInput.Plane, 'H');
    EXPECT_EQ(SteerInput.Slope, 0.01);
    EXPECT_EQ(SliceLengthCage, 0.15);
    EXPECT_EQ(SliceLengthSkewSol, 0.05);
    EXPECT_EQ(CageClearance, 0.02);
}

}  // namespace
}  // namespace latticor::testing
