// The line input dialog.
#include "analysis/InptLine.h"

#include <algorithm>

#include "analysis/DialogText.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "shell/InputCheck.h"
#include "frame/Notebook.h"
#include "frame/NotebookBlocks.h"
#include "platform/FormBuilder.h"
#include "platform/MessageBox.h"

namespace latticor {

namespace {

constexpr TColor InputColour = TColor(0xFFFFDD);

// Indexed like TwissEdit and RowLabel, from 1 to 10; slot 0 is empty so that the numbers agree.
// The order is shared with the captions in the constructor and the ranges in OnClick_OK: entry 7,
// for instance, is the vertical dispersion in all of them.
PosTable* const TwissTables[11] = {nullptr,     &BetaX,      &AlphaX,    &BetaZ,    &AlphaZ, &DispX,
                                   &DispPrimeX, &DispZ,      &DispPrimeZ, &BetaLong, &AlphaLong};

// DialogStrings writes this title and the notebook load looks for it, so changing the text makes
// blocks saved earlier unreadable.
constexpr const char* LineBlockTitle = "LINE INPUT DATA: - can be reloaded, do not re-format";
}  // namespace

// The caption is only kept here and reaches the window in OnShow_Dlg, in place of the one given to
// the builder.
TInput_LineDlg::TInput_LineDlg(TComponent* owner, std::string caption)
    : TForm(owner), caption_(std::move(caption)) {
    TFormBuilder b(*this, "Input_LineDlg", "VARIABLE  CAPTION", 760, 600);
    b.Font("Arial", -12);
    GroupBox1 = b.GroupBox("GroupBox1", "1.  TWISS VALUES :", {8, 8, 744, 236});
    auto g1 = b.Inside(GroupBox1);
    Label20 = g1.Label("Label20", "AT ENTRY TO ELEMENT NUMBER", {12, 20, 220, 18}).FontStyle({fsBold});
    Edit18 = g1.Edit("Edit18", {236, 16, 60, 24});
    StaticText1 = g1.StaticText("StaticText1", "", {304, 18, 160, 20});
    Label17 = g1.Label("Label17", "- If some data is not needed, then leave defaults.", {470, 20, 270, 18});
    // These captions also become the row names of the text block, so they must not contain an
    // equals sign: the load takes what follows the first one as the value.
    const char* rows[11] = {"",
                            "Beta-x",
                            "Alpha-x",
                            "Beta-z",
                            "Alpha-z",
                            "Horiz. dispersion",
                            "Deriv. horiz. dispersion",
                            "Vert. dispersion",
                            "Deriv. vert. dispersion",
                            "Beta-longitudinal",
                            "Alpha-longitudinal"};
    const char* units[11] = {"", "[m] =", " = ", "[m] =", " = ", "[m] =", " = ", "[m] =", " = ", "[m] =", "= "};
    for (int k = 1; k <= 10; ++k) {
        // Odd rows go to the left column, even ones to the right, so a beta stands beside its
        // alpha. For k = 6, col is 1 and row is 2, which puts the label at x = 378 and the field
        // at y = 122.
        const int col = (k - 1) % 2, row = (k - 1) / 2;
        const int x = 12 + 366 * col, y = 50 + 36 * row;
        RowLabel[k] = g1.Label("Label" + std::to_string(k), rows[k], {x, y + 4, 150, 18});
        // The unit labels are named Label21 to Label30, which keeps them apart from the row labels
        // 1 to 10 and the other labels of the form.
        UnitLabel[k] = g1.Label("Label" + std::to_string(20 + k), units[k], {x + 152, y + 4, 46, 18});
        TwissEdit[k] = g1.Edit("Edit" + std::to_string(k), {x + 200, y, 150, 24});
    }
    // Second names for the same ten controls, not further ones; a change through either name shows
    // in the other.
    Edit1 = TwissEdit[1], Edit2 = TwissEdit[2], Edit3 = TwissEdit[3], Edit4 = TwissEdit[4], Edit5 = TwissEdit[5];
    Edit6 = TwissEdit[6], Edit7 = TwissEdit[7], Edit8 = TwissEdit[8], Edit9 = TwissEdit[9], Edit10 = TwissEdit[10];

    GroupBox3 = b.GroupBox("GroupBox3", "2. BEAM :", {8, 250, 744, 64});
    auto g3 = b.Inside(GroupBox3);
    RadioButton1 = g3.RadioButton("RadioButton1", "UNBUNCHED", {12, 20, 120, 20}).OnClick(this, &TInput_LineDlg::RB1_Click);
    RadioButton2 = g3.RadioButton("RadioButton2", "BUNCHED (or to be bunched)", {140, 20, 220, 20})
                       .OnClick(this, &TInput_LineDlg::RB2_Click);
    Label40 = g3.Label("Label40", "Leave default if not important.", {380, 16, 340, 18});
    Label41 = g3.Label("Label41", "If RF is on then 'bunched' is obligatory.", {380, 36, 340, 18});

    GroupBox2 = b.GroupBox("GroupBox2", "3.  ADDITIONAL DATA (leave defaults if not wanted) :", {8, 320, 744, 230});
    auto g2 = b.Inside(GroupBox2);
    Label11 = g2.Label("Label11", "ENTER 1-SIGMA EMITTANCES", {12, 20, 240, 18}).FontStyle({fsBold});
    Label12 = g2.Label("Label12", "Horizontal, geom., 1-sigma, Ex", {12, 44, 230, 18});
    Label31 = g2.Label("Label31", "[pi mm mrad] =", {244, 44, 100, 18});
    Edit11 = g2.Edit("Edit11", {346, 40, 140, 24});
    Label13 = g2.Label("Label13", "Vertical, geom., 1-sigma, Ez", {12, 70, 230, 18});
    Label32 = g2.Label("Label32", "[pi mm mrad] =", {244, 70, 100, 18});
    Edit12 = g2.Edit("Edit12", {346, 66, 140, 24});
    Label14 = g2.Label("Label14", "", {12, 96, 230, 18});
    Label33 = g2.Label("Label33", "", {244, 96, 100, 18});
    Edit13 = g2.Edit("Edit13", {346, 92, 140, 24});
    Label35 = g2.Label("Label35", "No. of sigma in horiz. envelope halfwidth    =", {12, 124, 320, 18});
    Edit14 = g2.Edit("Edit14", {346, 120, 80, 24});
    Label36 = g2.Label("Label36", "No. of sigma in vert. envelope halfwidth     =", {12, 150, 320, 18});
    Edit15 = g2.Edit("Edit15", {346, 146, 80, 24});
    Label37 = g2.Label("Label37", "No. of sigma in long. envelope halfwidth    =", {12, 176, 320, 18});
    Edit17 = g2.Edit("Edit17", {346, 172, 80, 24});
    Label38 = g2.Label("Label38", "- NOTE THAT:", {500, 20, 236, 18}).FontStyle({fsBold});
    Label39 = g2.Label("Label39",
                       "- It will be possible to change the additional data before specific calculations.  ",
                       {500, 38, 236, 32});
    Label15 = g2.Label("Label15", "- When there is scattering:", {500, 72, 236, 18});
    Label16 = g2.Label("Label16",
                       "- Twiss functions can be used for envelope calculations with the scattered emittances, but NOT "
                       "for tracking. ",
                       {500, 90, 236, 46});
    Label18 = g2.Label("Label18", "", {500, 138, 236, 18});
    Label19 = g2.Label("Label19", "", {500, 156, 236, 32});
    Label34 = g2.Label("Label34", "- Coupled lines are assumed to start with an uncoupled beam.", {500, 190, 236, 32});

    Button1 = b.Button("Button1", "Load from notebook", {16, 560, 140, 28})
                  .OnClick(this, &TInput_LineDlg::OnClick_LoadFromNotebook);
    Edit16 = b.Edit("Edit16", {162, 562, 110, 24});
    Button2 = b.Button("Button2", "Copy data to clipboard", {286, 560, 150, 28})
                  .OnClick(this, &TInput_LineDlg::OnClick_CopyToClipboard);
    Button3 = b.Button("Button3", "Copy data to notebook", {442, 560, 150, 28})
                  .OnClick(this, &TInput_LineDlg::OnClick_CopyToNotebook);
    // Neither button has a modal result here: OK closes only after the input has passed, and
    // Cancel first lets its handler drop the text lines.
    OKBtn = b.Button("OKBtn", "OK", {600, 560, 70, 28}).Default().OnClick(this, &TInput_LineDlg::OnClick_OK);
    CancelBtn = b.Button("CancelBtn", "Cancel", {678, 560, 70, 28}).Cancel().OnClick(this, &TInput_LineDlg::Cancel_OnClick);
    OnCreate = [this](TObject* s) { OnCreate_Dlg(s); };
    OnShow = [this](TObject* s) { OnShow_Dlg(s); };
}

// Shows or hides what only a bunched beam needs and gives Edit13 its other meaning: emittance when
// bunched, momentum spread when not. The field is refilled from the program's value at position 1,
// so what was typed there is replaced when the choice changes.
void TInput_LineDlg::ShowBunchedRows(bool bunched) {
    for (int k : {9, 10}) {
        RowLabel[k]->SetVisible(bunched);
        UnitLabel[k]->SetVisible(bunched);
        TwissEdit[k]->SetVisible(bunched);
    }
    Label37->SetVisible(bunched);
    Edit17->SetVisible(bunched);
    if (bunched) {
        Label14->SetCaption("Longitudinal, geom., 1-sigma , Ey");
        Label33->SetCaption("[pi mm dp/p] =");
        Edit13->ShowValue(EmittanceLong[1], StrFixed(EmittanceLong[1], 17, 10));
        // Filled only for a bunched beam; otherwise the field is hidden, and OnClick_OK does not
        // read it.
        Edit17->ShowValue(SigmasLong, StrFixed(SigmasLong, 7, 4));
    } else {
        Label14->SetCaption("Full mom. spread of beam");
        Label33->SetCaption("[dp/p]");
        Edit13->ShowValue(MomentumSpread[1], StrFixed(MomentumSpread[1], 17, 10));
    }
}

// Fits the form to the lattice and the beam before it is shown. coupled_ and scattering_ are kept
// because OnClick_OK must know whether a start position was asked for.
void TInput_LineDlg::OnCreate_Dlg(TObject*) {
    SetPosition(poDesigned);
    SetLeft(ScreenUnit200);
    SetTop(ScreenUnit100 + ScreenUnit30);
    for (int k = 1; k <= 10; ++k) TwissEdit[k]->SetColor(InputColour);
    for (TEdit* e : {Edit11, Edit12, Edit13, Edit14, Edit15, Edit17, Edit18}) e->SetColor(InputColour);
    lines_ = std::make_unique<TStringList>();
    coupled_ = CouplingElementsPresent || RotationPlanesPresent;
    scattering_ = ScatterersPresent;
    // With coupling or scattering the values can be given only at the start of the line, so the
    // position field is hidden and OnClick_OK uses position 1. CoupledAnalysis is set here in both
    // branches, when the dialog is created, and does not wait for an OK.
    if (coupled_ || scattering_) {
        Edit18->SetVisible(false);
        StaticText1->SetVisible(false);
        Label20->SetCaption("Enter values at entry to line");
        CoupledAnalysis = true;
        Label18->SetCaption("- Line is coupled:");
        Label19->SetCaption("- Line will be analysed using Teng-Edwards functions.");
    } else {
        Label20->SetCaption("AT ENTRY TO ELEMENT NUMBER");
        Edit18->SetText("1");
        // Position i is the entry to element i, so the exit of the line is one past the last: 41
        // for 40 elements.
        StaticText1->SetCaption("[ For EXIT enter " + std::to_string(UnitCount + 1) + " ]");
        CoupledAnalysis = false;
        Label18->SetCaption("- Line is uncoupled:");
        Label19->SetCaption("- Line will be analysed with the Twiss functions.");
        Label34->SetVisible(false);
    }
    Edit16->SetText("Paste time stamp");
    // The fields start with the values at position 1, whatever position is entered afterwards.
    for (int k = 1; k <= 10; ++k) {
        const double v = (*TwissTables[k])[1];
        TwissEdit[k]->ShowValue(v, StrFixed(v, 17, 10));
    }
    // With the RF on the beam is bunched; the program takes the choice only with an OK.
    const bool bunched = RFOn || BunchedBeam;
    if (RFOn) {
        RadioButton1->SetChecked(false);
        // With the RF on, the unbunched choice is disabled as well as cleared, so the user cannot
        // leave the bunched state.
        RadioButton1->SetEnabled(false);
        RadioButton2->SetChecked(true);
    } else {
        RadioButton2->SetChecked(BunchedBeam);
        RadioButton1->SetChecked(!BunchedBeam);
    }
    Edit11->ShowValue(EmittanceX[1], StrFixed(EmittanceX[1], 17, 10));
    Edit12->ShowValue(EmittanceZ[1], StrFixed(EmittanceZ[1], 17, 10));
    Edit14->ShowValue(SigmasX, StrFixed(SigmasX, 7, 4));
    Edit15->ShowValue(SigmasZ, StrFixed(SigmasZ, 7, 4));
    // Follows the choice of the radio buttons and fills the third emittance row, which is not set
    // above. It uses the local bunched, as BunchedBeam may still be false while the RF is on.
    ShowBunchedRows(bunched);
}

void TInput_LineDlg::OnShow_Dlg(TObject*) { SetCaption(caption_); }

// Serves both buttons: it does not ask which was clicked but reads the state of RadioButton2. With
// the RF on there is no choice to follow, so the rows stay as they are.
void TInput_LineDlg::RB1_Click(TObject*) {
    if (RFOn) return;
    ShowBunchedRows(RadioButton2->Checked());
}

void TInput_LineDlg::RB2_Click(TObject* s) { RB1_Click(s); }

// Reads and checks the whole form before it changes anything. The values then go to the chosen
// position of the tables, and BunchedBeam and StartPosition are taken over with them.
void TInput_LineDlg::OnClick_OK(TObject*) {
    TInputCheck in(*this);
    int p = 1;
    // UnitCount + 1 is allowed, since values may also be given at the exit. With a hidden field p
    // stays 1.
    if (!coupled_ && !scattering_) p = in.Integer(Edit18, CodeOutOfRange).InRange(1, UnitCount + 1, CodeOutOfRange);
    // Beta, alpha, dispersion and its slope of each plane, then the longitudinal beta and alpha: each within the
    // range the settings file keeps it in.
    static const TSettingRange* const ranges[11] = {nullptr,          &BetaRange,       &AlphaRange,
                                                    &BetaRange,       &AlphaRange,      &DispersionRange,
                                                    &DispersionSlopeRange, &DispersionRange, &DispersionSlopeRange,
                                                    &BetaRange,       &AlphaRange};
    double v[11] = {};
    // Reading stops at the first field that fails. The remaining values stay 0, which does no harm
    // because nothing is stored unless the check has passed.
    for (int k = 1; k <= 8 && in.Passed(); ++k) v[k] = in.Expression(TwissEdit[k]);
    // Both betas must be above zero, since gamma = (1 + alpha^2) / beta divides by them. Alphas,
    // dispersions and slopes get no sign test, only their range.
    in.Require(v[1] > 0, CodeNotPositive, Edit1);
    in.Require(v[3] > 0, CodeNotPositive, Edit3);
    for (int k = 1; k <= 8; ++k) in.Require(ranges[k]->Keeps(v[k]), ranges[k]->Refusal(), TwissEdit[k]);
    const bool bunched = RadioButton2->Checked();
    // The longitudinal fields are hidden for an unbunched beam and are read only here, so leftover
    // text in them cannot cause a refusal.
    if (bunched) {
        v[9] = in.Expression(Edit9);
        v[10] = in.Expression(Edit10);
        in.Require(v[9] > 0, CodeNotPositive, Edit9);
        for (int k = 9; k <= 10; ++k) in.Require(ranges[k]->Keeps(v[k]), ranges[k]->Refusal(), TwissEdit[k]);
    }
    const double ex = in.Expression(Edit11).Emittance();
    const double ez = in.Expression(Edit12).Emittance();
    const double sx = in.Expression(Edit14).Positive().Within(SigmaCountRange);
    const double sz = in.Expression(Edit15).Positive().Within(SigmaCountRange);
    // The field is read once, and the rules that fit its present meaning are added below: an
    // emittance when bunched, otherwise a momentum spread, which may be zero.
    auto third = in.Expression(Edit13);
    double sl = 0;
    if (bunched) {
        third.Emittance();
        sl = in.Expression(Edit17).Positive().Within(SigmaCountRange);
    } else {
        third.NotNegative().Within(MomentumWidthRange);
    }
    // The last point at which the dialog can refuse. Until here only local variables were set, so
    // a refusal leaves the beam and the tables unchanged.
    if (!in.Passed()) return;
    BunchedBeam = bunched;
    StartPosition = p;
    // The values go to the chosen position, not to the entrance: with p = 12 a typed beta-x lands
    // in BetaX[12], and BetaX[1] keeps its old value.
    for (int k = 1; k <= 8; ++k) (*TwissTables[k])[p] = v[k];
    // Only the quantities of the chosen kind of beam are written: an unbunched beam leaves the
    // longitudinal Twiss values and emittance alone, a bunched one the momentum spread.
    if (bunched) {
        BetaLong[p] = v[9];
        AlphaLong[p] = v[10];
        EmittanceLong[p] = third;
        SigmasLong = sl;
    } else {
        MomentumSpread[p] = third;
    }
    EmittanceX[p] = ex;
    SigmasX = sx;
    EmittanceZ[p] = ez;
    SigmasZ = sz;
    SetModalResult(mrOk);
}

void TInput_LineDlg::Cancel_OnClick(TObject*) {
    // The text block is of no use after a cancel; DialogStrings makes a new list if it finds none.
    lines_.reset();
    SetModalResult(mrCancel);
}

void TInput_LineDlg::DialogStrings() {
    if (!lines_) lines_ = std::make_unique<TStringList>();
    TStringList& l = *lines_;
    l.Clear();
    l.Add(TimeOfDayText());
    l.Add(LineBlockTitle);
    // Caption, unit and text are joined so that the value follows the equals sign: a beta-x of
    // 12.5 becomes "Beta-x [m] =12.5".
    for (int k = 1; k <= 10; ++k) l.Add(RowLabel[k]->Caption() + " " + UnitLabel[k]->Caption() + TwissEdit[k]->Text());
    l.Add("EMITTANCE DATA - 1 sigma values");
    l.Add(Label12->Caption() + " " + Label31->Caption() + Edit11->Text());
    l.Add(Label13->Caption() + " " + Label32->Caption() + Edit12->Text());
    l.Add(Label14->Caption() + " " + Label33->Caption() + Edit13->Text());
    l.Add(Label35->Caption() + Edit14->Text());
    l.Add(Label36->Caption() + Edit15->Text());
    // Written after the fixed lines, so that its presence or absence does not move the ones the
    // load counts.
    if (RadioButton2->Checked()) l.Add(Label37->Caption() + Edit17->Text());
    l.Add("");
}

void TInput_LineDlg::OnClick_CopyToClipboard(TObject*) {
    // The block is rebuilt at each copy, so it shows the fields as they are now and carries a
    // fresh time stamp.
    DialogStrings();
    CopyBlockToClipboard(*lines_);
}

void TInput_LineDlg::OnClick_CopyToNotebook(TObject*) {
    DialogStrings();
    CopyBlockToNotebook(*lines_);
}

void TInput_LineDlg::OnClick_LoadFromNotebook(TObject*) {
    std::vector<std::string> lines;
    // A block cut short in the notebook is refused rather than read past its end.
    if (!LoadNotebookBlock(*Edit16, LineBlockTitle, 17, lines, "Time stamp not found in Notebook")) return;
    // Returns what follows the first equals sign of line k: "12.5" for "Beta-x [m] =12.5". A line
    // without one gives an empty text.
    auto after = [&lines](std::size_t k) {
        const std::string& s = lines[k];
        const auto eq = s.find('=');
        return eq == std::string::npos ? std::string() : s.substr(eq + 1);
    };
    for (int k = 1; k <= 10; ++k) TwissEdit[k]->SetText(after(std::size_t(1 + k)));
    TEdit* tail[5] = {Edit11, Edit12, Edit13, Edit14, Edit15};
    for (int k = 0; k < 5; ++k) tail[k]->SetText(after(std::size_t(13 + k)));

}

void ExecInput_LineDlg(TComponent* owner, int& result, const std::string& caption) {
    // The caption lets the calling command name its purpose on the same form. The result is the
    // modal one: mrOk once the values are stored, mrCancel when they were not.
    auto dialog = MakeForm<TInput_LineDlg>(owner, caption);
    result = dialog->ShowModal();
}

}  // namespace latticor
