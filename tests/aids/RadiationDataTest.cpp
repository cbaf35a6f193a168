// Synchrotron-radiation data of the example FODO ring as an electron ring of 3 GeV: energy loss, partition
// numbers, damping times, energy spread and emittance against the textbook relations, with I5 integrated here
// through the bends; the cases without a value; and the beam state saved and restored around the aid.
#include <cmath>
#include <numbers>
#include <string>

#include "AidsFixtures.h"
#include "aids/RadiationData.h"
#include "core/LatticeFile.h"
#include "optics/ElementMatrices.h"
#include "optics/LatticeProducts.h"
#include "optics/TwissPropagation.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

constexpr double kC = 299792458.0;
constexpr double kCq = 3.832e-13;  // m, 55 hbar c/(32 sqrt 3 m_e c^2)
constexpr double kTotalEnergy = 3.0;  // GeV

class RadiationDataTest : public LatticorTest {
protected:
    // The example ring, an electron beam of 3 GeV total energy, the periodic Twiss functions and dispersion.
    void LoadElectronRing() {
        int status = -1;
        ReadLatticeFile(std::string(LATTICOR_TEST_DATA "/../../examples/fodo-ring.lat"), status, false);
        ASSERT_EQ(status, 0);
        ParticleIndex = 2;
        IonName = "electron";
        ChargeState = -1;
        ChargeSign = -1;
        MassNumber = 1;
        RestMass = ElectronMassGeV;
        const double T = kTotalEnergy - ElectronMassGeV;
        const double gamma = kTotalEnergy / ElectronMassGeV;
        double C = 0;
        for (int i = 1; i <= UnitCount + 1; ++i) {
            KinEnergy[i] = T;
            Momentum[i] = ElectronMassGeV * std::sqrt(gamma * gamma - 1);
            if (i <= UnitCount) C += UnitLength[i];
        }
        UnitLength[UnitCount + 1] = C;
        ElemMatrices(false);
        StoreLatticeProducts(UnitCount);
        WorkingWindow = "ring";
        ClosedRing = true;
        double cx = 0, cz = 0;
        PeriodicTwiss(cx, cz);
        ASSERT_TRUE(PeriodicSolution);
        PropagateTwiss(1, UnitCount, status);
        ASSERT_EQ(status, 1);
    }

    // I2, I3, I4x and I5 of the sector bends (no gradient, no pole-face angles), the Twiss functions and
    // dispersion carried through each bend by its transport matrix and H = gamma D^2 + 2 alpha D D' + beta D'^2
    // integrated by Simpson's rule.
    TRadiationIntegrals BendIntegrals(double& rho) {
        TRadiationIntegrals I;
        const int n = 400;
        for (int i = 1; i <= UnitCount; ++i) {
            if (UnitType[i] != "SBEND") continue;
            const double L = UnitLength[i];
            rho = L / BendAngleX[i];
            const double b0 = BetaX[i], a0 = AlphaX[i], g0 = (1 + a0 * a0) / b0, D0 = DispX[i], Dp0 = DispPrimeX[i];
            auto state = [&](double s, double& H, double& D, double& Dp) {
                const double c = std::cos(s / rho), sn = std::sin(s / rho);
                const double m11 = c, m12 = rho * sn, m21 = -sn / rho, m22 = c;
                const double b = m11 * m11 * b0 - 2 * m11 * m12 * a0 + m12 * m12 * g0;
                const double a = -m11 * m21 * b0 + (m11 * m22 + m12 * m21) * a0 - m12 * m22 * g0;
                D = m11 * D0 + m12 * Dp0 + rho * (1 - c);
                Dp = m21 * D0 + m22 * Dp0 + sn;
                H = ((1 + a * a) / b) * D * D + 2 * a * D * Dp + b * Dp * Dp;
            };
            double i4 = 0, i5 = 0, H, D, Dp;
            for (int k = 0; k <= n; ++k) {
                const double w = (k == 0 || k == n) ? 1 : (k % 2 ? 4 : 2);
                state(k * L / n, H, D, Dp);
                i4 += w * D;
                i5 += w * H;
            }
            state(L, H, D, Dp);
            ExpectClose(D, DispX[i + 1], 1e-9, 1e-12, "the bend carries the dispersion as the optics kernel does");
            ExpectClose(Dp, DispPrimeX[i + 1], 1e-9, 1e-12, "and its slope");
            const double h3 = 1 / std::pow(std::abs(rho), 3);
            I.I2 += L / (rho * rho);
            I.I3 += L * h3;
            I.I4x += i4 * L / (3 * n) / (rho * rho * rho);
            I.I5 += i5 * L / (3 * n) * h3;
            I.I5x = I.I5;
        }
        return I;
    }
};

