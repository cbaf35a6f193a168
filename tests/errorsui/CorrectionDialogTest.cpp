// The closed-orbit correction dialog and the monitor and corrector editor offscreen, on a FODO ring with
// seeded dipole errors and on a short line: the rows and their orbits, the choice of correctors, the bad
// entries, OK and Cancel with the graph files, a measured orbit, and the editor's toggles and limits.
#include "errorsui/Dlg_COCO.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "beam/OrbitBumps.h"
#include "beam/OrbitFixtures.h"
#include "beam/Tracker.h"
#include "core/GraphStore.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "core/Random.h"
#include "core/TempStore.h"
#include "errorsui/Dlg_EditPUCR.h"
#include "optics/ArrayStatistics.h"
#include "platform/Testing.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

namespace fs = std::filesystem;

// The directory is created on demand, so a test can save a picture without any setup. Creating one
// that already exists is not an error.
std::string ScreenshotPath(const std::string& name) {
    fs::create_directories(LATTICOR_SCREENSHOT_DIR);
    return std::string(LATTICOR_SCREENSHOT_DIR) + "/" + name;
}

// The orbits and kicks of positions 1..N + 1, as the graph store keeps a state.
struct State {
    // x and z are the orbits and h and v the horizontal and vertical kicks. The vectors count from
    // 0 while units count from 1, so unit i is found at element i - 1 and the end position N + 1
    // at element N.
    std::vector<double> x, z, h, v;
    static State Take() {
        State s;
        for (int i = 1; i <= UnitCount + 1; ++i) {
            // The tables hold two entries per position: 2i - 1 is the first and 2i the second. For
            // unit 5 the horizontal kick is KickMemory[9] and the vertical one KickMemory[10],
            // while the orbit of either plane is read at entry 9.
            s.x.push_back(OrbitX[2 * i - 1]);
            s.z.push_back(OrbitZ[2 * i - 1]);
            s.h.push_back(KickMemory[2 * i - 1]);
            s.v.push_back(KickMemory[2 * i]);
        }
        return s;
    }
};

// Equal as the graph store keeps them: its files hold reals of 15 significant digits.
bool Same(double a, double b) { return std::fabs(a - b) <= 1e-14 * std::fabs(b) + 1e-22; }
// Counts the positions where the two states disagree by more than the storage rounding. For a kick
// of 1e-4 that tolerance is about 1e-18. The length of a sets the loop, so b must be at least as
// long; two states taken from the same layout satisfy this.
int Differing(const std::vector<double>& a, const std::vector<double>& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) n += !Same(a[i], b[i]);
    return n;
}

