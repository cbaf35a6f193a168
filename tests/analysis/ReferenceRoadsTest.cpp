// The ring and line roads against MAD-X: the FODO ring of sector bends through the ring input dialog, the
// transfer line with pole faces through the line input dialog with its entry conditions, and the coupled ring
// through the coupled input dialog to the Teng-Edwards table; the RF ring's longitudinal table.
#include <ostream>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "AnalysisFixture.h"
#include "analysis/InptLine.h"
#include "analysis/InptRng1.h"
#include "analysis/Wnd_Line.h"
#include "analysis/Wnd_Ring.h"
#include "beamui/ConfirmI.h"
#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/WindowRegistry.h"
#include "datasheet/CellTexts.h"
#include "frame/Wnd_Main.h"
#include "optics/ElementMatrices.h"
#include "optics/CoupledTestLattice.h"

namespace latticor::testing {
namespace {

namespace fs = std::filesystem;

// The cell texts have 10 decimals: values of order 10 keep 1e-10 absolute, well inside MAD-X's ten digits.
constexpr double MadxRel = 1e-8;

// Beta, alpha and dispersion of table row `row` against a row of MAD-X's table (beta-x, alpha-x, beta-z, alpha-z,
// Dx per PT): columns 5 beta-x, 6 alpha-x, 9 Dx, 13 beta-z, 14 alpha-z.
template <class Row, class Cell>
void ExpectTwissRowIsMadx(int row, const Row& r, double betaRel, Cell CellValue) {
    const std::string where = "row " + std::to_string(row);
    ExpectClose(CellValue(row, 5), r[0], MadxRel, 1e-9, where + " beta-x");
    ExpectClose(CellValue(row, 6), r[1], MadxRel, 1e-9, where + " alpha-x");
    ExpectClose(CellValue(row, 13), r[2], MadxRel, 1e-9, where + " beta-z");
    ExpectClose(CellValue(row, 14), r[3], MadxRel, 1e-9, where + " alpha-z");
    ExpectClose(CellValue(row, 9), betaRel * r[4], MadxRel, 1e-9, where + " Dx");
}

TEST_F(AnalysisTest, FodoRingThroughTheRingWindowAgreesWithMadx) {
    ASSERT_TRUE(Start());
    const TRefCase c = ReadRefCase("fodo_sbend");
    const TRefOptics madx = ReadRefOptics("fodo_sbend");
    LoadRefCase(c);
    ASSERT_EQ(std::size_t(UnitCount), madx.Rows.size());
    session_->AnswerModal<TInput_RingDlg1>([](TInput_RingDlg1& d) { Click(*d.OKBtn); });
    ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
    ASSERT_NE(Ring_Window, nullptr);
    ASSERT_EQ(TableId, 3);
    const double betaRel = c.Pc / c.Energy;
    ExpectClose(TuneX, madx.Q1, MadxRel, 0, "horizontal tune");
    ExpectClose(TuneZ, madx.Q2, MadxRel, 0, "vertical tune");
    // MAD-X's row k is the exit of unit k: Latticor's table row k + 1. Columns: 5 beta-x, 6 alpha-x, 9 Dx,
    // 13 beta-z, 14 alpha-z; D per PT times beta_rel is D per dp/p.
    for (std::size_t k = 0; k < madx.Rows.size(); ++k) {
        const auto& r = madx.Rows[k];
        const int row = int(k) + 2;
        const std::string where = "row " + std::to_string(row);
        ExpectTwissRowIsMadx(row, r, betaRel, CellValue);
        ExpectClose(CellValue(row, 7), 2 * std::numbers::pi * r[6], MadxRel, 1e-9, where + " mu-x");
        // The texts are the kernel's values themselves.
        EXPECT_EQ(CellValueText(row, 5), FittedCell(BetaX[row]));
        EXPECT_EQ(CellValueText(row, 13), FittedCell(BetaZ[row]));
    }
}

// The entry values of the MAD-X line line_rbend (its file's heading), dx and dpx per PT, typed into the line
// input dialog with the momentum offset of the lattice's beam.
void TypeRbendLineEntry(TInput_LineDlg& d, double betaRel) {
    const double bx = 10, ax = -1, bz = 5, az = 0.5, dx = 0.1, dpx = 0.01;
    TypeText(*d.Edit1, FloatToStr(bx));
    TypeText(*d.Edit2, FloatToStr(ax));
    TypeText(*d.Edit3, FloatToStr(bz));
    TypeText(*d.Edit4, FloatToStr(az));
    TypeText(*d.Edit5, FloatToStr(betaRel * dx));
    TypeText(*d.Edit6, FloatToStr(betaRel * dpx));
    TypeText(*d.Edit7, "0");
    TypeText(*d.Edit8, "0");
    Click(*d.OKBtn);
}

// The Twiss table against MAD-X's line: MAD-X's row k is the exit of unit k, the table's row k + 2.
void ExpectLineTableIsMadx(const TRefOptics& madx, double betaRel, double (*CellValue)(int row, int column)) {
    ASSERT_EQ(TableId, 3);
    for (std::size_t k = 0; k < madx.Rows.size(); ++k) {
        const auto& r = madx.Rows[k];
        const int row = int(k) + 2;
        const std::string where = "row " + std::to_string(row);
        ExpectTwissRowIsMadx(row, r, betaRel, CellValue);
        ExpectClose(CellValue(row, 10), betaRel * r[5], MadxRel, 1e-9, where + " dDx/ds");
    }
}

TEST_F(AnalysisTest, LineWithEntryConditionsAgreesWithMadx) {
    ASSERT_TRUE(Start());
    const TRefCase c = ReadRefCase("line_rbend");
    const TRefOptics madx = ReadRefOptics("line_rbend");
    LoadRefCase(c);
    ASSERT_EQ(std::size_t(UnitCount), madx.Rows.size());
    const double betaRel = c.Pc / c.Energy;
    session_->AnswerModal<TInput_LineDlg>([&](TInput_LineDlg& d) {
        EXPECT_EQ(d.Caption(), "TWISS  INPUT");
        EXPECT_EQ(d.StaticText1->Caption(), "[ For EXIT enter " + std::to_string(UnitCount + 1) + " ]");
        TypeRbendLineEntry(d, betaRel);
    });
    ASSERT_TRUE(ClickMenu(*Main_Window->LineCalc));
    ASSERT_NE(Line_Window, nullptr);
    EXPECT_TRUE(Line_Window->Visible());
    EXPECT_EQ(Line_Window->Caption(), "TRANSFER LINES");
    EXPECT_EQ(WorkingWindow.view(), "line");
    EXPECT_EQ(TreatedAs.view(), "transfer line");
    EXPECT_TRUE(StatusFlags[SigmaValid]);
    ExpectLineTableIsMadx(madx, betaRel, &AnalysisTest::CellValue);
    // The sigma matrix at the exit is the propagated beam: Sigma11 = eps beta (no cross-plane terms here).
    const int n = UnitCount;
    ExpectClose(Sigma11[n + 1], EmittanceX[1] * BetaX[n + 1], 1e-9, 1e-12, "sigma 11 of an uncoupled line");

    // The line window on its matrix table, for a person to look at.
    ASSERT_TRUE(ClickMenu(*Line_Window->Item("MatrixTable")));
    EXPECT_EQ(TableId, 2);
    ProcessEvents();
    fs::create_directories(LATTICOR_SCREENSHOT_DIR);
    const std::string png = std::string(LATTICOR_SCREENSHOT_DIR) + "/line_window_table2.png";
    SaveWindowPng(*Line_Window, png);
    EXPECT_GT(fs::file_size(png), 1000u);
}

// "Recover original lattice..." after the line's quadrupoles were changed and their matrices made (as a fit or
// an edit leaves them): the lattice of the analysis comes back with matrices of its own, not with those of the
// changed lattice, and its Twiss functions are MAD-X's again.
TEST_F(AnalysisTest, RecoveredLineIsAnalysedWithItsOwnMatrices) {
    ASSERT_TRUE(Start());
    const TRefCase c = ReadRefCase("line_rbend");
    const TRefOptics madx = ReadRefOptics("line_rbend");
    LoadRefCase(c);
    const double betaRel = c.Pc / c.Energy;
    const auto entry = [&](TInput_LineDlg& d) { TypeRbendLineEntry(d, betaRel); };
    session_->AnswerModal<TInput_LineDlg>(entry);
    ASSERT_TRUE(ClickMenu(*Main_Window->LineCalc));
    ASSERT_NE(Line_Window, nullptr);
    for (int i = 1; i <= UnitCount; ++i)
        if (UnitType[i] == "QUADR") QuadK[i] *= 1.1;
    ElemMatrices(false);
    session_->AnswerModal<TInput_LineDlg>(entry);
    ASSERT_TRUE(ClickMenu(*Line_Window->Item("LineRecovery")));
    EXPECT_EQ(session_->PendingModalAnswers(), 0);
    EXPECT_TRUE(StatusFlags[TwissValid]);
    ExpectLineTableIsMadx(madx, betaRel, &AnalysisTest::CellValue);
}

// The coupled lattice of a case put in the main window as a checked lattice.
void PutCoupledLattice(const SkewCase& c) {
    BuildSkewRing(c);
    WorkingWindow = "main";
    StatusFlags[LatticePresent] = true;
    for (int k = 1; k <= 39; ++k) StatusFlags[k] = false;
    LatticeChecked = true;
    LatticeCompressed = false;
    BeamIonConfirmed = true;
    ScanLatticeContents();
}

// The shared coupled ring taken from the main window into the ring window, analysed as coupled.
void OpenCoupledRing(Session& session, const SkewCase& c) {
    PutCoupledLattice(c);
    ASSERT_TRUE(CouplingElementsPresent || RotationPlanesPresent);
    Main_Window->UpdateMenus();
    session.AnswerModal<TInput_RingDlg2>([](TInput_RingDlg2& d) {
        EXPECT_TRUE(d.GroupBox5->Visible());
        EXPECT_EQ(d.GroupBox4->Caption(), "3. UNDERLYING UNCOUPLED EMITTANCES :");
        Click(*d.RadioGroup2->Buttons(1), 8, 10);
        EXPECT_EQ(d.RadioGroup2->ItemIndex(), 1);
        Click(*d.OKBtn);
    });
    ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
    ASSERT_NE(Ring_Window, nullptr);
}

// The texts painted into the ring window's data panel with the table's end in view.
std::vector<std::string> SummaryTexts() {
    Ring_Window->GoToEndAction();
    TCanvas& data = Ring_Window->PaintData2->Canvas();
    data.ClearTextLog();
    Ring_Window->RefreshDisplay(false);
    std::vector<std::string> texts;
    for (const TTextLogEntry& t : data.TextLog()) texts.push_back(t.Text);
    return texts;
}

bool Shows(const std::vector<std::string>& texts, const std::string& text) {
    for (const std::string& t : texts)
        if (t == text) return true;
    return false;
}

TEST_F(AnalysisTest, CoupledRingOpensOnTheTengEdwardsTableWithTheModeTunes) {
    ASSERT_TRUE(Start());
    const SkewCase c = ReadSkewCase();
    ASSERT_NO_FATAL_FAILURE(OpenCoupledRing(*session_, c));
    EXPECT_TRUE(CoupledAnalysis);
    EXPECT_TRUE(StatusFlags[TengEdwardsValid]);
    EXPECT_TRUE(StatusFlags[SigmaValid]);
    EXPECT_EQ(TableId, 34);
    // MAD-X prints ten significant digits of the mode tunes.
    ExpectClose(TuneMode1, c.q1, 0, 1e-8, "mode 1 tune");
    ExpectClose(TuneMode2, c.q2, 0, 1e-8, "mode 2 tune");
    EXPECT_TRUE(Ring_Window->Item("TengTable")->Enabled());
    EXPECT_FALSE(Ring_Window->Item("TwissTranTable")->Enabled()) << "the uncoupled table is not offered";
    Ring_Window->GoToEndAction();
    TCanvas& data = Ring_Window->PaintData2->Canvas();
    data.ClearTextLog();
    Ring_Window->RefreshDisplay(false);
    bool mode1 = false;
    for (const TTextLogEntry& t : data.TextLog())
        if (t.Text.find(StrFixed(TuneMode1, 17, 6).substr(6)) != std::string::npos) mode1 = true;
    EXPECT_TRUE(mode1) << "the summary box shows the mode 1 tune";
}

TEST_F(AnalysisTest, CoupledRingRoadsKeepAndShowTheChromaticityOfTheNormalModes) {
    ASSERT_TRUE(Start());
    const SkewCase c = ReadSkewCase();
    // PTC's dq1, dq2 (exact model) per PT, times beta_rel; to its ten digits and integration.
    const double betaRel = c.pc / c.energy, dq1 = betaRel * -2.220289434, dq2 = betaRel * -2.473923407;
    ChromX = ChromZ = 7;
    ASSERT_NO_FATAL_FAILURE(OpenCoupledRing(*session_, c));
    ExpectClose(ChromX, dq1, 1e-5, 0, "the ring command's mode 1 chromaticity");
    ExpectClose(ChromZ, dq2, 1e-5, 0, "the ring command's mode 2 chromaticity");
    const std::vector<std::string> box = SummaryTexts();
    EXPECT_TRUE(Shows(box, "Teng-Edwards chromaticities:"));
    EXPECT_TRUE(Shows(box, "dQ1/dp/p = "));
    EXPECT_TRUE(Shows(box, StrFixed(ChromX, 17, 3))) << "the summary box shows the mode 1 chromaticity";
    EXPECT_TRUE(Shows(box, StrFixed(ChromZ, 17, 3))) << "the summary box shows the mode 2 chromaticity";
    // The ring window's recalculation finds them again.
    ChromX = ChromZ = 7;
    Ring_Window->RecalculateRing();
    EXPECT_TRUE(StatusFlags[TengEdwardsValid]);
    ExpectClose(ChromX, dq1, 1e-5, 0, "the recalculated mode 1 chromaticity");
    ExpectClose(ChromZ, dq2, 1e-5, 0, "the recalculated mode 2 chromaticity");
}

// The Teng-Edwards table (34) against MAD-X's Edwards-Teng functions: table row p (position p) against MAD-X's row
// p - 1, its row 0 the start marker; columns 5, 6, 7 beta, alpha, phase [rad] of mode 1, 8, 9, 10 of mode 2.
void ExpectTengTableIsMadx(const SkewCase& c, double (*CellValue)(int row, int column)) {
    ASSERT_EQ(TableId, 34);
    for (std::size_t k = 0; k + 1 < c.rows.size(); ++k) {
        const SkewRow& r = c.rows[k];
        const int row = int(k) + 1;
        const std::string where = "row " + std::to_string(row) + " " + r.name;
        ExpectClose(CellValue(row, 5), r.betx, MadxRel, 1e-9, where + " beta-1");
        ExpectClose(CellValue(row, 6), r.alfx, MadxRel, 1e-9, where + " alpha-1");
        ExpectClose(CellValue(row, 7), 2 * std::numbers::pi * r.mux, MadxRel, 1e-9, where + " mu-1");
        ExpectClose(CellValue(row, 8), r.bety, MadxRel, 1e-9, where + " beta-2");
        ExpectClose(CellValue(row, 9), r.alfy, MadxRel, 1e-9, where + " alpha-2");
        ExpectClose(CellValue(row, 10), 2 * std::numbers::pi * r.muy, MadxRel, 1e-9, where + " mu-2");
    }
}

// The uncoupled entry betx, alfx, bety, alfy typed into the line input dialog, without dispersion.
void TypeUncoupledEntry(TInput_LineDlg& d, const double (&entry)[4]) {
    TypeText(*d.Edit1, FloatToStr(entry[0]));
    TypeText(*d.Edit2, FloatToStr(entry[1]));
    TypeText(*d.Edit3, FloatToStr(entry[2]));
    TypeText(*d.Edit4, FloatToStr(entry[3]));
    for (TEdit* e : {d.Edit5, d.Edit6, d.Edit7, d.Edit8}) TypeText(*e, "0");
}

// Strong skew quadrupoles take mode 1 out of the horizontal plane and back; the ring road shows the modes
// instead of stopping at the unit where the first frame block loses its mode.
TEST_F(AnalysisTest, CoupledRingWhoseModesChangeFrameBlocksShowsMadxModes) {
    ASSERT_TRUE(Start());
    const SkewCase c = ReadSkewCases("madx/ring_mode_flips.txt").at(0);
    ASSERT_NO_FATAL_FAILURE(OpenCoupledRing(*session_, c));
    EXPECT_TRUE(StatusFlags[TengEdwardsValid]);
    // MAD-X's 16 printed digits, integer parts included.
    ExpectClose(TuneMode1, c.q1, 0, 1e-10, "mode 1 tune");
    ExpectClose(TuneMode2, c.q2, 0, 1e-10, "mode 2 tune");
    ExpectTengTableIsMadx(c, &AnalysisTest::CellValue);
}

// A coupled line starts from its uncoupled entry, not from the frame that the sigma matrix of an earlier
// analysis left in the tables of position 1; its solenoids take mode 1 into the vertical plane.
TEST_F(AnalysisTest, CoupledLineStartsFromItsUncoupledEntry) {
    ASSERT_TRUE(Start());
    const SkewCase c = ReadSkewCases("madx/line_solenoid_flip.txt").at(0);
    PutCoupledLattice(c);
    ASSERT_TRUE(CouplingElementsPresent);
    Main_Window->UpdateMenus();
    Sigma11[1] = 2.1, Sigma13[1] = 0.3, Sigma22[1] = 0.4, Sigma24[1] = 0.2, Sigma33[1] = 1.7, Sigma44[1] = 0.6;
    session_->AnswerModal<TInput_LineDlg>([&](TInput_LineDlg& d) {
        EXPECT_EQ(d.Caption(), "TWISS  INPUT  (UNCOUPLED)  TO  A  LINE  WITH  COUPLING");
        TypeUncoupledEntry(d, c.entry);
        Click(*d.OKBtn);
    });
    ASSERT_TRUE(ClickMenu(*Main_Window->LineCalc));
    ASSERT_NE(Line_Window, nullptr);
    EXPECT_TRUE(StatusFlags[TengEdwardsValid]);
    // A line's mode phase advances [rad] against MAD-X's [2 pi], to its 16 digits.
    ExpectClose(TuneMode1, 2 * std::numbers::pi * c.q1, 0, 1e-9, "mode 1 phase advance");
    ExpectClose(TuneMode2, 2 * std::numbers::pi * c.q2, 0, 1e-9, "mode 2 phase advance");
    ExpectTengTableIsMadx(c, &AnalysisTest::CellValue);
}

// A section without bends, analysed in the ring window as a matched section and then, back in the main window,
// as a transfer line from an uncoupled entry: typed, or the one the line input dialog offers after the matched
// section (its periodic mode values at the entrance, ten decimals). Each road against MAD-X's Edwards-Teng
// functions of the case's file, whose first case is the periodic one and second the line from the entry.
struct SectionRoad {
    const char* name;
    const char* file;
    bool typedEntry;
};
// Printed by its name: its bytes would show where its texts lie, and the test's listed name would change.
inline void PrintTo(const SectionRoad& r, std::ostream* os) { *os << r.name; }

class SectionRoadsTest : public AnalysisTest, public ::testing::WithParamInterface<SectionRoad> {};

TEST_P(SectionRoadsTest, MatchedSectionAndLineFromItsEntryShowMadxModes) {
    const SectionRoad road = GetParam();
    ASSERT_TRUE(Start());
    const std::vector<SkewCase> cases = ReadSkewCases(road.file);
    ASSERT_EQ(cases.size(), 2u);
    const SkewCase &periodic = cases[0], &line = cases[1];
    ASSERT_NO_FATAL_FAILURE(OpenCoupledRing(*session_, periodic));
    EXPECT_FALSE(ClosedRing);
    EXPECT_EQ(TreatedAs.view(), "matched section");
    EXPECT_TRUE(StatusFlags[TengEdwardsValid]);
    // A matched section's mode phase advances [rad] against MAD-X's [2 pi], integer parts included, to its 16
    // digits.
    ExpectClose(TuneMode1, 2 * std::numbers::pi * periodic.q1, 0, 1e-9, "mode 1 phase advance of the period");
    ExpectClose(TuneMode2, 2 * std::numbers::pi * periodic.q2, 0, 1e-9, "mode 2 phase advance of the period");
    ExpectTengTableIsMadx(periodic, &AnalysisTest::CellValue);

    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("Prior")));
    ASSERT_EQ(WorkingWindow.view(), "main");
    session_->AnswerMessageBox(IDOK);  // the lattice was processed as a matched section before
    session_->AnswerModal<TInput_LineDlg>([&](TInput_LineDlg& d) {
        if (road.typedEntry) {
            TypeUncoupledEntry(d, line.entry);
        } else {
            TEdit* const edits[4] = {d.Edit1, d.Edit2, d.Edit3, d.Edit4};
            for (int k = 0; k < 4; ++k) EXPECT_EQ(edits[k]->Text(), StrFixed(line.entry[k], 17, 10)) << k;
        }
        Click(*d.OKBtn);
    });
    ASSERT_TRUE(ClickMenu(*Main_Window->LineCalc));
    ASSERT_NE(Line_Window, nullptr);
    EXPECT_EQ(TreatedAs.view(), "transfer line");
    EXPECT_TRUE(StatusFlags[TengEdwardsValid]);
    // The line's phase advances [rad] likewise, to MAD-X's 16 digits.
    ExpectClose(TuneMode1, 2 * std::numbers::pi * line.q1, 0, 1e-9, "mode 1 phase advance of the line");
    ExpectClose(TuneMode2, 2 * std::numbers::pi * line.q2, 0, 1e-9, "mode 2 phase advance of the line");
    ExpectTengTableIsMadx(line, &AnalysisTest::CellValue);
}

