// The "other basic data" dialog.
#include "beamui/OtherDat.h"

#include <optional>
#include <string>
#include <utility>

#include "beam/Kinematics.h"
#include "core/Globals.h"
#include "core/LatticeHelpers.h"
#include "core/ClockText.h"
#include "core/Layout.h"
#include "core/NotebookService.h"
#include "core/NumberText.h"
#include "core/ShellServices.h"
#include "optics/ArrayStatistics.h"
#include "optics/ElementIntegrals.h"
#include "platform/Dialogs.h"
#include "platform/FormBuilder.h"
#include "platform/MessageBox.h"
#include "shell/InputCheck.h"
#include "shell/NumberBoxes.h"

namespace latticor {

namespace {

// Works out averages, extremes, path length and transit time over a run of lattice elements and
// shows them in sixteen rows. The row texts, the result boxes and the values of OnClick_Compute
// share one index from 0 to 15, so their orders must agree. An accepted change of an element index
// or of the integration method clears the rows, so that old figures do not stand beside new
// settings. The copy commands read the labels and boxes, not the numbers behind them.
constexpr const char* NoResult = "~ ~";
constexpr const char* NotAvailable = " not available ";
// An element integral that the chosen integration cannot give.
constexpr double IntegralUnavailable = 999.0;

// OnClick_Compute fixes this order: rows 0 to 5 take the averages, 6 to 13 the maximum and minimum
// pairs, 14 the length and 15 the time. A row moved here must be moved there too.
constexpr const char* RowTexts[16][2] = {
    {"Average beta-x", "[m] = "},
    {"Average of square root of beta-x", "[m1/2] = "},
    {"Average beta-z", "[m] = "},
    {"Average of square root of beta-z", "[m1/2] = "},
    {"Average Dx", "[m] = "},
    {"Average Dz", "[m] = "},
    {"Maximum beta-x", "[m] = "},
    {"Minimum beta-x", "[m] = "},
    {"Maximum beta-z", "[m] = "},
    {"Minimum beta-z", "[m] = "},
    {"Maximum Dx", "[m] = "},
    {"Minimum Dx", "[m] = "},
    {"Maximum Dz", "[m] = "},
    {"Minimum Dz", "[m] = "},
    {"Length of beam path", "[m] = "},
    {"Revolution/transit time", "[1E-6 s] ="},
};

std::string Number12(double x) { return StrFixed(x, 12, 6); }

// The beam working values that the time of flight leaves at the last unit's energy.
struct TBeamScalars {
    // The initialisers copy the globals when an object is made, so it must be made before the call
    // that changes them.
    double gamma = RelGamma, beta = RelBeta, magRigidity = MagRigidity, elecRigidity = ElecRigidity;
    int massNumber = MassNumber;
    // Runs at the end of the scope, also when an exception leaves it, and puts the kept values
    // back.
    ~TBeamScalars() {
        RelGamma = gamma;
        RelBeta = beta;
        MagRigidity = magRigidity;
        ElecRigidity = elecRigidity;
        MassNumber = massNumber;
    }
};

}  // namespace

TOtherDataDlg::TOtherDataDlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "OtherDataDlg", "OTHER  BASIC  DATA", 610, 530);
    b.At(ScreenUnit200 - ScreenUnit50, ScreenUnit200 - ScreenUnit10);
    b.Font("Times New Roman", -14, fsBold);
    Label1 = b.Label("From entry to element index no.", 16, 16);
    Edit1 = b.Edit("Edit1", {240, 12, 70, 25}).OnChange([this](TObject* s) { OnChange_Edit1(s); });
    Label2 = b.Label("To exit of element index no.", 16, 48);
    Edit2 = b.Edit("Edit2", {240, 44, 70, 25}).OnChange([this](TObject* s) { OnChange_Edit2(s); });
    StaticText17 = b.StaticText("StaticText17", "", {16, 80, 294, 22});
    RadioGroup1 = b.RadioGroup("RadioGroup1", "INTEGRATION:", {340, 8, 254, 70}, {"Numerical", "Analytic"})
                      .OnClick(this, &TOtherDataDlg::OnClick_RG1);
    ComputeBtn = b.Button("ComputeBtn", "(Re-) Compute", {340, 86, 254, 26}).OnClick(this, &TOtherDataDlg::OnClick_Compute);
    // Rows stand 22 apart: k = 15 gives top 452 and, at a height of 20, ends at 472, above the
    // buttons at 494.
    for (int k = 0; k < 16; ++k) {
        const int top = 122 + 22 * k;
        NameLabels[k] = b.Label(RowTexts[k][0], 16, top + 2);
        UnitLabels[k] = b.Label(RowTexts[k][1], 260, top + 2);
        ResultTexts[k] = b.StaticText("Result" + std::to_string(k + 1), NoResult, {340, top, 120, 20})
                             .Alignment(taRightJustify);
    }
    NotesBox = b.GroupBox("NotesBox", "NOTES:", {476, 122, 118, 232});
    auto notes = b.Inside(NotesBox);
    notes.Label("Note1",
                "Maximum and minimum values are found from the listings.  Differences may occur after subdividing "
                "elements.",
                {8, 22, 102, 140});
    notes.Label("Note2", "Wigglers are assumed to be switched off ", {8, 166, 102, 60});
    ClipboardBtn = b.Button("ClipboardBtn", "Copy data to clipboard", {16, 494, 190, 26})
                       .OnClick(this, &TOtherDataDlg::OnClick_CopyToClipboard);
    NotebookBtn = b.Button("NotebookBtn", "Copy data to notebook", {214, 494, 190, 26})
                      .OnClick(this, &TOtherDataDlg::OnClick_CopyToNotebook);
    QuitBtn = b.Button("QuitBtn", "Quit", {476, 494, 118, 26}, mrOk)
                  .Default()
                  .OnClick(this, &TOtherDataDlg::OnClick_QuitBtn);
    // Qualified because this class has a method OnCreate that hides the form's event of the same
    // name.
    TForm::OnCreate = [this](TObject* s) { OnCreate(s); };
}

