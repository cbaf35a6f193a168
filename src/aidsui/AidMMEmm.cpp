// The emittance-growth aid.
#include "aidsui/AidMMEmm.h"

#include "aids/MismatchEmittance.h"
#include "aidsui/Highland.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "platform/FormBuilder.h"
#include "shell/InputCheck.h"
#include "shell/NumberBoxes.h"

namespace latticor {

namespace {
// Stands in a result box with no current value: from creation on, and again as soon as an input
// behind that result is edited.
constexpr const char* NoResult = "***";
}

// Builds the form and wires its events. Edit1 to Edit3 hold the transfer-line data used by the
// calculations, Edit4 to Edit8 the data of the three mismatches, and each mismatch has its own
// result box.
TEmBlowUpDlg::TEmBlowUpDlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "EmBlowUpDlg", "EMITTANCE GROWTH FROM MISMATCHES...", 658, 483);
    b.Colour(clSilver);
    Label100 = b.Label("Label100",
                       "Use to calculate emittance growth due to filamentation following one or more mismatchs when "
                       "injecting into a ring.  Calculate horizontal and vertical planes separately.",
                       {8, 6, 642, 32});
    GroupBox1 = b.GroupBox("GroupBox1", "", {8, 40, 642, 390});
    auto g = b.Inside(GroupBox1);
    // The last argument picks the change handler: true for transfer-line data, whose edit blanks
    // all three results, false for mismatch data, whose edit blanks only the result of its own
    // section.
    auto edit = [&](const char* name, const char* caption, int top, bool line) {
        g.Label(std::string("Lbl") + name, caption, {8, top + 3, 330, 18});
        auto e = g.Edit(name, {340, top, 100, 24}).Color(TColor(0xFFFFDD));
        if (line) e.OnChange([this](TObject* s) { OnChange_Click(s); });
        else e.OnChange([this](TObject* s) { OnChange2_Click(s); });
        return e.Get();
    };
    auto result = [&](const char* name, int top) {
        g.Label(std::string("Arrow") + name, "=>", {452, top + 3, 20, 18}).FontColor(clRed);
        auto t = g.StaticText(name, NoResult, {470, top, 92, 24}).Color(TColor(0xCCFFFF)).Border(sbsSunken);
        g.Label(std::string("Unit") + name, "[pi mm mrad]", {564, top + 3, 76, 18});
        return t.Get();
    };
    g.Label("Lbl0", "TRANSFER LINE DATA :", {8, 10, 300, 18}).FontStyle(fsBold);
    g.Label("LblRes", "GEOM. 1-SIGMA EMIT. AFTER FILAMENTATION :", {400, 10, 240, 32}).FontStyle(fsBold);
    Edit1 = edit("Edit1", "Beta function at end of transfer line [m] =", 32, true);
    Edit2 = edit("Edit2", "Alpha function at end of transfer line =", 60, true);
    Edit3 = edit("Edit3", "Geom. 1-sigma emittance in transfer line [pi mm mrad] =", 88, true);
    g.Label("Lbl9", "Each of the three types of mismatch are presented as separate calculations.", {8, 116, 620, 18});
    g.Label("Lbl10", "1.  BETATRON MISMATCH :", {8, 140, 300, 18}).FontStyle(fsBold);
    Edit4 = edit("Edit4", "Matched beta function at same point in ring [m] =", 162, false);
    Edit5 = edit("Edit5", "Matched alpha function at same point in ring =", 190, false);
    StaticText1 = result("StaticText1", 176);
    g.Label("Lbl11", "2.  POSITION AND ANGLE MISMATCH :", {8, 220, 300, 18}).FontStyle(fsBold);
    Edit6 = edit("Edit6", "Position error w.r.t. central orbit [m] =", 242, false);
    Edit7 = edit("Edit7", "Angle error w.r.t. central orbit [rad] =", 270, false);
    StaticText2 = result("StaticText2", 256);
    g.Label("Lbl12", "3.  THIN-WINDOW MISMATCH :", {8, 300, 300, 18}).FontStyle(fsBold);
    Edit8 = edit("Edit8", "RMS projected scattering angle [rad] =", 322, false);
    StaticText3 = result("StaticText3", 322);
    Button1 = g.Button("Button1", "Aid for RMS proj. scat. angle", {340, 352, 200, 28})
                  .OnClick(this, &TEmBlowUpDlg::OnClick_Btn1);
    b.Label("Note1", "In the case of scattering, it may be possible to rematch the line downstream to limit the "
                     "emittance growth. ", {8, 434, 470, 30});
    b.Label("Note2", "For thick scatterers (>5 mm),  introduce a scatterer into the lattice and calculate normally.",
            {8, 462, 470, 18});
    // As the default button it also answers Enter, so values can be typed and recalculated from
    // the keyboard.
    CalcMisM1 = b.Button("CalcMisM1", "(Re)-calculate", {486, 444, 80, 30})
                    .Default()
                    .OnClick(this, &TEmBlowUpDlg::Calculate_Click);
    // Closing needs no confirmation step: nothing is stored by this form, so "Finished" and Esc
    // both end it with mrCancel.
    CancelBtn = b.Button("CancelBtn", "Finished", {572, 444, 78, 30}, mrCancel).Cancel();
    OnCreate = [this](TObject* s) { OnCreate_EmBlowUp(s); };
    OnShow = [this](TObject* s) { OnShow_EmBlowUp(s); };
}

