// The TRACE-3D writing dialog and the export dialog from the ring and line windows as a user drives them: a
// line written from the line window and read back through the main window with the same matrices, the save
// that asks first, and the export of the FODO ring's tables in each separator form, parsed as a spreadsheet
// parses it.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "AnalysisFixture.h"
#include "ExchangeTestSupport.h"
#include "analysis/InptLine.h"
#include "analysis/InptRng1.h"
#include "analysis/Wnd_Line.h"
#include "analysis/Wnd_Ring.h"
#include "beam/Kinematics.h"
#include "beamui/ConfirmI.h"
#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/ShellServices.h"
#include "datasheet/SheetGeometry.h"
#include "exchange/WritTr3D.h"
#include "exchangeui/ExchangeDialogs.h"
#include "exchangeui/LoadTr3D.h"
#include "exchangeui/WritData.h"
#include "exchangeui/WritTr3D.h"
#include "frame/Wnd_Main.h"

namespace latticor::testing {
namespace {

namespace fs = std::filesystem;

constexpr double Deg = std::numbers::pi / 180;

std::string FileText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> ItemsOf(TListBox& list) {
    std::vector<std::string> v;
    for (int k = 0; k < list.Items().Count(); ++k) v.push_back(list.Items()[k]);
    return v;
}

// A spreadsheet's reading of one line: split at the separator (at runs of blanks for the blank form), quoted
// texts kept whole (without their quotes), blanks outside quotes trimmed, the empty field after the last
// separator dropped.
struct TField {
    std::string Text;
    bool Quoted = false;
};
std::vector<TField> SpreadsheetFields(const std::string& line, char sep) {
    std::vector<TField> fields;
    TField f;
    bool inQuotes = false, any = false;
    auto end = [&] {
        if (!f.Quoted) f.Text = Trim(f.Text);
        fields.push_back(f);
        f = TField{};
        any = false;
    };
    for (char c : line) {
        if (inQuotes) {
            if (c == '"') inQuotes = false;
            else f.Text += c;
        } else if (c == '"') {
            inQuotes = true;
            f.Quoted = true;
            f.Text.clear();
            any = true;
        } else if (c == sep || (sep == ' ' && c == ' ')) {
            if (sep == ' ' && !any) continue;  // a run of blanks is one separator
            end();
        } else {
            if (!f.Quoted) f.Text += c;
            if (c != ' ') any = true;
        }
    }
    if (any || !f.Text.empty()) end();
    return fields;
}

std::vector<std::string> FileLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t a = 0;
    for (std::size_t e = text.find("\r\n"); e != std::string::npos; e = text.find("\r\n", a)) {
        lines.push_back(text.substr(a, e - a));
        a = e + 2;
    }
    EXPECT_EQ(a, text.size()) << "every line ends with CR LF";
    return lines;
}

// The matrix of unit i as 36 numbers.
std::vector<double> MatrixOf(int i) {
    std::vector<double> m;
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 6; ++c) m.push_back(RTable(r, c)[i]);
    return m;
}
// The product of the unit matrices 1..n, row-major.
std::vector<double> Product(const std::vector<std::vector<double>>& units) {
    std::vector<double> p(36, 0);
    for (int k = 0; k < 6; ++k) p[7 * k] = 1;
    for (const std::vector<double>& m : units) {
        std::vector<double> q(36, 0);
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 6; ++c)
                for (int k = 0; k < 6; ++k) q[6 * r + c] += m[6 * r + k] * p[6 * k + c];
        p = q;
    }
    return p;
}

class Trace3DWriteExportTest : public AnalysisTest {
protected:
    void SetUp() override {
        AnalysisTest::SetUp();
        RegisterExchangeDialogs();
    }

