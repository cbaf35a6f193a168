// The synchrotron-radiation data aid.
#include "aidsui/Aid__SRI.h"

#include "aidsui/AidBlocks.h"
#include "beam/Kinematics.h"
#include "beamui/Particle.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "core/QNParser.h"
#include "core/ShellServices.h"
#include "platform/FormBuilder.h"
#include "platform/MessageBox.h"
#include "shell/NumberBoxes.h"
#include "shell/InputCheck.h"

namespace latticor {

namespace {
// Runs a modal form that turns the lattice's radiation integrals and the current ion and energy
// into damping and equilibrium values. TakeEnergy checks the energy box and writes the global beam
// state; OnClick_Compute calls it first, then gets the integrals, then the values derived from
// them. Changing the ion or the energy/momentum choice blanks the results, so that boxes and beam
// state do not drift apart. The text block is read back from the boxes. Because the form works on
// the live beam state, ExecSRI_Dlg saves that state before the form opens and restores it
// afterwards.
constexpr const char* Empty = "empty";
constexpr const char* ModesNoteText = "Coupled lattice: x and z stand for its normal modes 1 and 2.";
struct TOutputRow {
    const char* Name;
    const char* Caption;
    int Decimals;
};
// The row index ties everything together: Rows[k] names and formats Outputs[k], and
// OnClick_Compute fills 0 to 5 with the integrals and 6 to 17 with the derived values. A row moved
// here must be moved in those value arrays too. The Edit numbers do not follow the row order.
constexpr std::array<TOutputRow, 18> Rows{{{"Edit2", "I1 [m] =", 6},
                                           {"Edit3", "I2 [m-1] =", 6},
                                           {"Edit4", "I3 [m-2] =", 6},
                                           {"Edit5", "I4x [m-1] =", 6},
                                           {"Edit7", "I4z [m-1] =", 6},
                                           {"Edit6", "I5 [m-1] =", 6},
                                           {"Edit8", "Jx  =", 6},
                                           {"Edit9", "Jz =", 6},
                                           {"Edit10", "Js =", 6},
                                           {"Edit12", "Tx [s] =", 6},
                                           {"Edit13", "Tz [s] =", 6},
                                           {"Edit14", "Ts [s] =", 6},
                                           {"Edit17", "Energy loss/particle/turn [keV] =", 8},
                                           {"Edit18", "Lattice damping constant D~x =", 6},
                                           {"Edit11", "Lattice damping constant D~z =", 6},
                                           {"Edit19", "Sigma E/E [o/oo] =", 6},
                                           {"Edit20", "Ex, equilib. emittance [pi mm mrad] =", 8},
                                           {"Edit15", "Ez, equilib. emittance [pi mm mrad] =", 8}}};
}  // namespace

TSRI_Dlg::TSRI_Dlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "SRI_Dlg", "SYNCHROTRON  RADIATION  DATA", 731, 438);
    b.Colour(clSilver);
    b.Label("Label1", "Although all particles can be selected, there is some doubt that partially stripped ions would "
                      "be stable and radiate coherently.", {8, 6, 715, 16});
    b.Label("Label2", "Horizontal and/or vertical bending is allowed.", {8, 22, 715, 16});
    auto g1 = b.Inside(b.GroupBox("GroupBox1", "SET BEAM ION :", {8, 42, 356, 70}));
    g1.Label("Current beam ion is a  ", 8, 22);
    StaticText1 = g1.StaticText("StaticText1", "", {150, 20, 110, 20}).Border(sbsSunken);
    Button1 = g1.Button("Button1", "Change beam ion?", {220, 40, 128, 24}).OnClick(this, &TSRI_Dlg::OnClick_ChangeBeamIon);
    auto g2 = b.Inside(b.GroupBox("GroupBox2", "SET ENERGY/MOMENTUM OF ION :", {368, 42, 355, 70}));
    RadioGroup1 = g2.RadioGroup("RadioGroup1", "Average value per nucleon :", {8, 14, 190, 52},
                                {"Kinetic energy [GeV/n]", "Momentum [Gev/c/n]"}, 0);
    Edit1 = g2.Edit("Edit1", {206, 30, 140, 24}).Color(TColor(0xFFFFDD)).OnExit(this, &TSRI_Dlg::OnExit_Edit1);
    // A click into the box blanks the results at once, before anything is typed.
    Edit1->OnClick = [this](TObject*) { EmptyOutputs(); };
    auto g3 = b.Inside(b.GroupBox("GroupBox3", "SYNCHROTRON RADIATION DATA :", {8, 116, 715, 280}));
    const char* heads[4] = {"S.R. Integrals :", "Partition numbers :", "Damping constants :", "Other parameters :"};
    // Rows in columns: integrals (6) left, partition numbers and damping times (6) middle, the rest (6) right.
    const int colX[3] = {8, 240, 472};
    g3.Label("Head1", heads[0], {colX[0], 18, 220, 16}).FontStyle(fsBold);
    g3.Label("Head2", heads[1], {colX[1], 18, 220, 16}).FontStyle(fsBold);
    g3.Label("Head3", heads[2], {colX[1], 132, 220, 16}).FontStyle(fsBold);
    g3.Label("Head4", heads[3], {colX[2], 18, 220, 16}).FontStyle(fsBold);
    for (int k = 0; k < 18; ++k) {
        const int col = k / 6, row = k % 6;
        int y = 38 + 38 * row;
        // The middle column holds two groups of three, split to leave room for the heading at y =
        // 132. Rows 0 to 2 fall at 38, 68 and 98, rows 3 to 5 at 152, 182 and 212; k = 9 gives
        // column 1, row 3 and so y = 152.
        if (col == 1) y = row < 3 ? 38 + 30 * row : 152 + 30 * (row - 3);
        const bool wide = col == 2;
        g3.Label(std::string("Cap") + Rows[k].Name, Rows[k].Caption, {colX[col], y + 2, wide ? 130 : 110, wide ? 34 : 18});
        auto e = g3.Edit(Rows[k].Name, {colX[col] + (wide ? 132 : 112), y, 100, 22});
        if (k < 6) e.ReadOnly();
        Outputs[k] = e.Get();
    }
    ModesNote = g3.Label("ModesNote", ModesNoteText, {8, 256, 460, 16}).Visible(false).Get();
    Button3 = b.Button("Button3", "Compute", {8, 402, 100, 28}).OnClick(this, &TSRI_Dlg::OnClick_Compute);
    Button2 = b.Button("Button2", "Copy data to clipboard", {116, 402, 150, 28}).OnClick(this, &TSRI_Dlg::OnClick_CopyToClipboard);
    Button4 = b.Button("Button4", "Copy data to notebook", {274, 402, 150, 28}).OnClick(this, &TSRI_Dlg::OnClick_CopyToNotebook);
    OKBtn = b.Button("OKBtn", "Quit and Reset original data", {523, 402, 200, 28}, mrOk).Default();
    OnCreate = [this](TObject* s) { OnCreate_SRI(s); };
}

