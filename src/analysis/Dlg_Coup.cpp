// The coupling and resonance dialogs.
#include "analysis/Dlg_Coup.h"

#include <cmath>
#include <cstdlib>

#include "core/Globals.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "optics/Coupling.h"
#include "platform/FormBuilder.h"
#include "platform/MessageBox.h"
#include "shell/InputCheck.h"

namespace latticor {

namespace {

// Two modal dialogs take the choice of a resonance and compute it before they close. In both, the
// create handler sets the starting state, the mode handler enables the harmonic's edit box only
// for a single resonance, and the OK handler reads and checks the input, stores it in the form's
// fields and calls the optics routines. A status of 3 from these becomes modal result 3 after a
// message. The Exec functions copy the fields to the caller only for result 1, so on any other
// result the caller's choices stay as they were.
constexpr const char* OtherMemberText =
    "Edit constant if you wish to calculate another member of the same family. ";

// The nearest integer, a tie going to the even one.
int NearestHarmonic(double q) { return static_cast<int>(std::nearbyint(q)); }

}  // namespace

TDlg_LinCoup::TDlg_LinCoup(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "Dlg_LinCoup", "2ND ORDER DIFFERENCE AND SUM COUPLING RESONANCES", 700, 452);
    b.Font("Times New Roman", -13);
    // Builds one resonance family; the control pointers come in by reference so that the form's
    // members are set. The first label number decides the names: 3 gives Label1, GroupBox1 and
    // Label3 to Label6, while 7 gives Label2, GroupBox2 and Label7 to Label10. Each family has its
    // own group box, so its pair of modes is chosen independently of the other pair.
    auto family = [&](int top, const char* title, TLabel*& head, TGroupBox*& group, const char* nearest,
                      TLabel*& nearestLabel, TRadioButton*& single, TLabel*& equation, const char* equationText,
                      TEdit*& edit, TLabel*& other, TRadioButton*& summed, TLabel*& note, const char* noteText,
                      int firstLabel, int firstButton, int editNo) {
        const std::string n = std::to_string(firstLabel);
        head = b.Label("Label" + std::to_string(firstLabel == 3 ? 1 : 2), title, {12, top, 300, 18}).FontStyle({fsBold});
        group = b.GroupBox(firstLabel == 3 ? "GroupBox1" : "GroupBox2", "CHOOSE MODE:", {8, top + 20, 684, 180});
        auto g = b.Inside(group);
        nearestLabel = g.Label("Label" + n, nearest, {12, 22, 320, 18});
        single = g.RadioButton("RadioButton" + std::to_string(firstButton), "'Single' resonance mode", {12, 46, 200, 20})
                     .OnClick(this, &TDlg_LinCoup::OnClick_Mode);
        equation = g.Label("Label" + std::to_string(firstLabel + 1), equationText, {230, 48, 80, 18});
        edit = g.Edit("Edit" + std::to_string(editNo), {312, 44, 70, 24}).Color(TColor(0xFFFFDD));
        other = g.Label("Label" + std::to_string(firstLabel + 2), OtherMemberText, {230, 74, 440, 36}).WordWrap(true);
        summed = g.RadioButton("RadioButton" + std::to_string(firstButton + 1), "'Summed' resonance mode",
                               {12, 114, 200, 20})
                     .OnClick(this, &TDlg_LinCoup::OnClick_Mode);
        note = g.Label("Label" + std::to_string(firstLabel + 3), noteText, {230, 116, 440, 54}).WordWrap(true);
    };
    family(8, "DIFFERENCE  RESONANCES", Label1, GroupBox1, "The nearest difference coupling resonance is :", Label3,
           RadioButton1, Label4, "Qx - Qz = ", Edit1, Label5, RadioButton2, Label6,
           "In this mode, all azimuthal harmonics from plus infinity to minus infinity are summed for the 2nd order "
           "difference family. ",
           3, 1, 1);
    family(212, "SUM  RESONANCES", Label2, GroupBox2, "The nearest sum coupling resonance is :", Label7, RadioButton3,
           Label8, "Qx + Qz = ", Edit2, Label9, RadioButton4, Label10,
           "In this mode, all azimuthal harmonics from plus infinity to minus infinity are summed for the 2nd order "
           "sum family. ",
           7, 3, 2);
    // OK carries no modal result of its own, unlike Cancel. The handler sets one only when it has
    // finished, so that rejected input leaves the dialog open.
    OKBtn = b.Button("OKBtn", "OK", {520, 418, 80, 28}).Default().OnClick(this, &TDlg_LinCoup::OnClick_OK);
    CancelBtn = b.Button("CancelBtn", "Cancel", {610, 418, 80, 28}, mrCancel).Cancel();
    OnCreate = [this](TObject* s) { OnCreate_Dlg(s); };
}