    // A line of every unit kind TRACE-3D holds, with values its decimals carry exactly, and a proton beam.
    void BuildLine() {
        auto unit = [](int i, const char* name, const char* type, double length, bool normalised = true) {
            CopyUnitRow(i, 0);
            UnitName[i] = name;
            UnitType[i] = type;
            UnitLength[i] = length;
            NormalisedDef[i] = normalised;
        };
        unit(1, "D1", "DRIFT", 1.2345678);
        unit(2, "Q1", "QUADR", 0.25, false), QuadK[2] = -12.345678;  // T/m
        unit(3, "T1", "THINQ", 0), ThinQuadKL[3] = 0.4;
        unit(4, "S1", "SOLEN", 0.5, false), SolenoidK[4] = 0.1234;  // T
        unit(5, "C1", "RFCAV", 0.1, false);
        RFVoltage[5] = 200, RFFrequency[5] = 200, SyncPhase[5] = -30.1234 * Deg, CavityMode[5] = 0;
        UnitGroupCode[5] = 0;
        unit(6, "R1", "ROTPL", 0), RollAngle[6] = 12.3456 * Deg;
        unit(7, "BH", "SBEND", 2 * 30 * Deg), BendAngleX[7] = 30 * Deg, QuadK[7] = 0.125;  // rho 2 m, n = 0.5
        unit(8, "BV", "SBEND", 1.5 * 20 * Deg), BendAngleZ[8] = -20 * Deg;                 // rho 1.5 m, down
        unit(9, "D2", "DRIFT", 0.5);
        UnitCount = 9;
        CountUnits();
        RestMass = 0.938272;
        MassNumber = 1;
        ChargeState = 1;
        ChargeSign = 1;
        IonName = "proton";
        KinEnergy[1] = 0.05;
        BeamIonConfirmed = true;
        ParticleKinematics(KinEnergy[1], Momentum[1], true);
        ScanLatticeContents();
        // The energy profile, so that the sheet can show the field-form strengths normalised.
        ASSERT_TRUE(ComputeMatrices());
        StatusFlags[LatticePresent] = true;
        for (int k = 1; k <= 39; ++k) StatusFlags[k] = false;
        LatticeChecked = true;
        LatticeCompressed = false;
        TreatedAs = "";
        ArrangeColumns(0, 0, 0);
        Main_Window->UpdateMenus();
        Main_Window->ShowLatticeTable();
    }

    void SameBeam() {
        RestMass = 0.938272;
        MassNumber = 1;
        ChargeState = 1;
        ChargeSign = 1;
        IonName = "proton";
        KinEnergy[1] = 0.05;
        ParticleKinematics(KinEnergy[1], Momentum[1], true);
        ScanLatticeContents();
    }

    void OpenLineWindow() {
        session_->AnswerModal<TInput_LineDlg>([](TInput_LineDlg& d) {
            TypeText(*d.Edit1, "10");
            TypeText(*d.Edit2, "-1");
            TypeText(*d.Edit3, "5");
            TypeText(*d.Edit4, "0.5");
            Click(*d.OKBtn);
        });
        ASSERT_TRUE(ClickMenu(*Main_Window->LineCalc));
        ASSERT_NE(Line_Window, nullptr);
    }

    void OpenFodoRing() {
        ASSERT_TRUE(Start(std::string(LATTICOR_EXAMPLES) + "/fodo-ring.lat"));
        session_->AnswerModal<TIonConfirmDlg>([](TIonConfirmDlg& d) { Click(*d.ContinueBtn); });
        session_->AnswerModal<TInput_RingDlg1>([](TInput_RingDlg1& d) { Click(*d.OKBtn); });
        ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
        ASSERT_NE(Ring_Window, nullptr);
        ProcessEvents();
    }

    // Ticks the boxes in the export dialog, chooses the separator and the file.
    void AnswerExport(std::vector<int> boxes, int separator, const fs::path& file) {
        session_->AnswerModal<TWriteData_Dlg>([boxes, separator, file, this](TWriteData_Dlg& d) {
            for (int b : boxes) Click(*d.CheckBox[b]);
            d.RadioGroup1->SetItemIndex(separator);
            session_->AnswerFileDialog(file.string());
            Click(*d.OKBtn);
        });
    }
};

