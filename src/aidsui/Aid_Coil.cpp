// The water-cooled coil design aid.
#include "aidsui/Aid_Coil.h"

#include "aids/AidFaults.h"
#include "core/StampedBlocks.h"
#include "aidsui/AidBlocks.h"
#include "core/NumberText.h"
#include "platform/FormBuilder.h"
#include "shell/NumberBoxes.h"

namespace latticor {

namespace {

// Computes the cooling of one water circuit of a hollow-conductor coil and exchanges its data with
// the notebook. Eight edits and a material choice go through ReadInputs to CoilDesign, and the
// nine results go to static texts. The tables below, the edits, the messages and TCoilInput share
// one index order, which ties the steps together. DialogStrings writes input and output as a text
// block, and loading finds such a block by its title and reads the input part back. Material lives
// in a member beside the radio buttons, so the two have to be set together.
struct TRow {
    const char* Caption;
    const char* Unit;
};
// Row k labels Inputs[k] on the form and in the block. Reordering the rows also changes the order
// of values in the block, so blocks saved earlier would load into the wrong fields.
constexpr std::array<TRow, 8> InputRows{{{"Conductor height", "[mm] ="},
                                         {"Conductor width", "[mm] ="},
                                         {"Diameter of water hole", "[mm] ="},
                                         {"Radius of edge rounding", "[mm] ="},
                                         {"Conductor length in a single water circuit", "[m] ="},
                                         {"Available water pressure for a single circuit", "[bar] ="},
                                         {"Input water temp.", "[deg C] ="},
                                         {"Current", "[A] ="}}};
// Row 2 has no unit because its result is a word, and row 8 is laid out in a box of its own.
constexpr std::array<TRow, 9> OutputRows{
    {{"Water speed", "[m/s] ="},
     {"Water flow", "[l/min] ="},
     {"Water flow (turbulent/laminar)", ""},
     {"Water temp. rise", "[deg C] ="},
     {"Power dissipation", "[watt] ="},
     {"Resistance (hot)", "[ohm] ="},
     {"Current density", "[A/mm^2] ="},
     {"Conductor mass", "[kg] ="},
     {"If the cooling water is cut off, then the temperature will rise at the rate of ;", "[deg C/s]"}}};
// Entry k is the text for Inputs[k] when ReadInputs cannot read it.
constexpr const char* Messages[8] = {"Cannot decipher conductor height [mm]",
                                     "Cannot decipher conductor width [mm]",
                                     "Cannot decipher diameter of water hole [mm]",
                                     "Cannot decipher conductor rounding radius [mm]",
                                     "Cannot decipher length of water circuit [m]",
                                     "Cannot decipher available water pressure [bar]",
                                     "Cannot decipher input water temperature [deg C]",
                                     "Cannot decipher coil current [A]"};

// Units end in "=" where a number follows, so the text is joined directly: "Current [A] =500".
// Without a unit a blank separates the two: "Water flow (turbulent/laminar) LAMINAR".
std::string BlockLine(const TRow& row, const std::string& text) {
    if (!row.Unit[0]) return std::string(row.Caption) + " " + text;
    return std::string(row.Caption) + " " + row.Unit + text;
}

// Both the writer and the loader use this line, the loader to find the block. Changing it makes
// blocks already in a notebook impossible to find.
constexpr const char* CoilBlockTitle = "WATER-COOLED COIL DESIGN: INPUT- can be reloaded, do not re-format";

}  // namespace

TCoilDsgnDlg::TCoilDsgnDlg(TComponent* owner) : TBlockAidForm(owner) {
    // The inherited handlers are passed as TBlockAidForm member pointers, so they are paired with
    // a pointer of that type; the handlers of this class take this.
    TBlockAidForm* aid = this;
    TFormBuilder b(*this, "CoilDsgnDlg", "WATER-COOLED  COIL  DESIGN  AID...", 716, 604);
    b.Colour(clSilver);
    GroupBox1 = b.GroupBox("GroupBox1", "INTRODUCTION:", {8, 4, 700, 70});
    auto intro = b.Inside(GroupBox1);
    intro.Label("Intro1", "- Parameters are for a SINGLE water circuit.", {8, 16, 684, 16});
    intro.Label("Intro2", "- It is left to the user to combine water circuits in series/parallel to get the overall "
                          "temperature rise, power consumption, etc.", {8, 32, 684, 16});
    intro.Label("Intro3", "- For circular conductors, set conductor height = width and the rounding radius = "
                          "0.5*width.", {8, 48, 684, 16});
    GroupBox2 = b.GroupBox("GroupBox2", "INPUT:", {8, 78, 350, 336});
    auto in = b.Inside(GroupBox2);
    in.Label("LabelMat", "Conductor material:", {8, 20, 130, 18});
    RadioButton1 = in.RadioButton("RadioButton1", "Copper", {140, 18, 80, 20}, true).OnClick(this, &TCoilDsgnDlg::OnClick_RB1);
    RadioButton2 =
        in.RadioButton("RadioButton2", "Aluminium", {224, 18, 100, 20}).OnClick(this, &TCoilDsgnDlg::OnClick_RB2);
    for (int k = 0; k < 8; ++k) {
        const int top = 48 + 35 * k;
        in.Label("LabelIn" + std::to_string(k + 1), InputRows[k].Caption, {8, top, 180, 32});
        in.Label("UnitIn" + std::to_string(k + 1), InputRows[k].Unit, {190, top + 4, 62, 18});
        // Leaving an edit runs the inherited exit handler, the same for all eight inputs.
        Inputs[k] =
            in.Edit("Edit" + std::to_string(k + 1), {254, top, 88, 24}).MaxLength(10).OnExit(aid, &TBlockAidForm::OnExit_Edit);
    }
    GroupBox3 = b.GroupBox("GroupBox3", "OUTPUT FOR SINGLE WATER CIRCUIT:", {366, 78, 342, 270});
    GroupBox3->SetColor(TColor(0xCCFFFF));
    auto out = b.Inside(GroupBox3);
    // Stops at 8 although there are nine outputs: the last one is built in the response time box
    // below.
    for (int k = 0; k < 8; ++k) {
        const int top = 20 + 31 * k;
        out.Label("LabelOut" + std::to_string(k + 1), OutputRows[k].Caption, {8, top + 3, 150, 18});
        out.Label("UnitOut" + std::to_string(k + 1), OutputRows[k].Unit, {160, top + 3, 70, 18});
        Outputs[k] = out.StaticText("StaticText" + std::to_string(k + 1), AidNoOutput, {232, top, 100, 24})
                         .Border(sbsSunken)
                         .Alignment(taRightJustify);
    }
    GroupBox4 = b.GroupBox("GroupBox4", "RESPONSE TIME:", {366, 352, 342, 62});
    GroupBox4->SetColor(TColor(0xCCFFFF));
    auto resp = b.Inside(GroupBox4);
    resp.Label("LabelOut9", OutputRows[8].Caption, {8, 16, 220, 40});
    // Fills the last slot of Outputs, which ClearOutputs and Compute use without a null test.
    Outputs[8] = resp.StaticText("StaticText9", AidNoOutput, {232, 20, 100, 24}).Border(sbsSunken).Alignment(taRightJustify);
    resp.Label("UnitOut9", OutputRows[8].Unit, {160, 40, 70, 16});
    GroupBox5 = b.GroupBox("GroupBox5", "NOTES:", {8, 418, 700, 142});
    auto notes = b.Inside(GroupBox5);
    static constexpr const char* noteLines[4] = {
        "- Typical values for lattice magnets: turbulent water flow at 3-5 m/s; current density 3-5 A/mm^2; "
        "pressure drop 4-8 bar; temperature rise 10-30 deg C.",
        "- For septa, parameters are more extreme: try not to exceed a current density of 50 A/mm^2; try not to "
        "exceed a water velocity of 10 m/s; try to use a square conductor to facilitate bends in both planes.",
        "- For high current densities, check the rate of temperature rise if the water stops and be sure the "
        "temperature interlock is fast enough to cut the current.",
        "- The maximum length of conductor without a braze is limited by the maximum billet size for drawing "
        "(120 kg approx. for Cu)."};
    for (int k = 0; k < 4; ++k) notes.Label("Note" + std::to_string(k + 1), noteLines[k], {8, 16 + 31 * k, 684, 30});
    ComputeBtn = b.Button("ComputeBtn", "COMPUTE", {8, 568, 90, 28}).Default().OnClick(this, &TCoilDsgnDlg::OnClick_Compute);
    // Quitting closes with mrOk, and Cancel ties the Esc key to the same button.
    FinishBtn = b.Button("FinishBtn", "QUIT", {104, 568, 70, 28}, mrOk).Cancel();
    Button2 = b.Button("Button2", "Copy data to clipboard", {182, 568, 146, 28})
                  .OnClick(aid, &TBlockAidForm::OnClick_CopyToClipboard);
    Button3 = b.Button("Button3", "Copy data to notebook", {334, 568, 146, 28})
                  .OnClick(aid, &TBlockAidForm::OnClick_CopyToNotebook);
    Button1 = b.Button("Button1", "Load from notebook", {486, 568, 120, 28})
                  .OnClick(this, &TCoilDsgnDlg::OnClick_LoadFromNotebook);
    // Not one of the Inputs, so Compute does not read it; it is handed to LoadNotebookValues when
    // loading.
    Edit9 = b.Edit("Edit9", {610, 570, 98, 24});
    OnCreate = [this](TObject* s) { OnCreate_CoilDsgn(s); };
}

void TCoilDsgnDlg::OnCreate_CoilDsgn(TObject*) {
    // Set directly as well as through the button, so that the two agree whether or not SetChecked
    // raises a click.
    Material = CoilCopper;
    RadioButton1->SetChecked(true);
    ResetFields();
}

// Puts the no-output mark in all nine results; called whenever they no longer belong to the
// material or inputs on the form.
void TCoilDsgnDlg::ClearOutputs() {
    for (TStaticText* t : Outputs) t->SetCaption(AidNoOutput);
}

void TCoilDsgnDlg::OnClick_RB1(TObject*) {
    // The results depend on the material, so those of the former one are wiped rather than
    // recomputed.
    Material = CoilCopper;
    ClearOutputs();
}

void TCoilDsgnDlg::OnClick_RB2(TObject*) {
    Material = CoilAluminium;
    ClearOutputs();
}

void TCoilDsgnDlg::OnClick_Compute(TObject*) {
    std::array<double, 8> v{};
    // ReadInputs gets the messages for unreadable fields; on false nothing is computed and the
    // outputs stay as they are.
    if (!ReadInputs(v, Messages)) return;
    // Filled by position, so the order of the edits has to be that of the members of TCoilInput.
    const TCoilInput input{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
    TCoilResult r;
    if (const TAidFault fault = CoilDesign(input, Material, r)) {
        // Field counts from 1, and 0 means that the fault belongs to no single edit, so no field
        // is passed on.
        ShowAidFault(fault, fault.Field > 0 ? Inputs[fault.Field - 1] : nullptr);
        return;
    }
    // Keeps the number and its formatted text together; k is the output row and the last argument
    // the number of decimals, e.g. 6 for the resistance against 3 for the power.
    auto show = [this](int k, double v, int decimals) { ShowNumber(Outputs[k], v, OutputNumber(v, decimals)); };
    show(0, r.Speed, 5);
    show(1, r.Flow, 5);
    // The one result that is a word, so it bypasses the number formatting.
    Outputs[2]->SetCaption(r.Turbulent ? "TURBULENT" : "LAMINAR");
    show(3, r.TempRise, 5);
    show(4, r.Power, 3);
    show(5, r.Resistance, 6);
    show(6, r.CurrentDensity, 5);
    show(7, r.Mass, 5);
    show(8, r.HeatingRate, 3);
}

// Rebuilds Block from what the form shows at this moment, so outputs not computed yet appear with
// their no-output mark.
void TCoilDsgnDlg::DialogStrings() {
    Block.Clear();
    Block.Add(TimeStampText());
    Block.Add(CoilBlockTitle);
    for (int k = 0; k < 8; ++k) Block.Add(BlockLine(InputRows[k], Inputs[k]->Text()));
    // Has to follow the eight inputs directly, as the loader takes it as the ninth value after the
    // title.
    Block.Add(std::string("Conductor material: ") + (RadioButton2->Checked() ? "Aluminium" : "Copper"));
    Block.Add("");
    Block.Add("WATER-COOLED COIL DESIGN: OUTPUT");
    for (int k = 0; k < 9; ++k) {
        if (k == 8) Block.Add(std::string(OutputRows[k].Caption) + " " + OutputRows[k].Unit + Outputs[k]->Caption());
        else Block.Add(BlockLine(OutputRows[k], Outputs[k]->Caption()));
    }
    Block.Add("");
}

void TCoilDsgnDlg::OnClick_LoadFromNotebook(TObject*) {
    std::vector<std::string> values;
    // Nine values are asked for: eight numbers and the material line. If that fails, the form is
    // left untouched.
    if (!LoadNotebookValues(*Edit9, CoilBlockTitle, 9, values)) return;
    // The list of edits has eight entries, so the ninth value is dealt with separately below.
    SetLoadedInputs({Inputs.begin(), Inputs.end()}, values);
    // A search inside the text, so surrounding words do not matter, but the capital C does.
    // Anything without "Copper" is taken as aluminium.
    if (values[8].find("Copper") != std::string::npos) {
        RadioButton1->SetChecked(true);
        // The handler is called outright so that Material follows the button.
        OnClick_RB1(RadioButton1);
    } else {
        RadioButton2->SetChecked(true);
        OnClick_RB2(RadioButton2);
    }
    // Outputs are not restored from the block; the user has to compute again from the loaded
    // inputs.
    ClearOutputs();
}

int ExecCoilDsgnDlg(TComponent* owner) {
    auto dialog = MakeForm<TCoilDsgnDlg>(owner);
    return dialog->ShowModal();
}

}  // namespace latticor