// Strong skew quadrupoles, where mode 1 changes frame blocks, with a typed entry; five FODO cells with one
// quadrupole rolled by 1 degree near the difference resonance, from the entry the dialog offers.
INSTANTIATE_TEST_SUITE_P(Sections, SectionRoadsTest,
                         ::testing::Values(SectionRoad{"SkewQuadrupolesTypedEntry", "madx/section_skew.txt", true},
                                           SectionRoad{"RolledQuadrupoleOfferedEntry", "madx/section_fodo_roll.txt",
                                                       false}),
                         [](const ::testing::TestParamInfo<SectionRoad>& info) { return info.param.name; });

// The beam that enters a coupled line uncoupled, at every unit: <x^2> = eps_x beta11 + eps_z beta12 and <z^2> =
// eps_x beta21 + eps_z beta22 with PTC's normal-mode betas (mode 1 is the horizontal plane at the entry).
void ExpectSigmaIsThePtcBeam(const SkewCase& c) {
    const double ex = EmittanceX[1], ez = EmittanceZ[1];
    for (std::size_t k = 0; k + 1 < c.rows.size(); ++k) {
        const SkewRow& r = c.rows[k];
        const int p = int(k) + 1;
        // PTC integrates the thick quadrupoles in 10 steps of order 6: its betas keep 1e-9 of their size.
        ExpectClose(Sigma11[p], ex * r.beta11 + ez * r.beta12, 1e-8, 1e-12, "<x^2> at " + std::to_string(p));
        ExpectClose(Sigma33[p], ex * r.beta21 + ez * r.beta22, 1e-8, 1e-12, "<z^2> at " + std::to_string(p));
    }
}