// The line written from the line window and read back through the main window: every unit under its name, and
// every unit's matrix and the product over the line as before, once the cavity's frequency, mode and group code
// are put back.
TEST_F(Trace3DWriteExportTest, LineWrittenAndReadBackHasTheSameMatrices) {
    ASSERT_TRUE(Start());
    BuildLine();
    OpenLineWindow();
    const int units = UnitCount;
    std::vector<std::string> names;
    for (int i = 1; i <= units; ++i) names.push_back(UnitName[i].str());
    std::vector<std::vector<double>> before;
    for (int i = 1; i <= units; ++i) before.push_back(MatrixOf(i));
    const std::vector<double> entryBeam = {Momentum[1], KinEnergy[1]};

    TMenuItem* write = Line_Window->Item("WriteTrace");
    ASSERT_NE(write, nullptr);
    EXPECT_EQ(write->Caption(), "Write Trace-3D lattice file...");
    ASSERT_TRUE(write->Enabled());
    const fs::path file = dir_ / "line.t3d";
    std::vector<std::string> listed;
    session_->AnswerModal<TTrace3D_Dlg>([&](TTrace3D_Dlg& d) {
        Click(*d.ContinueBtn);
        listed = ItemsOf(*d.ListBox1);
        session_->AnswerFileDialog([&](TFileDialog& f) {
            EXPECT_EQ(f.Title, "Save TRACE-3D lattice file");
            EXPECT_TRUE(f.Options & ofOverwritePrompt) << "replacing a file is asked first";
            EXPECT_EQ(f.FilterDescription(1), "Trace-3D files (*.t3d)");
            EXPECT_EQ(f.DefaultExt, "t3d") << "a name typed without an extension is a .t3d file";
            f.FileName = file.string();
            return true;
        });
        Click(*d.OKSaveBtn);
    });
    ASSERT_TRUE(ClickMenu(*write));
    EXPECT_EQ(listed, std::vector<std::string>({"Trace-3D file written.", "No problems encountered."}));
    EXPECT_EQ(Settings.Trace3DPath, file.string());
    const std::string text = FileText(file);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.substr(text.size() - 6), "&END\r\n");
    EXPECT_NE(text.find("\r\nBEAMI= -1.00000000    10.000000   0.50000000     5.000000 "), std::string::npos)
        << "the entry values of the line";

    // Back to the main window and "Open a TRACE-3D file...".
    ASSERT_TRUE(ClickMenu(*Line_Window->Item("Prior")));
    ASSERT_NE(Main_Window, nullptr);
    ASSERT_TRUE(Main_Window->OpenTrace->Enabled());
    session_->ClearMessages();
    session_->AnswerMessageBoxes({IDNO, IDOK});
    session_->AnswerModal<TTrace3DDlg>([&](TTrace3DDlg& d) {
        session_->AnswerFileDialog(file.string());
        Click(*d.ContinueBtn);
        Click(*d.OKSaveBtn);
    });
    ASSERT_TRUE(ClickMenu(*Main_Window->OpenTrace));
    ASSERT_EQ(UnitCount, units) << "each bend with its faces, no edge placeholders";
    for (int i = 1; i <= units; ++i) EXPECT_EQ(UnitName[i].str(), names[i - 1]) << "the names of the comments";
    EXPECT_EQ(UnitType[5].str(), "RFCAV");
    RFFrequency[5] = 200, CavityMode[5] = 0, UnitGroupCode[5] = 0;
    NormalisedDef[5] = false;
    SameBeam();
    ASSERT_TRUE(ComputeMatrices());
    EXPECT_EQ(Momentum[1], entryBeam[0]);
    constexpr double tol = 1e-9;  // the file's decimals hold the values exactly; rounding of the conversions
    std::vector<std::vector<double>> after;
    for (int i = 1; i <= units; ++i) {
        after.push_back(MatrixOf(i));
        for (int k = 0; k < 36; ++k)
            ExpectClose(after.back()[k], before[i - 1][k], tol, tol,
                        UnitName[i].str() + " R" + std::to_string(k / 6 + 1) + std::to_string(k % 6 + 1));
    }
    const std::vector<double> p0 = Product(before), p1 = Product(after);
    for (int k = 0; k < 36; ++k) ExpectClose(p1[k], p0[k], tol, tol, "product R" + std::to_string(k / 6 + 1) + std::to_string(k % 6 + 1));
    // Each unit's values come back within the written decimals.
    struct TValue {
        const char* what;
        double read, written, within;
    };
    const TValue values[] = {
        {"drift length", UnitLength[1], 1.2345678, 5e-8},     {"quadrupole gradient", QuadK[2], -12.345678, 5e-7},
        {"thin lens kL", ThinQuadKL[3], 0.4, 1e-12},          {"solenoid field", SolenoidK[4], 0.1234, 5e-9},
        {"cavity voltage", RFVoltage[5], 200, 1e-6},          {"cavity phase", SyncPhase[5], -30.1234 * Deg, 1e-6 * Deg},
        {"roll", RollAngle[6], 12.3456 * Deg, 1e-6 * Deg},    {"horizontal bend", BendAngleX[7], 30 * Deg, 1e-6 * Deg},
        {"bend gradient", QuadK[7], 0.125, 1e-9},             {"vertical bend", BendAngleZ[8], -20 * Deg, 1e-6 * Deg},
        {"vertical bend length", UnitLength[8], 1.5 * 20 * Deg, 1e-9}};
    for (const TValue& v : values) EXPECT_NEAR(v.read, v.written, v.within) << v.what;
}

