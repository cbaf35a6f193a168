// The RF cavity performance aid.
#include "aidsui/AidRFCav.h"

#include "core/Globals.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "core/ShellServices.h"
#include "platform/FormBuilder.h"
#include "platform/MessageBox.h"
#include "aidsui/AidBlocks.h"
#include "shell/NumberBoxes.h"
#include "shell/InputCheck.h"

namespace latticor {

namespace {
// TColor keeps its bytes in the order blue, green, red: 0xFFFFDD has full blue and green with less
// red, 0xCCFFFF full green and red with less blue.
constexpr TColor PaleCyan = TColor(0xFFFFDD), PaleYellow = TColor(0xCCFFFF);
constexpr const char* NoCavity = "NO RF CAVITY IN LATTICE";
// Column heads handed to ResetAid when the form is created.
const std::vector<std::string> CavityHeads = {"Step",  "Dist. [m]", "ps [MeV/c]", "Ts [MeV]",     "thi [rad]",  "beta",
                                              "gamma", "beta.gamma", "Es [MV/m]", "kxL,kzL [m-1]", "kpsL [m-1]"};
}  // namespace

// Lays out the form on top of TRFAidBase, whose helpers build the entry area, the command row and
// the graph area. Picking a cavity in the list fills the fields, and Compute then works from the
// fields together with the gap length and harmonics kept from that pick.
TCavityPerf::TCavityPerf(TComponent* owner) : TRFAidBase(owner, true) {
    TFormBuilder b(*this, "CavityPerf", "RF  CAVITY  PERFORMANCE", 840, 707);
    b.Colour(clSilver).Font("Times New Roman", 13);
    b.At(ScreenUnit200 + ScreenUnit25, ScreenUnit50);
    auto g2 = BuildEntryArea(b, "1. SELECT RF CAVITY :", "Index____Cavity name", "2.  EDIT CAVITY DATA :", 206);
    auto onChange = [this](TObject* s) { OnChange_Edit(s); };
    const char* labels[4] = {"RF phase at ENTRY [rad] =", "Peak voltage [kV] =", "Frequency [MHz] =",
                             "No. of integr. steps ="};
    TEdit** edits[4] = {&Edit2, &Edit3, &Edit4, &Edit5};
    // Row k holds Edit(k+2), 22 pixels below the one before: Edit2 at 112, Edit5 at 178. Edit5
    // alone keeps the default colour, as it takes a plain integer and no expression.
    for (int k = 0; k < 4; ++k) {
        g2.Label(std::string("LabelE") + std::to_string(k + 2), labels[k], {8, 112 + 22 * k + 3, 190, 18});
        *edits[k] = g2.Edit("Edit" + std::to_string(k + 2), {200, 112 + 22 * k, 148, 22}).OnChange(onChange);
        if (k < 3) (*edits[k])->SetColor(PaleCyan);
    }
    // Limits typing to three characters, so at most 999 steps can be entered by hand.
    Edit5->SetMaxLength(3);
    auto g3 = b.Inside(b.GroupBox("GroupBox3", "3.  OTHER CAVITY DATA :", {8, 344, 356, 110}));
    Label10 = g3.Label("Label10", "", {8, 18, 340, 16}).Color(PaleYellow);
    Label9 = g3.Label("Label9", "", {8, 36, 340, 16}).Color(PaleYellow);
    Label8 = g3.Label("Label8", "", {8, 54, 340, 32}).Color(PaleYellow);
    g3.Label("Label11", "To edit this data go to the Edit Window", {8, 88, 340, 16});
    BuildCommandRow(b);

    BuildGraphArea(b, 372, 8, {8, 496, 824, 176}, 678);
    auto g4 = b.Inside(b.GroupBox("GroupBox4", "OTHER RESULTS :", {372, 368, 460, 122}));
    auto result = [&](const char* name, const char* caption, int row, const char* rest = nullptr) {
        return ResultRow(g4, name, caption, 16 + 17 * row, 16, rest);
    };
    StaticText5 = result("StaticText5", "Transit time factor, T =", 0);
    StaticText11 = result("StaticText11", "Transit angle [rad] =", 1);
    StaticText7 = result("StaticText7", "Optimum RF phase at entry to cavity for max. energy gain [rad] =", 2);
    StaticText6 = result("StaticText6", "Energy gain at optimum phase [MeV] =", 3);
    StaticText10 = result("StaticText10", "bl", 4, ", wavelength for synchronism [m] =");
    StaticText4 = result("StaticText4", "l", 5, ", free-space wavelength [m] =");
    OnCreate = [this](TObject* s) { OnCreate_CavityPerf(s); };
    OnShow = [this](TObject* s) { OnShow_CavityPerf(s); };
}

// Puts the form in its empty state. CavityPresent keeps what ResetAid reports, and OnClick_Compute
// refuses to run without it. filling_ brackets the writes that come from the program and not from
// the user.
void TCavityPerf::OnCreate_CavityPerf(TObject*) {
    filling_ = true;
    StepCount = 12;
    CavityPresent = ResetAid(CavityHeads, NoCavity);
    for (TEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5}) e->SetText("~ ~");
    for (TStaticText* t : {StaticText4, StaticText5, StaticText6, StaticText7, StaticText10, StaticText11})
        t->SetCaption("~ ~");
    RadioGroup1->OnClick = [this](TObject* s) { OnClick_RadioGroup1(s); };
    filling_ = false;
}

