// Off-axis orbits of rings coupled by skew quadrupoles as a user makes them: the ring read through "Open a MADX
// file...", checked in the Edit Window, analysed in the ring window through the coupled ring dialog, then
// Calculations I > Off-axis orbits. The tunes the ring window shows on the orbit are those of the tracked turn.
#include <array>
#include <cmath>
#include <string>

#include "SkewQuadRings.h"
#include "analysis/InptRng1.h"
#include "analysis/Wnd_Ring.h"
#include "beamui/ConfirmI.h"
#include "core/Globals.h"
#include "editor/EditorWindows.h"
#include "editor/PostEdit.h"
#include "editor/Wnd_Edit.h"
#include "exchangeui/ExchangeDialogs.h"
#include "exchangeui/LoadMadX.h"
#include "frame/Wnd_Main.h"
#include "platform/MessageBox.h"
#include "platform/Testing.h"
#include "shell/MainForm.h"

namespace latticor::testing {
namespace {

// The Teng-Edwards tunes of the ring window, folded as the eigentunes of a turn are.
std::array<double, 2> ShownTunes() {
    return Folded(TuneMode1 - std::floor(TuneMode1), TuneMode2 - std::floor(TuneMode2));
}

class CoupledOffAxisRoadTest : public PtcOffAxisTest {
protected:
    // tests/data/madx/<file> through the main window's "Open a MADX file..." and the Edit Window's check, whose
    // question is answered by Yes: back in the main window with the lattice checked and scanned.
    void OpenAndCheck(const std::string& file) {
        RegisterExchangeDialogs();
        RegisterEditorWindows();
        ASSERT_TRUE(Start());
        session_->AnswerMessageBox(IDOK);  // "MADX files may not be fully decoded..."
        session_->AnswerModal<TLoadMADXDlg>([&](TLoadMADXDlg& d) {
            session_->AnswerFileDialog(std::string(LATTICOR_TEST_DATA) + "/madx/" + file);
            Click(*d.NormBtn);
            Click(*d.OKLoadBtn);
        });
        ASSERT_TRUE(ClickMenu(*Main_Window->OpenMADX));
        session_->ClearMessages();
        ASSERT_TRUE(ClickMenu(*Main_Window->EditFile));
        auto* edit = dynamic_cast<TEdit_Window*>(Main_Form->WorkingWindowInstance("edit"));
        ASSERT_NE(edit, nullptr);
        session_->AnswerModal<TAfterEditDlg>([](TAfterEditDlg& d) { Click(*d.YesBtn); });
        ASSERT_TRUE(ClickMenu(*edit->CheckNodecom));
        ProcessEvents();
        ASSERT_EQ(WorkingWindow.view(), "main");
        ASSERT_TRUE(LatticeChecked);
    }
    // The ring window of a ring whose skew quadrupoles are read as rolled quadrupoles, through the coupled ring
    // dialog: EXACT as it comes preselected, or PERTURBATION chosen.
    void EnterRing(bool exact) {
        ASSERT_TRUE(RotationPlanesPresent);
        session_->AnswerModal<TIonConfirmDlg>([](TIonConfirmDlg& d) { Click(*d.ContinueBtn); });
        session_->AnswerModal<TInput_RingDlg2>([exact](TInput_RingDlg2& d) {
            EXPECT_EQ(d.RadioGroup2->ItemIndex(), 1) << "EXACT preselected for rolled units";
            EXPECT_FALSE(d.Label16->Enabled()) << "the PERTURBATION text grey while EXACT is chosen";
            if (!exact) {
                // The PERTURBATION text stayed grey whichever treatment was chosen.
                for (int pick : {0, 1, 0}) {
                    Click(*d.RadioGroup2->Buttons(pick), 8, 10);
                    EXPECT_EQ(d.Label16->Enabled(), pick == 0) << "the PERTURBATION text once " << pick << " is chosen";
                }
            }
            Click(*d.OKBtn);
        });
        ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
        ASSERT_NE(Ring_Window, nullptr);
        ASSERT_EQ(CoupledAnalysis, exact);
        ASSERT_TRUE(StatusFlags[TengEdwardsValid]);
        ASSERT_TRUE(Ring_Window->Item("OffAxisOrbit")->Enabled());
        session_->ClearMessages();
    }
    // The off-axis orbit of dp/p dp made through the menu: no message but the closing one, the Teng-Edwards
    // functions on the orbit, and the tunes shown those of the rebuilt lattice's turn.
    std::array<double, 2> MakeCoupledOffAxis(double dp) {
        MakeOffAxis(*Ring_Window, dp);
        if (HasFatalFailure()) return {};
        EXPECT_EQ(session_->Messages().size(), 1u) << session_->MessageTexts().front();
        session_->ClearMessages();
        EXPECT_TRUE(StatusFlags[TengEdwardsValid]);
        EXPECT_TRUE(Ring_Window->Item("ResetCentral")->Enabled());
        EXPECT_TRUE(Ring_Window->Item("SetOffAxis")->Enabled());
        const std::array<double, 2> shown = ShownTunes(), e = EigenTunes();
        // The Teng-Edwards propagation and the product of the element matrices: 1e-12 is seen.
        ExpectClose(shown[0], e[0], 0, 1e-10, "first tune and eigentune of the rebuilt lattice");
        ExpectClose(shown[1], e[1], 0, 1e-10, "second tune and eigentune of the rebuilt lattice");
        return shown;
    }
};

class CoupledRingsTest : public CoupledOffAxisRoadTest, public ::testing::WithParamInterface<TFaceRing> {};

// A ring whose skew quadrupoles are read as rolled quadrupoles is analysed as coupled, EXACT preselected; its
// off-axis orbits were refused ("OFF-AXIS ORBITS ARE NOT OFFERED FOR COUPLED LATTICES"). Now they are closed in
// both planes, the ring is rebuilt about them and its Teng-Edwards functions made on them: the tunes shown are the
// tracked turn's and, without the fringe integral, PTC's eigentunes; the reset gives the central optics back.
TEST_P(CoupledRingsTest, OffAxisTunesAreThoseOfTheTrackedTurn) {
    const TFaceRing& ring = GetParam();
    ASSERT_NO_FATAL_FAILURE(OpenAndCheck(ring.file));
    ASSERT_NO_FATAL_FAILURE(EnterRing(true));
    const double central1 = TuneMode1, central2 = TuneMode2;
    for (const TPtcCoupledOrbit& c : ring.ptc) {
        SCOPED_TRACE("dp/p " + std::to_string(c.dp));
        const std::array<double, 2> shown = MakeCoupledOffAxis(c.dp);
        if (HasFatalFailure()) return;
        // The closure's first-order matrices of the quadrupoles, and the faces' fringe integral off the mid-plane:
        // 4.3e-8 m is seen.
        ExpectClose(OrbitX[1], c.x, 0, 1e-7, "x");
        ExpectClose(OrbitZ[1], c.z, 0, 1e-7, "z");
        if (!ring.fringeIntegral) {
            const std::array<double, 2> f = Folded(c.q1, c.q2);
            // The two models: 1.9e-8 is seen at dp/p 1e-2, and 1.45e-7 where the solenoids stand beside the skew
            // quadrupoles, which the tracked turn shows as well.
            ExpectClose(shown[0], f[0], 0, 2e-7, "first tune and PTC's");
            ExpectClose(shown[1], f[1], 0, 2e-7, "second tune and PTC's");
        }
        // The tracked turn from the orbit's start ends within some 1e-9 m of it; the map by differences leaves
        // 1.7e-9 of an eigentune.
        ASSERT_NO_FATAL_FAILURE(ExpectTrackedTurnOfTheOrbit(c.dp, shown, 3e-9, 5e-9, 5e-9));
        EXPECT_TRUE(StatusFlags[TengEdwardsValid]) << "the reset makes the central optics again";
        EXPECT_EQ(TableId, 34) << "and shows them, not the uncoupled Twiss table it has not made";
        // The central lattice read back and its optics made again: 6e-15 is seen.
        ExpectClose(TuneMode1, central1, 0, 1e-12, "first central tune");
        ExpectClose(TuneMode2, central2, 0, 1e-12, "second central tune");
    }
}

INSTANTIATE_TEST_SUITE_P(Rings, CoupledRingsTest, ::testing::Values(FaceRings[0], FaceRings[1], FaceRings[2], FaceRings[3]),
                         [](const ::testing::TestParamInfo<TFaceRing>& i) {
                             const std::string f = i.param.file;
                             return f.substr(0, f.size() - 4);
                         });

// With rolled units the ring's optics are the coupled ones whichever treatment the dialog is given. Chosen
// PERTURBATION, the orbit's optics were made by the uncoupled sequence, which takes every unit that couples the
// planes for a drift where units are rolled: every magnet of the rebuilt ring crosses its orbit with offsets in
// both planes, so the ring was "Horizontally and vertically unstable" and left without optics. Now the orbit
// takes the ring's road; a stored orbit set again gives its tunes back.
TEST_F(CoupledOffAxisRoadTest, PerturbationChosenTakesTheCoupledRoadOnTheOrbit) {
    ASSERT_NO_FATAL_FAILURE(OpenAndCheck("skew_quads_rolled.seq"));
    ASSERT_NO_FATAL_FAILURE(EnterRing(false));
    const std::array<double, 2> first = MakeCoupledOffAxis(3e-3);
    ASSERT_FALSE(HasFailure());
    const std::array<double, 2> f = Folded(FaceRings[2].ptc[2].q1, FaceRings[2].ptc[2].q2);
    ExpectClose(first[0], f[0], 0, 2e-7, "first tune and PTC's");  // the two models, as above
    ExpectClose(first[1], f[1], 0, 2e-7, "second tune and PTC's");
    const std::array<double, 2> second = MakeCoupledOffAxis(-1e-2);
    ASSERT_FALSE(HasFailure());
    ASSERT_NO_FATAL_FAILURE(SetStored(2));
    EXPECT_TRUE(StatusFlags[TengEdwardsValid]);
    // The stored lattice read back and its optics made again: 4e-15 is seen.
    ExpectClose(ShownTunes()[0], first[0], 0, 1e-12, "first tune of the orbit set again");
    ExpectClose(ShownTunes()[1], first[1], 0, 1e-12, "second tune of the orbit set again");
    ASSERT_NO_FATAL_FAILURE(SetStored(3));
    ExpectClose(ShownTunes()[0], second[0], 0, 1e-12, "first tune of the other orbit");
    ExpectClose(ShownTunes()[1], second[1], 0, 1e-12, "second tune of the other orbit");
    EXPECT_FALSE(Ring_Window->Item("ChromVarTable")->Enabled()) << "the chromatic variables are uncoupled ones";
}

// A ring coupled by solenoids (tests/data/madx/track_solenoid2_saved.seq, its job track_solenoid2.madx), taken
// with the coupling as a perturbation as its dialog preselects: at dp/p 2e-2 its off-axis orbit lies 7 cm out,
// far from linear. The closure's Newton jumps of both planes together overshot there and were given up, leaving
// "Closure poor" with 1.1e-2 m of closing error; halved, they close it at once on PTC's orbit.
TEST_F(CoupledOffAxisRoadTest, AnOrbitFarFromLinearClosesAtOnce) {
    ASSERT_NO_FATAL_FAILURE(OpenAndCheck("track_solenoid2_saved.seq"));
    ASSERT_TRUE(CouplingElementsPresent);
    ASSERT_FALSE(RotationPlanesPresent);
    session_->AnswerModal<TIonConfirmDlg>([](TIonConfirmDlg& d) { Click(*d.ContinueBtn); });
    session_->AnswerModal<TInput_RingDlg2>([](TInput_RingDlg2& d) {
        EXPECT_EQ(d.RadioGroup2->ItemIndex(), 0) << "PERTURBATION preselected";
        Click(*d.OKBtn);
    });
    ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
    ASSERT_NE(Ring_Window, nullptr);
    ASSERT_TRUE(StatusFlags[TwissValid]);
    session_->ClearMessages();
    ASSERT_NO_FATAL_FAILURE(MakeOffAxis(*Ring_Window, 2e-2));  // "Closure good" as the closing dialog opens
    EXPECT_TRUE(StatusFlags[TwissValid]);
    // PTC's closed orbit at the ring's start (track_solenoid2.madx): the two models on an orbit of 7 cm, 4.4e-7 m
    // is seen.
    ExpectClose(OrbitX[1], 7.4419347260e-02, 0, 1e-6, "x");
    ExpectClose(OrbitZ[1], -2.4850855931e-02, 0, 1e-6, "z");
    // PTC's eigentunes there, q1 0.9262268897 and q2 0.1072837179: the two models, 2.2e-6 is seen.
    const std::array<double, 2> e = EigenTunes(), f = Folded(0.9262268897, 0.1072837179);
    ExpectClose(e[0], f[0], 0, 5e-6, "first eigentune and PTC's");
    ExpectClose(e[1], f[1], 0, 5e-6, "second eigentune and PTC's");
    // The tracked turn ends where it began; the map by differences leaves 1.5e-9 of an eigentune.
    ASSERT_NO_FATAL_FAILURE(ExpectTrackedTurnOfTheOrbit(2e-2, e, 3e-9, 5e-9, 5e-9));
}

}  // namespace
}  // namespace latticor::testing