// Each test builds a beam line in the global tables, lets a scripted answer operate the dialog
// through Run, and then checks the tables, the graph files and the values handed back. The tables
// are global, so a step that recomputes an orbit or loads a file replaces what the next check
// would read.
class CorrectionDialogTest : public LatticorTest {
protected:
    void SetUp() override {
        LatticorTest::SetUp();
        session_ = std::make_unique<Session>();
        SetScreenSize(1024, 1024);
        ScaleToScreen();
        // mkdtemp replaces the X's in place, so the template has to be a writable string, and dir_
        // can take the name only after the call. A directory of its own keeps the graph files of
        // one test away from those of another.
        std::string tmpl = (fs::temp_directory_path() / "latticor-coco-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        Settings.TempFileStem = dir_ + "/QN123";
    }
    // The session goes first, so that it is gone before the directory with its graph files is
    // deleted.
    void TearDown() override {
        session_.reset();
        fs::remove_all(dir_);
    }

    // cells x (QF, HPU, D, B, HCORR, D, QD, VPU, D, B, VCORR, D) with QF k = -0.8, QD +0.8 m-2 and 2 m sector bends
    // turning the ring once, analysed as a ring; every magnet gets seeded dipole kick errors and the orbit is
    // their closed orbit.
    void SeededRing(int cells) {
        SetNamedBeam(1, 1.0);
        // Each cell holds two bends, so the full turn is shared by 2 * cells magnets. With 6 cells
        // that is 12 bends of 30 degrees, about 0.524 rad each.
        const double angle = 2 * std::acos(-1.0) / (2 * cells);
        for (int c = 0; c < cells; ++c) {
            // AddUnit returns the number of the new unit, which indexes the strength table
            // directly. A cell has 12 units, so the monitors and correctors of cell c (from 0) sit
            // at 12c + 2 (PH), 12c + 5 (CH), 12c + 8 (PV) and 12c + 11 (CV).
            QuadK[AddUnit("QF", "QUADR", 0.5)] = -0.8;
            AddUnit("PH", "HPU", 0);
            AddUnit("D", "DRIFT", 0.5);
            BendAngleX[AddUnit("B", "SBEND", 2.0)] = angle;
            AddUnit("CH", "HCORR", 0);
            AddUnit("D", "DRIFT", 0.5);
            QuadK[AddUnit("QD", "QUADR", 0.5)] = 0.8;
            AddUnit("PV", "VPU", 0);
            AddUnit("D", "DRIFT", 0.5);
            BendAngleX[AddUnit("B", "SBEND", 2.0)] = angle;
            AddUnit("CV", "VCORR", 0);
            AddUnit("D", "DRIFT", 0.5);
        }
        AnalyseRing();
        // A fixed seed gives the same kicks on every run. A draw u becomes 1e-4 * (2u - 1), so
        // 0.75 gives a kick of 5e-5 rad. The correctors are skipped in the loop and get no error
        // kick.
        SeedRandom(23);
        for (int i = 1; i <= UnitCount; ++i)
            if (UnitType[i] == "QUADR" || UnitType[i] == "SBEND") {
                KickMemory[2 * i - 1] = 1e-4 * (2 * UniformRandom() - 1);
                KickMemory[2 * i] = 1e-4 * (2 * UniformRandom() - 1);
            }
        HoldKicksAs(TKickKind::Dipole);
        int status = 0;
        // The kicks must be in place and marked as dipole kicks before the orbit is computed from
        // them. The lists come last because they are built from the finished layout.
        ClosedOrbitFromKicks(status);
        ASSERT_EQ(status, OrbitDone);
        InitPickupCorrectorLists(lists_);
    }

    // Runs the dialog with the answer; returns the modal result.
    int Run(std::function<void(TCor_CO_Dlg&)> answer, int minimum = 1, int maximum = 4, int method = 1) {
        // The answer is registered before the dialog is executed, because ExecCor_CO_Dlg returns
        // only once the dialog has closed.
        session_->AnswerModal<TCor_CO_Dlg>(std::move(answer));
        int result = 0;
        // The limits and the method are passed as members, so a test can look afterwards at what
        // the dialog gave back in min_ and max_.
        min_ = minimum;
        max_ = maximum;
        method_ = method;
        ExecCor_CO_Dlg(nullptr, result, lists_, min_, max_, method_);
        return result;
    }
    // Loads the stored solution with n correctors into the global orbit and kick tables, replacing
    // their contents; n = 0 is the uncorrected state. The remaining arguments just receive values
    // the tests do not need.
    static void RestoreFile(int n, int mode = 1) {
        int status = 0, count = 0, a = 0, b = 0;
        double hw[9];
        bool flag = false;
        LoadTempGraph(status, 300, 300 + n, 0, count, a, b, hw[0], hw[1], hw[2], hw[3], hw[4], hw[5], hw[6], hw[7],
                      hw[8], flag, mode);
        ASSERT_EQ(status, 1) << "file " << 300 + n;
    }
    static bool AnyCorrectionFile() {
        // File 300 holds the uncorrected state and 300 + n the solution with n correctors, so the
        // range runs up to the limit of 103 correctors.
        for (int n = 0; n <= 103; ++n)
            if (fs::exists(TempFileName(300 + n))) return true;
        return false;
    }
    // The statistics part of a row for the orbit of the plane in the tables.
    static std::string Statistics(const PosPairTable& orbit) {
        const int N = UnitCount;
        // The statistics cover units 1 to N and leave out the end position N + 1. The mean is kept
        // in a variable because the rms deviation is taken about it.
        const double mean = PairArrayMean(orbit, 1, N, 1);
        return StrFixed(PairArraySpan(orbit, 1, N, 1), 8, 6) + "______" + StrFixed(mean, 8, 6) + "______" +
               StrFixed(PairArrayRmsDev(orbit, 1, N, 1, mean), 8, 6);
    }

    std::unique_ptr<Session> session_;
    std::string dir_;
    // The lists outlive a single dialog run, so a status set by a test or by the editor still
    // applies when the next dialog opens.
    TPickupCorrectorLists lists_;
    int min_ = 1, max_ = 4, method_ = 1;
};

TEST_F(CorrectionDialogTest, EachRowIsTheClosedOrbitOfItsKicksAndOKKeepsIt) {
    SeededRing(6);
    const State before = State::Take();
    // The text of row 0 is formed now, because the unit-kick loop below overwrites OrbitX.
    const std::string row0 = "   0_______" + Statistics(OrbitX);
    // The orbit at the monitors and the response of each corrector, computed here from unit kicks.
    std::vector<int> monitors, correctors;
    for (int i = 1; i <= UnitCount; ++i) {
        if (UnitType[i] == "HPU") monitors.push_back(i);
        if (UnitType[i] == "HCORR") correctors.push_back(i);
    }
    int best = -1;
    double bestGain = -1, bestKick = 0;
    for (std::size_t k = 0; k < correctors.size(); ++k) {
        // Clearing both planes removes the seeded errors, so the orbit that follows is the pure
        // response to a kick of 1 at this corrector.
        for (int i = 1; i <= UnitCount + 1; ++i) KickMemory[2 * i - 1] = KickMemory[2 * i] = 0;
        KickMemory[2 * correctors[k] - 1] = 1.0;
        int status = 0;
        ClosedOrbitFromKicks(status);
        double dot = 0, norm = 0;
        for (std::size_t m = 0; m < monitors.size(); ++m) {
            // r is the reading at monitor m per unit kick. The closed orbit is linear in the
            // kicks, so a kick t at this corrector adds t * r there.
            const double r = OrbitX[2 * monitors[m] - 1];
            dot += r * before.x[monitors[m] - 1];
            norm += r * r;
        }
        // Fitting x = t * r by least squares gives t = dot / norm and lowers the sum of squares by
        // dot * dot / norm. With r = (1, 2) and x = (2, 4), dot is 10 and norm is 5, so the kick
        // is 2 and the gain 20, the whole of 4 + 16. The corrector with the largest gain is the
        // one expected first.
        if (dot * dot / norm > bestGain) {
            bestGain = dot * dot / norm;
            best = static_cast<int>(k);
            bestKick = dot / norm;
        }
    }
    // The dialog takes its starting state from the tables, so the seeded kicks and the horizontal
    // orbit have to be back before it opens.
    for (int i = 1; i <= UnitCount + 1; ++i) {
        KickMemory[2 * i - 1] = before.h[i - 1];
        KickMemory[2 * i] = before.v[i - 1];
        OrbitX[2 * i - 1] = before.x[i - 1];
    }

    std::vector<std::string> rows;
    std::vector<State> solutions;
    const int result = Run([&](TCor_CO_Dlg& d) {
        // The ring has one horizontal monitor and one horizontal corrector per cell, so 6 cells
        // give 6 of each; 103 is the most correctors the dialog accepts.
        EXPECT_EQ(d.StaticText1->Caption(), "6");
        EXPECT_EQ(d.StaticText2->Caption(), "6");
        EXPECT_EQ(d.StaticText3->Caption(), "103");
        EXPECT_TRUE(d.RadioButton4->Checked()) << "monitors by type";
        Click(*d.ComputeBtn);
        EXPECT_TRUE(session_->Messages().empty());
        EXPECT_TRUE(d.SolutionsReady);
        // Row 0 for the uncorrected orbit, then one row for each number of correctors from 1 to 4.
        ASSERT_EQ(d.ListBox1->Items().Count(), 5);
        EXPECT_EQ(d.ListBox1->ItemIndex(), 4) << "the last row is selected";
        for (int r = 0; r < 5; ++r) rows.push_back(d.ListBox1->Items()[r]);
        SaveWindowPng(d, ScreenshotPath("closed-orbit-correction.png"));
        // Every stored solution: its orbit is the closed orbit of its kicks, and its row describes that orbit.
        for (int n = 1; n <= 4; ++n) {
            SCOPED_TRACE(n);
            RestoreFile(n);
            // The state is saved and the row compared before the orbit is recomputed, since
            // ClosedOrbitFromKicks overwrites the loaded OrbitX.
            solutions.push_back(State::Take());
            EXPECT_EQ(rows[n], StrInt(n, 4) + "_______" + Statistics(OrbitX));
            int status = 0;
            ClosedOrbitFromKicks(status);
            for (int i = 1; i <= UnitCount; ++i)
                ExpectClose(OrbitX[2 * i - 1], solutions.back().x[i - 1], 1e-12, 1e-15, "the same sum again");
            // Corrections are added to the kicks already present, so exactly n horizontal entries
            // differ from the start and the magnets' error kicks stay as they were.
            EXPECT_EQ(Differing(solutions.back().h, before.h), n) << "n correctors in solution n";
            EXPECT_EQ(Differing(solutions.back().v, before.v), 0) << "the other plane is untouched";
        }
        // The loop left a recomputed orbit in the tables. Loading file 4 brings back the last
        // solution, the one the dialog had there after Compute, before another row is chosen.
        RestoreFile(4);
        ClickListItem(*d.ListBox1, 2);
        Click(*d.OKBtn);
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(rows[0], row0);
    // The first pick is the corrector that alone takes most out of the orbit, with its own single-fit kick.
    const int c = correctors[best];
    // The kick is subtracted because it has to cancel the fitted part of the orbit. Unit c is
    // element c - 1 in the saved state.
    ExpectClose(solutions[0].h[c - 1], before.h[c - 1] - bestKick, 1e-10, 1e-16, "one least-squares kick");
    const State after = State::Take();
    // solutions starts at row 1, so row 2 is element 1.
    EXPECT_EQ(after.h, solutions[1].h) << "OK keeps the kicks of row 2";
    EXPECT_EQ(after.x, solutions[1].x);
    EXPECT_FALSE(AnyCorrectionFile()) << "no graph file of the correction is left";
    EXPECT_EQ(min_, 1);
    EXPECT_EQ(max_, 4);
}

TEST_F(CorrectionDialogTest, CancelAndTheCloseBoxRestoreTheUncorrectedState) {
    SeededRing(6);
    const State before = State::Take();
    // The starting state is taken once, before the loop, so the second pass also shows that the
    // first one left nothing changed.
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way == 0 ? "Cancel" : "close box");
        const int result = Run([&](TCor_CO_Dlg& d) {
            Click(*d.ComputeBtn);
            ASSERT_EQ(d.ListBox1->Items().Count(), 3);
            // Compute leaves the solution with the most correctors in the tables, here two.
            // Leaving the dialog therefore has to undo something.
            EXPECT_EQ(Differing(State::Take().h, before.h), 2) << "the tables hold the last solution";
            if (way == 0)
                Click(*d.CancelBtn);
            else
                CloseBox(d);
        }, 1, 2);
        EXPECT_EQ(result, mrCancel);
        const State after = State::Take();
        // The comparison allows for storage rounding, because the graph files keep 15 significant
        // digits.
        EXPECT_EQ(Differing(after.h, before.h), 0);
        EXPECT_EQ(Differing(after.x, before.x), 0);
        EXPECT_FALSE(AnyCorrectionFile());
    }
    // Cancel right after opening: nothing to restore, nothing said.
    EXPECT_EQ(Run([](TCor_CO_Dlg& d) { Click(*d.CancelBtn); }), mrCancel);
    EXPECT_TRUE(session_->Messages().empty());
}

TEST_F(CorrectionDialogTest, BadEntriesAreRefusedInOrderWithTheFocusOnTheField) {
    SeededRing(6);
    struct Case {
        const char *low, *high;
        std::string text;
        int field;  // 1 Edit1, 2 Edit2
    };
    // In the second case both entries are bad and the complaint is about the minimum, which shows
    // that Edit1 is checked first. The last case asks for 7 correctors where the ring has 6.
    const Case cases[] = {
        {"x", "2", "Cannot decipher integer number.\r\nField: Enter min. no. of correctors to be used", 1},
        {"0", "x", "Parameter cannot be negative or zero.", 1},
        {"1", "1.5", "Cannot decipher integer number.\r\nField: Enter max. no. of correctors to be used", 2},
        {"1", "-2", "Parameter cannot be negative or zero.", 2},
        {"1", "7", "Cannot exceed maximum number of correctors.", 2},
    };
    Run([&](TCor_CO_Dlg& d) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            session_->ClearMessages();
            // An answer has to be waiting before the click, because the message box opens inside
            // the Compute handler.
            session_->AnswerMessageBox(IDOK);
            TypeText(*d.Edit1, c.low);
            TypeText(*d.Edit2, c.high);
            Click(*d.ComputeBtn);
            ASSERT_EQ(session_->Messages().size(), 1u);
            EXPECT_EQ(session_->MessageTexts()[0], c.text);
            EXPECT_EQ(d.ActiveControl(), c.field == 1 ? static_cast<TWinControl*>(d.Edit1) : d.Edit2);
            EXPECT_EQ(d.ListBox1->Items().Count(), 1) << "only the uncorrected row";
            EXPECT_FALSE(d.SolutionsReady);
        }
        // A minimum above the corrector count is lowered, and the two are swapped when the maximum is smaller.
        session_->ClearMessages();
        // The 9 is lowered to the 6 correctors present, and 6 is then larger than the maximum of
        // 2, so the two change places: minimum 2, maximum 6.
        TypeText(*d.Edit1, "9");
        TypeText(*d.Edit2, "2");
        Click(*d.ComputeBtn);
        EXPECT_TRUE(session_->Messages().empty());
        EXPECT_EQ(d.Edit1->Text(), "2");
        EXPECT_EQ(d.Edit2->Text(), "6");
        EXPECT_EQ(d.ListBox1->Items().Count(), 6) << "rows 0 and 2 to 6";
        EXPECT_EQ(d.ListBox1->Items()[1].substr(0, 4), "   2");
        // Row 0 cannot be chosen.
        session_->AnswerMessageBox(IDOK);
        // Row 0 is the uncorrected orbit and not a solution, so OK reports it and the modal result
        // stays mrNone, which keeps the dialog open.
        ClickListItem(*d.ListBox1, 0);
        Click(*d.OKBtn);
        EXPECT_EQ(session_->MessageTexts().back(), "Please select a result in the list box.");
        EXPECT_EQ(session_->MessageCaptions().back(), "CANNOT CONTINUE");
        EXPECT_EQ(d.ModalResult(), mrNone);
        // One more corrector, then the list is exhausted; after a change of plane Add needs a new Compute.
        session_->ClearMessages();
        session_->AnswerMessageBox(IDOK);
        // The series already reaches 6 correctors, as many as the plane has, so there is nothing
        // left to add.
        Click(*d.AddBtn);
        EXPECT_EQ(session_->MessageTexts(), std::vector<std::string>{"No more correctors available."});
        Click(*d.RadioButton2, 8, 11);
        // The rows belonged to the horizontal plane, so the change empties the list, and Add then
        // has no series to extend.
        EXPECT_EQ(d.ListBox1->Items().Count(), 0);
        EXPECT_EQ(d.StaticText1->Caption(), "6") << "the vertical monitors";
        session_->AnswerMessageBox(IDOK);
        Click(*d.AddBtn);
        EXPECT_EQ(session_->MessageCaptions().back(), "NO ACTION");
        Click(*d.CancelBtn);
    }, 1, 2);
    EXPECT_FALSE(AnyCorrectionFile());
}

