// The main window's file commands and save prompts: opening through the file dialog and the recent files,
// saving in both formats, the "SAVE FIRST?" answers on quitting and the other paths that lose changes, and the
// hand-over to the edit window.
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/LatticeFile.h"
#include "core/Reset.h"
#include "core/ShellServices.h"
#include "platform/FileAccess.h"
#include "core/Startup.h"
#include "core/WindowRegistry.h"
#include "frame/MainAnalysis.h"
#include "frame/Notebook.h"
#include "optics/ElementMatrices.h"
#include "frame/UserTitl.h"
#include "frame/Wnd_Main.h"
#include "platform/Testing.h"
#include "support/TestSupport.h"

#include "MainWindowFixture.h"

namespace latticor {
namespace {

namespace fs = std::filesystem;

const std::string Examples = LATTICOR_EXAMPLES;

class FileCommandTest : public testing::MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        char templ[] = "/tmp/latticor-files-XXXXXX";
        dir_ = mkdtemp(templ);
        RecentFiles.Clear();
    }
    void TearDown() override {
        ClearWindowRegistry();
        MainWindowTest::TearDown();
        RecentFiles.Clear();
        fs::remove_all(dir_);
    }
    TMain_Window& W() { return *window_; }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    // Opens a file through File | Open, the dialog answered with it.
    void OpenThroughDialog(const std::string& file) {
        session_->AnswerFileDialog(file);
        ASSERT_TRUE(testing::ClickMenu(*W().OpenFile));
    }
    // A copy of the example lattice under another name.
    std::string CopyOfExample(const std::string& name) {
        const std::string to = Path(name);
        fs::copy_file(Examples + "/fodo-ring.lat", to, fs::copy_options::overwrite_existing);
        return to;
    }
    fs::path dir_;
};

TEST_F(FileCommandTest, OpenThroughTheFileDialogShowsTheLatticeTable) {
    LatticeFolder = Examples;  // the user's lattice folder
    OpenMainWindow();
    EXPECT_TRUE(W().OpenFile->Enabled());
    std::string title, filter, initial;
    session_->AnswerFileDialog([&](TFileDialog& d) {
        title = d.Title;
        filter = d.Filter;
        initial = d.InitialDir;
        fs::create_directories(LATTICOR_SCREENSHOT_DIR);
        testing::SaveFileDialogPng(d, W(), (fs::path(LATTICOR_SCREENSHOT_DIR) / "open_dialog.png").string());
        d.FileName = Examples + "/fodo-ring.lat";
        return true;
    });
    ASSERT_TRUE(testing::ClickMenu(*W().OpenFile));
    EXPECT_EQ(title, "Open Latticor lattice file");
    EXPECT_EQ(filter, "Lattice files (*.lat)|*.lat;*.LAT|All files (*.*)|*.*");
    EXPECT_EQ(initial, Examples);
    EXPECT_TRUE(StatusFlags[LatticePresent]);
    EXPECT_EQ(TableId, 1);
    EXPECT_GT(UnitCount, 0);
    EXPECT_EQ(LatticeName.view(), "fodo-ring");
    ASSERT_EQ(RecentFiles.Count(), 1);
    EXPECT_EQ(W().ROF[0]->Caption(), Examples + "/fodo-ring.lat");
    EXPECT_TRUE(W().SaveFile->Enabled());
    EXPECT_TRUE(W().FindCount->Enabled());
    testing::SaveWindowPng(W(), std::string(LATTICOR_SCREENSHOT_DIR) + "/opened_lattice.png");
    testing::SaveWindowPng(W(), std::string(LATTICOR_SCREENSHOT_DIR) + "/desktop-main.png");
}

TEST_F(FileCommandTest, AnUnreadableFileIsReportedAndDroppedFromTheRecentFiles) {
    OpenMainWindow();
    const std::string bad = Path("broken.lat");
    std::ofstream(bad) << "not a lattice\n";
    RecentFiles.Insert(0, bad);
    W().SetFileName("Empty");
    session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(testing::ClickMenu(*W().ROF[0]));
    ASSERT_EQ(session_->Messages().size(), 1u);
    EXPECT_EQ(session_->Messages()[0].Caption, "ABORTING");
    EXPECT_EQ(session_->Messages()[0].Text,
              FileStatusText(StatusFileEndsEarly) + "\r\nFile: " + bad + "\r\nReading stopped at line 1.")
        << "the file ends after its first line";
    EXPECT_EQ(RecentFiles.Count(), 0);
    EXPECT_FALSE(W().ROF[0]->Visible());
    EXPECT_FALSE(StatusFlags[LatticePresent]);
}

std::vector<double> UnitFields(int i);

