// The debug-watch dialog.
#include "frame/DlgDebug.h"

#include "core/DrawingDefaults.h"
#include "core/NumberText.h"

namespace latticor {

void DebugWatchTexts(std::string (&texts)[8]) {
    texts[0] = StrFixed(DebugFloat1, 17, 8);
    texts[1] = StrFixed(DebugFloat2, 17, 8);
    texts[2] = StrInt(DebugInteger1, 12);
    texts[3] = StrInt(DebugInteger2, 12);
    texts[4] = DebugFlag1 ? "true" : "false";
    texts[5] = DebugFlag2 ? "true" : "false";
    texts[6] = DebugString1;
    texts[7] = DebugString2;
}

TDebugWatches::TDebugWatches(TComponent* owner) : TForm(owner) {
    SetName("DebugWatches");
    SetCaption("DEBUG  WATCHES");
    SetBorderStyle(bsDialog);
    SetBounds(292, 192, 360, 300);
    SetClientWidth(340);
    SetClientHeight(270);
    Heading = new TLabel(this, this);
    Heading->SetCaption("[For program development]");
    Heading->SetLeft(16);
    Heading->SetTop(8);
    static const char* const names[8] = {"Float1 = ", "Float2 =", "Integer1 =", "Integer2 =",
                                         "Flag1 =",   "Flag2 =",  "String1 =",  "String2 ="};
    for (int k = 0; k < 8; ++k) {
        TLabel* l = new TLabel(this, this);
        l->SetCaption(names[k]);
        l->SetLeft(16);
        l->SetTop(36 + 24 * k);
        Values[k] = new TStaticText(this, this);
        Values[k]->SetAutoSize(false);
        Values[k]->SetAlignment(taRightJustify);
        Values[k]->SetBorderStyle(sbsSunken);
        Values[k]->SetBounds(100, 34 + 24 * k, 220, 20);
        Values[k]->OnClick = [this](TObject* s) { OnClickOK_Debug(s); };
    }
    OKButton = new TButton(this, this);
    OKButton->SetCaption("OK");
    OKButton->SetBounds(132, 232, 75, 25);
    OKButton->SetDefault(true);
    OKButton->SetModalResult(mrOk);
    OnClick = [this](TObject* s) { OnClickOK_Debug(s); };
    OnCreate = [this](TObject* s) { OnCreate_Debug(s); };
}

void TDebugWatches::OnCreate_Debug(TObject*) {
    std::string texts[8];
    DebugWatchTexts(texts);
    for (int k = 0; k < 8; ++k) Values[k]->SetCaption(texts[k]);
}

void TDebugWatches::OnClickOK_Debug(TObject*) { SetModalResult(mrOk); }

}  // namespace latticor
