// The ring input dialogs.
#include "analysis/InptRng1.h"

#include <cmath>

#include "analysis/DialogText.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "core/ShellServices.h"
#include "shell/InputCheck.h"
#include "optics/LongitudinalTwiss.h"
#include "platform/FormBuilder.h"
#include "shell/NumberBoxes.h"

namespace latticor {

namespace {

// Builds and runs the ring input dialog in two layouts, a plain one and one with an added group
// for transverse coupling. The constructor lays out the controls, OnCreate_Dlg fills them from the
// program's globals, and the radio group handlers keep captions and visible rows in step with the
// choices. OnClick_OK checks the fields and then sets the beam and RF state, with the modal result
// telling the launcher how the RF adjustment went. The member bunched_ links these steps: it
// decides whether the third emittance row means longitudinal emittance or momentum spread, both on
// display and at OK.
constexpr TColor InputColour = TColor(0xFFFFDD);

// The text is laid out for a field of 10 characters; DecimalsToFit picks the number of decimals
// from the value itself, so that large closing errors give up decimals instead of width.
std::string Fitted10(double x) { return StrFixed(x, 10, DecimalsToFit(10, 6, x)); }

}  // namespace

// One constructor serves both forms. In the plain form GroupBox5, Label16 to Label18 and
// RadioGroup2 stay null, so code that touches them must test coupled_ first or be reachable from
// the coupled form alone, as OnClick_RadioGroup2 is.
TInput_RingDlg1::TInput_RingDlg1(TComponent* owner, bool coupledForm) : TForm(owner), coupled_(coupledForm) {
    TFormBuilder b(*this, coupledForm ? "Input_RingDlg2" : "Input_RingDlg1",
                   "STATUS  AND  INPUT  FOR  RING  CALCULATIONS", 680, coupledForm ? 690 : 540);
    b.Font("Arial", -12);
    GroupBox1 = b.GroupBox("GroupBox1", "1. GEOMETRY - CLOSING ERRORS", {8, 8, 664, 176});
    auto g1 = b.Inside(GroupBox1);
    // The addresses of the pointers are passed so that the row builder can fill them in;
    // DialogStrings later pairs label k with text k in this same order.
    AddClosingErrorRows(g1, {&Label1, &Label2, &Label3, &Label4, &Label5},
                        {&StaticText1, &StaticText2, &StaticText3, &StaticText4, &StaticText5});
    // The verdict beside the closing errors, in the width the group leaves right of them.
    Label6 = g1.Label("Label6", "", {344, 22, 312, 18}).FontStyle({fsBold});
    Label7 = g1.Label("Label7", "", {344, 48, 312, 18});
    Label8 = g1.Label("Label8", "", {344, 74, 312, 18});
    Label9 = g1.Label("Label9", "", {344, 100, 312, 18});

    GroupBox3 = b.GroupBox("GroupBox3", "2. RADIO FREQUENCY :", {8, 190, 664, 78});
    auto g3 = b.Inside(GroupBox3);
    Label11 = g3.Label("Label11",
                       "Input energy is NOT equal to output energy.  Program will set stationary rf buckets.",
                       {12, 22, 325, 48});
    // The order of the two items is relied on elsewhere: index 0 is read as RF on and index 1 as
    // RF off.
    RadioGroup1 = g3.RadioGroup("RadioGroup1", "", {350, 12, 300, 58},
                                {"RF  ON   (beam bunched)", "RF  OFF  (beam unbunched)"})
                      .OnClick(this, &TInput_RingDlg1::OnClick_RadioGroup1);

    GroupBox4 = b.GroupBox("GroupBox4", "3.  ADDITIONAL DATA (leave defaults if not wanted) :", {8, 274, 664, 200});
    auto g4 = b.Inside(GroupBox4);
    Label12 = g4.Label("Label12", "ENTER 1-SIGMA EMITTANCES", {12, 20, 300, 18}).FontStyle({fsBold});
    Label13 = g4.Label("Label13", "Horizontal, geometric, 1-sigma , Ex", {12, 46, 250, 18});
    Label31 = g4.Label("Label31", "[pi mm mrad] =", {300, 46, 110, 18});
    Edit11 = g4.Edit("Edit11", {420, 42, 140, 24});
    Label14 = g4.Label("Label14", "Vertical, geometric, 1-sigma, Ez", {12, 74, 250, 18});
    Label32 = g4.Label("Label32", "[pi mm mrad] =", {300, 74, 110, 18});
    Edit12 = g4.Edit("Edit12", {420, 70, 140, 24});
    // Label15 and Label33 start blank because their wording depends on the beam; OnCreate_Dlg and
    // OnClick_RadioGroup1 write it.
    Label15 = g4.Label("Label15", "", {12, 102, 250, 18});
    Label33 = g4.Label("Label33", "", {300, 102, 110, 18});
    Edit13 = g4.Edit("Edit13", {420, 98, 140, 24});
    Label35 = g4.Label("Label35", "No. of sigma in horiz. envelope halfwidth    =", {12, 130, 300, 18});
    Edit14 = g4.Edit("Edit14", {420, 126, 80, 24});
    Label36 = g4.Label("Label36", "No. of sigma in vert. envelope halfwidth     =", {12, 154, 300, 18});
    Edit15 = g4.Edit("Edit15", {420, 150, 80, 24});
    Label37 = g4.Label("Label37", "No. of sigma in long. envelope halfwidth     =", {12, 178, 300, 18});
    Edit17 = g4.Edit("Edit17", {420, 174, 80, 24});
    // The last edit ends at 174 + 24 = 198 inside the group, so the height is raised from 200 to
    // 208. The group then ends at 274 + 208 = 482, just above the 488 where the next controls
    // begin.
    GroupBox4->SetHeight(208);

    // From here y is the running top edge of whatever comes next, since the coupled form inserts a
    // group and a note before the buttons.
    int y = 488;
    if (coupledForm) {
        GroupBox5 = b.GroupBox("GroupBox5", "4. TRANSVERSE COUPLING EXISTS.  CHOOSE  :", {8, y, 664, 120});
        auto g5 = b.Inside(GroupBox5);
        Label16 = g5.Label("Label16",
                           "PERTURBATION: Coupling is added as a perturbation to underlying linear lattice.  This "
                           "method gives good physical insight and has a wide range of calculation possibilities. ",
                           {12, 20, 480, 44});
        Label17 = g5.Label("Label17",
                           "EXACT: Uses sigma matrix and the Teng-Edwards (Twiss) functions.  Use this method for beam "
                           "sizes, decoupling the single-turn matrix and finding the normal mode tunes.",
                           {12, 66, 480, 44});
        // OnClick_OK reads index 1 as the exact treatment, so the order of these items must not
        // change.
        RadioGroup2 = g5.RadioGroup("RadioGroup2", "", {504, 20, 148, 80}, {"PERTURBATION", "EXACT"})
                          .OnClick(this, &TInput_RingDlg1::OnClick_RadioGroup2);
        y += 126;
        Label18 = b.Label("Label18",
                          "NOTE that for the \"Exact\" coupling calculation, the sigma matrix is established with the "
                          "4-dimensional 1-sigma emittance equal to Ex*Ez [Pi mm mrad]^2.",
                          {12, y, 656, 32});
        y += 34;
    }
    // The last note under the groups and the coupling note, clear of both.
    Label19 = b.Label("Label19",
                      coupledForm ? "NOTE that it will be possible to change the emittances before calculations.  "
                                  : "NOTE that it will be possible to change the Additional  Data above before "
                                    "calculations.   ",
                      {12, y, 656, 18});
    y += 24;
    OKBtn = b.Button("OKBtn", "OK", {16, y, 90, 28}).Default().OnClick(this, &TInput_RingDlg1::OnClick_OK);
    CancelBtn = b.Button("CancelBtn", "Cancel", {116, y, 90, 28}).Cancel().OnClick(this, &TInput_RingDlg1::OnClick_Cancel);
    Button2 = b.Button("Button2", "Copy data to clipboard", {330, y, 160, 28})
                  .OnClick(this, &TInput_RingDlg1::OnClick_CopyToClipboard);
    Button3 = b.Button("Button3", "Copy data to notebook", {500, y, 160, 28})
                  .OnClick(this, &TInput_RingDlg1::OnClick_CopyToNotebook);
    // Replaces the height given to the form builder by one that follows the controls: the plain
    // form reaches y = 512 and gets 552, the coupled form reaches y = 672 and gets 712.
    SetClientHeight(y + 40);
    OnCreate = [this](TObject* s) { OnCreate_Dlg(s); };
}

// Fills the dialog from the globals. The order matters: the RF state settles bunched_ first, and
// the third emittance row is then written according to it.
void TInput_RingDlg1::OnCreate_Dlg(TObject*) {
    // With poDesigned the form stays where the Left and Top set next put it.
    SetPosition(poDesigned);
    SetLeft(ScreenUnit200);
    SetTop(ScreenUnit100 + ScreenUnit30);
    rfStatus_ = 1;
    bunched_ = BunchedBeam;
    for (TEdit* e : {Edit11, Edit12, Edit13, Edit14, Edit15, Edit17}) e->SetColor(InputColour);
    ShowNumber(StaticText1, ClosingErrorX, Fitted10(ClosingErrorX));
    ShowNumber(StaticText2, ClosingErrorY, Fitted10(ClosingErrorY));
    ShowNumber(StaticText3, ClosingErrorZ, Fitted10(ClosingErrorZ));
    ShowNumber(StaticText4, ClosingErrorAngleH, Fitted10(ClosingErrorAngleH));
    ShowNumber(StaticText5, ClosingErrorAngleV, Fitted10(ClosingErrorAngleV));
    // A closed ring writes Label6 alone, so the three lines under it have to be blank beforehand.
    for (TLabel* l : {Label7, Label8, Label9}) l->SetCaption("");
    if (ClosedRing) {
        Label6->SetCaption("Lattice is a closed ring.");
    } else {
        Label6->SetCaption("Lattice is not a closed ring.");
        // A nonzero count gives a one-line hint on how many repeats close the ring; zero means
        // there is no such count, and general advice takes over all four labels.
        if (RepeatsForRing != 0) {
            Label7->SetCaption(StrFixed(RepeatsForRing, 4, 0) +
                               (coupled_ ? "repeats of the structure would make a ring."
                                         : " repeats of the structure would make a ring."));
        } else {
            // The first of four lines of advice, in their style rather than the verdict's.
            Label6->Font().SetStyle({});
            Label6->SetCaption("If you are computing a cell/superperiod of a larger lattice,");
            Label7->SetCaption("then ignore this message, but if you wanted a ring ");
            Label8->SetCaption("and wanted to close it, then click Cancel to return");
            Label9->SetCaption("to the MAIN WINDOW and use EDIT or GEOMETRY.");
        }
    }
    RadioGroup1->SetItemIndex(0);
    // Called directly so that the energy note and the third row match RF on from the start.
    // Without RF in the ring the handler returns at once, and the else branch below sets the
    // unbunched state instead.
    OnClick_RadioGroup1(RadioGroup1);
    if (RFPresent) {
        bunched_ = true;
    } else {
        bunched_ = false;
        RadioGroup1->SetItemIndex(1);
        // With no RF in the ring there is nothing to switch on, so the choice is fixed at RF off.
        RadioGroup1->SetEnabled(false);
        Label11->SetCaption(coupled_ ? "No RF in ring. Beam is unbunched" : "No RF in ring. Beam is unbunched.");
    }
    if (RFOn) bunched_ = true;
    // The emittances are called underlying and uncoupled when the lattice has coupling elements or
    // rotated planes; a coupled matrix alone keeps the ordinary heading.
    if (coupled_)
        GroupBox4->SetCaption(CouplingElementsPresent || RotationPlanesPresent
                                  ? "3. UNDERLYING UNCOUPLED EMITTANCES :"
                                  : "3. EMITTANCES (leave defaults if not wanted) :");
    Edit11->ShowValue(EmittanceX[1], StrFixed(EmittanceX[1], 17, 10));
    Edit12->ShowValue(EmittanceZ[1], StrFixed(EmittanceZ[1], 17, 10));
    // Edit13 and its labels serve two quantities. A bunched beam shows the longitudinal emittance
    // and its number of sigma; an unbunched one shows the momentum spread and has no use for the
    // sigma row, which is hidden.
    if (bunched_) {
        Label15->SetCaption("Longitudinal, geom.,1-sigma, Ey");
        Label33->SetCaption("[pi mm mrad] =");
        Edit13->ShowValue(EmittanceLong[1], StrFixed(EmittanceLong[1], 17, 10));
        Edit17->ShowValue(SigmasLong, StrFixed(SigmasLong, 7, 4));
    } else {
        Label15->SetCaption("Full mom. spread of beam");
        Label33->SetCaption("[dp/p]");
        Edit13->ShowValue(MomentumSpread[1], StrFixed(MomentumSpread[1], 17, 10));
        Label37->SetVisible(false);
        Edit17->SetVisible(false);
    }
    Edit14->ShowValue(SigmasX, StrFixed(SigmasX, 7, 4));
    Edit15->ShowValue(SigmasZ, StrFixed(SigmasZ, 7, 4));
    if (coupled_) {
        // Index 0 also stands when the coupling group is hidden below, so OK then reports no exact
        // treatment.
        RadioGroup2->SetItemIndex(0);
        if (CouplingElementsPresent || RotationPlanesPresent || CoupledMatrixPresent) {
            if (RotationPlanesPresent) {
                RadioGroup2->SetItemIndex(1);
                Label16->SetEnabled(false);
            }
        } else {
            // Nothing in the lattice couples the planes, so the choice and its notes are hidden;
            // the buttons keep their place.
            GroupBox5->SetVisible(false);
            Label18->SetVisible(false);
            Label19->SetVisible(false);
        }
    }
    lines_ = std::make_unique<TStringList>();
}

void TInput_RingDlg1::OnClick_RadioGroup1(TObject*) {
    // Without RF in the ring the captions written by OnCreate_Dlg must stand, so a click changes
    // nothing.
    if (!RFPresent) return;
    const bool on = RadioGroup1->ItemIndex() == 0;
    const int n = UnitCount;
    // The note about unequal energies matters only with RF on. It compares the energy at entry to
    // the first unit with that after the last one, at index n + 1, and ignores differences up to
    // 1e-10.
    Label11->SetVisible(on && std::fabs(KinEnergy[1] - KinEnergy[n + 1]) > 1e-10);
    if (!on) {
        bunched_ = false;
        Label15->SetCaption("Full mom. spread of beam");
        Label33->SetCaption("[dp/p]");
        // Edit13 changes its meaning here, so it is refilled from the stored momentum spread; a
        // number typed for the emittance does not carry over.
        Edit13->ShowValue(MomentumSpread[1], StrFixed(MomentumSpread[1], 17, 10));
        Label37->SetVisible(false);
        Edit17->SetVisible(false);
    } else {
        bunched_ = true;
        Label15->SetCaption("Longitudinal, geom.,1-sigma, Ey");
        Label33->SetCaption("[pi mm mrad] =");
        Label37->SetVisible(true);
        Edit17->SetVisible(true);
        Edit13->ShowValue(EmittanceLong[1], StrFixed(EmittanceLong[1], 17, 10));
        Edit17->ShowValue(SigmasLong, StrFixed(SigmasLong, 7, 4));
    }
}

void TInput_RingDlg1::OnClick_RadioGroup2(TObject*) {
    // Where rolled units make EXACT the preselected choice, the PERTURBATION text is grey only while EXACT is
    // chosen: it reads as the choice's own once the user picks it.
    if (RotationPlanesPresent) Label16->SetEnabled(RadioGroup2->ItemIndex() == 0);
    // The exact choice uses the underlying heading whatever the lattice contains; going back to
    // perturbation restores the heading that OnCreate_Dlg would give.
    if (RadioGroup2->ItemIndex() == 1) GroupBox4->SetCaption("3. UNDERLYING UNCOUPLED EMITTANCES :");
    else
        GroupBox4->SetCaption(CouplingElementsPresent || RotationPlanesPresent
                                  ? "3. UNDERLYING UNCOUPLED EMITTANCES :"
                                  : "3. EMITTANCES (leave defaults if not wanted) :");
}

// The fields are first described to the checker with their limits and targets, and the state of
// the beam and RF changes only after Commit has accepted them.
void TInput_RingDlg1::OnClick_OK(TObject*) {
    TInputCheck in(*this);
    in.Expression(Edit11).Emittance().Into(EmittanceX[1]);
    in.Expression(Edit12).Emittance().Into(EmittanceZ[1]);
    in.Expression(Edit14).Positive().Within(SigmaCountRange).Into(SigmasX);
    in.Expression(Edit15).Positive().Within(SigmaCountRange).Into(SigmasZ);
    // The check of Edit13 is kept in a variable because its limits and its target depend on
    // bunched_.
    auto third = in.Expression(Edit13);
    if (bunched_) {
        third.Emittance();
        in.Expression(Edit17).Positive().Within(SigmaCountRange).Into(SigmasLong);
        third.Into(EmittanceLong[1]);
    } else {
        // Zero is accepted for the momentum spread, unlike the numbers of sigma, which must be
        // positive. Edit17 is hidden in this case and is not checked.
        third.NotNegative().Within(MomentumWidthRange).Into(MomentumSpread[1]);
    }
    // A refused field leaves the dialog open with BunchedBeam and RFOn as they were.
    if (!in.Commit()) return;
    BunchedBeam = bunched_;
    int result = 1;
    // Without RF in the ring this gives false; with RF it gives true, which the RF off choice
    // below takes back.
    RFOn = RFPresent;
    if (RFPresent) {
        if (RadioGroup1->ItemIndex() == 1) {
            RFOn = false;
        } else {
            AdjustRingRf(rfStatus_);
            // The result stays 1 when RF is absent or off. With RF on, a status of 1 after the
            // adjustment gives 4 and any other status gives 3.
            result = rfStatus_ == 1 ? 4 : 3;
        }
    }
    if (coupled_) CoupledChoice = RadioGroup2->ItemIndex() == 1;
    lines_.reset();
    SetModalResult(result);
}

void TInput_RingDlg1::OnClick_Cancel(TObject*) {
    lines_.reset();
    SetModalResult(mrCancel);
}

// Rebuilds the block from the texts now in the fields, which need not have passed a check. A
// bunched beam gives 15 lines; an unbunched one gives 13, without the third emittance row and the
// longitudinal sigma row.
void TInput_RingDlg1::DialogStrings() {
    // OK and Cancel release the list, so it is created again if needed.
    if (!lines_) lines_ = std::make_unique<TStringList>();
    TStringList& l = *lines_;
    l.Clear();
    l.Add(TimeOfDayText());
    l.Add("GEOMETRY DATA");
    const TLabel* labels[5] = {Label1, Label2, Label3, Label4, Label5};
    const TStaticText* texts[5] = {StaticText1, StaticText2, StaticText3, StaticText4, StaticText5};
    for (int k = 0; k < 5; ++k) l.Add(labels[k]->Caption() + texts[k]->Caption());
    l.Add("EMITTANCE DATA - 1 sigma values");
    l.Add(Label13->Caption() + " " + Label31->Caption() + Edit11->Text());
    l.Add(Label14->Caption() + " " + Label32->Caption() + Edit12->Text());
    if (bunched_) l.Add(Label15->Caption() + " " + Label33->Caption() + Edit13->Text());
    l.Add(Label35->Caption() + Edit14->Text());
    l.Add(Label36->Caption() + Edit15->Text());
    if (bunched_) l.Add(Label37->Caption() + Edit17->Text());
    l.Add("");
}

void TInput_RingDlg1::OnClick_CopyToClipboard(TObject*) {
    DialogStrings();
    CopyBlockToClipboard(*lines_);
}

void TInput_RingDlg1::OnClick_CopyToNotebook(TObject*) {
    DialogStrings();
    CopyBlockToNotebook(*lines_);
}

void ExecInput_RingDlg1(TComponent* owner, int& result) {
    auto dialog = MakeForm<TInput_RingDlg1>(owner);
    result = dialog->ShowModal();
}

void ExecInput_RingDlg2(TComponent* owner, int& result, bool& coupled) {
    auto dialog = MakeForm<TInput_RingDlg2>(owner);
    result = dialog->ShowModal();
    // After Cancel the caller gets false whatever was selected, because CoupledChoice is set only
    // by an accepted OK.
    coupled = result == mrCancel ? false : dialog->CoupledChoice;
}

}  // namespace latticor
