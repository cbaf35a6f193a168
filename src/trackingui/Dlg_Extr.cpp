// The result form of the third-order separatrix search.
#include "trackingui/Dlg_Extr.h"

#include "analysis/DialogText.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "graphs/Wnd_Grph.h"
#include "shell/NumberBoxes.h"
#include "tracking/SeparatrixSearch.h"

namespace latticor {

namespace {

// The rows of the form: the label and the one or two static texts (0: none).
struct TRow {
    // Shows the results of the third-order separatrix search and copies them as text. Three row
    // tables drive both the layout of the form and the text block, so the two keep the same labels
    // and order. The numbers in the tables are indices into StaticText, and FillExtr3rdOrder
    // writes to the same indices, so they must be changed together. ShowExtr3rdOrder_Dlg builds
    // the form, fills it and then shows it. The row helpers also serve the gap read-out.
    const char* Label;
    int First, Second;
};
// These labels also go into the text block, whose heading says that it can be reloaded; a changed
// label changes that text too.
constexpr TRow Results[6] = {{"Absolute dp/p of resonance (determined by lattice) =", 1, 0},
                             {"Equilibrium orbit position of resonance [m] =", 2, 0},
                             {"Angle of equilibrium orbit of resonance [rad] =", 3, 0},
                             {"Mom. spread/deviation dp/p to be extracted (input data) =", 4, 0},
                             {"Absolute dp/p for off-resonance beam =", 5, 0},
                             {"Emittance required in \"waiting\" beam [Pi mm mrad] =", 6, 0}};
constexpr TRow OnRes[3] = {{"Spiral step (on-resonance ions) [m] =", 7, 0},
                           {"Extracted beam positions (on-res.) [m] =", 9, 10},
                           {"Extracted beam angles (on-res.) [rad] =", 11, 12}};
constexpr TRow OffRes[3] = {{"Spiral step (off-resonance ions) [m] =", 13, 0},
                            {"Extracted beam positions (off-res.) [m] =", 15, 16},
                            {"Extracted beam angles (off-res. ) [rad] =", 17, 18}};
constexpr int RowStep = 26;
const std::string Stars = "**********";
const std::string EmptyLine = "\r\n";

// The comparison is exact: a step merely close to one of the two marks counts as a real result.
bool Sentinel(double step) { return step == -9999.0 || step == -8888.0; }

}  // namespace

void MakeReadoutRow(TFormBuilder& b, const std::string& label, int top, TStaticText*& first, TStaticText** second) {
    b.Label(label, 12, top + 2);
    first = b.StaticText("", "", {420, top, 110, 22}).Border(sbsSunken).Alignment(taRightJustify);
    // A null second means a row with a single value, which ends here without the "to" and the
    // second box.
    if (!second) return;
    b.Label("to", 540, top + 2);
    *second = b.StaticText("", "", {562, top, 110, 22}).Border(sbsSunken).Alignment(taRightJustify);
}

// Takes the captions as shown, so rounding, stars and placeholders reach the text too. Label "A ="
// with captions 1 and 2 gives "A = 1 to 2".
std::string ReadoutLine(const std::string& label, const TStaticText* first, const TStaticText* second) {
    std::string line = label + " " + first->Caption();
    if (second) line += " to " + second->Caption();
    return line;
}

void PlaceSeparatrixOutput(TFormBuilder& b) {
    b.At(RightPanelX - PanelHalfSide - GraphUnit10, MainAxisY - PanelHalfSide - GraphUnit50);
}

TExtr3rdOrder_Dlg::TExtr3rdOrder_Dlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "Extr3rdOrder_Dlg", "SEPARATRIX  OUTPUT  FOR  3RD ORDER  EXTRACTION", 690, 500);
    b.Label("Label1",
            "HOW THE EMITTANCE AND MOMENTUM SPREAD ARE INTERPRETED DEPENDS ON THE TYPE OF EXTRACTION TO BE USED ",
            {12, 10, 666, 36});
    int top = 52;
    // Captures top by reference, so each group starts where the last one ended, plus a gap of 10:
    // from 52 the groups end at 218, 306 and 394.
    const auto rows = [&](const TRow* table, int n) {
        for (int k = 0; k < n; ++k, top += RowStep) {
            const TRow& r = table[k];
            // A Second of 0 must become a null pointer; the address of StaticText[0] would create
            // an unwanted second box.
            MakeReadoutRow(b, r.Label, top, StaticText[r.First], r.Second ? &StaticText[r.Second] : nullptr);
        }
        top += 10;
    };
    rows(Results, 6);
    rows(OnRes, 3);
    rows(OffRes, 3);
    // Slots 8 and 14 belong to no row and stay null, hence the test before naming.
    for (int k = 1; k <= 18; ++k)
        if (StaticText[k]) StaticText[k]->SetName("StaticText" + std::to_string(k));
    b.Label("Label2", "[To inner positions add thickness of electrostatic septum wires]", {12, top, 666, 20});
    b.Label("Label3",
            "ASSUMES THE CLOSEST WALL IS THE WIRES OF THE ELECTROSTATIC SEPTUM AND CHOOSES THE SEPARATRIX "
            "ACCORDINGLY ",
            {12, top + 24, 666, 36});
    const int buttons = top + 68;
    OKBtn = b.Button("OKBtn", "OK", {12, buttons, 95, 28}, mrOk).Default().Cancel();
    ClipboardBtn = b.Button("ClipboardBtn", "Copy data to clipboard", {300, buttons, 180, 28})
                       .OnClick(this, &TExtr3rdOrder_Dlg::OnClick_CopyToClipBoard);
    NotebookBtn = b.Button("NotebookBtn", "Copy data to notebook", {492, buttons, 180, 28})
                      .OnClick(this, &TExtr3rdOrder_Dlg::OnClick_CopyToNotebook);
    // Fits the height to the rows in place of the 500 given above: the buttons lie at 394 + 68 =
    // 462, so the height becomes 502.
    SetClientHeight(buttons + 40);
    PlaceSeparatrixOutput(b);
}