void TEmBlowUpDlg::OnCreate_EmBlowUp(TObject*) {
    for (TStaticText* t : {StaticText1, StaticText2, StaticText3}) t->SetCaption(NoResult);
    SetLeft(ScreenUnit200 + ScreenUnit100 - 2 * ScreenUnit4);
    SetTop(0);
}

// Empty fields matter here, because Calculate_Click skips a mismatch whose fields are all empty.
void TEmBlowUpDlg::OnShow_EmBlowUp(TObject*) {
    for (TEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8}) e->SetText("");
}

void TEmBlowUpDlg::OnChange_Click(TObject*) {
    for (TStaticText* t : {StaticText1, StaticText2, StaticText3}) t->SetCaption(NoResult);
}

// Finds the section by comparing the sender with the edit boxes, so a new mismatch field must be
// added here too or its old result would stay on show.
void TEmBlowUpDlg::OnChange2_Click(TObject* sender) {
    if (sender == Edit4 || sender == Edit5) StaticText1->SetCaption(NoResult);
    else if (sender == Edit6 || sender == Edit7) StaticText2->SetCaption(NoResult);
    else if (sender == Edit8) StaticText3->SetCaption(NoResult);
}

// Reads the transfer-line data first, as every section needs the emittance and beta, then works
// through the three mismatches independently. A failed check ends the whole run: results of
// earlier sections stay on show and later sections are not calculated.
void TEmBlowUpDlg::Calculate_Click(TObject*) {
    TInputCheck in(*this);
    const double betaL = in.Expression(Edit1).Positive();
    const double alphaL = in.Expression(Edit2);
    const double eps = in.Expression(Edit3).Emittance();
    if (!in.Passed()) return;
    auto filled = [](TEdit* e) { return !e->Text().empty(); };
    // One filled field is enough to request the section, and both are then read. With Edit4 filled
    // and Edit5 empty, the empty alpha still goes through the input check instead of the section
    // being passed over.
    if (filled(Edit4) || filled(Edit5)) {
        const double betaR = in.Expression(Edit4).Positive();
        const double alphaR = in.Expression(Edit5);
        if (!in.Passed()) return;
        const double e = BetatronMismatchEmittance(eps, betaL, alphaL, betaR, alphaR);
        ShowNumber(StaticText1, e, StrFixedFit(e, 12, 8));
    }
    if (filled(Edit6) || filled(Edit7)) {
        const double dx = in.Expression(Edit6);
        const double dxp = in.Expression(Edit7);
        if (!in.Passed()) return;
        // The fields are in m and rad but the emittance is in pi mm mrad, so both errors are
        // scaled to mm and mrad: 0.002 m goes in as 2.
        const double e = PositionMismatchEmittance(eps, betaL, alphaL, 1000 * dx, 1000 * dxp);
        ShowNumber(StaticText2, e, StrFixedFit(e, 12, 8));
    }
    if (filled(Edit8)) {
        const double theta = in.Expression(Edit8).NotNegative();
        if (!in.Passed()) return;
        // Scaled from rad to mrad as above, so 0.0005 rad goes in as 0.5.
        const double e = WindowMismatchEmittance(eps, betaL, 1000 * theta);
        ShowNumber(StaticText3, e, StrFixedFit(e, 12, 8));
    }
}

// Fetches the scattering angle from the Highland dialog. With any result other than mrOk, Edit8
// and its result stay untouched.
void TEmBlowUpDlg::OnClick_Btn1(TObject*) {
    int result = 0;
    double angle = 0;
    ExecHighland_Dlg(OwnerWindow, result, angle);
    if (result != mrOk) return;
    Edit8->ShowValue(angle, StrFixed(angle, 12, 8));
    // The angle has just been replaced, so the emittance worked out from the former one no longer
    // belongs to it; the user has to calculate again.
    StaticText3->SetCaption(NoResult);
}

int ExecEmBlowUpDlg(TComponent* owner) {
    auto dialog = MakeForm<TEmBlowUpDlg>(owner);
    // Must be set before ShowModal, since OnClick_Btn1 hands it on as the owner of the Highland
    // dialog.
    dialog->OwnerWindow = owner;
    return dialog->ShowModal();
}

}  // namespace latticor