void TSRI_Dlg::OnCreate_SRI(TObject*) {
    SetLeft(ScreenUnit200 + ScreenUnit100 - 2 * ScreenUnit4);
    SetTop(ScreenUnit100 + ScreenUnit40 - 2 * ScreenUnit4);
    StaticText1->SetCaption(" " + std::string(IonName.view()) + " ");
    RadioGroup1->SetItemIndex(0);
    // Attached after the initial index is set, so that setting it cannot run this handler.
    RadioGroup1->OnClick = [this](TObject* s) { OnClick_RadioGroup1(s); };
    Edit1->ShowValue(KinEnergy[1], StrFixed(KinEnergy[1], 15, 8));
    EmptyOutputs();
}

void TSRI_Dlg::EmptyOutputs() {
    for (TEdit* e : Outputs) e->SetText(Empty);
    ModesNote->SetVisible(false);
}

void TSRI_Dlg::OnClick_ChangeBeamIon(TObject*) {
    int result = 0;
    ExecParticleDlg(RingWindow, result);
    // Any result but mrOk leaves the caption and the outputs as they were.
    if (result != mrOk) return;
    StaticText1->SetCaption(" " + std::string(IonName.view()) + " ");
    EmptyOutputs();
}

void TSRI_Dlg::OnClick_RadioGroup1(TObject*) {
    // The number comes from the beam state and is not converted from the text in the box.
    // TakeEnergy stores both quantities as a matching pair, so either can be shown.
    const double v = RadioGroup1->ItemIndex() == 1 ? Momentum[1] : KinEnergy[1];
    Edit1->ShowValue(v, StrFixed(v, 15, 8));
    FocusAndSelect(Edit1);
    EmptyOutputs();
}