TStringList TExtr3rdOrder_Dlg::TextBlock() const {
    TStringList block;
    block.Add(TimeOfDayText());
    block.Add("3RD ORDER EXTRACTION - can be reloaded, do not re-format");
    const auto lines = [&](const TRow* table, int n) {
        for (int k = 0; k < n; ++k)
            block.Add(ReadoutLine(table[k].Label, StaticText[table[k].First],
                                  table[k].Second ? StaticText[table[k].Second] : nullptr));
        // Separates the three groups in the text.
        block.Add(EmptyLine);
    };
    lines(Results, 6);
    lines(OnRes, 3);
    lines(OffRes, 3);
    return block;
}

void TExtr3rdOrder_Dlg::OnClick_CopyToClipBoard(TObject*) { CopyBlockToClipboard(TextBlock()); }

void TExtr3rdOrder_Dlg::OnClick_CopyToNotebook(TObject*) { CopyBlockToNotebook(TextBlock()); }

void FillExtr3rdOrder(TExtr3rdOrder_Dlg& d, const TSeparatrixSearch& r) {
    const auto put = [&](int k, double v) { ShowNumber(d.StaticText[k], v, StrFixedFit(v, 10, 6)); };
    put(1, r.ResonanceDpP);
    // These two values come from the global ResultPairsX and not from r, so the form must be
    // filled while that array still holds the results of this search.
    put(2, ResultPairsX[1]);
    put(3, ResultPairsX[2]);
    put(4, r.ExtractDpP);
    // The off-resonance value is the sum of the two: a resonance at 0.001 with 0.002 to be
    // extracted shows 0.003.
    put(5, r.ResonanceDpP + r.ExtractDpP);
    put(6, r.WaitingEmittance);
    // The inner position is the septum itself on both sides, so 9 and 15 are filled even when the
    // step of that side is a sentinel.
    put(9, r.SeptumX);
    put(15, r.SeptumX);
    // One side of the extracted beam: step, far position and both angles, or stars when the step is a sentinel.
    const auto side = [&](int first, double step, double angle, double angleFar) {
        // Must be tested before the sum below, or a mark such as -9999.0 would be added to SeptumX
        // and shown as a position.
        if (Sentinel(step)) {
            // With first = 7 these are fields 7, 10, 11 and 12, with first = 13 fields 13, 16, 17
            // and 18; the tables above must keep this spacing.
            for (int k : {first, first + 3, first + 4, first + 5}) d.StaticText[k]->SetCaption(Stars);
            return;
        }
        put(first, step);
        // The far position lies one spiral step beyond the septum: SeptumX 0.05 and a step of 0.01
        // show 0.06.
        put(first + 3, r.SeptumX + step);
        put(first + 4, angle);
        put(first + 5, angleFar);
    };
    side(7, r.SpiralStepOn, r.SeptumAngleOn, r.SeptumAngleOnFar);
    side(13, r.SpiralStepOff, r.SeptumAngleOff, r.SeptumAngleOffFar);
}

void ShowExtr3rdOrder_Dlg(TComponent* owner, const TSeparatrixSearch& r) {
    auto d = MakeForm<TExtr3rdOrder_Dlg>(owner);
    FillExtr3rdOrder(*d, r);
    d->ShowModal();
}

}  // namespace latticor
