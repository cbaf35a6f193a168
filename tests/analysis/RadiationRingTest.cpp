// Synchrotron radiation in an electron ring with an RF cavity, as the ring window's user meets it: the choice
// of the equilibrium emittances against the closed forms of the radiation integrals, the radiation table, the
// refusals and the coupled ring's note, and radiation off giving back the ring of before.
#include <ostream>
#include <cmath>
#include <iterator>
#include <numbers>
#include <vector>

#include "AnalysisFixture.h"
#include "aids/RadiationData.h"
#include "aidsui/AidWindows.h"
#include "aidsui/Aid__SRI.h"
#include "analysis/CalcOptionDlgs.h"
#include "analysis/InptRng1.h"
#include "analysis/Wnd_Ring.h"
#include "beam/Kinematics.h"
#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/ShellServices.h"
#include "frame/Wnd_Main.h"
#include "optics/CoupledTestLattice.h"
#include "optics/ElementIntegrals.h"
#include "optics/RadiationIntegrals.h"

namespace latticor::testing {
namespace {

constexpr double ElectronMass = 0.000510998950;  // GeV
constexpr double LightSpeed = 299792458.0;       // m/s
constexpr double Gamma = 3000;
constexpr double CavityVoltage = 500;    // kV, ten times the loss per turn of 48 keV
constexpr double CavityFrequency = 100;  // MHz, a transit factor near 0.96 over 0.5 m

// C_q = 55 hbar c / (32 sqrt 3 m c^2) of the electron [m], from hbar c (CODATA 2018).
double QuantumConstant() {
    constexpr double HbarC = 197.3269804e-18;  // GeV m
    return 55 * HbarC / (32 * std::sqrt(3.0) * ElectronMass);
}

// Everything radiation on and off may touch, at every position, and the three tunes.
struct TRingColumn {
    const char* Name;
    const PosTable* Table;
};
const TRingColumn RingColumns[] = {
    {"RF voltage", &RFVoltage}, {"synchronous phase", &SyncPhase}, {"RF frequency", &RFFrequency},
    {"beta x", &BetaX},         {"alpha x", &AlphaX},             {"beta z", &BetaZ},
    {"alpha z", &AlphaZ},       {"Dx", &DispX},                   {"dDx/ds", &DispPrimeX},
    {"beta long", &BetaLong},   {"alpha long", &AlphaLong},       {"mu long", &MuLong},
    {"emittance x", &EmittanceX}, {"emittance z", &EmittanceZ},   {"emittance long", &EmittanceLong},
    {"dp/p", &MomentumOffset}};

struct TRingState {
    std::vector<std::vector<double>> Columns;
    double Qx = 0, Qz = 0, Qs = 0;
};

TRingState TakeRingState() {
    TRingState s;
    for (const TRingColumn& c : RingColumns) {
        std::vector<double>& v = s.Columns.emplace_back();
        for (int i = 1; i <= UnitCount + 1; ++i) v.push_back((*c.Table)[i]);
    }
    s.Qx = TuneX;
    s.Qz = TuneZ;
    s.Qs = TuneY;
    return s;
}

class RadiationRingTest : public AnalysisTest {
protected:
    void SetUp() override {
        AnalysisTest::SetUp();
        RegisterAidWindows();
        ASSERT_TRUE(Start());
    }

