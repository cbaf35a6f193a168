// The link ratio dialog.
#include "matching/Dlg_Lnk1.h"

#include <cstdio>

#include "core/Layout.h"
#include "platform/FormBuilder.h"
#include "shell/InputCheck.h"

namespace latticor {

namespace {
constexpr int CodeZero = 1011;  // "Parameter cannot be zero."
}

TLink_Dlg::TLink_Dlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "Link_Dlg", "LINKING MATCHING VARIABLES", 360, 180);
    b.Font("Arial", -12);
    Label1 = b.Label("Label1", "Enter the numerical ratio that links the two matching variables", {16, 12, 328, 36})
                 .Alignment(taCenter)
                 .WordWrap(true);
    Label2 = b.Label("Label2", "Ratio of Link VAR/(VAR ##)=", {16, 62, 190, 20});
    Edit1 = b.Edit("Edit1", {212, 58, 120, 24});
    Label3 = b.Label("Label3", "Ratio must be positive when linking lengths", {16, 94, 328, 20});
    OKBtn = b.Button("OKBtn", "OK", {84, 132, 90, 28}, mrOk).Default().OnClick(this, &TLink_Dlg::OnClick_OK);
    CancelBtn = b.Button("CancelBtn", "Cancel", {186, 132, 90, 28}, mrCancel).Cancel();
    OnCreate = [this](TObject*) {
        SetLeft(GraphUnit200 + GraphUnit100 - 2 * GraphUnit4);
        SetTop(GraphUnit100 + GraphUnit40 - 2 * GraphUnit4);
        SetPosition(poScreenCenter);
    };
    // The caption is built on showing because ExecLink_Dlg sets LinkVariable only after
    // construction. Variable 7 gives "(VAR 7)" and 12 gives "(VAR12)".
    OnShow = [this](TObject*) {
        Edit1->SetText("1.0");
        char text[40];
        std::snprintf(text, sizeof text, "Ratio of (Link VAR)/(VAR%2d)=", LinkVariable);
        Label2->SetCaption(text);
    };
}

// LinkRatio is written only once all checks have passed, so a refused entry leaves the earlier
// value in place.
void TLink_Dlg::OnClick_OK(TObject*) {
    TInputCheck in(*this);
    const double v = in.Real(Edit1, CodeBadValue);
    in.Require(v != 0, CodeZero, Edit1);
    if (!in.Passed()) return;
    // A ratio of -0.5 is refused for lengths but accepted for the other kinds; zero has already
    // been refused for all of them.
    if (LinkKind == 1 && v < 0) {
        MessageBox("When linking lengths the link ratio must be positive.", "PLEASE RE-EDIT", MB_OK);
        // The OK button carries mrOk, so the result is cleared to keep the dialog open for another
        // entry.
        SetModalResult(0);
        return;
    }
    LinkRatio = v;
}

// An accepted ratio is never zero, so a ratio of 0 on return means that the dialog was not
// confirmed.
void ExecLink_Dlg(TComponent* owner, double& ratio, int variable, int& modalResult, int kind) {
    auto d = MakeForm<TLink_Dlg>(owner);
    d->LinkKind = kind;
    d->LinkVariable = variable;
    modalResult = d->ShowModal();
    ratio = modalResult == 1 ? d->LinkRatio : 0;
}

}  // namespace latticor