// A lattice file that is refused, by the Open dialog or the recent files, or an Open cancelled at its dialog or
// at the question about a newer format, leaves the lattice in memory as it was: its units, its changes, its
// beam and its state against its file.
TEST_F(FileCommandTest, ARefusedOrCancelledOpenKeepsTheLatticeAsItWas) {
    OpenMainWindow();
    OpenThroughDialog(CopyOfExample("ring.lat"));
    ASSERT_EQ(UnitCount, 64);
    QuadK[1] *= 1.5;
    EmittanceX[1] = 12.5;
    const std::string code = DisplayCode.str();
    const std::vector<double> first = UnitFields(1);
    std::ifstream in(Examples + "/fodo-ring.lat", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), {});
    const std::string cut = Path("cut.lat"), newer = Path("newer.lat");
    std::ofstream(cut, std::ios::binary) << all.substr(0, all.size() / 2);
    std::string text = all;
    text.replace(text.find("\r\n403\r\n"), 7, "\r\n413\r\n");
    std::ofstream(newer, std::ios::binary) << text;
    const auto expectKept = [&](const char* how) {
        SCOPED_TRACE(how);
        EXPECT_EQ(UnitCount, 64);
        EXPECT_TRUE(StatusFlags[LatticePresent]);
        EXPECT_EQ(UnitFields(1), first) << "the change made after the open";
        EXPECT_EQ(EmittanceX[1], 12.5);
        EXPECT_EQ(LatticeName.view(), "ring");
        EXPECT_EQ(DisplayCode.str(), code) << "still unsaved";
        EXPECT_TRUE(W().SaveFile->Enabled());
    };
    session_->AnswerMessageBoxes({IDNO, IDOK});
    OpenThroughDialog(cut);
    EXPECT_EQ(session_->MessageCaptions(), (std::vector<std::string>{"SAVE FIRST?", "ABORTING"}));
    expectKept("a file cut short, from the Open dialog");
    EXPECT_EQ(RecentFiles.IndexOf(cut), -1) << "a refused file leaves the recent files";
    RecentFiles.Insert(0, cut);
    W().SetFileName("Empty");
    session_->AnswerMessageBoxes({IDNO, IDOK});
    ASSERT_TRUE(testing::ClickMenu(*W().ROF[0]));
    expectKept("a file cut short, from the recent files");
    session_->AnswerMessageBox(IDNO);
    session_->CancelFileDialog();
    ASSERT_TRUE(testing::ClickMenu(*W().OpenFile));
    expectKept("the Open dialog cancelled");
    session_->AnswerMessageBoxes({IDNO, IDCANCEL});
    OpenThroughDialog(newer);
    expectKept("a newer format not accepted");
    testing::SaveWindowPng(W(), std::string(LATTICOR_SCREENSHOT_DIR) + "/refused_open_keeps_lattice.png");
}

TEST_F(FileCommandTest, AFileCutShortNamesTheFileAndTheLineWhereReadingStopped) {
    OpenMainWindow();
    std::ifstream in(Examples + "/fodo-ring.lat", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), {}), cut;
    // The header and the first three lines of the units.
    for (std::size_t p = 0, lines = 0; p < all.size() && lines < 9; ++p) {
        cut += all[p];
        if (all[p] == '\n') ++lines;
    }
    const std::string file = Path("cut.lat");
    std::ofstream(file, std::ios::binary) << cut;
    session_->AnswerMessageBox(IDOK);
    OpenThroughDialog(file);
    ASSERT_EQ(session_->Messages().size(), 1u);
    const std::string text = session_->Messages()[0].Text;
    const std::string endsEarly = FileStatusText(StatusFileEndsEarly) + "\r\nFile: " + file;
    EXPECT_EQ(text.rfind(endsEarly + "\r\nReading stopped at line ", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - 3), " 9.") << "after the last line there is";
    EXPECT_FALSE(StatusFlags[LatticePresent]);

    // Cut inside its last line, which then has no line end: refused at that line, not read with what is left.
    const std::string tail = all.substr(0, all.size() - 4);
    std::size_t lines = 1;
    for (char c : tail) lines += c == '\n';
    std::ofstream(file, std::ios::binary | std::ios::trunc) << tail;
    session_->ClearMessages();
    session_->AnswerMessageBox(IDOK);
    OpenThroughDialog(file);
    ASSERT_EQ(session_->Messages().size(), 1u);
    EXPECT_EQ(session_->Messages()[0].Text, endsEarly + "\r\nReading stopped at line " + std::to_string(lines) + ".");
    EXPECT_FALSE(StatusFlags[LatticePresent]);
}

// A lattice file whose notebook holds 120,000 lines opens with the whole notebook, and the next save writes every
// line again: a notebook is never cut on its way through the program.
TEST_F(FileCommandTest, ALatticeWithALongNotebookOpensAndSavesItWhole) {
    OpenMainWindow();
    SaveFormat = 4.0;
    int status = 0;
    ReadLatticeFile(Examples + "/fodo-ring.lat", status, false);
    ASSERT_EQ(status, 0);
    const int units = UnitCount;
    NotebookLines.clear();
    for (int k = 1; k <= 120000; ++k) NotebookLines.push_back("note " + std::to_string(k));
    const std::vector<std::string> notebook = NotebookLines;
    const std::string file = Path("long-notebook.lat");
    WriteLatticeFile(file, status, false, 0);
    ASSERT_EQ(status, 0);
    ResetLatticeData(0, false);
    NotebookLines = {"kept"};
    OpenThroughDialog(file);
    EXPECT_TRUE(session_->Messages().empty());
    EXPECT_TRUE(StatusFlags[LatticePresent]);
    EXPECT_EQ(UnitCount, units);
    EXPECT_EQ(NotebookLines, notebook);
    ASSERT_TRUE(testing::ClickMenu(*W().SaveFile));
    EXPECT_TRUE(session_->Messages().empty());
    NotebookLines = {"kept"};
    ReadLatticeFile(file, status, false);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(NotebookLines, notebook) << "the save wrote the notebook whole";
}

