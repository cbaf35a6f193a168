// The ramping dialog.
#include "trackingui/Dlg_Ramp.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/DialogText.h"
#include "core/Globals.h"
#include "core/HeldErrors.h"
#include "core/KickMemoryKind.h"
#include "core/NumberText.h"
#include "core/Reset.h"
#include "core/StampedBlocks.h"
#include "frame/Notebook.h"
#include "platform/FormBuilder.h"
#include "platform/MessageBox.h"
#include "shell/InputCheck.h"

namespace latticor {

// Edits the two ramp rates per turn and up to four ramped dipole kicks, working on copies that
// ExecRamping_Dlg puts in before the form shows and takes back on mrOk. OnShow_Ramp turns the
// copies into field texts, and OnClick_OK checks all the texts before it stores anything. Accepted
// kicks also go straight into the global KickMemory, so OK acts on more than the caller's
// variables. The fields can be saved as a time-stamped text block and read back from the notebook;
// a reloaded block changes just the fields and is checked at the next OK.
TRamping_Dlg::TRamping_Dlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "Ramping_Dlg", "RAMPING", 700, 456);
    auto g1 = b.Inside(b.GroupBox("GroupBox1", "RAMPING GLOBAL PARAMETERS :", {10, 8, 680, 88}));
    MomentumLabel = g1.Label("MomentumLabel", "Relative momentum ramp of whole beam per turn =", {10, 24, 330, 20});
    Edit[17] = g1.Edit("Edit17", {350, 20, 130, 24}).Color(0xFFFFDD);
    MomentumUnit = g1.Label("MomentumUnit", "(dp/p) per turn  - can be used to simulated a betatron core or cavity",
                            {490, 16, 185, 34});
    g1.Label("FieldLabel", "Relative field ramp of the machine per turn =", {10, 56, 330, 20});
    Edit[18] = g1.Edit("Edit18", {350, 52, 130, 24}).Color(0xFFFFDD);
    g1.Label("FieldUnit", "(dB/B) per turn - can be used for coasting beams in ramping machine", {490, 50, 185, 34});
    auto g2 = b.Inside(b.GroupBox("GroupBox2", "RAMPING UP TO 4 POINT DIPOLE KICKS :", {10, 102, 680, 192}));
    const char* heads[6] = {"Index #", "H", "V", "Initial kick [rad]", "Final kick [rad]", "# of turns"};
    const int headX[6] = {10, 100, 140, 190, 340, 500};
    for (int h = 0; h < 6; ++h) g2.Label(heads[h], headX[h], 20);
    for (int k = 1; k <= 4; ++k) {
        const int y = 16 + 34 * k;
        // The rows have no labels of their own: each field is named by its column and its kick's row.
        const std::string row = ", kick " + std::to_string(k);
        // The fields lie in one array, grouped by column: Edit[k] is the index, 4 + k the initial
        // kick, 8 + k the final kick and 12 + k the turns, while the row's H and V boxes are 2k -
        // 1 and 2k. Row 3 thus owns Edit 3, 7, 11 and 15 and check boxes 5 and 6. The other
        // methods rely on this layout.
        Edit[k] = g2.Edit("Edit" + std::to_string(k), {10, y, 70, 24}).MaxLength(6).Hint(heads[0] + row);
        // k is captured by value, since the handler runs long after the loop variable is gone.
        CheckBox[2 * k - 1] = g2.CheckBox("CheckBox" + std::to_string(2 * k - 1), "H", {96, y + 2, 36, 20})
                                  .OnClick([this, k](TObject*) { OnClick_ChBox(2 * k - 1); });
        CheckBox[2 * k] = g2.CheckBox("CheckBox" + std::to_string(2 * k), "V", {136, y + 2, 36, 20})
                              .OnClick([this, k](TObject*) { OnClick_ChBox(2 * k); });
        Edit[4 + k] = g2.Edit("Edit" + std::to_string(4 + k), {190, y, 130, 24}).Hint(heads[3] + row);
        Edit[8 + k] = g2.Edit("Edit" + std::to_string(8 + k), {340, y, 130, 24}).Hint(heads[4] + row);
        Edit[12 + k] = g2.Edit("Edit" + std::to_string(12 + k), {500, y, 70, 24}).MaxLength(6).Hint(heads[5] + row);
    }
    b.Label("Notes",
            "- Kicks act at the entry of their unit; enter them in beam order, the first row first.\r\n"
            "- Any existing kicks in the specified units are overwritten.\r\n"
            "- Zero turns applies only the initial kick.\r\n"
            "- When ramping only dipole kicks can be non-zero.  When not ramping quadrupole or skew quarupole kicks "
            "can be added.  Misalignments can be added in both cases.",
            {10, 300, 680, 76});
    ClipboardBtn = b.Button("ClipboardBtn", "Copy data to clipboard", {10, 382, 170, 28})
                       .OnClick(this, &TRamping_Dlg::OnClick_CopyToClipBoard);
    NotebookBtn = b.Button("NotebookBtn", "Copy data to notebook", {190, 382, 170, 28})
                      .OnClick(this, &TRamping_Dlg::OnClick_CopyToNotebook);
    LoadBtn = b.Button("LoadBtn", "Load from notebook", {10, 418, 170, 28})
                  .OnClick(this, &TRamping_Dlg::OnClick_LoadFromNotebook);
    Edit[19] = b.Edit("Edit19", {190, 420, 170, 24}, "Paste time stamp");
    OKBtn = b.Button("OKBtn", "OK", {480, 418, 96, 28}).Default().OnClick(this, &TRamping_Dlg::OnClick_OK);
    CancelBtn = b.Button("CancelBtn", "Cancel", {590, 418, 96, 28}, mrCancel).Cancel();
    b.At(200, 100);
    OnShow = [this](TObject*) { OnShow_Ramp(); };
}