void TDlg_LinCoup::OnCreate_Dlg(TObject*) {
    SetPosition(poDesigned);
    SetTop(GraphUnit200 - 2 * GraphUnit4);
    SetLeft(GraphUnit200 + GraphUnit100 - 2 * GraphUnit4);
    RadioButton1->SetChecked(true);
    RadioButton3->SetChecked(true);
    // The tunes must be set before the dialog is created. With TuneX = 6.2 and TuneZ = 5.4 the
    // difference 0.8 gives harmonic 1 and the sum 11.6 gives 12. These values also remain in use
    // for a family that is later switched to summed mode.
    DiffHarmonic = NearestHarmonic(TuneX - TuneZ);
    SumHarmonic = NearestHarmonic(TuneX + TuneZ);
    Edit1->SetText(StrInt(DiffHarmonic, 5));
    Edit2->SetText(StrInt(SumHarmonic, 5));
    // Called directly so that the enabled states match the buttons from the start, whether or not
    // SetChecked runs the click handler.
    OnClick_Mode(this);
}

// All four radio buttons and the create handler share this method. It works from the checked
// states and ignores the sender, so it can be called at any time.
void TDlg_LinCoup::OnClick_Mode(TObject*) {
    Edit1->SetEnabled(RadioButton1->Checked());
    Label4->SetEnabled(RadioButton1->Checked());
    Edit2->SetEnabled(RadioButton3->Checked());
    Label8->SetEnabled(RadioButton3->Checked());
}

// The input goes into locals first and reaches the fields only after every check has passed. A
// rejected entry therefore changes no choice and sets no modal result.
void TDlg_LinCoup::OnClick_OK(TObject*) {
    TInputCheck in(*this);
    const bool diffSingle = RadioButton1->Checked(), sumSingle = RadioButton3->Checked();
    // In summed mode the edit box is disabled and its text is not read, so leftover text there
    // cannot block OK; the harmonic already stored is kept.
    const int pDiff = diffSingle ? in.Integer(Edit1).Value() : DiffHarmonic;
    const int pSum = sumSingle ? in.Integer(Edit2).Value() : SumHarmonic;
    if (!in.Passed()) return;
    DiffHarmonic = pDiff;
    DiffSummed = !diffSingle;
    SumHarmonic = pSum;
    SumSummed = !sumSingle;
    MultiTurn = false;
    const int end = UnitCount + 1;
    // Shared by both passes. Returning its void result leaves the handler at once, so the mrOk at
    // the end cannot replace the 3.
    auto nothingFound = [this] {
        MessageBox("No skew quadrupole or solenoid excitation has been found in this lattice.", "NO ACTION",
                   MB_OK | MB_ICONINFORMATION);
        SetModalResult(3);
    };
    int status = 1;
    // The first pass fills both families in the difference family's mode.
    if (DiffSummed) LinearCouplingModes(status, 1, end, true, true);
    LinearCoupling(status, DiffHarmonic, SumHarmonic, 1, end, true, true);
    // Tested before the second pass, so a lattice without a coupling source gives one message and
    // no further computing.
    if (status == 3) return nothingFound();
    // The sum family in a mode of its own takes a second pass.
    if (SumSummed != DiffSummed) {
        // With a single difference and a summed sum resonance, the first pass runs LinearCoupling
        // alone and this one runs LinearCouplingModes before it. In the reverse case the modes are
        // computed in the first pass only. When both families use the same mode, this block is
        // skipped. The changed flag, false instead of true, leaves the difference family's results
        // from the first pass alone.
        if (SumSummed) LinearCouplingModes(status, 1, end, false, true);
        LinearCoupling(status, DiffHarmonic, SumHarmonic, 1, end, false, true);
        if (status == 3) return nothingFound();
    }
    SetModalResult(mrOk);
}

