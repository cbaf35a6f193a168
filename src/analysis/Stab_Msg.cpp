// The stability, status and matrices-only dialogs of the ring and line analyses.
#include "analysis/Stab_Msg.h"

#include <algorithm>

#include "analysis/DialogText.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "core/ShellServices.h"
#include "platform/FormBuilder.h"
#include "shell/NumberBoxes.h"

namespace latticor {

namespace {

// A trace with as many decimals (at most 12) as fit in 16 characters, at least 10 wide.
std::string TraceText(double x) { return StrFixed(x, 10, DecimalsToFit(16, 12, x)); }
// Small closing errors show six decimals; larger ones give up decimals to stay within 10
// characters.
std::string Fitted10(double x) { return StrFixed(x, 10, DecimalsToFit(10, 6, x)); }

// TColor holds blue, green and red from the high byte to the low one, so 0x0000FF is red and
// 0x80FFFF a light yellow.
constexpr TColor Green = TColor(0x008000), Red = TColor(0x0000FF), StatusBack = TColor(0x80FFFF);

}  // namespace

TStabMessage::TStabMessage(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "StabMessage", "LATTICE  STABILITY", 560, 260);
    b.Font("Arial", -12);
    // The captions of the three trace labels end in "=" because DialogStrings joins each one
    // directly to its value to form a line of the copied block.
    Label1 = b.Label("Label1", "Horizontal trace of single-turn matrix =", {16, 20, 300, 18});
    StaticText1 = b.StaticText("StaticText1", "", {330, 18, 150, 20}).Border(sbsSunken);
    Label2 = b.Label("Label2", "Vertical trace of single-turn matrix =", {16, 48, 300, 18});
    StaticText2 = b.StaticText("StaticText2", "", {330, 46, 150, 20}).Border(sbsSunken);
    Label3 = b.Label("Label3", "Longitudinal trace of single-turn matrix =", {16, 76, 300, 18});
    StaticText3 = b.StaticText("StaticText3", "", {330, 74, 150, 20}).Border(sbsSunken);
    Label4 = b.Label("Label4", "All traces should be within the range   |Trace| < 2.", {16, 108, 520, 18});
    Label5 = b.Label("Label5", "", {16, 134, 528, 48}).FontStyle({fsBold}).FontColor(TColor(0x0000FF));
    OKBtn = b.Button("OKBtn", "Continue", {16, 216, 90, 28}, mrOk).Default().OnClick(this, &TStabMessage::OnClick_OK);
    // Cancel closes with 3 instead of mrCancel, and ExecStabMessage hands that number on
    // unchanged, so a caller has to test for 3.
    Button1 = b.Button("Button1", "Cancel", {116, 216, 90, 28}, 3).Cancel();
    Button2 = b.Button("Button2", "Copy data to clipboard", {230, 216, 150, 28})
                  .OnClick(this, &TStabMessage::OnClick_CopyToClipboard);
    Button3 = b.Button("Button3", "Copy data to notebook", {390, 216, 150, 28})
                  .OnClick(this, &TStabMessage::OnClick_CopyToNotebook);
    // The list must exist before either copy button is used, as DialogStrings dereferences it
    // without a test.
    OnCreate = [this](TObject*) { lines_ = std::make_unique<TStringList>(); };
    OnShow = [this](TObject* s) { OnShow_Dlg(s); };
}

// Shows the traces and picks the verdict from the global stability flags. It is more than display:
// it can also switch off RFOn.
void TStabMessage::OnShow_Dlg(TObject*) {
    StaticText1->SetCaption(TraceText(TraceX));
    StaticText2->SetCaption(TraceText(TraceZ));
    if (RFOn) {
        StaticText3->SetCaption(TraceText(TraceS));
        StaticText3->SetEnabled(true);
    } else {
        StaticText3->SetCaption("not calculated");
        StaticText3->SetEnabled(false);
    }
    Label5->SetVisible(false);
    // Keeps the state found on opening, because RFOn itself may be cleared just below.
    const bool rf = RFOn;
    if (rf && PeriodicSolution && !LongPeriodicSolution) {
        Label5->SetCaption("Transverse planes are stable but longitudinal plane is unstable. Program can continue "
                           "with rf switched off.");
        Label5->SetVisible(true);
        // The global is cleared as soon as the dialog is shown, before a button is pressed.
        // DialogStrings reads it later and then leaves out the longitudinal line.
        RFOn = false;
    }
    if (!PeriodicSolution) {
        Label5->SetCaption("Transverse planes are unstable. Program can continue with tracking routines ONLY!");
        Label5->SetVisible(true);
    }
    // Must come after the transverse test, whose text it replaces. With rf on and no plane stable,
    // both conditions hold and the later caption stays; if the longitudinal plane is stable, the
    // transverse text remains.
    if (rf && !PeriodicSolution && !LongPeriodicSolution) {
        Label5->SetCaption("All 3 planes are unstable. Program can continue with tracking routines ONLY!");
        Label5->SetVisible(true);
    }
}

