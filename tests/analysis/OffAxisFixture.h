// The off-axis and distorted orbits of the ring and line windows as the orbit tests make them: the window's
// dialogs answered, the orbit set and reset, MAD-X files read as users bring them, and the comparisons of a ring's
// off-axis orbits with PTC's and with the tracked turn.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "OrbitFixture.h"
#include "analysis/DlgClose.h"
#include "analysis/DlgDisCO.h"
#include "analysis/DlgDisTr.h"
#include "analysis/DlgOffA2.h"
#include "analysis/DlgOffAx.h"
#include "beam/OffMomentum.h"
#include "beam/OrbitClosure.h"
#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/UnitRow.h"
#include "exchange/LoadMadX.h"
#include "optics/MatrixStore.h"
#include "optics/OpticsTestSupport.h"
#include "platform/Testing.h"

namespace latticor::testing {

class OrbitStatesTest : public OrbitWindowTest {
protected:
    // The example ring with the two dipole kicks of a shifted first quadrupole (1e-4 rad at its entrance and at
    // the unit after it), with exit kicks (5e-5, -5e-5) at N + 1 too if asked, on its distorted orbit.
    void DistortWithShiftedQuadrupoleKicks(bool exitKicks) {
        OpenRing();
        const int n = UnitCount;
        int q = 1;
        while (q <= n && !(UnitType[q] == "QUADR")) ++q;
        ASSERT_LT(q, n);
        for (int i = 1; i <= 2 * (n + 1); ++i) KickMemory[i] = 0;
        KickMemory[2 * q - 1] = KickMemory[2 * (q + 1) - 1] = 1e-4;
        if (exitKicks) {
            KickMemory[2 * (n + 1) - 1] = 5e-5;
            KickMemory[2 * (n + 1)] = -5e-5;
        }
        HoldKicksAs(TKickKind::Dipole);
        session_->AnswerModal<TDistortedCO_Dlg>([](TDistortedCO_Dlg& d) { Click(*d.OKBtn); });
        session_->AnswerModal<TOffAxisClosingDlg1>([](TOffAxisClosingDlg1& d) { Click(*d.Button3); });
        session_->AnswerMessageBox(IDOK);
        ASSERT_TRUE(ClickMenu(*Ring_Window->Item("Distorted")));
        ASSERT_TRUE(DistortedOrbitOn);
    }
    // Answers the momentum dialog with dp and, in the ring, the closing dialog by its continue button; in the
    // line the Twiss input by OK. The closing message is answered.
    void AnswerOffAxis(double dp, bool ring) {
        session_->AnswerModal<TOffAxisMomDlg>([dp](TOffAxisMomDlg& d) {
            d.Edit1->SetText(StrSci(dp));
            Click(*d.OKBtn);
        });
        if (ring)
            session_->AnswerModal<TOffAxisClosingDlg1>([](TOffAxisClosingDlg1& d) {
                EXPECT_EQ(d.Label5->Caption(), "Closure good");
                Click(*d.Button3);
            });
        else session_->AnswerModal<TInput_LineDlg>([](TInput_LineDlg& d) { Click(*d.OKBtn); });
        session_->AnswerMessageBox(IDOK);
    }
    void MakeOffAxis(TAnalysisWindow& w, double dp, bool ring = true) {
        AnswerOffAxis(dp, ring);
        ASSERT_TRUE(ClickMenu(*w.Item("OffAxisOrbit")));
        ASSERT_EQ(session_->PendingModalAnswers(), 0);
        ASSERT_TRUE(OffAxisOrbitOn);
    }
    // The distorted orbit of dp/p dp of a kick of 1e-4 rad at the first quadrupole (and at position alsoAt where
    // given), the only kicks: in the ring its closure good and continued, in the line the kicks taken from its
    // first unit and the Twiss input by OK.
    void MakeDistorted(TAnalysisWindow& w, double dp, bool ring, int alsoAt = 0) {
        const int n = UnitCount;
        int q = 1;
        while (q <= n && !(UnitType[q] == "QUADR")) ++q;
        for (int i = 1; i <= 2 * (n + 1); ++i) KickMemory[i] = 0;
        KickMemory[2 * q - 1] = 1e-4;
        if (alsoAt != 0) KickMemory[2 * alsoAt - 1] = 1e-4;
        MakeDistortedOfKicks(w, dp, ring);
    }
    void Reset(TAnalysisWindow& w) {
        ASSERT_TRUE(ClickMenu(*w.Item("ResetCentral")));
        ASSERT_FALSE(OffAxisOrbitOn);
        ASSERT_FALSE(DistortedOrbitOn);
    }
    // Sets the ring's stored off-axis orbit of the record again.
    void SetStored(int record) {
        session_->AnswerModal<TSelectOffAxisDlg>([record](TSelectOffAxisDlg& d) {
            d.RadioButton[record]->SetChecked(true);
            Click(*d.OKBtn);
        });
        ASSERT_TRUE(ClickMenu(*Ring_Window->Item("SetOffAxis")));
        ASSERT_EQ(OffAxisCurrent, record);
    }
};

// The eigentunes of the one-turn map of the lattice in the tables (the product of its element matrices, the planes
// coupled), each folded into [0, 1/2] and the two in ascending order: the eigenvalues e^(+-i 2 pi q) of a
// symplectic M are those of M + M^-1 = M - J M^T J, twice each 2 cos(2 pi q).
inline std::array<double, 2> EigenTunes() {
    double M[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    for (int p = 1; p <= UnitCount; ++p) {
        double P[4][4];
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                P[r][c] = 0;
                for (int k = 0; k < 4; ++k) P[r][c] += RTable(r + 1, k + 1)[p] * M[k][c];
            }
        std::copy(&P[0][0], &P[0][0] + 16, &M[0][0]);
    }
    return EigenTunesOf(M);
}

// PTC's closed orbit x, z [m] at the ring's start and its eigentunes at dp/p.
struct TPtcCoupledOrbit {
    double dp, q1, q2, x, z;
};
// The folded tunes of PTC's, in ascending order.
inline std::array<double, 2> Folded(double q1, double q2) {
    auto fold = [](double q) { return std::min(q, 1 - q); };
    std::array<double, 2> f{fold(q1), fold(q2)};
    std::sort(f.begin(), f.end());
    return f;
}

// Tolerances of an off-axis orbit against PTC's: of its start x and z [m], and of the tunes at |dp/p| below and
// above 2e-3.
struct TOffAxisTolerances {
    double x, z, tunesNear, tunesFar;
};

class PtcOffAxisTest : public OrbitStatesTest {
protected:
    // Makes the off-axis orbit of each of PTC's cases in the ring window and compares its start and its tunes (the
    // integers qx and qz added to PTC's) with PTC's, then runs more on the case before the reset.
    void ExpectPtcOffAxisOrbits(const std::vector<TPtcCoupledOrbit>& ptc, int qx, int qz, const TOffAxisTolerances& t,
                                const std::function<void(const TPtcCoupledOrbit&)>& more = {}) {
        for (const TPtcCoupledOrbit& c : ptc) {
            SCOPED_TRACE("dp/p " + std::to_string(c.dp));
            ASSERT_NO_FATAL_FAILURE(MakeOffAxis(*Ring_Window, c.dp));
            ExpectClose(OrbitX[1], c.x, 0, t.x, "x");
            ExpectClose(OrbitZ[1], c.z, 0, t.z, "z");
            const double tunes = std::fabs(c.dp) < 2e-3 ? t.tunesNear : t.tunesFar;
            ExpectClose(TuneX - qx, c.q1, 0, tunes, "Qx");
            ExpectClose(TuneZ - qz, c.q2, 0, tunes, "Qz");
            if (more) more(c);
            ASSERT_NO_FATAL_FAILURE(Reset(*Ring_Window));
        }
    }
    // Makes the off-axis orbit of PTC's case c of a coupled ring in the ring window and compares its start and its
    // eigentunes with PTC's: the orbit within `orbit` [m], the eigentunes within tunesNear at |dp/p| below 2e-3,
    // else tunesFar. Gives the eigentunes.
    std::array<double, 2> ExpectPtcCoupledOffAxisOrbit(const TPtcCoupledOrbit& c, double orbit, double tunesNear,
                                                       double tunesFar) {
        MakeOffAxis(*Ring_Window, c.dp);
        if (HasFatalFailure()) return {};
        ExpectClose(OrbitX[1], c.x, 0, orbit, "x");
        ExpectClose(OrbitZ[1], c.z, 0, orbit, "z");
        const std::array<double, 2> e = EigenTunes(), f = Folded(c.q1, c.q2);
        const double tolerance = std::fabs(c.dp) < 2e-3 ? tunesNear : tunesFar;
        ExpectClose(e[0], f[0], 0, tolerance, "first eigentune");
        ExpectClose(e[1], f[1], 0, tolerance, "second eigentune");
        return e;
    }
    // The tracked turn of the central lattice (the off-axis orbit reset) at dp/p dp from start = (x, x', z, z'): its
    // end, and its map about start by central differences of 1e-7 m and 1e-8 rad.
    void TrackedTurn(double dp, const double (&start)[4], double (&end)[4], double (&M)[4][4]) {
        int status = 0;
        SaveNominalStrengths(status);
        OffMomentumMatrices(status, 1, dp);
        ASSERT_EQ(status, OffMomentumDone);
        auto turn = [dp](const double (&v)[4], double (&out)[4]) {
            OrbitX[1] = v[0], OrbitX[2] = v[1], OrbitZ[1] = v[2], OrbitZ[2] = v[3];
            OrbitLong[1] = 0, OrbitLong[2] = dp;
            TrackClosureTurn();
            const int n = UnitCount + 1;
            out[0] = OrbitX[2 * n - 1], out[1] = OrbitX[2 * n], out[2] = OrbitZ[2 * n - 1], out[3] = OrbitZ[2 * n];
        };
        turn(start, end);
        for (int k = 0; k < 4; ++k) {
            const double h = k % 2 == 0 ? 1e-7 : 1e-8;  // [m], [rad]: the map's differences
            double a[4], b[4], fa[4], fb[4];
            std::copy(start, start + 4, a);
            std::copy(start, start + 4, b);
            a[k] += h, b[k] -= h;
            turn(a, fa);
            turn(b, fb);
            for (int r = 0; r < 4; ++r) M[r][k] = (fa[r] - fb[r]) / (2 * h);
        }
        RestoreNominalMatrices(status, 1);
    }
    // Resets the off-axis orbit whose start the tables hold and tracks the central lattice's turn from that start at
    // dp/p dp: the turn ends within endTolerance [m] of where it began, and its eigentunes are those of the rebuilt
    // lattice, e, within near at |dp/p| below 2e-3, else far.
    void ExpectTrackedTurnOfTheOrbit(double dp, const std::array<double, 2>& e, double endTolerance, double near,
                                     double far) {
        const double start[4] = {OrbitX[1], OrbitX[2], OrbitZ[1], OrbitZ[2]};
        ASSERT_NO_FATAL_FAILURE(Reset(*Ring_Window));
        double end[4], M[4][4];
        ASSERT_NO_FATAL_FAILURE(TrackedTurn(dp, start, end, M));
        for (int k = 0; k < 4; ++k)
            ExpectClose(end[k], start[k], 0, endTolerance, "the orbit's turn ends where it began");
        const std::array<double, 2> t = EigenTunesOf(M);
        const double tracked = std::fabs(dp) < 2e-3 ? near : far;
        ExpectClose(t[0], e[0], 0, tracked, "first eigentune of the tracked turn");
        ExpectClose(t[1], e[1], 0, tracked, "second eigentune of the tracked turn");
    }
};

}  // namespace latticor::testing