// The writing dialog's outcomes: saving before the file is built asks for it and keeps the dialog open; a
// cancelled save saves nothing; a failed save reports and keeps the old file; the screenshot.
TEST_F(Trace3DWriteExportTest, WritingDialogOutcomes) {
    ASSERT_TRUE(Start());
    BuildLine();
    OpenLineWindow();
    TMenuItem* write = Line_Window->Item("WriteTrace");
    const fs::path file = dir_ / "kept.t3d";
    { std::ofstream(file) << "old"; }
    session_->AnswerModal<TTrace3D_Dlg>([&](TTrace3D_Dlg& d) {
        EXPECT_EQ(d.Caption(), "WRITE  THE EQUIVALENT  TRACE-3D LATTICE  FILE");
        EXPECT_EQ(d.ClientWidth(), 561);
        EXPECT_EQ(d.ClientHeight(), 574);
        session_->AnswerMessageBox(IDOK);
        Click(*d.OKSaveBtn);
        EXPECT_EQ(d.ModalResult(), 0) << "the dialog stays open";
        EXPECT_EQ(session_->Messages().back().Text, "Please select \"Write Trace3D file\" or \"Cancel\" to quit.");
        Click(*d.ContinueBtn);
        ProcessEvents();
        fs::create_directories(LATTICOR_SCREENSHOT_DIR);
        SaveWindowPng(d, std::string(LATTICOR_SCREENSHOT_DIR) + "/trace3d_write_dialog.png");
        // A save into a "directory" that is a file fails: reported, and nothing else changes.
        session_->AnswerMessageBox(IDOK);
        session_->AnswerFileDialog((file / "x.t3d").string());
        Click(*d.OKSaveBtn);
    });
    ASSERT_TRUE(ClickMenu(*write));
    EXPECT_EQ(session_->Messages().back().Caption, "FAULT");
    EXPECT_EQ(FileText(file), "old");
    EXPECT_NE(Settings.Trace3DPath, (file / "x.t3d").string());

    // A cancelled save dialog saves nothing; RFQ cells cut into slices are warned of first, and either answer
    // goes on.
    AuxRFQData.Slices = 2;
    session_->ClearMessages();
    session_->AnswerModal<TTrace3D_Dlg>([&](TTrace3D_Dlg& d) {
        session_->AnswerMessageBox(IDCANCEL);
        Click(*d.ContinueBtn);
        EXPECT_TRUE(d.FileReady);
        session_->CancelFileDialog();
        Click(*d.OKSaveBtn);
    });
    ASSERT_TRUE(ClickMenu(*write));
    EXPECT_EQ(FileText(file), "old");
    ASSERT_EQ(session_->Messages().size(), 1u);
    EXPECT_EQ(session_->Messages()[0].Caption, "WARNING");
    EXPECT_EQ(session_->Messages()[0].Text,
              "Lattice appears to have RFQ cells cut into slices for special viewing.\r\n"
              "If so, return to Edit Window and set \"Ncut\" to unity to prevent the addition of spurious elements "
              "in the TRACE-3D file.");
}

// Once the lines are made, "OK Save file" is the default button and has the keyboard: Enter saves, it does not
// make the lines again.
TEST_F(Trace3DWriteExportTest, OnceTheLinesAreMadeEnterSaves) {
    ASSERT_TRUE(Start());
    BuildLine();
    OpenLineWindow();
    const fs::path file = dir_ / "enter.t3d";
    session_->AnswerModal<TTrace3D_Dlg>([&](TTrace3D_Dlg& d) {
        EXPECT_EQ(d.ActiveControl(), d.ContinueBtn);
        PressKey(d, VK_RETURN);
        EXPECT_TRUE(d.FileReady);
        EXPECT_EQ(d.ActiveControl(), d.OKSaveBtn);
        session_->AnswerFileDialog(file.string());
        session_->AnswerMessageBox(IDOK);
        PressKey(d, VK_RETURN);
    });
    ASSERT_TRUE(ClickMenu(*Line_Window->Item("WriteTrace")));
    EXPECT_TRUE(fs::exists(file));
}

