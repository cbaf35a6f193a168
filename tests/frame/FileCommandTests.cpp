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

#include "beamui/ConfirmI.h"
#include "beamui/Dlg__KEM.h"
#include "core/AuxSets.h"
#include "core/FaceFringe.h"
#include "core/FiledLattice.h"
#include "core/Globals.h"
#include "core/LatticeFile.h"
#include "core/OrbitAxis.h"
#include "core/Reset.h"
#include "core/ShellServices.h"
#include "platform/FileAccess.h"
#include "core/Startup.h"
#include "core/TextFileIO.h"
#include "core/WindowRegistry.h"
#include "frame/MainAnalysis.h"
#include "frame/Notebook.h"
#include "optics/ElementMatrices.h"
#include "frame/UserTitl.h"
#include "frame/Wnd_Main.h"
#include "platform/Testing.h"
#include "support/TestSupport.h"

#include "FileCommandFixture.h"
#include "MainWindowFixture.h"

namespace latticor {
namespace {

namespace fs = std::filesystem;

const std::string Examples = LATTICOR_EXAMPLES;

using FileCommandTest = testing::FileCommandFixture;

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
    text.replace(text.find("\r\n403\r\n"), 7, "\r\n433\r\n");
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
// too short or too long to compute with, is refused as a whole with the reason and the file's name, and for a
// value of the beam the line that holds it.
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
        {"zero-rigidity.lat", 1e-300, 2.0, "Kinetic energy too low: the beam's momentum and rigidity come out as zero."},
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
        const std::string text = session_->Messages()[0].Text, head = std::string(c.Text) + "\r\nFile: " + file;
        if (c.Length != 2.0) {
            EXPECT_EQ(text, head);
        } else {
            const std::string at = head + "\r\nReading stopped at line ";
            ASSERT_EQ(text.substr(0, at.size()), at);
            std::ifstream in(file);
            std::string line;
            for (int k = std::stoi(text.substr(at.size())); k > 0 && std::getline(in, line);) --k;
            double value = 0;
            const std::size_t from = line.find_first_not_of(' ');
            EXPECT_TRUE(ParseReal(line.substr(from, line.find('\r') - from), value)) << line;
            EXPECT_EQ(value, c.Emittance ? c.EmittanceValue : c.EntryEnergy) << "the line named holds the value";
        }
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
    ResetLatticeData(0, true);  // as a new run finds it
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
        // The cavity, its set and the notebook are named in the question before a version 3.5 file is written.
        if (c.Filter == 4) session_->AnswerMessageBox(IDYES);
        ASSERT_TRUE(testing::ClickMenu(*W().SaveAsFile));
        EXPECT_EQ(session_->PendingMessageAnswers(), 0);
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
        {"a unit's exit face", [] { SetFaceFringeInts(3, FringeInt[3], FringeInt[3] + 0.25); }},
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

// After a save, every change of what the lattice file holds brings the question back, on Quit, Open, New and
// Purge alike, whatever the display code says; a change made and undone, a dialog cancelled or left without a
// change and a look at the notebook bring nothing.
TEST_F(FileCommandTest, AfterASaveEveryChangeOfWhatTheFileHoldsBringsTheQuestionBack) {
    RegisterWorkingWindow("edit", [](TComponent*) -> TForm* { return nullptr; });
    auto notebook = MakeForm<TNotebookWnd>(nullptr);
    NotebookWnd = notebook.get();
    OpenMainWindow();
    const std::string file = CopyOfExample("saved.lat");
    OpenThroughDialog(file);
    const std::string notes = Path("notes.txt");
    std::ofstream(notes, std::ios::binary) << "a page of notes\r\nfrom another file\r\n";
    auto save = [&] {
        ASSERT_TRUE(testing::ClickMenu(*W().SaveFile));
        ASSERT_EQ(DisplayCode.view(), "S");
    };
    const int bend = [] {
        for (int i = 1; i <= UnitCount; ++i)
            if (UnitType[i] == "SBEND") return i;
        return 0;
    }();
    ASSERT_GT(bend, 0);
    struct Change {
        const char* Name;
        std::function<void()> Make;
    };
    const Change changes[] = {
        {"a unit", [] { UnitLength[2] *= 1.25; }},
        {"the beam, by its dialog", [&] {
             session_->AnswerModal<TIonConfirmDlg>([&](TIonConfirmDlg& d) {
                 session_->AnswerModal<TKEMDlg>([](TKEMDlg& k) {
                     testing::TypeText(*k.Edit1, "2.5");
                     testing::Click(*k.OKBtn);
                 });
                 testing::Click(*d.Button2);
                 testing::Click(*d.ContinueBtn);
             });
             ASSERT_TRUE(testing::ClickMenu(*W().SetPartKEM));
             ASSERT_EQ(KinEnergy[1], 2.5);
         }},
        {"the entry emittance", [] { EmittanceX[1] *= 2; }},
        {"the entry Twiss functions of a line", [] {
             TreatedAs = "transfer line";
             BetaX[1] += 0.5;
         }},
        {"an auxiliary set", [] {
             TEddySet e = ClearedEddySet();
             e.Name = UnitName[2];
             e.TypeKey = UnitType[2];
             e.UnitIndex = 2;
             AuxEddySets[FreeEddySet()] = e;
         }},
        {"an orbit path", [bend] {
             AxisOffset[2 * bend - 1] = 1e-3;
             AxisMagnet[2 * bend - 1] = BendAngleX[bend];
             AxisMagnet[2 * bend] = UnitLength[bend];
             AxisMomentum[bend] = 1.0;
             TieAxisPathToRow(bend);
             ASSERT_TRUE(AxisPathUsable(bend));
         }},
        {"the notebook, typed", [&] {
             notebook->Show();
             testing::TypeText(*notebook->RichEdit1, "a note", false);
         }},
        {"the notebook, replaced by its Open", [&] {
             notebook->Show();
             session_->AnswerFileDialog(notes);
             ASSERT_TRUE(testing::ClickMenu(*notebook->OpenFile));
             ASSERT_EQ(NotebookLines.front(), "a page of notes");
         }},
        {"the title, by its dialog", [&] {
             session_->AnswerModal<TUsrTitle>([](TUsrTitle& d) {
                 testing::TypeText(*d.Edit1, "Another title");
                 testing::Click(*d.OKButton);
             });
             testing::Click(*W().PaintHeader2, 100, 50);
             ASSERT_EQ(UserTitle.view(), "Another title");
         }},
    };
    struct Command {
        const char* Name;
        TMenuItem* Item;
        const char* Question;
    };
    const Command commands[] = {
        {"Quit", W().Quit_QUARN, "Before closing, would you like to save this lattice and Notebook?"},
        {"Open", W().OpenFile, "Before opening a new file, would you like to save this lattice and Notebook?"},
        {"New", W().NewFile, "Before creating a new file, would you like to save this lattice and Notebook?"},
        {"Purge", W().XpurgeMem, "Before purging the memory, would you like to save this lattice and Notebook?"},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.Name);
        save();
        ASSERT_TRUE(session_->Messages().empty());
        change.Make();
        for (const Command& command : commands) {
            SCOPED_TRACE(command.Name);
            session_->ClearMessages();
            session_->AnswerMessageBox(IDCANCEL);
            ASSERT_TRUE(testing::ClickMenu(*command.Item));
            ASSERT_EQ(session_->MessageCaptions(), std::vector<std::string>{"SAVE FIRST?"});
            EXPECT_EQ(session_->Messages()[0].Text, command.Question);
            EXPECT_TRUE(StatusFlags[LatticePresent]) << "Cancel keeps the lattice";
            EXPECT_EQ(WorkingWindow.view(), "main");
        }
        session_->ClearMessages();
    }