// The ion name is read on showing, not while building, so the label gives the ion set at that
// moment.
void TCavityPerf::OnShow_CavityPerf(TObject*) { Label9->SetCaption("Beam ion = " + std::string(IonName.view())); }

void TCavityPerf::ClearResults() {
    ClearGraphResults();
    for (TStaticText* t : {StaticText4, StaticText5, StaticText6, StaticText7, StaticText10, StaticText11})
        t->SetCaption("~ ~");
}

// Loads the picked cavity into the fields and members. A return of 0 from PickedUnit leaves the
// former selection as it was.
void TCavityPerf::OnMouseUp_ListBox1(TObject*, TMouseButton button, TShiftState, int, int) {
    const int n = PickedUnit(button, NoCavity,
                             "It is necessary to have a cavity in the lattice in order \r\nto have the basic physical data.");
    if (n == 0) return;
    pickedPosition_ = n;
    // The flag is true unless the second radio item is chosen. OnClick_Compute uses the same test,
    // so the entry value is written and read back as the same quantity.
    const TCavitySelection sel = SelectCavity(n, RadioGroup1->ItemIndex() != 1);
    filling_ = true;
    EntryUnit = sel.EntryUnit;
    CavitySet = sel.CavitySet;
    GapLength = sel.GapLength;
    StepCount = sel.Steps;
    Harmonics = sel.Harmonics;
    ShowNumber(Label10, GapLength, RFFitted(GapLength, 12, 6), "Effective gap length [m] = ");
    // Shown in units a thousand times smaller than those of the selection: 0.1 appears as 100, and
    // OnClick_Compute multiplies by 0.001 to get 0.1 back.
    const double entry = 1000 * sel.EntryValue;
    Edit1->ShowValue(entry, RFFitted(entry, 14, 6));
    Edit2->ShowValue(sel.EntryPhase, RFFitted(sel.EntryPhase, 12, 6));
    PeakVoltage = sel.PeakVoltage;
    Edit3->ShowValue(PeakVoltage, RFFitted(PeakVoltage, 12, 6));
    std::string h = "Cavity harmonics:  ";
    // Harmonics are counted from 1 to 12; element 0 is not shown.
    for (int k = 1; k <= 12; ++k) h += (k > 1 ? "; " : "") + FloatToStr(sel.Harmonics[k]);
    Label8->SetCaption(h);
    Frequency = sel.Frequency;
    Edit4->ShowValue(Frequency, RFFitted(Frequency, 12, 6));
    Edit5->SetText(StrInt(StepCount));
    filling_ = false;
}

// Converts the entry value in place when the radio choice changes, so the number in Edit1 keeps
// matching the chosen quantity.
void TCavityPerf::OnClick_RadioGroup1(TObject*) {
    ConvertEntryField(Edit1, RadioGroup1->ItemIndex(), 15, 8);
}

