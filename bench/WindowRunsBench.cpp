// Speed of the long runs as a user meets them, on the real windows offscreen with the window tests' starts:
// Run 1 of the minimisation window to the match, 100 turns of distribution tracking with the display on, the
// first ring analysis of a run from the main window's command to the painted ring window, and the opening of a
// long notebook file.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "MatchingFixture.h"
#include "TrackingWindowFixture.h"
#include "analysis/InptRng1.h"
#include "analysis/Wnd_Ring.h"
#include "beamui/ConfirmI.h"
#include "core/LatticeFile.h"
#include "frame/Notebook.h"
#include "matching/DirectSearch.h"
#include "matching/MatchObjective.h"
#include "trackingui/Dlg_NofT.h"

namespace latticor::testing {
namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The fixtures' starts outside a test program.
class MatchingStart : public MatchingWindowTest {
public:
    void TestBody() override {}
    void Begin() { SetUp(); }
    void End() { TearDown(); }
    using MatchingWindowTest::RunOneUntilMatched;
    TMinWnd* OpenMinimisation() {
        ChooseQuadrupoles();
        WeightExitTwiss();
        for (int p : {2, 4, 6, 8}) QuadK[p] *= 1.03;
        RefreshMatchOptics();
        if (!ClickMenu(Item("Mini"))) return nullptr;
        ProcessEvents();
        return MinWnd;
    }
};

class TrackingStart : public TrackingWindowTest {
public:
    void TestBody() override {}
    void Begin() { SetUp(); }
    void End() { TearDown(); }
    using TrackingWindowTest::AddBeam;
    using TrackingWindowTest::OpenFromRing;
    using TrackingWindowTest::Press;
    Session& Answers() { return *session_; }
    bool StartWith(const std::string& file) { return Start(file); }
};

// The direct search that Run 1 runs, without a window: the same cycles from the same start, stopped where the
// window's watcher stops it (at the end of a variable's search once the factor is below 1e-10, or after 14
// variables without change; then the steps are divided by 10 and it goes on).
class TKernelOnly final : public TDirectSearchTrace {
public:
    void Tick(int) override {}
    bool VariableDone(int, int) override {
        const double f = MismatchFactor();
        still_ = f == last_ ? still_ + 1 : 0;
        last_ = f;
        return !(f < 1e-10 || still_ > 13);
    }
    void PassDone(int, double) override {}
    void NewRun() { still_ = 0; }

private:
    double last_ = -1;
    int still_ = 0;
};

// The search steps that the "x 0.1" touch divides.
std::vector<double*> SearchSteps() { return {&StepLength, &StepAngle, &StepGradient, &StepSolenoid, &StepScatterer}; }

double KernelOnlySeconds(int runs, const std::vector<double>& start) {
    for (int p = 2, k = 0; p <= 8; p += 2, ++k) QuadK[p] = start[std::size_t(k)];
    RefreshMatchOptics();
    const auto t0 = Clock::now();
    TKernelOnly trace;
    for (int run = 0; run < runs && MismatchFactor() >= 1e-10; ++run) {
        if (run > 0)
            for (double* s : SearchSteps()) *s *= 0.1;
        trace.NewRun();
        TLatticeMatchObjective objective;
        while (RunDirectCycle(objective, trace) == TDirectCycleEnd::Completed) {
        }
    }
    return Seconds(Clock::now() - t0);
}

// The clock runs from the first press of Run 1 to the last Stop; what follows each Stop (the closing of the
// cycle, the optics pass, the window's one-second display hold and the rescaling) is reported apart.
void MinimisationWindowRun1(benchmark::State& state) {
    double searching = 0, kernel = 0, ending = 0;
    for (auto _ : state) {
        MatchingStart start;
        start.Begin();
        TMinWnd* w = start.OpenMinimisation();
        if (!w) {
            state.SkipWithError("no minimisation window");
            break;
        }
        std::vector<double> k0;
        for (int p : {2, 4, 6, 8}) k0.push_back(QuadK[p]);
        std::vector<double> steps;
        for (double* s : SearchSteps()) steps.push_back(*s);
        double afterStop = 0;
        const auto t0 = Clock::now();
        const int runs = MatchingStart::RunOneUntilMatched(*w, &afterStop);
        const double search = Seconds(Clock::now() - t0) - afterStop;
        state.SetIterationTime(search);
        if (MismatchFactor() >= 1e-10) state.SkipWithError("not matched");
        searching += search;
        ending += afterStop;
        for (std::size_t k = 0; k < steps.size(); ++k) *SearchSteps()[k] = steps[k];
        kernel += KernelOnlySeconds(runs, k0);
        state.counters["runs"] = runs;
        start.End();
    }
    state.counters["kernel_share"] = searching > 0 ? kernel / searching : 0;
    state.counters["after_stop_s"] = benchmark::Counter(ending, benchmark::Counter::kAvgIterations);
}
BENCHMARK(MinimisationWindowRun1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void DistributionWindow100Turns(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        TrackingStart start;
        start.Begin();
        TDistribTranWnd* w = start.OpenFromRing();
        if (!w) {
            state.SkipWithError("no tracking window");
            break;
        }
        start.AddBeam(*w, 10, 10, 2.0, 1.0, 0.0, 3.0);
        if (w->StoredParticles != 1000) state.SkipWithError("not 1000 particles");
        start.Answers().AnswerModal<TNumOfTurn_Dlg>([](TNumOfTurn_Dlg& d) {
            TypeText(*d.Edit1, "100");
            Click(*d.OKBtn);
        });
        state.ResumeTiming();
        TrackingStart::Press(*w, TouchL(6));
        state.PauseTiming();
        if (w->ElementsTracked != 100 * UnitCount) state.SkipWithError("not 100 turns");
        state.counters["particle_steps_per_s"] =
            benchmark::Counter(double(w->ElementsTracked) * w->LiveParticles, benchmark::Counter::kIsRate);
        start.End();
        state.ResumeTiming();
    }
}
BENCHMARK(DistributionWindow100Turns)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The first iteration is the first ring analysis of this process; each iteration starts the program afresh.
void FirstRingAnalysis(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        TrackingStart start;
        start.Begin();
        if (!start.StartWith(std::string(LATTICOR_EXAMPLES "/fodo-ring.lat"))) {
            state.SkipWithError("no program");
            break;
        }
        start.Answers().AnswerModal<TIonConfirmDlg>([](TIonConfirmDlg& d) { Click(*d.ContinueBtn); });
        start.Answers().AnswerModal<TInput_RingDlg1>([](TInput_RingDlg1& d) { Click(*d.OKBtn); });
        state.ResumeTiming();
        const bool ok = ClickMenu(*Main_Window->RingCalc);
        ProcessEvents();
        state.PauseTiming();
        if (!ok || !Ring_Window || !Ring_Window->Visible()) state.SkipWithError("no ring window");
        start.End();
        state.ResumeTiming();
    }
}
BENCHMARK(FirstRingAnalysis)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Opening a notebook file of n short lines (ten and a hundred thousand: 60 and 690 kB) through the notebook's
// File Open, from the answered file dialog to the lines in the editor and the notebook text.
void NotebookOpen(benchmark::State& state) {
    Session session;
    auto notebook = MakeForm<TNotebookWnd>(nullptr);
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("latticor-notebook-bench-" + std::to_string(::getpid()) + ".txt"))
                                 .string();
    {
        std::ofstream out(file, std::ios::binary);
        for (int k = 0; k < state.range(0); ++k) out << k << "\r\n";
    }
    for (auto _ : state) {
        session.AnswerFileDialog(file);
        if (!ClickMenu(*notebook->OpenFile) || NotebookLines.size() != static_cast<std::size_t>(state.range(0)))
            state.SkipWithError("not opened");
    }
    std::filesystem::remove(file);
}
BENCHMARK(NotebookOpen)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A key typed at the end of a notebook of n lines of m characters shown in its window, from the key to the
// notebook text taking it and the editor painted, for the two notebooks at the bound (lines as long as it takes,
// empty lines); the counter "peak MB" is the process's largest resident memory so far (run one shape per process
// to read it for that shape).
void NotebookKey(benchmark::State& state) {
    Session session;
    const auto lines = static_cast<std::size_t>(state.range(0)), length = static_cast<std::size_t>(state.range(1));
    NotebookLines.assign(lines, std::string(length, 'n'));
    auto notebook = MakeForm<TNotebookWnd>(nullptr);
    notebook->Show();
    ProcessEvents();
    notebook->RichEdit1->SetSelStart(notebook->RichEdit1->GetTextLen());
    std::size_t typed = 0;
    for (auto _ : state) {
        PressKey(*notebook->RichEdit1, 'X');
        ProcessEvents();
        ++typed;
    }
    if (NotebookLines.size() != lines || NotebookLines.back().size() != length + typed)
        state.SkipWithError("the key did not reach the notebook text");
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak MB"] = static_cast<double>(usage.ru_maxrss) / 1024;
    notebook.reset();
    NotebookLines.clear();
}
BENCHMARK(NotebookKey)
    ->Args({3816, 16384})
    ->Args({614'000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->UseRealTime();

}  // namespace
}  // namespace latticor::testing

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
