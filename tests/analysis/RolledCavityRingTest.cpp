// Rolled rings with an RF cavity in an arc, as the ring window's user meets them: the coupled analysis closes its
// sigma matrix at fixed momentum, as the uncoupled analysis takes its Twiss functions, against MAD-X's TWISS; it
// goes on with synchrotron radiation, against PTC's normal form with radiation and envelope; the radiation data
// aid gives PTC's mode emittances; the envelopes rest on the periodic sigma matrix and refuse a ring without one.
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <ostream>
#include <string>

#include "AnalysisFixture.h"
#include "aidsui/AidWindows.h"
#include "aidsui/Aid__SRI.h"
#include "analysis/CalcDriver.h"
#include "analysis/InptEnvl.h"
#include "analysis/InptRng1.h"
#include "analysis/Stab_Msg.h"
#include "analysis/Wnd_Ring.h"
#include "core/Globals.h"
#include "core/ParticleCatalogue.h"
#include "core/PhysicalConstants.h"
#include "frame/Wnd_Main.h"
#include "optics/LatticeProducts.h"
#include "optics/MatrixStore.h"
#include "optics/SigmaMatrices.h"

namespace latticor::testing {
namespace {

constexpr int Cells = 16;
constexpr double Circumference = 112.0;  // m, 16 cells of 7 m

// A ring of tests/data/madx/ring_rolled_cavity.madx and what MAD-X 5.09.03 gives for it (madx <
// ring_rolled_cavity.madx): PTC's normal form with radiation and envelope (ptc_create_layout, model=2, method=6,
// nst=10, exact=true; ptc_setswitch, radiation=true, envelope=true, fringe=false, time=true, totalpath=false;
// ptc_twiss, icase=6, no=1, closed_orbit=true, normal=true) with the cavity's voltage moved to a zero-length
// cavity of 0.1 MV at h = 4 at the start, whose synchro-betatron coupling moves the tunes by less than 1e-6:
// EMIT1, EMIT2 and EquilSigma<ij> of its table nonlin; then TWISS with no voltage and the beam's ex, ey set to
// EMIT1, EMIT2: the mode tunes q1, q2, the dispersion dx, dpx, dy, dpy (per PT) and sig11 .. sig44 at the start.
struct TRolledCavityRing {
    const char* Name;
    double K1;        // MAD-X's K1 of the quadrupoles [m^-2]
    int RolledUnit;   // 1 the QF, 5 the QD of the first cell
    double Roll;      // rad, MAD-X's TILT
    int CavityCell;   // the cell whose drift behind its first bend holds the cavity
    double Emit1, Emit2;                    // m
    std::array<double, 15> EquilSigma;      // 11..15, 22..25, 33..35, 44, 45, 55 [m, rad, PT]
    double Q1, Q2;                          // mode tunes at fixed momentum
    std::array<double, 4> Dispersion;       // dx, dpx, dy, dpy per PT
    std::array<double, 10> Sigma;           // sig11, 12, 13, 14, 22, 23, 24, 33, 34, 44 [m^2, m rad, rad^2]
};

const TRolledCavityRing RolledCavityRings[] = {
    {"A: QF rolled by 0.05, cavity in cell 6", 0.7, 1, 0.05, 6, 8.098497934e-08, 3.113905481e-09,
     {1.123292155e-06, 1.964230616e-07, -8.11980754e-09, 2.097123755e-08, 1.431721112e-07, 4.237478203e-08,
      -1.237532425e-09, 3.847713072e-09, 2.504512223e-08, 1.415241883e-08, -2.817684937e-09, -1.470525563e-08,
      1.852066457e-09, 5.026096986e-09, 6.670954912e-08},
     3.46500870766, 3.1670816058,
     {2.14619600681, 0.375430984892, -0.220387046199, 0.0753276676012},
     {8.15980991688e-07, 1.42662952099e-07, 2.3441495129e-08, 1.01847279482e-08, 3.29703191118e-08,
      4.28350208802e-09, 1.96080052073e-09, 1.09106901002e-08, -1.7098039863e-09, 1.47335754926e-09}},
    {"B: QD rolled by -0.03, cavity in cell 11", 0.75, 5, -0.03, 11, 6.584747294e-08, 6.033841061e-10,
     {9.33178631e-07, 1.762183633e-07, -1.10824108e-08, 6.912159282e-10, 1.299672717e-07, 3.967119351e-08,
      -5.170980399e-09, 1.489193947e-09, 2.475857853e-08, 3.46957227e-09, -1.126174292e-09, -3.894295373e-09,
      6.352220529e-10, 1.752683654e-09, 6.729668388e-08},
     3.71717011867, 3.43118712228,
     {1.93121597642, 0.367875147153, -0.0578638813082, 0.0260420682317},
     {6.82165851505e-07, 1.28401555242e-07, -3.5615646377e-09, -2.69364027326e-09, 3.05622221284e-08,
      -3.73826876474e-09, 8.44380059041e-10, 3.24419954787e-09, -1.0247398178e-09, 5.8957342189e-10}},
};

void PrintTo(const TRolledCavityRing& c, std::ostream* os) { *os << c.Name; }

// The rows and columns of the ten entries of the upper triangle, in the order of TRolledCavityRing::Sigma.
constexpr int SigmaRow[10] = {1, 1, 1, 1, 2, 2, 2, 3, 3, 4};
constexpr int SigmaColumn[10] = {1, 2, 3, 4, 2, 3, 4, 3, 4, 4};

// PTC's equilibrium moment (i, j) of x, px, y, py, pt (1..5) from the upper triangle.
double EquilMoment(const TRolledCavityRing& c, int i, int j) {
    if (i > j) std::swap(i, j);
    constexpr int start[6] = {0, 0, 5, 9, 12, 14};  // index of (i, i)
    return c.EquilSigma[static_cast<std::size_t>(start[i] + j - i)];
}

// The sigma matrix of position i [mm2, mm mrad, mrad2].
TMatrix6 SigmaOf(int i) {
    TMatrix6 S;
    LoadSigmaMatrix(i, S);
    return S;
}

// The entries of A and B agree to tol of the geometric mean of their diagonal entries, sqrt(B_rr B_cc).
void ExpectSigmaClose(const TMatrix6& A, const TMatrix6& B, double tol, const std::string& what) {
    for (int k = 0; k < 10; ++k) {
        const int r = SigmaRow[k], c = SigmaColumn[k];
        const double scale = std::sqrt(B(r, r) * B(c, c));
        ExpectClose(A(r, c), B(r, c), 0, tol * scale, what + " " + std::to_string(r) + std::to_string(c));
    }
}

class RolledCavityRingTest : public AnalysisTest, public ::testing::WithParamInterface<TRolledCavityRing> {
protected:
    void SetUp() override {
        AnalysisTest::SetUp();
        RegisterAidWindows();
        ASSERT_TRUE(Start());
    }