// Accepts the box in three steps: it must be readable, positive and allowed by the kinematics. A
// failure shows a message, returns the focus to the box and gives false with KinEnergy[1] and
// Momentum[1] untouched.
bool TSRI_Dlg::TakeEnergy() {
    std::string text = Edit1->Text();
    double value = Edit1->ShownValue().value_or(0);
    int error = 0;
    // If the box reports a shown value, that number is used and the text, which has only eight
    // decimals, is not parsed. Otherwise the text is evaluated as an expression.
    if (!Edit1->ShownValue()) EvaluateExpression(text, value, error);
    if (error != 0) {
        ShowExpressionError("PLEASE RE-EDIT", error, Edit1, ErrorCodeText(1004));
        FocusAndSelect(Edit1);
        return false;
    }
    // Written as a negation so that NaN is refused along with zero and negative values.
    if (!(value > 0)) {
        ShowErrorCode("PLEASE RE-EDIT", 1005);
        FocusAndSelect(Edit1);
        return false;
    }
    const bool energy = RadioGroup1->ItemIndex() != 1;
    if (const std::string refusal = KinematicsRefusal(value, energy); !refusal.empty()) {
        MessageBox(refusal, "PLEASE RE-EDIT", MB_OK | MB_ICONERROR);
        FocusAndSelect(Edit1);
        return false;
    }
    // Only the chosen quantity is written here; ParticleKinematics then derives the other one from
    // it, in the direction given by the flag.
    if (energy) KinEnergy[1] = value;
    else Momentum[1] = value;
    ParticleKinematics(KinEnergy[1], Momentum[1], energy);
    // Replaces a typed expression by its value.
    Edit1->ShowValue(value, StrFixed(value, 15, 8));
    return true;
}

void TSRI_Dlg::OnExit_Edit1(TObject*) {
    // Quitting needs no valid energy: the saved state comes back anyway.
    if (OKBtn->Focused()) return;
    // The result is not needed: the call is made for the message on bad input and the beam state
    // update on good input.
    TakeEnergy();
}

void TSRI_Dlg::OnClick_Compute(TObject*) {
    if (!TakeEnergy()) return;
    TRadiationIntegrals I;
    const int status = RingRadiationIntegrals(I);
    // Blanking comes before the new numbers, so a computation that stops early leaves "empty" in
    // the last twelve rows instead of older results. It also hides the modes note, which is why
    // that is set further down.
    EmptyOutputs();
    const double integrals[6] = {I.I1, I.I2, I.I3, I.I4x, I.I4z, I.I5};
    for (int k = 0; k < 6; ++k) ShowOutput(k, integrals[k]);
    ModesNote->SetVisible(I.Modes);
    TRadiationData d;
    // The status of the integrals is carried into d, so the one test below covers a failure in
    // either stage. The integrals stay on display in both cases.
    d.Status = status;
    if (status == RadiationDone) SynchrotronRadiationData(RadiationInputFromBeam(I), d);
    if (d.Status != RadiationDone) {
        MessageBox(RadiationStatusMessage(d.Status), "IMPORTANT  INFORMATION", MB_OK | MB_ICONINFORMATION);
        return;
    }
    const double values[12] = {d.Jx, d.Jz, d.Js, d.Tx, d.Tz, d.Ts, d.U0, d.DampingX, d.DampingZ, d.EnergySpread,
                               d.Ex, d.Ez};
    // The offset 6 skips the integrals: values[0], Jx, goes to row 6 and values[6], U0, to row 12.
    for (int k = 0; k < 12; ++k) ShowOutput(6 + k, values[k]);
}

void TSRI_Dlg::ShowOutput(int k, double v) {
    ShowNumber(Outputs[k], v, StrFixedOrExponent(v, 12, Rows[k].Decimals));
}

void TSRI_Dlg::DialogStrings() {
    Block.Clear();
    Block.Add("SYNCHROTRON RADIATION DATA");
    Block.Add("Current beam ion is a  " + StaticText1->Caption());
    Block.Add("Av. K.E. per nucleon [GeV/n] =" + StrFixed(KinEnergy[1], 15, 8));
    Block.Add("Av. mom. per nucleon [GeV/c/n] =" + StrFixed(Momentum[1], 15, 8));
    // Copies the boxes as they stand, so rows not yet computed go out as "empty".
    for (int k = 0; k < 18; ++k) Block.Add(std::string(Rows[k].Caption) + " " + Outputs[k]->Text());
    if (ModesNote->Visible()) Block.Add(ModesNoteText);
    Block.Add("");
}

void TSRI_Dlg::OnClick_CopyToClipboard(TObject*) {
    DialogStrings();
    CopyBlockToClipboard(Block);
}

void TSRI_Dlg::OnClick_CopyToNotebook(TObject*) {
    DialogStrings();
    CopyBlockToNotebook(Block);
}

int ExecSRI_Dlg(TComponent* ringWindow) {
    // Taken before the form exists, since accepting an energy or changing the ion alters the
    // global beam state.
    const TBeamSnapshot saved = SaveBeamState();
    int result = mrCancel;
    try {
        auto dialog = MakeForm<TSRI_Dlg>(ringWindow);
        // Must be set before ShowModal, because the ion button passes it on to the particle
        // dialog.
        dialog->RingWindow = ringWindow;
        result = dialog->ShowModal();
    } catch (...) {
        // An exception must not leave the trial ion and energy behind, so the state is restored
        // before it is passed on.
        RestoreBeamState(saved);
        throw;
    }
    RestoreBeamState(saved);
    return result;
}

}  // namespace latticor
