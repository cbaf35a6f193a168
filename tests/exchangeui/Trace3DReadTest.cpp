// Reading TRACE-3D files as a user does: "Open a TRACE-3D file..." in the main window, the information box, the
// loading dialog with its file dialog and list of problems, and the lattice table that the sheet then shows.
// One fixture per element case, a fixture of faults among good entries, and the dialog's own outcomes.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "ExchangeMainWindowFixture.h"
#include "ExchangeTestSupport.h"
#include "beam/Kinematics.h"
#include "core/Accessors.h"
#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/WindowRegistry.h"
#include "exchange/LoadTr3D.h"
#include "exchangeui/ExchangeDialogs.h"
#include "exchangeui/LoadTr3D.h"
#include "frame/MainWindowFixture.h"
#include "platform/FileAccess.h"
#include "platform/Testing.h"

namespace latticor::testing {
namespace {

namespace fs = std::filesystem;

constexpr double Deg = std::numbers::pi / 180;

std::string Fixture(const std::string& name) { return LATTICOR_TEST_DATA "/trace3d/" + name; }

std::vector<std::string> ItemsOf(TListBox& list) {
    std::vector<std::string> v;
    for (int k = 0; k < list.Items().Count(); ++k) v.push_back(list.Items()[k]);
    return v;
}

// The list lines that are not the closing lines of a load.
std::vector<std::string> Problems(const std::vector<std::string>& lines) {
    const std::vector<std::string> closing = Trace3DClosingLines();
    std::vector<std::string> p;
    for (const std::string& l : lines)
        if (std::find(closing.begin(), closing.end(), l) == closing.end()) p.push_back(l);
    return p;
}

bool AllFinite(int first, int last) {
    for (int k = first; k <= last; ++k)
        for (double v : {UnitLength[k], BendAngleX[k], BendAngleZ[k], QuadK[k], ThinQuadKL[k], SolenoidK[k],
                         RFVoltage[k], SyncPhase[k], RollAngle[k]})
            if (!std::isfinite(v)) return false;
    return true;
}

class Trace3DReadTest : public ExchangeMainWindowTest {
protected:
    // "Open a TRACE-3D file..." with path chosen and "OK - Return to Main Window" pressed; returns the dialog's
    // list.
    std::vector<std::string> OpenThroughMainWindow(const std::string& path) {
        std::vector<std::string> lines;
        session_->ClearMessages();
        if (StatusFlags[LatticePresent]) session_->AnswerMessageBox(IDNO);  // "SAVE FIRST?"
        session_->AnswerMessageBox(IDOK);                                   // "IMPORTANT  INFORMATION"
        session_->AnswerModal<TTrace3DDlg>([&](TTrace3DDlg& d) {
            session_->AnswerFileDialog([&](TFileDialog& f) {
                EXPECT_EQ(f.Title, "Open a TRACE-3D lattice file");
                EXPECT_EQ(f.FileName, "*.t3d");
                f.FileName = path;
                return true;
            });
            Click(*d.ContinueBtn);
            // The lines of the list, each shown whole: a line too wide goes on in the items below it.
            lines = d.Messages->Lines();
            EXPECT_EQ(ItemsOf(*d.ListBox1),
                      ListLinesOf(lines, [&d](std::string_view t) { return ShowsWhole(*d.ListBox1, t); }));
            EXPECT_EQ(d.ListBox1->ItemIndex(), 0) << "the list opens at its first line";
            EXPECT_EQ(d.ListBox1->TopIndex(), 0);
            Click(*d.OKSaveBtn);
        });
        EXPECT_TRUE(ClickMenu(*window_->OpenTrace));
        return lines;
    }

