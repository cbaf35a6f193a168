// The long loops of tracking run again and again as a user repeats them: distribution tracking of 10,000
// particles for 100 turns stopped by the Stop touch during the run and resumed, and a run of Poincare-map turns
// stopped by a right-button press and resumed. The heap in use after the tenth repetition is within 1 % of that
// after the first: a run leaves nothing behind. The test command runs them at a tenth of the size
// (LATTICOR_SOAK=full: the whole size).
#include <cmath>
#include <cstdlib>

#include "TrackingWindowFixture.h"
#include "beam/OffMomentum.h"
#include "core/Globals.h"
#include "platform/Forms.h"
#include "support/TestSupport.h"
#include "tracking/MapTurn.h"
#include "tracking/ReducedLattice.h"
#include "trackingui/Dlg_NofT.h"

namespace latticor::testing {
namespace {

constexpr int Repetitions = 10;

void ExpectSameMemory(std::size_t first, std::size_t last) {
    const double change = (static_cast<double>(last) - static_cast<double>(first)) / static_cast<double>(first);
    EXPECT_LT(std::abs(change), 0.01) << "heap after the first repetition " << first << " bytes, after the tenth "
                                      << last << " bytes";
}

TEST_F(TrackingWindowTest, TrackingStoppedAndResumedTenTimesKeepsItsMemory) {
    const int particles = FullSoak() ? 10000 : 1000;
    const int turns = FullSoak() ? 100 : 10;
    TDistribTranWnd* w = OpenFromRing();
    ASSERT_NE(w, nullptr);
    AddBeam(*w, 10, particles / 100, 2.0, 1.0, 0.0, 3.0);
    ASSERT_EQ(w->StoredParticles, particles);
    Press(*w, TouchL(4));  // SimOff: the run draws nothing per step
    const int n = UnitCount;
    auto runTurns = [&](int count) {
        session_->AnswerModal<TNumOfTurn_Dlg>([count](TNumOfTurn_Dlg& d) {
            TypeText(*d.Edit1, std::to_string(count));
            Click(*d.OKBtn);
        });
        Press(*w, TouchL(6));
    };
    std::size_t first = 0;
    for (int rep = 1; rep <= Repetitions; ++rep) {
        SCOPED_TRACE(rep);
        const long long start = w->ElementsTracked;
        // Stop about halfway: the queued press comes while the run processes its messages between steps.
        QueueUserAction([&] { Click(*w->Touch[TouchU(6)]); }, n * turns / 2);
        runTurns(turns);
        const long long done = w->ElementsTracked - start;
        EXPECT_FALSE(w->Busy);
        EXPECT_GT(done, 0);
        ASSERT_LT(done, static_cast<long long>(n) * turns) << "Stop ended the run before its last turn";
        // Resumed from where it stopped: the turns not yet begun.
        runTurns(turns - static_cast<int>(done / n));
        EXPECT_GE(w->ElementsTracked - start, static_cast<long long>(n) * turns);
        EXPECT_EQ(w->TouchCaption[2 * TouchU(6)], "Run");
        EXPECT_GT(w->LiveParticles, particles / 2);
        // The test's own records of what was drawn are no memory of the program.
        for (TCanvas* c : {&w->Canvas(), &w->Graph->Canvas(), &w->GraphFooter->Canvas(), &w->ObserverBox->Canvas()}) {
            c->ClearDrawLog();
            c->ClearTextLog();
        }
        ProcessEvents();
        EmptyToolkitCaches();
        if (rep == 1) first = HeapInUse();
        if (rep == Repetitions) ExpectSameMemory(first, HeapInUse());
    }
}

TEST_F(TrackingWindowTest, MapRunStoppedByTheRightButtonAndResumedTenTimesKeepsItsMemory) {
    const int particles = FullSoak() ? 1000 : 100;
    const int turns = FullSoak() ? 100 : 20;
    TDistribTranWnd* w = OpenFromRing();
    ASSERT_NE(w, nullptr);
    TMapTurnState s;
    s.MapElement = 1;
    int m = 1;
    BuildReducedLattice(m);
    ASSERT_EQ(m, 1);
    int status = 0;
    SaveNominalStrengths(status);
    ASSERT_EQ(status, OffMomentumDone);
    // A fan of small amplitudes in both planes.
    for (int p = 1; p <= particles; ++p) {
        ParticleX[2 * p - 1] = 1e-5 * (p % 37);
        ParticleX[2 * p] = 0;
        ParticleZ[2 * p - 1] = 1e-5 * (p % 23);
        ParticleZ[2 * p] = 0;
        ParticleInfo[p] = {0.0, 0x00FF00};  // on momentum: the reduced lattice serves every particle
    }
    s.StoredParticles = s.LiveParticles = particles;
    // The map run: a turn at a time, asking before each whether the right button was pressed on the window.
    auto run = [&](int count) {
        int k = 0;
        while (k < count && !Application->RightButtonPressed(*w)) {
            if (TrackMapTurn(s) != MapTurnDone) return -1;
            ++k;
        }
        return k;
    };
    std::size_t first = 0;
    for (int rep = 1; rep <= Repetitions; ++rep) {
        SCOPED_TRACE(rep);
        const int start = s.TurnCount;
        QueueUserAction(
            [&] {
                MouseDown(*w, 10, 10, mbRight);
                MouseUp(*w, 10, 10, mbRight);
            },
            turns / 2);
        const int done = run(turns);
        ASSERT_GT(done, 0);
        ASSERT_LT(done, turns) << "the right button stopped the run";
        ASSERT_EQ(run(turns - done), turns - done) << "resumed to its end";
        EXPECT_EQ(s.TurnCount - start, turns);
        EXPECT_GT(s.LiveParticles, particles / 2);
        ProcessEvents();
        EmptyToolkitCaches();
        if (rep == 1) first = HeapInUse();
        if (rep == Repetitions) ExpectSameMemory(first, HeapInUse());
    }
}

}  // namespace
}  // namespace latticor::testing
