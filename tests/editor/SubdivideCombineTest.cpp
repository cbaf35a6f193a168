// The subdivision of a series or of all units, combining runs into one unit, and what both leave whole and say.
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

// ---- Subdivision ------------------------------------------------------------------------------------------

TEST_F(EditToolsTest, ASeriesIsCutIntoTheSlicesAskedForWithItsKicksAndMisalignments) {
    Put({{"D", "DRIFT", 1}, {"Q1", "QUADR", 0.4}, {"D", "DRIFT", 1}, {"Q1", "QUADR", 0.4},
         {"D", "DRIFT", 1}, {"Q1", "QUADR", 0.4}, {"D", "DRIFT", 1}, {"Q1", "QUADR", 0.4}, {"E", "DRIFT", 2}});
    // Unit 4 is the second Q1 and unit 9 the last drift; after the cut they start at rows 6 and
    // 17. KickMemory has two slots per unit, 2 i - 1 and 2 i.
    KickMemory[2 * 4 - 1] = 1e-4;
    MisalignX[4] = 2e-3;
    KickMemory[2 * 9] = 3e-4;
    OpenEditWindow();
    // The cursor marks one Q1, but the cut takes the whole series of that name, here units 2, 4, 6
    // and 8.
    Cursor(2);
    struct Entry {
        const char* typed;
        const char* text;  // "" accepted
    };
    // Either side of the allowed range, a number that is no integer, and at last a valid count.
    const Entry entries[] = {{"1", "Number of slices should be in range 2 to 100"},
                             {"101", "Number of slices should be in range 2 to 100"},
                             {"2.5", "Cannot decipher integer number.\r\nField: Number of slices into which selected "
                                     "element is to be divided"},
                             {"3", ""}};
    // One menu choice is met by four queued handlers: a refused entry leaves the dialog to the
    // next one. They run inside Choose, after this loop, and may hold e by reference because it
    // names an element of entries, which is still alive then.
    for (const Entry& e : entries) {
        if (*e.text) session_->AnswerMessageBox(IDOK);
        session_->AnswerModal<TNumberSlices>([&](TNumberSlices& d) {
            if (&e == &entries[0]) {
                EXPECT_EQ(d.Edit1->Text(), "2");
                SaveWindowPng(d, ScreenshotPath("slice-count.png"));
            }
            TypeText(*d.Edit1, e.typed);
            Click(*d.SliceBtn);
            if (*e.text) {
                EXPECT_EQ(LastText(), e.text);
                EXPECT_EQ(LastCaption(), "PLEASE RE-EDIT");
                EXPECT_EQ(d.ActiveControl(), d.Edit1);
            }
        });
    }
    Choose(*window_->SubdivUnit);
    EXPECT_EQ(CountUnits(), 9 + 4 * 2) << "the lattice grows by 4 (n - 1) rows";
    EXPECT_EQ(Names(1, 17), "D|Q1|Q1|Q1|D|Q1|Q1|Q1|D|Q1|Q1|Q1|D|Q1|Q1|Q1|E|");
    for (int i : {2, 3, 4, 6, 14, 16}) ExpectClose(UnitLength[i], 0.4 / 3, 1e-15, 0, "one division");
    // All three slices of the displaced magnet carry its misalignment, while the kick must appear
    // once or it would act three times.
    for (int i = 6; i <= 8; ++i) EXPECT_EQ(MisalignX[i], 2e-3) << i;
    EXPECT_EQ(KickMemory[2 * 6 - 1], 1e-4) << "the kick stays at the unit's entrance, its first slice";
    EXPECT_EQ(KickMemory[2 * 8 - 1], 0.0);
    EXPECT_EQ(KickMemory[2 * 17], 3e-4) << "the units behind move with their kicks";
    // The window keeps UnitCount at MaxUnits while it is open; the real number of rows comes from
    // CountUnits().
    EXPECT_EQ(UnitCount, MaxUnits);
    EXPECT_FALSE(LatticeChecked);
    // TopRow + CursorRow - 1 is the lattice row under the cursor, which goes back from 2 to 1; no
    // row selection is left.
    EXPECT_EQ(TopRow + CursorRow - 1, 1);
    EXPECT_EQ(SelRowFirst, 0);

    // Refusals before any check, and Cancel, change nothing.
    struct Refusal {
        int selFirst, selLast, colFirst;
        const char* caption;
        const char* text;
    };
    // A marked column or a block of two rows gives no single unit to cut. No dialog handler is
    // queued, because the refusal comes before the slice count is asked for.
    const Refusal refusals[] = {
        {0, 0, 4, "DE-SELECT COLUMNS", "Then select a box to mark element that is to be sub-divided."},
        {2, 3, 0, "DE-SELECT LINES/BLOCK", "Then select a single line/box to mark element that is to be sub-divided."},
    };
    for (const Refusal& r : refusals) {
        // The marks are written straight into the globals, without mouse or keys; 0 stands for
        // nothing marked.
        SelRowFirst = r.selFirst;
        SelRowLast = r.selLast;
        SelColFirst = SelColLast = r.colFirst;
        session_->AnswerMessageBox(IDOK);
        Choose(*window_->SubdivUnit);
        EXPECT_EQ(LastCaption(), r.caption);
        EXPECT_EQ(LastText(), r.text);
    }
    Cursor(1);
    session_->AnswerModal<TNumberSlices>([](TNumberSlices& d) { Click(*d.CancelBtn); });
    Choose(*window_->SubdivUnit);
    EXPECT_EQ(CountUnits(), 17);
    EXPECT_EQ(UnitCount, MaxUnits);
}