    // The ring of c as a user enters it: 16 cells of fodo_sbend with the quadrupoles of c, a 0.1 m cavity of
    // 0.5 MV at h = 72 with MAD-X's lag 0.5 between drifts of 0.2 m, 1 GeV electrons, the energy profile made.
    void LoadRing(const TRolledCavityRing& c) {
        TRefCase ring;
        ring.Energy = 1.0;
        const double angle = 2 * std::numbers::pi / 32, kl = c.K1 * 0.5;
        for (int cell = 1; cell <= Cells; ++cell) {
            ring.Elements.push_back({"QF", "QUADRUPOLE", 0.5, 0, kl, 0, 0});
            ring.Elements.push_back({"D1", "DRIFT", 0.5, 0, 0, 0, 0});
            ring.Elements.push_back({"B", "SBEND", 2.0, angle, 0, 0, 0});
            if (cell == c.CavityCell) {
                ring.Elements.push_back({"D2", "DRIFT", 0.2, 0, 0, 0, 0});
                ring.Elements.push_back({"CAV", "DRIFT", 0.1, 0, 0, 0, 0});
                ring.Elements.push_back({"D2", "DRIFT", 0.2, 0, 0, 0, 0});
            } else {
                ring.Elements.push_back({"D1", "DRIFT", 0.5, 0, 0, 0, 0});
            }
            ring.Elements.push_back({"QD", "QUADRUPOLE", 0.5, 0, -kl, 0, 0});
            ring.Elements.push_back({"D1", "DRIFT", 0.5, 0, 0, 0, 0});
            ring.Elements.push_back({"B", "SBEND", 2.0, angle, 0, 0, 0});
            ring.Elements.push_back({"D1", "DRIFT", 0.5, 0, 0, 0, 0});
        }
        const TSpecies& electron = NamedSpecies(2);
        ring.Mass = electron.RestMass;
        LoadRefCase(ring);
        ParticleIndex = 2;
        IonName = std::string(electron.Name);
        ChargeState = electron.ChargeState;
        ChargeSign = -1;
        RollAngle[c.RolledUnit] = c.Roll;
        for (int i = 1; i <= UnitCount; ++i)
            if (UnitName[i] == "CAV") cavity_ = i;
        ASSERT_GT(cavity_, 0);
        UnitType[cavity_] = "RFCAV";
        RFVoltage[cavity_] = 500;  // kV
        const double gamma = ring.Energy / ring.Mass, beta = std::sqrt(1 - 1 / (gamma * gamma));
        RFFrequency[cavity_] = 72 * beta * latticor::LightSpeed / Circumference * 1e-6;  // MHz
        NormalisedDef[cavity_] = false;
        SyncPhase[cavity_] = std::numbers::pi;  // the ring dialog moves it where the turn gains no energy
        CavityMode[cavity_] = 0;
        UnitGroupCode[cavity_] = 0;
        ASSERT_NO_FATAL_FAILURE(AfterLatticeChange());
        ASSERT_TRUE(RotationPlanesPresent) << "a rolled quadrupole couples the planes";
        ASSERT_TRUE(RFPresent);
    }