    // What changes nothing a save writes asks nothing: a change undone, the beam dialog closed by Esc, the title
    // dialog left as it was, the notebook shown and hidden, another table.
    save();
    const std::size_t dialogs = session_->ModalCaptions().size();
    const double length = UnitLength[2];
    UnitLength[2] = 2 * length;
    UnitLength[2] = length;
    session_->AnswerModal<TIonConfirmDlg>([](TIonConfirmDlg& d) { testing::PressKey(d, VK_ESCAPE); });
    ASSERT_TRUE(testing::ClickMenu(*W().SetPartKEM));
    session_->AnswerModal<TUsrTitle>([](TUsrTitle& d) { testing::Click(*d.OKButton); });
    testing::Click(*W().PaintHeader2, 100, 50);
    notebook->Show();
    notebook->Hide();
    W().ShowLatticeTable();
    ASSERT_EQ(session_->ModalCaptions().size(), dialogs + 2);
    session_->ClearMessages();
    session_->CancelFileDialog();
    ASSERT_TRUE(testing::ClickMenu(*W().OpenFile));
    EXPECT_TRUE(session_->MessageCaptions().empty()) << "Open";
    ASSERT_TRUE(testing::ClickMenu(*W().XpurgeMem));
    EXPECT_TRUE(session_->MessageCaptions().empty()) << "Purge";
    EXPECT_FALSE(StatusFlags[LatticePresent]);
    OpenThroughDialog(file);
    ASSERT_TRUE(StatusFlags[LatticePresent]);
    ASSERT_TRUE(testing::ClickMenu(*W().Quit_QUARN));
    EXPECT_TRUE(session_->MessageCaptions().empty()) << "Quit";
    EXPECT_EQ(WorkingWindow.view(), "quit");
    NotebookWnd = nullptr;
}

// Esc and the close box of the beam-ion confirmation give its cancel result: the command that asked stops, the
// ion stays unconfirmed, and nothing is asked at the next Open. Continue goes on with the ion confirmed, which is
// no change of the lattice either.
TEST_F(FileCommandTest, EscAtTheBeamIonConfirmationStopsTheCommand) {
    OpenMainWindow();
    const std::string file = CopyOfExample("ring.lat");
    OpenThroughDialog(file);
    ASSERT_FALSE(BeamIonConfirmed);
    ASSERT_TRUE(W().MatrixCalc->Enabled());
    struct Case {
        const char* Name;
        std::function<void(TIonConfirmDlg&)> Answer;
        bool GoesOn;
    };
    const Case cases[] = {
        {"Esc", [](TIonConfirmDlg& d) { testing::PressKey(d, VK_ESCAPE); }, false},
        {"close box", [](TIonConfirmDlg& d) { testing::CloseBox(d); }, false},
        {"Continue", [](TIonConfirmDlg& d) { testing::Click(*d.ContinueBtn); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        session_->AnswerModal<TIonConfirmDlg>(c.Answer);
        ASSERT_TRUE(testing::ClickMenu(*W().MatrixCalc));
        EXPECT_EQ(session_->ModalCaptions().back(), "CONFIRM BEAM ION");
        EXPECT_EQ(BeamIonConfirmed, c.GoesOn);
        EXPECT_EQ(StatusFlags[MatricesValid], c.GoesOn);
        EXPECT_EQ(TableId, c.GoesOn ? 2 : 1);
        session_->CancelFileDialog();
        ASSERT_TRUE(testing::ClickMenu(*W().OpenFile));
        EXPECT_TRUE(session_->MessageCaptions().empty());
    }
}

// An energy set in "SET/CHANGE BEAM ION AND ENERGY" and the dialog then left by its close box: the command does
// nothing on that cancel, so the energy is the one the matrices in memory were made for, and they stay valid.
TEST_F(FileCommandTest, TheCloseBoxOfTheBeamCommandLeavesTheBeamTheResultsWereMadeFor) {
    OpenMainWindow();
    OpenThroughDialog(CopyOfExample("ring.lat"));
    session_->AnswerModal<TIonConfirmDlg>([](TIonConfirmDlg& d) { testing::Click(*d.ContinueBtn); });
    ASSERT_TRUE(testing::ClickMenu(*W().MatrixCalc));
    ASSERT_TRUE(StatusFlags[MatricesValid]);
    // The longitudinal terms depend on the energy, whatever the units' definitions.
    const auto r56 = [] {
        std::vector<double> v;
        for (int i = 1; i <= UnitCount; ++i) v.push_back(R56[i]);
        return v;
    };
    const double E0 = KinEnergy[1];
    const std::vector<double> made = r56();
    session_->AnswerModal<TIonConfirmDlg>([&](TIonConfirmDlg& d) {
        session_->AnswerModal<TKEMDlg>([](TKEMDlg& k) {
            testing::TypeText(*k.Edit1, "2.5");
            testing::Click(*k.OKBtn);
        });
        testing::Click(*d.Button2);
        EXPECT_EQ(KinEnergy[1], 2.5);
        testing::CloseBox(d);
    });
    ASSERT_TRUE(testing::ClickMenu(*W().SetPartKEM));
    EXPECT_EQ(session_->PendingModalAnswers(), 0);
    EXPECT_EQ(KinEnergy[1], E0);
    EXPECT_TRUE(StatusFlags[MatricesValid]);
    ElemMatrices(false);
    EXPECT_EQ(r56(), made) << "the matrices in memory are those of the beam";
    EXPECT_TRUE(BeamIonConfirmed);
}

// Save As version 3.5 asks before it writes whenever the file would leave out something the lattice holds, and
// names it. Field by field through what a format 4.x file holds, each case changes a lattice that version 3.5
// keeps whole, is saved with Yes and opened again: what the question names does not come back as it was, and
// what it does not name does (the user ions and the notebook stay in memory through an open, and are named for
// a later run).
TEST_F(FileCommandTest, SaveAsVersion35NamesWhatItLeavesOutAndNothingElse) {
    OpenMainWindow();
    const std::string base = CopyOfExample("ring.lat");
    OpenThroughDialog(base);
    const auto first = [](const char* type) {
        for (int i = 1; i <= UnitCount; ++i)
            if (UnitType[i] == type) return i;
        return 0;
    };
    const auto text = [](double v) {
        char t[32];
        std::snprintf(t, sizeof t, "%.14e", v);  // the 15 digits a lattice file keeps
        return std::string(t);
    };
    struct Case {
        const char* Name;
        std::function<void()> Set;
        std::function<std::string()> Value;
        const char* Named;  // nullptr: the file keeps it
        bool ReadBack = true;
    };
    const int q = first("QUADR"), d = first("DRIFT"), b = first("SBEND");
    const Case cases[] = {
        {"a length", [&] { UnitLength[d] = 0.75; }, [&] { return text(UnitLength[d]); }, nullptr},
        {"a gradient", [&] { QuadK[q] = -1.3; }, [&] { return text(QuadK[q]); }, nullptr},
        {"an edge angle", [&] { EdgeAngle1[b] = 0.05; }, [&] { return text(EdgeAngle1[b]); }, nullptr},
        {"a wall", [&] { WallsX[2 * q] = 0.07; }, [&] { return text(WallsX[2 * q]); }, nullptr},
        {"a half gap", [&] { HalfGap[b] = 0.03; }, [&] { return text(HalfGap[b]); }, nullptr},
        {"the beam current", [] { BeamCurrent = 0.25; }, [&] { return text(BeamCurrent); }, nullptr},
        {"the survey start", [] { SurveyX[1] = 2.5; }, [&] { return text(SurveyX[1]); }, nullptr},
        {"a fringe integral", [&] { SetFaceFringeInts(b, 0.5, 0.5); },
         [&] { return text(FringeInt[b]) + text(ExitFringeInt(b)); }, "the fringe integrals of 2 pole faces"},
        {"an exit face of its own", [&] { SetFaceFringeInts(b, 0, 0.4); },
         [&] { return text(FringeInt[b]) + text(ExitFringeInt(b)); },
         "the fringe integrals of 1 pole face, 1 exit face among them with a value of its own"},
        {"a kind version 3.5 does not know", [&] { UnitType[d] = "EQUAD"; }, [&] { return UnitType[d].str(); },
         "1 unit of kinds that version 3.5 does not know (EQUAD)"},
        {"an alias", [&] { UnitAlias[q] = "first quadrupole"; }, [&] { return UnitAlias[q].str(); },
         "the aliases of 1 unit"},
        {"a roll", [&] { RollAngle[q] = 0.01; }, [&] { return text(RollAngle[q]); }, "the roll angles of 1 unit"},
        {"a vane modulation", [&] { VaneModulation[q] = 1.5; }, [&] { return text(VaneModulation[q]); },
         "the vane modulations of 1 unit"},
        {"a group mark", [&] { UnitGroupCode[q] = 2; }, [&] { return std::to_string(UnitGroupCode[q]); },
         "the group marks of 1 unit"},
        {"a field definition", [&] { NormalisedDef[q] = false; }, [&] { return std::to_string(NormalisedDef[q]); },
         "the field definitions of 1 unit"},
        {"a chamber that changes", [&] { ChamberShape3[q] = 'E'; }, [&] { return std::string(1, ChamberShape3[q]); },
         "the chamber shapes of 1 unit"},
        {"the quadrupole fringe correction", [] { QuadFringeCorrection = !Settings.DefQuadFringe; },
         [] { return std::to_string(QuadFringeCorrection); }, "the quadrupole fringe-field correction"},
        {"the chromaticity formula", [] { ChromaticityFormula = 1; }, [] { return std::to_string(ChromaticityFormula); },
         "the choice of chromaticity formula"},
        {"the longitudinal entry", [&] { AlphaLong[1] = 0.2; }, [&] { return text(AlphaLong[1]); },
         "the longitudinal Twiss functions at the entrance"},
        {"the longitudinal emittance", [&] { EmittanceLong[1] *= 2; }, [&] { return text(EmittanceLong[1]); },
         "the longitudinal emittance and its cut"},
        {"the longitudinal cut", [&] { SigmasLong = 3; }, [&] { return text(SigmasLong); },
         "the longitudinal emittance and its cut"},
        {"the entry momentum offset", [&] { MomentumOffset[1] = 1e-3; }, [&] { return text(MomentumOffset[1]); },
         "the momentum offset at the entrance"},
        {"a user ion", [] { UserIonMass1 = 2.0; }, [&] { return text(UserIonMass1); },
         "the definitions of the user ions", false},
        {"an eddy-current set", [] {
             AuxEddySets[1].Name = "QF";
             AuxEddySets[1].EndPlateResistivity = 1e-7;
         }, [&] { return text(AuxEddySets[1].EndPlateResistivity); },
         "the end-plate resistivities of 1 eddy-current set"},
        {"a scatterer set", [] { AuxScatterSets[1].Name = "S1"; }, [] { return AuxScatterSets[1].Name.str(); },
         "1 scatterer set"},
        {"a user-matrix set", [] { AuxMatrixSets[1].Name = "M1"; }, [] { return AuxMatrixSets[1].Name.str(); },
         "1 user-matrix set"},
        {"an RF-cavity set", [] { AuxCavitySets[1].Name = "C1"; }, [] { return AuxCavitySets[1].Name.str(); },
         "1 RF-cavity set"},
        {"a helical-dipole set", [] { AuxHelDipoleSets[1].Name = "H1"; },
         [] { return AuxHelDipoleSets[1].Name.str(); }, "1 helical-dipole set"},
        {"an electrostatic-bend set", [] { AuxEBendSets[1].Name = "E1"; },
         [] { return AuxEBendSets[1].Name.str(); }, "1 electrostatic-bend set"},
        {"a helical-quadrupole set", [] { AuxHelQuadSets[1].Name = "H2"; },
         [] { return AuxHelQuadSets[1].Name.str(); }, "1 helical-quadrupole set"},
        {"a wiggler set", [] { AuxWigglerSets[1].Name = "W1"; }, [] { return AuxWigglerSets[1].Name.str(); },
         "1 wiggler set"},
        {"the RFQ steps", [] { AuxRFQData.Steps = 20; }, [] { return std::to_string(AuxRFQData.Steps); },
         "the integration steps and slices of the RFQ cells"},
        {"the notebook", [] { NotebookLines = {"a note"}; }, [] { return std::to_string(NotebookLines.size()); },
         "the notebook (1 line)", false},
    };
    const std::string file = Path("v35.lat");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        OpenThroughDialog(base);
        // A line, whose entry values are its own, with the entry values an open gives a file without them.
        TreatedAs = "transfer line";
        SaveEntryConditions();
        session_->ClearMessages();
        ASSERT_EQ(SaveOmissions(3.5, false, 0), std::vector<std::string>{}) << "version 3.5 keeps this lattice whole";
        c.Set();
        const std::string value = c.Value();
        const std::vector<std::string> left = SaveOmissions(3.5, false, 0);
        if (c.Named) {
            ASSERT_EQ(left.size(), 1u);
            EXPECT_EQ(left[0].rfind(c.Named, 0), 0u) << left[0];
            session_->AnswerMessageBox(IDYES);
        } else {
            EXPECT_TRUE(left.empty()) << left[0];
        }
        fs::remove(file);
        session_->AnswerFileDialog(file, 4);
        ASSERT_TRUE(testing::ClickMenu(*W().SaveAsFile));
        EXPECT_EQ(session_->PendingMessageAnswers(), 0);
        if (c.Named) {
            ASSERT_EQ(session_->Messages().size(), 1u);
            EXPECT_EQ(session_->Messages()[0].Caption, "WARNING");
            EXPECT_NE(session_->Messages()[0].Text.find("\r\n- " + left[0] + "\r\n"), std::string::npos);
        } else {
            EXPECT_TRUE(session_->Messages().empty());
        }
        // A file that holds the lattice only in part leaves the save question for the next Open.
        EXPECT_EQ(TQuarn_Window::NothingUnsaved(DisplayCode.view()), c.Named == nullptr);
        session_->ClearMessages();
        if (c.Named) session_->AnswerMessageBox(IDNO);
        OpenThroughDialog(file);
        if (c.Named) {
            EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>{"SAVE FIRST?"});
        }
        EXPECT_EQ(Settings.LatticePath, file);
        if (c.ReadBack) {
            EXPECT_EQ(c.Value() == value, c.Named == nullptr) << "back: " << c.Value();
        }
        // What an open leaves in memory, as the next run would not have it.
        NotebookLines.clear();
        UserIonMass1 = ProtonMass;
        NoteLatticeFiled();
    }
}

// No to the question writes nothing, and the question names the version that keeps it all: 4.1 for a lattice
// whose exit faces have fringe integrals of their own, as the filters of the save dialog then say too, and
// 4.0 otherwise, with the filters as they always read.
TEST_F(FileCommandTest, TheSaveDialogAndTheQuestionNameTheVersionThatIsWritten) {
    OpenMainWindow();
    OpenThroughDialog(CopyOfExample("ring.lat"));
    int bend = 0;
    for (int i = UnitCount; i >= 1; --i)
        if (UnitType[i] == "SBEND") bend = i;
    ASSERT_GT(bend, 0);
    for (const bool ownExit : {false, true}) {
        SCOPED_TRACE(ownExit ? "an exit face of its own" : "equal faces");
        SetFaceFringeInts(bend, 0.5, ownExit ? 0.3 : 0.5);
        const char* version = ownExit ? "4.1" : "4.0";
        session_->ClearMessages();
        std::string filter;
        const std::string file = Path(ownExit ? "own.lat" : "equal.lat");
        session_->AnswerFileDialog([&](TFileDialog& d) {
            filter = d.Filter;
            d.FileName = file;
            d.FilterIndex = 4;
            return true;
        });
        session_->AnswerMessageBox(IDNO);
        ASSERT_TRUE(testing::ClickMenu(*W().SaveAsFile));
        EXPECT_FALSE(fs::exists(file)) << "No writes nothing";
        ASSERT_EQ(session_->Messages().size(), 1u);
        const std::string& question = session_->Messages()[0].Text;
        EXPECT_NE(question.find("- the fringe integrals of 2 pole faces"), std::string::npos) << question;
        EXPECT_NE(question.find(std::string("A version ") + version + " file keeps it all."), std::string::npos)
            << question;
        EXPECT_EQ(filter, std::string("Version ") + version + "  standard lattice file (*.lat)|*.lat;*.LAT|Version " +
                              version + " with normalised values only (*.lat)|*.lat;*.LAT|Version " + version +
                              "  with field values only (*.lat)|*.lat;*.LAT|Version 3.5 lattice file "
                              "(*.lat)|*.lat;*.LAT|All files (*.*)|*.*");
        // The first filter writes the version it names.
        session_->AnswerFileDialog(file, 1);
        ASSERT_TRUE(testing::ClickMenu(*W().SaveAsFile));
        std::ifstream in(file);
        std::string line;
        for (int k = 0; k < 5; ++k) std::getline(in, line);
        EXPECT_EQ(line.substr(0, 2), ownExit ? "41" : "40");
    }
}

// A purge that the user cancels leaves the lattice, and its changes, for the next question: no code of a purge
// is set on it.
TEST_F(FileCommandTest, ACancelledPurgeLeavesTheLatticeUnsaved) {
    OpenMainWindow();
    OpenThroughDialog(CopyOfExample("ring.lat"));
    ForgetLatticeFiled();  // a lattice no file holds, as one decoded from another format
    SetDisplayCode("O");
    session_->AnswerMessageBox(IDCANCEL);
    ASSERT_TRUE(testing::ClickMenu(*W().XpurgeMem));
    ASSERT_TRUE(StatusFlags[LatticePresent]);
    EXPECT_NE(DisplayCode.view(), "X");
    session_->ClearMessages();
    session_->AnswerMessageBox(IDCANCEL);
    ASSERT_TRUE(testing::ClickMenu(*W().Quit_QUARN));
    EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>{"SAVE FIRST?"});
    EXPECT_EQ(WorkingWindow.view(), "main");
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

// A lattice that holds magnets rebuilt about an off-axis orbit saves their orbit paths in format 4.0 and opens
// with them; format 3.5, which cannot hold them, is written only once the user agrees.
TEST_F(FileCommandTest, RebuiltMagnetsKeepTheirPathsInFormat40AndFormat35AsksFirst) {
    OpenMainWindow();
    OpenThroughDialog(Examples + "/fodo-ring.lat");
    ASSERT_TRUE(StatusFlags[LatticePresent]);
    int bend = 0;
    for (int i = UnitCount; i >= 1; --i)
        if (UnitType[i] == "SBEND") bend = i;
    ASSERT_GT(bend, 0);
    const auto setPath = [bend] {
        AxisOffset[2 * bend - 1] = 1e-3, AxisSlope[2 * bend] = -2e-4;
        AxisMagnet[2 * bend - 1] = 0.25, AxisMagnet[2 * bend] = 1.5, AxisMomentum[bend] = 0.998;
        TieAxisPathToRow(bend);
    };
    setPath();
    session_->AnswerFileDialog(Path("v40"), 1);
    ASSERT_TRUE(testing::ClickMenu(*W().SaveAsFile));
    EXPECT_TRUE(session_->Messages().empty());
    OpenThroughDialog(Path("v40.lat"));
    EXPECT_TRUE(session_->Messages().empty());
    ASSERT_TRUE(StatusFlags[LatticePresent]);
    EXPECT_EQ(AxisOffset[2 * bend - 1], 1e-3);
    EXPECT_EQ(AxisSlope[2 * bend], -2e-4);
    EXPECT_EQ(AxisMomentum[bend], 0.998);

    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "agreed" : "refused");
        session_->ClearMessages();
        session_->AnswerFileDialog(Path("v35"), 4);
        session_->AnswerMessageBox(answer);
        ASSERT_TRUE(testing::ClickMenu(*W().SaveAsFile));
        ASSERT_EQ(session_->Messages().size(), 1u);
        EXPECT_EQ(session_->Messages()[0].Caption, "WARNING");
        EXPECT_NE(session_->Messages()[0].Text.find("\r\n- the orbit paths of 1 magnet rebuilt about an off-axis"),
                  std::string::npos);
        EXPECT_EQ(fs::exists(Path("v35.lat")), answer == IDYES);
    }
    EXPECT_EQ(session_->PendingMessageAnswers(), 0);
}

}  // namespace
}  // namespace latticor
