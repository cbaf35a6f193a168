// The multiple-scattering angle aid.
#include "aidsui/Highland.h"

#include <algorithm>
#include <optional>

#include "aids/HighlandAngle.h"
#include "aidsui/AidBlocks.h"
#include "core/NumberText.h"
#include "core/ShellServices.h"
#include "platform/FormBuilder.h"
#include "shell/InputCheck.h"

namespace latticor {

// Asks for a scatterer and an incident ion and hands back the RMS projected scattering angle in
// radians. Showing the form fills the ion fields from CurrentHighlandIon, and a click in the
// material list overwrites density and radiation length, which stay editable. Calculate reads the
// seven fields and either reports one faulty field and keeps the form open, or stores the angle in
// ScatteringAngle. ExecHighland_Dlg passes that member to the caller only when the form closes
// with mrOk.
THighland_Dlg::THighland_Dlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "Highland_Dlg", "RMS projected scattering angle", 566, 412);
    b.Colour(clSilver).Font("Times New Roman", 13, fsBold);
    Image1 = b.PaintBox("Image1", {8, 8, 550, 64}).OnPaint([this](TObject* s) { OnPaint_Image1(s); });
    RadioGroup1 = b.RadioGroup("RadioGroup1", "MATERIAL :", {8, 80, 110, 284},
                               {"Pb", "Au", "W", "Cu", "Fe", "Al", "C", "Be", "Air", "Lucite", "Water", "To be defined"})
                      .OnClick(this, &THighland_Dlg::OnClick_RG1);
    GroupBox1 = b.GroupBox("GroupBox1", "SCATTERER :  (Pre-set-values can be edited)", {126, 80, 432, 146});
    auto g1 = b.Inside(GroupBox1);
    g1.Label("Label1", "Thickness of scatterer (L) [m] =", {8, 24, 290, 18});
    Edit1 = g1.Edit("Edit1", {300, 20, 124, 24});
    g1.Label("Label2", "Density of scatterer [g/cm^3] =", {8, 54, 290, 18});
    Edit2 = g1.Edit("Edit2", {300, 50, 124, 24});
    g1.Label("Label3", "Radiation length (Lr) of material of scatterer [g/cm^2] =", {8, 84, 290, 30});
    Edit3 = g1.Edit("Edit3", {300, 84, 124, 24});
    g1.Label("Label4", "(Note L is in [m], BUT Lr is in [g/cm^2] and density is in [g/cm^3])", {8, 118, 416, 18})
        .FontColor(TColor(0x000080));
    GroupBox2 = b.GroupBox("GroupBox2", "INCIDENT ION : (Default is current ion)", {126, 232, 432, 132});
    auto g2 = b.Inside(GroupBox2);
    g2.Label("Label5", "Charge number (Z inc) =", {8, 24, 290, 18});
    Edit4 = g2.Edit("Edit4", {300, 20, 124, 24});
    g2.Label("Label6", "Mass number (A) =", {8, 52, 290, 18});
    Edit5 = g2.Edit("Edit5", {300, 48, 124, 24});
    g2.Label("Label7", "Momentum per nucleon [GeV/c/u] =", {8, 80, 290, 18});
    Edit6 = g2.Edit("Edit6", {300, 76, 124, 24});
    g2.Label("Label8", "Relativistic beta (v/c) =", {8, 108, 290, 18});
    Edit7 = g2.Edit("Edit7", {300, 104, 124, 24});
    Calc_Btn = b.Button("Calc_Btn", "Calculate ", {150, 374, 110, 30}, mrOk)
                   .Default()
                   .OnClick(this, &THighland_Dlg::OnClick_Calc);
    CancelBtn = b.Button("CancelBtn", "Cancel", {300, 374, 110, 30}, mrCancel).Cancel();
    OnShow = [this](TObject* s) { OnShow_Highland(s); };
}

void THighland_Dlg::OnPaint_Image1(TObject*) {
    TCanvas& c = Image1->Canvas();
    c.Brush().SetColor(clWhite);
    c.FillRect(TRect{0, 0, Image1->Width(), Image1->Height()});
    c.Font().SetName("Times New Roman");
    c.Font().SetHeight(16);
    c.Font().SetColor(clBlack);
    // These lines are only drawn text; the number comes from HighlandAngle, so a change of formula
    // there has to be repeated here.
    c.TextOut(10, 8, "theta0 = (0.0141 |Z inc| / (p beta)) sqrt(L/Lr) (1 + log10(L/Lr)/9)   [radian]");
    // The factor 0.01 turns cm into m: 6 g/cm^2 at 12 g/cm^3 is 0.5 cm, hence Lr = 0.005 m.
    c.TextOut(10, 34, "p = A x momentum per nucleon [GeV/c],  Lr = 0.01 x radiation length / density [m]");
}