// The entry of a line given at a later unit is carried back to the start, which is what a saved file holds: an
// emittance there beyond the limit of every emittance is refused with the reason, and the start keeps its entry.
TEST_F(FileCommandTest, AnEntryCarriedBackBeyondTheEmittanceLimitIsRefusedAndTheStartKept) {
    OpenMainWindow();
    int status = 0;
    ReadLatticeFile(Examples + "/fodo-ring.lat", status, false);
    ASSERT_EQ(status, 0);
    ElemMatrices(false);
    const double startBeta = BetaX[1], startEmittance = EmittanceX[1];
    StartPosition = 4;
    BetaX[4] = BetaZ[4] = 5;
    EmittanceX[4] = 1.5;
    EmittanceZ[4] = 2e6;
    session_->AnswerMessageBox(IDOK);
    EXPECT_FALSE(CarryEntryBackToStart(false));
    ASSERT_EQ(session_->Messages().size(), 1u);
    EXPECT_EQ(session_->Messages()[0].Caption, "PLEASE RE-EDIT");
    EXPECT_EQ(session_->Messages()[0].Text.rfind(std::string(EmittanceTooLargeText) + "\r\nThe emittances given at "
                                                 "unit 4,", 0),
              0u);
    EXPECT_EQ(BetaX[1], startBeta);
    EXPECT_EQ(EmittanceX[1], startEmittance);
    EmittanceZ[4] = MaxEmittance;
    EXPECT_TRUE(CarryEntryBackToStart(false));
    EXPECT_EQ(EmittanceZ[1], MaxEmittance) << "units other than RF units carry the emittance unchanged";
}

// A lattice path that is no regular file, or one the system cannot open, is refused before anything is read,
// and the message names the file and the reason; nothing waits on a FIFO that no one writes.
TEST_F(FileCommandTest, AnOpenThatTheSystemRefusesNamesTheFileAndTheReason) {
    OpenMainWindow();
    // A grace far beyond the test's run: only a reader that waits in its open is still there to be released.
    testing::FifoWithoutWriter fifo(Path("pipe.lat"), 60000);
    // The devices under names of lattice files, as the open dialog adds ".lat" to a name without extension.
    fs::create_symlink("/dev/null", Path("null.lat"));
    fs::create_symlink("/dev/zero", Path("zero.lat"));
    fs::create_directory(Path("folder.lat"));
    const std::string notRegular =
        "This is not a regular file (it is a device, a FIFO or a socket): only regular files are read and written.";
    const std::pair<std::string, std::string> cases[] = {
        {fifo.Path(), notRegular},
        {Path("null.lat"), notRegular},
        {Path("zero.lat"), notRegular},
        {Path("folder.lat"), "Is a directory."},
        {Path("missing.lat"), "No such file or directory."},
        {Path("missing/ring.lat"), "No such file or directory."},
    };
    for (const auto& [file, reason] : cases) {
        SCOPED_TRACE(file);
        session_->ClearMessages();
        session_->AnswerMessageBox(IDOK);
        const int released = fifo.ReadersReleased();
        OpenThroughDialog(file);
        EXPECT_EQ(fifo.ReadersReleased(), released) << "the open waited on the path";
        ASSERT_EQ(session_->Messages().size(), 1u);
        EXPECT_EQ(session_->Messages()[0].Caption, "ABORTING");
        EXPECT_EQ(session_->Messages()[0].Text, reason + "\r\nFile: " + file);
        EXPECT_FALSE(StatusFlags[LatticePresent]);
    }
}

