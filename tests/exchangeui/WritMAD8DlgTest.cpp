// The MAD-X writing dialog driven as a user drives it: saving before a sign choice, the problems list, the saved
// file with CR LF ends, strict against normal signs, the cavity-slice warning, an empty lattice, a cancelled save,
// the launchers and a screenshot.
#include "exchangeui/WritMAD8.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ExchangeTestSupport.h"
#include "beam/Kinematics.h"
#include "core/Globals.h"
#include "core/Startup.h"
#include "core/WindowRegistry.h"
#include "exchange/LoadMadX.h"
#include "exchange/WritMAD8.h"
#include "exchangeui/ExchangeDialogs.h"
#include "exchangeui/LoadMadX.h"
#include "frame/MainWindowFixture.h"
#include "platform/Testing.h"

namespace latticor::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> ItemsOf(TListBox& list) {
    std::vector<std::string> v;
    for (int k = 0; k < list.Items().Count(); ++k) v.push_back(list.Items()[k]);
    return v;
}

std::string FileText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A small ring: a focusing and a defocusing quadrupole, a bend with edges, a sextupole, a unit MAD-X lacks.
void BuildRing() {
    auto unit = [](int i, const char* name, const char* type, double l) {
        CopyUnitRow(i, 0);
        UnitName[i] = name;
        UnitType[i] = type;
        UnitLength[i] = l;
    };
    unit(1, "QF", "QUADR", 0.5), QuadK[1] = -1.1;
    unit(2, "D-1", "DRIFT", 1.0);
    unit(3, "B", "SBEND", 2.0), BendAngleX[3] = 0.2, EdgeAngle1[3] = 0.05, EdgeAngle2[3] = 0.05;
    unit(4, "SX", "SEXTU", 0.2), SextK[4] = 2.0;
    unit(5, "QD", "QUADR", 0.5), QuadK[5] = 1.1;
    unit(6, "SQ", "SKEWQ", 0.3), SkewQuadK[6] = 0.05;
    UnitCount = 6;
    LatticeName = "small";
    TreatedAs = "circular machine";
    KinEnergy[1] = 1.0;
    ParticleKinematics(KinEnergy[1], Momentum[1], true);
}

class WritMAD8DlgTest : public MainWindowTest {
protected:
    void TearDown() override {
        ClearWindowRegistry();
        MainWindowTest::TearDown();
    }
};