TEST_F(EditToolsTest, AllUnitsAreCutToTheLongestSliceAllowed) {
    // With the limit of 0.1 m typed below, 0.25 m needs three slices of 0.0833 m, 0.2 m exactly
    // two, and the drift of 0.1 m and the marker of length zero stay whole.
    Put({{"D1", "DRIFT", 0.25}, {"D2", "DRIFT", 0.2}, {"D3", "DRIFT", 0.1}, {"M", "MARK", 0}});
    OpenEditWindow();
    Cursor(1);
    session_->AnswerMessageBoxes({IDOK, IDOK});
    session_->AnswerModal<TMaxSlice>([&](TMaxSlice& d) {
        EXPECT_EQ(d.Edit1->Text(), "0.025");
        SaveWindowPng(d, ScreenshotPath("slice-length.png"));
        // Both refusals happen in one handler, as the dialog stays open with a modal result of 0
        // until a valid length is given.
        for (const char* bad : {"0", "abc"}) {
            TypeText(*d.Edit1, bad);
            Click(*d.SliceBtn);
            EXPECT_EQ(d.ModalResult(), 0);
            EXPECT_EQ(LastText(), *bad == '0' ? "Parameter cannot be negative or zero."
                                              : "Cannot decipher parameter value.\r\nField: Maximum length into which "
                                                "elements can be divided [m]");
        }
        TypeText(*d.Edit1, "0.1");
        Click(*d.SliceBtn);
    });
    Choose(*window_->SubdivAll);
    EXPECT_EQ(Names(1, 7), "D1|D1|D1|D2|D2|D3|M|");
    ExpectClose(UnitLength[1], 0.25 / 3, 1e-15, 0, "one division");
    EXPECT_EQ(UnitLength[4], 0.1);
    EXPECT_EQ(UnitLength[6], 0.1) << "a unit as long as the limit stays whole";
    // The two messages are those of the refused entries; an information box would be a third.
    EXPECT_EQ(session_->Messages().size(), 2u) << "no information without uncut kinds";
}

