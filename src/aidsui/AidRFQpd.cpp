// The RFQ period performance aid.
#include "aidsui/AidRFQpd.h"

#include "aidsui/AidBlocks.h"
#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/ShellServices.h"
#include "platform/FormBuilder.h"
#include "platform/MessageBox.h"
#include "shell/NumberBoxes.h"
#include "shell/InputCheck.h"

namespace latticor {

namespace {
// Lets the user pick an RFQ cell of the lattice, edit its period data and step the beam ion
// through it. A pick copies the cell's values into the edits. Compute reads the eight edits back,
// checks them, rewrites the real numbers in one format and hands them to RfqPerformance, whose
// curves go to the graph area and whose four scalars go to the result rows. Creation has to come
// first, as it sets the RFQPresent flag that Compute tests. filling_ is raised while the code
// itself writes to the edits, and RadioGroup1 decides how Edit1 is read.
constexpr TColor PaleCyan = TColor(0xFFFFDD);
constexpr const char* NoRfq = "NO RFQ IN LATTICE";
constexpr const char* NoRfqMessage =
    "It is necessary to have an RFQ in the lattice in order \r\nto have the basic physical data.";
const std::vector<std::string> RfqHeads = {"Step",      "Dist. [m]", "ps [MeV/c]", "Ts [MeV]",  "thi [rad]",
                                           "beta",      "gamma",     "beta.gamma", "Es [MV/m]", "kxL [m-1]",
                                           "kzL [m-1]", "kpsL [m-1]"};
}  // namespace

TRFQPerf::TRFQPerf(TComponent* owner) : TRFAidBase(owner, false) {
    TFormBuilder b(*this, "RFQPerf", "RFQ PERIOD PERFORMANCE", 840, 707);
    b.Colour(clSilver).Font("Times New Roman", 13, fsBold);
    auto g2 = BuildEntryArea(b, "1. SELECT  RFQ   DATA :", "Index____RFQ cell name", "2.  EDIT  PERIOD  DATA :", 272);
    auto onChange = [this](TObject* s) { OnChange_Edit(s); };
    const char* labels[7] = {"RF phase at ENTRY [rad] =", "Peak voltage [kV] =", "Frequency [MHz] =",
                             "No. of integr. steps =",    "Vane modulation, =",  "Period length [m]=",
                             "Inscribed radius of aperture [m]="};
    TEdit** edits[7] = {&Edit2, &Edit3, &Edit4, &Edit5, &Edit6, &Edit7, &Edit8};
    for (int k = 0; k < 7; ++k) {
        // k runs from 0 while the edits built here start at Edit2, so k = 3 is Edit5, the step
        // count, placed at top 110 + 66 = 176.
        g2.Label(std::string("LabelE") + std::to_string(k + 2), labels[k], {8, 110 + 22 * k + 3, 190, 18});
        *edits[k] = g2.Edit("Edit" + std::to_string(k + 2), {200, 110 + 22 * k, 148, 22}).OnChange(onChange);
        // The step count alone keeps the default colour; it is also the one field parsed as an
        // integer.
        if (k != 3) (*edits[k])->SetColor(PaleCyan);
    }
    // Three characters limit a typed step count to 999.
    Edit5->SetMaxLength(3);
    auto g3 = b.Inside(b.GroupBox("GroupBox3", "3.  OTHER  DATA :", {8, 410, 356, 48}));
    g3.Label("LabelIon", "Beam ion =", {8, 18, 70, 16});
    StaticText2 = g3.StaticText("StaticText2", "", {80, 16, 120, 18});
    g3.Label("LabelNote", "This data can only be changed in the main program.", {8, 32, 340, 14});
    BuildCommandRow(b);

    BuildGraphArea(b, 372, 8, {8, 496, 824, 176}, 678);
    auto g4 = b.Inside(b.GroupBox("GroupBox4", "OTHER RESULTS :", {372, 368, 460, 122}));
    // Row r sits at top 18 + 24 * r, so the four rows fall at 18, 42, 66 and 90 inside the 122
    // high box.
    auto result = [&](const char* name, const char* caption, int row, const char* rest = nullptr) {
        return ResultRow(g4, name, caption, 18 + 24 * row, 18, rest);
    };
    StaticText5 = result("StaticText5", "Acceleration parameter, A(1,0) =", 0);
    StaticText6 = result("StaticText6", "Focusing parameter, A (0,1) =", 1);
    StaticText1 = result("StaticText1", "bl", 2, ", wavelength for synchronism [m] =");
    StaticText4 = result("StaticText4", "l", 3, ", free-space wavelength [m] =");
    OnCreate = [this](TObject* s) { OnCreate_RFQPerf(s); };
    OnShow = [this](TObject* s) { OnShow_RFQPerf(s); };
    // A click on the dialog's own background acts as the "kps" button.
    OnClick = [this](TObject*) { ShowGraph(TRFGraphKind::Kps); };
}

void TRFQPerf::OnCreate_RFQPerf(TObject*) {
    // The edits report changes to OnChange_Edit, so the flag marks these writes as the dialog's
    // own; it must be lowered again before the user can type.
    filling_ = true;
    StepCount = 24;
    RFQPresent = ResetAid(RfqHeads, NoRfq);
    for (TEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8}) e->SetText("~ ~");
    // StaticText2 is left out because it holds the ion name, not a result.
    for (TStaticText* t : {StaticText1, StaticText4, StaticText5, StaticText6}) t->SetCaption("~ ~");
    RadioGroup1->OnClick = [this](TObject* s) { OnClick_RadioGroup1(s); };
    filling_ = false;
}