TEST_F(WritMAD8DlgTest, SaveNeedsASignChoiceThenWritesTheFile) {
    BuildRing();
    // The Save dialog starts in the user's lattice folder, not in the working folder of the program.
    const fs::path folder = fs::temp_directory_path() / ("latticor-madx-folder-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const RestoreOnExit keep(LatticeFolder);
    LatticeFolder = folder.string();
    Settings.CurrentDir = fs::current_path().string();
    const fs::path file = folder / "latticor-madx-dialog.txt";
    fs::remove(file);
    std::vector<std::string> normalLines, strictLines, listed;
    session_->AnswerModal<TMADXDlg>([&](TMADXDlg& d) {
        EXPECT_EQ(d.Caption(), "WRITE  THE  EQUIVALENT  MADX  LATTICE  FILE");
        EXPECT_EQ(d.Left(), 292);
        EXPECT_EQ(d.Top(), 42);
        // Saving first asks for a sign choice and keeps the dialog open.
        session_->AnswerMessageBox(IDOK);
        Click(*d.OKSaveBtn);
        EXPECT_EQ(d.ModalResult(), 0);
        EXPECT_EQ(session_->MessageTexts(),
                  std::vector<std::string>{"Please select \"Normal signs\" or \"Strict signs\" or \"Cancel\" to quit."});
        Click(*d.StrictBtn);
        strictLines = d.FileLines;
        Click(*d.NormalBtn);
        normalLines = d.FileLines;
        listed = ItemsOf(*d.ListBox1);
        EXPECT_EQ(d.ListBox1->ItemIndex(), 0) << "the list opens at its first line";
        EXPECT_TRUE(d.NamesEdited);
        const std::vector<std::string> shown = session_->MessageTexts();
        EXPECT_EQ(std::count(shown.begin(), shown.end(), "MADX file created."), 0);
        EXPECT_FALSE(fs::exists(file)) << "no file and no word of one yet";
        session_->AnswerFileDialog([&](TFileDialog& f) {
            EXPECT_EQ(f.Title, "Save MAD lattice file");
            EXPECT_EQ(f.InitialDir, folder.string());
            EXPECT_EQ(f.FileName, "small.txt") << "the dialog proposes the text file it names";
            EXPECT_EQ(f.Filter, "Text files|*.txt|All files|*.*|MAD files|*.mad");
            // A name typed without an extension is saved as the text file the list speaks of.
            f.FileName = (folder / "latticor-madx-dialog").string();
            return true;
        });
        session_->AnswerMessageBox(IDOK);
        Click(*d.OKSaveBtn);
        EXPECT_EQ(session_->MessageTexts().back(), "MADX file created.");
        EXPECT_TRUE(fs::exists(file));
    });
    int result = 0;
    ExecMADXDlg(nullptr, result);
    EXPECT_EQ(result, 1);

    TMadxFileResult expected;
    MADFile(false, expected);
    EXPECT_EQ(listed, expected.Messages);
    ASSERT_EQ(normalLines.size(), expected.FileLines.size());
    // The title carries the time of day; every other line is the writer's.
    for (std::size_t k = 1; k < normalLines.size(); ++k) EXPECT_EQ(normalLines[k], expected.FileLines[k]) << k;
    EXPECT_NE(strictLines, normalLines) << "strict signs mirror the bend and the sextupole";
    std::string content;
    for (const std::string& l : normalLines) content += l + "\r\n";
    EXPECT_EQ(FileText(file), content);
    EXPECT_EQ(Settings.MadxPath, file.string());
    EXPECT_EQ(std::count(listed.begin(), listed.end(), "MADX file created."), 0);
    const std::vector<std::string> problems(listed.begin() + 4, listed.end());
    EXPECT_EQ(problems, (std::vector<std::string>{
                            "One or more names have been edited to remove characters not accepted by MAD.",
                            " ",
                            "The \"MAD\" extension may clash with MicroSoft. Save dialogue proposes a \"TXT\" file."}));

    // The saved file read back gives the ring again.
    ResetAllTables();
    TMadxDecodeResult r;
    ASSERT_EQ(LoadMadxFile(file.string(), false, r), 0);
    fs::remove(file);
    EXPECT_EQ(r.ResultCode, MadxDecoded);
    ASSERT_EQ(UnitCount, 6) << "the written units, nothing behind them";
    EXPECT_EQ(UnitName[2].str(), "D_1");
    EXPECT_EQ(QuadK[1], -1.1);
    EXPECT_EQ(EdgeAngle1[3], 0.05);
    // The skew quadrupole comes back as MAD-X's K1S reads: the quadrupole of the same strength rolled by -pi/4.
    EXPECT_EQ(UnitType[6].str(), "QUADR");
    EXPECT_EQ(QuadK[6], -0.05);
    EXPECT_EQ(RollAngle[6], -Pi / 4);
}

// Once the lines are made, "OK Save File" is the default button and has the keyboard: Enter saves, it does not
// make the lines again.
TEST_F(WritMAD8DlgTest, OnceTheLinesAreMadeEnterSaves) {
    BuildRing();
    const fs::path file = fs::temp_directory_path() / ("latticor-madx-enter-" + std::to_string(::getpid()) + ".txt");
    fs::remove(file);
    session_->AnswerModal<TMADXDlg>([&](TMADXDlg& d) {
        EXPECT_EQ(d.ActiveControl(), d.NormalBtn);
        PressKey(d, VK_RETURN);
        EXPECT_EQ(d.FileReady, 1);
        EXPECT_EQ(d.ActiveControl(), d.OKSaveBtn);
        session_->AnswerFileDialog(file.string());
        session_->AnswerMessageBox(IDOK);
        PressKey(d, VK_RETURN);
        EXPECT_EQ(session_->MessageTexts().back(), "MADX file created.");
    });
    int result = 0;
    ExecMADXDlg(nullptr, result);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(fs::exists(file));
    fs::remove(file);
}

TEST_F(WritMAD8DlgTest, SliceWarningEmptyLatticeAndCancelledSave) {
    BuildRing();
    AuxCavitySets[1].Slices = 4;
    session_->AnswerModal<TMADXDlg>([&](TMADXDlg& d) {
        session_->AnswerMessageBox(IDCANCEL);  // the answer does not matter
        Click(*d.NormalBtn);
        EXPECT_EQ(d.FileReady, 1);
        session_->CancelFileDialog();
        Click(*d.OKSaveBtn);
    });
    int result = 0;
    ExecMADXDlg(nullptr, result);
    EXPECT_EQ(result, 1) << "the dialog closes although nothing was saved";
    ASSERT_EQ(session_->Messages().size(), 1u) << "no word of a file created";
    EXPECT_EQ(session_->Messages()[0].Caption, "WARNING");
    EXPECT_EQ(session_->Messages()[0].Flags, unsigned(MB_OKCANCEL | MB_ICONINFORMATION));
    EXPECT_EQ(session_->Messages()[0].Text, std::string(MadxSliceWarning));

    // A file that cannot be written is reported; the dialog closes as after any save.
    session_->ClearMessages();
    AuxCavitySets[1].Slices = 1;
    session_->AnswerModal<TMADXDlg>([&](TMADXDlg& d) {
        Click(*d.StrictBtn);
        session_->AnswerFileDialog("/nonexistent/dir/ring.txt");
        session_->AnswerMessageBox(IDOK);
        Click(*d.OKSaveBtn);
    });
    ExecMADXDlg(nullptr, result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>{"FAULT"});
    EXPECT_NE(Settings.MadxPath, "/nonexistent/dir/ring.txt");

    // An empty lattice is refused: its message, and nothing to save.
    ResetAllTables();
    session_->AnswerModal<TMADXDlg>([&](TMADXDlg& d) {
        Click(*d.StrictBtn);
        EXPECT_EQ(ItemsOf(*d.ListBox1), std::vector<std::string>{"The lattice is empty. No MADX file created."});
        EXPECT_FALSE(d.OKSaveBtn->Enabled());
        EXPECT_EQ(d.FileReady, 2);
        Click(*d.CancelBtn);
    });
    ExecMADXDlg(nullptr, result);
    EXPECT_EQ(result, 2);
}

TEST_F(WritMAD8DlgTest, LaunchersOpenBothDialogs) {
    RegisterExchangeDialogs();
    ASSERT_TRUE(LauncherRegistered("ExecMADXDlg"));
    ASSERT_TRUE(LauncherRegistered("ExecLoadMADXDlg"));
    session_->AnswerModal<TMADXDlg>([](TMADXDlg& d) { Click(*d.CancelBtn); });
    EXPECT_EQ(RunLauncher("ExecMADXDlg", nullptr), 2);
    session_->AnswerModal<TLoadMADXDlg>([&](TLoadMADXDlg& d) {
        session_->AnswerFileDialog(std::string(LATTICOR_TEST_DATA "/madx/fodo_sbend.madx"));
        Click(*d.StrictBtn);
        Click(*d.OKLoadBtn);
    });
    EXPECT_EQ(RunLauncher("ExecLoadMADXDlg", nullptr), MadxDecoded);
    EXPECT_EQ(LauncherSecondResult(), 2) << "the beam items";
}

// Every control lies in its parent's client area, all the way down.
void ExpectInside(const TWinControl& parent, const std::string& path) {
    for (int i = 0; i < parent.ControlCount(); ++i) {
        const TControl* c = parent.Controls(i);
        const TRect r = c->BoundsRect();
        const std::string name = path + "/" + c->Name();
        EXPECT_TRUE(r.Left >= 0 && r.Top >= 0 && r.Right <= parent.ClientWidth() && r.Bottom <= parent.ClientHeight())
            << name << " at " << r.Left << "," << r.Top << "-" << r.Right << "," << r.Bottom;
        if (auto* w = dynamic_cast<const TWinControl*>(c)) ExpectInside(*w, name);
    }
}

TEST_F(WritMAD8DlgTest, BothDialogsOpenAtTheirDesignSizeWithTheirControlsInside) {
    std::unique_ptr<TForm> forms[] = {MakeForm<TLoadMADXDlg>(nullptr), MakeForm<TMADXDlg>(nullptr)};
    for (std::unique_ptr<TForm>& f : forms) {
        f->Show();
        ProcessEvents();
        EXPECT_EQ(f->ClientWidth(), f->DesignClientSize().X) << f->Name();
        EXPECT_EQ(f->ClientHeight(), f->DesignClientSize().Y) << f->Name();
        EXPECT_EQ(WindowTitle(*f), f->Caption());
        ExpectInside(*f, f->Name());
        // The whole dialog fits a screen of 1024 x 768 at its place.
        const TRect r = WindowRect(*f);
        EXPECT_LE(r.Bottom, 768) << f->Name();
        EXPECT_LE(r.Right, 1024) << f->Name();
    }
}

TEST_F(WritMAD8DlgTest, Screenshot) {
    BuildRing();
    fs::create_directories(LATTICOR_SCREENSHOT_DIR);
    session_->AnswerModal<TMADXDlg>([&](TMADXDlg& d) {
        Click(*d.NormalBtn);
        ProcessEvents();
        SaveWindowPng(d, std::string(LATTICOR_SCREENSHOT_DIR "/madx_write_dialog.png"));
        Click(*d.CancelBtn);
    });
    int result = 0;
    ExecMADXDlg(nullptr, result);
    EXPECT_EQ(result, 2);
}

}  // namespace
}  // namespace latticor::testing
