// The editor's dialogs open at their design size with every control inside; the cell input applies an entry
// by the rules of its table and column: strengths with their definition, chamber letters, the ramp switch,
// sliced lengths, kicks, misalignments, matching limits and boundary conditions (a refused one is reported).
#include <functional>
#include <memory>
#include <string>

#include "core/DrawingTools.h"
#include "core/FaceFringe.h"
#include "core/Globals.h"
#include "core/ShellServices.h"
#include "core/Layout.h"
#include "datasheet/SheetGeometry.h"
#include "editor/Aux_Cavi.h"
#include "editor/Aux_EBen.h"
#include "editor/Aux_Heli.h"
#include "editor/Aux_Matr.h"
#include "editor/Aux_Scat.h"
#include "editor/Aux_Wigg.h"
#include "editor/Aux__RFQ.h"
#include "editor/DlgElem1.h"
#include "editor/DlgRenam.h"
#include "editor/DlgUndoD.h"
#include "editor/Dlg_DivL.h"
#include "editor/Div_Unit.h"
#include "editor/Div__All.h"
#include "editor/Mag_HGap.h"
#include "editor/RepNTime.h"
#include "editor/Vac_Cham.h"
#include "editor/Vac_Form.h"
#include "editor/DlgElem2.h"
#include "editor/InptData.h"
#include "editor/PostEdit.h"
#include "editor/Wnd_Edit.h"
#include "platform/Testing.h"
#include "support/FormLayout.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

void ExpectInside(const TWinControl& parent, const std::string& path) {
    for (int i = 0; i < parent.ControlCount(); ++i) {
        const TControl* c = parent.Controls(i);
        const TRect r = c->BoundsRect();
        const std::string name = path + "/" + (c->Name().empty() ? "#" + std::to_string(i) : c->Name());
        EXPECT_TRUE(r.Left >= 0 && r.Top >= 0 && r.Right <= parent.ClientWidth() && r.Bottom <= parent.ClientHeight())
            << name << " at " << r.Left << "," << r.Top << "-" << r.Right << "," << r.Bottom << " outside "
            << parent.ClientWidth() << "x" << parent.ClientHeight();
        if (auto* w = dynamic_cast<const TWinControl*>(c)) ExpectInside(*w, name);
    }
}

class EditorDialogsTest : public LatticorTest {
protected:
    void SetUp() override {
        LatticorTest::SetUp();
        session_ = std::make_unique<Session>();
        SetScreenSize(1024, 1024);
        ScaleToScreen();
        CreateDrawingTools();
        LayoutCells(1);
        StartingUp = false;
        TableId = 1;
        CopyUnitRow(1, 0);
        UnitName[1] = "Q";
        UnitType[1] = "QUADR";
        UnitLength[1] = 0.3;
    }
    std::unique_ptr<Session> session_;
};