// Needs a cavity in the lattice and a pick from the list, because gap length and harmonics have no
// entry field. It then checks the fields, runs the calculation and shows the outcome according to
// its status.
void TCavityPerf::OnClick_Compute(TObject*) {
    if (!CavityPresent) {
        MessageBox("It is necessary to have a cavity in the lattice in order \r\nto have the basic data for length "
                   "and field harmonics.",
                   "NO ACTION", MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (pickedPosition_ == 0) {
        MessageBox("Please select a cavity from the list.", "NO ACTION", MB_OK | MB_ICONINFORMATION);
        return;
    }
    // Every field is evaluated first (each evaluator message is shown), then the first failing check.
    TEdit* fields[5] = {Edit1, Edit2, Edit3, Edit4, Edit5};
    double values[4] = {};
    bool evaluated[5];
    int errors[5] = {};
    for (int k = 0; k < 4; ++k) evaluated[k] = EvaluateField(fields[k], values[k], &errors[k]);
    long long steps = 0;
    int pos = 0;
    const std::string stepText = Trim(Edit5->Text());
    // A position of 0 means the whole text was read as an integer, so "12a" is refused, as is an
    // empty field.
    evaluated[4] = !stepText.empty() && ValInt(stepText, steps, pos) && pos == 0;
    const TCavityEntries entries{values[0], values[1], values[2], values[3], steps};
    const TAidFault fault = CheckCavityValues(entries);
    for (int k = 0; k < 5; ++k) {
        // The message goes to the first field in trouble. k counts from 0 and fault.Field from 1:
        // with field 3 unread and a fault in field 2, 3 <= 2 fails and the fault is reported
        // below; with the fault in field 3 itself, the unread message wins.
        if (!evaluated[k] && (!fault || k + 1 <= fault.Field)) {
            ShowUnreadField(fields[k], errors[k], 1004);
            return;
        }
    }
    if (fault) {
        if (fault.Field == 5 && fault.Code == 0) MessageBox(fault.Message, fault.Caption, MB_OK | MB_ICONERROR);
        else ShowAidFault(fault, fields[fault.Field - 1]);
        FocusAndSelect(fields[fault.Field - 1]);
        return;
    }
    filling_ = true;
    // Replaces each typed expression by its value, so the fields show the numbers the calculation
    // uses.
    for (int k = 0; k < 4; ++k) fields[k]->ShowValue(values[k], StrFixed(values[k], 15, 8));
    filling_ = false;
    // Old results go before the new run, so a refusal below cannot leave them standing beside
    // changed entries.
    if (ResultsShown) ClearResults();

    TCavityInput in;
    in.Ion = CurrentRFIon();
    in.Harmonics = Harmonics;
    in.GapLength = GapLength;
    // The members take the accepted values along with the input, replacing those loaded by the
    // pick.
    in.PeakVoltage = PeakVoltage = values[2];
    in.Frequency = Frequency = values[3];
    in.Steps = StepCount = int(steps);
    in.EntryMomentum = RFEntryMomentum(in.Ion, 0.001 * values[0], RadioGroup1->ItemIndex() != 1);
    in.EntryPhase = values[1];
    TCavityResult r;
    CavityPerformance(in, r);
    // Here the first two result boxes carry the explanation in place of numbers, and the return
    // comes before Curves is replaced.
    if (r.Status == RFAidNotUseful) {
        StaticText5->SetCaption("  Not useful as time to");
        StaticText6->SetCaption("  cross gap > RF period.");
        StaticText7->SetCaption("");
        MessageBox(RFAidStatusMessage(r.Status), "PLEASE RE-EDIT INPUT", MB_OK | MB_ICONERROR);
        return;
    }
    if (r.Status == RFAidIonUnusable || r.Status == RFAidValueRefused) {
        // The gap length is not among the entries given to CheckCavityValues, so it is reported
        // here.
        MessageBox(r.Status == RFAidIonUnusable ? RFAidStatusMessage(r.Status)
                                                : "The gap length of this cavity is not positive.",
                   "PLEASE RE-EDIT INPUT", MB_OK | MB_ICONERROR);
        return;
    }
    // Stored ahead of ShowResults, which takes no arguments.
    Curves = r.Curves;
    FieldIntegral = r.FieldIntegral;
    TransitFactor = r.TransitFactor;
    ShowResults();
    if (r.TransitFactorShown)
        ShowNumber(StaticText5, r.TransitFactor, RFFitted(r.TransitFactor, 12, 6));
    else
        StaticText5->SetCaption("~ ~");
    ShowNumber(StaticText11, r.TransitAngle, RFFitted(r.TransitAngle, 12, 6));
    ShowNumber(StaticText6, r.MaxGain, RFFitted(r.MaxGain, 12, 6));
    ShowNumber(StaticText7, r.OptimumPhase, RFFitted(r.OptimumPhase, 12, 6));
    ShowNumber(StaticText4, r.Wavelength, RFFitted(r.Wavelength, 12, 6));
    ShowNumber(StaticText10, r.SyncWavelength, RFFitted(r.SyncWavelength, 12, 6));
    // A failed search is no refusal: the results are already on show, and the message only adds
    // information to them.
    if (r.Status == RFAidSearchFailed)
        MessageBox(RFAidStatusMessage(r.Status), "IMPORTANT  INFORMATION", MB_OK | MB_ICONINFORMATION);
}

int ExecCavityPerf(TComponent* owner) {
    auto dialog = MakeForm<TCavityPerf>(owner);
    return dialog->ShowModal();
}

}  // namespace latticor
