// Off-momentum element matrices: magnetic and electrostatic scaling from the nominal copies, no accumulation
// over calls, single positions, the nominal restore and the failure once the copies are gone.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "BeamFixtures.h"
#include "beam/Kinematics.h"
#include "beam/OffMomentum.h"
#include "core/FileTestSupport.h"
#include "core/TempStore.h"
#include "optics/ElementMatrices.h"

namespace latticor::testing {
namespace {

class OffMomentumTest : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        SetNamedBeam(1, 1.0);
        double E = 1.0, p = 0;
        ParticleKinematics(E, p, true);  // mass number of the beam
        QuadK[AddUnit("Q", "QUADR", 0.5)] = -0.8;
        SextK[AddUnit("S", "SEXTU", 0.3)] = 2.0;
        ThinQuadKL[AddUnit("T", "THINQ", 0)] = 0.2;
        const int m = AddUnit("M", "MPOLE", 0);
        MultipoleOrder[m] = 2;
        MultipoleKnL[m] = -0.15;
        SkewQuadK[AddUnit("K", "SKEWQ", 0.4)] = 0.3;
        SolenoidK[AddUnit("L", "SOLEN", 0.5)] = 0.4;
        EQuadK[AddUnit("E", "EQUAD", 0.5)] = -0.5;
        const int ep = AddUnit("P", "EPOLE", 0);
        MultipoleOrder[ep] = 2;
        EMultipoleKnL[ep] = 0.1;
        AddUnit("D", "DRIFT", 1.0);
        const int dipole = AddUnit("G", "EPOLE", 0.6);
        MultipoleOrder[dipole] = 1;
        EMultipoleKnL[dipole] = 0.05;
        EQuadK[AddUnit("H", "EHELQ", 0.4)] = 0.7;
        // Energies and momentum offsets that differ from unit to unit.
        for (int i = 1; i <= UnitCount + 1; ++i) {
            double Ek = 0.2 + 0.1 * i, pi = 0;
            ParticleKinematics(Ek, pi, true);
            KinEnergy[i] = Ek;
            Momentum[i] = pi;
            MomentumOffset[i] = 1e-4 * i;
        }
        ElemMatrices(false);
        for (int i = 1; i <= UnitCount; ++i) nominal_.push_back(Strengths(i));
        int status = 0;
        SaveNominalStrengths(status);
        ASSERT_EQ(status, OffMomentumDone);
    }
    static std::vector<double> Strengths(int i) {
        return {QuadK[i], SextK[i], ThinQuadKL[i], MultipoleKnL[i], SkewQuadK[i], SolenoidK[i], EQuadK[i],
                EMultipoleKnL[i]};
    }
    // The nominal strengths of position i scaled for a particle of deviation dp against reference r.
    std::vector<double> Scaled(int i, int r, double dp) const {
        const double delta = dp + MomentumOffset[i] - MomentumOffset[r];
        const double gamma = 1 + MassNumber * KinEnergy[i] / RestMass;
        const double beta2 = 1 - 1 / (gamma * gamma);
        std::vector<double> v = nominal_[static_cast<std::size_t>(i - 1)];
        for (int k = 0; k < 6; ++k) v[static_cast<std::size_t>(k)] /= 1 + delta;
        // An electrostatic dipole keeps its strength, the angle of its frame, as a bend keeps its angle.
        const int electric = UnitType[i] == "EPOLE" && MultipoleOrder[i] == 1 ? 7 : 8;
        for (int k = 6; k < electric; ++k) v[static_cast<std::size_t>(k)] /= 1 + (2 - beta2) * delta;
        return v;
    }
    void ExpectStrengths(int i, const std::vector<double>& want, const std::string& what) {
        const std::vector<double> got = Strengths(i);
        for (std::size_t k = 0; k < want.size(); ++k)
            ExpectClose(got[k], want[k], 1e-14, 0, what + " at " + std::to_string(i) + " table " + std::to_string(k));
    }
    std::vector<std::vector<double>> nominal_;
};