void TRamping_Dlg::OnShow_Ramp() {
    // With injection the momentum ramp cannot be edited here: its row is hidden, and the OK
    // handler and the loader skip its box.
    for (TControl* c : std::initializer_list<TControl*>{MomentumLabel, MomentumUnit, Edit[17]})
        c->SetVisible(!Injection);
    if (!Injection) Edit[17]->ShowValue(MomentumRamp, StrFixed(MomentumRamp, 12, 10));
    Edit[18]->ShowValue(FieldRamp, StrFixed(FieldRamp, 12, 10));
    for (int k = 1; k <= 4; ++k) {
        const TRampedKick& r = Kicks[k - 1];
        Edit[k]->SetText(StrInt(r.Unit, 6));
        CheckBox[2 * k - 1]->SetChecked(r.Plane == 1);
        // A plane other than 1 counts as V, so each row opens with one of its two boxes ticked,
        // even when the row is unused.
        CheckBox[2 * k]->SetChecked(r.Plane != 1);
        Edit[4 + k]->ShowValue(r.Start, StrFixed(r.Start, 12, 10));
        Edit[8 + k]->ShowValue(r.End, StrFixed(r.End, 12, 10));
        Edit[12 + k]->SetText(StrInt(r.Turns, 6));
    }
}

// Keeps H and V of a row from being ticked together. Odd numbers are H and even ones V, so ticking
// 3 clears 4 and ticking 4 clears 3. Unticking returns at once, which lets a row have neither; the
// OK handler accepts that only for an unused row.
void TRamping_Dlg::OnClick_ChBox(int k) {
    if (!CheckBox[k]->Checked()) return;
    CheckBox[k % 2 == 1 ? k + 1 : k - 1]->SetChecked(false);
}

