// The links table dialog.
#include "matchingui/Dlg_Link.h"

#include "core/Globals.h"
#include "core/NumberText.h"
#include "datasheet/MatchMarks.h"
#include "platform/FormBuilder.h"
#include "shell/NumberBoxes.h"

namespace latticor {

// Fills a table of up to 24 matching variables, each with the cell linked to it, the link factor
// and the master variable. The constructor lays out empty cells and hangs OnCreate_Links on
// OnCreate, which reads the links from the global matching state and writes the captions.
// LinkKindName supplies the kind part of each name and gives blanks for a number outside 1 to 9.
// The table only displays the links; nothing here writes them back.
std::string LinkKindName(int kind) {
    static const char* const names[10] = {"         ", "Length   ", "Hor. ang.", "Ver. ang.", "Edge ang1",
                                          "Edge ang2", "Gradient ", "Skew grad", "Sol. fld ", "Position "};
    return kind >= 1 && kind <= 9 ? names[kind] : names[0];
}

TLinks_Dlg::TLinks_Dlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "Links_Dlg", "LINKS", 434, 533);
    b.Colour(clSilver).Font("Times New Roman", -15, TFontStyles(fsBold));
    const auto header = [&](const char* text, int x) { b.Label(text, x, 9).FontHeight(-13).FontStyle(TFontStyles(fsBold)); };
    header("No.", 16);
    header("Linked variable", 56);
    header("Link factor", 202);
    header("Master variable", 328);
    // Rows lie 19 pixels apart from y = 32, so row 24 sits at 32 + 19 * 23 = 469, above the
    // buttons at 497.
    for (int i = 1; i <= 24; ++i) {
        const int y = 32 + 19 * (i - 1);
        b.Label(std::to_string(i) + ".", 16, i >= 23 ? y - 1 : y).FontHeight(-13).FontStyle(TFontStyles(fsBold));
        const auto text = [&](int k, int x, int w) {
            StaticText[k] = b.StaticText("StaticText" + std::to_string(k), "", {x, y, w, 17})
                                .FontHeight(-13)
                                .FontStyle(TFontStyles());
        };
        text(i, 56, 124);
        b.Label("=", 181, y).FontHeight(-13).FontStyle(TFontStyles());
        text(24 + i, 200, 106);
        b.Label("x", 310, y).FontHeight(-13).FontStyle(TFontStyles());
        text(48 + i, 328, 104);
    }
    OKBtn = b.Button("OKBtn", "OK", {140, 497, 75, 25}, mrOk).Default();
    CancelBtn = b.Button("CancelBtn", "Cancel", {220, 497, 75, 25}, mrCancel).Cancel();
    OnCreate = [this](TObject*) { OnCreate_Links(); };
}

void TLinks_Dlg::OnCreate_Links() {
    // All 72 cells are emptied first, because the loop below stops at MatchVarCount and would
    // leave the later rows untouched.
    for (int k = 1; k <= 72; ++k) StaticText[k]->SetCaption("");
    for (int i = 1; i <= MatchVarCount && i <= 24; ++i) {
        int p = 0, kind = 0, lp = 0, lk = 0;
        FindMatchVariable(i, p, kind);
        FindVariableLink(i, lp, lk);
        // A p below 1 names no unit, so UnitName is not indexed and the master cell stays empty.
        const std::string master = p >= 1 ? LinkKindName(kind) + " " + UnitName[p].str() : std::string();
        // The name is cut to 22 characters to suit the narrow third column.
        StaticText[48 + i]->SetCaption(master.substr(0, 22));
        if (lp != 0) {
            StaticText[i]->SetCaption(LinkKindName(lk) + " " + UnitName[lp].str());
            ShowNumber(StaticText[24 + i], MatchLinkRatio[i], StrFixedFit(MatchLinkRatio[i], 10, 4));
        } else {
            StaticText[i]->SetCaption("No link");
            StaticText[24 + i]->SetCaption("None");
        }
    }
}

void ExecLinks_Dlg(TComponent* owner) {
    auto d = MakeForm<TLinks_Dlg>(owner);
    d->ShowModal();
}

}  // namespace latticor
