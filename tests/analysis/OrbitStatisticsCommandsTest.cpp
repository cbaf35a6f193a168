// The statistics of the ring and line windows' orbits: the frame shown only for machines made, and real machines
// run into the statistical plots of the closed, beta-modulated and corrected orbits.
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <vector>

#include "AnalysisFixture.h"
#include "OrbitFixture.h"
#include "analysis/DlgTrMat.h"
#include "analysis/Dlg_Geom.h"
#include "analysis/InptLine.h"
#include "analysis/InptRng1.h"
#include "analysis/Inpt_Bmp.h"
#include "analysis/MatchEntry.h"
#include "analysis/Wnd_Line.h"
#include "analysis/Wnd_Ring.h"
#include "beamui/ConfirmI.h"
#include "core/DrawingDefaults.h"
#include "core/Globals.h"
#include "core/KickMemoryKind.h"
#include "core/Random.h"
#include "core/TempStore.h"
#include "core/UnitRow.h"
#include "core/WindowRegistry.h"
#include "errors/CalcLat7.h"
#include "errors/StatsRuns.h"
#include "errorsui/Dlg_Kick.h"
#include "errorsui/Dlg_Sta3.h"
#include "errorsui/Dlg_Stat.h"
#include "errorsui/ErrorsWindows.h"
#include "errorsui/Inpt_MCO.h"
#include "errorsui/KickErrorDlgs.h"
#include "errorsui/Plt_Stat.h"
#include "errorsui/Wnd_Kick.h"
#include "frame/NotebookBlocks.h"
#include "frame/Wnd_Main.h"
#include "shell/MainForm.h"