TEST_F(CorrectionDialogTest, AddACorrectorExtendsTheSeries) {
    SeededRing(6);
    Run([&](TCor_CO_Dlg& d) {
        Click(*d.ComputeBtn);
        ASSERT_EQ(d.ListBox1->Items().Count(), 3);
        Click(*d.AddBtn);
        ASSERT_EQ(d.ListBox1->Items().Count(), 4);
        // The added row is selected and the maximum field follows it, from 2 to 3.
        EXPECT_EQ(d.ListBox1->ItemIndex(), 3);
        EXPECT_EQ(d.Edit2->Text(), "3");
        RestoreFile(3);
        const State s = State::Take();
        // Both states are read from graph files, so they carry the same rounding, and the
        // difference is the three corrected kicks.
        RestoreFile(0);
        EXPECT_EQ(Differing(s.h, State::Take().h), 3);
        Click(*d.CancelBtn);
    }, 1, 2);
    EXPECT_EQ(max_, 2) << "Cancel gives nothing back";
}

TEST_F(CorrectionDialogTest, DiscountedCorrectorsAreFittedOnlyOncePicked) {
    SeededRing(6);
    // Corrector 3 holds a bump kick and is "Dis-Use", corrector 5 "Dis-Rem".
    int third = 0, fifth = 0, o = 0;
    // o counts the horizontal correctors in beam order, which is also the index into the status
    // list. In this ring the third is unit 29 and the fifth unit 53.
    for (int i = 1; i <= UnitCount; ++i)
        if (UnitType[i] == "HCORR") {
            ++o;
            if (o == 3) third = i;
            if (o == 5) fifth = i;
        }
    KickMemory[2 * third - 1] = 2e-4;
    KickMemory[2 * fifth - 1] = -1e-4;
    int status = 0;
    // The two new kicks change the closed orbit. Recomputing it keeps orbit and kicks consistent
    // before the dialog takes them as its start.
    ClosedOrbitFromKicks(status);
    lists_.Status('H', PuRole::Corrector, true)[3] = -2;
    lists_.Status('H', PuRole::Corrector, true)[5] = -1;
    const State before = State::Take();
    Run([&](TCor_CO_Dlg& d) {
        Click(*d.ComputeBtn);
        // Six correctors less the Dis-Rem one leave five to pick from, so a maximum of 5 uses
        // every one of them and gives rows 0 to 5.
        ASSERT_EQ(d.ListBox1->Items().Count(), 6);
        for (int n = 2; n <= 5; ++n) {
            SCOPED_TRACE(n);
            RestoreFile(n);
            const State s = State::Take();
            EXPECT_EQ(Differing(s.h, before.h), n) << "a Dis-Use corrector is not fitted before it is picked";
            EXPECT_TRUE(Same(s.h[fifth - 1], before.h[fifth - 1])) << "a Dis-Rem corrector keeps its kick";
        }
        Click(*d.CancelBtn);
    }, 1, 5, 2);
}