TEST_F(EditToolsTest, SubdivisionExplainsWhatItCannotCutAndRefusesWhatWouldNotFit) {
    // The kinds sliced by their auxiliary data or never cut: the "NO ACTION" text, nothing cut.
    struct Case {
        U unit;
        const char* text;
    };
    const Case cases[] = {
        {{"RF", "RFCAV", 0.5},
         "This unit is divided into   12 integration step(s) and is presented in the lattice in    1 slice(s).\r\n"
         "To change no. of integration steps or slices, go to \"Edit/enter advanced cavity data...\" in the "
         "Auxiliary_Data menu."},
        {{"S", "SCATR", 0.5},
         "This unit is divided into   20 integration step(s) and is presented in the lattice in    1 slice(s}.\r\n"
         "To change no. of integration steps or slices, go to \"Edit/enter data for scatterers...\" in the "
         "Auxiliary_data menu."},
        {{"W", "DWIGG", 0.5},
         "This unit is subdivided into    1 slice(s}.\r\nTo change no. of slices, go to \"Edit/enter additional data "
         "for wigglers/undulators...\" in the Auxiliary_Data menu."},
        {{"X", "MATRX", 0.5}, "User-defined matrices cannot be subdivided."},
        {{"Z", "DRIFT", 0.0}, "This unit has zero length and cannot be subdivided"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit.type);
        // The unit under test is at row 2 in each case, where the cursor and the RF values are
        // put; those values are set for every case, not just for the cavity.
        Put({{"D", "DRIFT", 1}, c.unit});
        RFVoltage[2] = 100;
        RFFrequency[2] = 10;
        OpenEditWindow();
        Cursor(2);
        session_->ClearMessages();
        session_->AnswerMessageBoxes({IDOK, IDOK});
        Choose(*window_->SubdivUnit);
        EXPECT_EQ(LastCaption(), "NO ACTION");
        EXPECT_EQ(LastText(), c.text);
        EXPECT_EQ(CountUnits(), 2);
        EXPECT_EQ(UnitCount, MaxUnits);
    }

    // 4990 units and a cut to 5001: refused as a whole.
    std::vector<U> many(4990, U{"D", "DRIFT", 1.0});
    // L is the one unit of its name, so its 12 slices add 11 rows: 4990 + 11 = 5001.
    many[4] = {"L", "DRIFT", 12.0};
    Put(many);
    OpenEditWindow();
    Cursor(5);
    session_->ClearMessages();
    session_->AnswerMessageBoxes({IDOK, IDOK});
    session_->AnswerModal<TNumberSlices>([](TNumberSlices& d) {
        TypeText(*d.Edit1, "12");
        Click(*d.SliceBtn);
    });
    Choose(*window_->SubdivUnit);
    EXPECT_EQ(LastCaption(), "ORIGINAL VALUES WILL BE RESET");
    EXPECT_EQ(LastText(), "There are too many slices for the memory.");
    EXPECT_EQ(CountUnits(), 4990);
    // Neither the chosen unit nor the row behind it has changed, so no part of the cut is left in
    // place.
    EXPECT_EQ(UnitLength[5], 12.0);
    EXPECT_EQ(UnitName[6], "D");
    EXPECT_EQ(UnitCount, MaxUnits);
}

TEST_F(EditToolsTest, CuttingAllUnitsLeavesAScattererAndSaysSo) {
    // The two drifts of 0.3 m become three slices each, and the first moves the scatterer from row
    // 2 to 4; it stays 0.5 m long, well over the limit.
    Put({{"D", "DRIFT", 0.3}, {"S", "SCATR", 0.5}, {"D", "DRIFT", 0.3}});
    OpenEditWindow();
    Cursor(1);
    session_->AnswerMessageBoxes({IDOK, IDOK});
    session_->AnswerModal<TMaxSlice>([](TMaxSlice& d) {
        TypeText(*d.Edit1, "0.1");
        Click(*d.SliceBtn);
    });
    Choose(*window_->SubdivAll);
    EXPECT_EQ(Names(1, 7), "D|D|D|S|D|D|D|");
    EXPECT_EQ(UnitLength[4], 0.5);
    EXPECT_EQ(LastCaption(), "INFORMATION");
    EXPECT_EQ(LastText(),
              "This routine cannot subdivide RF cavities, RFQs, Scatterers, Helical elements, Wiggler/Undulators,\r\n"
              "Electrostatic deflectors or User matrices.\r\n\n"
              "To subdivide -RF cavities, -RFQ cells, -Scatterers, -Helical elements or -Wiggler/Undulators go to the "
              "\"Auxiliary_data\" menu and click the relevant menu item...\".\r\n\n"
              "No solution is available for subdividing or combining User matrices and Electrostatic deflectors.");
}

