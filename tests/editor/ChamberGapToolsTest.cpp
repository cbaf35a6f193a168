// The chamber tool selecting by name, alias or type, its refusals and compound shapes, and the gap tool setting
// only the types that take gap data.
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

// ---- Chamber and gap tools ---------------------------------------------------------------------------------

// 24 units: QF, QDF, Q1F, QF1, QF12, an unnamed drift, D with alias x, QF again, then drifts D.
void ChamberLattice() {
    // Put takes the rows from index 0, while the lattice arrays count from 1, so u[5], the row
    // with the empty name, is unit 6. The padding to 24 leaves room for an index range well inside
    // the lattice and makes 25 the first index out of range.
    std::vector<U> u = {{"QF", "QUADR", 0.2},   {"QDF", "QUADR", 0.2}, {"Q1F", "QUADR", 0.2}, {"QF1", "QUADR", 0.2},
                        {"QF12", "QUADR", 0.2}, {"", "DRIFT", 1},      {"D", "DRIFT", 1},     {"QF", "QUADR", 0.2}};
    while (u.size() < 24) u.push_back({"D", "DRIFT", 1});
    Put(u);
    UnitName[6] = BlankName;
    UnitAlias[1] = "first";
    UnitAlias[7] = "x";
}

TEST_F(EditToolsTest, ChamberToolSelectsByNameAliasOrTypeWithTheWildCard) {
    struct Case {
        const char* what;
        int basis;
        const char* search;
        const char* first;
        const char* last;
        std::vector<int> rows;  // updated
    };
    std::vector<int> tail;
    for (int i = 10; i <= 20; ++i) tail.push_back(i);
    // The wild card stands for a run of characters that may be empty: Q?F finds QF as well as QDF
    // and Q1F, but not QF1 or QF12, which do not end in F. The type is typed in lower case and
    // still finds the QUADR units.
    const Case cases[] = {
        {"? by name takes unnamed units too", 0, "?", "1", "24", {}},
        {"? by alias skips empty aliases", 1, "?", "1", "24", {1, 7}},
        {"Q?F", 0, "Q?F", "1", "24", {1, 2, 3, 8}},
        {"QF alone", 0, "QF", "1", "24", {1, 8}},
        {"type quadr", 2, "quadr", "1", "24", {1, 2, 3, 4, 5, 8}},
        {"indices exchanged", 0, "?", "20", "10", tail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The lattice is built anew for each case, because the checks below expect the default
        // walls and the letter R on every unit the search did not select, and the case before has
        // overwritten some of them.
        ChamberLattice();
        OpenEditWindow();
        Cursor(1);
        std::vector<int> rows = c.rows;
        // An empty list in the table stands for all 24 units, as in the first case.
        if (rows.empty())
            for (int i = 1; i <= 24; ++i) rows.push_back(i);
        session_->ClearMessages();
        session_->AnswerMessageBox(IDOK);
        // This only queues the answer: the lambda runs inside Choose below, while the dialog is
        // open, so everything the dialog will need, the OK for its summary included, must be
        // queued before the menu item is chosen.
        session_->AnswerModal<TCustomChamDlg>([&](TCustomChamDlg& d) {
            EXPECT_EQ(d.Label20->Caption(), "[For full lattice enter indices 1 to    24]");
            // The dialog proposes the name of the unit under the cursor, unit 1.
            EXPECT_EQ(d.Edit0->Text(), "QF");
            EXPECT_EQ(d.StaticText2->Caption(), "RRRR");
            Click(*d.RadioGroup0->Buttons(c.basis));
            TypeText(*d.Edit0, c.search);
            TypeText(*d.Edit5, c.first);
            TypeText(*d.Edit6, c.last);
            TypeText(*d.Edit1, "-0.03");
            TypeText(*d.Edit2, "0.04");
            TypeText(*d.Edit3, "-0.02");
            TypeText(*d.Edit4, "0.05");
            Pick(*d.RadioGroup1, 1);
            EXPECT_EQ(d.StaticText2->Caption(), "EEEE");
            Click(*d.ApplyBtn);
            // The count is padded to five characters, so the four units of Q?F read "    4 units
            // found and updated."
            EXPECT_EQ(LastText(), StrInt(int(rows.size()), 5) + " units found and updated.");
            // With the indices entered as 20 and 10, Apply swaps them, writes the ordered pair
            // back to the fields and then treats units 10 to 20, both ends included, which makes
            // 11.
            if (std::string(c.first) == "20") {
                EXPECT_EQ(d.Edit5->Text(), "10");
                EXPECT_EQ(d.Edit6->Text(), "20");
            }
            Click(*d.Button2);
        });
        Choose(*window_->CustomCham);
        for (int i = 1; i <= 24; ++i) {
            const bool updated = std::find(rows.begin(), rows.end(), i) != rows.end();
            // Each unit owns two neighbouring entries of a wall array, the left or lower wall at
            // 2i - 1 and the right or upper one at 2i: unit 1 has entries 1 and 2, unit 24 has 47
            // and 48.
            EXPECT_EQ(WallsX[2 * i - 1], updated ? -0.03 : Settings.NewWallXLeft) << i;
            EXPECT_EQ(WallsX[2 * i], updated ? 0.04 : Settings.NewWallXRight) << i;
            EXPECT_EQ(WallsZ[2 * i - 1], updated ? -0.02 : Settings.NewWallZLower) << i;
            EXPECT_EQ(WallsZ[2 * i], updated ? 0.05 : Settings.NewWallZUpper) << i;
            EXPECT_EQ(ChamberShape3[i], updated ? 'E' : 'R') << i;
        }
        EXPECT_EQ(FirstDataColumn, 28) << "the chamber columns are brought into view";
    }
}

TEST_F(EditToolsTest, ChamberToolRefusesBadEntriesAtTheirField) {
    struct Case {
        const char* field;  // edit to change from the proposal
        const char* text;
        const char* message;
        const char* focus;
    };
    // Each row spoils one entry and leaves the others as proposed, so just one check can fail. The
    // row "both" puts 0 in the two horizontal walls, an aperture of 0 - 0 = 0, and the focus then
    // goes to the first field of the pair.
    const Case cases[] = {
        {"Edit2", "x", "Cannot decipher parameter value.\r\nField: Right wall position", "Edit2"},
        {"both", "0", "Horizontal aperture is zero. Wall positions may be inverted.", "Edit1"},
        {"Edit4", "-0.1", "Vertical aperture is zero. Wall positions may be inverted.", "Edit3"},
        {"Edit5", "0", "Parameter cannot be negative or zero.", "Edit5"},
        {"Edit6", "abc", "Cannot decipher parameter value.\r\nField: Enter index of last element", "Edit6"},
        {"Edit6", "25", "Index out of range of lattice.", "Edit6"},
    };
    ChamberLattice();
    OpenEditWindow();
    Cursor(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        session_->AnswerMessageBox(IDOK);
        session_->AnswerModal<TCustomChamDlg>([&](TCustomChamDlg& d) {
            const std::string f = c.field;
            if (f == "both") {
                TypeText(*d.Edit1, c.text);
                TypeText(*d.Edit2, c.text);
            } else {
                TEdit* e = f == "Edit2" ? d.Edit2 : f == "Edit4" ? d.Edit4 : f == "Edit5" ? d.Edit5 : d.Edit6;
                TypeText(*e, c.text);
            }
            Click(*d.ApplyBtn);
            EXPECT_EQ(LastCaption(), "PLEASE RE-EDIT");
            EXPECT_EQ(LastText(), c.message);
            // A zero modal result means the refusal left the dialog open, which is why the lambda
            // has to close it itself at the end.
            EXPECT_EQ(d.ModalResult(), 0);
            // ASSERT leaves the lambda, not the test, and keeps the next line from following a
            // null pointer.
            ASSERT_NE(d.ActiveControl(), nullptr);
            EXPECT_EQ(d.ActiveControl()->Name(), c.focus);
            CloseBox(d);
        });
        Choose(*window_->CustomCham);
        // A refused Apply must write nothing. The cases also rely on this, as they share one
        // lattice that is built once before the loop.
        for (int i = 1; i <= 24; ++i) ASSERT_EQ(WallsX[2 * i], Settings.NewWallXRight) << i;
    }
}

TEST_F(EditToolsTest, CompoundShapesAndTheOneByOneQuestion) {
    ChamberLattice();
    OpenEditWindow();
    Select(1, 5);
    // The compound dialog starts from the letters shown; Apply brings its four letters back, Cancel none.
    session_->AnswerModal<TCustomChamDlg>([&](TCustomChamDlg& d) {
        EXPECT_EQ(d.Edit5->Text(), "    1");
        EXPECT_EQ(d.Edit6->Text(), "    5");
        Pick(*d.RadioGroup1, 1);
        // Item 4 opens the compound dialog, which takes the first of the two TVacFormDlg answers
        // queued further down, the one ending in OK. The second pick of item 4 takes the other,
        // ending in Cancel. Their order in the queue therefore matters.
        Pick(*d.RadioGroup1, 4);
        EXPECT_EQ(d.StaticText2->Caption(), "RDES");
        EXPECT_EQ(d.RadioGroup1->ItemIndex(), -1) << "the choice is cleared";
        SaveWindowPng(d, ScreenshotPath("chamber-tool.png"));
        Pick(*d.RadioGroup1, 4);
        EXPECT_EQ(d.StaticText2->Caption(), "RDES") << "Cancel keeps the letters";
        // Confirm one by one over QF, QDF, Q1F: Yes, Yes, Cancel.
        TypeText(*d.Edit0, "Q?F");
        // Within units 1 to 5, Q?F asks about units 1, 2 and 3. The Cancel at unit 3 ends the pass
        // but does not take back the letters already given to units 1 and 2.
        session_->AnswerMessageBoxes({IDYES, IDYES, IDCANCEL});
        session_->ClearMessages();
        Click(*d.Button1);
        EXPECT_EQ(session_->Messages().size(), 3u) << "no summary after Cancel";
        // Yes, No, then the summary counts the Yes only.
        TypeText(*d.Edit0, "QF?");
        // QF? asks about units 1, 4 and 5, answered No, Yes and Yes, and the last answer closes
        // the summary. The message list was not cleared in between, so index 3 is the first
        // question of this pass, after the three of the pass before.
        session_->AnswerMessageBoxes({IDNO, IDYES, IDYES, IDOK});
        Click(*d.Button1);
        EXPECT_EQ(LastText(), "    2 units found and updated.");
        EXPECT_EQ(session_->MessageCaptions()[3], "Update this unit YES/NO?");
        EXPECT_EQ(session_->MessageTexts()[3], "Unit     1 QF first QUADR");
        Click(*d.Button2);
    });
    session_->AnswerModal<TVacFormDlg>([](TVacFormDlg& f) {
        for (TRadioGroup* g : {f.RadioGroup1, f.RadioGroup2, f.RadioGroup3, f.RadioGroup4})
            EXPECT_EQ(g->ItemIndex(), 2) << "elliptical, as chosen before";
        EXPECT_TRUE(f.Images[3]->Visible());
        Pick(*f.RadioGroup1, 0);
        Pick(*f.RadioGroup2, 1);
        Pick(*f.RadioGroup4, 3);
        // The images run in fours, one set for each group, starting at 1: group g with item k
        // shows image 4(g - 1) + k + 1. Group 2 with item 1 gives 6, and group 4 with item 3 gives
        // 16. Items 0 to 3 stand for the letters R, D, E and S, so the picks make RDES, with the E
        // left from before.
        EXPECT_TRUE(f.Images[1]->Visible());
        EXPECT_FALSE(f.Images[3]->Visible());
        EXPECT_TRUE(f.Images[6]->Visible());
        EXPECT_TRUE(f.Images[11]->Visible());
        EXPECT_TRUE(f.Images[16]->Visible());
        SaveWindowPng(f, ScreenshotPath("compound-chamber.png"));
        Click(*f.OKBtn);
    });
    session_->AnswerModal<TVacFormDlg>([](TVacFormDlg& f) {
        Pick(*f.RadioGroup1, 3);
        Click(*f.CancelBtn);
    });
    Choose(*window_->CustomCham);
    // Unit 1 has the new letters although the second pass answered No for it, so they come from
    // the first pass. Unit 3 keeps RRRR: it got the Cancel, and QF? does not match Q1F.
    const char* expected[] = {"RDES", "RDES", "RRRR", "RDES", "RDES"};
    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::string({ChamberShape1[i], ChamberShape2[i], ChamberShape3[i], ChamberShape4[i]}),
                  expected[i - 1]);
    }
}