TEST_F(CorrectionDialogTest, ALineStopsWhenNoCorrectorIsLeftAndRefusesWithoutMonitors) {
    // HPU, D, HCORR, D, HCORR, HPU, D, HCORR: the last corrector lies behind the last monitor and is dropped; the
    // second sees no monitor at a distance, so it is never picked.
    SetNamedBeam(1, 1.0);
    AddUnit("P1", "HPU", 0);
    AddUnit("D", "DRIFT", 1.0);
    AddUnit("C1", "HCORR", 0);
    AddUnit("D", "DRIFT", 1.0);
    AddUnit("C2", "HCORR", 0);
    AddUnit("P2", "HPU", 0);
    AddUnit("D", "DRIFT", 1.0);
    AddUnit("C3", "HCORR", 0);
    PrepareMatrices();
    WorkingWindow = "line";
    // The trajectory enters 1 mm off axis with no angle, so without kicks it reads 1 mm at both
    // monitors.
    OrbitX[1] = 0.001;
    TrackElements(1, UnitCount + 1, false, false, true, true, true, true, false);
    InitPickupCorrectorLists(lists_);
    Run([&](TCor_CO_Dlg& d) {
        session_->AnswerMessageBox(IDOK);
        Click(*d.ComputeBtn);
        // The response is per unit kick, without the incoming trajectory.
        EXPECT_EQ(ResponseMatrix[1][1], 0.0);
        // The first index is the monitor and the second the corrector. C1 is 1 m of drift ahead of
        // P2, so a unit kick moves the beam there by 1 m; P1 lies before C1 and sees nothing. C2
        // stands directly at P2, and a kick has no effect without a distance to travel.
        EXPECT_DOUBLE_EQ(ResponseMatrix[2][1], 1.0);
        EXPECT_EQ(ResponseMatrix[2][2], 0.0);
        EXPECT_EQ(session_->MessageTexts(), std::vector<std::string>{"No more correctors available."});
        // Two correctors were asked for, but after C1 none is left that acts on a monitor. The row
        // already found stays in the list although SolutionsReady remains false.
        ASSERT_EQ(d.ListBox1->Items().Count(), 2) << "row 0 and the single-corrector row 1";
        EXPECT_FALSE(d.SolutionsReady);
        EXPECT_EQ(d.StaticText2->Caption(), "3") << "the count shown does not change";
        // Row 1: C1 alone, with kick -x / 1 m, flattens the reading at P2.
        RestoreFile(1);
        // The units are C1 = 3, C2 = 5 and P2 = 6. A kick of -0.001 rad over 1 m cancels the 0.001
        // m offset at P2.
        EXPECT_DOUBLE_EQ(KickMemory[2 * 3 - 1], -0.001);
        EXPECT_EQ(KickMemory[2 * 5 - 1], 0.0);
        EXPECT_NEAR(OrbitX[2 * 6 - 1], 0.0, 1e-18);
        Click(*d.CancelBtn);
    }, 1, 2);

    // Every monitor removed: Compute refuses and lists nothing.
    for (int o = 1; o <= 2; ++o) lists_.Status('H', PuRole::Monitor, true)[o] = -3;
    // With every monitor at status -3 there is no orbit to fit, so even the uncorrected row is
    // missing.
    Run([&](TCor_CO_Dlg& d) {
        session_->ClearMessages();
        session_->AnswerMessageBox(IDOK);
        Click(*d.ComputeBtn);
        ASSERT_EQ(session_->Messages().size(), 1u);
        EXPECT_EQ(session_->MessageCaptions()[0], "CANNOT CONTINUE");
        EXPECT_EQ(d.ListBox1->Items().Count(), 0);
        Click(*d.CancelBtn);
    });
    EXPECT_FALSE(AnyCorrectionFile());
}