    // True when the sheet's data panels show text.
    bool SheetShows(const std::string& text) {
        for (TPaintBox* p : {window_->PaintData1, window_->PaintData2}) p->Canvas().ClearTextLog();
        window_->RefreshDisplay(false);
        for (TPaintBox* p : {window_->PaintData1, window_->PaintData2})
            for (const TTextLogEntry& e : p->Canvas().TextLog())
                if (e.Text.find(text) != std::string::npos) return true;
        return false;
    }
};

struct TReadCase {
    const char* file;
    int units;
    std::vector<std::string> problems;  // list lines besides the closing ones
    std::function<void()> check;
};

// The beam in memory, 2 GeV per nucleon, is the one the list names and the one a file without an energy leaves.
TEST_F(Trace3DReadTest, TheListNamesTheBeamInMemoryAsItIs) {
    KinEnergy[1] = 2.0;
    ParticleKinematics(KinEnergy[1], Momentum[1], true);
    const double momentum = Momentum[1];
    std::vector<std::string> lines = OpenThroughMainWindow(Fixture("doublet.t3d"));
    EXPECT_TRUE(Problems(lines).empty());
    EXPECT_EQ(KinEnergy[1], 2.0) << "a file without W keeps the beam in memory";
    EXPECT_EQ(Momentum[1], momentum);
    lines = OpenThroughMainWindow(Fixture("cavity.t3d"));
    EXPECT_EQ(Problems(lines), (std::vector<std::string>{"The beam energy is read from the file: W = 10 MeV, 0.01 GeV "
                                                         "per nucleon;",
                                                         "  the energy in memory was 2 GeV per nucleon (W = 2000 MeV)."}));
    EXPECT_DOUBLE_EQ(KinEnergy[1], 0.01);
}

// The lattice takes the file's name without its folder and its ".t3d" extension, whatever the case; a dot within
// the name is part of it, as in the lattice files' names.
TEST_F(Trace3DReadTest, TheLatticeTakesTheWholeNameOfItsFile) {
    const fs::path dir = fs::temp_directory_path() / ("latticor-t3d-names-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::pair<const char*, const char*> cases[] = {
        {"line_0.5", "line_0.5"}, {"line_0.5.t3d", "line_0.5"}, {"-0.5.T3D", "-0.5"}, {"line.dat", "line.dat"}};
    for (const auto& [file, name] : cases) {
        SCOPED_TRACE(file);
        const fs::path path = dir / file;
        fs::copy_file(Fixture("triplet.t3d"), path, fs::copy_options::overwrite_existing);
        OpenThroughMainWindow(path.string());
        EXPECT_EQ(LatticeName.str(), name);
    }
    fs::remove_all(dir);
}

// Every element case, opened through the main window: units, names, fields and the list of problems.
TEST_F(Trace3DReadTest, EachElementCaseThroughTheMainWindow) {
    constexpr double exact = 1e-15;  // one rounding of a unit conversion
    const std::vector<TReadCase> cases = {
        {"title.t3d", 1, {}, [] {
             EXPECT_EQ(UserTitle.str(), "Untitled - click here to edit") << "the mark that opens the namelist is no title";
             EXPECT_EQ(UnitName[1].str(), "U-3-1");
         }},
        {"first_line_element.t3d", 1, {}, [] {
             EXPECT_EQ(UserTitle.str(), "Untitled - click here to edit") << "a first element line is no title";
             EXPECT_EQ(UnitName[1].str(), "U-3-1");
             EXPECT_EQ(UnitType[1].str(), "QUADR");
             ExpectClose(UnitLength[1], 0.2, exact, 0, "200 mm");
             EXPECT_EQ(QuadK[1], -12.5) << "the gradient in T/m with the sign reversed";
             EXPECT_FALSE(NormalisedDef[1]) << "a field value";
         }},
        {"thin_lens.t3d", 2,
         {"File line 3: element code 2 with A(3) <> 0 (no thin lens of this program). Entered as \"Unrecognised\"."},
         [] {
             EXPECT_EQ(UnitType[1].str(), "THINQ");
             ExpectClose(ThinQuadKL[1], 0.4, exact, 0, "-1000/f with f = -2500 mm");
             EXPECT_EQ(UnitLength[1], 0);
             EXPECT_EQ(UnitName[2].str(), "Unrecognised");
             EXPECT_EQ(Trim(UnitType[2].view()), "");
         }},
        {"bends.t3d", 2, {}, [] {
             EXPECT_EQ(UnitType[1].str(), "SBEND");
             ExpectClose(BendAngleX[1], -30 * Deg, exact, 0, "30 degrees to the right");
             EXPECT_NEAR(BendAngleX[1], -0.5236, 5e-5);
             ExpectClose(UnitLength[1], 30 * Deg, exact, 0, "angle times the 1 m radius");
             ExpectClose(QuadK[1], 0.5, exact, 0, "n / rho^2 with rho = 1 m");
             EXPECT_EQ(BendAngleZ[1], 0);
             EXPECT_EQ(BendAngleX[2], 0) << "A(4) <> 0 makes a vertical bend";
             ExpectClose(BendAngleZ[2], -30 * Deg, exact, 0, "downwards, the angle's own sign");
             ExpectClose(UnitLength[2], 30 * Deg, exact, 0, "a negative radius gives no negative length");
         }},
        {"cavity.t3d", 1,
         {"The beam energy is read from the file: W = 10 MeV, 0.01 GeV per nucleon;",
          "  the energy in memory was 1 GeV per nucleon (W = 1000 MeV)."},
         [] {
             EXPECT_EQ(UnitType[1].str(), "RFCAV");
             ExpectClose(UnitLength[1], 0.1, exact, 0, "100 mm");
             ExpectClose(RFVoltage[1], 200, exact, 0, "2 MV/m over 100 mm");
             // -30 degrees from the crest at the centre; the phase advances by omega L / (2 v) from the entrance
             // to the centre for 10 MeV protons at 200 MHz.
             const double g = 1 + 10 / 938.255, beta = std::sqrt(1 - 1 / (g * g));
             const double advance = 2 * Pi * 200e6 * 0.1 / (2 * beta * 299792458.0);
             ExpectClose(SyncPhase[1], -30 * Deg - advance + 90 * Deg, 1e-14, 0, "entry phase");  // a few roundings
             EXPECT_EQ(RFFrequencyOf(1), 200) << "the file's FREQ in MHz";
             EXPECT_EQ(UnitGroupCode[1], 1);
         }},
        {"rfq.t3d", 3,
         {"RFQ cell detected. It becomes RFQC1, the first half of a vane period; a cell right behind it becomes the "
          "second half, RFQC2.",
          "Trace3D gives V/r^2= 0.25, AV= 0.125",
          "Insufficient to determine the min. radius, voltage and modulation needed byLatticor",
          "RFQ cell detected. It becomes RFQC2, the second half of the vane period that the cell before begins.",
          "Trace3D gives V/r^2= 0.25, AV= 0.125",
          "Insufficient to determine the min. radius, voltage and modulation needed byLatticor",
          "The file gives no FREQ: the RF cavities and RFQ cells hold no frequency (a static field)."},
         [] {
             EXPECT_EQ(UnitName[1].str(), "U-11-1");
             EXPECT_EQ(UnitType[1].str(), "RFQC1");
             EXPECT_EQ(UnitName[2].str(), "U-11-2");
             EXPECT_EQ(UnitType[2].str(), "RFQC2");
             for (int k : {1, 2}) {
                 ExpectClose(UnitLength[k], 0.05, exact, 0, "50 mm each");
                 // -90 degrees from the crest of a static field: the sine at the entrance, 90 degrees on, is 0; the
                 // second half's field has the opposite sign, so that its crest lies at +90 degrees.
                 ExpectClose(SyncPhase[k], 0, 0, exact, "degrees to rad, from the crest to the sine");
                 EXPECT_EQ(RFFrequencyOf(k), 0) << "no FREQ in the file";
                 EXPECT_EQ(UnitGroupCode[k], 1);
                 EXPECT_EQ(RFVoltage[k], 0) << "no voltage from V/r^2 alone";
             }
             EXPECT_EQ(UnitName[3].str(), "U-1-3") << "the next element takes the next position";
             EXPECT_EQ(UserTitle.str(), "Untitled - click here to edit") << "\"&DATA\" alone is no title";
         }},
        {"doublet.t3d", 3, {}, [] {
             const char* names[] = {"U-6-1", "U-1-2", "U-6-3"};
             const char* types[] = {"QUADR", "DRIFT", "QUADR"};
             const double lengths[] = {0.1, 0.05, 0.1}, k[] = {-20, 0, 20};
             for (int i = 1; i <= 3; ++i) {
                 EXPECT_EQ(UnitName[i].str(), names[i - 1]);
                 EXPECT_EQ(UnitType[i].str(), types[i - 1]);
                 ExpectClose(UnitLength[i], lengths[i - 1], exact, 0, names[i - 1]);
                 EXPECT_EQ(QuadK[i], k[i - 1]) << names[i - 1];
                 EXPECT_EQ(NormalisedDef[i], i == 2) << names[i - 1];
             }
         }},
        {"triplet.t3d", 5, {}, [] {
             const char* names[] = {"U-7-1", "U-1-2", "U-7-3", "U-1-4", "U-7-5"};
             const double lengths[] = {0.1, 0.05, 0.2, 0.05, 0.1}, k[] = {-20, 0, 30, 0, -20};
             for (int i = 1; i <= 5; ++i) {
                 EXPECT_EQ(UnitName[i].str(), names[i - 1]);
                 ExpectClose(UnitLength[i], lengths[i - 1], exact, 0, names[i - 1]);
                 EXPECT_EQ(QuadK[i], k[i - 1]) << names[i - 1];
             }
         }},
    };
    for (const TReadCase& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<std::string> lines = OpenThroughMainWindow(Fixture(c.file));
        EXPECT_EQ(Problems(lines), c.problems);
        EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()), Trace3DClosingLines());
        ASSERT_EQ(UnitCount, c.units);
        EXPECT_TRUE(StatusFlags[LatticePresent]);
        EXPECT_FALSE(LatticeChecked) << "the decoded lattice must be checked in the Edit Window";
        EXPECT_EQ(TableId, 1);
        EXPECT_EQ(LatticeName.str(), fs::path(c.file).stem().string());
        c.check();
        EXPECT_TRUE(SheetShows(UnitName[UnitCount].str())) << "table 1 shows the last unit";
        EXPECT_TRUE(RowsCleared(UnitCount + 2, UnitCount + 10)) << "the exit row N + 1 is the sheet's \"End\"";
    }
    EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>({"SAVE FIRST?", "IMPORTANT  INFORMATION"}));
    EXPECT_EQ(session_->Messages().back().Text,
              "Trace3D files may not always be fully decoded. Please check for:\r\n"
              "Incorrect signs, Unsupported Elements and Partially-defined RFQ cells.\r\n"
              "An element's value that is no number is taken as 0,\r\n"
              "a beam value that is no number is not used (the list names both),\r\n"
              "and an element's value that the file leaves out is 0.\r\n"
              "IN ALL CASES, click \"Edit\" in the \"File Menu\" to go the Edit Window \r\n"
              "for checking and editing the decoded lattice.");
}

