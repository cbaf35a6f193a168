// The vacuum system design aid.
#include "aidsui/Aid_Vacu.h"

#include "aids/AidFaults.h"
#include "core/StampedBlocks.h"
#include "aids/VacuumDesign.h"
#include "aidsui/AidBlocks.h"
#include "core/NumberText.h"
#include "platform/FormBuilder.h"
#include "shell/NumberBoxes.h"

namespace latticor {

namespace {

// Captions of the inputs and outputs as the block writes them (caption, blank, unit caption).
struct TRow {
    const char* Caption;
    // Empty when the row has no unit, but never null, as the first character is tested; otherwise
    // it ends in the "=" that precedes the value.
    const char* Unit;
};
// Row k belongs to Inputs[k], to message k and to the k-th member of TVacuumInput. The last
// caption carries its own "=", since it has no unit to hold it.
constexpr std::array<TRow, 8> InputRows{{{"Pump separation", "[m] ="},
                                         {"Pump speed", "[l/s] ="},
                                         {"Major half-width of pipe", "[m] ="},
                                         {"Minor half-width of pipe", "[m] ="},
                                         {"Specific surface area 'seen' by vacuum", "[cm^2/m] ="},
                                         {"Specific out-gassing rate", "[Torr l/s/cm^2] ="},
                                         {"Absolute temperature", "[K] ="},
                                         {"Molecular weight of residual gas =", ""}}};
// The order is that in which Compute fills Outputs: three pressures, then two conductances.
constexpr std::array<TRow, 5> OutputRows{{{"Maximum pressure", "[Torr] ="},
                                          {"Average pressure", "[Torr] ="},
                                          {"Minimum pressure", "[Torr] ="},
                                          {"Conductance of pipe (over separation lgth)", "[l/s] ="},
                                          {"Specific conductance of pipe", "[l m/s] ="}}};
// The captions on the form where they differ from the block's.
constexpr std::array<const char*, 8> InputShown{"Pump separation",
                                                "Pump speed",
                                                "Major half-width of pipe",
                                                "Minor half-width of pipe",
                                                "Specific surface area 'seen' by vacuum",
                                                "Specific out-gassing rate (enter #.#E##)",
                                                "Absolute temperature",
                                                "Molecular weight of residual gas ="};
// The two half-widths share one text, so the wording alone does not tell which of them could not
// be read.
constexpr const char* Messages[8] = {"Cannot decipher pump separation [m]",
                                     "Cannot decipher pump speed [l/s]",
                                     "Cannot decipher pipe sizes [m]",
                                     "Cannot decipher pipe sizes [m]",
                                     "Cannot decipher specific surface area [cm^2/m]",
                                     "Cannot decipher specific out-gassing [Torr l/s/cm^2]",
                                     "Cannot decipher the absolute temperature [K]",
                                     "Cannot decipher the molecular weight."};

// The value follows the "=" without a blank, whether that sign comes from the unit or from the
// caption: "Pump speed [l/s] =100" and "Molecular weight of residual gas =28".
std::string BlockLine(const TRow& row, const std::string& text) {
    return std::string(row.Caption) + (row.Unit[0] ? std::string(" ") + row.Unit : std::string()) + text;
}

// Written above the inputs and searched for when loading, so it has to stay the same for saved
// blocks to be found.
constexpr const char* VacuumBlockTitle = "VACUUM SYSTEM DESIGN: INPUT- can be reloaded, do not re-format";

}  // namespace

TVacuumDsgnDlg::TVacuumDsgnDlg(TComponent* owner) : TBlockAidForm(owner) {
    // Typed as the base class to match the TBlockAidForm member pointers given to the inherited
    // handlers below.
    TBlockAidForm* aid = this;
    TFormBuilder b(*this, "VacuumDsgnDlg", "VACUUM  SYSTEM  DESIGN  AID", 698, 559);
    b.Colour(clSilver);
    GroupBox1 = b.GroupBox("GroupBox1", "INTRODUCTION:", {8, 4, 682, 52});
    b.Inside(GroupBox1).Label("Label1",
                              "Equilibrium pressure calculation for an infinite array of uniformly spaced vacuum "
                              "pumps connected to a vacuum pipe of circular or elliptical cross-section",
                              {8, 18, 666, 30});
    GroupBox2 = b.GroupBox("GroupBox2", "INPUT:", {8, 60, 384, 292});
    auto in = b.Inside(GroupBox2);
    // Rows are 34 apart, so the last starts at 20 + 34 * 7 = 258 and its 32 high caption ends at
    // 290, just inside the 292 high box. Another row would need a taller box.
    for (int k = 0; k < 8; ++k) {
        const int top = 20 + 34 * k;
        in.Label("LabelIn" + std::to_string(k + 1), InputShown[k], {8, top, 188, 32});
        // The molecular weight has no unit, so no label UnitIn8 is created.
        if (InputRows[k].Unit[0]) in.Label("UnitIn" + std::to_string(k + 1), InputRows[k].Unit, {198, top + 4, 100, 18});
        Inputs[k] = in.Edit("Edit" + std::to_string(k + 1), {298, top, 78, 24})
                        .MaxLength(10)
                        .OnExit(aid, &TBlockAidForm::OnExit_Edit);
    }
    GroupBox3 = b.GroupBox("GroupBox3", "OUTPUT:", {400, 60, 290, 292});
    GroupBox3->SetColor(TColor(0xCCFFFF));
    auto out = b.Inside(GroupBox3);
    for (int k = 0; k < 5; ++k) {
        const int top = 24 + 52 * k;  // two caption lines per output
        out.Label("LabelOut" + std::to_string(k + 1), OutputRows[k].Caption, {8, top, 130, 34});
        out.Label("UnitOut" + std::to_string(k + 1), OutputRows[k].Unit, {140, top + 4, 62, 18});
        // Starts with the no-output mark, which stays until a successful Compute.
        Outputs[k] = out.StaticText("StaticText" + std::to_string(k + 1), AidNoOutput, {202, top, 80, 22})
                         .Border(sbsSunken)
                         .Alignment(taRightJustify);
    }
    GroupBox4 = b.GroupBox("GroupBox4", "NOTES:", {8, 356, 682, 164});
    auto notes = b.Inside(GroupBox4);
    notes.Label("Note1", "- The specific surface area 'seen' by vacuum should be increased to account for shields, "
                         "screens, bellows etc.", {8, 16, 666, 16});
    notes.Label("Note2", "- Some typical outgassing rates are:", {8, 34, 666, 16});
    // Reference texts for the user only; the calculation takes its outgassing rate from the sixth
    // edit.
    static constexpr const char* rates[7][2] = {
        {"Stainless steel baked for 24 hour at 300 deg. C", "= 1 E -12"},
        {"Stainless steel, unbaked after 100 hour pump-down", "= 2 E -9"},
        {"Copper after 10 hour pump-down", "= 5 E -9"},
        {"Brass after 10 hour pump-down", "= 2.5 E -8"},
        {"Teflon and aluminium after 10 hour pump-down", "= 1 E -7"},
        {"Araldites B, D and F after 10 hour pump-down", "= 8 E -7, 5 E -7, and 4 E -7"},
        {"Nylon after 10 hour pump-down", "= 4.5 E -6"}};
    // The seven lines step by 13 from top 50, so the last is at 128; Note3 is placed from the same
    // figures at 50 + 91 + 2 = 143.
    for (int k = 0; k < 7; ++k) {
        notes.Label("Rate" + std::to_string(k + 1), rates[k][0], {24, 50 + 13 * k, 360, 14});
        notes.Label("RateValue" + std::to_string(k + 1), rates[k][1], {390, 50 + 13 * k, 280, 14});
    }
    notes.Label("Note3", "- Molecular weights:   2(H2), 28(N2), 32(O2).", {8, 50 + 13 * 7 + 2, 666, 16});
    ComputeBtn = b.Button("ComputeBtn", "COMPUTE", {8, 526, 90, 28}).Default().OnClick(this, &TVacuumDsgnDlg::OnClick_Compute);
    // Quitting returns mrCancel, and Cancel lets the Esc key do the same.
    FinishBtn = b.Button("FinishBtn", "QUIT", {104, 526, 70, 28}, mrCancel).Cancel();
    Button1 = b.Button("Button1", "Copy data to clipboard", {182, 526, 140, 28})
                  .OnClick(aid, &TBlockAidForm::OnClick_CopyToClipboard);
    Button3 = b.Button("Button3", "Copy data to notebook", {326, 526, 136, 28})
                  .OnClick(aid, &TBlockAidForm::OnClick_CopyToNotebook);
    Button2 = b.Button("Button2", "Load from notebook", {466, 526, 120, 28})
                  .OnClick(this, &TVacuumDsgnDlg::OnClickLoadFromNotebook);
    // Lies outside Inputs and so takes no part in Compute; the loader passes it to
    // LoadNotebookValues.
    Edit9 = b.Edit("Edit9", {590, 528, 100, 24});
    OnCreate = [this](TObject* s) { OnCreate_VacuumDsgn(s); };
}

void TVacuumDsgnDlg::OnCreate_VacuumDsgn(TObject*) {
    // The fields are reset through the inherited method; this dialog has no further state to set
    // up.
    ResetFields();
}

// Used after a load, when the figures on the form no longer belong to the inputs beside them.
void TVacuumDsgnDlg::ClearOutputs() {
    for (TStaticText* t : Outputs) t->SetCaption(AidNoOutput);
}

void TVacuumDsgnDlg::OnClick_Compute(TObject*) {
    std::array<double, 8> v{};
    // Stops when an edit cannot be read; the table supplies the text for each field.
    if (!ReadInputs(v, Messages)) return;
    // Positional, so edits and members have to keep the same order: the third and fourth values
    // are the major and minor half-widths.
    const TVacuumInput input{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
    // The values are checked before VacuumDesign, which returns only a result and has no fault to
    // report. Field counts from 1 and is used as an index without a test for 0, so a fault from
    // this check has to name one of the eight edits.
    if (const TAidFault fault = CheckVacuumValues(input)) {
        ShowAidFault(fault, Inputs[fault.Field - 1]);
        return;
    }
    const TVacuumResult r = VacuumDesign(input);
    // Pressures are written in scientific form because they can be tiny: 2E-9 with two fixed
    // decimals would read 0.00.
    ShowNumber(Outputs[0], r.MaxPressure, StrSci(r.MaxPressure, 11));
    ShowNumber(Outputs[1], r.AvgPressure, StrSci(r.AvgPressure, 11));
    ShowNumber(Outputs[2], r.MinPressure, StrSci(r.MinPressure, 11));
    // Conductances are shown in fixed form with two decimals instead.
    ShowNumber(Outputs[3], r.Conductance, StrFixedFit(r.Conductance, 10, 2));
    ShowNumber(Outputs[4], r.SpecificConductance, StrFixedFit(r.SpecificConductance, 10, 2));
}

// Replaces the whole of Block with a time stamp, the title, eight inputs, a blank line, five
// outputs under their own title and a closing blank line.
void TVacuumDsgnDlg::DialogStrings() {
    Block.Clear();
    Block.Add(TimeStampText());
    Block.Add(VacuumBlockTitle);
    // Uses the captions of InputRows, not those on the form, so the typing hint for the outgassing
    // rate stays out of the block. The edit texts are copied as typed, without being evaluated.
    for (int k = 0; k < 8; ++k) Block.Add(BlockLine(InputRows[k], Inputs[k]->Text()));
    Block.Add("");
    Block.Add("VACUUM SYSTEM DESIGN: OUTPUT");
    // Outputs are copied as displayed, so the block holds rounded figures, or the no-output mark
    // before a computation.
    for (int k = 0; k < 5; ++k) Block.Add(BlockLine(OutputRows[k], Outputs[k]->Caption()));
    Block.Add("");
}

void TVacuumDsgnDlg::OnClickLoadFromNotebook(TObject*) {
    std::vector<std::string> values;
    // Asks for the eight input lines that follow the title. On failure neither inputs nor outputs
    // are changed.
    if (!LoadNotebookValues(*Edit9, VacuumBlockTitle, 8, values)) return;
    SetLoadedInputs({Inputs.begin(), Inputs.end()}, values);
    // The block's output lines are not read back, so old results are removed until Compute is run
    // on the loaded values.
    ClearOutputs();
}

int ExecVacuumDsgnDlg(TComponent* owner) {
    auto dialog = MakeForm<TVacuumDsgnDlg>(owner);
    // Blocks until the dialog closes and returns its modal result, mrCancel when the QUIT button
    // was used.
    return dialog->ShowModal();
}

}  // namespace latticor