// A save that fails for a reason of the system names the file and the reason, and a read-only file is kept.
TEST_F(FileCommandTest, ASaveThatTheSystemRefusesNamesTheFileAndTheReasonAndKeepsTheFile) {
    OpenMainWindow();
    OpenThroughDialog(CopyOfExample("ring.lat"));
    const std::string locked = CopyOfExample("locked.lat");
    ::chmod(locked.c_str(), 0444);
    fs::create_directories(Path("taken.lat"));
    const std::pair<std::string, std::string> cases[] = {
        {locked, "The file is read-only: it has been kept as it was."},
        {Path("taken.lat"), "Is a directory."},
        {Path("missing/ring.lat"), "No such file or directory."},
        {Path("ring.lat/inside.lat"), "Not a directory."},
    };
    const std::string before = [&] {
        std::ifstream in(locked, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    QuadK[1] *= 1.5;
    for (const auto& [file, reason] : cases) {
        SCOPED_TRACE(file);
        session_->ClearMessages();
        session_->AnswerFileDialog(file, 1);
        session_->AnswerMessageBox(IDOK);
        ASSERT_TRUE(testing::ClickMenu(*W().SaveAsFile));
        ASSERT_EQ(session_->Messages().size(), 1u);
        EXPECT_EQ(session_->Messages()[0].Caption, "ABORTING");
        EXPECT_EQ(session_->Messages()[0].Text, reason + "\r\nFile: " + file);
        EXPECT_NE(DisplayCode.view(), "S");
    }
    std::ifstream in(locked, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before) << "the read-only file is kept";
    EXPECT_TRUE(fs::is_directory(Path("taken.lat")));
}

// A file whose beam has kinematics beyond the range of numbers or an emittance no beam can have, or whose unit is
// too short or too long to compute with, is refused as a whole with the reason and the file's name.
TEST_F(FileCommandTest, AFileThatCannotBeComputedWithIsRefused) {
    struct Case {
        const char* Name;
        double EntryEnergy, Length;  // of the entry and of unit 3
        const char* Text;
        double* Emittance = nullptr;  // given: set to EmittanceValue
        double EmittanceValue = 0;
    };
    const std::string tooLarge(EmittanceTooLargeText), negative(EmittanceNegativeText);
    const Case cases[] = {
        {"energy.lat", 1e160, 2.0, "Kinetic energy too high: the beam kinematics are not finite."},
        {"negative.lat", -1.0, 2.0, "Negative kinetic energy: the beam kinematics are undefined."},
        {"short.lat", 1.0, 1e-320, "Elements cannot have lengths between 0 and 1E-150 m."},
        {"long.lat", 1.0, 1e308, "Elements cannot be longer than 1E6 m."},
        {"longer.lat", 1.0, 1.5e6, "Elements cannot be longer than 1E6 m."},
        {"emittance-x.lat", 1.0, 2.0, tooLarge.c_str(), &EmittanceX[1], 1e300},
        {"emittance-z.lat", 1.0, 2.0, tooLarge.c_str(), &EmittanceZ[1], 1.000001e6},
        {"emittance-long.lat", 1.0, 2.0, tooLarge.c_str(), &EmittanceLong[1], 1e7},
        {"negative-x.lat", 1.0, 2.0, negative.c_str(), &EmittanceX[1], -1.0},
        {"negative-long.lat", 1.0, 2.0, negative.c_str(), &EmittanceLong[1], -1e-9},
    };
    OpenMainWindow();
    SaveFormat = 4.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        int status = 0;
        ReadLatticeFile(Examples + "/fodo-ring.lat", status, false);
        ASSERT_EQ(status, 0);
        KinEnergy[1] = c.EntryEnergy;
        UnitLength[3] = c.Length;
        if (c.Emittance) *c.Emittance = c.EmittanceValue;
        const std::string file = Path(c.Name);
        WriteLatticeFile(file, status, false, 0);
        ASSERT_EQ(status, 0);
        ResetLatticeData(0, false);
        const double energy = KinEnergy[1], length = UnitLength[3], emittance = c.Emittance ? *c.Emittance : 0;
        session_->ClearMessages();
        session_->AnswerMessageBox(IDOK);
        OpenThroughDialog(file);
        ASSERT_EQ(session_->Messages().size(), 1u);
        EXPECT_EQ(session_->Messages()[0].Caption, "ABORTING");
        EXPECT_EQ(session_->Messages()[0].Text, std::string(c.Text) + "\r\nFile: " + file);
        EXPECT_FALSE(StatusFlags[LatticePresent]);
        EXPECT_EQ(UnitCount, 0);
        EXPECT_EQ(KinEnergy[1], energy) << "nothing of the file is taken";
        EXPECT_EQ(UnitLength[3], length);
        if (c.Emittance) {
            EXPECT_EQ(*c.Emittance, emittance);
        }
    }
    // The largest emittance the dialogs take opens.
    int status = 0;
    ReadLatticeFile(Examples + "/fodo-ring.lat", status, false);
    ASSERT_EQ(status, 0);
    EmittanceX[1] = EmittanceZ[1] = EmittanceLong[1] = MaxEmittance;
    WriteLatticeFile(Path("largest.lat"), status, false, 0);
    ASSERT_EQ(status, 0);
    ResetLatticeData(0, false);
    session_->ClearMessages();
    OpenThroughDialog(Path("largest.lat"));
    EXPECT_TRUE(session_->Messages().empty());
    EXPECT_TRUE(StatusFlags[LatticePresent]);
    EXPECT_EQ(EmittanceX[1], MaxEmittance);
}

TEST_F(FileCommandTest, FileDialogsStartInTheUsersLatticeFolderKeptInTheSettings) {
    testing::ScopedConfigHome config(dir_.string());
    int status = 0;
    ReadSettings(status);
    ASSERT_EQ(status, 0);
    SetProgramFolder("/proc/self/exe");
    ASSERT_EQ(Examples.rfind(ProgramFolder + "/", 0), 0u) << "the examples lie in the program's own folders";
    const std::string start = LatticeFolder;
    EXPECT_FALSE(start.empty());
    OpenMainWindow();
    std::string initial, proposed;
    auto note = [&](TFileDialog& d) {
        initial = d.InitialDir;
        proposed = d.FileName;
    };
    // An example opened from the program's folders leaves the user's folder as it was.
    session_->AnswerFileDialog([&](TFileDialog& d) {
        note(d);
        d.FileName = Examples + "/fodo-ring.lat";
        return true;
    });
    ASSERT_TRUE(testing::ClickMenu(*W().OpenFile));
    EXPECT_EQ(initial, start);
    ASSERT_TRUE(StatusFlags[LatticePresent]);
    // Save As starts in the user's folder with the lattice's file name, not among the examples.
    const fs::path mine = dir_ / "lattices";
    fs::create_directories(mine);
    session_->AnswerFileDialog([&](TFileDialog& d) {
        note(d);
        d.FileName = (mine / "my-ring.lat").string();
        return true;
    });
    ASSERT_TRUE(testing::ClickMenu(*W().SaveAsFile));
    EXPECT_EQ(initial, start);
    EXPECT_EQ(proposed, (fs::path(start) / "fodo-ring.lat").string());
    EXPECT_EQ(LatticeFolder, mine.string());
    // The next open starts there, and so does the next run: the settings file keeps the folder.
    session_->AnswerFileDialog([&](TFileDialog& d) {
        note(d);
        return false;
    });
    ASSERT_TRUE(testing::ClickMenu(*W().OpenFile));
    EXPECT_EQ(initial, mine.string());
    DeleteRunDirectory();
    SettingsIni.reset();
    LatticeFolder.clear();
    ReadSettings(status);
    EXPECT_EQ(LatticeFolder, mine.string());
    DeleteRunDirectory();
    SettingsIni.reset();
}

TEST_F(FileCommandTest, RecentFilesKeepSevenAndTheMenuShowsFive) {
    OpenMainWindow();
    std::vector<std::string> files;
    for (int k = 1; k <= 8; ++k) files.push_back(CopyOfExample("lattice" + std::to_string(k) + ".lat"));
    for (int k = 0; k < 7; ++k) OpenThroughDialog(files[k]);  // each left as it was read: nothing asked
    ASSERT_EQ(RecentFiles.Count(), 7);
    for (int k = 0; k < 5; ++k) {
        EXPECT_TRUE(W().ROF[k]->Visible());
        EXPECT_EQ(W().ROF[k]->Caption(), files[6 - k]) << "most recent first";
    }
    // Reopening the third entry moves it to the front without changing the count.
    session_->AnswerMessageBox(IDNO);
    ASSERT_TRUE(testing::ClickMenu(*W().ROF[2]));
    EXPECT_EQ(RecentFiles.Count(), 7);
    EXPECT_EQ(RecentFiles[0], files[4]);
    EXPECT_EQ(RecentFiles[1], files[6]);
    EXPECT_EQ(RecentFiles[2], files[5]);
    // An eighth distinct file pushes the oldest out.
    session_->AnswerMessageBox(IDNO);
    OpenThroughDialog(files[7]);
    EXPECT_EQ(RecentFiles.Count(), 7);
    EXPECT_EQ(RecentFiles[0], files[7]);
    EXPECT_EQ(RecentFiles.IndexOf(files[0]), -1);
    // A cancelled open dialog records nothing, and the lattice stays.
    session_->AnswerMessageBox(IDNO);
    session_->CancelFileDialog();
    ASSERT_TRUE(testing::ClickMenu(*W().OpenFile));
    EXPECT_EQ(RecentFiles.Count(), 7);
    EXPECT_EQ(RecentFiles[0], files[7]);
    EXPECT_TRUE(StatusFlags[LatticePresent]);
}

// Every stored field of unit i, for comparing a lattice with what a file gives back.
std::vector<double> UnitFields(int i) {
    return {UnitLength[i], BendAngleX[i], BendAngleZ[i], EdgeAngle1[i], EdgeAngle2[i], QuadK[i],  SextK[i],
            SkewQuadK[i],  ThinQuadKL[i], MultipoleKnL[i], SolenoidK[i], RFVoltage[i], RFFrequency[i],
            SyncPhase[i],  HalfGap[i],    RollAngle[i],   WallsX[2 * i - 1], WallsX[2 * i], WallsZ[2 * i - 1],
            WallsZ[2 * i]};
}

// A lattice that has not passed its check is saved with its beam, its entry values and its notebook, and opens
// again as unchecked, with its beam ion to be confirmed after the check.
TEST_F(FileCommandTest, AnUncheckedLatticeIsSavedWithItsBeamAndOpensUnchecked) {
    OpenMainWindow();
    OpenThroughDialog(Examples + "/rf-ring.lat");
    ASSERT_TRUE(StatusFlags[LatticePresent]);
    LatticeChecked = false;
    KinEnergy[1] = 3.0;
    EmittanceX[1] = 2.0;
    BetaX[1] = 7.25;
    NotebookLines = {"before the check"};
    const std::string file = Path("unchecked.lat");
    session_->AnswerFileDialog(file, 1);
    ASSERT_TRUE(testing::ClickMenu(*W().SaveAsFile));
    ASSERT_TRUE(fs::exists(file));
    ResetLatticeData(0, false);
    NotebookLines.clear();
    OpenThroughDialog(file);
    ASSERT_TRUE(StatusFlags[LatticePresent]);
    EXPECT_TRUE(session_->Messages().empty());
    EXPECT_FALSE(LatticeChecked);
    EXPECT_FALSE(BeamIonConfirmed);
    EXPECT_EQ(KinEnergy[1], 3.0);
    EXPECT_EQ(EmittanceX[1], 2.0);
    EXPECT_EQ(BetaX[1], 7.25);
    EXPECT_EQ(NotebookLines, std::vector<std::string>{"before the check"});
}

TEST_F(FileCommandTest, SaveAsWritesFormatsFourAndThreePointFiveThatReadBack) {
    OpenMainWindow();
    OpenThroughDialog(Examples + "/rf-ring.lat");
    ASSERT_TRUE(StatusFlags[LatticePresent]);
    const int N = UnitCount;
    std::vector<std::vector<double>> fields;
    std::vector<std::string> names, types;
    for (int i = 1; i <= N; ++i) {
        fields.push_back(UnitFields(i));
        names.push_back(UnitName[i].str());
        types.push_back(UnitType[i].str());
    }
    struct Case {
        int Filter;
        const char* File;
        const char* VersionPrefix;  // the header's version code
    };
    for (const Case c : {Case{1, "v40", "40"}, Case{4, "v35", "35"}}) {
        SCOPED_TRACE(c.File);
        session_->AnswerFileDialog(Path(c.File), c.Filter);
        ASSERT_TRUE(testing::ClickMenu(*W().SaveAsFile));
        EXPECT_EQ(SaveFormat, 4.0) << "back to 4.0 after the save";
        EXPECT_EQ(DisplayCode.view(), "S");
        const std::string file = Path(std::string(c.File) + ".lat");
        ASSERT_TRUE(fs::exists(file)) << "the default extension is added";
        EXPECT_EQ(RecentFiles[0], file);
        EXPECT_EQ(LatticeName.view(), c.File);
        std::ifstream in(file);
        std::string line;
        std::getline(in, line);
        std::getline(in, line);
        EXPECT_EQ(line.substr(0, std::string(c.File).size()), c.File) << "the file's header names the lattice";
        for (int k = 0; k < 3; ++k) std::getline(in, line);
        EXPECT_EQ(line.substr(0, 2), c.VersionPrefix);

        int status = -1;
        ReadLatticeFile(file, status, false);
        ASSERT_EQ(status, 0);
        ASSERT_EQ(UnitCount, N);
        for (int i = 1; i <= N; ++i) {
            EXPECT_EQ(UnitName[i].str(), names[i - 1]) << i;
            // Format 3.5 has no RF cavities: they come back as drifts of their length.
            const bool substituted = c.Filter == 4 && types[i - 1] == "RFCAV";
            EXPECT_EQ(UnitType[i].str(), substituted ? "DRIFT" : types[i - 1]) << i;
            const std::vector<double> back = UnitFields(i);
            for (std::size_t f = 0; f < (substituted ? 1 : back.size()); ++f)
                ExpectClose(back[f], fields[i - 1][f], 1e-14, 1e-300, "15 significant digits in the file");
        }
        ReadLatticeFile(Examples + "/rf-ring.lat", status, false);
        ASSERT_EQ(status, 0);
    }
}

TEST_F(FileCommandTest, SaveAskForAFileUntilThereIsOneAndFieldFormatsNeedTheBeam) {
    OpenMainWindow();
    OpenThroughDialog(CopyOfExample("ring.lat"));
    Settings.LatticePath = "/somewhere/*.lat";
    // Never saved: Save asks for the file.
    session_->CancelFileDialog();
    ASSERT_TRUE(testing::ClickMenu(*W().SaveFile));
    EXPECT_NE(DisplayCode.view(), "S");
    // Normalised values only, before the beam ion is confirmed: the message, nothing written.
    BeamIonConfirmed = false;
    session_->AnswerFileDialog(Path("norm.lat"), 2);
    session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(testing::ClickMenu(*W().SaveAsFile));
    EXPECT_EQ(session_->MessageTexts().back(), "Cannot save this format until beam ion is selected!");
    EXPECT_FALSE(fs::exists(Path("norm.lat")));
    EXPECT_EQ(RecentFiles.IndexOf(Path("norm.lat")), -1);
    // Once saved, Save writes to the same file without asking.
    session_->AnswerFileDialog(Path("saved.lat"), 1);
    ASSERT_TRUE(testing::ClickMenu(*W().SaveAsFile));
    fs::remove(Path("saved.lat"));
    QuadK[1] *= 1.5;
    SetDisplayCode("SU");
    ASSERT_TRUE(testing::ClickMenu(*W().SaveFile));
    EXPECT_TRUE(fs::exists(Path("saved.lat")));
    EXPECT_EQ(DisplayCode.view(), "S");
}

TEST_F(FileCommandTest, QuitAsksToSaveAndEachAnswerDoesWhatItSays) {
    OpenMainWindow();
    OpenThroughDialog(CopyOfExample("ring.lat"));
    const double changed = QuadK[1] * 1.25;
    QuadK[1] = changed;  // a unit changed since the file was read
    const std::string saved = Path("saved.lat");

    // Cancel keeps the program and the change.
    session_->AnswerMessageBox(IDCANCEL);
    ASSERT_TRUE(testing::ClickMenu(*W().Quit_QUARN));
    EXPECT_EQ(session_->Messages().back().Caption, "SAVE FIRST?");
    EXPECT_EQ(session_->Messages().back().Text, "Before closing, would you like to save this lattice and Notebook?");
    EXPECT_EQ(WorkingWindow.view(), "main");
    EXPECT_TRUE(W().Visible());
    EXPECT_EQ(QuadK[1], changed);

    // The close box asks the same; Yes, then a cancelled save dialog, then No to "Quit anyway?" stays.
    session_->AnswerMessageBoxes({IDYES, IDNO});
    session_->CancelFileDialog();
    testing::CloseBox(W());
    EXPECT_EQ(session_->Messages().back().Caption, "SAVE NOT COMPLETED");
    EXPECT_EQ(WorkingWindow.view(), "main");
    EXPECT_TRUE(W().Visible());

    // Yes writes the lattice, then quits.
    session_->AnswerMessageBox(IDYES);
    session_->AnswerFileDialog(saved, 1);
    ASSERT_TRUE(testing::ClickMenu(*W().Quit_QUARN));
    EXPECT_EQ(WorkingWindow.view(), "quit");
    ASSERT_TRUE(fs::exists(saved));
    int status = -1;
    ReadLatticeFile(saved, status, false);
    ASSERT_EQ(status, 0);
    ExpectClose(QuadK[1], changed, 1e-14, 0, "15 significant digits in the file");
}

// A lattice as its file holds it loses nothing when another is opened or the program quits: whether it came by
// the Open dialog or the recent files, or was saved since, nothing is asked. A change of a unit, of the beam or
// of the notebook brings the question back, and so does an undone change no more than a change kept.
TEST_F(FileCommandTest, ALatticeAsItsFileHoldsItIsGivenUpWithoutAQuestion) {
    OpenMainWindow();
    const std::string first = CopyOfExample("first.lat"), second = CopyOfExample("second.lat");
    OpenThroughDialog(first);
    OpenThroughDialog(second);
    struct Road {
        const char* Name;
        std::function<void()> Open;
    };
    const Road roads[] = {
        {"Open dialog", [&] { OpenThroughDialog(first); }},
        {"recent files", [&] {
             ASSERT_EQ(W().ROF[1]->Caption(), first);
             ASSERT_TRUE(testing::ClickMenu(*W().ROF[1]));
         }},
        {"saved since", [&] {
             OpenThroughDialog(first);
             QuadK[1] *= 1.5;
             session_->AnswerFileDialog(first, 1);
             session_->AnswerMessageBox(IDYES);  // replace the file
             ASSERT_TRUE(testing::ClickMenu(*W().SaveAsFile));
             ASSERT_EQ(DisplayCode.view(), "S");
             W().ShowLatticeTable();  // the code of the saved lattice gives way to that of its table
         }},
    };
    struct Change {
        const char* Name;
        std::function<void()> Make;
    };
    const Change changes[] = {
        {"a unit", [] { UnitLength[2] *= 1.25; }},
        {"the beam", [] { EmittanceX[1] *= 2; }},
        {"the notebook", [] { NotebookLines.push_back("a note"); }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.Name);
        // The other lattice is the one in memory: the road's open gives it up as its file holds it.
        std::size_t asked = session_->Messages().size();
        OpenThroughDialog(second);
        EXPECT_EQ(session_->Messages().size(), asked) << "the lattice left was its file's";
        road.Open();
        ASSERT_EQ(LatticeName.view(), "first");
        asked = session_->Messages().size();
        OpenThroughDialog(second);
        EXPECT_EQ(session_->Messages().size(), asked) << "the lattice just opened was left as it was";
        for (const Change& change : changes) {
            SCOPED_TRACE(change.Name);
            change.Make();
            session_->AnswerMessageBox(IDCANCEL);
            ASSERT_TRUE(testing::ClickMenu(*W().OpenFile));
            ASSERT_EQ(session_->Messages().size(), asked + 1);
            EXPECT_EQ(session_->Messages().back().Caption, "SAVE FIRST?");
            asked = session_->Messages().size();
            session_->AnswerMessageBox(IDNO);
            OpenThroughDialog(second);  // the change given up, the file read again
            ASSERT_EQ(session_->Messages().size(), asked + 1);
            asked = session_->Messages().size();
        }
    }
    // Quitting after an open asks nothing either.
    const std::size_t asked = session_->Messages().size();
    ASSERT_TRUE(testing::ClickMenu(*W().Quit_QUARN));
    EXPECT_EQ(session_->Messages().size(), asked);
    EXPECT_EQ(WorkingWindow.view(), "quit");
}

TEST_F(FileCommandTest, QuitWithoutSavingWritesNothing) {
    OpenMainWindow();
    OpenThroughDialog(CopyOfExample("ring.lat"));
    QuadK[1] *= 2;
    session_->AnswerMessageBox(IDNO);
    testing::CloseBox(W());
    EXPECT_EQ(WorkingWindow.view(), "quit");
    EXPECT_EQ(fs::directory_iterator(dir_) == fs::directory_iterator(), false);
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir_)) files += e.is_regular_file();
    EXPECT_EQ(files, 1) << "only the copy that was opened";
}