// Faults among good entries: one list line per bad entry naming its file line, the good entries read (also
// NT at the line start and a second NT on a line), no value that is not finite, and the rows behind cleared
// although a longer lattice stood there before.
TEST_F(Trace3DReadTest, MalformedEntriesAreListedAndTheGoodOnesRead) {
    OpenThroughMainWindow(Fixture("triplet.t3d"));
    for (int k = 6; k <= 12; ++k) {
        UnitName[k] = "OLD";
        UnitType[k] = "DRIFT";
        UnitLength[k] = 1;
    }
    UnitCount = 12;
    const std::vector<std::string> lines = OpenThroughMainWindow(Fixture("malformed.t3d"));
    const std::vector<std::string> expected = {
        "File line 2: element code 13 is not recognised. Entered as \"Unrecognised\".",
        "File line 3: A(1) of element code 1 is no number (1.2.3). Value 0 used.",
        "File line 4: Element detected, but no data found.",
        "File line 5: element code 2 with a focal length A(1) = 0. Entered as \"Unrecognised\".",
        "File line 8: element code 8 with a radius A(2) = 0. Entered as \"Unrecognised\".",
        "File line 9: element code 1 without values A. No unit made.",
        "File line 10: element code 999 is not recognised. Entered as \"Unrecognised\".",
    };
    EXPECT_EQ(Problems(lines), expected);
    ASSERT_EQ(UnitCount, 8);
    const char* names[] = {"Unrecognised", "U-1-2", "Unrecognised", "U-1-4", "U-1-5", "U-3-6", "Unrecognised",
                           "Unrecognised"};
    const double lengths[] = {0, 0, 0, 0.25, 0.1, 0.3, 0, 0};
    for (int k = 1; k <= 8; ++k) {
        EXPECT_EQ(UnitName[k].str(), names[k - 1]) << k;
        ExpectClose(UnitLength[k], lengths[k - 1], 1e-15, 0, names[k - 1]);
    }
    EXPECT_EQ(QuadK[6], 4);
    EXPECT_TRUE(AllFinite(1, UnitCount));
    EXPECT_TRUE(RowsCleared(UnitCount + 2, 20)) << "the old units 9 to 12 are gone";
    EXPECT_EQ(UserTitle.str(), "&DATA  a file with faults among good entries");
}

