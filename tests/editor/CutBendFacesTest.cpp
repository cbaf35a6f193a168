// The fringe integral of each pole face in the editor: a bend cut into slices keeps the fringe field of each of
// its faces where the face is (ALS with a fringe integral on its bends, read as MAD-X SAVE writes it, has the
// optics of the uncut ring after the edit window's subdivision of a series or of all units, after the
// sub-division offer before a calculation, and after combining the slices again), combining gives a run's faces
// to the unit it makes, and the element dialogs show and edit each face.
#include <cmath>
#include <string>
#include <vector>

#include "CutBendRing.h"
#include "EditFixture.h"
#include "core/MagnetSlices.h"
#include "core/FaceFringe.h"
#include "core/UnitRow.h"
#include "datasheet/CellTexts.h"
#include "editor/Combining.h"
#include "editor/DlgElem1.h"
#include "editor/DlgElem2.h"
#include "beam/BeamServices.h"
#include "core/MathHelpers.h"
#include "core/NumberText.h"
#include "editor/Dlg_DivL.h"
#include "editor/Div_Unit.h"
#include "editor/Div__All.h"

namespace latticor::testing {
namespace {

class CutBendFacesTest : public EditWindowTest {
protected:
    void SetUp() override {
        EditWindowTest::SetUp();
        InstallBeamServices();  // the cavity's passage, as the program's start installs it
        char pattern[] = "/tmp/latticor-faces-XXXXXX";
        dir_ = mkdtemp(pattern);
        Settings.TempFileStem = dir_ + "/QN123";
        Settings.CurrentDir = dir_;
        Settings.LatticePath = dir_ + "/ALS.lat";
    }
    void TearDown() override {
        EditWindowTest::TearDown();
        std::filesystem::remove_all(dir_);
    }

    void Choose(TMenuItem& item) {
        ASSERT_TRUE(ClickMenu(item)) << item.Caption();
        ProcessEvents();
        EXPECT_EQ(session_->PendingModalAnswers(), 0) << "every dialog expected was shown";
    }
    // The cursor on the line of lattice row `row`.
    static void CursorAt(int row) {
        SelRowFirst = SelRowLast = SelColFirst = SelColLast = 0;
        TopRow = 1;
        CursorRow = row;
        CursorColumn = 2;
    }
    static int FirstRow(const char* name) {
        for (int i = 1; i <= CountUnits(); ++i)
            if (UnitName[i] == name) return i;
        return 0;
    }

    std::string dir_;
};

// The edit window's subdivision of the series of the bends into 2, 3, 4 and 7 slices, and then of all units, and
// the combining of the slices again: the ring keeps its optics at every step.
TEST_F(CutBendFacesTest, TheEditWindowsSubdivisionAndCombiningKeepTheOptics) {
    for (const int slices : {2, 3, 4, 7}) {
        const std::string what = std::to_string(slices) + " slices";
        ASSERT_TRUE(ReadAlsWithFringe());
        const TRingOptics uncut = RingOpticsNow();
        const int n = CountUnits();
        OpenEditWindow();
        CursorAt(FirstRow("bend"));
        session_->AnswerModal<TNumberSlices>([slices](TNumberSlices& d) {
            TypeText(*d.Edit1, std::to_string(slices));
            Click(*d.SliceBtn);
        });
        Choose(*window_->SubdivUnit);
        ASSERT_EQ(CountUnits(), n + AlsBendSeries * (slices - 1)) << what << ": the units of the series bend";
        ExpectUncutOptics(uncut, RingOpticsNow(), what);

        session_->ClearMessages();
        session_->AnswerMessageBox(IDOK);
        Choose(*window_->Combine);
        EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>{"INFORMATION"})
            << "the kinds combining leaves: the cavity, the edge angles";
        ExpectUncutOptics(uncut, RingOpticsNow(), what + ", combined");
        window_.reset();
    }
    ASSERT_TRUE(ReadAlsWithFringe());
    const TRingOptics uncut = RingOpticsNow();
    OpenEditWindow();
    CursorAt(1);
    session_->AnswerModal<TMaxSlice>([](TMaxSlice& d) {
        TypeText(*d.Edit1, "0.2");
        Click(*d.SliceBtn);
    });
    session_->ClearMessages();
    session_->AnswerMessageBox(IDOK);
    Choose(*window_->SubdivAll);
    EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>{"INFORMATION"}) << "the cavity is not cut";
    ExpectUncutOptics(uncut, RingOpticsNow(), "all units cut to 0.2 m");
}

// The offer before a calculation, for dipoles: every bend series longer than the limit is cut into
// trunc(L / limit) + 1 slices, and the ring recalculated has the optics of the uncut one.
TEST_F(CutBendFacesTest, TheSubdivisionOfferKeepsTheOptics) {
    for (const char* limit : {"0.5", "0.3", "0.15"}) {
        ASSERT_TRUE(ReadAlsWithFringe());
        const TRingOptics uncut = RingOpticsNow();
        session_->AnswerModal<TDiv_LatticeDlg>([limit](TDiv_LatticeDlg& d) {
            TypeText(*d.Edit1, limit);
            Click(*d.Button1);
        });
        int result = 0;
        ExecDiv_LatticeDlg(nullptr, result, 'D');
        ASSERT_EQ(result, 4) << limit;
        // A bend's arc: its chord of 0.86621 m over sinc of half its angle of pi/18.
        const double arc = 0.86621 / SinOverX(Pi / 36);
        const int slices = static_cast<int>(Trunc(arc / std::stod(limit))) + 1;
        EXPECT_EQ(CountUnits(), static_cast<int>(uncut.s.size()) + AlsBends * (slices - 1)) << limit;
        ExpectUncutOptics(uncut, RingOpticsNow(), std::string("limit ") + limit);
    }
}