namespace latticor::testing {
namespace {

namespace fs = std::filesystem;

// A statistics library as the ring and line windows see it through the registry: the dialog's result, a run
// that makes a given number of machines, and the window that records what it was given.
struct TFakeStatistics {
    int DialogResult = 1, Machines = 0, Shown = 0, Observation = -1;
    int Runs = 0;
    void Register(const char* code) {
        RegisterLauncher("ExecStatisticsDlg", [this](TComponent*) { return DialogResult; });
        RegisterStatisticsRun(code, [this](TComponent*, TProgressBar* bar, int& observation) {
            ++Runs;
            EXPECT_NE(bar, nullptr);
            observation = 17;
            StatSetCount = Machines;
        });
        RegisterStatisticsWindow(
            [this](TComponent* owner, int observation, char) {
                EXPECT_EQ(owner, Line_Window);
                ++Shown;
                Observation = observation;
            },
            [] { return StatSetCount; });
    }
};

TEST_F(OrbitCommandsTest, StatisticsFrameShowsTheWindowOnlyForMachinesMade) {
    TFakeStatistics fake;
    RegisterErrorsWindows();
    errorsRegistered_ = true;
    fake.Register("ES");
    RegisterStatisticsRun("TS", {});
    OpenLine();
    ASSERT_TRUE(Line_Window->Item("BetaModStats")->Enabled());
    EXPECT_FALSE(Line_Window->Item("TrackStats")->Enabled()) << "no run registered for it";

    fake.Machines = 0;
    ASSERT_TRUE(ClickMenu(*Line_Window->Item("BetaModStats")));
    EXPECT_EQ(fake.Runs, 1);
    EXPECT_EQ(fake.Shown, 0);
    EXPECT_FALSE(StatusFlags[BetaModulationValid]);
    EXPECT_EQ(DisplayCode.view(), "ES");

    fake.Machines = 12;
    ASSERT_TRUE(ClickMenu(*Line_Window->Item("BetaModStats")));
    EXPECT_EQ(fake.Shown, 1);
    EXPECT_EQ(fake.Observation, 0) << "the line's betatron statistics give no observation position";
    EXPECT_TRUE(KickMemoryHolds(TKickKind::Quad));
    EXPECT_TRUE(StatusFlags[BetaModulationValid]);
    EXPECT_FALSE(Line_Window->ProgressPanel->Visible());

    fake.DialogResult = 2;
    ASSERT_TRUE(ClickMenu(*Line_Window->Item("BetaModStats")));
    EXPECT_EQ(fake.Runs, 2) << "cancelled: no run";

    // Result 4: the quadrupole-kick editor; on its return the resume shows the machines made meanwhile.
    fake.DialogResult = 4;
    ASSERT_TRUE(ClickMenu(*Line_Window->Item("BetaModStats")));
    ProcessEvents();
    ASSERT_EQ(WorkingWindow.view(), "kick");
    EXPECT_EQ(Kick_Window->KindTable(), 9);
    ASSERT_TRUE(ClickMenu(*Kick_Window->Prior));
    ProcessEvents();
    EXPECT_EQ(WorkingWindow.view(), "line");
    EXPECT_EQ(fake.Shown, 2);
    EXPECT_EQ(fake.Runs, 3) << "the kick window made the machines by the same run; the resume runs nothing";
}

// The statistics dialog asked to use the kicks already stored, for the given number of machines, globally.
void AnswerStatisticsDialog(Session& session, int machines) {
    session.AnswerModal<TStatisticsDlg>([machines](TStatisticsDlg& d) {
        d.RadioButton2->SetChecked(true);
        TypeText(*d.Edit1, std::to_string(machines));
        Click(*d.OKBtn);
    });
}

// What the statistics plot was handed, read while it is shown, then closed.
struct TShownPlot {
    int Count = 0, Sets = -1, Rejected = -1;
    std::string Kind, Caption;
    void Answer(Session& session, const std::string& screenshot = {}) {
        session.AnswerModal<TStatsWnd>([this, screenshot](TStatsWnd& w) {
            ++Count;
            Kind = w.Kind;
            Caption = w.Caption();
            Sets = StatSetCount;
            Rejected = w.RejectedCount;
            if (!screenshot.empty()) {
                fs::create_directories(LATTICOR_SCREENSHOT_DIR);
                ProcessEvents();
                SaveWindowPng(w, std::string(LATTICOR_SCREENSHOT_DIR) + "/" + screenshot);
            }
            w.Close();
        });
    }
};

TEST_F(OrbitCommandsTest, RingClosedOrbitStatisticsRunRealMachinesIntoTheStatisticalPlots) {
    OpenRing();
    // Random dipole kicks of rms a at every QF, truncated at the cut.
    const double a = 1e-4;
    Settings.RandomDipoleErrors = TRandomDipoleErrors{};
    Settings.RandomDipoleErrors.SeriesName1 = "QF";
    Settings.RandomDipoleErrors.SeriesKickX1 = a;
    Settings.RandomDipoleErrors.SeriesKickZ1 = a;
    HoldKicksAs(TKickKind::Dipole);
    ASSERT_TRUE(Ring_Window->Item("CO_stats")->Enabled());
    SetFixedClockSeed(2718);

    const int n = 12;
    std::vector<std::array<double, 4>> first;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        session_->ClearMessages();
        AnswerStatisticsDialog(*session_, n);
        // The second run's machines replace the kicks the first one left: asked first.
        if (run == 1) session_->AnswerMessageBox(IDYES);
        TShownPlot plot;
        plot.Answer(*session_, run == 0 ? "statistics-ring-closed-orbits.png" : "");
        ASSERT_TRUE(ClickMenu(*Ring_Window->Item("CO_stats")));
        ProcessEvents();
        EXPECT_EQ(session_->MessageCaptions(), run == 0 ? std::vector<std::string>{} : std::vector<std::string>{"DELETE?"});
        EXPECT_EQ(plot.Count, 1);
        EXPECT_EQ(plot.Kind, "CS");
        EXPECT_EQ(plot.Caption, "STATISTICAL PLOTS");
        EXPECT_EQ(plot.Sets, n);
        EXPECT_EQ(plot.Rejected, 0);
        EXPECT_TRUE(KickMemoryHolds(TKickKind::Dipole));
        EXPECT_EQ(DisplayCode.view(), "CO") << "the plot hands the closed-orbit code back";

        // Each machine's horizontal span within twice the largest orbit the truncated kicks can make.
        const double q = TuneX;
        double bound = 0, betaMax = 0;
        for (int i = 1; i <= UnitCount; ++i) betaMax = std::max(betaMax, BetaX[i]);
        for (int j = 1; j <= UnitCount; ++j)
            if (UnitName[j] == "QF") bound += Settings.RandomDipoleErrors.Cut * a * std::sqrt(betaMax * BetaX[j]);
        bound /= 2 * std::fabs(std::sin(std::numbers::pi * q));
        std::vector<std::array<double, 4>> records;
        for (int m = 1; m <= n; ++m) {
            const TStatRecord& r = OrbitStatSets[m];
            records.push_back({r[1], r[2], r[3], r[4]});
            EXPECT_GT(r[1], 0) << m;
            EXPECT_LT(r[1], 2 * bound) << m;
        }
        EXPECT_NE(records.front(), records.back()) << "every machine draws kicks of its own";
        if (run == 0) first = records;
        else EXPECT_EQ(records, first) << "the fixed seed repeats the machines";
    }
    ClearFixedClockSeed();
}

TEST_F(OrbitCommandsTest, LineBetaModulationStatisticsRunRealMachinesIntoTheStatisticalPlots) {
    OpenLine();
    Settings.RandomQuadErrors = TRandomQuadErrors{};
    Settings.RandomQuadErrors.Excitation = 0.01;
    HoldKicksAs(TKickKind::Quad);
    ASSERT_TRUE(Line_Window->Item("BetaModStats")->Enabled());
    SetFixedClockSeed(31415);

    const int n = 10;
    AnswerStatisticsDialog(*session_, n);
    TShownPlot plot;
    plot.Answer(*session_);
    ASSERT_TRUE(ClickMenu(*Line_Window->Item("BetaModStats")));
    ProcessEvents();
    EXPECT_EQ(plot.Count, 1);
    EXPECT_EQ(plot.Kind, "ES");
    EXPECT_EQ(plot.Sets, n);
    EXPECT_TRUE(StatusFlags[BetaModulationValid]);
    for (int m = 1; m <= n; ++m) {
        // Largest |d beta / beta| of 1 % gradient errors: above zero, well below one.
        EXPECT_GT(BetaModStatSets[m][1], 0) << m;
        EXPECT_LT(BetaModStatSets[m][1], 0.5) << m;
    }

    ClearFixedClockSeed();
}

TEST_F(OrbitCommandsTest, CorrectedOrbitStatisticsOfferTheCorrectorsAndResumeWithTheirPlane) {
    OpenRing();
    // Four drifts serve as combined correctors; no monitor type is present, so the quadrupoles are monitors.
    std::vector<int> hvcor;
    for (int i = 1; i <= UnitCount && hvcor.size() < 4; ++i)
        if (UnitType[i] == "DRIFT") {
            UnitType[i] = "HVCOR";
            hvcor.push_back(i);
        }
    ASSERT_EQ(hvcor.size(), 4u);
    int quadrupoles = 0;
    for (int i = 1; i <= UnitCount; ++i) quadrupoles += UnitType[i] == "QUADR";
    ASSERT_TRUE(Ring_Window->Item("COCO_Stats")->Enabled());

    // Prepare the kicks first, vertical plane, three correctors: the set-up goes to the dipole-kick editor.
    session_->AnswerModal<TCor_Stat_Dlg>([&](TCor_Stat_Dlg& d) {
        EXPECT_TRUE(d.RadioButton13->Checked()) << "the correctors by type";
        EXPECT_TRUE(d.RadioButton10->Checked()) << "the monitors on the quadrupoles";
        d.RadioButton1->SetChecked(true);
        Click(*d.RadioButton6, 8, 11);  // on its button
        EXPECT_TRUE(d.RadioButton6->Checked());
        Screenshot(d, "statistics-corrected-orbits-dialog.png");
        EXPECT_EQ(d.Lists.Plane, 'V');
        TypeText(*d.Edit1, "8");
        TypeText(*d.Edit3, "3");
        Click(*d.OKBtn);
    });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("COCO_Stats")));
    ProcessEvents();
    ASSERT_EQ(WorkingWindow.view(), "kick");
    EXPECT_EQ(DisplayCode.view(), "CC");
    EXPECT_EQ(StatsPlane, 'V');
    EXPECT_EQ(EndPosition, 3);
    ASSERT_EQ(CorrectorCount, 4);
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(CorrectorPos[k], hvcor[k - 1]) << k;
    EXPECT_EQ(MonitorCount, quadrupoles);

    // The user's random corrector errors in the editor, then back: the run corrects each machine.
    const double a = 1e-4;
    Settings.RandomDipoleErrors = TRandomDipoleErrors{};
    Settings.RandomDipoleErrors.SeriesName1 = UnitName[hvcor[0]];
    Settings.RandomDipoleErrors.SeriesKickX1 = a;
    Settings.RandomDipoleErrors.SeriesKickZ1 = a;
    HoldKicksAs(TKickKind::Dipole);
    SetFixedClockSeed(99);
    char plotPlane = ' ';
    int sets = 0;
    session_->AnswerModal<TStatsWnd>([&](TStatsWnd& w) {
        plotPlane = w.PlaneChar;
        sets = StatSetCount;
        EXPECT_EQ(w.Kind, "CC");
        w.Close();
    });
    ASSERT_TRUE(ClickMenu(*Kick_Window->Prior));
    ProcessEvents();
    ClearFixedClockSeed();
    EXPECT_EQ(WorkingWindow.view(), "ring");
    EXPECT_GT(sets, 0);
    EXPECT_EQ(plotPlane, 'V');
    EXPECT_EQ(StatsPlane, ',') << "the plane is handed to the plot once";
    EXPECT_EQ(EndPosition, UnitCount);
    EXPECT_EQ(StartPosition, 1);
}

}  // namespace
}  // namespace latticor::testing