// The dialog's own outcomes: a cancelled or empty choice, an unreadable file, a second load that replaces the
// first, a file too large for the table, and a file without elements.
// After a load the keyboard is on "OK - Return to Main Window", the default button then: Enter goes on with the lattice, and so
// do Esc and the close box; only "Cancel" gives the lattice up. Before a load, Esc gives nothing up either.
TEST_F(Trace3DReadTest, AfterALoadEnterEscAndTheCloseBoxKeepTheLatticeAndOnlyCancelGivesItUp) {
    struct Case {
        const char* what;
        std::function<void(TTrace3DDlg&)> leave;
        int result;
    };
    const Case cases[] = {
        {"Enter", [](TTrace3DDlg& d) { PressKey(d, VK_RETURN); }, Trace3DDecoded},
        {"Esc", [](TTrace3DDlg& d) { PressKey(d, VK_ESCAPE); }, Trace3DDecoded},
        {"the close box", [](TTrace3DDlg& d) { CloseBox(d); }, Trace3DDecoded},
        {"Cancel", [](TTrace3DDlg& d) { Click(*d.Cancel); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        session_->AnswerModal<TTrace3DDlg>([&](TTrace3DDlg& d) {
            session_->AnswerFileDialog(Fixture("triplet.t3d"));
            PressKey(d, VK_RETURN);
            EXPECT_EQ(d.ResultCode, Trace3DDecoded);
            EXPECT_EQ(d.ActiveControl(), d.OKSaveBtn);
            c.leave(d);
        });
        int result = -1;
        ExecTrace3DDlg(nullptr, result);
        EXPECT_EQ(result, c.result);
    }
}

TEST_F(Trace3DReadTest, DialogOutcomes) {
    int result = 0;
    session_->AnswerModal<TTrace3DDlg>([&](TTrace3DDlg& d) {
        EXPECT_EQ(d.Caption(), "LOAD  AND DECODE  A TRACE-3D  FILE");
        EXPECT_EQ(d.ClientWidth(), 560);
        EXPECT_EQ(d.ClientHeight(), 560);
        EXPECT_EQ(d.ContinueBtn->Caption(), "Load Trace3D File");
        EXPECT_EQ(d.OKSaveBtn->Caption(), "OK - Return to Main Window") << "the dialog loads; it saves nothing";
        EXPECT_EQ(d.Cancel->Caption(), "Cancel");
        session_->CancelFileDialog();
        Click(*d.ContinueBtn);
        EXPECT_EQ(d.ResultCode, 3);
        session_->AnswerFileDialog("");
        Click(*d.ContinueBtn);
        EXPECT_EQ(d.ResultCode, 2);
        Click(*d.OKSaveBtn);
    });
    ExecTrace3DDlg(nullptr, result);
    EXPECT_EQ(result, 2);

    // An unreadable file after a good load: a message, and the lattice of the first load stays.
    session_->AnswerModal<TTrace3DDlg>([&](TTrace3DDlg& d) {
        session_->AnswerFileDialog(Fixture("triplet.t3d"));
        Click(*d.ContinueBtn);
        session_->AnswerFileDialog("/nonexistent/dir/line.t3d");
        session_->AnswerMessageBox(IDOK);
        Click(*d.ContinueBtn);
        EXPECT_EQ(d.ModalResult(), 0) << "the dialog stays open";
        EXPECT_EQ(UnitCount, 5);
        EXPECT_EQ(LatticeName.str(), "triplet");
        // A second file replaces the first: fewer units, the rows behind cleared.
        session_->AnswerFileDialog(Fixture("doublet.t3d"));
        Click(*d.ContinueBtn);
        EXPECT_EQ(UnitCount, 3);
        EXPECT_TRUE(RowsCleared(4, 6));
        // A file without a title after one with a title: the lattice has none.
        session_->AnswerFileDialog(Fixture("malformed.t3d"));
        Click(*d.ContinueBtn);
        EXPECT_EQ(UserTitle.str(), "&DATA  a file with faults among good entries");
        session_->AnswerFileDialog(Fixture("doublet.t3d"));
        Click(*d.ContinueBtn);
        EXPECT_EQ(UserTitle.str(), "Untitled - click here to edit");
        Click(*d.OKSaveBtn);
    });
    ExecTrace3DDlg(nullptr, result);
    EXPECT_EQ(result, 1);
    ASSERT_FALSE(session_->Messages().empty());
    EXPECT_EQ(session_->Messages().back().Caption, "FAULT");
    EXPECT_EQ(session_->Messages().back().Text, "No such file or directory.\r\nFile: /nonexistent/dir/line.t3d");

    // A file cut short (here after the quadrupole's 200 mm cut to 20, its namelist without its end): refused
    // with the file and its last line, and the lattice of the load before stays.
    const fs::path cut = fs::temp_directory_path() / ("latticor-cut-" + std::to_string(::getpid()) + ".t3d");
    { std::ofstream(cut, std::ios::binary) << "&DATA\r\n NT(1)=1 A(1,1)=500\r\n NT(2)=3 A(1,2)=12.5 A(2,2)=20"; }
    session_->ClearMessages();
    session_->AnswerModal<TTrace3DDlg>([&](TTrace3DDlg& d) {
        session_->AnswerFileDialog(cut.string());
        session_->AnswerMessageBox(IDOK);
        Click(*d.ContinueBtn);
        EXPECT_EQ(d.ModalResult(), 0) << "the dialog stays open";
        EXPECT_EQ(d.ResultCode, Trace3DNotLoaded);
        EXPECT_EQ(d.ListBox1->Items().Count(), 0) << "nothing listed as loaded";
        Click(*d.OKSaveBtn);
    });
    ExecTrace3DDlg(nullptr, result);
    fs::remove(cut);
    EXPECT_EQ(result, 2) << "nothing decoded";
    ASSERT_EQ(session_->MessageCaptions(), std::vector<std::string>{"FAULT"});
    EXPECT_EQ(session_->Messages().back().Text,
              FileStatusText(StatusFileEndsEarly) + "\r\nFile: " + cut.string() + "\r\nReading stopped at line 3.");
    EXPECT_EQ(UnitCount, 3);
    EXPECT_EQ(UnitName[1].str(), "U-6-1");
    EXPECT_EQ(LatticeName.str(), "doublet");

    // More than 5001 units: listed, nothing loaded, the lattice as before the press.
    const fs::path big = fs::temp_directory_path() / ("latticor-too-large-" + std::to_string(::getpid()) + ".t3d");
    {
        std::ofstream out(big);
        out << "&DATA\n";
        for (int k = 1; k <= 1668; ++k) out << " NT(" << k << ")=7 A(1," << k << ")=1 A(2," << k << ")=1\n";
        out << "&END\n";
    }
    std::vector<std::string> lines;
    session_->AnswerModal<TTrace3DDlg>([&](TTrace3DDlg& d) {
        session_->AnswerFileDialog(big.string());
        Click(*d.ContinueBtn);
        lines = d.Messages->Lines();
        Click(*d.OKSaveBtn);
    });
    ExecTrace3DDlg(nullptr, result);
    fs::remove(big);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(Problems(lines), std::vector<std::string>{std::string(Trace3DCapacityMessage)}) << "5 x 1668 = 8340 units";
    EXPECT_EQ(result, 2) << "nothing decoded";
    EXPECT_EQ(UnitCount, 3);
    EXPECT_EQ(UnitName[1].str(), "U-6-1");
    EXPECT_EQ(LatticeName.str(), "doublet");

    // A file without element lines: refused with its message, the lattice and its name as they were.
    const fs::path empty = fs::temp_directory_path() / ("latticor-no-elements-" + std::to_string(::getpid()) + ".t3d");
    {
        std::ofstream out(empty);
        out << "&DATA\n; nothing but comments\nER=938.27 Q=1\n&END\n";
    }
    session_->AnswerModal<TTrace3DDlg>([&](TTrace3DDlg& d) {
        session_->AnswerFileDialog(empty.string());
        Click(*d.ContinueBtn);
        lines = d.Messages->Lines();
        Click(*d.OKSaveBtn);
    });
    ExecTrace3DDlg(nullptr, result);
    fs::remove(empty);
    EXPECT_EQ(Problems(lines), std::vector<std::string>{std::string(Trace3DNoElementMessage)});
    EXPECT_EQ(result, 2) << "nothing decoded";
    EXPECT_EQ(UnitCount, 3);
    EXPECT_EQ(UnitName[1].str(), "U-6-1");
    EXPECT_EQ(LatticeName.str(), "doublet");

    // Cancel after a load: result 2, and the main window purges what was read and keeps the lattice it held.
    const bool present = StatusFlags[LatticePresent];
    UnitName[1] = "BEFORE";
    session_->AnswerMessageBox(IDOK);
    session_->AnswerModal<TTrace3DDlg>([&](TTrace3DDlg& d) {
        session_->AnswerFileDialog(Fixture("doublet.t3d"));
        Click(*d.ContinueBtn);
        Click(*d.Cancel);
    });
    ASSERT_TRUE(ClickMenu(*window_->OpenTrace));
    EXPECT_EQ(UnitCount, 3);
    EXPECT_EQ(UnitName[1].str(), "BEFORE");
    EXPECT_EQ(StatusFlags[LatticePresent], present);
    EXPECT_TRUE(RowsCleared(4, 5));
}

TEST_F(Trace3DReadTest, Screenshot) {
    fs::create_directories(LATTICOR_SCREENSHOT_DIR);
    session_->AnswerModal<TTrace3DDlg>([&](TTrace3DDlg& d) {
        EXPECT_EQ(d.Left(), 292) << "left = 300 - 2 x 4 screen units at 1024";
        EXPECT_EQ(d.Top(), 42);
        session_->AnswerFileDialog(Fixture("malformed.t3d"));
        Click(*d.ContinueBtn);
        ProcessEvents();
        SaveWindowPng(d, std::string(LATTICOR_SCREENSHOT_DIR "/trace3d_load_dialog.png"));
        Click(*d.OKSaveBtn);
    });
    int result = 0;
    ExecTrace3DDlg(nullptr, result);
    EXPECT_EQ(result, 1);
}

}  // namespace
}  // namespace latticor::testing