TEST_F(EditorDialogsTest, DialogsOpenAtTheirDesignSizeWithEveryControlInside) {
    struct Entry {
        const char* name;
        std::function<std::unique_ptr<TForm>()> make;
    };
    const Entry entries[] = {
        {"input", [] { return std::unique_ptr<TForm>(MakeForm<TInputDialog>(nullptr).release()); }},
        {"element editor",
         [] {
             auto d = MakeForm<TElementDlg2>(nullptr);
             d->UnitIndex = 1;
             return std::unique_ptr<TForm>(d.release());
         }},
        {"element summary",
         [] {
             auto d = MakeForm<TElementDlg1>(nullptr);
             d->UnitIndex = 1;
             return std::unique_ptr<TForm>(d.release());
         }},
        {"after edit", [] { return std::unique_ptr<TForm>(MakeForm<TAfterEditDlg>(nullptr).release()); }},
        {"edit window", [] { return std::unique_ptr<TForm>(MakeForm<TEdit_Window>(nullptr).release()); }},
        {"rf cavity", [] { return std::unique_ptr<TForm>(MakeForm<TAuxCavDlg>(nullptr).release()); }},
        {"user matrix", [] { return std::unique_ptr<TForm>(MakeForm<TAuxMatrDlg>(nullptr).release()); }},
        {"scatterer", [] { return std::unique_ptr<TForm>(MakeForm<TAuxScatDlg>(nullptr).release()); }},
        {"rfq cells", [] { return std::unique_ptr<TForm>(MakeForm<TAuxRFQDlg>(nullptr).release()); }},
        {"wiggler", [] { return std::unique_ptr<TForm>(MakeForm<TWigglerBDlg>(nullptr).release()); }},
        {"electrostatic bend", [] { return std::unique_ptr<TForm>(MakeForm<TElecBendDlg>(nullptr).release()); }},
        {"helical dipole", [] { return std::unique_ptr<TForm>(MakeForm<THelicalBDlg>(nullptr).release()); }},
        {"helical quadrupole", [] { return std::unique_ptr<TForm>(MakeForm<THelicalQDlg>(nullptr).release()); }},
        {"renaming", [] { return std::unique_ptr<TForm>(MakeForm<TGlobRenamDlg>(nullptr).release()); }},
        {"repeat count", [] { return std::unique_ptr<TForm>(MakeForm<TRepNTimeDlg>(nullptr).release()); }},
        {"chamber tool", [] { return std::unique_ptr<TForm>(MakeForm<TCustomChamDlg>(nullptr).release()); }},
        {"compound chamber", [] { return std::unique_ptr<TForm>(MakeForm<TVacFormDlg>(nullptr).release()); }},
        {"gap tool", [] { return std::unique_ptr<TForm>(MakeForm<TCustomGapDlg>(nullptr).release()); }},
        {"slice count", [] { return std::unique_ptr<TForm>(MakeForm<TNumberSlices>(nullptr).release()); }},
        {"slice length", [] { return std::unique_ptr<TForm>(MakeForm<TMaxSlice>(nullptr).release()); }},
        {"sub-division offer", [] { return std::unique_ptr<TForm>(MakeForm<TDiv_LatticeDlg>(nullptr).release()); }},
        {"reverse sub-division", [] { return std::unique_ptr<TForm>(MakeForm<TRevSubDiv_Dlg>(nullptr).release()); }},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        std::unique_ptr<TForm> form = e.make();
        form->Show();
        ProcessEvents();
        if (auto* d = dynamic_cast<TElementDlg2*>(form.get())) {
            Click(*d->Button1);  // configured: every group shown
            EXPECT_TRUE(d->GroupBox3->Visible());
        }
        const TPoint design = form->DesignClientSize();
        EXPECT_EQ(form->ClientWidth(), design.X);
        EXPECT_EQ(form->ClientHeight(), design.Y);
        ExpectInside(*form, form->Name());
        EXPECT_EQ(WindowTitle(*form), form->Caption());
        form.reset();
        Edit_Window = nullptr;
        ProcessEvents();
    }
}

// The after-edit question with both of its notes: a unit defined by its field and a cavity of mode 0 at phase 0.
// Each note's lines fit its box (the field note's last word had been cut off under an X server).
TEST_F(EditorDialogsTest, TheAfterEditQuestionShowsItsNotesWhole) {
    NormalisedDef[1] = 0;
    UnitName[2] = "C";
    UnitType[2] = "RFCAV";
    CavityMode[2] = 0;
    SyncPhase[2] = 0;
    UnitCount = 2;
    auto d = MakeForm<TAfterEditDlg>(nullptr);
    d->Show();
    ProcessEvents();
    ASSERT_TRUE(d->Label3->Visible() && d->Label4->Visible());
    std::vector<std::string> faults;
    LayoutFaults(*d, faults);
    for (const std::string& f : faults) ADD_FAILURE() << f;
}

// Applies text to logical column c of position i in table t.
int Apply(int t, int i, int c, const std::string& text) {
    TableId = t;
    CellTextBuffer = text;
    int result = 0;
    ApplyCellInput(nullptr, i, c, result);
    return result;
}

