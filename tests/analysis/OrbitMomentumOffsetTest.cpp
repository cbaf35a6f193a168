// Orbits where the beam's momentum is offset from the magnets' reference: an entry offset changing neither the
// orbit nor its rebuilt lattice, orbits of dp/p 0 as the limits of their neighbours, and a line rebuilt about
// its trajectory with the tracked particle's optics.
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "AnalysisFixture.h"
#include "OffAxisFixture.h"
#include "OrbitFixture.h"
#include "OrbitSnapshots.h"
#include "analysis/DlgClos2.h"
#include "analysis/DlgClose.h"
#include "analysis/DlgDisCO.h"
#include "analysis/DlgDisTr.h"
#include "analysis/DlgOffA2.h"
#include "analysis/DlgOffAx.h"
#include "analysis/DlgSynPh.h"
#include "analysis/Dlg_Coup.h"
#include "beam/EnergyProfile.h"
#include "beam/GradientBendRings.h"
#include "beam/OffMomentum.h"
#include "beam/OrbitBumps.h"
#include "beam/OrbitClosure.h"
#include "beam/OrbitGeometry.h"
#include "beam/Tracker.h"
#include "beam/UnitInsertion.h"
#include "core/Accessors.h"
#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/OrbitAxis.h"
#include "core/TempStore.h"
#include "core/UnitRow.h"
#include "errorsui/Dlg_Kick.h"
#include "exchange/LoadMadX.h"
#include "optics/Coupling.h"
#include "optics/MatrixStore.h"
#include "optics/OpticsTestSupport.h"
#include "platform/MessageBox.h"
#include "platform/Testing.h"