    // The ring window through the coupled ring dialog: exact coupling, RF on, the mode emittances [pi mm mrad];
    // a failed analysis goes on from the status dialog.
    void OpenRing(const std::string& ex, const std::string& ez, bool failing = false) {
        session_->AnswerModal<TInput_RingDlg2>([&](TInput_RingDlg2& d) {
            Pick(*d.RadioGroup2->Buttons(1));
            TypeText(*d.Edit11, ex);
            TypeText(*d.Edit12, ez);
            Click(*d.OKBtn);
        });
        if (failing) session_->AnswerModal<TCalcStatus_Dlg>([](TCalcStatus_Dlg& d) { Click(*d.OKBtn); });
        ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
        ASSERT_NE(Ring_Window, nullptr);
        ASSERT_TRUE(RFOn);
        ASSERT_TRUE(CoupledAnalysis);
    }

    int cavity_ = 0;
};

std::string Text(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.10g", v);
    return b;
}

// MAD-X's sigma matrix of c in the program's units [mm2, mm mrad, mrad2].
TMatrix6 MadxSigma(const TRolledCavityRing& c) {
    TMatrix6 S;
    for (int k = 0; k < 10; ++k) S(SigmaRow[k], SigmaColumn[k]) = S(SigmaColumn[k], SigmaRow[k]) = c.Sigma[k] * 1e6;
    return S;
}

// The ring analysis ends with the ring window and nothing to report; its sigma matrix and coupled dispersion are
// MAD-X's at fixed momentum and close on themselves over the turn.
TEST_P(RolledCavityRingTest, RingAnalysisClosesTheSigmaMatrixOfTheRing) {
    const TRolledCavityRing& c = GetParam();
    LoadRing(c);
    OpenRing(Text(c.Emit1 * 1e6), Text(c.Emit2 * 1e6));
    EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>{}) << "no SIGMA MATRIX ABORTED, no WARNING";
    EXPECT_TRUE(StatusFlags[TengEdwardsValid]);
    EXPECT_TRUE(StatusFlags[SigmaValid]);
    EXPECT_TRUE(StatusFlags[LongTwissValid]);
    ASSERT_TRUE(Ring_Window->Item("SigmaTable")->Enabled());
    ASSERT_TRUE(Ring_Window->Item("Envelope")->Enabled());