TEST_F(RadiationDataTest, ElectronRingFollowsTheTextbookRelations) {
    LoadElectronRing();
    double rho = 0;
    const TRadiationIntegrals I = BendIntegrals(rho);
    ExpectClose(I.I2, 2 * std::numbers::pi / rho, 1e-12, 0, "identical bends closing the ring");
    const TRadiationInput in = RadiationInputFromBeam(I);
    const double gamma = kTotalEnergy / ElectronMassGeV;
    const double beta = std::sqrt(1 - 1 / (gamma * gamma));
    ExpectClose(in.RevolutionTime, UnitLength[UnitCount + 1] / (beta * kC), 1e-14, 0, "T0 = C/(beta c)");
    TRadiationData d;
    SynchrotronRadiationData(in, d);
    ASSERT_EQ(d.Status, RadiationDone);

    ExpectClose(d.U0, 88.46 * std::pow(kTotalEnergy, 4) / rho, 1e-4, 0, "U0 = 88.46 E^4/rho keV");
    EXPECT_EQ(d.Jz, 1.0) << "no vertical bending";
    ExpectClose(d.Jx, 1 - I.I4x / I.I2, 1e-15, 0, "Jx");
    ExpectClose(d.Jx + d.Jz + d.Js, 4.0, 1e-14, 0, "Robinson's sum");
    EXPECT_GT(d.Jx, 0.0) << "the ring damps horizontally";
    ExpectClose(d.Tx, 2 * kTotalEnergy * 1e6 * in.RevolutionTime / (d.Jx * d.U0), 1e-12, 0,
                "tau = 2 E T0/(J U0), E the total energy");
    ExpectClose(d.Ts * d.Js, d.Tz * d.Jz, 1e-12, 0, "one damping constant shared");
    ExpectClose(d.EnergySpread * 1e-3, std::sqrt(kCq * gamma * gamma * I.I3 / (d.Js * I.I2)), 1e-4, 0,
                "sigma_E/E in per mille; Cq given to four digits");
    ExpectClose(d.Ex * 1e-6, kCq * gamma * gamma * I.I5 / (d.Jx * I.I2), 1e-4, 0,
                "natural emittance in pi mm mrad; Cq given to four digits");
    ExpectClose(d.DampingX, I.I4x / I.I2, 1e-15, 0, "D~x");

    // Protons of the same total energy radiate (m_e/m_p)^4 as much.
    TRadiationInput protons = in;
    protons.RestMass = ProtonMassGeV;
    protons.ChargeState = 1;
    protons.KinEnergy = kTotalEnergy - ProtonMassGeV;
    TRadiationData p;
    SynchrotronRadiationData(protons, p);
    ExpectClose(p.U0 / d.U0, std::pow(ElectronMassGeV / ProtonMassGeV, 4), 1e-12, 0, "gamma^4 at equal energy");
}

// Without vertical bending the vertical emittance comes from the mean vertical beta.
TEST_F(RadiationDataTest, VerticalEmittanceWithoutVerticalBending) {
    LoadElectronRing();
    double rho = 0;
    const TRadiationInput in = RadiationInputFromBeam(BendIntegrals(rho));
    double bz = 0;
    const double C = UnitLength[UnitCount + 1];
    for (int i = 1; i <= UnitCount; ++i) bz += UnitLength[i] * (BetaZ[i] + BetaZ[i + 1]) / 2;
    ExpectClose(in.MeanBetaZ, bz / C, 2e-2, 0, "trapezoid over the units against the analytic integrals");
    TRadiationData d;
    SynchrotronRadiationData(in, d);
    const double q = kCq * 1e6;  // Cq of the electron in mm mrad per m
    ExpectClose(d.Ez, std::numbers::pi * q * in.MeanBetaZ / C, 1e-3, 0, "pi Cq <beta_z>/C");
}

// 2 GeV electrons in a ring of 300 m and 1 us a turn with the given integrals.
TRadiationInput ElectronInput(const TRadiationIntegrals& integrals) {
    TRadiationInput in;
    in.Integrals = integrals;
    in.MassNumber = 1;
    in.ChargeState = -1;
    in.RestMass = ElectronMassGeV;
    in.KinEnergy = 2.0;
    in.RevolutionTime = 1e-6;
    in.RingLength = 300;
    return in;
}