void TRamping_Dlg::OnClick_OK(TObject*) {
    TInputCheck in(*this);
    // With injection this starting value is stored back unchanged, because the hidden box is not
    // read.
    double momentum = MomentumRamp;
    if (!Injection) {
        momentum = in.Expression(Edit[17]);
        in.Require(std::fabs(momentum) <= 0.01, "Momentum ramp rate is too large", Edit[17], "PLEASE RE-EDIT");
    }
    const double field = in.Expression(Edit[18]);
    in.Require(std::fabs(field) <= 0.01, "Field ramp rate is too large", Edit[18], "PLEASE RE-EDIT");
    std::array<int, 4> unit{};
    // Index 0 marks an unused row, so it is inside the permitted range.
    for (int k = 0; k < 4; ++k) unit[k] = in.Integer(Edit[k + 1]).InRange(0, UnitCount, CodeOutOfRange);
    // Compares all six pairs of rows. Zeros are exempt, so several rows may stay unused: 5, 0, 5,
    // 0 is refused for rows 1 and 3, and the message points at the earlier one.
    for (int a = 0; a < 3; ++a)
        for (int c = a + 1; c < 4; ++c)
            in.Require(!(unit[a] != 0 && unit[a] == unit[c]), "Two bumper indices are equal.", Edit[a + 1], "FAULT");
    std::array<double, 4> start{}, end{};
    std::array<int, 4> turns{};
    for (int k = 0; k < 4; ++k) start[k] = in.Real(Edit[5 + k]);
    for (int k = 0; k < 4; ++k) end[k] = in.Real(Edit[9 + k]);
    for (int k = 0; k < 4; ++k) turns[k] = in.Integer(Edit[13 + k], CodeBadValue).NotNegative();
    for (int k = 0; k < 4; ++k)
        in.Require(!(unit[k] >= 1 && !CheckBox[2 * k + 1]->Checked() && !CheckBox[2 * k + 2]->Checked()),
                   "The plane (H or V) of the kick has not been chosen.", CheckBox[2 * k + 1], "PLEASE RE-EDIT");
    // Up to here the results are held in locals, so a refused entry leaves the rates and Kicks as
    // they were.
    if (!in.Passed()) return;
    // Kicks of another kind go only once the user agrees; kept, the dialog stays open.
    const bool ramped = std::any_of(unit.begin(), unit.end(), [](int u) { return u >= 1; });
    if (ramped && !MayGiveKickMemoryTo(TKickKind::Dipole, "A kick ramp")) return;
    MomentumRamp = momentum;
    FieldRamp = field;
    for (int k = 0; k < 4; ++k) {
        TRampedKick& r = Kicks[k];
        r.Unit = unit[k];
        r.Start = start[k];
        r.End = end[k];
        r.Turns = turns[k];
        // An unused row keeps its former plane, since its boxes need not be ticked.
        if (r.Unit >= 1) r.Plane = CheckBox[2 * k + 1]->Checked() ? 1 : 2;
    }
    // Ramped kicks are dipole kicks: when the memory changes, dipole kicks take it first (another kind's kicks
    // go with that kind) and the ramps' start values go in.
    bool changed = KickMemoryHeldByOther(TKickKind::Dipole);
    for (const TRampedKick& r : Kicks) changed = changed || r.Unit >= 1;
    if (changed) SetKickMemoryKind(TKickKind::Dipole);
    for (TRampedKick& r : Kicks) {
        // An unused row is cleared: Start and Turns become 0 here, and the zero-turn rule below
        // then sets End to 0 too.
        if (r.Unit < 1) {
            r.Start = 0;
            r.Turns = 0;
        } else {
            // Each unit has two neighbouring slots, the odd one for H and the even one for V: unit
            // 5 uses slot 9 for H and slot 10 for V.
            KickMemory[r.Plane == 1 ? 2 * r.Unit - 1 : 2 * r.Unit] = r.Start;
        }
        // With no turns to ramp over, the final kick must equal the initial one. An entry of 0.001
        // to 0 over 0 turns is stored as 0.001 to 0.001.
        if (r.Turns == 0) r.End = r.Start;
    }
    SetModalResult(mrOk);
}

namespace {
constexpr const char* RampBlockTitle = "RAMPING";
}  // namespace