TEST_F(CorrectionDialogTest, AMeasuredOrbitIsCorrectedAdditivelyInItsPlane) {
    SeededRing(6);
    // The seeded errors and their orbit are wiped, leaving the readings set below as the only
    // data.
    for (int i = 1; i <= UnitCount + 1; ++i) {
        KickMemory[2 * i - 1] = KickMemory[2 * i] = 0;
        OrbitX[2 * i - 1] = OrbitZ[2 * i - 1] = 0;
    }
    // Readings at the horizontal monitors only.
    std::vector<double> measured(UnitCount + 2, 0.0);
    // The readings repeat with period three: m = 1 gives 0.2 mm, m = 2 gives 1.2 mm and m = 3
    // gives -0.8 mm. The mean of 0.2 mm is not zero, so the mean column of the row is tested as
    // well.
    int m = 0;
    for (int i = 1; i <= UnitCount; ++i)
        if (UnitType[i] == "HPU") OrbitX[2 * i - 1] = measured[i] = 1e-3 * (++m % 3 - 1) + 2e-4;
    // This flag tells the dialog that the orbit tables hold monitor readings and not an orbit that
    // follows from the kicks.
    StatusFlags[MonitorOrbitValid] = true;
    Run([&](TCor_CO_Dlg& d) {
        EXPECT_FALSE(d.RadioButton2->Enabled()) << "only the plane of the measurement";
        Click(*d.ComputeBtn);
        ASSERT_EQ(d.ListBox1->Items().Count(), 3);
        const bool h = true;
        const double mean = PickupMean(1, UnitCount, h);
        EXPECT_EQ(d.ListBox1->Items()[2], "   2_______" + StrFixed(PickupSpan(1, UnitCount, h), 8, 6) + "______" +
                                               StrFixed(mean, 8, 6) + "______" +
                                               StrFixed(PickupRmsDev(1, UnitCount, h, mean), 8, 6))
            << "the statistics at the monitors";
        RestoreFile(2);
        // The stored orbit is saved first, then OrbitX is recomputed from the kicks alone. The
        // stored value must be the sum of reading and kick orbit; at units without a monitor the
        // reading is 0.
        const State s = State::Take();
        int status = 0;
        ClosedOrbitFromKicks(status);
        for (int i = 1; i <= UnitCount; ++i)
            ExpectClose(s.x[i - 1], measured[i] + OrbitX[2 * i - 1], 1e-12, 1e-16, "measured plus the kicks' orbit");
        Click(*d.CancelBtn);
    }, 1, 2);
    for (int i = 1; i <= UnitCount; ++i) EXPECT_TRUE(Same(OrbitX[2 * i - 1], measured[i])) << "Cancel brings it back";
}