TEST_F(EditorDialogsTest, CellInputFollowsTheRulesOfItsColumn) {
    ShowNormalised = true;
    EXPECT_EQ(Apply(1, 1, 9, "-2*0.5"), 1);
    EXPECT_EQ(QuadK[1], -1.0);
    EXPECT_EQ(Apply(1, 1, 4, ""), 1) << "an empty entry stores 0";
    EXPECT_EQ(UnitLength[1], 0.0);

    // A strength of the other definition asks first; Cancel leaves every strength and the flag.
    ShowNormalised = false;
    session_->AnswerMessageBox(IDCANCEL);
    EXPECT_EQ(Apply(1, 1, 5, "0.7"), 2);
    EXPECT_EQ(session_->MessageCaptions().back(), "PLEASE CONFIRM OR CANCEL");
    EXPECT_EQ(session_->MessageTexts().back(),
              "Unit already has normalised parameters. If change is confirmed, then prior values will be set to zero.");
    EXPECT_EQ(QuadK[1], -1.0);
    EXPECT_TRUE(NormalisedDef[1]);
    session_->AnswerMessageBox(IDOK);
    EXPECT_EQ(Apply(1, 1, 5, "0.7"), 1);
    EXPECT_EQ(QuadK[1], 0.0);
    EXPECT_EQ(BendAngleX[1], 0.7);
    EXPECT_FALSE(NormalisedDef[1]);

    struct Chamber {
        const char* text;
        const char* letters;
    };
    for (const Chamber& c : {Chamber{"rdse", "RDSE"}, {"rd", "RDDD"}, {"abc", "ABCC"}, {"", "RRRR"}, {"e", "EEEE"}}) {
        EXPECT_EQ(Apply(1, 1, 33, c.text), 1);
        const std::string got = {ChamberShape1[1], ChamberShape2[1], ChamberShape3[1], ChamberShape4[1]};
        EXPECT_EQ(got, c.letters) << c.text;
    }

    UnitGroupCode[1] = 111;
    Apply(1, 1, 27, "0");
    EXPECT_EQ(UnitGroupCode[1], 110) << "the group part of the code survives";
    UnitGroupCode[1] = 31;
    Apply(1, 1, 27, "1");
    EXPECT_EQ(UnitGroupCode[1], 1);

    UnitType[1] = "MHELB";
    UnitName[1] = "HEL";
    AuxHelDipoleSets[1].Name = "HEL";
    AuxHelDipoleSets[1].Slices = 4;
    Apply(1, 1, 4, "0.25");
    EXPECT_EQ(AuxHelDipoleSets[1].TotalLength, 1.0) << "the whole element follows its slices";

    session_->AnswerMessageBox(IDOK);
    EXPECT_EQ(Apply(1, 1, 4, "1+"), 2);
    EXPECT_EQ(session_->MessageTexts().back(),
              "Cannot decipher parameter value.\r\nSyntax error.\r\nField: the cell of unit 1 (HEL)");
    EXPECT_EQ(UnitLength[1], 0.25);
}

// The sheet's two fringe columns: F int-1 of a bend whose faces are alike sets both faces, of one with an exit face
// of its own the entry alone; F int-2 sets the exit face, and a value equal to the entry's makes the faces one.
TEST_F(EditorDialogsTest, CellInputSetsEachFacesFringeIntegral) {
    EXPECT_EQ(Apply(1, 1, 31, "0.4"), 1);
    EXPECT_EQ(FringeInt[1], 0.4);
    EXPECT_EQ(ExitFringeInt(1), 0.4);
    EXPECT_FALSE(ExitFringeOwn[1]);
    EXPECT_EQ(Apply(1, 1, 29, "0.2"), 1);
    EXPECT_EQ(FringeInt[1], 0.4);
    EXPECT_EQ(ExitFringeInt(1), 0.2);
    EXPECT_EQ(Apply(1, 1, 31, "0.6"), 1);
    EXPECT_EQ(FringeInt[1], 0.6);
    EXPECT_EQ(ExitFringeInt(1), 0.2) << "the exit face keeps its own";
    EXPECT_EQ(Apply(1, 1, 29, "0.6"), 1);
    EXPECT_FALSE(ExitFringeOwn[1]) << "alike faces hold one value";
    EXPECT_EQ(ExitFringeInt(1), 0.6);
}