namespace latticor::testing {
namespace {

// The beam's entry momentum offset against the magnets' reference (MomentumOffset at position 1) on the four roads
// that rebuild a lattice about an orbit. The orbit's dp/p is taken against the magnets' reference at position 1, as
// the closure and the tracked trajectory take it: an offset that the energy profile carries unchanged along the
// lattice changes neither the orbit nor the lattice rebuilt about it, whose reference momentum is the orbit's.
// (Where the rebuild divided the strengths by 1 + dp/p + offset, and but for the ring's off-axis orbits raised the
// reference momentum by the offset too, an offset of 2e-4 at dp/p 2e-3 had moved the example ring's tunes by -2.1e-4
// and -3.9e-4, by -1.1e-4 and -2.2e-4 given by its fields, its beta functions by 5.4e-4, the line's phase advances
// by -2.6e-3 and -2.2e-3 rad and its beta functions by 4.4e-3.)
enum class TOrbitRoad { RingOffAxis, RingDistorted, LineOffAxis, LineDistorted };
struct TEntryOffsetCase {
    const char* Name;
    TOrbitRoad Road;
    bool Fields;  // every unit given by its fields
};
void PrintTo(const TEntryOffsetCase& c, std::ostream* os) { *os << c.Name; }

// The lattice in the tables with its bends and quadrupoles given by their fields, at its nominal energy profile.
void BendsAndQuadrupolesByFields() {
    int status = 0;
    EnergyProfile(status, true);
    for (int i = 1; i <= UnitCount; ++i) {
        const double bend = BendFieldXOf(i), gradient = QuadGradientOf(i);
        NormalisedDef[i] = false;
        BendAngleX[i] = bend;
        QuadK[i] = gradient;
    }
}

// The optics of a lattice rebuilt about an orbit, its reference momentum, and the orbit at the original units.
struct TRebuiltOptics {
    double MuX = 0, MuZ = 0, Momentum = 0;
    std::vector<double> BetaX, BetaZ, DispX, OrbitX;
    static TRebuiltOptics Take() {
        const int n = UnitCount + 1;
        TRebuiltOptics o{latticor::MuX[n], latticor::MuZ[n], latticor::Momentum[1], {}, {}, {}, {}};
        for (int i = 1; i <= n; ++i) {
            o.BetaX.push_back(latticor::BetaX[i]);
            o.BetaZ.push_back(latticor::BetaZ[i]);
            o.DispX.push_back(latticor::DispX[i]);
        }
        const std::vector<int> pos = OriginalPositions();
        for (std::size_t k = 1; k < pos.size(); ++k) o.OrbitX.push_back(latticor::OrbitX[2 * pos[k] - 1]);
        return o;
    }
};

class EntryOffsetTest : public OrbitStatesTest, public ::testing::WithParamInterface<TEntryOffsetCase> {
protected:
    static constexpr double Dp = 2e-3;
    bool Ring() const {
        return GetParam().Road == TOrbitRoad::RingOffAxis || GetParam().Road == TOrbitRoad::RingDistorted;
    }
    TAnalysisWindow& Window() const {
        return Ring() ? static_cast<TAnalysisWindow&>(*Ring_Window) : static_cast<TAnalysisWindow&>(*Line_Window);
    }
    // The example lattice in its window.
    void Open() {
        const auto edit = [this] {
            if (!GetParam().Fields) return;
            BendsAndQuadrupolesByFields();
            AfterLatticeChange();
        };
        if (Ring()) OpenRing(edit);
        else OpenLine(edit);
    }
    // The central lattice in its window again, the beam entering with the offset.
    void Reopen(double offset) {
        Reset(Window());
        ASSERT_TRUE(ClickMenu(*Window().Item("Prior")));
        ProcessEvents();
        ASSERT_EQ(WorkingWindow.view(), "main");
        // As a lattice read with the offset: its energy profile carries it along.
        MomentumOffset[1] = Settings.EntryMomentumOffset = offset;
        int status = 0;
        EnergyProfile(status, true);
        ASSERT_EQ(status, ProfileDone);
        if (Ring()) {
            session_->AnswerModal<TInput_RingDlg1>([](TInput_RingDlg1& d) { Click(*d.OKBtn); });
            ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
        } else {
            session_->AnswerModal<TInput_LineDlg>([](TInput_LineDlg& d) { Click(*d.OKBtn); });
            ASSERT_TRUE(ClickMenu(*Main_Window->LineCalc));
        }
        ASSERT_EQ(MomentumOffset[1], offset);
        ASSERT_EQ(MomentumOffset[UnitCount + 1], offset) << "carried unchanged along the lattice";
    }
    // The road's orbit of dp/p Dp, the distorted ones of a kick of 1e-4 rad at the first quadrupole.
    void MakeOrbit() {
        const TOrbitRoad road = GetParam().Road;
        if (road == TOrbitRoad::RingOffAxis || road == TOrbitRoad::LineOffAxis) {
            MakeOffAxis(Window(), Dp, Ring());
            return;
        }
        MakeDistorted(Window(), Dp, Ring());
    }
};

TEST_P(EntryOffsetTest, AnEntryMomentumOffsetChangesNeitherTheOrbitNorTheLatticeRebuiltAboutIt) {
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_EQ(MomentumOffset[1], 0.0);
    const double central = Momentum[1];
    ASSERT_NO_FATAL_FAILURE(MakeOrbit());
    const TRebuiltOptics without = TRebuiltOptics::Take();
    ASSERT_NO_FATAL_FAILURE(Reopen(2e-4));
    ASSERT_EQ(Momentum[1], central);
    ASSERT_NO_FATAL_FAILURE(MakeOrbit());
    const TRebuiltOptics with = TRebuiltOptics::Take();
    // The same closure or track of the same particle.
    ASSERT_EQ(with.OrbitX.size(), without.OrbitX.size());
    double orbit = 0;
    for (std::size_t i = 0; i < with.OrbitX.size(); ++i)
        orbit = std::max(orbit, std::fabs(with.OrbitX[i] - without.OrbitX[i]));
    EXPECT_LT(orbit, 1e-15) << "the orbit [m]";
    // The rebuilt lattice's reference is the orbit's momentum, 1 + dp/p times the magnets' reference at position 1.
    ExpectClose(with.Momentum, central * (1 + Dp), 1e-15, 0, "the reference momentum with the offset");
    ExpectClose(without.Momentum, central * (1 + Dp), 1e-15, 0, "the reference momentum without it");
    // The same magnets for the same particle: rounding (of the fields' conversions there and back).
    ExpectClose(with.MuX, without.MuX, 0, 1e-12, "mu x");
    ExpectClose(with.MuZ, without.MuZ, 0, 1e-12, "mu z");
    ASSERT_EQ(with.BetaX.size(), without.BetaX.size());
    double beta = 0, disp = 0;  // the largest relative difference of a beta function, and of the dispersion
    for (std::size_t i = 0; i < with.BetaX.size(); ++i) {
        beta = std::max({beta, std::fabs(with.BetaX[i] / without.BetaX[i] - 1),
                         std::fabs(with.BetaZ[i] / without.BetaZ[i] - 1)});
        disp = std::max(disp, std::fabs(with.DispX[i] - without.DispX[i]) / (std::fabs(without.DispX[i]) + 1e-3));
    }
    EXPECT_LT(beta, 1e-12) << "beta functions";
    EXPECT_LT(disp, 1e-11) << "dispersion";
}

INSTANTIATE_TEST_SUITE_P(
    Roads, EntryOffsetTest,
    ::testing::Values(TEntryOffsetCase{"RingOffAxis", TOrbitRoad::RingOffAxis, false},
                      TEntryOffsetCase{"RingOffAxisFields", TOrbitRoad::RingOffAxis, true},
                      TEntryOffsetCase{"RingDistorted", TOrbitRoad::RingDistorted, false},
                      TEntryOffsetCase{"RingDistortedFields", TOrbitRoad::RingDistorted, true},
                      TEntryOffsetCase{"LineOffAxis", TOrbitRoad::LineOffAxis, false},
                      TEntryOffsetCase{"LineOffAxisFields", TOrbitRoad::LineOffAxis, true},
                      TEntryOffsetCase{"LineDistorted", TOrbitRoad::LineDistorted, false},
                      TEntryOffsetCase{"LineDistortedFields", TOrbitRoad::LineDistorted, true}),
    [](const ::testing::TestParamInfo<TEntryOffsetCase>& i) { return std::string(i.param.Name); });

// A lattice whose energy profile offsets the magnets' reference momenta, as the ring window takes it with RF off:
// the example ring (or line) with its first drift a user matrix of the drift's transfer that raises the beam's
// momentum by 1e-3 without ramp, so that the magnets behind it meet the beam 1e-3 above their reference. An orbit
// of dp/p 0 is closed, or a trajectory tracked, through the magnets for those offsets, as one of any other dp/p is:
// the orbits of dp/p 0 and the lattices rebuilt about them are the limits of their neighbours at dp/p -+1e-8. (At
// dp/p 0 the distorted orbits had been closed or tracked through the nominal magnets by their matrices, though the
// lattice rebuilt about them takes the offsets: the ring's orbit 4.8e-7 m from the limit, its phase advances 1.0e-8
// and 4.2e-8 rad; the line's trajectory 1.5e-6 m, its phase advances 2.8e-7 and 1.8e-7 rad. The user matrix leaves
// the beam's dp/p in the tracker as it is and so drives no orbit: the off-axis orbit re-closed by hand at dp/p 0
// lies on the axis either way.)
enum class TDpZeroRoad { RingDistorted, RingManualReclose, LineDistorted };
struct TDpZeroCase {
    const char* Name;
    TDpZeroRoad Road;
    double Orbit;  // the largest difference of the orbit from the limit allowed [m]
};
void PrintTo(const TDpZeroCase& c, std::ostream* os) { *os << c.Name; }

class ProfileOffsetOrbitTest : public OrbitStatesTest, public ::testing::WithParamInterface<TDpZeroCase> {
protected:
    static constexpr double Gain = 1e-3, Near = 1e-8;
    bool Ring() const { return GetParam().Road != TDpZeroRoad::LineDistorted; }
    TAnalysisWindow& Window() const {
        return Ring() ? static_cast<TAnalysisWindow&>(*Ring_Window) : static_cast<TAnalysisWindow&>(*Line_Window);
    }
    void Open() {
        const auto edit = [this] {
            int m = 1;
            while (m <= UnitCount && !(UnitType[m] == "DRIFT")) ++m;
            ASSERT_LE(m, UnitCount);
            const double L = UnitLength[m];
            UnitType[m] = "MATRX";
            UnitName[m] = "GAIN";
            TMatrixSet& s = AuxMatrixSets[1];
            s = TMatrixSet{};
            s.Name = "GAIN";
            s.ShiftS = L;
            s.Matrix[2] = s.Matrix[16] = L;  // R12 and R34 of a drift
            s.MomentumGain = Gain;
            UnitGroupCode[m] = 0;
            AfterLatticeChange();
        };
        if (Ring()) OpenRing(edit);
        else OpenLine(edit);
        ASSERT_EQ(MomentumOffset[1], 0.0);
        ASSERT_NEAR(MomentumOffset[UnitCount + 1], Gain, 1e-15) << "the user matrix raises the beam's momentum";
        ASSERT_TRUE(AnyOffReference(1, 0.0));
    }
    // The road's orbit of dp/p dp: the distorted ones of a kick of 1e-4 rad at the first quadrupole; the ring's
    // off-axis orbit made at dp/p 1e-8 and re-closed by hand at dp.
    void MakeOrbit(double dp) {
        const TDpZeroRoad road = GetParam().Road;
        if (road == TDpZeroRoad::RingManualReclose) {
            session_->AnswerModal<TOffAxisMomDlg>([](TOffAxisMomDlg& d) {
                d.Edit1->SetText(StrSci(Near));
                Click(*d.OKBtn);
            });
            session_->AnswerModal<TOffAxisClosingDlg1>([this, dp](TOffAxisClosingDlg1& d) {
                session_->AnswerModal<TOffAxisClosingDlg2>([dp](TOffAxisClosingDlg2& e) {
                    e.Edit5->SetText(StrSci(dp));
                    Click(*e.RetryBtn);
                });
                Click(*d.Button2);
                EXPECT_EQ(d.MomentumDeviation, dp);
                EXPECT_EQ(d.Label5->Caption(), "Closure good");
                Click(*d.Button3);
            });
            session_->AnswerMessageBox(IDOK);
            ASSERT_TRUE(ClickMenu(*Ring_Window->Item("OffAxisOrbit")));
            ASSERT_EQ(session_->PendingModalAnswers(), 0);
            ASSERT_TRUE(OffAxisOrbitOn);
            ASSERT_EQ(OffAxisOrbits[OffAxisCurrent].DpP, dp);
            return;
        }
        MakeDistorted(Window(), dp, Ring());
    }
};

TEST_P(ProfileOffsetOrbitTest, AnOrbitOfDpP0IsTheLimitOfItsNeighbours) {
    ASSERT_NO_FATAL_FAILURE(Open());
    std::vector<TOrbitOptics> o;
    for (double dp : {-Near, 0.0, Near}) {
        ASSERT_NO_FATAL_FAILURE(MakeOrbit(dp));
        o.push_back(TOrbitOptics::Take());
        Reset(Window());
    }
    // The mean of the neighbours is the limit to their second order, some 1e-16 of themselves; the orbit re-closed
    // by hand from a start of five decimals is closed by the searches to some 1e-11 m.
    const TLimitGap gap = GapFromTheLimit(o);
    EXPECT_LT(gap.Orbit, GetParam().Orbit) << "the orbit [m]";
    EXPECT_LT(std::fabs(gap.MuX), 1e-11) << "mu x";
    EXPECT_LT(std::fabs(gap.MuZ), 1e-11) << "mu z";
}

INSTANTIATE_TEST_SUITE_P(Roads, ProfileOffsetOrbitTest,
                         ::testing::Values(TDpZeroCase{"RingDistorted", TDpZeroRoad::RingDistorted, 1e-12},
                                           TDpZeroCase{"RingManualReclose", TDpZeroRoad::RingManualReclose, 1e-10},
                                           TDpZeroCase{"LineDistorted", TDpZeroRoad::LineDistorted, 1e-12}),
                         [](const ::testing::TestParamInfo<TDpZeroCase>& i) { return std::string(i.param.Name); });

// The line rebuilt about its off-axis trajectory, the beam entering with a momentum offset, has the optics of the
// tracked particle: the entry Twiss functions carried along the central line by the Jacobian of the track (central
// differences), taken into the orbit's frames at both ends, give the rebuilt line's exit beta functions. (The line
// rebuilt for a particle 1 + dp/p + offset times the magnets' reference had them 3.2e-3 and 4.4e-3 off.)
TEST_F(OrbitStatesTest, ALineRebuiltAboutItsTrajectoryHasTheTrackedParticlesOptics) {
    constexpr double dp = 2e-3, offset = 2e-4;
    OpenLine([] { MomentumOffset[1] = Settings.EntryMomentumOffset = offset; });
    ASSERT_EQ(MomentumOffset[1], offset);
    DispX[1] = 1.2;
    DispPrimeX[1] = -0.05;
    MakeOffAxis(*Line_Window, dp, false);
    const int e = UnitCount + 1;
    const double entry[4] = {BetaX[1], AlphaX[1], BetaZ[1], AlphaZ[1]}, exit[2] = {BetaX[e], BetaZ[e]};
    const TOrbitRecord r = OffAxisOrbits[2];
    Reset(*Line_Window);
    const int n = UnitCount + 1;
    int status = 0;
    SaveNominalStrengths(status);
    OffMomentumMatrices(status, 1, dp);
    ASSERT_EQ(status, OffMomentumDone);
    const auto track = [n](const std::array<double, 4>& x) {
        OrbitX[1] = x[0], OrbitX[2] = x[1], OrbitZ[1] = x[2], OrbitZ[2] = x[3];
        OrbitLong[1] = 0, OrbitLong[2] = dp;
        TrackElements(1, n, true, true, true, true, false, false, false, true, true);
        return std::array<double, 4>{OrbitX[2 * n - 1], OrbitX[2 * n], OrbitZ[2 * n - 1], OrbitZ[2 * n]};
    };
    const std::array<double, 4> start = {r.StartX, r.StartXP, r.StartZ, r.StartZP};
    const double h[4] = {1e-7, 1e-8, 1e-7, 1e-8};  // steps of the differences [m, rad]
    double J[4][4];
    for (std::size_t k = 0; k < 4; ++k) {
        std::array<double, 4> up = start, down = start;
        up[k] += h[k], down[k] -= h[k];
        const std::array<double, 4> a = track(up), b = track(down);
        for (std::size_t i = 0; i < 4; ++i) J[i][k] = (a[i] - b[i]) / (2 * h[k]);
    }
    const double t0 = std::atan(start[1]), t1 = std::atan(track(start)[1]);
    RestoreNominalMatrices(status, 1);
    ASSERT_GT(std::fabs(t0), 5e-5);
    ASSERT_GT(std::fabs(t1), 5e-4);
    // The orbit's frame turned by t from the central one about the vertical: x cos t, x' cos^2 t, z, z' cos t of the
    // central coordinates, to first order about the orbit.
    const double x0[2] = {std::cos(t0), std::pow(std::cos(t0), 2)}, x1[2] = {std::cos(t1), std::pow(std::cos(t1), 2)};
    const double z0[2] = {1, std::cos(t0)}, z1[2] = {1, std::cos(t1)};
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b) {
            J[a][b] *= x1[a] / x0[b];
            J[2 + a][2 + b] *= z1[a] / z0[b];
        }
    for (int p = 0; p < 2; ++p) {
        const int k = 2 * p;
        EXPECT_EQ(J[k][2 - k], 0.0) << "an uncoupled line";
        const double b0 = entry[k], a0 = entry[k + 1], m11 = J[k][k], m12 = J[k][k + 1];
        const double b1 = (std::pow(m11 * b0 - m12 * a0, 2) + m12 * m12) / b0;
        // The differences: 1e-10 is seen.
        ExpectClose(exit[p], b1, 1e-9, 0, p == 0 ? "exit beta x" : "exit beta z");
    }
}

}  // namespace
}  // namespace latticor::testing