    // An isomagnetic ring for electrons at gamma 3000 with its first drift made an RF cavity: the FODO ring of
    // 32 equal sector bends, or the coupled ring of 24 bends with its skew quadrupoles and solenoid.
    void LoadElectronRing(bool coupled = false, double voltage = CavityVoltage) {
        if (coupled) {
            BuildSkewRing(ReadSkewCase());
            WorkingWindow = "main";
            StatusFlags[LatticePresent] = true;
            for (int k = 1; k <= 39; ++k) StatusFlags[k] = false;
            LatticeChecked = true;
            LatticeCompressed = false;
            TreatedAs = "";
        } else {
            LoadRefCase(ReadRefCase("fodo_sbend"));
        }
        for (int i = 1; i <= UnitCount; ++i)
            if (UnitType[i] == "DRIFT") {
                cavity_ = i;
                break;
            }
        ASSERT_GT(cavity_, 0);
        UnitType[cavity_] = "RFCAV";
        UnitName[cavity_] = "CAV";
        RFVoltage[cavity_] = voltage;
        RFFrequency[cavity_] = CavityFrequency;
        NormalisedDef[cavity_] = false;
        SyncPhase[cavity_] = 0;  // the ring dialog puts the phase where the ring is stable
        CavityMode[cavity_] = 0;
        UnitGroupCode[cavity_] = 0;  // no ramp: the energy gain goes into the momentum offset
        RestMass = ElectronMass;
        ParticleIndex = 2;
        IonName = "electron";
        BeamIonConfirmed = true;
        KinEnergy[1] = (Gamma - 1) * ElectronMass;
        ParticleKinematics(KinEnergy[1], Momentum[1], true);
        ASSERT_NO_FATAL_FAILURE(AfterLatticeChange());
        ASSERT_TRUE(RFPresent);
        for (int i = 1; i <= UnitCount; ++i)
            if (UnitType[i] == "SBEND") rho_ = UnitLength[i] / BendAngleX[i];
    }

    // The ring window, RF on, through the uncoupled or (with a coupling element) the coupled ring dialog.
    void OpenRing(bool rfOn = true) {
        if (CouplingElementsPresent) {
            session_->AnswerModal<TInput_RingDlg2>([](TInput_RingDlg2& d) {
                Pick(*d.RadioGroup2->Buttons(1));
                Click(*d.OKBtn);
            });
        } else {
            session_->AnswerModal<TInput_RingDlg1>([rfOn](TInput_RingDlg1& d) {
                if (!rfOn) Pick(*d.RadioGroup1->Buttons(1));
                Click(*d.OKBtn);
            });
        }
        ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
        ASSERT_NE(Ring_Window, nullptr);
        ASSERT_EQ(RFOn, rfOn);
    }

    // Answers the emittance choice with the equilibrium emittances.
    void AnswerEquilibrium() {
        session_->AnswerModal<TSREm_Dlg>([](TSREm_Dlg& d) {
            EXPECT_EQ(d.RGrp1->ItemIndex(), 0) << "the entered emittances are offered first";
            Pick(*d.RGrp1->Buttons(1));
            Screenshot(d, "emittance_choice_dialog.png");
            Click(*d.OKBtn);
        });
    }