// The roads of the line window that ask for the entry again and recompute the coupled line: a cell edit (here
// answered with Cancel, which re-analyses all the same), "Change input for line..." and "Recover original
// lattice...". Each gives the Teng-Edwards functions of the main window's line command, not the uncoupled Twiss
// functions of the section's skew quadrupoles taken as absent.
enum class LineRoad { CellEdit, ChangeInput, Recover };

class CoupledLineRoadsTest : public AnalysisTest, public ::testing::WithParamInterface<LineRoad> {};

TEST_P(CoupledLineRoadsTest, TheLineWindowRecomputesACoupledLineByItsTengEdwardsFunctions) {
    ASSERT_TRUE(Start());
    const SkewCase line = ReadSkewCases("madx/section_skew.txt").at(1);
    PutCoupledLattice(line);
    EmittanceX[1] = 2;
    EmittanceZ[1] = 0.5;
    Main_Window->UpdateMenus();
    const auto typeEntry = [&](TInput_LineDlg& d) {
        TypeUncoupledEntry(d, line.entry);
        Click(*d.OKBtn);
    };
    session_->AnswerModal<TInput_LineDlg>(typeEntry);
    ASSERT_TRUE(ClickMenu(*Main_Window->LineCalc));
    ASSERT_NE(Line_Window, nullptr);
    ASSERT_TRUE(StatusFlags[TengEdwardsValid]);
    ExpectSigmaIsThePtcBeam(line);
    TLine_Window& w = *Line_Window;

    session_->AnswerModal<TInput_LineDlg>([&](TInput_LineDlg& d) {
        EXPECT_EQ(d.Caption(), "TWISS INPUT (UNCOUPLED) TO A LINE WITH COUPLING");
        typeEntry(d);
    });
    switch (GetParam()) {
        case LineRoad::CellEdit: {
            session_->AnswerMessageBox(IDOK);
            ASSERT_TRUE(ClickMenu(*w.Item("DEdit")));
            ASSERT_EQ(TableId, 1);
            RegisterLauncher("ExecInputDialog", [](TComponent*) { return 2; });
            TopRow = 1;
            CursorRow = 1;
            CursorColumn = 4 + ColumnOrder[9] - FirstDataColumn;
            w.OnDblClick_Data2(w.PaintData2);
            break;
        }
        case LineRoad::ChangeInput: ASSERT_TRUE(ClickMenu(*w.Item("LineChange"))); break;
        case LineRoad::Recover: ASSERT_TRUE(ClickMenu(*w.Item("LineRecovery"))); break;
    }
    EXPECT_EQ(session_->PendingModalAnswers(), 0) << "the entry was asked for";
    EXPECT_TRUE(StatusFlags[TengEdwardsValid]);
    EXPECT_FALSE(StatusFlags[TwissValid]);
    EXPECT_TRUE(StatusFlags[SigmaValid]);
    // The line's phase advances [rad] against MAD-X's [2 pi], to its 16 digits.
    ExpectClose(TuneMode1, 2 * std::numbers::pi * line.q1, 0, 1e-9, "mode 1 phase advance of the line");
    ExpectClose(TuneMode2, 2 * std::numbers::pi * line.q2, 0, 1e-9, "mode 2 phase advance of the line");
    ExpectTengTableIsMadx(line, &AnalysisTest::CellValue);
    ExpectSigmaIsThePtcBeam(line);
    EXPECT_FALSE(w.Item("TwissTranTable")->Enabled());
    ASSERT_NE(w.Item("TengTable"), nullptr) << "the line window offers the table of its coupled results";
    EXPECT_TRUE(w.Item("TengTable")->Enabled());
    // Radiation switched off again shows the line's own functions, not a Twiss table it does not have.
    SynchrotronRadiationOn = true;
    w.SROff_Click(nullptr);
    EXPECT_FALSE(SynchrotronRadiationOn);
    EXPECT_EQ(TableId, 34);
}