// The ion name is read at show time, so the caption follows the ion that is current when the
// dialog appears.
void TRFQPerf::OnShow_RFQPerf(TObject*) { StaticText2->SetCaption(std::string(IonName.view())); }

void TRFQPerf::ClearResults() {
    ClearGraphResults();
    for (TStaticText* t : {StaticText1, StaticText4, StaticText5, StaticText6}) t->SetCaption("~ ~");
}

void TRFQPerf::OnMouseUp_ListBox1(TObject*, TMouseButton button, TShiftState, int, int) {
    // Zero means there is no cell to load, and the fields then stay as they were.
    const int n = PickedUnit(button, NoRfq, NoRfqMessage);
    if (n == 0) return;
    // Item 1 of the radio group selects one form of the entry value and any other index the other;
    // Compute applies the same test, so both must change together.
    const TRfqSelection sel = SelectRfqCell(n, RadioGroup1->ItemIndex() != 1);
    filling_ = true;
    EntryUnit = sel.EntryUnit;
    // The edit shows the entry value in a unit a thousand times smaller, e.g. 0.05 becomes 50;
    // Compute multiplies by 0.001 to go back.
    const double entry = 1000 * sel.EntryValue;
    Edit1->ShowValue(entry, RFFitted(entry, 12, 6));
    Edit2->SetText("0.0");
    PeakVoltage = sel.PeakVoltage;
    Edit3->ShowValue(PeakVoltage, RFFitted(PeakVoltage, 12, 6));
    Frequency = sel.Frequency;
    // A cell without a known frequency gets the same placeholder as at creation, so that no
    // made-up number is displayed.
    if (sel.FrequencyKnown) Edit4->ShowValue(Frequency, RFFitted(Frequency, 12, 6));
    else Edit4->SetText("~ ~");
    // The step count is not a property of the cell: a new pick keeps the one last computed with,
    // or 24 at first.
    Edit5->SetText(StrInt(StepCount));
    Modulation = sel.Modulation;
    Edit6->ShowValue(Modulation, RFFitted(Modulation, 12, 6));
    PeriodLength = sel.PeriodLength;
    Edit7->ShowValue(PeriodLength, RFFitted(PeriodLength, 12, 6));
    ApertureRadius = sel.ApertureRadius;
    Edit8->ShowValue(ApertureRadius, RFFitted(ApertureRadius, 12, 6));
    filling_ = false;
}

void TRFQPerf::OnClick_RadioGroup1(TObject*) {
    ConvertEntryField(Edit1, RadioGroup1->ItemIndex(), 14, 6);
}

