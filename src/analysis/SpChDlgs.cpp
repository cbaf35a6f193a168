// The two-dimensional space-charge dialogs.
#include "analysis/SpChDlgs.h"

#include <algorithm>
#include <cmath>

#include "analysis/DialogText.h"
#include "analysis/OptionCommands.h"
#include "analysis/SpaceCharge.h"
#include "core/Globals.h"
#include "core/TempStore.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "frame/Notebook.h"
#include "frame/NotebookBlocks.h"
#include "platform/FormBuilder.h"
#include "platform/MessageBox.h"
#include "shell/InputCheck.h"
#include "shell/NumberBoxes.h"

namespace latticor {

namespace {

// Collects the beam and RF cage data for incoherent and coherent space-charge calculations on a
// coasting beam. BuildCommon creates the controls both dialogs share, FillCommon loads them from
// the present beam and settings, and the Continue handlers check the entries before storing them
// in the program's globals. Current and particle number are held side by side and converted into
// each other through Beta, so FillCommon has to run before a conversion. DialogStrings writes the
// entries as a text block whose line order the notebook loaders depend on.
struct TDistribution {
    double FormFactor, Sigmas;
    const char* BlockText;
};
// Form factor, number of sigma of the boundary ellipse and block text of the four distributions.
constexpr TDistribution Distributions[4] = {{1.0, 2.0, "Uniform distribution"},
                                            {1.2, 2.236, "Elliptic distribution"},
                                            {1.33, 2.449, "Parabolic distribution"},
                                            {2.0, 2.5, "Gaussian distribution"}};

// These three texts serve both the checks behind Continue and the refusal to copy an incomplete
// block, so the user reads the same message either way.
constexpr const char* ImagesChoiceText = "Please check your choice for images.";
constexpr const char* CageChoiceText = "Please check your choice for the RF cage.";
constexpr const char* ScalingChoiceText = "Please check your choice for the RF cage scaling.";

// Cuts at the first '=' and keeps blanks, so "Beam current [A] =0.5" gives "0.5". A caption that
// precedes a value in a block must therefore contain no earlier '='. A line without one gives an
// empty string.
std::string TextBehindEquals(const std::string& line) {
    const auto eq = line.find('=');
    return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

// Blanks around the number are trimmed before conversion. Text that does not convert completely
// counts as 0, so the caller gets no separate sign of failure.
double ValueBehindEquals(const std::string& line) {
    double v = 0;
    int pos = 0;
    const std::string text = Trim(TextBehindEquals(line));
    return ValDouble(text, v, pos) && pos == 0 ? v : 0;
}

// The gap field is hidden for both answers: with a cage it appears once constant or scaled
// clearance has been chosen, because its caption depends on that choice.
void ShowCage(TSpChDlgBase& d, bool scalingGroup) {
    d.GroupBox9->SetVisible(scalingGroup);
    d.Edit2->SetVisible(false);
}

// The titles of the blocks of the two dialogs.
constexpr const char* IncoherentBlockTitle =
    "DATA INPUT FOR INCOHERENT 2D SPACE CHARGE- can be reloaded, do not re-format";
// Writing and loading share these title constants. Changing the wording would also change what is
// looked for in notebooks that already hold blocks.
constexpr const char* CoherentBlockTitle = "DATA INPUT FOR COHERENT 2D SPACE CHARGE- can be reloaded, do not re-format";

}  // namespace

TSpChDlgBase::TSpChDlgBase(TComponent* owner) : TForm(owner) {}

// Needs the controls to exist already, so the dialogs call it from their create handlers after
// BuildCommon has run in the constructor.
void TSpChDlgBase::FillCommon() {
    SetPosition(poDesigned);
    // Total kinetic energy is the energy per nucleon times the mass number; divided by the rest
    // energy it gives gamma - 1. If the two energies are equal, Gamma is 2 and Beta is sqrt(0.75),
    // about 0.866.
    Gamma = MassNumber * KinEnergy[1] / RestMass + 1;
    Beta = std::sqrt(1 - 1 / (Gamma * Gamma));
    // DialogStrings and RefuseBlock dereference this list, so it must exist before a copy button
    // can be used.
    lines_ = std::make_unique<TStringList>();
    StaticText1->SetCaption(IonName.str());
    ShowNumber(StaticText2, KinEnergy[1], StrFixedFit(KinEnergy[1], 12, 7));
    ShowNumber(StaticText3, Momentum[1], StrFixedFit(Momentum[1], 12, 7));
    RadioButton7->SetChecked(true);
    Current = Settings.DefBeamCurrent;
    Edit1->ShowValue(Current, StrFixed(Current, 12, 7));
    // Uses the Beta computed above; from here on both quantities are available, whichever one the
    // field displays.
    NumberOfParticles = ParticlesFromCurrent(Current, Beta);
    Edit3->ShowValue(Settings.EntryEmittanceX, StrFixed(Settings.EntryEmittanceX, 12, 8));
    Edit4->ShowValue(Settings.EntryEmittanceZ, StrFixed(Settings.EntryEmittanceZ, 12, 8));
    Edit5->ShowValue(Settings.EntryMomentumSpread, StrFixed(Settings.EntryMomentumSpread, 12, 6));
    Edit2->ShowValue(CageClearance, StrFixed(CageClearance, 12, 6));
    Edit10->SetText("Paste time stamp");
    RadioButton10->SetChecked(true);
    RadioButton11->SetChecked(true);
    // The cage details start hidden although "No" and "Constant" are preselected; the click
    // handlers reveal the parts that belong to an answer.
    for (TControl* c : std::initializer_list<TControl*>{GroupBox9, Label14, Label15, Label16, Edit2})
        c->SetVisible(false);
}

// Changes the displayed quantity without converting anything, since OnExit_Edit1 and
// LoadCurrentLine keep both members in step. Particle numbers are shown in scientific form because
// values such as 2.5E10 are usual.
void TSpChDlgBase::OnClick_RadioBtn(TObject*) {
    if (RadioButton7->Checked()) Edit1->ShowValue(Current, StrFixed(Current, 12, 7));
    else Edit1->ShowValue(NumberOfParticles, StrSci(NumberOfParticles, 12));
}

// The checked button decides whether the typed number is amperes or particles; the other quantity
// is derived from it, so that a later switch of the buttons shows a matching value.
void TSpChDlgBase::OnExit_Edit1(TObject*) {
    TInputCheck in(*this);
    const double v = in.Real(Edit1).NotNegative();
    // A rejected entry leaves the last valid pair of values in place.
    if (!in.Passed()) return;
    // Zero means no beam in either unit, so both members are set directly without a conversion.
    if (v == 0) {
        Current = NumberOfParticles = 0;
    } else if (RadioButton7->Checked()) {
        Current = v;
        NumberOfParticles = ParticlesFromCurrent(v, Beta);
    } else {
        NumberOfParticles = v;
        Current = CurrentFromParticles(v, Beta);
    }
}

// The three labels are shared with the cage question. Here they carry a bold blue note on where
// the chamber and gap sizes come from, as no clearance has to be entered.
void TSpChDlgBase::OnClick_NoCage(TObject*) {
    ShowCage(*this, false);
    for (TLabel* l : {Label14, Label15, Label16}) {
        l->SetVisible(true);
        l->Font().SetStyle({fsBold});
        l->Font().SetColor(clBlue);
    }
    Label14->SetCaption("The vacuum chamber and magnet gap sizes in");
    Label15->SetCaption("the lattice file will be used to determine");
    Label16->SetCaption("the electric and magnetic image forces.");
}

void TSpChDlgBase::OnClick_YesCage(TObject*) {
    ShowCage(*this, true);
    // Both buttons are cleared so that the user has to decide on the scaling; Continue and the
    // block writer refuse a cage without that choice.
    RadioButton11->SetChecked(false);
    RadioButton12->SetChecked(false);
    // Style and colour are reset as well as the text, because the "No" answer may have left these
    // labels bold and blue.
    for (TLabel* l : {Label14, Label15}) {
        l->SetVisible(true);
        l->Font().SetStyle({});
        l->Font().SetColor(clBlack);
    }
    Label14->SetCaption("Is cage to beam clearance constant or");
    Label15->SetCaption("scaled by root of betatron amplitude.");
    // Stays hidden until Constant or Scaled supplies the caption that goes with the gap field.
    Label16->SetVisible(false);
}

void TSpChDlgBase::OnClick_Const(TObject*) {
    Label16->Font().SetStyle({});
    Label16->Font().SetColor(clBlack);
    // This caption is also written in front of the gap value in a notebook block. It must keep its
    // closing '=', which loading uses to find the number.
    Label16->SetCaption("Enter gap from beam to RF cage [m]=");
    Label16->SetVisible(true);
    Edit2->SetVisible(true);
}

void TSpChDlgBase::OnClick_Scaled(TObject*) {
    Label16->Font().SetStyle({});
    Label16->Font().SetColor(clBlack);
    // In scaled mode the number entered is the largest gap, not a constant one; the separate
    // caption tells the user so and also goes into the notebook block.
    Label16->SetCaption("Max. gap from beam to RF cage [m]=");
    Label16->SetVisible(true);
    Edit2->SetVisible(true);
}

// Joins the checked button's caption and the field text as they stand, for example "Number of
// particles =2.5E10". The caption's first letter is what LoadCurrentLine uses to tell the two
// units apart.
std::string TSpChDlgBase::CurrentLine() const {
    return (RadioButton7->Checked() ? RadioButton7->Caption() : RadioButton8->Caption()) + Edit1->Text();
}

// Reverses CurrentLine: a leading 'B' marks a beam current, and any other line is taken as a
// particle number. Renaming the button captions therefore affects how blocks are read.
void TSpChDlgBase::LoadCurrentLine(const std::string& line) {
    RadioButton7->SetChecked(false);
    RadioButton8->SetChecked(false);
    const double v = ValueBehindEquals(line);
    if (!line.empty() && line[0] == 'B') {
        RadioButton7->SetChecked(true);
        Current = v;
        // The other quantity is recomputed with the present beam's Beta, so a block saved at
        // another energy keeps its stored quantity and gets a new partner value.
        NumberOfParticles = ParticlesFromCurrent(v, Beta);
    } else {
        RadioButton8->SetChecked(true);
        NumberOfParticles = v;
        Current = CurrentFromParticles(v, Beta);
    }
    // Set last, so the field ends up with the text exactly as saved, even if checking a button has
    // made the click handler write a formatted value.
    Edit1->SetText(TextBehindEquals(line));
}

// Reports an incomplete choice while a block is being assembled. Emptying the list is what stops
// the copy, because both copy handlers test its count afterwards.
void TSpChDlgBase::RefuseBlock(const char* text, TWinControl* focus) {
    MessageBox(text, "PLEASE RE-EDIT", MB_OK | MB_ICONERROR);
    // A control that is hidden or disabled cannot take the focus, hence the test first.
    if (focus->CanFocus()) focus->SetFocus();
    SetModalResult(mrNone);
    lines_->Clear();
}

// The argument last is a zero-based line index, not a count: after success the loaders read up to
// block[last]. The time stamp to look for is taken from Edit10.
bool TSpChDlgBase::FindBlock(std::string_view title, std::size_t last, std::vector<std::string>& block) {
    return LoadNotebookBlock(*Edit10, title, last, block, "The notebook block after this time stamp is incomplete.");
}

// Stores the values twice: in the settings, from which FillCommon prefills the next dialog, and in
// element 1 of the beam arrays as the values at the entry. The momentum offset is set to 0 in both
// places because these dialogs do not ask for one.
void TSpChDlgBase::StoreEntryValues(double ex, double ez, double dp) {
    Settings.EntryEmittanceX = EmittanceX[1] = ex;
    Settings.EntryEmittanceZ = EmittanceZ[1] = ez;
    Settings.EntryMomentumSpread = MomentumSpread[1] = dp;
    Settings.EntryMomentumOffset = MomentumOffset[1] = 0;
}

// The block is rebuilt from the fields at each click. An empty list afterwards means RefuseBlock
// has already told the user what is missing.
void TSpChDlgBase::OnClick_CopyToClipboard(TObject*) {
    DialogStrings();
    if (lines_->Count() > 0) CopyBlockToClipboard(*lines_);
}

void TSpChDlgBase::OnClick_CopyToNotebook(TObject*) {
    DialogStrings();
    if (lines_->Count() > 0) CopyBlockToNotebook(*lines_);
}

namespace {

// The controls both dialogs share, at the bounds their layouts give.
struct TCommonBounds {
    // Given by position in the dialogs' constructors, so the order of these members matters. Of
    // Buttons just the left and top are used, which is why its width and height are passed as 0.
    TBounds Status, Current, Emittances, Cage, Buttons;
};

// Fills the control pointers of the base class, which FillCommon and the handlers use later. The
// captions are parameters because the step numbers differ between the two dialogs.
void BuildCommon(TSpChDlgBase& d, TFormBuilder& b, const TCommonBounds& r, const char* currentCaption,
                 const char* cageCaption, const char* emittanceCaption) {
    b.Font("Times New Roman", -13);
    d.GroupBox1 = b.GroupBox("GroupBox1", "1. STATUS :", r.Status);
    auto g1 = b.Inside(d.GroupBox1);
    d.Label1 = g1.Label("Label1", "Current ion is a", {12, 22, 190, 18});
    d.StaticText1 = g1.StaticText("StaticText1", "", {206, 20, 150, 20});
    d.Label2 = g1.Label("Label2", "K.E./nucleon [GeV/u] =", {12, 46, 190, 18});
    d.StaticText2 = g1.StaticText("StaticText2", "", {206, 44, 150, 20});
    d.Label3 = g1.Label("Label3", "Momentum/nucleon [GeV/c/u] =", {12, 70, 190, 18});
    d.StaticText3 = g1.StaticText("StaticText3", "", {206, 68, 150, 20});
    d.Label4 = g1.Label("Label4", "To change these parameters please return to the Main Window", {12, 94, 350, 18});

    d.GroupBox4 = b.GroupBox("GroupBox4", currentCaption, r.Current);
    auto g4 = b.Inside(d.GroupBox4);
    d.Label6 = g4.Label("Label6", "EITHER", {12, 24, 54, 18});
    d.RadioButton7 = g4.RadioButton("RadioButton7", "Beam current [A] =", {70, 22, 170, 20})
                         .OnClick(&d, &TSpChDlgBase::OnClick_RadioBtn);
    d.Label7 = g4.Label("Label7", "OR", {12, 50, 54, 18});
    d.RadioButton8 = g4.RadioButton("RadioButton8", "Number of particles =", {70, 48, 170, 20})
                         .OnClick(&d, &TSpChDlgBase::OnClick_RadioBtn);
    d.Edit1 = g4.Edit("Edit1", {244, 34, 116, 24}).Color(TColor(0xFFFFDD)).OnExit(&d, &TSpChDlgBase::OnExit_Edit1);
    d.Label9 = g4.Label("Label9", "For rings put total number of particles e.g. 2.5E10", {12, 80, 350, 18});
    d.Label10 = g4.Label("Label10", "For lines put number of particles per metre.", {12, 100, 350, 18});

    d.GroupBox3 = b.GroupBox("GroupBox3", emittanceCaption, r.Emittances);
    auto g3 = b.Inside(d.GroupBox3);
    d.Label11 = g3.Label("Label11", "Horiz. 1 sigma emitt. [pi mm mrad] =", {12, 24, 236, 18});
    d.Edit3 = g3.Edit("Edit3", {250, 20, 104, 24}).Color(TColor(0xFFFFDD));
    d.Label12 = g3.Label("Label12", "Vert. 1 sigma emitt. [pi mm mrad] =", {12, 52, 236, 18});
    d.Edit4 = g3.Edit("Edit4", {250, 48, 104, 24}).Color(TColor(0xFFFFDD));
    d.Label13 = g3.Label("Label13", "Full mom. spread of beam [dp/p]=", {12, 80, 236, 18});
    d.Edit5 = g3.Edit("Edit5", {250, 76, 104, 24}).Color(TColor(0xFFFFDD));

    d.GroupBox6 = b.GroupBox("GroupBox6", cageCaption, r.Cage);
    auto g6 = b.Inside(d.GroupBox6);
    d.Label8 = g6.Label("Label8", "Is there an RF cage?", {12, 24, 200, 18});
    d.RadioButton9 = g6.RadioButton("RadioButton9", "Yes", {214, 22, 60, 20}).OnClick(&d, &TSpChDlgBase::OnClick_YesCage);
    d.RadioButton10 = g6.RadioButton("RadioButton10", "No", {284, 22, 60, 20}).OnClick(&d, &TSpChDlgBase::OnClick_NoCage);
    // Constant and Scaled get a group box of their own inside the cage group. Radio buttons
    // exclude one another within their parent, so without it choosing Scaled would clear the Yes
    // or No answer.
    d.GroupBox9 = g6.GroupBox("GroupBox9", "", {12, 46, 340, 46});
    auto g9 = b.Inside(d.GroupBox9);
    d.RadioButton11 = g9.RadioButton("RadioButton11", "Constant", {12, 16, 120, 20}).OnClick(&d, &TSpChDlgBase::OnClick_Const);
    d.RadioButton12 = g9.RadioButton("RadioButton12", "Scaled", {170, 16, 120, 20}).OnClick(&d, &TSpChDlgBase::OnClick_Scaled);
    d.Label14 = g6.Label("Label14", "", {12, 98, 340, 18});
    d.Label15 = g6.Label("Label15", "", {12, 118, 340, 18});
    d.Label16 = g6.Label("Label16", "", {12, 146, 236, 18});
    d.Edit2 = g6.Edit("Edit2", {250, 142, 102, 24}).Color(TColor(0xFFFFDD));

    // The button row is placed relative to this corner: with a left edge of 8 the Cancel button
    // ends at 8 + 676 + 68 = 752, inside the form width of 760.
    const int y = r.Buttons.Top, x = r.Buttons.Left;
    // The block layout differs between the dialogs, so the click is passed on to the loader of the
    // dialog at hand; Continue below works the same way.
    d.Button1 = b.Button("Button1", "Load from notebook", {x, y, 140, 28}).OnClick([&d](TObject* s) {
        d.OnClick_LoadFromNotebook(s);
    });
    d.Edit10 = b.Edit("Edit10", {x + 146, y + 2, 110, 24});
    d.Button2 = b.Button("Button2", "Copy data to clipboard", {x + 268, y, 160, 28})
                    .OnClick(&d, &TSpChDlgBase::OnClick_CopyToClipboard);
    d.Button3 = b.Button("Button3", "Copy data to notebook", {x + 434, y, 160, 28})
                    .OnClick(&d, &TSpChDlgBase::OnClick_CopyToNotebook);
    d.OKBtn = b.Button("OKBtn", "Continue", {x + 602, y, 70, 28}).Default().OnClick([&d](TObject* s) {
        d.OnClick_Continue(s);
    });
    d.CancelBtn = b.Button("CancelBtn", "Cancel", {x + 676, y, 68, 28}, mrCancel).Cancel();
}

}  // namespace

// ---- Incoherent --------------------------------------------------------------------------------------------------

TIncohSpCh_Dlg::TIncohSpCh_Dlg(TComponent* owner) : TSpChDlgBase(owner) {
    TFormBuilder b(*this, "IncohSpCh_Dlg", "INCOHERENT  SPACE-CHARGE  (2D)  FOR  A  COASTING  BEAM...", 760, 486);
    BuildCommon(*this, b,
                {{8, 8, 372, 120}, {8, 134, 372, 126}, {388, 134, 364, 110}, {388, 250, 364, 186}, {8, 450, 0, 0}},
                "3. SET BEAM CURRENT (or # of particles) :", "6.  RF CAGE", "4. ENTRY EMITTANCES :");
    GroupBox2 = b.GroupBox("GroupBox2", "2. SELECT DISTRIBUTION:", {388, 8, 364, 120});
    auto g2 = b.Inside(GroupBox2);
    const char* captions[4] = {"Uniform 2-D distrib, boundary ellipse at 2 sigma",
                               "Elliptic 2-D distrib, boundary ellipse at 2.24 sigma",
                               "Parabolic 2-D distrib, boundary ellipse at 2.45 sigma",
                               "Gaussian 2-D distrib, boundary ellipse >2.5 sigma"};
    // Addresses of the member pointers, so that the loop can create the buttons and assign them.
    // Their order must match Distributions, since button k stands for entry k there.
    TRadioButton** buttons[4] = {&RadioButton1, &RadioButton2, &RadioButton3, &RadioButton4};
    for (int k = 0; k < 4; ++k)
        *buttons[k] = g2.RadioButton("RadioButton" + std::to_string(k + 1), captions[k], {12, 20 + 24 * k, 344, 20});
    GroupBox5 = b.GroupBox("GroupBox5", "5. IMAGE FORCES (optional) :", {8, 266, 372, 100});
    auto g5 = b.Inside(GroupBox5);
    RadioButton5 = g5.RadioButton("RadioButton5", "Include images (electric+magnetic)", {12, 22, 300, 20})
                       .OnClick(this, &TIncohSpCh_Dlg::OnClick_Images);
    RadioButton6 = g5.RadioButton("RadioButton6", "Do NOT include images", {12, 46, 300, 20})
                       .OnClick(this, &TIncohSpCh_Dlg::OnClick_NoImages);
    Label5 = g5.Label("Label5", "NO FURTHER DATA NEEDED", {12, 74, 300, 18}).FontStyle({fsBold});
    OnCreate = [this](TObject* s) { OnCreate_Dlg(s); };
}

void TIncohSpCh_Dlg::OnCreate_Dlg(TObject*) {
    SetTop(ScreenUnit100 + ScreenUnit40 - 2 * GraphUnit4);
    SetLeft(ScreenUnit200 + ScreenUnit100 - 2 * ScreenUnit4);
    FillCommon();
    TRadioButton* buttons[4] = {RadioButton1, RadioButton2, RadioButton3, RadioButton4};
    // The comparison is exact, so a button is preselected when the default equals one of the
    // table's form factors; another value leaves SpChFormFactor unchanged.
    for (int k = 0; k < 4; ++k)
        if (Settings.DefFormFactor == Distributions[k].FormFactor) {
            buttons[k]->SetChecked(true);
            SpChFormFactor = Distributions[k].FormFactor;
        }
    RadioButton6->SetChecked(true);
    // Hidden after the button has been checked, so that the note is absent at the start even if
    // checking triggers the click handler, which would show it.
    Label5->SetVisible(false);
    GroupBox6->SetVisible(false);
}

void TIncohSpCh_Dlg::OnClick_Images(TObject*) {
    Label5->SetVisible(false);
    GroupBox6->SetVisible(true);
    Label8->SetCaption("Is there an rf cage?");
    // Clears the preselection made by FillCommon and any earlier answers, so including images
    // always requires a fresh decision about the cage.
    for (TRadioButton* r : {RadioButton9, RadioButton10, RadioButton11, RadioButton12}) r->SetChecked(false);
    for (TControl* c : std::initializer_list<TControl*>{GroupBox9, Label14, Label15, Label16, Edit2})
        c->SetVisible(false);
}

void TIncohSpCh_Dlg::OnClick_NoImages(TObject*) {
    Label5->SetVisible(true);
    GroupBox6->SetVisible(false);
}

// Reads and checks all the entries that apply before changing any global. A failed check leaves
// the dialog open and the previous calculation data intact.
void TIncohSpCh_Dlg::OnClick_Continue(TObject*) {
    TInputCheck in(*this);
    const double v = in.Real(Edit1).NotNegative();
    const double ex = in.Real(Edit3).Emittance();
    const double ez = in.Real(Edit4).Emittance();
    const double dp = in.Real(Edit5).NotNegative().Within(MomentumWidthRange);
    // Particle numbers are converted first, so the permitted range is tested in amperes whichever
    // unit was typed.
    const double current = RadioButton7->Checked() ? v : CurrentFromParticles(v, Beta);
    in.Require(BeamCurrentRange.Keeps(current), BeamCurrentRange.Refusal(), Edit1);
    in.Require(RadioButton5->Checked() || RadioButton6->Checked(), ImagesChoiceText, RadioButton5);
    // The cage answer counts only together with images. If "Yes" was chosen and images were then
    // switched off, RadioButton9 may still be checked, but cage becomes false.
    const bool images = RadioButton5->Checked(), cage = images && RadioButton9->Checked();
    double gap = 0;
    if (images) {
        in.Require(RadioButton9->Checked() || RadioButton10->Checked(), CageChoiceText, RadioButton9);
        // The gap is read just for a cage; otherwise its field is hidden and a bad value in it
        // would block Continue for no visible reason.
        if (cage) {
            in.Require(RadioButton11->Checked() || RadioButton12->Checked(), ScalingChoiceText, RadioButton11);
            gap = in.Real(Edit2).Positive();
        }
    }
    if (!in.Passed()) return;
    SpaceChargeImages = images;
    SpaceChargeRFCage = cage;
    // Without a cage the previous clearance and scaling mode are kept, and the clearance is
    // offered again the next time.
    if (cage) {
        RFCageScaled = RadioButton12->Checked();
        CageClearance = gap;
    }
    BeamCurrent = current;
    Settings.DefBeamCurrent = BeamCurrent;
    StoreEntryValues(ex, ez, dp);
    const TRadioButton* buttons[4] = {RadioButton1, RadioButton2, RadioButton3, RadioButton4};
    for (int k = 0; k < 4; ++k)
        if (buttons[k]->Checked()) {
            SpChFormFactor = Distributions[k].FormFactor;
            // Form factor and boundary size come from the same table row: the elliptic choice sets
            // 1.2 and 2.236 sigma in both planes.
            SigmasX = SigmasZ = Distributions[k].Sigmas;
        }
    SetModalResult(mrOk);
}

// The line order is a format shared with the loader: 0 time, 1 title, 2 distribution, 3 current, 4
// to 6 emittances and momentum spread, 7 images, 8 cage, 9 scaling, 10 gap. Inserting a line means
// changing the indices there too.
void TIncohSpCh_Dlg::DialogStrings() {
    TStringList& l = *lines_;
    l.Clear();
    l.Add(TimeOfDayText());
    l.Add(IncoherentBlockTitle);
    const TRadioButton* buttons[4] = {RadioButton1, RadioButton2, RadioButton3, RadioButton4};
    for (int k = 0; k < 4; ++k)
        if (buttons[k]->Checked()) l.Add(Distributions[k].BlockText);
    l.Add(CurrentLine());
    l.Add(Label11->Caption() + Edit3->Text());
    l.Add(Label12->Caption() + Edit4->Text());
    l.Add(Label13->Caption() + Edit5->Text());
    if (!RadioButton5->Checked() && !RadioButton6->Checked()) return RefuseBlock(ImagesChoiceText, RadioButton5);
    if (RadioButton5->Checked()) {
        l.Add("Include images");
        if (!RadioButton9->Checked() && !RadioButton10->Checked()) return RefuseBlock(CageChoiceText, RadioButton9);
        if (RadioButton9->Checked()) {
            l.Add("Include rf cage");
            if (!RadioButton11->Checked() && !RadioButton12->Checked())
                return RefuseBlock(ScalingChoiceText, RadioButton11);
            l.Add(RadioButton12->Checked() ? "Scaled beam-cage gap" : "Constant beam-cage gap");
            l.Add(Label16->Caption() + Edit2->Text());
        }
    }
    l.Add("\r\n");
}

void TIncohSpCh_Dlg::OnClick_LoadFromNotebook(TObject*) {
    std::vector<std::string> lines;
    // The length of a block depends on its contents, so the first search asks for the lines up to
    // 7, which occur in either form.
    if (!FindBlock(IncoherentBlockTitle, 7, lines)) return;
    const bool images = lines[7] == "Include images";
    const bool cage = images && lines.size() > 8 && lines[8] == "Include rf cage";
    // Searches again with the last index this variant needs: 10 with a cage, 8 with images alone,
    // otherwise 7. The fields are changed only after that succeeds.
    if (!FindBlock(IncoherentBlockTitle, cage ? 10 : images ? 8 : 7, lines)) return;
    TRadioButton* buttons[4] = {RadioButton1, RadioButton2, RadioButton3, RadioButton4};
    // The comparison uses the same table texts that DialogStrings writes; a line matching none of
    // them leaves all four buttons unchecked.
    for (int k = 0; k < 4; ++k) buttons[k]->SetChecked(lines[2] == Distributions[k].BlockText);
    LoadCurrentLine(lines[3]);
    Edit3->SetText(TextBehindEquals(lines[4]));
    Edit4->SetText(TextBehindEquals(lines[5]));
    Edit5->SetText(TextBehindEquals(lines[6]));
    if (images) {
        RadioButton5->SetChecked(true);
        SpaceChargeImages = true;
        Label5->SetVisible(false);
        GroupBox6->SetVisible(true);
        if (cage) {
            RadioButton9->SetChecked(true);
            // Must precede the scaling choice, since this handler clears both scaling buttons and
            // hides the gap field. The scaling handler then shows the field again, ready for its
            // text.
            OnClick_YesCage(this);
            if (lines[9] == "Scaled beam-cage gap") {
                RadioButton12->SetChecked(true);
                OnClick_Scaled(this);
            } else {
                RadioButton11->SetChecked(true);
                OnClick_Const(this);
            }
            Edit2->SetText(TextBehindEquals(lines[10]));
        } else {
            RadioButton10->SetChecked(true);
            OnClick_NoCage(this);
            RadioButton11->SetChecked(false);
            RadioButton12->SetChecked(false);
        }
    } else {
        RadioButton6->SetChecked(true);
        SpaceChargeImages = SpaceChargeRFCage = false;
        OnClick_NoImages(this);
    }
}

// ---- Coherent ----------------------------------------------------------------------------------------------------

TCohSpCh_Dlg::TCohSpCh_Dlg(TComponent* owner) : TSpChDlgBase(owner) {
    TFormBuilder b(*this, "CohSpCh_Dlg", "COHERENT  SPACE CHARGE  (2D)  FOR  A  COASTING  BEAM...", 760, 370);
    // The cage group comes first here and the emittances sit below it, because they are needed
    // only when a cage is chosen.
    BuildCommon(*this, b,
                {{8, 8, 372, 120}, {8, 134, 372, 126}, {388, 200, 364, 110}, {388, 8, 364, 186}, {8, 334, 0, 0}},
                "2. SET BEAM CURRENT (or # of particles) :", "3.  RF CAGE", "4. ENTRY EMITTANCES :");
    OnCreate = [this](TObject* s) { OnCreate_Dlg(s); };
}

void TCohSpCh_Dlg::OnCreate_Dlg(TObject*) {
    SetTop(ScreenUnit100 + ScreenUnit40 - 2 * GraphUnit4);
    SetLeft(ScreenUnit200 + ScreenUnit100 - 2 * ScreenUnit4);
    FillCommon();
    // FillCommon has preselected "No" for the cage, so the emittance group starts hidden to match.
    GroupBox3->SetVisible(false);
}

// Adds to the shared handler the hiding of the emittances, which Continue does not read without a
// cage.
void TCohSpCh_Dlg::OnClick_NoCage(TObject* s) {
    TSpChDlgBase::OnClick_NoCage(s);
    GroupBox3->SetVisible(false);
}

void TCohSpCh_Dlg::OnClick_YesCage(TObject* s) {
    TSpChDlgBase::OnClick_YesCage(s);
    GroupBox3->SetVisible(true);
}

void TCohSpCh_Dlg::OnClick_Continue(TObject*) {
    TInputCheck in(*this);
    const double v = in.Real(Edit1).NotNegative();
    const double current = RadioButton7->Checked() ? v : CurrentFromParticles(v, Beta);
    in.Require(BeamCurrentRange.Keeps(current), BeamCurrentRange.Refusal(), Edit1);
    in.Require(RadioButton9->Checked() || RadioButton10->Checked(), CageChoiceText, RadioButton9);
    const bool cage = RadioButton9->Checked();
    // The zeros are mere placeholders: without a cage they are not stored, as the assignments
    // below stand under the same condition.
    double ex = 0, ez = 0, dp = 0, gap = 0;
    if (cage) {
        ex = in.Real(Edit3).Emittance();
        ez = in.Real(Edit4).Emittance();
        dp = in.Real(Edit5).NotNegative().Within(MomentumWidthRange);
        in.Require(RadioButton11->Checked() || RadioButton12->Checked(), ScalingChoiceText, RadioButton11);
        gap = in.Real(Edit2).Positive();
    }
    if (!in.Passed()) return;
    BeamCurrent = current;
    // This dialog has no choice for images, so they are always switched on; only the cage remains
    // optional.
    SpaceChargeImages = true;
    SpaceChargeRFCage = cage;
    if (cage) {
        RFCageScaled = RadioButton12->Checked();
        CageClearance = gap;
        Settings.DefBeamCurrent = BeamCurrent;
        // Done for a cage only, when the three values have been read; otherwise the zeros above
        // would overwrite the entry emittances.
        StoreEntryValues(ex, ez, dp);
    }
    SetModalResult(mrOk);
}

// Line order for the loader: 0 time, 1 title, 2 current, 3 cage, 4 scaling, 5 gap, 6 to 8
// emittances and momentum spread. Unlike in the incoherent block, the gap comes before the
// emittances.
void TCohSpCh_Dlg::DialogStrings() {
    TStringList& l = *lines_;
    l.Clear();
    l.Add(TimeOfDayText());
    l.Add(CoherentBlockTitle);
    l.Add(CurrentLine());
    if (!RadioButton9->Checked() && !RadioButton10->Checked()) return RefuseBlock(CageChoiceText, RadioButton9);
    if (RadioButton9->Checked()) {
        l.Add("Include rf cage");
        if (!RadioButton11->Checked() && !RadioButton12->Checked()) return RefuseBlock(ScalingChoiceText, RadioButton11);
        l.Add(RadioButton12->Checked() ? "Scaled beam-cage gap" : "Constant beam-cage gap");
        l.Add(Label16->Caption() + Edit2->Text());
        l.Add(Label11->Caption() + Edit3->Text());
        l.Add(Label12->Caption() + Edit4->Text());
        l.Add(Label13->Caption() + Edit5->Text());
    }
    l.Add("\r\n");
}

void TCohSpCh_Dlg::OnClick_LoadFromNotebook(TObject*) {
    std::vector<std::string> lines;
    if (!FindBlock(CoherentBlockTitle, 3, lines)) return;
    const bool cage = lines[3] == "Include rf cage";
    if (cage && !FindBlock(CoherentBlockTitle, 8, lines)) return;
    LoadCurrentLine(lines[2]);
    if (cage) {
        RadioButton9->SetChecked(true);
        // Called before the scaling is restored because it clears that choice; it also shows the
        // emittance group that is filled below.
        OnClick_YesCage(this);
        if (lines[4] == "Scaled beam-cage gap") {
            RadioButton12->SetChecked(true);
            OnClick_Scaled(this);
        } else {
            RadioButton11->SetChecked(true);
            OnClick_Const(this);
        }
        Edit2->SetText(TextBehindEquals(lines[5]));
        Edit3->SetText(TextBehindEquals(lines[6]));
        Edit4->SetText(TextBehindEquals(lines[7]));
        Edit5->SetText(TextBehindEquals(lines[8]));
    } else {
        RadioButton10->SetChecked(true);
        // Brings the labels and the emittance group into line with the "No" answer, after which
        // the scaling buttons are cleared as well.
        OnClick_NoCage(this);
        RadioButton11->SetChecked(false);
        RadioButton12->SetChecked(false);
    }
}

// ---- Launchers ---------------------------------------------------------------------------------------------------

void ExecIncohSpCh_Dlg(TComponent* owner, int& result) {
    int keepStatus = 0;
    // The recovery lattice is kept before the dialog opens, so this happens even if the user then
    // cancels.
    KeepRecoveryLattice(keepStatus);
    auto dialog = MakeForm<TIncohSpCh_Dlg>(owner);
    result = dialog->ShowModal();
}

void ExecCohSpCh_Dlg(TComponent* owner, int& result) {
    int keepStatus = 0;
    KeepRecoveryLattice(keepStatus);
    auto dialog = MakeForm<TCohSpCh_Dlg>(owner);
    // The caller receives mrOk after a successful Continue and mrCancel from the Cancel button;
    // the entries themselves travel through the globals.
    result = dialog->ShowModal();
}

}  // namespace latticor