INSTANTIATE_TEST_SUITE_P(Roads, CoupledLineRoadsTest,
                         ::testing::Values(LineRoad::CellEdit, LineRoad::ChangeInput, LineRoad::Recover),
                         [](const ::testing::TestParamInfo<LineRoad>& info) {
                             switch (info.param) {
                                 case LineRoad::CellEdit: return std::string("CellEdit");
                                 case LineRoad::ChangeInput: return std::string("ChangeInput");
                                 default: return std::string("Recover");
                             }
                         });

TEST_F(AnalysisTest, RfRingShowsTheLongitudinalTableAndTheSynchrotronTune) {
    ASSERT_TRUE(Start(std::string(LATTICOR_EXAMPLES) + "/rf-ring.lat"));
    ASSERT_TRUE(RFPresent);
    session_->AnswerModal<TIonConfirmDlg>([](TIonConfirmDlg& d) { Click(*d.ContinueBtn); });
    session_->AnswerModal<TInput_RingDlg1>([](TInput_RingDlg1& d) {
        EXPECT_EQ(d.RadioGroup1->ItemIndex(), 0) << "RF on";
        EXPECT_TRUE(d.Edit17->Visible());
        EXPECT_EQ(d.Label15->Caption(), "Longitudinal, geom.,1-sigma, Ey");
        Click(*d.OKBtn);
    });
    ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
    ASSERT_NE(Ring_Window, nullptr);
    EXPECT_TRUE(RFOn);
    EXPECT_TRUE(LongPeriodicSolution);
    EXPECT_TRUE(StatusFlags[LongTwissValid]);
    EXPECT_GT(TuneY, 0.0);
    EXPECT_LT(TuneY, 0.5) << "a synchrotron tune well below the transverse ones";
    ASSERT_TRUE(Ring_Window->Item("TwisslongTable")->Enabled());
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("TwisslongTable")));
    EXPECT_EQ(TableId, 28);
    Ring_Window->GoToEndAction();
    TCanvas& data = Ring_Window->PaintData2->Canvas();
    data.ClearTextLog();
    Ring_Window->RefreshDisplay(false);
    bool synchrotron = false, value = false;
    for (const TTextLogEntry& t : data.TextLog()) {
        if (t.Text == "Synchrotron tune") synchrotron = true;
        if (t.Text == StrFixed(TuneY, 17, 4)) value = true;
    }
    EXPECT_TRUE(synchrotron);
    EXPECT_TRUE(value) << "Qy " << TuneY;
}

}  // namespace
}  // namespace latticor::testing