// ---- Combining --------------------------------------------------------------------------------------------

TEST_F(EditToolsTest, CombiningMergesEveryRunIntoOneUnitNamedWithItsCount) {
    // Rows before combining: D1 1-3, M 4, the bend 5-8, the long name 9-11, R 12-14, X 15, R
    // 16-19, S 20-21, E 22-23. The row numbers used below rely on this order.
    std::vector<U> u = {{"D1", "DRIFT", 0.1}, {"D1", "DRIFT", 0.1}, {"D1", "DRIFT", 0.1}, {"M", "MARK", 0},
                        {"B<", "SBEND", 0.25}, {"B", "SBEND", 0.25},  {"B", "SBEND", 0.25},  {"B>", "SBEND", 0.25}};
    // The name already has 12 characters. The merged one is shortened to ABCDEFGHI{3}, so that
    // name and count together are 12 again.
    for (int k = 0; k < 3; ++k) u.push_back({"ABCDEFGHIJKL", "DRIFT", 0.2});
    for (int k = 0; k < 3; ++k) u.push_back({"R", "QUADR", 0.1});
    // X parts the two R runs, which must be counted apart as R{3} and R{4} and not joined across
    // it.
    u.push_back({"X", "DRIFT", 1});
    for (int k = 0; k < 4; ++k) u.push_back({"R", "QUADR", 0.1});
    u.push_back({"S", "SOLEN", 0.5});
    u.push_back({"S", "SOLEN", 0.5});
    u.push_back({"E", "EBEND", 0.5});
    u.push_back({"E", "EBEND", 0.5});
    Put(u);
    for (int i = 5; i <= 8; ++i) BendAngleX[i] = 0.02;
    // The edge angles sit on the end slices alone, the entrance edge on B< and the exit edge on
    // B>, so the run to merge is just the inner rows 6 and 7.
    EdgeAngle1[5] = 0.01;
    EdgeAngle2[8] = 0.01;
    for (int i = 20; i <= 21; ++i) SolenoidK[i] = 0.1;
    for (int i = 22; i <= 23; ++i) EBendAngleX[i] = 0.05;
    // Two kicks within one run add up to 3e-4 on the merged unit, while the equal misalignments of
    // its three slices are taken over once, not summed.
    KickMemory[2 * 13 - 1] = 1e-4;
    KickMemory[2 * 14 - 1] = 2e-4;
    MisalignZ[12] = MisalignZ[13] = MisalignZ[14] = 5e-4;
    // The auxiliary sets are tied to their unit by name, so they must be renamed to E{2} along
    // with it.
    AuxEBendSets[1].Name = "E";
    AuxEBendSets[1].TransverseCurvature = 0.3;
    AuxEddySets[1].Name = "E";
    AuxEddySets[1].WallThickness = 0.002;
    MarkSlicesByNames(1, static_cast<int>(u.size()));  // the runs are slices, as a cut or an earlier build's file leaves them
    OpenEditWindow();
    Cursor(3);
    Choose(*window_->Combine);
    EXPECT_EQ(Names(1, 11), "D1{3}|M|B<|B{2}|B>|ABCDEFGHI{3}|R{3}|X|R{4}|S{2}|E{2}|");
    EXPECT_EQ(UnitType[12], BlankType);
    struct Merged {
        int row;
        double length;
    };
    for (const Merged m : {Merged{1, 0.3}, {4, 0.5}, {6, 0.6}, {7, 0.3}, {9, 0.4}, {10, 1.0}, {11, 1.0}})
        ExpectClose(UnitLength[m.row], m.length, 1e-15, 0, "one sum of equal slices");
    // Doubling a floating-point number is exact, so these two sums of two equal slices are
    // compared without a tolerance.
    EXPECT_EQ(BendAngleX[4], 0.04);
    EXPECT_EQ(EBendAngleX[11], 0.1);
    EXPECT_EQ(EdgeAngle1[3], 0.01) << "the end slices stay as they are";
    ExpectClose(KickMemory[2 * 7 - 1], 3e-4, 1e-15, 0, "the kicks of the run add up on the merged unit");
    EXPECT_EQ(MisalignZ[7], 5e-4);
    EXPECT_EQ(AuxEBendSets[1].Name, "E{2}") << "the electrode set goes with the merged series";
    EXPECT_EQ(AuxEddySets[1].Name, "E{2}");
    EXPECT_EQ(UnitCount, MaxUnits);
    EXPECT_FALSE(LatticeChecked);
    EXPECT_TRUE(session_->Messages().empty()) << "no kind that is never merged";

    // The sets survive the way back to the main window.
    ASSERT_TRUE(ClickMenu(*window_->Prior));
    ProcessEvents();
    EXPECT_EQ(AuxEBendSets[1].TransverseCurvature, 0.3);
}