TStringList TRamping_Dlg::TextBlock() const {
    TStringList b;
    const std::string blank = "\r\n";
    b.Add(TimeOfDayText());
    b.Add(RampBlockTitle);
    b.Add(blank);
    b.Add("RAMPING GLOBAL PARAMETERS :");
    b.Add("Relative momentum ramp of whole beam per turn = " + Edit[17]->Text());
    b.Add("Relative field ramp of the machine per turn = " + Edit[18]->Text());
    b.Add(blank);
    b.Add("RAMPING UP TO 4 POINT DIPOLE KICKS :");
    b.Add("Index #; H; V; Initial kick [rad]; Final kick [rad]; # of turns");
    const std::string sep = ";   ";
    for (int k = 1; k <= 4; ++k) {
        // A row with neither box ticked is written as "-", which the loader turns back into two
        // clear boxes.
        const std::string plane = CheckBox[2 * k - 1]->Checked() ? "H" : (CheckBox[2 * k]->Checked() ? "V" : "-");
        b.Add(Edit[k]->Text() + sep + plane + sep + Edit[4 + k]->Text() + sep + Edit[8 + k]->Text() + sep +
              Edit[12 + k]->Text());
    }
    b.Add(blank);
    return b;
}

void TRamping_Dlg::OnClick_CopyToClipBoard(TObject*) { CopyBlockToClipboard(TextBlock()); }

void TRamping_Dlg::OnClick_CopyToNotebook(TObject*) { CopyBlockToNotebook(TextBlock()); }

void TRamping_Dlg::OnClick_LoadFromNotebook(TObject*) {
    // Without a notebook window the search gets an empty list.
    const std::vector<std::string> lines =
        NotebookWnd ? NotebookWnd->RichEdit1->Lines().ToVector() : std::vector<std::string>();
    std::string stamp = Edit[19]->Text();
    std::vector<std::string> block;
    const int status = FindStampedBlockLines(lines, stamp, RampBlockTitle, 14, block);
    Edit[19]->SetText(stamp);
    if (status != ReloadDone) {
        MessageBox(ReloadMessage(status), "CANNOT LOAD INPUT", MB_OK | MB_ICONINFORMATION);
        return;
    }
    // Line m of the block, 1-based as the block counts them.
    auto line = [&](std::size_t m) { return block[m - 1]; };
    // Takes the text behind the first equals sign, or an empty text when there is none, so the
    // wording before the sign can change without harm.
    auto after = [](const std::string& t) {
        const auto eq = t.find('=');
        return eq == std::string::npos ? std::string() : t.substr(eq + 1);
    };
    if (!Injection) Edit[17]->SetText(after(line(6)));
    Edit[18]->SetText(after(line(7)));
    for (int k = 1; k <= 4; ++k) {
        std::string rest = line(11 + k);
        std::array<std::string, 5> piece;
        // Cuts at up to four semicolons and leaves the rest for the last piece. "5;   H;   0.001;
        // 0;   100" gives 5, H, 0.001, 0 and 100. A row with fewer semicolons leaves the missing
        // pieces empty, and its remainder lands in the turns field.
        for (int p = 0; p < 4; ++p) {
            const auto semi = rest.find(';');
            if (semi == std::string::npos) break;
            piece[p] = Trim(rest.substr(0, semi));
            rest = rest.substr(semi + 1);
        }
        piece[4] = Trim(rest);
        Edit[k]->SetText(piece[0]);
        CheckBox[2 * k - 1]->SetChecked(piece[1] == "H");
        CheckBox[2 * k]->SetChecked(piece[1] == "V");
        Edit[4 + k]->SetText(piece[2]);
        Edit[8 + k]->SetText(piece[3]);
        Edit[12 + k]->SetText(piece[4]);
    }
}

void ExecRamping_Dlg(TComponent* owner, int& result, bool injection, std::array<TRampedKick, 4>& kicks,
                     double& momentumRamp, double& fieldRamp) {
    auto d = MakeForm<TRamping_Dlg>(owner);
    d->Injection = injection;
    d->Kicks = kicks;
    d->MomentumRamp = momentumRamp;
    d->FieldRamp = fieldRamp;
    result = d->ShowModal();
    // Any other way of closing leaves the caller's kicks and both rates untouched.
    if (result != mrOk) return;
    kicks = d->Kicks;
    momentumRamp = d->MomentumRamp;
    fieldRamp = d->FieldRamp;
}

}  // namespace latticor