    // MAD-X prints 12 digits; the program's cavity focuses by R21 = -2e-9 m^-1 where MAD-X's without voltage is a
    // drift, which moves the ellipses by 2e-8.
    ExpectClose(TuneMode1, c.Q1, 0, 2e-9, "mode 1 tune");
    ExpectClose(TuneMode2, c.Q2, 0, 2e-9, "mode 2 tune");
    const int N = UnitCount;
    const TMatrix6 S = SigmaOf(1);
    ExpectSigmaClose(S, MadxSigma(c), 5e-8, "Sigma");
    ExpectSigmaClose(SigmaOf(N + 1), S, 1e-9, "once round");  // 132 products
    // The program's dispersion is per dp/p: MAD-X's per PT times beta.
    const double beta = Momentum[1] / (KinEnergy[1] + RestMass);
    const double* disp[4] = {&DispX[1], &DispPrimeX[1], &DispZ[1], &DispPrimeZ[1]};
    const double* round[4] = {&DispX[N + 1], &DispPrimeX[N + 1], &DispZ[N + 1], &DispPrimeZ[N + 1]};
    for (std::size_t k = 0; k < 4; ++k) {
        ExpectClose(*disp[k], beta * c.Dispersion[k], 0, 2e-8, "dispersion " + std::to_string(k + 1));
        ExpectClose(*round[k], *disp[k], 0, 1e-10, "dispersion once round " + std::to_string(k + 1));
    }
}

// Radiation on: the note of a coupled ring and the radiation table, never "UNFORESEEN ERROR"; the ring's
// recalculation with radiation closes its sigma matrix less the damping of the turn and gives PTC's betatron
// moments; the radiation data aid gives PTC's mode emittances.
TEST_P(RolledCavityRingTest, RadiationGoesOnAndGivesPtcsEquilibrium) {
    const TRolledCavityRing& c = GetParam();
    LoadRing(c);
    OpenRing(Text(c.Emit1 * 1e6), Text(c.Emit2 * 1e6));
    ASSERT_TRUE(session_->Messages().empty());
    session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("SROn")));
    EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>{"INFORMATION"}) << "the coupled ring's note only";
    EXPECT_TRUE(SynchrotronRadiationOn);
    EXPECT_EQ(TableId, 26);
    EXPECT_NEAR(MomentumOffset[UnitCount + 1], 0, 1e-9) << "the cavity makes up the loss";

    // The recalculation the ring window runs, once more, to read what it leaves.
    session_->ClearMessages();
    int status = 0;
    CalcCoupledOptics(status, Ring_Window, true, true, true, true);
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(session_->Messages().empty());
    ASSERT_TRUE(StatusFlags[SigmaValid]);
    EXPECT_TRUE(StatusFlags[TengEdwardsValid]);
    // The cavity scales both planes' blocks by sqrt(p0 / p1): the turn shrinks the ellipses by p0 / p1.
    const int N = UnitCount, k = cavity_;
    const double p0 = Momentum[k] * (1 + MomentumOffset[k]), p1 = Momentum[k + 1] * (1 + MomentumOffset[k + 1]);
    ASSERT_LT(p1 - p0, 1e-5 * p0);
    ASSERT_GT(p1 - p0, 1e-6 * p0) << "the cavity makes up about 9 keV";
    TMatrix6 shrunk = SigmaOf(1);
    for (int r = 1; r <= 4; ++r)
        for (int q = 1; q <= 4; ++q) shrunk(r, q) *= p0 / p1;
    ExpectSigmaClose(SigmaOf(N + 1), shrunk, 1e-9, "once round with radiation");  // 132 products

    // PTC's betatron moments: its equilibrium moments less the dispersive part <u pt> <v pt> / <pt pt>. Its
    // exact model with radiation (the energy sawtooth, the weak cavity) leaves them within 6e-5 of the program's.
    TMatrix6 ptc;
    const double pt2 = EquilMoment(c, 5, 5);
    for (int q = 0; q < 10; ++q) {
        const int r = SigmaRow[q], s = SigmaColumn[q];
        ptc(r, s) = ptc(s, r) = 1e6 * (EquilMoment(c, r, s) - EquilMoment(c, r, 5) * EquilMoment(c, s, 5) / pt2);
    }
    ExpectSigmaClose(SigmaOf(1), ptc, 2e-4, "against PTC");

    // The aid's integrals over the normal modes against PTC's exact normal form: 4.2e-4 on both rings. Its Ex, Ez
    // add the photons' opening angle, 2e-8 pi mm mrad here, which PTC leaves out.
    std::string ex, ez;
    session_->AnswerModal<TSRI_Dlg>([&](TSRI_Dlg& d) {
        Click(*d.Button3);
        EXPECT_TRUE(d.ModesNote->Visible());
        ex = d.Outputs[16]->Text();
        ez = d.Outputs[17]->Text();
        Click(*d.OKBtn);
    });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("SynchData")));
    ExpectClose(std::stod(ex), c.Emit1 * 1e6, 1e-3, 0, "mode 1 emittance against PTC [pi mm mrad]");
    ExpectClose(std::stod(ez), c.Emit2 * 1e6, 1e-3, 0, "mode 2 emittance against PTC [pi mm mrad]");
}

