// A ring subdivided and combined again with its optics unchanged, and the sub-division offer with its undo as
// the ring window calls them.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "EditFixture.h"
#include "EditToolsFixture.h"
#include "analysis/CalcDriver.h"
#include "core/AuxSets.h"
#include "core/LatticeFile.h"
#include "core/MagnetSlices.h"
#include "core/NumberText.h"
#include "core/OrbitAxis.h"
#include "core/ShellServices.h"
#include "core/TempStore.h"
#include "editor/Div_Unit.h"
#include "editor/Div__All.h"
#include "editor/DlgRenam.h"
#include "editor/DlgUndoD.h"
#include "editor/Dlg_DivL.h"
#include "editor/Mag_HGap.h"
#include "editor/RepNTime.h"
#include "editor/Vac_Cham.h"
#include "editor/Vac_Form.h"

namespace latticor::testing {
namespace {

// ---- A ring cut and combined again ------------------------------------------------------------------------

// Eight FODO cells with sector bends whose edge angles make them rectangular: QF D B D QD D B D.
void FodoRing(double skewLength = 0, double solenoidLength = 0) {
    // With neither length given the ring has 8 x 8 = 64 units and is 70.4 m long. A skew
    // quadrupole goes to row 2 or, without one, a solenoid to row 10. The drift behind it is
    // shortened so that the metre is kept, and the ring gains one row.
    std::vector<U> u;
    for (int c = 0; c < 8; ++c) {
        u.push_back({"QF", "QUADR", 0.4});
        if (c == 0 && skewLength > 0) {
            u.push_back({"SK", "SKEWQ", skewLength});
            u.push_back({"DS", "DRIFT", 1.0 - skewLength});
        } else if (c == 1 && solenoidLength > 0) {
            u.push_back({"SO", "SOLEN", solenoidLength});
            u.push_back({"DO", "DRIFT", 1.0 - solenoidLength});
        } else {
            u.push_back({"D", "DRIFT", 1.0});
        }
        for (const char* q : {"B", "D", "QD", "D", "B", "D"}) u.push_back({q, q[0] == 'B' ? "SBEND" : q[0] == 'Q' ? "QUADR" : "DRIFT", q[0] == 'B' ? 2.0 : q[0] == 'Q' ? 0.4 : 1.0});
    }
    Put(u);
    const double angle = std::numbers::pi / 8;
    for (int i = 1; i <= int(u.size()); ++i) {
        if (UnitType[i] == "QUADR") QuadK[i] = UnitName[i] == "QF" ? -0.8 : 0.8;
        if (UnitType[i] == "SBEND") {
            BendAngleX[i] = angle;
            EdgeAngle1[i] = EdgeAngle2[i] = angle / 2;
            FringeInt[i] = 0;
        }
    }
    // The calculations take UnitCount as the number of real rows; the tests of the edit window
    // find it at MaxUnits instead.
    UnitCount = int(u.size());
}

struct RingOptics {
    double tuneX = 0, tuneZ = 0, length = 0, angle = 0;
    std::vector<double> s, betaX, betaZ;  // at the entrance of each unit
};

// The periodic solution of the lattice units 1..CountUnits() as the ring window computes it.
RingOptics Optics() {
    // Optics() is also called while the edit window is open, so the window name is put back at the
    // end. UnitCount is not restored but set to MaxUnits, whatever it was before.
    const std::string window = WorkingWindow.str();
    WorkingWindow = "ring";
    UnitCount = CountUnits();
    int status = 0;
    CalcOptics(status, nullptr, true, true, true, false);
    // EXPECT, because a fatal ASSERT needs a function returning void; after a failed calculation
    // the values below are read all the same.
    EXPECT_EQ(status, 1);
    RingOptics o;
    const int n = UnitCount;
    // Entry n + 1 is the lattice exit, so the phase advance there is that of the whole ring.
    o.tuneX = MuX[n + 1];
    o.tuneZ = MuZ[n + 1];
    for (int i = 1; i <= n; ++i) {
        o.s.push_back(o.length);
        o.betaX.push_back(BetaX[i]);
        o.betaZ.push_back(BetaZ[i]);
        o.length += UnitLength[i];
        o.angle += BendAngleX[i];
    }
    WorkingWindow = window;
    UnitCount = MaxUnits;
    return o;
}

// The optics of a cut or combined ring against the original one: length and bend angle to 1e-12, the phase
// advances and the betas at the entrance of every original unit (the first slice of it) to 1e-10.
void ExpectSameOptics(const RingOptics& a, const RingOptics& b, const char* stage) {
    SCOPED_TRACE(stage);
    ExpectClose(b.length, a.length, 1e-12, 0, "a sum of slice lengths");
    ExpectClose(b.angle, a.angle, 1e-12, 0, "a sum of slice angles");
    ExpectClose(b.tuneX, a.tuneX, 1e-10, 0, "products of some thousand slice matrices");
    ExpectClose(b.tuneZ, a.tuneZ, 1e-10, 0, "products of some thousand slice matrices");
    std::size_t j = 0;
    // Both position lists rise, so j walks forward once and is never reset. With 0.05 m slices the
    // second unit, starting at 0.4 m, is found at b.s[8], behind the eight slices of QF. The
    // tolerance of 1e-9 keeps rounding in the summed lengths from skipping the right slice.
    for (std::size_t k = 0; k < a.s.size(); ++k) {
        while (j < b.s.size() && b.s[j] < a.s[k] - 1e-9) ++j;
        ASSERT_LT(j, b.s.size());
        ASSERT_NEAR(b.s[j], a.s[k], 1e-9) << "a slice starts where unit " << k + 1 << " starts";
        ExpectClose(b.betaX[j], a.betaX[k], 1e-10, 0, "the same periodic solution");
        ExpectClose(b.betaZ[j], a.betaZ[k], 1e-10, 0, "the same periodic solution");
    }
}

TEST_F(EditToolsTest, ARingCutTo5cmAndCombinedAgainKeepsItsOptics) {
    FodoRing();
    const RingOptics original = Optics();
    ASSERT_GT(original.tuneX, 0.5);
    ExpectClose(original.angle, 2 * std::numbers::pi, 1e-14, 0, "sixteen bends of pi/8");

    OpenEditWindow();
    Cursor(1);
    session_->AnswerModal<TMaxSlice>([](TMaxSlice& d) {
        TypeText(*d.Edit1, "0.05");
        Click(*d.SliceBtn);
    });
    Choose(*window_->SubdivAll);
    // A cell gives 2 quadrupoles of 8 slices, 4 drifts of 20 and 2 bends of 40, which makes 176
    // rows, or 1408 for the ring.
    EXPECT_EQ(CountUnits(), 8 * (2 * 8 + 4 * 20 + 2 * 40));
    EXPECT_EQ(Names(1, 9), "QF|QF|QF|QF|QF|QF|QF|QF|D|");
    // Rows 1 to 8 are QF and 9 to 28 the drift, so row 29 is the first slice of the first bend,
    // marked as its entrance end.
    EXPECT_EQ(UnitName[29], "B<");
    ExpectSameOptics(original, Optics(), "cut");

    Choose(*window_->Combine);
    // The end slices of a bend are not merged with the inner ones, so each bend comes back as
    // three rows and a cell as 12 instead of 8. That is why the optics are compared by position
    // and not by row.
    EXPECT_EQ(Names(1, 8), "QF{8}|D{20}|B<|B{38}|B>|D{20}|QD{8}|D{20}|");
    EXPECT_EQ(CountUnits(), 8 * 12);
    ExpectSameOptics(original, Optics(), "combined");
}

// ---- The sub-division offer and its undo ----------------------------------------------------------------------

class DivisionOfferTest : public EditToolsTest {
protected:
    // A ring with valid optics as the ring window has it, two lattice copies and three off-axis orbits.
    void Ring(double skew, double solenoid) {
        FodoRing(skew, solenoid);
        n_ = UnitCount;
        WorkingWindow = "ring";
        int status = 0;
        CalcOptics(status, nullptr, true, true, true, true);
        // A failure here leaves Ring() alone, not the test that called it.
        ASSERT_EQ(status, 1);
        // Files 191 and 192 are the two copies that LatticeCopyCount announces; a successful cut
        // must leave one.
        SaveTempTables(status, 190, 191, UnitCount);
        SaveTempTables(status, 190, 192, UnitCount);
        LatticeCopyCount = 2;
        OffAxisCount = OffAxisCurrent = 3;
        Settings.LatticePath = dir_ + "/RING.lat";
        // KickMemory holds two values per unit, at 2 i - 1 and 2 i. This is the second one of unit
        // 20, which lies behind the inserted magnet and so has to move when that is cut.
        KickMemory[2 * 20] = 7e-5;
    }
    // Answers the offer: the limit typed, then Exercise, Continue or Cancel.
    void Offer(const char* limit, TButton* TDiv_LatticeDlg::*button, bool exercise = true) {
        // The handler runs after Offer() has returned, so it copies its captures; references to
        // the parameters would dangle.
        session_->AnswerModal<TDiv_LatticeDlg>([=](TDiv_LatticeDlg& d) {
            TypeText(*d.Edit1, limit);
            if (exercise) Click(*d.Button1);
            // An Exercise that is accepted closes the dialog itself; the second button is then
            // left alone.
            if (d.ModalResult() == 0) Click(*(d.*button));
        });
    }
    // The stored file begins with its unit count. The result is -1 if the file is missing or empty
    // and so cannot be mistaken for a count.
    static int StoredUnits(int file) {
        std::ifstream in(TempFileName(file));
        int n = -1;
        in >> n;
        return n;
    }
    // The unit count before the cut, 65 with one inserted magnet; the expected rows after a cut
    // are counted from it.
    int n_ = 0;
};

TEST_F(DivisionOfferTest, ExercisingTheOfferCutsTheClassAndRecalculates) {
    Ring(0.12, 0);
    session_->AnswerMessageBoxes({IDOK, IDOK});
    session_->AnswerModal<TDiv_LatticeDlg>([&](TDiv_LatticeDlg& d) {
        EXPECT_EQ(d.Caption(), "SUB-DIVISION OF LATTICE");
        EXPECT_EQ(d.Label2->Caption(), "for skew quads and solenoids [m]=");
        EXPECT_EQ(d.Label4->Caption(), "0.050000");
        EXPECT_EQ(d.Label5->Caption(), "0.120000");
        EXPECT_EQ(d.Edit1->Text(), "0.050000");
        for (const char* bad : {"0", "abc"}) {
            TypeText(*d.Edit1, bad);
            Click(*d.Button1);
            EXPECT_EQ(d.ModalResult(), 0) << bad;
            EXPECT_EQ(d.ActiveControl(), d.Edit1);
        }
        EXPECT_EQ(session_->MessageTexts(),
                  (std::vector<std::string>{"Parameter cannot be negative or zero.",
                                            "Cannot decipher parameter value.\r\nField: If desired, edit limit for "
                                            "maximum size of slice [m]"}));
        TypeText(*d.Edit1, "0.05");
        SaveWindowPng(d, ScreenshotPath("subdivision-offer.png"));
        Click(*d.Button1);
    });
    // Kicks at the entrance of the skew quadrupole that is cut and at the lattice exit, and its misalignment.
    KickMemory[2 * 2 - 1] = 3e-5;
    MisalignX[2] = 1e-3;
    KickMemory[2 * (n_ + 1) - 1] = 2e-5;
    int result = 0;
    ExecDiv_LatticeDlg(nullptr, result, 'C');
    // The codes these tests meet: 4 for cut and recalculated, 1 for going on uncut, 2 for
    // cancelled or refused, 3 for a recalculation that failed.
    EXPECT_EQ(result, 4);
    EXPECT_EQ(Names(1, 5), "QF|SK|SK|SK|DS|") << "trunc(0.12 / 0.05) + 1 slices";
    // A kick acts at one place, so repeating it on the three slices of 0.04 m would triple it; a
    // misalignment holds for the whole magnet, so every slice gets it.
    for (int j = 2; j <= 4; ++j) {
        EXPECT_EQ(KickMemory[2 * j - 1], j == 2 ? 3e-5 : 0.0) << "at the entrance, on the first slice: " << j;
        EXPECT_EQ(MisalignX[j], 1e-3) << j;
    }
    // Two rows more move the exit from 66 to 68 and unit 20 to 22.
    EXPECT_EQ(KickMemory[2 * (n_ + 3) - 1], 2e-5) << "the kick of the exit at the new exit";
    EXPECT_EQ(KickMemory[2 * 22], 7e-5);
    EXPECT_EQ(UnitCount, n_ + 2);
    EXPECT_EQ(SliceLengthSkewSol, 0.05) << "the next offer suggests the limit used";
    EXPECT_TRUE(StatusFlags[TwissValid]);
    EXPECT_TRUE(StatusFlags[SigmaValid]);
    EXPECT_EQ(LatticeCopyCount, 1);
    EXPECT_EQ(StoredUnits(191), n_ + 2) << "the cut lattice is the one to recover";
    EXPECT_FALSE(std::filesystem::exists(TempFileName(192)));
    EXPECT_EQ(StoredUnits(190), n_) << "the lattice from before the offer";
    EXPECT_EQ(OffAxisCount, 1);
    EXPECT_EQ(OffAxisOrbits[1].PhaseX, MuX[n_ + 3]);
    EXPECT_EQ(Settings.LatticePath, dir_ + "/RIN*.lat");

    // "Undo" later brings back the lattice from before the offer.
    session_->AnswerModal<TRevSubDiv_Dlg>([](TRevSubDiv_Dlg& d) {
        EXPECT_EQ(d.Caption(), "REVERSE  SUB-DIVISION");
        Click(*d.OKBtn);
    });
    KickMemory[2 * 3 - 1] = 1e-5;  // a kick given to an inner slice meanwhile
    ExecRevSubDiv_Dlg(nullptr);
    EXPECT_EQ(UnitCount, n_);
    EXPECT_EQ(Names(1, 3), "QF|SK|DS|");
    EXPECT_EQ(UnitType[n_ + 1], BlankType);
    // The kicks and misalignments are back at their units: those of the slices at the unit's entrance.
    ExpectClose(KickMemory[2 * 2 - 1], 4e-5, 1e-15, 0, "the two kicks added up");
    // Row 3 is the drift DS again and must not keep the values of the slice that stood there.
    EXPECT_EQ(KickMemory[2 * 3 - 1], 0.0);
    EXPECT_EQ(MisalignX[2], 1e-3);
    EXPECT_EQ(MisalignX[3], 0.0);
    EXPECT_EQ(KickMemory[2 * 20], 7e-5);
    EXPECT_EQ(KickMemory[2 * 22], 0.0);
    EXPECT_EQ(KickMemory[2 * (n_ + 1) - 1], 2e-5) << "the kick of the exit at the old exit";
    EXPECT_EQ(KickMemory[2 * (n_ + 3) - 1], 0.0);

    // Without that store it falls back on the lattice to recover, with a warning; "Leave" changes nothing.
    std::filesystem::remove(TempFileName(190));
    session_->ClearMessages();
    session_->AnswerMessageBoxes({IDOK, IDOK});
    session_->AnswerModal<TRevSubDiv_Dlg>([](TRevSubDiv_Dlg& d) { Click(*d.OKBtn); });
    ExecRevSubDiv_Dlg(nullptr);
    EXPECT_EQ(LastCaption(), "WARNING");
    EXPECT_EQ(LastText(), "Cannot retrieve lattice from before last sub-division. Continuing with present lattice.");
    // File 191 holds the cut lattice, so falling back on it gives n_ + 2 units.
    EXPECT_EQ(UnitCount, n_ + 2);
    session_->AnswerModal<TRevSubDiv_Dlg>([](TRevSubDiv_Dlg& d) { Click(*d.CancelBtn); });
    ExecRevSubDiv_Dlg(nullptr);
    EXPECT_EQ(UnitCount, n_ + 2);
}

// Either orbit flag must block the offer on its own. No dialog answer is registered, since the
// refusal comes before the dialog opens.
TEST_F(DivisionOfferTest, WhileAnOrbitIsSetTheOfferIsRefusedAndNothingChanges) {
    for (bool* orbit : {&OffAxisOrbitOn, &DistortedOrbitOn}) {
        Ring(0.12, 0);
        const std::string names = Names(1, UnitCount);
        const int copies = LatticeCopyCount;
        *orbit = true;
        // The flag is set after Ring(), so the ring's optics are calculated without an orbit, and
        // cleared straight after the call so that it does not reach the next round.
        session_->ClearMessages();
        session_->AnswerMessageBox(IDOK);
        int result = 0;
        ExecDiv_LatticeDlg(nullptr, result, 'C');
        *orbit = false;
        EXPECT_EQ(result, 2);
        ASSERT_EQ(session_->Messages().size(), 1u);
        EXPECT_EQ(session_->Messages()[0].Caption, "NO ACTION");
        EXPECT_NE(session_->Messages()[0].Text.find("reset the central orbit"), std::string::npos);
        EXPECT_EQ(Names(1, UnitCount), names);
        EXPECT_EQ(LatticeCopyCount, copies);
    }
}

TEST_F(DivisionOfferTest, TheOfferWithoutCuttingAndFailedRecalculations) {
    struct Case {
        const char* what;
        double solenoid;
        bool exercise;
        bool cancel;
        int result;
        const char* names;  // rows 9..13 afterwards
    };
    // With a limit of 0.1 m the 0.2 m solenoid becomes three slices with marked ends, two rows
    // more. The other two cases leave the dialog without Exercise and keep the old rows.
    const Case cases[] = {
        {"solenoid cut by its own rule", 0.2, true, false, 4, "QF|SO<|SO|SO>|DO|"},
        {"cancel alone", 0.2, false, true, 2, "QF|SO|DO|B|D|"},
        {"continue alone", 0.2, false, false, 1, "QF|SO|DO|B|D|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ring(0, c.solenoid);
        Offer("0.1", c.cancel ? &TDiv_LatticeDlg::CancelBtn : &TDiv_LatticeDlg::OKBtn, c.exercise);
        int result = 0;
        ExecDiv_LatticeDlg(nullptr, result, 'C');
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(Names(9, 13), c.names);
        EXPECT_EQ(UnitCount, c.result == 4 ? n_ + 2 : n_);
        EXPECT_EQ(UnitType[UnitCount + 1], BlankType);
        EXPECT_EQ(KickMemory[2 * (c.result == 4 ? 22 : 20)], 7e-5) << "kicks move with their units";
        EXPECT_EQ(LatticeCopyCount, c.result == 4 ? 1 : 2);
    }

    // A recalculation that fails after the cut: result 3 and "UNFORESEEN ERROR", the lattice stays cut. Both
    // roads, the uncoupled one and the coupled one.
    for (bool coupled : {false, true}) {
        SCOPED_TRACE(coupled ? "coupled" : "uncoupled");
        Ring(0.12, 0);
        // Changed after Ring() has its valid optics, so that only the offer's recalculation meets
        // the stronger QF: 0.8 becomes 1.28 in size.
        for (int i = 1; i <= UnitCount; ++i)
            if (UnitName[i] == "QF") QuadK[i] *= 1.6;
        // Exactly one of the two flags is set, and it decides which calculation the offer repeats.
        StatusFlags[TwissValid] = !coupled;
        StatusFlags[TengEdwardsValid] = coupled;
        session_->ClearMessages();
        session_->AnswerMessageBoxes({IDOK, IDOK});
        Offer("0.05", &TDiv_LatticeDlg::OKBtn);
        int result = 0;
        ExecDiv_LatticeDlg(nullptr, result, 'C');
        EXPECT_EQ(result, 3);
        ASSERT_EQ(session_->Messages().size(), 2u);
        EXPECT_EQ(LastCaption(), "UNFORESEEN ERROR");
        EXPECT_EQ(LastText(), "Lattice may be damaged or lost. It may be necessary to use \"Recovery of original "
                              "lattice\" in Menu \"File\".");
        EXPECT_EQ(UnitCount, n_ + 2);
        EXPECT_EQ(LatticeCopyCount, 2) << "the copies of before stay";
    }
}

TEST_F(DivisionOfferTest, ALongitudinalFailureAfterTheCoupledRoadIsAFailureToo) {
    FodoRing(0.12, 0);
    n_ = UnitCount;
    WorkingWindow = "line";
    BetaX[1] = BetaZ[1] = 10;
    int status = 0;
    CalcCoupledOptics(status, nullptr, true, true, true, false);
    ASSERT_EQ(status, 1);
    ASSERT_TRUE(StatusFlags[TengEdwardsValid]);
    // With Twiss marked invalid, the Teng-Edwards flag sends the offer down the coupled road.
    StatusFlags[TwissValid] = false;
    // Zeroed only now, so that the first calculation succeeds and the one after the cut fails.
    BetaLong[1] = 0;  // a line without a longitudinal entry value
    session_->AnswerMessageBoxes({IDOK, IDOK});
    Offer("0.05", &TDiv_LatticeDlg::OKBtn);
    int result = 0;
    ExecDiv_LatticeDlg(nullptr, result, 'C');
    EXPECT_EQ(result, 3) << "not 4, which the callers take for success";
    EXPECT_EQ(session_->MessageCaptions(), (std::vector<std::string>{"ERROR", "UNFORESEEN ERROR"}));
    EXPECT_EQ(UnitCount, n_ + 2);
}

}  // namespace
}  // namespace latticor::testing