// Builds the block from the captions on the form, so the copied digits are those displayed.
// Clearing the list first keeps a second copy from repeating the lines of the first.
void TStabMessage::DialogStrings() {
    TStringList& l = *lines_;
    l.Clear();
    l.Add(TimeOfDayText());
    l.Add("TRACES OF TRANSFER MATRICES");
    l.Add(Label1->Caption() + StaticText1->Caption());
    l.Add(Label2->Caption() + StaticText2->Caption());
    if (RFOn) l.Add(Label3->Caption() + StaticText3->Caption());
    l.Add("");
}

void TStabMessage::OnClick_CopyToClipboard(TObject*) {
    DialogStrings();
    CopyBlockToClipboard(*lines_);
}

void TStabMessage::OnClick_CopyToNotebook(TObject*) {
    // The block is rebuilt at each click, so its time stamp is that of the copy and not of the
    // opening.
    DialogStrings();
    CopyBlockToNotebook(*lines_);
}

void TStabMessage::OnClick_OK(TObject*) {}

void ExecStabMessage(TComponent* owner, int& result, double halfTraceX, double halfTraceZ, double halfTraceS) {
    auto dialog = MakeForm<TStabMessage>(owner);
    // The arguments are half traces, the cosines of the phase advance in a stable plane, while the
    // dialog states its limit for full traces. A half trace of 0.3 shows as 0.6, within the limit
    // of 2; 1.05 shows as 2.1, outside it. All three must be set before ShowModal, since
    // OnShow_Dlg formats them.
    dialog->TraceX = 2 * halfTraceX;
    dialog->TraceZ = 2 * halfTraceZ;
    dialog->TraceS = 2 * halfTraceS;
    result = dialog->ShowModal();
}

TCalcStatus_Dlg::TCalcStatus_Dlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "CalcStatus_Dlg", "STATUS", 440, 240);
    b.Font("Arial", -12);
    const char* names[5] = {"Matrices", "Uncoupled transverse Twiss parameters", "Longitudinal Twiss parameters",
                            "Sigma matrices", "Coupled Teng-Edwards parameters"};
    // Addresses of the members, so that the loop can store each new control in its own field. The
    // order of names, labels and texts must agree with that of the flags in OnCreate_Dlg, or a YES
    // would stand beside the wrong quantity.
    TLabel** labels[5] = {&Label1, &Label2, &Label3, &Label4, &Label5};
    TStaticText** texts[5] = {&StaticText1, &StaticText2, &StaticText3, &StaticText4, &StaticText5};
    // Rows lie 28 apart: the last label, k = 4, has its top at 16 + 112 = 128, which leaves room
    // for the bold message at 162. A sixth row would start at 156 and run into it.
    for (int k = 0; k < 5; ++k) {
        *labels[k] = b.Label("Label" + std::to_string(k + 1), names[k], {16, 16 + 28 * k, 290, 18});
        *texts[k] = b.StaticText("StaticText" + std::to_string(k + 1), "", {320, 14 + 28 * k, 60, 20})
                        .Color(StatusBack)
                        .FontStyle({fsBold})
                        .Alignment(taCenter);
    }
    Label7 = b.Label("Label7", "The program has failed to make a full analysis of the lattice.  ", {16, 162, 410, 18})
                 .FontStyle({fsBold});
    OKBtn = b.Button("OKBtn", "OK", {110, 196, 90, 28}, mrOk).Default();
    CancelBtn = b.Button("CancelBtn", "Cancel", {230, 196, 90, 28}, mrCancel).Cancel();
    OnCreate = [this](TObject* s) { OnCreate_Dlg(s); };
}