// The envelopes of the analysed ring stand on its periodic sigma matrix, the same as the analysis found.
TEST_P(RolledCavityRingTest, EnvelopesRestOnThePeriodicSigmaMatrix) {
    const TRolledCavityRing& c = GetParam();
    LoadRing(c);
    OpenRing(Text(c.Emit1 * 1e6), Text(c.Emit2 * 1e6));
    const TMatrix6 analysed = SigmaOf(1);
    for (int i = 1; i <= UnitCount + 1; ++i)  // the envelopes compute it again
        for (int r = 1; r <= 4; ++r)
            for (int q = 1; q <= 4; ++q) SigmaTable(r, q)[i] = 0;
    session_->AnswerModal<TEnvelopeDlg>([&](TEnvelopeDlg& d) {
        TypeText(*d.Edit1, Text(c.Emit1 * 1e6));
        TypeText(*d.Edit2, Text(c.Emit2 * 1e6));
        Click(*d.OKBtn);
    });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("Envelope")));
    EXPECT_TRUE(session_->Messages().empty());
    EXPECT_TRUE(StatusFlags[EnvelopesValid]);
    ExpectSigmaClose(SigmaOf(1), analysed, 1e-12, "the envelopes' sigma matrix");  // the same sums
    ExpectSigmaClose(SigmaOf(UnitCount + 1), analysed, 1e-9, "once round");         // 132 products
}

INSTANTIATE_TEST_SUITE_P(MadxRings, RolledCavityRingTest, ::testing::ValuesIn(RolledCavityRings),
                         [](const auto& info) { return std::string(1, info.param.Name[0]); });

// A ring truly unstable: on the integer resonance with K1 = 0.85 (MAD-X's TWISS finds no closed solution; its
// vertical tune is 4.0013 without the roll, which opens the stop band). The analysis says so, and the envelope
// dialog, which needs the periodic sigma matrix, says so too and computes nothing.
TEST_F(RolledCavityRingTest, AnUnstableRingSaysWhyAndHasNoEnvelopes) {
    TRolledCavityRing c = RolledCavityRings[0];
    c.K1 = 0.85;
    LoadRing(c);
    session_->AnswerMessageBoxes({IDOK, IDOK});
    OpenRing("1", "1", true);
    const std::vector<std::string> why = {"TENG-EDWARDS ABORTED", "SIGMA MATRIX ABORTED"};
    EXPECT_EQ(session_->MessageCaptions(), why);
    EXPECT_FALSE(StatusFlags[SigmaValid]);
    EXPECT_FALSE(Ring_Window->Item("Envelope")->Enabled());

    session_->ClearMessages();
    session_->AnswerMessageBox(IDOK);
    session_->AnswerModal<TEnvelopeDlg>([](TEnvelopeDlg& d) { Click(*d.OKBtn); });
    int result = 0;
    ExecEnvelopeDlg(Ring_Window, result);
    EXPECT_EQ(result, mrCancel);
    ASSERT_EQ(session_->MessageCaptions(), std::vector<std::string>{"SIGMA MATRIX ABORTED"});
    EXPECT_EQ(session_->MessageTexts()[0], "Unable to establish the sigma matrix that closes in one turn.\r\nPossibly "
                                           "unstable due to a resoance, and/or non-symplectic.");
    EXPECT_FALSE(StatusFlags[SigmaValid]);
    EXPECT_FALSE(StatusFlags[EnvelopesValid]);
}

}  // namespace
}  // namespace latticor::testing