    int cavity_ = 0;
    double rho_ = 0;
};

// Transit factor T = (1 / L) integral of shape(s) cos(k s) ds of the cavity's default field, the sum of the odd
// harmonics cos(m pi s / L) normalised to the DC voltage, at k = omega / v.
double TransitFactor(double L, double k) {
    const auto& A = Settings.DefaultCavityHarmonics;
    double S = 0;
    for (int j = 1; j <= 12; ++j) S += std::sin((2 * j - 1) * std::numbers::pi / 2) * A[j] / (2 * j - 1);
    double T = 0;
    for (int j = 1; j <= 12; ++j) {
        const double a = (2 * j - 1) * std::numbers::pi / L, B = A[j] * (std::numbers::pi / 2) / S;
        T += B * (std::sin((a - k) * L / 2) / (a - k) + std::sin((a + k) * L / 2) / (a + k));
    }
    return T / L;
}

// Above transition the synchronous phase sits on the falling slope of the gain V T sin(phase): the phase at the
// cavity centre lies between pi/2 and 3 pi/2, and the loss per turn U0 = V T sin(phase). The synchrotron tune
// is Q_s = sqrt(h eta e V T |cos phi_s| / (2 pi beta^2 E)) (Wiedemann 9.2) with the one-turn motion thin-lens,
// 1 - cos(2 pi Q_s) = h eta ... to O(Q_s^2); the phase advance takes the sign of R56, negative above
// transition. The periodic longitudinal functions close on themselves over the turn.
void ExpectStableAboveTransition(int cavity, double U0, const char* when) {
    SCOPED_TRACE(when);
    ASSERT_TRUE(LongPeriodicSolution);
    const double gamma = Gamma, beta = std::sqrt(1 - 1 / (gamma * gamma)), v = LightSpeed * beta;
    const double L = UnitLength[cavity], k = 2 * std::numbers::pi * CavityFrequency * 1e6 / v;
    const double centre = SyncPhase[cavity] + k * L / 2, T = TransitFactor(L, k), V = RFVoltage[cavity] * 1e-6;
    EXPECT_LT(std::cos(centre), 0) << "the phase at the cavity centre is " << centre;
    ExpectClose(V * T * std::sin(centre), U0, 1e-3, 1e-9, "the loss made up; the energy sawtooth moves it by 1e-4");
    ASSERT_GT(GammaTransition, 0);
    EXPECT_LT(GammaTransition, 100) << "the ring runs far above transition";
    const double C = UnitLength[UnitCount + 1], h = k * C / (2 * std::numbers::pi);
    const double eta = 1 / (GammaTransition * GammaTransition) - 1 / (gamma * gamma);
    const double E = gamma * ElectronMass;
    const double mu2 = 2 * std::numbers::pi * h * eta * V * T * std::fabs(std::cos(centre)) / (beta * beta * E);
    const double qs = std::acos(1 - mu2 / 2) / (2 * std::numbers::pi);
    EXPECT_LT(TuneY, 0);
    ExpectClose(-TuneY, qs, 2e-3, 0, "thin cavity in a smooth arc; the damping of the turn is 3e-5");
    const int n = UnitCount;
    ExpectClose(BetaLong[n + 1], BetaLong[1], 1e-9, 0, "periodic beta");
    ExpectClose(AlphaLong[n + 1], AlphaLong[1], 0, 1e-8, "periodic alpha, rounding over 128 steps");
}

// A voltage above the loss per turn is kept; one below it is raised by the command and put back by "OFF".
struct TVoltageCase {
    double Voltage;  // kV
    bool Raised;
};
// Printed by its values: its bytes would show the struct's padding, and the test's listed name would change.
inline void PrintTo(const TVoltageCase& c, std::ostream* os) { *os << c.Voltage << " kV" << (c.Raised ? ", raised" : ""); }

class RadiationVoltageTest : public RadiationRingTest, public ::testing::WithParamInterface<TVoltageCase> {};

TEST_P(RadiationVoltageTest, EquilibriumEmittancesOfTheRadiatingRingAndRadiationOffGivesTheRingBack) {
    const TVoltageCase c = GetParam();
    LoadElectronRing(false, c.Voltage);
    OpenRing();
    ExpectStableAboveTransition(cavity_, 0, "without radiation");
    const int n = UnitCount;
    EXPECT_NEAR(MomentumOffset[n + 1], 0, 1e-10) << "the cavity gives no net energy without radiation";
    const TRingState before = TakeRingState();

    // The loss per turn U0 = (2/3) r_e m c^2 gamma^4 I2 against the voltage.
    const double re = 2.8179403262e-15;  // m
    const double U0 = 2.0 / 3.0 * re * ElectronMass * std::pow(Gamma, 4) * 2 * std::numbers::pi / rho_;  // GeV
    if (c.Raised) ASSERT_GT(U0, c.Voltage * 1e-6);
    else ASSERT_LT(U0, 0.2 * c.Voltage * 1e-6);

    // The integrals of the optics the command works on, before radiation.
    double I1 = 0, I2 = 0, I3 = 0, I4x = 0, I4z = 0, I5 = 0;
    RadiationIntegralsBends(I1, I2, I3);
    RadiationIntegralsTwiss(I4x, I4z, I5);
    ExpectClose(I2, 2 * std::numbers::pi / rho_, 1e-9, 0, "isomagnetic ring; the angles are given to 10 digits");
    ExpectClose(I3, I2 / rho_, 1e-12, 0, "isomagnetic ring");
    double meanBetaZ = 0;
    for (int i = 1; i <= n; ++i) meanBetaZ += IntBetaZ(i, true);
    meanBetaZ /= UnitLength[n + 1];
    const double Cq = QuantumConstant();
    ASSERT_NEAR(Cq, 3.832e-13, 0.001e-13);

    AnswerEquilibrium();
    ASSERT_TRUE(Ring_Window->Item("SROn")->Enabled());
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("SROn")));
    EXPECT_EQ(session_->PendingModalAnswers(), 0);
    EXPECT_TRUE(session_->MessageTexts().empty()) << session_->MessageTexts().front();
    ASSERT_TRUE(SynchrotronRadiationOn);
    EXPECT_TRUE(Ring_Window->EquilibriumEmittances);
    EXPECT_EQ(TableId, 26);
    EXPECT_TRUE(Ring_Window->Item("SyncRad")->Enabled());
    ProcessEvents();
    Screenshot(*Ring_Window, "ring_window_table26_radiation.png");