// A run of slices that a rebuilt lattice's orbit crosses off their axes holds a path for each slice, which one
// merged unit could not: it is left as it is, and the message says which, while a run without one merges.
TEST_F(EditToolsTest, CombiningLeavesARunWithAnOrbitPathAsItIsAndSaysWhich) {
    Put({{"Q", "QUADR", 0.1}, {"Q", "QUADR", 0.1}, {"D", "DRIFT", 1}, {"P", "QUADR", 0.1}, {"P", "QUADR", 0.1}});
    // Just the first slice of P carries a path, yet the whole run is left alone.
    AxisOffset[2 * 4 - 1] = 1e-3;
    AxisMagnet[2 * 4] = 0.1;
    MarkSlicesByNames(1, 5);  // the runs are slices, as a cut or an earlier build's file leaves them
    OpenEditWindow();
    Cursor(1);
    session_->AnswerMessageBox(IDOK);
    Choose(*window_->Combine);
    EXPECT_EQ(Names(1, 4), "Q{2}|D|P|P|");
    // Merging the two Q moves the rows behind them up by one: the path goes from row 4 to 3, and
    // the message below names P by its new row.
    EXPECT_EQ(AxisOffset[2 * 3 - 1], 1e-3) << "the path stays with its slice";
    EXPECT_EQ(AxisMagnet[2 * 3], 0.1);
    ASSERT_EQ(session_->MessageCaptions(), std::vector<std::string>{"INFORMATION"});
    EXPECT_EQ(LastText(), "This run of slices was not combined: P at 3.\r\nThe lattice was rebuilt about an off-axis or "
                          "distorted orbit that crosses these slices off their axes, and each slice keeps the orbit's "
                          "path through it.");
}