void TRFQPerf::OnClick_Compute(TObject*) {
    if (!RFQPresent) {
        MessageBox(NoRfqMessage, "NO ACTION", MB_OK | MB_ICONINFORMATION);
        return;
    }
    TEdit* fields[8] = {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8};
    double values[8] = {};
    bool evaluated[8];
    // Errors start at zero and are filled by EvaluateField; entry 4 stays zero because the step
    // count is parsed apart.
    int errors[8] = {};
    for (int k = 0; k < 8; ++k)
        if (k != 4) evaluated[k] = EvaluateField(fields[k], values[k], &errors[k]);
    long long steps = 0;
    int pos = 0;
    const std::string stepText = Trim(Edit5->Text());
    // An empty text, or one where ValInt reports a position, counts as unread, so the step count
    // has to be a plain integer.
    evaluated[4] = !stepText.empty() && ValInt(stepText, steps, pos) && pos == 0;
    const TRfqEntries entries{values[0], values[1], values[2], values[3], steps, values[5], values[6], values[7]};
    const TAidFault fault = CheckRfqValues(entries);
    for (int k = 0; k < 8; ++k) {
        // The problem in the earliest field wins. With field 3 unread and a fault in field 6,
        // field 3 is reported; with the fault in field 2, the fault is. The <= covers a fault in
        // the unread field itself, which then stems from a value that was never typed.
        if (!evaluated[k] && (!fault || k + 1 <= fault.Field)) {
            ShowUnreadField(fields[k], errors[k], k == 4 ? 1002 : 1004);
            return;
        }
    }
    if (fault) {
        // Code 0 marks a fault that brings its own text and caption; the others are shown through
        // ShowAidFault. Field counts from 1, hence the minus one.
        if (fault.Code == 0) MessageBox(fault.Message, fault.Caption, MB_OK | MB_ICONERROR);
        else ShowAidFault(fault, fields[fault.Field - 1]);
        FocusAndSelect(fields[fault.Field - 1]);
        return;
    }
    // The accepted numbers are written back with 8 decimals, under the flag so that this does not
    // pass for an edit by the user.
    filling_ = true;
    for (int k = 0; k < 8; ++k)
        if (k != 4) fields[k]->ShowValue(values[k], StrFixed(values[k], 15, 8));
    filling_ = false;
    // Old results go before the calculation, so a failed run leaves none beside the new input.
    if (ResultsShown) ClearResults();

    TRfqInput in;
    in.Ion = CurrentRFIon();
    // The chained assignments keep the dialog's own members equal to what is computed; StepCount
    // is the one the next pick shows again.
    in.PeakVoltage = PeakVoltage = values[2];
    in.Frequency = Frequency = values[3];
    in.Steps = StepCount = int(steps);
    in.Modulation = Modulation = values[5];
    in.PeriodLength = PeriodLength = values[6];
    in.ApertureRadius = ApertureRadius = values[7];
    in.EntryMomentum = RFEntryMomentum(in.Ion, 0.001 * values[0], RadioGroup1->ItemIndex() != 1);
    in.EntryPhase = values[1];
    TRfqResult r;
    RfqPerformance(in, r);
    // An unusable ion has its own message; any other failure gets the general one. Returning here
    // leaves the curves and result rows unfilled.
    if (r.Status != RFAidDone) {
        MessageBox(r.Status == RFAidIonUnusable ? RFAidStatusMessage(r.Status) : "The values cannot be computed.",
                   "PLEASE RE-EDIT INPUT", MB_OK | MB_ICONERROR);
        return;
    }
    // Curves and field integral are stored before ShowResults is called, so that the display works
    // from this run.
    Curves = r.Curves;
    FieldIntegral = r.FieldIntegral;
    ShowResults();
    ShowNumber(StaticText5, r.A10, RFFitted(r.A10, 10, 6));
    ShowNumber(StaticText6, r.A01, RFFitted(r.A01, 10, 6));
    ShowNumber(StaticText4, r.Wavelength, RFFitted(r.Wavelength, 12, 6));
    ShowNumber(StaticText1, r.SyncWavelength, RFFitted(r.SyncWavelength, 12, 6));
}

int ExecRFQPerf(TComponent* owner) {
    auto dialog = MakeForm<TRFQPerf>(owner);
    return dialog->ShowModal();
}

}  // namespace latticor