TEST_F(EditorDialogsTest, KicksMisalignmentsLimitsAndConditions) {
    Apply(9, 1, 5, "0.002");
    EXPECT_EQ(KickMemory[1], 0.002);
    EXPECT_EQ(KickMemory[2], -0.002) << "a quadrupole kick stays antisymmetric";
    Apply(21, 1, 7, "0.003");
    EXPECT_EQ(KickMemory[1], 0.003);
    EXPECT_EQ(KickMemory[2], 0.003);
    Apply(16, 1, 8, "0.01");
    EXPECT_EQ(MisalignTilt[1], 0.01);

    UnitType[1] = "SBEND";
    MatchLimitsAt[1][4] = 2.5;
    Apply(14, 1, 15, "3");
    EXPECT_EQ(MatchLimitsAt[1][3], 2.1001) << "an SBEND bend limit is clamped";
    MatchLimitsAt[1][4] = 1.0;
    Apply(14, 1, 15, "3");
    EXPECT_EQ(MatchLimitsAt[1][3], 1.0) << "the entered minimum gives way to the maximum";
    Apply(14, 1, 16, "0.5");
    EXPECT_EQ(MatchLimitsAt[1][4], 1.0) << "and an entered maximum to the minimum";
    UnitType[1] = "QUADR";
    MatchLimitsAt[1][2] = 5;
    Apply(14, 1, 13, "-2");
    EXPECT_EQ(MatchLimitsAt[1][1], 0.01);
    session_->AnswerMessageBox(IDOK);
    Apply(14, 1, 15, "0.2");
    EXPECT_EQ(session_->MessageTexts().back(), "Limit not applicable in this case");
    EXPECT_EQ(MatchLimitsAt[1][3], 0.0);

    // Boundary conditions: a refused value is reported and the cell keeps its value.
    MatchConditions[1][5] = 7.0;
    session_->AnswerMessageBox(IDOK);
    EXPECT_EQ(Apply(15, 2, 4, "0"), 2);
    EXPECT_EQ(session_->MessageCaptions().back(), "PLEASE RE-EDIT");
    EXPECT_EQ(session_->MessageTexts().back(), "Parameter cannot be negative or zero.");
    EXPECT_EQ(MatchConditions[1][5], 7.0);
    session_->AnswerMessageBox(IDOK);
    EXPECT_EQ(Apply(15, 3, 5, "-1"), 2) << "a weight";
    EXPECT_EQ(session_->MessageTexts().back(), "Parameter cannot be negative.");
    EXPECT_EQ(Apply(15, 5, 7, "-1"), 1) << "a wanted alpha may be negative";
    EXPECT_EQ(MatchConditions[2][4 + 4], -1.0);
    EXPECT_EQ(Apply(15, 2, 4, "25"), 1);
    EXPECT_EQ(MatchConditions[1][5], 25.0);
    // A wanted entry emittance becomes the beam's: beyond the limit of every emittance it is refused; wanted
    // half-widths are checked when the table is stored.
    ScatUseEmittances = true;
    session_->AnswerMessageBox(IDOK);
    EXPECT_EQ(Apply(15, 26, 4, "2e6"), 2);
    EXPECT_EQ(session_->MessageTexts().back(), std::string(EmittanceTooLargeText));
    EXPECT_EQ(Apply(15, 29, 4, "1e6"), 1);
    EXPECT_EQ(MatchConditions[10][5], 1e6);
    ScatUseBeamSizes = true;
    EXPECT_EQ(Apply(15, 26, 4, "2e6"), 1);
    EXPECT_EQ(MatchConditions[9][5], 2e6);
}