// The subdivisions pass over the magnets that carry a rebuilt lattice's orbit path, and say which: the series of
// the unit chosen, or every magnet longer than the slice; the others are cut.
TEST_F(EditToolsTest, SubdivisionNamesTheMagnetsItLeavesWholeForTheirOrbitPaths) {
    const std::string reason = ".\r\nThe lattice was rebuilt about an off-axis or distorted orbit that crosses them off "
                               "their axes, and each keeps the orbit's path through it whole.";
    // Both parts start from the same lattice, so it is built anew for the second. B stands at 2
    // and 5 with a path, C is an equal bend without one.
    auto put = [] {
        Put({{"D", "DRIFT", 1}, {"B", "SBEND", 2}, {"C", "SBEND", 2}, {"D", "DRIFT", 1}, {"B", "SBEND", 2}});
        for (int i : {2, 3, 5}) BendAngleX[i] = 0.1;
        for (int i : {2, 5}) {
            AxisOffset[2 * i - 1] = 1e-3;
            AxisMagnet[2 * i] = 2;
        }
    };
    // The series B, both of whose members carry a path: nothing is cut.
    put();
    OpenEditWindow();
    Cursor(2);
    session_->AnswerMessageBoxes({IDOK, IDOK, IDOK});
    session_->AnswerModal<TNumberSlices>([](TNumberSlices& d) {
        TypeText(*d.Edit1, "2");
        Click(*d.SliceBtn);
    });
    Choose(*window_->SubdivUnit);
    EXPECT_EQ(Names(1, 5), "D|B|C|D|B|");
    EXPECT_EQ(LastCaption(), "INFORMATION");
    EXPECT_EQ(LastText(), "These magnets were not subdivided: B at 2, B at 5" + reason);
    // Every unit longer than 0.75 m: the drifts and C are cut, the two B named.
    put();
    OpenEditWindow();
    Cursor(1);
    session_->ClearMessages();
    session_->AnswerMessageBoxes({IDOK, IDOK, IDOK});
    session_->AnswerModal<TMaxSlice>([](TMaxSlice& d) {
        // At 0.75 m a drift of 1 m becomes two slices and C, 2 m long, three. The message then
        // counts rows after the cut, so B is named at 3 and 9, not at 2 and 5.
        TypeText(*d.Edit1, "0.75");
        Click(*d.SliceBtn);
    });
    Choose(*window_->SubdivAll);
    EXPECT_EQ(Names(1, 9), "D|D|B|C|C|C|D|D|B|");
    EXPECT_EQ(LastText(), "These magnets were not subdivided: B at 3, B at 9" + reason);
}

TEST_F(EditToolsTest, CombiningTellsWhatItNeverMergesAndRefusesALatticeWithErrors) {
    // The drifts merge; the two RBEND units are alike too but of a kind that is not merged, which
    // brings up the information.
    Put({{"D", "DRIFT", 0.1}, {"D", "DRIFT", 0.1}, {"RB", "RBEND", 0.5}, {"RB", "RBEND", 0.5}});
    BendAngleX[3] = BendAngleX[4] = 0.01;
    OpenEditWindow();
    session_->AnswerMessageBox(IDOK);
    Choose(*window_->Combine);
    EXPECT_EQ(Names(1, 3), "D{2}|RB|RB|");
    EXPECT_EQ(LastCaption(), "INFORMATION");
    // Only the start of the text is compared, 99 characters up to the comma after
    // Wiggler/Undulators.
    EXPECT_EQ(LastText().substr(0, 99),
              "This routine cannot re-combine RF cavities, RFQs, Scatterers, Helical elements, Wiggler/Undulators,");

    // The quadrupole of length zero is the error. The drifts in front of it could be merged, but a
    // lattice with errors is refused before any row is changed.
    Put({{"D", "DRIFT", 0.1}, {"D", "DRIFT", 0.1}, {"Q", "QUADR", 0.0}});
    OpenEditWindow();
    session_->ClearMessages();
    session_->AnswerMessageBoxes({IDOK, IDOK});
    Choose(*window_->Combine);
    EXPECT_EQ(LastCaption(), "LATTICE CONTAINS ERRORS");
    EXPECT_EQ(LastText(),
              "Once lattice errors have been corected, please relaunch the \"Goodies|Combine divided units\" routine.");
    EXPECT_EQ(Names(1, 3), "D|D|Q|");
    EXPECT_EQ(UnitCount, MaxUnits);
}

}  // namespace
}  // namespace latticor::testing