    // The cavity makes up the loss on the stable side.
    if (c.Raised) EXPECT_GT(RFVoltage[cavity_] * 1e-6 * 0.96, U0) << "raised above the loss";
    else EXPECT_EQ(RFVoltage[cavity_], c.Voltage);
    ExpectStableAboveTransition(cavity_, U0, "with radiation");
    EXPECT_NEAR(MomentumOffset[n + 1], 0, 1e-9) << "the loss per turn is made up";
    EXPECT_GT(MomentumOffset[cavity_ + 1], 0) << "the cavity gives ahead what the bends take";

    // eps_x = C_q gamma^2 I5 / (I2 - I4x) [m rad] x 1e6 in mm mrad.
    ExpectClose(EmittanceX[1], 1e6 * Cq * Gamma * Gamma * I5 / (I2 - I4x), 1e-9, 0, "the same integrals");
    ExpectClose(Settings.EntryEmittanceX, EmittanceX[1], 0, 0, "the entry conditions follow");
    // Horizontal bends only: the vertical plane takes the quantum floor pi C_q <beta_z> / C.
    ExpectClose(EmittanceZ[1], 1e6 * std::numbers::pi * Cq * meanBetaZ / UnitLength[n + 1], 1e-9, 0,
                "the same mean beta");
    // sigma_dp from the longitudinal functions of the adjusted RF: gamma sqrt(C_q / (J_E rho)).
    double J1 = 0, J2 = 0, J3 = 0, J4x = 0, J4z = 0, J5 = 0;
    RadiationIntegralsBends(J1, J2, J3);
    RadiationIntegralsTwiss(J4x, J4z, J5);
    const double JE = 2 + (J4x + J4z) / J2;
    ExpectClose(JE, 2 + (I4x + I4z) / I2, 1e-6, 0, "the damping partition hardly moves with the energy sawtooth");
    const double sigmaDp = std::sqrt(1e-6 * EmittanceLong[1] * (1 + AlphaLong[1] * AlphaLong[1]) / BetaLong[1]);
    ExpectClose(sigmaDp, Gamma * std::sqrt(Cq / (JE * rho_)), 1e-6, 0,
                "energy and momentum spread differ by 1 / gamma^2");
    ExpectClose(sigmaDp, 4.0e-4, 0.05, 0, "about 4e-4 at 1.5 GeV and rho 10 m");

    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("SROff")));
    EXPECT_FALSE(SynchrotronRadiationOn);
    EXPECT_FALSE(Ring_Window->EquilibriumEmittances);
    EXPECT_EQ(TableId, 3);
    const TRingState after = TakeRingState();
    for (std::size_t k = 0; k < std::size(RingColumns); ++k)
        for (std::size_t i = 0; i < before.Columns[k].size(); ++i)
            EXPECT_TRUE(IsClose(after.Columns[k][i], before.Columns[k][i], 1e-12, 1e-12))
                << RingColumns[k].Name << " at " << i + 1 << ": " << before.Columns[k][i] << " "
                << after.Columns[k][i];
    EXPECT_NEAR(after.Qx, before.Qx, 1e-12);
    EXPECT_NEAR(after.Qz, before.Qz, 1e-12);
    EXPECT_NEAR(after.Qs, before.Qs, 1e-12);
    EXPECT_FALSE(Ring_Window->Item("SyncRad")->Enabled());
}