TEST_F(EditorDialogsTest, TextCellsAndTheInputDialog) {
    CellTextBuffer = "Q_F1!";
    StoreTextCell(1, 2);
    EXPECT_EQ(UnitName[1], "QF1");
    CellTextBuffer = "<>!";
    StoreTextCell(1, 2);
    EXPECT_EQ(UnitName[1], BlankName);
    CellTextBuffer = "quadrupole";
    StoreTextCell(1, 3);
    EXPECT_EQ(UnitType[1], "quadr");
    ShowAlias = true;
    CellTextBuffer = "first quadrupole of the arc";
    StoreTextCell(1, 2);
    EXPECT_EQ(UnitAlias[1], "first quadrupole of the arc");
    ShowAlias = false;

    // A chamber cell of one shape opens with its letter; per-unit columns offer the choice.
    ChamberShape1[1] = ChamberShape2[1] = ChamberShape3[1] = ChamberShape4[1] = 'E';
    TopRow = 1;
    CursorRow = 1;
    TableRows = TableRowCount(1);
    FirstDataColumn = 33 - 3;
    CursorColumn = 4;
    session_->AnswerModal<TInputDialog>([](TInputDialog& d) {
        EXPECT_EQ(d.CellColumn, 33);
        EXPECT_EQ(d.Edit1->Text(), "E");
        EXPECT_EQ(d.Edit1->MaxLength(), 4);
        EXPECT_TRUE(d.RadioButton1->Visible());
        EXPECT_TRUE(d.RadioButton1->Checked());
        Click(*d.OKBtn);
    });
    EXPECT_EQ(ExecInputDialog(nullptr), mrYes);
    FirstDataColumn = 1;
    CursorColumn = 9;
    session_->AnswerModal<TInputDialog>([](TInputDialog& d) {
        EXPECT_FALSE(d.RadioButton1->Visible());
        TypeText(*d.Edit1, "  Field definition ");
        Click(*d.OKBtn);
    });
    EXPECT_EQ(ExecInputDialog(nullptr), mrCancel) << "an unchanged strength label applies nothing";
}

// A stored real shows in a cell's digits (the lattice table, kicks, misalignments); the cell
// input keeps it whole through an OK without a change, takes a typed text as typed (the same digits typed again
// count as the text shown), and holds nothing for a strength shown in the other definition, whose cell is no
// form of the stored value.
TEST_F(EditorDialogsTest, AnUnchangedCellInputKeepsTheWholeValue) {
    UnitCount = 1;
    TopRow = 1;
    CursorRow = 1;
    FirstDataColumn = 1;
    TableRows = TableRowCount(1);
    ShowNormalised = true;
    NormalisedDef[1] = true;
    struct Case {
        int Table, Row, Column;
        double* Stored;
        double Value;
    };
    for (const Case& c : {Case{1, 1, 4, &UnitLength[1], 1.23456789012345678},
                          Case{1, 1, 9, &QuadK[1], -0.412345678901234},
                          Case{1, 1, 7, &EdgeAngle1[1], 0.0490873852123405},
                          Case{9, 1, 5, &KickMemory[1], 0.00123456789012345},
                          Case{21, 1, 7, &KickMemory[2], -0.00234567890123456},
                          Case{16, 1, 8, &MisalignTilt[1], 0.000345678901234567}}) {
        SCOPED_TRACE(std::to_string(c.Table) + ": " + std::to_string(c.Column));
        TableId = c.Table;
        LayoutCells(c.Table);
        TableRows = TableRowCount(c.Table);
        CursorRow = c.Row;
        *c.Stored = c.Value;
        CursorColumn = c.Column;
        const auto run = [&](const std::string& typed) {
            std::string shown;
            session_->AnswerModal<TInputDialog>([&](TInputDialog& d) {
                shown = d.Edit1->Text();
                if (!typed.empty()) TypeText(*d.Edit1, typed == "as shown" ? shown : typed);
                Click(*d.OKBtn);
            });
            ExecInputDialog(nullptr);
            int result = 0;
            ApplyCellInput(nullptr, c.Row, c.Column, result);
            EXPECT_EQ(result, 1);
            return shown;
        };
        const std::string shown = run("");
        EXPECT_NE(Trim(shown), FloatToStr(c.Value)) << "the cell shows fewer digits";
        EXPECT_EQ(*c.Stored, c.Value) << "unchanged: " << shown;
        run("as shown");
        EXPECT_EQ(*c.Stored, c.Value) << "the text shown typed again";
        run("0.25");
        EXPECT_EQ(*c.Stored, 0.25);
    }
    // The quadrupole's strength shown as a field gradient, its unit holding the normalised strength.
    TableId = 1;
    LayoutCells(1);
    TableRows = TableRowCount(1);
    CursorRow = 1;
    QuadK[1] = -0.412345678901234;
    ShowNormalised = false;
    CursorColumn = 9;
    session_->AnswerModal<TInputDialog>([](TInputDialog& d) {
        EXPECT_FALSE(d.Edit1->ShownValue()) << d.Edit1->Text();
        Click(*d.OKBtn);
    });
    ExecInputDialog(nullptr);
}

}  // namespace
}  // namespace latticor::testing