// The modal result is always returned, but the four choices are written only after a completed
// computation.
void ExecDlg_LinCoup(TComponent* window, int& modalResult, int& pDiff, int& pSum, bool& diffSummed, bool& sumSummed) {
    auto dialog = MakeForm<TDlg_LinCoup>(window);
    modalResult = dialog->ShowModal();
    if (modalResult != 1) return;
    pDiff = dialog->DiffHarmonic;
    pSum = dialog->SumHarmonic;
    diffSummed = dialog->DiffSummed;
    sumSummed = dialog->SumSummed;
}

// The labels and notes only tell the user the permitted values; the limits themselves are enforced
// in OnClick_OK.
TNonLinResDlg::TNonLinResDlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "NonLinResDlg", "SPECIFY NON-LINEAR RESONANCE", 640, 392);
    b.Font("Times New Roman", -13);
    Label1 = b.Label("Label1", "nx.Qx + nz.Qz = p", {12, 10, 200, 20}).FontStyle({fsBold});
    Label2 = b.Label("Label2", "[ where,   nx = 0, 1, 2, 3, 4, 5 ", {220, 10, 300, 18});
    Label3 = b.Label("Label3", "nz = 0, +/-1, +/-2, +/-3, +/-4, +/-5 ]", {290, 30, 300, 18});
    GroupBox1 = b.GroupBox("GroupBox1", "SPECIFY RESONANCE :", {8, 54, 236, 120});
    auto g1 = b.Inside(GroupBox1);
    Label4 = g1.Label("Label4", "nx =", {12, 26, 40, 18});
    Edit1 = g1.Edit("Edit1", {60, 22, 70, 24}).Color(TColor(0xFFFFDD));
    Label5 = g1.Label("Label5", "nz = ", {12, 58, 40, 18});
    Edit2 = g1.Edit("Edit2", {60, 54, 70, 24}).Color(TColor(0xFFFFDD));
    Label6 = g1.Label("Label6", "['nz' can be negative]", {12, 88, 210, 18});
    GroupBox2 = b.GroupBox("GroupBox2", "SPECIFY 'SINGLE' OR 'SUMMED' :", {252, 54, 380, 120});
    auto g2 = b.Inside(GroupBox2);
    RadioButton1 = g2.RadioButton("RadioButton1", "'Single' resonance harmonic", {12, 22, 200, 20})
                       .OnClick(this, &TNonLinResDlg::OnClick_Mode);
    Label7 = g2.Label("Label7", "p = ", {216, 24, 30, 18});
    Edit3 = g2.Edit("Edit3", {246, 20, 60, 24}).Color(TColor(0xFFFFDD));
    RadioButton2 = g2.RadioButton("RadioButton2", "'Summed' resonance family (i.e. all values of p summed)",
                                  {12, 64, 362, 20})
                       .OnClick(this, &TNonLinResDlg::OnClick_Mode);
    GroupBox3 = b.GroupBox("GroupBox3", "NOTES:", {8, 180, 624, 168});
    auto g3 = b.Inside(GroupBox3);
    const char* notes[] = {"|nx| + |nz| = 2  is driven by quadrupoles (skew/normal).",
                           "|nx| + |nz| = 3  is driven by sextupoles (skew/normal).",
                           "|nx| + |nz| = 4  is driven by octupoles (skew/normal).",
                           "|nx| + |nz| = 5  is driven by decapoles (skew/normal).",
                           "If nz is ODD driving lenses are SKEW.",
                           "If nz is EVEN driving lenses are NORMAL.",
                           "See HELP for the definition of driving terms."};
    // The notes become Label8 to Label14, following the seven labels kept as members. The bound 7
    // must match the length of the array, and the last note sits at 20 + 20 * 6 = 140 inside a box
    // 168 high.
    for (int k = 0; k < 7; ++k) g3.Label("Label" + std::to_string(8 + k), notes[k], {12, 20 + 20 * k, 600, 18});
    OKBtn = b.Button("OKBtn", "OK", {460, 358, 80, 28}).Default().OnClick(this, &TNonLinResDlg::OnClick_OK);
    CancelBtn = b.Button("CancelBtn", "Cancel", {550, 358, 80, 28}, mrCancel).Cancel();
    OnCreate = [this](TObject* s) { OnCreate_Dlg(s); };
}