void THighland_Dlg::OnShow_Highland(TObject*) {
    // Index 11 is the last item, "To be defined". It is selected before the texts below are set,
    // so those texts are what stays in the two material fields.
    RadioGroup1->SetItemIndex(11);
    Edit1->SetText("0.0001");
    // Neither this text nor the next is a number, so Calculate cannot succeed until a material is
    // clicked or values are typed.
    Edit2->SetText("**Click box on left**");
    Edit3->SetText("***or enter values**");
    const THighlandIon ion = CurrentHighlandIon();
    Edit4->SetText(StrInt(ion.Charge));
    Edit5->SetText(StrInt(ion.MassNumber));
    Edit6->ShowValue(ion.MomentumPerNucleon, StrFixed(ion.MomentumPerNucleon, 12, 10));
    Edit7->ShowValue(ion.Beta, StrFixed(ion.Beta, 12, 10));
}

void THighland_Dlg::OnClick_RG1(TObject*) {
    const int k = RadioGroup1->ItemIndex();
    // An index without a table entry, -1 included, leaves density and radiation length as they
    // are.
    if (k < 0 || k >= int(HighlandMaterials.size())) return;
    Edit2->SetText(HighlandMaterials[k].Density);
    Edit3->SetText(HighlandMaterials[k].RadiationLength);
}

void THighland_Dlg::OnClick_Calc(TObject*) {
    // The order fixes the field numbers: fields[k] is field k + 1, the numbering shared by
    // unreadable and fault.Field.
    TEdit* fields[7] = {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7};
    // Unreadable fields stand in with a value the checks accept, so that the first fault in field order wins.
    THighlandInput in{1, 1, 1, 1, 1, 1, 1};
    // 8 lies past the last field and means that all seven were readable.
    int unreadable = 8;
    double* reals[7] = {&in.Thickness, &in.Density, &in.RadiationLength, nullptr, nullptr, &in.MomentumPerNucleon,
                        &in.Beta};
    // Running from the last field to the first leaves the lowest unreadable number in unreadable.
    for (int k = 6; k >= 0; --k) {
        const std::string text = Trim(fields[k]->Text());
        int pos = 0;
        bool ok;
        if (reals[k]) {
            // A number from ShownValue is taken without parsing the text, which for momentum and
            // beta has just ten decimals.
            double v = fields[k]->ShownValue().value_or(0);
            ok = fields[k]->ShownValue() || (!text.empty() && ValDouble(text, v, pos) && pos == 0);
            if (ok) *reals[k] = v;
        } else {
            long long v = 0;
            ok = !text.empty() && ValInt(text, v, pos) && pos == 0;
            if (ok) (k == 3 ? in.Charge : in.MassNumber) = v;
        }
        if (!ok) unreadable = k + 1;
    }
    const TAidFault fault = CheckHighlandValues(in);
    // With fields 2 and 3 unreadable and a fault in field 4, unreadable is 2 and 2 <= 4, so field
    // 2 is reported first.
    if (unreadable < 8 && (!fault || unreadable <= fault.Field)) {
        ShowUnreadableField("PLEASE RE-EDIT", unreadable == 4 || unreadable == 5 ? CodeBadInteger : CodeBadValue,
                            fields[unreadable - 1]);
        FocusAndSelect(fields[unreadable - 1]);
        // Calc_Btn carries mrOk, so without this reset the form would close with no angle
        // computed.
        SetModalResult(mrNone);
        return;
    }
    if (fault) {
        ShowAidFault(fault, fields[fault.Field - 1]);
        SetModalResult(mrNone);
        return;
    }
    // Reached only with seven readable values that passed the check; the button's mrOk then stands
    // and closes the form.
    ScatteringAngle = HighlandAngle(in);
}

void ExecHighland_Dlg(TComponent* owner, int& result, double& angle) {
    auto dialog = MakeForm<THighland_Dlg>(owner);
    dialog->ScatteringAngle = angle;
    result = dialog->ShowModal();
    if (result == mrOk) angle = dialog->ScatteringAngle;
}

}  // namespace latticor