void TCalcStatus_Dlg::OnCreate_Dlg(TObject*) {
    // The position mode is set to the designed one so that the top and left given next are kept
    // instead of being replaced by automatic placement.
    SetPosition(poDesigned);
    SetTop(ScreenUnit200 - 2 * ScreenUnit4);
    SetLeft(ScreenUnit200 + ScreenUnit100 - 2 * ScreenUnit4);
    // The flags are read once, when the form is created; the open dialog does not follow later
    // changes.
    const bool flags[5] = {StatusFlags[MatricesValid], StatusFlags[TwissValid], StatusFlags[LongTwissValid],
                           StatusFlags[SigmaValid], StatusFlags[TengEdwardsValid]};
    TStaticText* texts[5] = {StaticText1, StaticText2, StaticText3, StaticText4, StaticText5};
    for (int k = 0; k < 5; ++k) {
        texts[k]->SetCaption(flags[k] ? "YES" : "NO");
        texts[k]->Font().SetColor(flags[k] ? Green : Red);
    }
}

void ExecCalcStatus_Dlg(TComponent* owner, int& result) {
    auto dialog = MakeForm<TCalcStatus_Dlg>(owner);
    // The result is 1 for OK and 2 for Cancel, the plain modal results.
    result = dialog->ShowModal();
}

TMatrixOnlyDlg::TMatrixOnlyDlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "MatrixOnlyDlg", "LATTICE  STATUS", 560, 300);
    b.Font("Arial", -12);
    GroupBox1 = b.GroupBox("GroupBox1", "1. GEOMETRY - CLOSING ERRORS", {8, 8, 544, 176});
    auto g = b.Inside(GroupBox1);
    // Creates the five rows in the order of these lists. OnCreate_Dlg relies on it: three position
    // errors first, then the horizontal and vertical angle.
    AddClosingErrorRows(g, {&Label1, &Label2, &Label3, &Label4, &Label5},
                        {&StaticText1, &StaticText2, &StaticText3, &StaticText4, &StaticText5});
    // Empty here, because whether the ring closes is written by OnCreate_Dlg.
    Label6 = g.Label("Label6", "", {350, 22, 190, 18}).FontStyle({fsBold});
    Label7 = b.Label("Label7", "Lattice contains matrices that cannot be treated", {16, 192, 520, 18});
    Label8 = b.Label("Label8", "by the analytic methods available in this program.", {16, 212, 520, 18});
    Label9 = b.Label("Label9", "Only single-particle tracking is possible.", {16, 232, 520, 18}).FontStyle({fsBold});
    OKBtn = b.Button("OKBtn", "OK", {150, 262, 90, 28}, mrOk).Default();
    CancelBtn = b.Button("CancelBtn", "Cancel", {270, 262, 90, 28}, mrCancel).Cancel();
    OnCreate = [this](TObject* s) { OnCreate_Dlg(s); };
}

void TMatrixOnlyDlg::OnCreate_Dlg(TObject*) {
    SetPosition(poDesigned);
    SetLeft(GraphUnit200);
    SetTop(GraphUnit100 + GraphUnit30);
    // ShowNumber gets the value itself as well as its text, which is shortened to fit the field.
    ShowNumber(StaticText1, ClosingErrorX, Fitted10(ClosingErrorX));
    ShowNumber(StaticText2, ClosingErrorY, Fitted10(ClosingErrorY));
    ShowNumber(StaticText3, ClosingErrorZ, Fitted10(ClosingErrorZ));
    ShowNumber(StaticText4, ClosingErrorAngleH, Fitted10(ClosingErrorAngleH));
    ShowNumber(StaticText5, ClosingErrorAngleV, Fitted10(ClosingErrorAngleV));
    Label6->SetCaption(ClosedRing ? "Lattice is a closed ring." : "Lattice is not a closed ring.");
}

// Takes no lattice data from the caller: the form reads the global closing errors and ClosedRing
// when it is created, so these must be up to date before the call.
void ExecMatrixOnlyDlg(TComponent* owner, int& result) {
    auto dialog = MakeForm<TMatrixOnlyDlg>(owner);
    result = dialog->ShowModal();
}

}  // namespace latticor