// Named by the case: a parameter printed as its bytes would carry the struct's padding into the test's name.
INSTANTIATE_TEST_SUITE_P(Cavity, RadiationVoltageTest,
                         ::testing::Values(TVoltageCase{CavityVoltage, false}, TVoltageCase{40, true}),
                         [](const ::testing::TestParamInfo<TVoltageCase>& i) {
                             return std::string(i.param.Raised ? "VoltageRaised" : "VoltageKept");
                         });

// A ring with RF switched off in the ring dialog, or not closed: the "NO ACTION" box, and nothing changes.
TEST_F(RadiationRingTest, RadiationIsRefusedWithRfOffOrOnAnOpenRing) {
    LoadElectronRing();
    OpenRing(false);
    const double emittance = EmittanceX[1];
    session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("SROn")));
    RFOn = true;
    ClosedRing = false;
    session_->AnswerMessageBox(IDOK);
    Ring_Window->SROn_Click(nullptr);
    ASSERT_EQ(session_->Messages().size(), 2u);
    EXPECT_EQ(session_->Messages()[0].Text,
              "This lattice has a measurable level of synchrotron radiation, \r\nbut there is either no RF cavity "
              "to compensate the energy loss. or the RF is off.\r\nPlease, either provide RF or perform this "
              "calculation as a transfer line.");
    EXPECT_EQ(session_->Messages()[1].Text,
              "This lattice has a measurable level of synchrotron radiation, but it is not a closed ring. \r\n"
              "Please return to the Main Window and perform this calculation as a transfer line.");
    for (const auto& m : session_->Messages()) {
        EXPECT_EQ(m.Caption, "NO ACTION");
        EXPECT_TRUE(m.Flags & MB_ICONERROR);
    }
    EXPECT_FALSE(SynchrotronRadiationOn);
    EXPECT_EQ(RFVoltage[cavity_], CavityVoltage);
    EXPECT_EQ(EmittanceX[1], emittance);
    EXPECT_EQ(TableId, 3);
}

// A coupled ring gets its note instead of the emittance choice, and radiation goes on with the entered
// emittances.
// Equilibrium emittances beyond the limit of every emittance are not taken, as a typed one is not: the ring keeps
// its emittances, and a save of it opens again. A particle a thousand times lighter than the electron at the
// same energy radiates into an equilibrium 1e9 times larger.
TEST_F(RadiationRingTest, EquilibriumEmittancesBeyondTheLimitAreNotTaken) {
    LoadElectronRing();
    OpenRing();
    RestMass = ElectronMass * 1e-3;
    const double ex = EmittanceX[1], ez = EmittanceZ[1], el = EmittanceLong[1];
    const double entryX = Settings.EntryEmittanceX;
    AnswerEquilibrium();
    for (int k = 0; k < 4; ++k) session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("SROn")));
    ASSERT_GE(session_->Messages().size(), 1u);
    EXPECT_EQ(session_->Messages()[0].Text, std::string(EmittanceTooLargeText) +
                                                "\r\nThe emittances are kept as they are.");
    EXPECT_FALSE(Ring_Window->EquilibriumEmittances);
    EXPECT_EQ(EmittanceX[1], ex);
    EXPECT_EQ(EmittanceZ[1], ez);
    EXPECT_EQ(EmittanceLong[1], el);
    EXPECT_EQ(Settings.EntryEmittanceX, entryX);
}