// ---- The monitor and corrector editor ------------------------------------------------------------------------

TEST_F(CorrectionDialogTest, TheEditorTogglesStatusesAndWritesThemBackOnOK) {
    // Two cells of 12 units put the monitors at units 2 and 14 and the correctors at 5 and 17, the
    // numbers shown in the list lines.
    SeededRing(2);
    lists_.Status('H', PuRole::Corrector, true)[2] = -1;
    int result = 0;
    session_->AnswerModal<TEditPUCR_Dlg>([&](TEditPUCR_Dlg& d) {
        EXPECT_EQ(d.Caption(), "EDIT HORIZONTAL PICKUPS AND CORRECTORS");
        EXPECT_FALSE(d.Label1->Visible()) << "monitors by type";
        ASSERT_EQ(d.ListBox1->Items().Count(), 2);
        ASSERT_EQ(d.ListBox2->Items().Count(), 2);
        EXPECT_EQ(d.ListBox1->Items()[0], "   2___PH___");
        EXPECT_EQ(d.ListBox2->Items()[1], "  17___CH___Dis-Rem");
        struct Step {
            TButton* button;
            TListBox* box;
            int line;
            std::string after;
        };
        // The steps build on each other: Button1 switches between removed and in use, while the
        // other buttons replace whatever status the line has, as in step 4, where a removed
        // monitor becomes SetZero.
        const Step steps[] = {
            {d.Button1, d.ListBox1, 0, "   2___PH___Removed"},
            {d.Button1, d.ListBox1, 0, "   2___PH___"},
            {d.Button1, d.ListBox1, 1, "  14___PH___Removed"},
            {d.Button2, d.ListBox1, 1, "  14___PH___SetZero"},
            {d.Button5, d.ListBox2, 1, "  17___CH___Dis-Use"},
            {d.Button3, d.ListBox2, 0, "   5___CH___Removed"},
            {d.Button4, d.ListBox2, 0, "   5___CH___Dis-Rem"},
        };
        for (const Step& s : steps) {
            // The buttons act on the selected line of their list, so the line is clicked first.
            ClickListItem(*s.box, s.line);
            Click(*s.button);
            EXPECT_EQ(s.box->Items()[s.line], s.after);
        }
        SaveWindowPng(d, ScreenshotPath("pickup-corrector-editor.png"));
        Click(*d.OKBtn);
    });
    ExecEditPUCR_Dlg(nullptr, result, lists_);
    EXPECT_EQ(result, mrOk);
    const TCorrectionInts& mon = lists_.Status('H', PuRole::Monitor, true);
    const TCorrectionInts& cor = lists_.Status('H', PuRole::Corrector, true);
    // The stored codes follow from the last text of each line: 1 is in use (no text), 0 SetZero,
    // -1 Dis-Rem, -2 Dis-Use, and -3 Removed.
    EXPECT_EQ(mon[1], 1);
    EXPECT_EQ(mon[2], 0);
    EXPECT_EQ(cor[1], -1);
    EXPECT_EQ(cor[2], -2);
    EXPECT_EQ(mon[104], 1) << "all entries rewritten";
    // Zero-set monitors and discounted correctors still count; a removed unit would not.
    EXPECT_EQ(lists_.Count('H', PuRole::Monitor, true), 2);
    EXPECT_EQ(lists_.Count('H', PuRole::Corrector, true), 2);

    // Cancel gives nothing back.
    session_->AnswerModal<TEditPUCR_Dlg>([](TEditPUCR_Dlg& d) {
        ClickListItem(*d.ListBox1, 0);
        Click(*d.Button1);
        Click(*d.CancelBtn);
    });
    ExecEditPUCR_Dlg(nullptr, result, lists_);
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(lists_.Status('H', PuRole::Monitor, true)[1], 1);
}