// With bends in both planes each emittance is excited by the share of I5 in its own plane's invariant: a weak
// vertical dog-leg in a horizontal ring gives a vertical emittance in proportion to its own small share.
TEST_F(RadiationDataTest, EachPlanesEmittanceTakesItsOwnShareOfI5) {
    const TRadiationInput in = ElectronInput({0.1, 0.5, 0.08, 0.01, 0.002, 0.0021, 0.002, 0.0001});
    TRadiationData d;
    SynchrotronRadiationData(in, d);
    ASSERT_EQ(d.Status, RadiationDone);
    const TRadiationIntegrals& I = in.Integrals;
    ExpectClose(d.Ez / d.Ex, (I.I5z / d.Jz) / (I.I5x / d.Jx), 1e-14, 0, "eps = Cq gamma^2 I5(plane) / (J I2)");
    EXPECT_LT(d.Ez, d.Ex / 10) << "the dog-leg's share is a twentieth of the main bends'";
}

TEST_F(RadiationDataTest, CasesWithoutAValueLeaveTheOutputs) {
    TRadiationInput good = ElectronInput({0.1, 0.5, 0.08, 0.01, 0, 0.002});
    good.MeanBetaX = 10;
    good.MeanBetaZ = 12;
    struct Case {
        TRadiationInput in;
        int status;
    };
    auto with = [&](auto change) {
        TRadiationInput in = good;
        change(in);
        return in;
    };
    const Case cases[] = {
        {with([](TRadiationInput& i) { i.Integrals.I2 = 0; }), RadiationNoBending},
        {with([](TRadiationInput& i) { i.Integrals.I4x = 0.5; }), RadiationNoEquilibrium},
        {with([](TRadiationInput& i) { i.Integrals.I4z = 0.5; }), RadiationNoEquilibrium},
        {with([](TRadiationInput& i) { i.Integrals.I4x = -1.5; }), RadiationNoEquilibrium},
        {with([](TRadiationInput& i) { i.RingLength = 0; }), RadiationZeroLength},
        {with([](TRadiationInput& i) { i.ChargeState = 0; }), RadiationIonUnusable},
        {with([](TRadiationInput& i) { i.RestMass = 0; }), RadiationIonUnusable},
    };
    for (const Case& c : cases) {
        TRadiationData d;
        d.U0 = -5;
        d.Ex = -5;
        SynchrotronRadiationData(c.in, d);
        EXPECT_EQ(d.Status, c.status);
        EXPECT_EQ(d.U0, -5.0) << "outputs stay empty";
        EXPECT_EQ(d.Ex, -5.0);
        EXPECT_FALSE(RadiationStatusMessage(c.status).empty());
    }
    TRadiationData d;
    SynchrotronRadiationData(good, d);
    EXPECT_EQ(d.Status, RadiationDone);
    EXPECT_TRUE(std::isfinite(d.Ez) && d.Ez > 0);
}

TEST_F(RadiationDataTest, BeamStateComesBackAfterTheAid) {
    ParticleIndex = 2;
    IonName = "electron";
    ChargeState = -1;
    ChargeSign = -1;
    NeutronCount = 0;
    MassNumber = 1;
    RestMass = ElectronMassGeV;
    KinEnergy[1] = 2.5;
    Momentum[1] = 2.5005;
    RelGamma = 4893;
    RelBeta = 0.99999;
    RevolutionTime = 1e-6;
    MagRigidity = 8.3;
    ElecRigidity = 2.5e6;
    const TBeamSnapshot saved = SaveBeamState();
    ParticleIndex = 16;
    IonName = "Carbon";
    ChargeState = 6;
    ChargeSign = 1;
    NeutronCount = 6;
    MassNumber = 12;
    RestMass = Carbon12MassGeV;
    KinEnergy[1] = 0.4;
    Momentum[1] = 0.9;
    RelGamma = RelBeta = RevolutionTime = MagRigidity = ElecRigidity = 1.0;
    RestoreBeamState(saved);
    EXPECT_EQ(ParticleIndex, 2);
    EXPECT_EQ(IonName, "electron");
    EXPECT_EQ(ChargeState, -1);
    EXPECT_EQ(ChargeSign, -1);
    EXPECT_EQ(NeutronCount, 0);
    EXPECT_EQ(MassNumber, 1);
    EXPECT_EQ(RestMass, ElectronMassGeV);
    EXPECT_EQ(KinEnergy[1], 2.5);
    EXPECT_EQ(Momentum[1], 2.5005);
    EXPECT_EQ(RelGamma, 4893.0);
    EXPECT_EQ(RelBeta, 0.99999);
    EXPECT_EQ(RevolutionTime, 1e-6);
    EXPECT_EQ(MagRigidity, 8.3);
    EXPECT_EQ(ElecRigidity, 2.5e6);
}

}  // namespace
}  // namespace latticor::testing