void TOtherDataDlg::OnCreate(TObject*) {
    const int N = UnitCount;
    writing_ = true;
    Edit1->SetText("1");
    Edit2->SetText(std::to_string(N));
    writing_ = false;
    StaticText17->SetCaption("Total no. of elements is " + StrInt(N, 6));
    // Item 1 is "Analytic"; the member is set as well, so that both agree whether or not this call
    // runs OnClick_RG1.
    RadioGroup1->SetItemIndex(1);
    Analytic = true;
    From = 1;
    To = N;
    ClearResults();
    DataLines.Clear();
}

void TOtherDataDlg::ClearResults() {
    for (TStaticText* t : ResultTexts) t->SetCaption(NoResult);
}

void TOtherDataDlg::OnClick_RG1(TObject*) {
    Analytic = RadioGroup1->ItemIndex() == 1;
    ClearResults();
}

// Writes index only on success, so after a refusal the caller's variable keeps its value.
bool TOtherDataDlg::ReadIndex(TEdit* edit, int& index) {
    TInputCheck in(*this);
    const int value = in.Integer(edit, CodeBadValue).InRange(1, UnitCount, CodeOutOfRange);
    if (!in.Passed()) return false;
    index = value;
    return true;
}

// Runs as the text changes; a refused entry leaves From and the shown results as they were.
void TOtherDataDlg::OnChange_Edit1(TObject*) {
    if (writing_) return;
    int i = 0;
    if (!ReadIndex(Edit1, i)) return;
    From = i;
    ClearResults();
}

void TOtherDataDlg::OnChange_Edit2(TObject*) {
    if (writing_) return;
    int i = 0;
    if (!ReadIndex(Edit2, i)) return;
    To = i;
    ClearResults();
}