TEST_F(CorrectionDialogTest, TheEditorListsAtMost123UnitsAndRefusesMoreThan103) {
    // 125 monitors in a line of drifts.
    SetNamedBeam(1, 1.0);
    // Monitors and drifts alternate, so monitor k is unit 2k - 1 and the 104th is unit 207.
    for (int k = 0; k < 125; ++k) {
        AddUnit("P", "HPU", 0);
        AddUnit("D", "DRIFT", 0.1);
    }
    InitPickupCorrectorLists(lists_);
    // The lists start with the first 103 monitors in use and the later ones removed, which is why
    // list entry 103, the 104th monitor, opens as Removed.
    EXPECT_EQ(lists_.Count('H', PuRole::Monitor, true), 103);
    int result = 0;
    session_->AnswerModal<TEditPUCR_Dlg>([&](TEditPUCR_Dlg& d) {
        ASSERT_EQ(d.ListBox1->Items().Count(), 123) << "the 124th and 125th have no list entry";
        EXPECT_EQ(d.ListBox1->Items()[103], " 207___P___Removed");
        EXPECT_EQ(d.ListBox1->Items()[102], " 205___P___");
        // Restoring the 104th leaves 104 monitors: refused.
        session_->AnswerMessageBox(IDOK);
        ClickListItem(*d.ListBox1, 103);
        Click(*d.Button1);
        Click(*d.OKBtn);
        EXPECT_EQ(session_->MessageTexts(),
                  std::vector<std::string>{"Too many pickups selected. Max.=  103 Remove pickups."});
        EXPECT_EQ(d.ModalResult(), mrNone) << "the dialog stays open";
        // A zero-set monitor still counts; removing one makes room.
        session_->AnswerMessageBox(IDOK);
        ClickListItem(*d.ListBox1, 0);
        // Setting the first monitor to zero does not lower the count of 104, so OK is refused a
        // second time.
        Click(*d.Button2);
        Click(*d.OKBtn);
        EXPECT_EQ(d.ModalResult(), mrNone);
        EXPECT_EQ(session_->Messages().size(), 2u);
        // The first line is still selected, so Button1 turns it from SetZero to Removed. That
        // leaves 103 monitors and OK is accepted.
        Click(*d.Button1);
        EXPECT_EQ(d.ListBox1->Items()[0], "   1___P___Removed");
        Click(*d.OKBtn);
    });
    ExecEditPUCR_Dlg(nullptr, result, lists_);
    EXPECT_EQ(result, mrOk);
    const TCorrectionInts& mon = lists_.Status('H', PuRole::Monitor, true);
    EXPECT_EQ(mon[1], -3);
    EXPECT_EQ(mon[104], 1);
    EXPECT_EQ(mon[105], -3) << "the later lines stay removed";
    EXPECT_EQ(lists_.Count('H', PuRole::Monitor, true), 103);
    // The search numbers only the monitors still in the lists. With the first one removed the
    // others move up by one, so number 103 is the 104th monitor, at unit 207.
    FindMonitorsAndCorrectors('H', lists_);
    EXPECT_EQ(MonitorCount, 103);
    EXPECT_EQ(MonitorPos[103], 2 * 104 - 1) << "the second to the 104th monitor";
}

}  // namespace
}  // namespace latticor::testing