TEST_F(EditToolsTest, GapToolSetsOnlyTheTypesThatTakeGapData) {
    Put({{"M", "MARK", 0},    {"QF", "QUADR", 0.2}, {"D", "DRIFT", 1}, {"B", "SBEND", 1},
         {"P", "HPU", 0},     {"T", "THINQ", 0},    {"E", "EPOLE", 0}, {"S", "SEXTU", 0.1}});
    // Every unit gets a different half gap, so a value written to the wrong unit, or copied from a
    // neighbour, shows up.
    for (int i = 1; i <= 8; ++i) HalfGap[i] = 0.01 * i;
    BendAngleX[4] = 0.1;
    OpenEditWindow();
    Cursor(1);
    struct Case {
        const char* search;
        const char* gap;
        const char* message;
        bool changed;
    };
    // The four cases that change nothing come first, because the lattice is not rebuilt between
    // cases. The search goes by type here: XYZ matches no unit, DRIFT matches unit 3 but its type
    // takes no gap, and ? matches all eight units, of which only three are counted.
    const Case cases[] = {
        {"?", "-0.01", "Magnet gaps cannot be negative. Note zero means ignore gap.", false},
        {"?", "x", "Cannot decipher parameter value.\r\nField: For lenses enter radius of inscribed circle [m]", false},
        {"XYZ", "0.05", "No units found with criteria.", false},
        {"DRIFT", "0.05", "Units found but not types needing magnet gap data.", false},
        {"?", "0.05", "    3 units found and updated.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        session_->AnswerMessageBox(IDOK);
        session_->AnswerModal<TCustomGapDlg>([&](TCustomGapDlg& d) {
            EXPECT_EQ(d.RadioGroup1->ItemIndex(), 2);
            EXPECT_EQ(d.Edit0->Text(), "QUADR") << "a first unit without gap data proposes a quadrupole";
            EXPECT_EQ(d.Edit1->Text(), "0.1");
            TypeText(*d.Edit0, c.search);
            TypeText(*d.Edit1, c.gap);
            Click(*d.ApplyBtn);
            EXPECT_EQ(LastText(), c.message);
            // Only a bad gap entry sends the focus back to the gap field. The two unsuccessful
            // searches carry a valid gap of 0.05 and are left out of this check.
            if (!c.changed && std::string(c.gap) != "0.05") {
                EXPECT_EQ(d.ActiveControl(), d.Edit1);
                EXPECT_EQ(LastCaption(), "PLEASE RE-EDIT");
            }
            Click(*d.OKBtn);
        });
        Choose(*window_->CustomGap);
        for (int i = 1; i <= 8; ++i) {
            // The units that take a gap are the QUADR, the SBEND and the SEXTU.
            const bool gapType = i == 2 || i == 4 || i == 8;
            EXPECT_EQ(HalfGap[i], c.changed && gapType ? 0.05 : 0.01 * i) << i;
        }
    }
    EXPECT_EQ(FirstDataColumn, 23) << "the half-gap column is brought into view";

    // A gap unit at the first index proposes its own type and gap; one by one asks for gap units only.
    Select(2, 8);
    // The selection starts at unit 2, a QUADR that the last case above set to 0.05, and both
    // proposals come from it.
    session_->AnswerModal<TCustomGapDlg>([&](TCustomGapDlg& d) {
        EXPECT_EQ(d.Edit0->Text(), "QUADR");
        EXPECT_EQ(d.Edit1->Text(), "0.05");
        TypeText(*d.Edit0, "?");
        TypeText(*d.Edit1, "0");
        session_->ClearMessages();
        // The questions come for units 2, 4 and 8 alone, and the fourth answer closes the summary,
        // hence four messages. Index 1 is the question about unit 4, the one answered No. A gap of
        // 0 is accepted, unlike a negative one.
        session_->AnswerMessageBoxes({IDYES, IDNO, IDYES, IDOK});
        Click(*d.Button1);
        EXPECT_EQ(session_->Messages().size(), 4u);
        EXPECT_EQ(session_->MessageTexts()[1].substr(0, 12), "Unit     4 B");
        EXPECT_EQ(LastText(), "    2 units found and updated.");
        SaveWindowPng(d, ScreenshotPath("gap-tool.png"));
        Click(*d.OKBtn);
    });
    Choose(*window_->CustomGap);
    EXPECT_EQ(HalfGap[2], 0.0);
    EXPECT_EQ(HalfGap[4], 0.05) << "answered No";
    EXPECT_EQ(HalfGap[8], 0.0);
    EXPECT_EQ(HalfGap[7], 0.07) << "a field-defined electric multipole keeps the gap its strength divides by";
}

}  // namespace
}  // namespace latticor::testing
