// The synchrotron-radiation aid on the example FODO ring, offscreen.
#include <cmath>
#include <filesystem>
#include <memory>
#include <utility>

#include "aidsui/Aid__SRI.h"
#include "beam/EnergyProfile.h"
#include "beam/Kinematics.h"
#include "core/DrawingTools.h"
#include "core/Globals.h"
#include "core/LatticeFile.h"
#include "core/LatticeHelpers.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "optics/ElementMatrices.h"
#include "optics/TwissPropagation.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Testing.h"
#include "support/TestSupport.h"

namespace latticor {
namespace {

namespace fs = std::filesystem;

// Opens the synchrotron radiation dialog on a ring whose optics are already worked out and
// compares its boxes with known values or with the same integrals computed directly. SetUp runs
// its steps in the order they depend on one another: lattice, beam, energy profile, element
// matrices, periodic solution, propagation round the ring. The dialog works on the global beam, so
// handlers given to AnswerModal see the entered energy there while ExecSRI_Dlg is running, and the
// old beam is expected back afterwards.
class RadiationAidTest : public testing::LatticorTest {
protected:
    void SetUp() override {
        LatticorTest::SetUp();
        session_ = std::make_unique<testing::Session>();
        testing::SetScreenSize(1024, 1024);
        ScaleToScreen();
        CreateDrawingTools();
        int status = 0;
        ReadLatticeFile(std::string(LATTICOR_EXAMPLES) + "/fodo-ring.lat", status, false);
        // A failed assertion in SetUp keeps the test body from running on a half-built ring.
        // Success is 0 for this step but 1 for the propagation below.
        ASSERT_EQ(status, 0);
        // An electron ring of 3 GeV.
        ParticleIndex = 2;
        ChargeState = -1;
        ChargeSign = -1;
        MassNumber = 1;
        // In GeV like the kinetic energy, which gives gamma = 1 + 3.0 / 0.000511, about 5872.
        RestMass = 0.000511;
        IonName = "electron";
        KinEnergy[1] = 3.0;
        ParticleKinematics(KinEnergy[1], Momentum[1], true);
        ScanLatticeContents();
        EnergyProfile(status, true);
        ASSERT_EQ(status, ProfileDone);
        // The matrices have to exist before PeriodicTwiss looks for the solution that closes on
        // itself, and PropagateTwiss starts from that solution. The fixture has no use for the
        // outputs cosX and cosZ.
        ElemMatrices(false);
        ClosedRing = true;
        double cosX = 0, cosZ = 0;
        PeriodicTwiss(cosX, cosZ);
        ASSERT_TRUE(PeriodicSolution);
        PropagateTwiss(1, UnitCount, status);
        ASSERT_EQ(status, 1);
        fs::create_directories(LATTICOR_SCREENSHOT_DIR);
    }
    void TearDown() override { session_.reset(); }
    std::unique_ptr<testing::Session> session_;
};

TEST_F(RadiationAidTest, ComputesTheRingAndQuittingPutsTheBeamBack) {
    // Copied before the dialog opens, because computing in it overwrites the global beam; the
    // checks at the end want exactly these values back.
    const double energy = KinEnergy[1], gamma = RelGamma;
    session_->AnswerModal<TSRI_Dlg>([](TSRI_Dlg& d) {
        EXPECT_EQ(d.Outputs[0]->Text(), "empty");
        EXPECT_EQ(d.StaticText1->Caption(), " electron ");
        testing::TypeText(*d.Edit1, "2.5");
        testing::Click(*d.Button3);
        for (TEdit* e : d.Outputs) EXPECT_NE(e->Text(), "empty") << e->Name();
        // Jz = 1 - I4z / I2, and I4z is 0 in a flat ring.
        EXPECT_EQ(d.Outputs[7]->Text(), "    1.000000") << "Jz = 1 without vertical bending";
        EXPECT_EQ(KinEnergy[1], 2.5) << "the aid works on the entered energy while it is open";
        testing::SaveWindowPng(d, std::string(LATTICOR_SCREENSHOT_DIR) + "/aid_radiation.png");
        testing::Click(*d.Button2);
        const std::string clip = Clipboard()->AsText();
        EXPECT_EQ(clip.rfind("SYNCHROTRON RADIATION DATA\r\nCurrent beam ion is a   electron \r\n", 0), 0u);
        EXPECT_NE(clip.find("Av. K.E. per nucleon [GeV/n] =     2.50000000\r\n"), std::string::npos);
        testing::Click(*d.OKBtn);
    });
    EXPECT_EQ(ExecSRI_Dlg(nullptr), mrOk);
    EXPECT_EQ(KinEnergy[1], energy);
    EXPECT_EQ(RelGamma, gamma);
    EXPECT_EQ(IonName.view(), "electron");
    EXPECT_EQ(ChargeSign, -1);
}

TEST_F(RadiationAidTest, ZeroEnergyIsRefusedAndALatticeWithoutBendingLeavesTheOutputsEmpty) {
    session_->AnswerModal<TSRI_Dlg>([this](TSRI_Dlg& d) {
        // 1e160 is positive and a finite double, but its square, 1e320, is beyond the largest
        // double of about 1.8e308, so the kinematics overflow.
        const std::pair<const char*, const char*> refused[] = {
            {"0", "Parameter cannot be negative or zero."},
            {"1e160", "Kinetic energy too high: the beam kinematics are not finite."},
        };
        for (const auto& [text, message] : refused) {
            SCOPED_TRACE(text);
            testing::TypeText(*d.Edit1, text);
            session_->AnswerMessageBox(IDOK);
            testing::Click(*d.Button3);
            EXPECT_EQ(session_->MessageTexts().back(), message);
            EXPECT_EQ(KinEnergy[1], 3.0) << "the old energy is kept";
            EXPECT_TRUE(d.Edit1->Focused());
        }
        // Without bends there is nothing to radiate. The unit types change under the open dialog
        // while the optics stay as SetUp left them, and a valid energy is entered so that the
        // message comes from the lattice.
        for (int i = 1; i <= UnitCount; ++i)
            if (UnitType[i] == "SBEND" || UnitType[i] == "RBEND") UnitType[i] = "DRIFT";
        testing::TypeText(*d.Edit1, "3");
        session_->AnswerMessageBox(IDOK);
        testing::Click(*d.Button3);
        EXPECT_EQ(session_->MessageCaptions().back(), "IMPORTANT  INFORMATION");
        EXPECT_EQ(d.Outputs[8]->Text(), "empty");
        testing::Click(*d.OKBtn);
    });
    ExecSRI_Dlg(nullptr);
}

// Rolled quadrupoles couple the ring: the aid shows the equilibrium of its normal modes, says so and copies the
// note with the data; the flat ring shows its planes without the note.
TEST_F(RadiationAidTest, ACoupledRingShowsItsNormalModes) {
    // Opens a new dialog, computes, and repeats the calculation from the same globals while the
    // dialog is still open. The expected texts are made with the dialog's width and decimals, so
    // the shown digits are compared without a tolerance. Capturing ez by reference works because
    // the handler runs inside ExecSRI_Dlg.
    auto compute = [this](bool coupled, double& ez) {
        session_->AnswerModal<TSRI_Dlg>([coupled, &ez](TSRI_Dlg& d) {
            EXPECT_FALSE(d.ModesNote->Visible());
            testing::Click(*d.Button3);
            EXPECT_EQ(d.ModesNote->Visible(), coupled);
            TRadiationIntegrals I;
            ASSERT_EQ(RingRadiationIntegrals(I), RadiationDone);
            TRadiationData r;
            SynchrotronRadiationData(RadiationInputFromBeam(I), r);
            EXPECT_EQ(d.Outputs[4]->Text(), StrFixedOrExponent(I.I4z, 12, 6)) << "I4 of mode 2 or of the vertical plane";
            EXPECT_EQ(d.Outputs[17]->Text(), StrFixedOrExponent(r.Ez, 12, 8));
            ez = r.Ez;
            if (coupled) testing::SaveWindowPng(d, std::string(LATTICOR_SCREENSHOT_DIR) + "/aid_radiation_modes.png");
            testing::Click(*d.Button2);
            const std::string clip = Clipboard()->AsText();
            EXPECT_EQ(clip.find("normal modes") != std::string::npos, coupled);
            testing::Click(*d.OKBtn);
        });
        ExecSRI_Dlg(nullptr);
    };
    double flat = 0, rolled = 0;
    compute(false, flat);
    int q = 0;
    // The rolls alternate with unequal sizes: the first quadrupole gets 3e-3, the second -2e-3,
    // the third 3e-3, so neighbours do not simply cancel.
    for (int i = 1; i <= UnitCount; ++i)
        if (UnitType[i] == "QUADR") RollAngle[i] = (++q % 2 ? 3e-3 : -2e-3);
    // The roll acts through the matrices, so these and the optics built on them are worked out
    // again; otherwise the second run would use the optics of the flat ring.
    ElemMatrices(false);
    double cosX = 0, cosZ = 0;
    PeriodicTwiss(cosX, cosZ);
    ASSERT_TRUE(PeriodicSolution);
    int status = 0;
    PropagateTwiss(1, UnitCount, status);
    compute(true, rolled);
    EXPECT_GT(rolled, 100 * flat) << "the coupling's share, far above the vertical plane's floor";
}

// A proton ring radiates little: its energy loss per turn is far below a keV and its damping times run to
// thousands of years. Every output shows its value whole in its box, with its size, not as 0 or a cut digit string.
TEST_F(RadiationAidTest, AWeakRingsResultsShowTheirSizeWholeInTheirBoxes) {
    ParticleIndex = 1;
    ChargeState = ChargeSign = 1;
    RestMass = 0.938272;
    IonName = "proton";
    KinEnergy[1] = 1.0;
    // Gamma is now 1 + 1.0 / 0.938272, about 2.07 against 5872 for the electrons, so the radiation
    // almost vanishes.
    ParticleKinematics(KinEnergy[1], Momentum[1], true);
    session_->AnswerModal<TSRI_Dlg>([](TSRI_Dlg& d) {
        testing::Click(*d.Button3);
        TRadiationIntegrals I;
        ASSERT_EQ(RingRadiationIntegrals(I), RadiationDone);
        TRadiationData r;
        SynchrotronRadiationData(RadiationInputFromBeam(I), r);
        // These bounds prove the case is extreme enough: with six decimals 1e-8 would read
        // 0.000000, and 1e10 would need 18 characters.
        EXPECT_LT(r.U0, 1e-8);
        EXPECT_GT(r.Tx, 1e10);
        // Listed in the order of d.Outputs, as the loop pairs the two by index.
        const double values[18] = {I.I1, I.I2,  I.I3,  I.I4x, I.I4z, I.I5,       r.Jx,       r.Jz,       r.Js,
                                   r.Tx, r.Tz,  r.Ts,  r.U0,  r.DampingX, r.DampingZ, r.EnergySpread, r.Ex, r.Ez};
        for (int k = 0; k < 18; ++k) {
            const std::string text = d.Outputs[k]->Text();
            SCOPED_TRACE(d.Outputs[k]->Name() + " \"" + text + "\"");
            EXPECT_TRUE(ShowsWhole(*d.Outputs[k], text));
            double shown = 0;
            int error = 0;
            // The text is read back as a number for a relative comparison: a value of 2 may be off
            // by 0.01, and a value of 0 allows no error.
            ASSERT_TRUE(ValDouble(text, shown, error));
            // Three significant digits at least of any value, and a zero as 0.
            EXPECT_NEAR(shown, values[k], 5e-3 * std::fabs(values[k]));
        }
        testing::Click(*d.OKBtn);
    });
    ExecSRI_Dlg(nullptr);
}

}  // namespace
}  // namespace latticor