void TNonLinResDlg::OnCreate_Dlg(TObject*) {
    SetPosition(poDesigned);
    SetTop(ScreenUnit200 - 2 * ScreenUnit4);
    SetLeft(ScreenUnit200 + ScreenUnit100 - 2 * ScreenUnit4);
    RadioButton1->SetChecked(true);
    // Unlike the linear dialog, this one proposes no resonance: the placeholder is not a number,
    // so the user has to enter the values.
    for (TEdit* e : {Edit1, Edit2, Edit3}) e->SetText("~ ~");
    OnClick_Mode(this);
}

void TNonLinResDlg::OnClick_Mode(TObject*) {
    Edit3->SetEnabled(RadioButton1->Checked());
    Label7->SetEnabled(RadioButton1->Checked());
}

void TNonLinResDlg::OnClick_OK(TObject*) {
    TInputCheck in(*this);
    // Only nz needs a sign, because reversing the signs of nx, nz and p together describes the
    // same resonance.
    const int nx = in.Integer(Edit1).NotNegative();
    const int nz = in.Integer(Edit2);
    // The limit applies to the sum of the magnitudes: nx = 3 with nz = -2 gives 5 and is accepted,
    // nx = 3 with nz = -3 gives 6 and is refused.
    in.Require(std::abs(nx) + std::abs(nz) <= 5, "Resonance order too big. Max. value of |nx|+|nz|=5", Edit1);
    in.Require(nx != 0 || nz != 0, "\"nx\" and \"nz\" cannot both be zero", Edit1);
    const bool summed = RadioButton2->Checked();
    // A summed family has no single p, so the box is not read and 0 is passed on and later
    // returned to the caller; that 0 has meaning only together with the summed flag.
    const int p = summed ? 0 : in.Integer(Edit3).Value();
    if (!in.Passed()) return;
    ResonanceNx = nx;
    ResonanceNz = nz;
    ResonanceP = p;
    ResonanceSummed = summed;
    int status = 1;
    NonLinearResonances(status, nx, nz, p, summed);
    if (status == 3) {
        MessageBox("The lattice has no elements that drive this resonance.", "NO ACTION", MB_OK | MB_ICONINFORMATION);
        SetModalResult(3);
        // Without this return the mrOk below would overwrite the 3, and the caller would take the
        // resonance as computed.
        return;
    }
    SetModalResult(mrOk);
}

void ExecNonLinResDlg(TComponent* window, int& modalResult, int& nx, int& nz, int& p, bool& summed) {
    auto dialog = MakeForm<TNonLinResDlg>(window);
    modalResult = dialog->ShowModal();
    if (modalResult != 1) return;
    nx = dialog->ResonanceNx;
    nz = dialog->ResonanceNz;
    p = dialog->ResonanceP;
    summed = dialog->ResonanceSummed;
}

}  // namespace latticor
