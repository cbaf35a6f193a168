// The MAD-X loading dialog driven as a user drives it: the file chosen through the open dialog, normal or strict
// signs, the messages and result lines in the list, a cancelled choice, an unreadable file, the reference lattices
// completed as in the Edit Window against MAD-X's optics, and the main window's "Open a MADX file...".
#include "exchangeui/LoadMadX.h"

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "ExchangeTestSupport.h"
#include "core/Globals.h"
#include "core/WindowRegistry.h"
#include "exchange/LoadMadX.h"
#include "exchangeui/ExchangeDialogs.h"
#include "frame/MainWindowFixture.h"
#include "platform/Controls.h"
#include "platform/FileAccess.h"
#include "platform/Testing.h"

namespace latticor::testing {
namespace {

namespace fs = std::filesystem;

std::string Fixture(const std::string& name) { return std::string(LATTICOR_TEST_DATA) + "/madx/" + name; }

std::vector<std::string> ItemsOf(TListBox& list) {
    std::vector<std::string> v;
    for (int k = 0; k < list.Items().Count(); ++k) v.push_back(list.Items()[k]);
    return v;
}

struct TDialogRun {
    int Result = -1, BeamItems = -1;
    std::vector<std::string> Lines;  // the list after loading
    std::vector<std::string> Expected;  // the expected lines as the list breaks them to its width
    bool ButtonsDisabled = false;
    int Selected = -2;
};

class LoadMadXDlgTest : public MainWindowTest {
protected:
    // Opens the dialog, chooses path with the sign button a user presses, reads the list and leaves with OK.
    // The expected lines, if given, are broken into the list's items as wide as it shows them.
    TDialogRun LoadThroughDialog(const std::string& path, bool strict, const std::vector<std::string>& expected = {}) {
        TDialogRun run;
        session_->AnswerModal<TLoadMADXDlg>([&](TLoadMADXDlg& d) {
            EXPECT_EQ(d.Caption(), "LOAD AND  DECODE  A  MADX  LATTICE  FILE");
            EXPECT_EQ(d.OpenDialog1->Title, "Open a MADX lattice file");
            EXPECT_EQ(d.OpenDialog1->FilterIndex, 2);
            session_->AnswerFileDialog(path);
            Click(strict ? *d.StrictBtn : *d.NormBtn);
            run.Lines = ItemsOf(*d.ListBox1);
            run.Expected = ListLinesOf(expected, [&d](std::string_view t) { return ShowsWhole(*d.ListBox1, t); });
            run.Selected = d.ListBox1->ItemIndex();
            run.ButtonsDisabled = !d.NormBtn->Enabled() && !d.StrictBtn->Enabled();
            Click(*d.OKLoadBtn);
        });
        ExecLoadMADXDlg(nullptr, run.Result, run.BeamItems);
        return run;
    }
};

// Every fixture, with each sign choice: the dialog fills the table as the decoder does and lists its lines.
TEST_F(LoadMadXDlgTest, EachFixtureLoadsAsTheDecoderDecodesIt) {
    const char* files[] = {"comments.madx",         "variables.madx",       "elements.madx",
                           "lines.madx",            "sequence_centre.madx", "sequence_entry.madx",
                           "sequence_exit.madx",    "no_endsequence.madx",  "fodo_sbend.madx",
                           "line_rbend.madx",       "ring_rbend.madx",      "ring_sbend_faces.madx",
                           "unknown_commands.madx", "blocks.madx",          "unbalanced.madx",
                           "huge_number.madx",      "self_line.madx"};
    for (const char* file : files) {
        for (bool strict : {false, true}) {
            const std::string what = std::string(file) + (strict ? " strict" : " normal");
            ResetAllTables();
            const TMadxDecodeResult expected = DecodeFixture(file, strict);
            const std::vector<TUnitRow> rows = Rows(1, UnitCount);
            const int units = UnitCount;
            const std::string title = UserTitle.str();
            ResetAllTables();
            const TDialogRun run = LoadThroughDialog(Fixture(file), strict, MadxResultLines(expected, strict));
            EXPECT_EQ(run.Result, expected.ResultCode) << what;
            EXPECT_EQ(run.BeamItems, expected.BeamItems) << what;
            EXPECT_EQ(run.Lines, run.Expected) << what;
            EXPECT_EQ(run.Selected, 0) << what << ": the list opens at its first line";
            EXPECT_TRUE(run.ButtonsDisabled) << what << ": one file per dialog";
            ASSERT_EQ(UnitCount, units) << what;
            const std::vector<TUnitRow> loaded = Rows(1, UnitCount);
            for (std::size_t k = 0; k < rows.size(); ++k) {
                EXPECT_EQ(loaded[k].Name, rows[k].Name) << what << " unit " << k + 1;
                EXPECT_EQ(loaded[k].Type, rows[k].Type) << what << " unit " << k + 1;
                EXPECT_EQ(loaded[k].Length, rows[k].Length) << what << " unit " << k + 1;
                EXPECT_EQ(loaded[k].K, rows[k].K) << what << " unit " << k + 1;
                EXPECT_EQ(loaded[k].AngleX, rows[k].AngleX) << what << " unit " << k + 1;
                EXPECT_EQ(loaded[k].Edge1, rows[k].Edge1) << what << " unit " << k + 1;
            }
            EXPECT_EQ(UserTitle.str(), title) << what;
            EXPECT_EQ(LatticeName.str(), fs::path(file).stem().string()) << what;
        }
    }
}

// The reference ring and line loaded through the dialog and completed as the user does in the Edit Window give
// MAD-X's tunes and betas with either sign choice.
TEST_F(LoadMadXDlgTest, ReferenceLatticesThroughTheDialogGiveMadxOptics) {
    const TMadxTwiss ring = ReadMadxTwiss("madx_fodo_sbend.txt");
    const TMadxTwiss line = ReadMadxTwiss("madx_line_rbend.txt");
    for (bool strict : {false, true}) {
        const std::string signs = strict ? " strict" : " normal";
        ResetAllTables();
        TDialogRun run = LoadThroughDialog(Fixture("fodo_sbend.madx"), strict);
        ASSERT_EQ(run.Result, MadxDecoded);
        EXPECT_EQ(run.BeamItems, 2);
        ASSERT_EQ(UnitCount, 9) << "the cell and the unit 16*cell";
        RepeatUnits(8, 16);  // the repetition 16*(cell) of the Edit Window
        ASSERT_TRUE(AnalyseRingOptics());
        constexpr double madxRel = 1e-9;  // MAD-X prints ten significant digits
        ExpectClose(TuneX, ring.q1, madxRel, 0, "q1" + signs);
        ExpectClose(TuneZ, ring.q2, madxRel, 0, "q2" + signs);
        ExpectMadxBetas(ring, "ring" + signs);

        ResetAllTables();
        run = LoadThroughDialog(Fixture("line_rbend.madx"), strict);
        ASSERT_EQ(run.Result, MadxDecoded);
        ASSERT_EQ(UnitCount, 15) << "the members of the line, nothing behind them";
        const double betaRel = Momentum[1] / (KinEnergy[1] + RestMass);
        const double mirror = strict ? -1 : 1;
        ASSERT_TRUE(AnalyseLineOptics(10, -1, 5, 0.5, mirror * betaRel * 0.1, mirror * betaRel * 0.01));
        ExpectClose(MuX[UnitCount + 1] / (2 * 3.14159265358979323846), line.q1, madxRel, 0, "mux" + signs);
        ExpectClose(MuZ[UnitCount + 1] / (2 * 3.14159265358979323846), line.q2, madxRel, 0, "muy" + signs);
        ExpectMadxBetas(line, "line" + signs);
    }
}

// CLIC's pre-damping ring as SAVE writes it (tests/data/madx/clic_pdr.seq, made by clic_pdr.madx): opened from
// the main window, it is read with its beam, positrons of 2.86 GeV, and its ring with the cavity of 10 MV on has
// the tunes of MAD-X's TWISS at fixed momentum, q1 = 16.38722418 and q2 = 12.26720214 (MAD-X 5.09.03, the same
// for electrons). The program's own 1 GeV protons gave q1 1.5e-3 away, the cavity focusing them far more.
TEST_F(LoadMadXDlgTest, ClicPreDampingRingWithItsPositronsGivesMadxTunes) {
    RegisterExchangeDialogs();
    OpenMainWindow();
    session_->AnswerMessageBox(IDOK);
    session_->AnswerModal<TLoadMADXDlg>([&](TLoadMADXDlg& d) {
        session_->AnswerFileDialog(Fixture("clic_pdr.seq"));
        Click(*d.NormBtn);
        Click(*d.OKLoadBtn);
    });
    ASSERT_TRUE(ClickMenu(*window_->OpenMADX));
    EXPECT_TRUE(BeamIonConfirmed) << "the file's BEAM gave particle and energy";
    EXPECT_EQ(IonName.str(), "positron");
    EXPECT_EQ(ParticleIndex, 2) << "the electron's species";
    EXPECT_EQ(ChargeState, 1);
    EXPECT_EQ(ChargeSign, 1);
    ExpectClose(KinEnergy[1] + RestMass, 2.86, 1e-15, 0, "MAD-X's ENERGY is the total energy");
    RFOn = true;
    ASSERT_TRUE(AnalyseRingOptics());
    // MAD-X prints ten digits
    ExpectClose(TuneX, 16.38722418, 0, 1e-8, "q1");
    ExpectClose(TuneZ, 12.26720214, 0, 1e-8, "q2");
    ExpectClose(BetaX[1], 12.81770927, 1e-7, 0, "betx at the start, 6e-8 off without the cavity too");
    ClearWindowRegistry();
}

TEST_F(LoadMadXDlgTest, CancelledChoiceUnreadableFileAndOkBeforeLoading) {
    // A cancelled open dialog closes the dialog as cancelled.
    session_->AnswerModal<TLoadMADXDlg>([&](TLoadMADXDlg& d) {
        session_->CancelFileDialog();
        Click(*d.NormBtn);
    });
    int result = 0, beam = -1;
    ExecLoadMADXDlg(nullptr, result, beam);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(beam, 0);

    // An empty file name does the same.
    session_->AnswerModal<TLoadMADXDlg>([&](TLoadMADXDlg& d) {
        session_->AnswerFileDialog("");
        Click(*d.StrictBtn);
    });
    ExecLoadMADXDlg(nullptr, result, beam);
    EXPECT_EQ(result, 2);

    // A file that cannot be read: FAULT 100, both buttons stay, and another file can be chosen.
    LatticeName = "kept";
    session_->AnswerModal<TLoadMADXDlg>([&](TLoadMADXDlg& d) {
        session_->AnswerMessageBox(IDOK);
        session_->AnswerFileDialog("/nonexistent/dir/ring.madx");
        Click(*d.NormBtn);
        EXPECT_EQ(d.ModalResult(), 0) << "the dialog stays open";
        EXPECT_TRUE(d.NormBtn->Enabled());
        EXPECT_TRUE(d.StrictBtn->Enabled());
        EXPECT_EQ(d.ListBox1->Items().Count(), 0);
        EXPECT_EQ(LatticeName.str(), "kept");
        session_->AnswerFileDialog(Fixture("lines.madx"));
        Click(*d.StrictBtn);
        EXPECT_FALSE(d.NormBtn->Enabled());
        Click(*d.OKLoadBtn);
    });
    ExecLoadMADXDlg(nullptr, result, beam);
    ASSERT_EQ(session_->Messages().size(), 1u);
    EXPECT_EQ(session_->Messages()[0].Caption, "FAULT");
    EXPECT_EQ(session_->Messages()[0].Text, "No such file or directory.\r\nFile: /nonexistent/dir/ring.madx");
    EXPECT_EQ(result, MadxDecoded);
    EXPECT_EQ(LatticeName.str(), "lines");

    // A file cut inside its last statement: FAULT with the file and its last line, and nothing taken.
    const std::string cut =
        (std::filesystem::temp_directory_path() / ("latticor-cut-" + std::to_string(::getpid()) + ".madx")).string();
    std::ofstream(cut, std::ios::binary) << "qf: quadrupole, l=1, k1=0.5;\nring: line=(qf, q";
    const int units = UnitCount;
    session_->ClearMessages();
    session_->AnswerModal<TLoadMADXDlg>([&](TLoadMADXDlg& d) {
        session_->AnswerMessageBox(IDOK);
        session_->AnswerFileDialog(cut);
        Click(*d.NormBtn);
        EXPECT_EQ(d.ModalResult(), 0) << "the dialog stays open";
        EXPECT_TRUE(d.NormBtn->Enabled());
        EXPECT_EQ(d.ListBox1->Items().Count(), 0);
        Click(*d.OKLoadBtn);
    });
    ExecLoadMADXDlg(nullptr, result, beam);
    std::filesystem::remove(cut);
    ASSERT_EQ(session_->Messages().size(), 1u);
    EXPECT_EQ(session_->Messages()[0].Caption, "FAULT");
    EXPECT_EQ(session_->Messages()[0].Text,
              FileStatusText(StatusFileEndsEarly) + "\r\nFile: " + cut + "\r\nReading stopped at line 2.");
    EXPECT_EQ(result, 2) << "nothing decoded";
    EXPECT_EQ(UnitCount, units);
    EXPECT_EQ(LatticeName.str(), "lines");

    // OK before anything was loaded returns 2.
    session_->AnswerModal<TLoadMADXDlg>([](TLoadMADXDlg& d) { Click(*d.OKLoadBtn); });
    ExecLoadMADXDlg(nullptr, result, beam);
    EXPECT_EQ(result, 2);
    // "Purge and Quit" after loading returns 2 as well.
    session_->AnswerModal<TLoadMADXDlg>([&](TLoadMADXDlg& d) {
        session_->AnswerFileDialog(Fixture("lines.madx"));
        Click(*d.NormBtn);
        Click(*d.CancelBtn);
    });
    ExecLoadMADXDlg(nullptr, result, beam);
    EXPECT_EQ(result, 2);
}

TEST_F(LoadMadXDlgTest, ProtonBeamOfTotalEnergy2GeV) {
    const fs::path file = fs::temp_directory_path() / ("latticor-beam-test-" + std::to_string(::getpid()) + ".madx");
    {
        std::ofstream out(file);
        out << "! Proton beam of 2 GeV total energy\nbeam, particle = proton, energy = 2.0;\n"
               "qf: quadrupole, l = 0.5, k1 = 0.3;\ncell: line = (qf);\n";
    }
    const TDialogRun run = LoadThroughDialog(file.string(), false);
    fs::remove(file);
    EXPECT_EQ(run.Result, MadxDecoded);
    EXPECT_EQ(run.BeamItems, 2);
    EXPECT_EQ(IonName.str(), "proton");
    ExpectClose(KinEnergy[1], 2 - 0.93827208816, 1e-15, 0, "Ek = 2 GeV less the proton mass, exact to rounding");
}

// The screenshot of the dialog after a file with messages was loaded, for a person to look at.
TEST_F(LoadMadXDlgTest, Screenshot) {
    fs::create_directories(LATTICOR_SCREENSHOT_DIR);
    session_->AnswerModal<TLoadMADXDlg>([&](TLoadMADXDlg& d) {
        EXPECT_EQ(d.Left(), 292) << "left = 300 - 2 x 4 screen units at 1024";
        EXPECT_EQ(d.Top(), 42);
        session_->AnswerFileDialog(Fixture("unknown_commands.madx"));
        Click(*d.NormBtn);
        ProcessEvents();
        SaveWindowPng(d, std::string(LATTICOR_SCREENSHOT_DIR) + "/madx_load_dialog.png");
        Click(*d.OKLoadBtn);
    });
    int result = 0, beam = 0;
    ExecLoadMADXDlg(nullptr, result, beam);
    EXPECT_EQ(result, MadxDecoded);
}

// After a load the keyboard is on "OK - Return to Main Window", the default button then: Enter goes on with the
// lattice, and so do Esc and the close box; only "Purge and Quit" gives the lattice up.
TEST_F(LoadMadXDlgTest, AfterALoadEnterEscAndTheCloseBoxKeepTheLatticeAndOnlyPurgeGivesItUp) {
    struct Case {
        const char* what;
        std::function<void(TLoadMADXDlg&)> leave;
        bool kept;
    };
    const Case cases[] = {
        {"Enter", [](TLoadMADXDlg& d) { PressKey(d, VK_RETURN); }, true},
        {"Esc", [](TLoadMADXDlg& d) { PressKey(d, VK_ESCAPE); }, true},
        {"the close box", [](TLoadMADXDlg& d) { CloseBox(d); }, true},
        {"Purge and Quit", [](TLoadMADXDlg& d) { Click(*d.CancelBtn); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        session_->AnswerModal<TLoadMADXDlg>([&](TLoadMADXDlg& d) {
            session_->AnswerFileDialog(Fixture("fodo_sbend.madx"));
            Click(*d.NormBtn);
            EXPECT_EQ(d.ActiveControl(), d.OKLoadBtn) << "not the list of messages";
            EXPECT_TRUE(d.OKLoadBtn->Default());
            c.leave(d);
        });
        int result = -1, beam = -1;
        ExecLoadMADXDlg(nullptr, result, beam);
        if (c.kept) EXPECT_EQ(result, MadxDecoded);
        else EXPECT_EQ(result, 2);
    }
}

// "Open a MADX file..." in the main window: the information box, the dialog through its launcher, the decoded
// lattice current with the beam confirmed; a cancelled dialog purges; an unsaved lattice is asked about first.
TEST_F(LoadMadXDlgTest, MainWindowOpensAMadxFile) {
    RegisterExchangeDialogs();
    OpenMainWindow();
    ASSERT_TRUE(window_->OpenMADX->Enabled());
    session_->AnswerMessageBox(IDOK);
    session_->AnswerModal<TLoadMADXDlg>([&](TLoadMADXDlg& d) {
        session_->AnswerFileDialog(Fixture("fodo_sbend.madx"));
        Click(*d.NormBtn);
        Click(*d.OKLoadBtn);
    });
    ASSERT_TRUE(ClickMenu(*window_->OpenMADX));
    ASSERT_EQ(session_->Messages().size(), 1u);
    EXPECT_EQ(session_->Messages()[0].Caption, "IMPORTANT  INFORMATION");
    EXPECT_EQ(session_->Messages()[0].Text,
              "MADX files may not be fully decoded. Please check for:\r\n"
              "Expressions that could not be evaluated (999), Incorrect signs and Unsupported Elements.\r\n"
              "Variables that the file never defines are taken as 0, as MAD-X takes them;\r\n"
              "the messages name them first, with every element that holds one.\r\n"
              "If there is more than one LINE or SEQUENCE the user will have to construct the final lattice.\r\n"
              "IN ALL CASES, click \"Edit\" in the \"File Menu\" to go the Edit Window \r\n"
              "for checking and editing the decoded lattice.");
    EXPECT_TRUE(StatusFlags[LatticePresent]);
    EXPECT_TRUE(BeamIonConfirmed) << "the file's BEAM gave particle and energy";
    EXPECT_FALSE(LatticeChecked);
    EXPECT_EQ(TableId, 1);
    EXPECT_EQ(UnitCount, 9);
    EXPECT_EQ(LatticeName.str(), "fodo_sbend");
    EXPECT_EQ(UnitName[1].str(), "qf");
    fs::create_directories(LATTICOR_SCREENSHOT_DIR);
    ProcessEvents();
    SaveWindowPng(*window_, std::string(LATTICOR_SCREENSHOT_DIR) + "/madx_main_window.png");

    // A second import: the unsaved lattice is asked about; Cancel keeps it.
    session_->ClearMessages();
    session_->AnswerMessageBox(IDCANCEL);
    ASSERT_TRUE(ClickMenu(*window_->OpenMADX));
    EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>{"SAVE FIRST?"});
    EXPECT_EQ(UnitCount, 9);

    // No, then a dialog left with "Purge and Quit": what it read is purged, and the lattice in memory stays as it
    // was, since nothing has been imported.
    const std::string code = DisplayCode.str();
    session_->ClearMessages();
    session_->AnswerMessageBoxes({IDNO, IDOK});
    session_->AnswerModal<TLoadMADXDlg>([&](TLoadMADXDlg& d) {
        session_->AnswerFileDialog(Fixture("lines.madx"));
        Click(*d.NormBtn);
        Click(*d.CancelBtn);
    });
    ASSERT_TRUE(ClickMenu(*window_->OpenMADX));
    EXPECT_EQ(UnitCount, 9);
    EXPECT_TRUE(StatusFlags[LatticePresent]);
    EXPECT_EQ(UnitName[1].str(), "qf");
    EXPECT_EQ(LatticeName.str(), "fodo_sbend");
    EXPECT_EQ(DisplayCode.str(), code);

    // A lattice too large for the table: the dialog lists the refusal and the main window keeps no lattice.
    const fs::path big = fs::temp_directory_path() / ("latticor-too-large-" + std::to_string(::getpid()) + ".madx");
    {
        std::ofstream out(big);
        out << "d: drift, l=1;\nc: line=(";
        for (int k = 0; k < 5200; ++k) out << (k ? ", d" : "d");
        out << ");\n";
    }
    std::vector<std::string> lines;
    session_->ClearMessages();
    session_->AnswerMessageBoxes({IDNO, IDOK});
    session_->AnswerModal<TLoadMADXDlg>([&](TLoadMADXDlg& d) {
        session_->AnswerFileDialog(big.string());
        Click(*d.NormBtn);
        lines = ItemsOf(*d.ListBox1);
        Click(*d.OKLoadBtn);
    });
    ASSERT_TRUE(ClickMenu(*window_->OpenMADX));
    fs::remove(big);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], " The lattice needs more than 5001 units. Nothing has been loaded.");
    EXPECT_EQ(lines[2], " No elements could be decoded.");
    EXPECT_EQ(UnitCount, 9) << "the lattice in memory as it was";
    EXPECT_TRUE(StatusFlags[LatticePresent]);
    EXPECT_EQ(UnitName[1].str(), "qf");
    ClearWindowRegistry();
}

}  // namespace
}  // namespace latticor::testing