// The export of the FODO ring with the Twiss table shown, in each separator form, read as a spreadsheet reads
// it: the header titles in catalogue order, a row per unit and the exit, the numbers of the tables to 15
// significant digits, the stored names, and every line ending with the separator and CR LF.
TEST_F(Trace3DWriteExportTest, RingExportInEachSeparatorForm) {
    OpenFodoRing();
    EXPECT_EQ(TableId, 3);
    ASSERT_EQ(TableRows, UnitCount + 1) << "the Twiss table: one row per unit and the exit";
    TMenuItem* item = Ring_Window->Item("WriteFile");
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->Enabled());
    const char seps[] = {' ', ',', '\t'};
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        const fs::path file = dir_ / ("ring" + std::to_string(s) + ".dat");
        SetDisplayCode("R");
        AnswerExport({9, 5, 3, 2}, s, file);
        ASSERT_TRUE(ClickMenu(*item));
        EXPECT_EQ(DisplayCode.str(), "WF");
        EXPECT_EQ(Settings.ExportPath, file.string());
        const std::vector<std::string> lines = FileLines(FileText(file));
        ASSERT_EQ(static_cast<int>(lines.size()), 1 + TableRows);
        for (const std::string& l : lines) EXPECT_EQ(l.back(), seps[s]) << "every cell ends with the separator";
        const std::vector<TField> header = SpreadsheetFields(lines[0], seps[s]);
        ASSERT_EQ(header.size(), 16u);
        const std::vector<std::string> wanted = {"   Index    ", "Element Name", " Alias name ", "Element Type",
                                                 "   Length   ", "Total dist. ", "   Beta-x   ", "  Alpha-x   ",
                                                 "    Mu-x    ", "   Beta-z   ", "  Alpha-z   ", "    Mu-z    ",
                                                 "     Dx     ", "   dDx/ds   ", "     Dz     ", "   dDz/ds   "};
        for (std::size_t k = 0; k < 16; ++k) {
            EXPECT_TRUE(header[k].Quoted);
            EXPECT_EQ(header[k].Text, wanted[k]);
        }
        double distance = 0;
        for (int r = 1; r <= TableRows; ++r) {
            const std::vector<TField> f = SpreadsheetFields(lines[r], seps[s]);
            ASSERT_EQ(f.size(), 16u) << "row " << r;
            EXPECT_EQ(f[0].Text, std::to_string(r));
            EXPECT_EQ(f[1].Text, UnitName[r].str()) << "the stored name";
            EXPECT_EQ(f[2].Text, UnitAlias[r].str());
            EXPECT_EQ(f[3].Text, UnitType[r].str());
            const double expected[] = {UnitLength[r], distance, BetaX[r], AlphaX[r], MuX[r], BetaZ[r], AlphaZ[r],
                                       MuZ[r], DispX[r], DispPrimeX[r], DispZ[r], DispPrimeZ[r]};
            for (int k = 0; k < 12; ++k)
                ExpectClose(std::stod(f[4 + k].Text), expected[k], 5e-15, 1e-300,
                            "row " + std::to_string(r) + " column " + std::to_string(5 + k) + ": 15 significant digits");
            distance += UnitLength[r];
        }
    }
}