TEST_F(FileCommandTest, NothingIsAskedWithoutALatticeOrAfterASaveOrPurge) {
    OpenMainWindow();
    OpenThroughDialog(CopyOfExample("ring.lat"));
    // Purging asks once; the second purge asks nothing and clears nothing more.
    NotebookLines = {"a note"};
    session_->AnswerMessageBox(IDNO);
    ASSERT_TRUE(testing::ClickMenu(*W().XpurgeMem));
    EXPECT_EQ(session_->Messages().back().Text,
              "Before purging the memory, would you like to save this lattice and Notebook?");
    EXPECT_FALSE(StatusFlags[LatticePresent]);
    EXPECT_EQ(UnitCount, 0);
    EXPECT_TRUE(NotebookLines.empty());
    const std::size_t asked = session_->Messages().size();
    ASSERT_TRUE(testing::ClickMenu(*W().XpurgeMem));
    EXPECT_EQ(session_->Messages().size(), asked);
    // With no lattice the quit asks nothing.
    ASSERT_TRUE(testing::ClickMenu(*W().Quit_QUARN));
    EXPECT_EQ(session_->Messages().size(), asked);
    EXPECT_EQ(WorkingWindow.view(), "quit");
}

TEST_F(FileCommandTest, YesWithAFailedSaveAsksWhetherToGoOn) {
    OpenMainWindow();
    OpenThroughDialog(CopyOfExample("one.lat"));
    const int N = UnitCount;
    UnitLength[1] *= 1.5;  // a change since the open, which the question is about
    // Yes, the save dialog cancelled, then No: Open is abandoned and the lattice kept.
    session_->AnswerMessageBoxes({IDYES, IDNO});
    session_->CancelFileDialog();
    ASSERT_TRUE(testing::ClickMenu(*W().OpenFile));
    EXPECT_EQ(session_->Messages().back().Caption, "LATTICE NOT SAVED");
    EXPECT_EQ(session_->Messages().back().Text, "Input new file anyway?");
    EXPECT_EQ(UnitCount, N);
    EXPECT_TRUE(StatusFlags[LatticePresent]);
}