TEST_F(OffMomentumTest, StrengthsScaleByMomentumAndCallsDoNotAccumulate) {
    for (int call = 1; call <= 2; ++call) {
        int status = 0;
        OffMomentumMatrices(status, 2, 1e-3);
        ASSERT_EQ(status, OffMomentumDone);
        for (int i = 1; i <= UnitCount; ++i) ExpectStrengths(i, Scaled(i, 2, 1e-3), "call " + std::to_string(call));
    }
    EXPECT_TRUE(boxes_.empty());
    // The matrices belong to the scaled strengths: the thin quadrupole focuses by its scaled kL.
    ExpectClose(R21[3], Scaled(3, 2, 1e-3)[2], 1e-15, 0, "thin lens R21 = kL");
    ExpectClose(R43[3], -Scaled(3, 2, 1e-3)[2], 1e-15, 0, "thin lens R43 = -kL");
    // The electrostatic helical quadrupole's matrix is the helical quadrupole's of its strength scaled by the
    // electric rigidity, as the magnetic one's of that gradient.
    const int h = UnitCount;
    std::array<double, 36> electric;
    for (int k = 0; k < 36; ++k) electric[k] = RTable(k / 6 + 1, k % 6 + 1)[h];
    UnitType[h] = "MHELQ";
    QuadK[h] = Scaled(h, 2, 1e-3)[6];
    ElemMatrix(h, false);
    for (int k = 0; k < 36; ++k)
        EXPECT_EQ(electric[k], RTable(k / 6 + 1, k % 6 + 1)[h]) << "R" << k / 6 + 1 << k % 6 + 1;
    UnitType[h] = "EHELQ";
    QuadK[h] = 0;

    int status = 0;
    OffMomentumMatrices(status, 1, -2e-3);
    for (int i = 1; i <= UnitCount; ++i) ExpectStrengths(i, Scaled(i, 1, -2e-3), "another deviation");
}

TEST_F(OffMomentumTest, ZeroDeviationRebuildsFromTheTablesAsTheyStand) {
    int status = 0;
    OffMomentumMatrices(status, 1, 1e-3);
    ThinQuadKL[3] = 0.25;
    OffMomentumMatrices(status, 1, 0);
    EXPECT_EQ(status, OffMomentumDone);
    EXPECT_EQ(QuadK[1], Scaled(1, 1, 1e-3)[0]) << "a scaled table stays scaled";
    EXPECT_EQ(R21[3], 0.25) << "the matrices follow the tables";
}

TEST_F(OffMomentumTest, SinglePositionLeavesTheOthersNominal) {
    int status = 0;
    OffMomentumMatrices(status, 1, 1e-3);
    status = 42;
    OffMomentumElemMatrix(status, 1, 7, -1e-3);
    EXPECT_EQ(status, 42) << "the status is only set on a failure";
    for (int i = 1; i <= UnitCount; ++i)
        ExpectStrengths(i, i == 7 ? Scaled(7, 1, -1e-3) : nominal_[static_cast<std::size_t>(i - 1)], "single");
    EXPECT_EQ(R21[3], Scaled(3, 1, 1e-3)[2]) << "other matrices are not rebuilt";

    ThinQuadKL[3] = 0.3;
    OffMomentumElemMatrix(status, 1, 3, 0);
    EXPECT_EQ(R21[3], 0.3) << "dp = 0 rebuilds the one matrix from the table as it stands";
}

TEST_F(OffMomentumTest, RestoreAndTheFailureOnceTheCopiesAreErased) {
    int status = 0;
    OffMomentumMatrices(status, 1, 1e-3);
    RestoreNominalMatrices(status, 1);
    EXPECT_EQ(status, OffMomentumDone);
    for (int i = 1; i <= UnitCount; ++i) ExpectStrengths(i, nominal_[static_cast<std::size_t>(i - 1)], "restored");
    EXPECT_EQ(R21[3], 0.2);
    EXPECT_TRUE(std::filesystem::exists(TempFileName(112))) << "mode 1 keeps the copies";

    OffMomentumMatrices(status, 1, 1e-3);
    RestoreNominalMatrices(status, -1);
    EXPECT_EQ(status, OffMomentumDone);
    EXPECT_EQ(QuadK[1], -0.8);
    for (int kind : {109, 110, 111, 112, 114, 115, 132, 133})
        EXPECT_FALSE(std::filesystem::exists(TempFileName(kind))) << "mode -1 erases file " << kind;

    AnswerBoxes(IDOK);
    ThinQuadKL[3] = 0.7;
    OffMomentumMatrices(status, 1, 1e-3);
    EXPECT_EQ(status, OffMomentumUnreadable);
    ASSERT_EQ(boxes_.size(), 1u) << "one message for the failed reload";
    EXPECT_EQ(boxes_[0].caption, "ABORTING");
    EXPECT_EQ(ThinQuadKL[3], 0.7) << "nothing scaled";
    EXPECT_EQ(R21[3], 0.2) << "no matrices computed";
    status = 1;
    OffMomentumElemMatrix(status, 1, 3, 1e-3);
    EXPECT_EQ(status, OffMomentumUnreadable);

    // At the end of a command the matrices are rebuilt even when the copies are gone.
    RestoreNominalMatrices(status, -1);
    EXPECT_EQ(status, OffMomentumUnreadable);
    EXPECT_EQ(R21[3], 0.7);
}

}  // namespace
}  // namespace latticor::testing