// The dialog's boxes: enabled by the valid data, kept in exclusive groups; nothing ticked, Esc and a failed
// write return no "WF"; the main window's item opens the same dialog.
TEST_F(Trace3DWriteExportTest, ExportDialogBoxesAndOutcomes) {
    OpenFodoRing();
    TMenuItem* item = Ring_Window->Item("WriteFile");
    StatusFlags[CondensedMatricesValid] = true;
    StatusFlags[SeparatricesValid] = true;
    StatusFlags[TrajectoryValid] = false;
    session_->AnswerModal<TWriteData_Dlg>([&](TWriteData_Dlg& d) {
        EXPECT_EQ(d.Caption(), "WRITE  FILE FOR  DATA CURRENTLY  IN  MEMORY");
        EXPECT_EQ(d.ClientWidth(), 701);
        EXPECT_EQ(d.ClientHeight(), 529);
        EXPECT_EQ(d.RadioGroup1->ItemIndex(), 0);
        EXPECT_TRUE(d.CheckBox[5]->Enabled()) << "Twiss after the ring command";
        EXPECT_FALSE(d.CheckBox[10]->Enabled()) << "no trajectory";
        EXPECT_FALSE(d.CheckBox[35]->Enabled()) << "no condensed Twiss";
        for (int n = 1; n <= ExportBoxCount; ++n) EXPECT_FALSE(d.CheckBox[n]->Checked()) << n;
        auto ticked = [&d] {
            std::vector<int> t;
            for (int n = 1; n <= ExportBoxCount; ++n)
                if (d.CheckBox[n]->Checked()) t.push_back(n);
            return t;
        };
        const std::pair<std::vector<int>, std::vector<int>> cases[] = {
            {{2, 5, 9}, {2, 5, 9}},  // one group: all kept
            {{2, 5, 1}, {1}},        // a condensed box unticks the normal ones
            {{1, 29, 5}, {5}},       // a normal box unticks the condensed ones
            {{2, 1, 26}, {26}},      // the separatrix box unticks both groups
            {{26, 3}, {3}},          // and a normal box unticks it
            {{2, 5, 5}, {2}},        // unticking changes nothing else
        };
        for (const auto& [clicks, kept] : cases) {
            for (int n = 1; n <= ExportBoxCount; ++n) d.CheckBox[n]->SetChecked(false);
            for (int n : clicks) Click(*d.CheckBox[n]);
            EXPECT_EQ(ticked(), kept);
        }
        ProcessEvents();
        fs::create_directories(LATTICOR_SCREENSHOT_DIR);
        SaveWindowPng(d, std::string(LATTICOR_SCREENSHOT_DIR) + "/export_dialog.png");
        PressKey(d, VK_ESCAPE);
    });
    SetDisplayCode("R");
    ASSERT_TRUE(ClickMenu(*item));
    EXPECT_EQ(DisplayCode.str(), "R") << "Esc: result 2";

    // Nothing ticked.
    session_->ClearMessages();
    session_->AnswerMessageBox(IDOK);
    session_->AnswerModal<TWriteData_Dlg>([](TWriteData_Dlg& d) { Click(*d.OKBtn); });
    ASSERT_TRUE(ClickMenu(*item));
    ASSERT_EQ(session_->Messages().size(), 1u);
    EXPECT_EQ(session_->Messages()[0].Caption, "NO ACTION");
    EXPECT_EQ(session_->Messages()[0].Text, "No selection has been made.\r\nClosing dialogue box.");
    EXPECT_EQ(DisplayCode.str(), "R");

    // A cancelled save dialog.
    session_->AnswerModal<TWriteData_Dlg>([this](TWriteData_Dlg& d) {
        Click(*d.CheckBox[2]);
        session_->AnswerFileDialog([](TFileDialog& f) {
            EXPECT_TRUE(f.Options & ofOverwritePrompt);
            EXPECT_EQ(f.Title, "WRITE DATA FILE");
            EXPECT_EQ(f.DefaultExt, "dat");
            return false;
        });
        Click(*d.OKBtn);
    });
    ASSERT_TRUE(ClickMenu(*item));
    EXPECT_EQ(DisplayCode.str(), "R");

    // A write that cannot create its file: "ABORTING", no "WF", the data-file name kept.
    const fs::path plain = dir_ / "plain";
    { std::ofstream(plain) << "x"; }
    const std::string previous = Settings.ExportPath;
    session_->ClearMessages();
    session_->AnswerMessageBox(IDOK);
    AnswerExport({2}, 1, plain / "ring.dat");
    ASSERT_TRUE(ClickMenu(*item));
    ASSERT_EQ(session_->Messages().size(), 1u);
    EXPECT_EQ(session_->Messages()[0].Caption, "ABORTING");
    EXPECT_EQ(DisplayCode.str(), "R");
    EXPECT_EQ(Settings.ExportPath, previous);

    // The separatrix file through the dialog.
    const fs::path sep = dir_ / "sep.dat";
    AnswerExport({26}, 0, sep);
    ASSERT_TRUE(ClickMenu(*item));
    EXPECT_EQ(FileLines(FileText(sep)).size(), 665u);
    EXPECT_EQ(DisplayCode.str(), "WF");
}

TEST_F(Trace3DWriteExportTest, MainWindowItemsAreLive) {
    ASSERT_TRUE(Start(std::string(LATTICOR_EXAMPLES) + "/fodo-ring.lat"));
    EXPECT_TRUE(Main_Window->OpenTrace->Enabled());
    ASSERT_TRUE(Main_Window->WriteFile->Enabled()) << "a checked lattice is present";
    const fs::path file = dir_ / "main.dat";
    AnswerExport({2, 3}, 2, file);
    ASSERT_TRUE(ClickMenu(*Main_Window->WriteFile));
    EXPECT_EQ(DisplayCode.str(), "WF");
    const std::vector<std::string> lines = FileLines(FileText(file));
    ASSERT_EQ(static_cast<int>(lines.size()), 1 + TableRows);
    EXPECT_EQ(SpreadsheetFields(lines[1], '\t')[1].Text, UnitName[1].str());
}

}  // namespace
}  // namespace latticor::testing
