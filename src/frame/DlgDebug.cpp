// The debug-watch dialog.
#include "frame/DlgDebug.h"

#include "core/DebugWatches.h"
#include "core/DrawingDefaults.h"
#include "core/NumberText.h"
#include "platform/FormBuilder.h"
#include "shell/NumberBoxes.h"

namespace latticor {

// Shows the shared debug variables in a small modal dialog. DebugWatchTexts formats them in a
// fixed order that matches both the names in the constructor and the Values array, so the three
// have to change together. OnCreate_Debug fills the boxes once, which makes the display a snapshot
// that does not follow later changes.
void DebugWatchTexts(std::string (&texts)[8]) {
    texts[0] = StrFixedFit(DebugFloat1, 17, 8);
    texts[1] = StrFixedFit(DebugFloat2, 17, 8);
    texts[2] = StrInt(DebugInteger1, 12);
    texts[3] = StrInt(DebugInteger2, 12);
    texts[4] = DebugFlag1 ? "true" : "false";
    texts[5] = DebugFlag2 ? "true" : "false";
    texts[6] = DebugString1;
    texts[7] = DebugString2;
}

TDebugWatches::TDebugWatches(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "DebugWatches", "DEBUG  WATCHES", 340, 270);
    b.At(292, 192);
    Heading = b.Label("[For program development]", 16, 8);
    static const char* const names[8] = {"Float1 = ", "Float2 =", "Integer1 =", "Integer2 =",
                                         "Flag1 =",   "Flag2 =",  "String1 =",  "String2 ="};
    for (int k = 0; k < 8; ++k) {
        b.Label(names[k], 16, 36 + 24 * k);
        Values[k] = b.StaticText("Value" + std::to_string(k + 1), "", {100, 34 + 24 * k, 220, 20})
                        .Alignment(taRightJustify)
                        .Border(sbsSunken)
                        .OnClick(this, &TDebugWatches::OnClickOK_Debug);
    }
    OKButton = b.Button("OKButton", "OK", {132, 232, 75, 25}, mrOk).Default();
    // A click on the form's background or on a value box closes the dialog with the same result as
    // the OK button.
    OnClick = [this](TObject* s) { OnClickOK_Debug(s); };
    OnCreate = [this](TObject* s) { OnCreate_Debug(s); };
}

void TDebugWatches::OnCreate_Debug(TObject*) {
    std::string texts[8];
    DebugWatchTexts(texts);
    // The two numbers at index 0 and 1 go through ShowNumber, which takes the value as well as its
    // text; the other six are plain captions.
    for (int k = 2; k < 8; ++k) Values[k]->SetCaption(texts[k]);
    ShowNumber(Values[0], DebugFloat1, texts[0]);
    ShowNumber(Values[1], DebugFloat2, texts[1]);
}

void TDebugWatches::OnClickOK_Debug(TObject*) { SetModalResult(mrOk); }

}  // namespace latticor