TEST_F(FileCommandTest, EditAndNewHandTheLatticeToTheEditWindow) {
    OpenMainWindow();
    EXPECT_FALSE(W().EditFile->Enabled()) << "no edit window in this build";
    RegisterWorkingWindow("edit", [](TComponent*) -> TForm* { return nullptr; });
    OpenThroughDialog(Examples + "/rf-ring.lat");
    EXPECT_TRUE(W().EditFile->Enabled());
    ASSERT_TRUE(RFPresent);
    // Three units of cavity "CAV" in mode 0 with a set of three slices: only the first keeps its phase.
    const int first = 2;
    for (int j = first; j < first + 3; ++j) {
        UnitName[j] = "CAVX";
        UnitType[j] = "RFCAV";
        SyncPhase[j] = 0.5;
        CavityMode[j] = 0;
    }
    AuxCavitySets[1].Name = "CAVX";
    AuxCavitySets[1].Slices = 3;
    // A cavity without a data set is one unit: the cavity two units after it keeps its phase.
    const int bare = first + 3, next = first + 5;
    for (int j : {bare, next}) {
        UnitName[j] = j == bare ? "BARE" : "NEXT";
        UnitType[j] = "RFCAV";
        SyncPhase[j] = 0.25;
        CavityMode[j] = 0;
    }
    const int N = UnitCount;
    ASSERT_GT(N, next);
    ASSERT_TRUE(testing::ClickMenu(*W().EditFile));
    EXPECT_EQ(WorkingWindow.view(), "edit");
    EXPECT_EQ(PrevWorkingWindow.view(), "main");
    EXPECT_EQ(UnitCount, 5002) << "every line open to editing";
    EXPECT_EQ(TableRows, 5002);
    EXPECT_EQ(DisplayCode.view(), "E");
    EXPECT_FALSE(StatusFlags[LatticePresent]);
    EXPECT_FALSE(BeamIonConfirmed);
    EXPECT_EQ(SyncPhase[first], 0.5);
    EXPECT_EQ(SyncPhase[first + 1], 0.0);
    EXPECT_EQ(SyncPhase[first + 2], 0.0);
    EXPECT_EQ(SyncPhase[bare], 0.25);
    EXPECT_EQ(SyncPhase[next], 0.25);
}