// A run of slices of one name that carry a fringe field at their faces (slices named alike by hand, or cut by an
// older version of the program) is joined with the entry face of its first slice and the exit face of its last.
TEST_F(CutBendFacesTest, CombiningGivesTheJoinedUnitTheFacesOfItsRunsEnds) {
    for (int i = 1; i <= 8; ++i) CopyUnitRow(i, 0);
    for (int i = 1; i <= 3; ++i) {
        UnitName[i] = "B";
        UnitType[i] = "SBEND";
        UnitLength[i] = 0.5;
        BendAngleX[i] = 0.05;
        HalfGap[i] = 0.02;
    }
    SetFaceFringeInts(1, 0.5, 0.0);
    SetFaceFringeInts(3, 0.0, 0.4);
    UnitName[4] = "D";
    UnitType[4] = "DRIFT";
    UnitLength[4] = 1;
    for (int j = 5; j <= 7; ++j) CopyUnitRow(j, j - 4);  // a second run of the series, faces and all
    UnitCount = 7;
    MarkSlicesByNames(1, UnitCount);  // each run the slices of one bend
    CombineDividedUnits();
    ASSERT_EQ(UnitCount, 3);
    for (int i : {1, 3}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(UnitName[i], "B{3}");
        EXPECT_EQ(UnitLength[i], 1.5);
        ExpectClose(BendAngleX[i], 0.15, 1e-15, 0, "the run's angle");
        EXPECT_EQ(FringeInt[i], 0.5) << "the first slice's entry";
        EXPECT_EQ(ExitFringeInt(i), 0.4) << "the last slice's exit";
    }
}

using BendFaceDialogTest = EditWindowTest;

// The editor's dialog of a bend has a field for each face's fringe integral; an OK without a change keeps the unit
// and its series as they were, a value typed goes to the series, and the summary shows both faces.
TEST_F(BendFaceDialogTest, TheElementDialogsShowAndEditEachFace) {
    CopyUnitRow(1, 0);
    UnitName[1] = "B";
    UnitType[1] = "SBEND";
    UnitLength[1] = 1.0;
    BendAngleX[1] = 0.1;
    HalfGap[1] = 0.02;
    SetFaceFringeInts(1, 0.5, 0.0);
    CopyUnitRow(2, 1);
    CopyUnitRow(3, 0);
    UnitName[3] = "Q";
    UnitType[3] = "QUADR";
    UnitLength[3] = 0.5;
    OpenEditWindow();
    TSavedRow before1, before2;
    before1.Take(1);
    before2.Take(2);
    session_->AnswerModal<TElementDlg2>([](TElementDlg2& d) {
        Click(*d.Button1);
        EXPECT_EQ(d.Label34->Caption(), "Entry F int =");
        EXPECT_EQ(d.Edit6->Text(), FittedCell(0.5));
        EXPECT_TRUE(d.Label35->Visible());
        EXPECT_EQ(d.Label35->Caption(), "Exit F int =");
        EXPECT_EQ(d.Edit10->Text(), FittedCell(0.0));
        EXPECT_TRUE(d.Edit10->Enabled());
        SaveWindowPng(d, ScreenshotPath("element-editor-bend.png"));
        Click(*d.OKBtn);
    });
    ExecElementDlg2(nullptr, 1);
    TSavedRow after1, after2;
    after1.Take(1);
    after2.Take(2);
    EXPECT_TRUE(after1 == before1) << "an OK without a change keeps the unit";
    EXPECT_TRUE(after2 == before2) << "and its series";

    for (const char* exit : {"0.3", "0.5"}) {
        SCOPED_TRACE(exit);
        session_->AnswerModal<TElementDlg2>([exit](TElementDlg2& d) {
            Click(*d.Button1);
            TypeText(*d.Edit10, exit);
            Click(*d.OKBtn);
        });
        ExecElementDlg2(nullptr, 1);
        for (int i = 1; i <= 2; ++i) {
            EXPECT_EQ(FringeInt[i], 0.5) << i;
            EXPECT_EQ(ExitFringeInt(i), std::stod(exit)) << i << ": the series takes the exit face";
            EXPECT_EQ(FacesDiffer(i), std::string(exit) != "0.5") << i;
        }
    }

    SetFaceFringeInts(1, 0.5, 0.3);
    session_->AnswerModal<TElementDlg1>([](TElementDlg1& d) {
        EXPECT_EQ(d.GridLabel[5][1]->Caption(), "Entry F int =");
        EXPECT_EQ(d.GridValue[5][1]->Caption(), "0.5");
        EXPECT_EQ(d.GridLabel[6][1]->Caption(), "Exit F int =");
        EXPECT_EQ(d.GridValue[6][1]->Caption(), "0.3");
        Click(*d.OKBtn);
    });
    ExecElementDlg1(nullptr, 1);

    // The row stands only in the dialog of a bend.
    session_->AnswerModal<TElementDlg2>([](TElementDlg2& d) {
        Click(*d.Button1);
        EXPECT_FALSE(d.Label35->Visible());
        EXPECT_FALSE(d.Edit10->Visible());
        Click(*d.CancelBtn);
    });
    ExecElementDlg2(nullptr, 3);
}

}  // namespace
}  // namespace latticor::testing