void TOtherDataDlg::OnClick_Compute(TObject*) {
    // The fields as they stand, so that the results belong to the indices shown; From and To are put in order
    // here rather than while a number is being typed.
    int from = 0, to = 0;
    if (!ReadIndex(Edit1, from) || !ReadIndex(Edit2, to)) return;
    if (from > to) std::swap(from, to);
    From = from;
    To = to;
    // Holds the change handlers off while the ordered pair is written back: 9 and 4 typed in
    // become 4 and 9.
    writing_ = true;
    Edit1->SetText(std::to_string(From));
    Edit2->SetText(std::to_string(To));
    writing_ = false;

    // The stretch runs to the exit of element To, hence To + 1: for the single element 3 the
    // bounds are 3 and 4.
    const double L = PathLengthBetween(From, To + 1);
    // The six averages divide by L, so a zero length stops here before a row is written.
    if (L == 0) {
        MessageBox("No results, length of lattice is zero", "STOP", MB_OK | MB_ICONQUESTION);
        return;
    }
    using Integral = double (*)(int, bool);
    // In the order of rows 0 to 5.
    const Integral integrals[6] = {IntBetaX, IntSqrtBetaX, IntBetaZ, IntSqrtBetaZ, IntDispX, IntDispZ};
    // Each result, or no value where an integral is not available.
    std::optional<double> values[16];
    for (int k = 0; k < 6; ++k) {
        double sum = 0;
        bool available = true;
        for (int i = From; i <= To && available; ++i) {
            const double v = integrals[k](i, Analytic);
            // One element without an integral spoils the whole average: the loop ends, values[k]
            // stays empty and the row reads "not available".
            if (v == IntegralUnavailable)
                available = false;
            else
                sum += v;
        }
        if (available) values[k] = sum / L;
    }
    const PosTable* tables[4] = {&BetaX, &BetaZ, &DispX, &DispZ};
    // Table k fills rows 6 + 2k and 7 + 2k: Dx, with k = 2, goes to rows 10 and 11. The
    // integration method plays no part here.
    for (int k = 0; k < 4; ++k) {
        values[6 + 2 * k] = ArrayMax(*tables[k], From, To);
        values[7 + 2 * k] = ArrayMin(*tables[k], From, To);
    }
    values[14] = L;
    {
        // The inner block ends the object's life right after the time of flight, so the beam
        // scalars are back before the rows are shown.
        const TBeamScalars kept;
        // The factor turns seconds into the 1E-6 s of the row's unit label.
        values[15] = TimeOfFlight(From, To) * 1e6;
    }
    for (int k = 0; k < 16; ++k) {
        if (values[k])
            ShowNumber(ResultTexts[k], *values[k], Number12(*values[k]));
        else
            ResultTexts[k]->SetCaption(NotAvailable);
    }
}

// Takes the captions as they stand, so the text matches the screen, placeholders included. It is
// rebuilt for each copy, which makes the time in its first line that of the copy.
void TOtherDataDlg::BuildDataLines() {
    DataLines.Clear();
    DataLines.Add(TimeOfDayText());
    DataLines.Add("OTHER BASIC DATA:");
    for (int k = 0; k < 16; ++k)
        DataLines.Add(NameLabels[k]->Caption() + " " + UnitLabels[k]->Caption() + ResultTexts[k]->Caption());
    DataLines.Add("");
}

void TOtherDataDlg::OnClick_CopyToClipboard(TObject*) {
    BuildDataLines();
    TClipboard* clipboard = Clipboard();
    clipboard->Open();
    clipboard->Clear();
    clipboard->SetAsText(DataLines.Text());
    clipboard->Close();
}

void TOtherDataDlg::OnClick_CopyToNotebook(TObject*) {
    BuildDataLines();
    AppendToNotebook(DataLines.ToVector());
}

// The button's own mrOk closes the dialog; only the text block is left to empty here.
void TOtherDataDlg::OnClick_QuitBtn(TObject*) { DataLines.Clear(); }

void ExecOtherDataDlg(TComponent* owner) {
    // Declared before the dialog, so that it is destroyed after it and the display code is set
    // last.
    struct TDisplayCodeOnExit {
        ~TDisplayCodeOnExit() { SetDisplayCode("SO"); }
    } code;
    auto dialog = MakeForm<TOtherDataDlg>(owner);
    dialog->ShowModal();
}

}  // namespace latticor