TEST_F(FileCommandTest, NewAsksTheTitleAndStartsAnEmptyLattice) {
    RegisterWorkingWindow("edit", [](TComponent*) -> TForm* { return nullptr; });
    OpenMainWindow();
    NotebookLines = {"old note"};
    session_->AnswerModal<TUsrTitle>([](TUsrTitle& d) {
        testing::TypeText(*d.Edit1, "My new ring");
        testing::Click(*d.OKButton);
    });
    ASSERT_TRUE(testing::ClickMenu(*W().NewFile));
    EXPECT_EQ(UserTitle.view(), "My new ring");
    EXPECT_EQ(WorkingWindow.view(), "edit");
    EXPECT_EQ(UnitCount, 5002);
    EXPECT_EQ(FileFormat, 4.0);
    EXPECT_EQ(DisplayCode.view(), "N");
    EXPECT_TRUE(NotebookLines.empty());
}

TEST_F(FileCommandTest, TheFileMenuWorksFromTheKeyboard) {
    OpenMainWindow();
    testing::PressKey(W(), 'F', ssAlt);
    ASSERT_EQ(testing::OpenMenu(), W().FileM);
    // New and Edit are disabled without an edit window, Save and Save As without a lattice.
    EXPECT_EQ(testing::HighlightedMenuItem(), W().OpenFile);
    testing::PressKey(W(), VK_DOWN);
    EXPECT_EQ(testing::HighlightedMenuItem(), W().XpurgeMem);
    testing::PressKey(W(), VK_UP);
    ASSERT_EQ(testing::HighlightedMenuItem(), W().OpenFile);
    session_->AnswerFileDialog(Examples + "/fodo-ring.lat");
    testing::PressKey(W(), VK_RETURN);
    EXPECT_EQ(testing::OpenMenu(), nullptr);
    EXPECT_EQ(TableId, 1);
    EXPECT_TRUE(StatusFlags[LatticePresent]);
    // Ctrl+O after a change: the save prompt first, then the dialog.
    QuadK[1] *= 1.5;
    session_->AnswerMessageBox(IDCANCEL);
    testing::PressKey(W(), 'O', ssCtrl);
    EXPECT_EQ(session_->MessageCaptions().back(), "SAVE FIRST?");
    EXPECT_TRUE(StatusFlags[LatticePresent]) << "Cancel keeps the lattice";
}

TEST_F(FileCommandTest, TransportItemSaysItIsNotAvailable) {
    OpenMainWindow();
    EXPECT_FALSE(W().OpenMADX->Enabled());
    EXPECT_FALSE(W().OpenTrace->Enabled());
    EXPECT_FALSE(W().DipKick->Enabled());
    EXPECT_FALSE(W().MisAlign->Enabled());
    session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(testing::ClickMenu(*W().OpenTranspt));
    EXPECT_EQ(session_->MessageTexts().back(), "Sorry, not yet available");
}

}  // namespace
}  // namespace latticor