TEST_F(RadiationRingTest, CoupledRingIsNotedAndRadiatesWithTheEnteredEmittances) {
    LoadElectronRing(true);
    ASSERT_TRUE(CouplingElementsPresent);
    OpenRing();
    ASSERT_TRUE(CoupledAnalysis);
    const double ex = EmittanceX[1], ez = EmittanceZ[1], el = EmittanceLong[1];
    session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("SROn")));
    ASSERT_EQ(session_->Messages().size(), 1u);
    EXPECT_EQ(session_->Messages()[0].Caption, "INFORMATION");
    EXPECT_EQ(session_->Messages()[0].Text,
              "Please note that this lattice has coupling and is being treated by the Teng Edwards lattice "
              "parameters.\r\nThe synchrotron radiation data can still be calculated, except for the equlibrium "
              "emittances,\r\nthat require Twiss lattice parameters.");
    EXPECT_TRUE(session_->Messages()[0].Flags & MB_ICONINFORMATION);
    EXPECT_TRUE(SynchrotronRadiationOn);
    EXPECT_FALSE(Ring_Window->EquilibriumEmittances);
    EXPECT_EQ(TableId, 26);
    EXPECT_EQ(EmittanceX[1], ex);
    EXPECT_EQ(EmittanceZ[1], ez);
    EXPECT_EQ(EmittanceLong[1], el);
    EXPECT_NEAR(MomentumOffset[UnitCount + 1], 0, 1e-9) << "the cavity makes up the loss";

    // Radiation off: the coupled ring's own results again, on a table that holds them, never the Twiss table of
    // functions the coupled analysis does not make.
    const double q1 = TuneMode1, q2 = TuneMode2;
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("SROff")));
    EXPECT_FALSE(SynchrotronRadiationOn);
    EXPECT_TRUE(StatusFlags[TengEdwardsValid]);
    EXPECT_FALSE(StatusFlags[TwissValid]);
    EXPECT_NE(TableId, 3);
    // The mode tunes of the ring without the energy loss of the radiation, which moves them by far less.
    EXPECT_NEAR(TuneMode1, q1, 1e-3);
    EXPECT_NEAR(TuneMode2, q2, 1e-3);
}

// After the coupled analysis the radiation data aid opens and shows the ring's normal modes.
TEST_F(RadiationRingTest, CoupledAnalysisOpensTheRadiationDataOfTheModes) {
    LoadElectronRing(true);
    OpenRing();
    ASSERT_TRUE(CoupledAnalysis);
    ASSERT_FALSE(StatusFlags[TwissValid]);
    ASSERT_TRUE(Ring_Window->Item("SynchData")->Enabled());
    TRadiationIntegrals I;
    ASSERT_EQ(RingRadiationIntegrals(I), RadiationDone);
    ASSERT_TRUE(I.Modes);
    TRadiationData d;
    SynchrotronRadiationData(RadiationInputFromBeam(I), d);
    session_->AnswerModal<TSRI_Dlg>([&d](TSRI_Dlg& dlg) {
        Click(*dlg.Button3);
        EXPECT_TRUE(dlg.ModesNote->Visible());
        EXPECT_EQ(dlg.Outputs[16]->Text(), StrFixed(d.Ex, 12, 8));
        EXPECT_EQ(dlg.Outputs[17]->Text(), StrFixed(d.Ez, 12, 8));
        Click(*dlg.OKBtn);
    });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("SynchData")));
}

}  // namespace
}  // namespace latticor::testing
