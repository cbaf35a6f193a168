// Dialogs declared with the form builder: the form's settings, each kind of control with its properties, the
// controls placed inside a group, Enter and Esc through the default and cancel buttons, and panel buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/FormBuilder.h"
#include "platform/Testing.h"

namespace latticor {
namespace {

using testing::Session;

// Builds one dialog in its constructor with the form builder and checks it from three sides: the
// properties its controls end up with, the result and handlers that Enter and Esc lead to, and a
// panel that works as a button. The handlers append to Ran, so a test can tell from it what ran
// and in which order. The tests open a Session before they make the dialog, and the keys are
// pressed inside an answer that is queued before ShowModal starts.
class TBuiltDlg : public TForm {
public:
    TEdit* Edit1;
    TCheckBox* CheckBox1;
    TRadioGroup* RadioGroup1;
    TGroupBox* GroupBox1;
    TEdit* Edit2;
    TPanel* Panel1;
    TButton *OKBtn, *CancelBtn;
    std::vector<std::string> Ran;

    explicit TBuiltDlg(TComponent* owner) : TForm(owner) {
        TFormBuilder b(*this, "BuiltDlg", "BUILT  DIALOG", 400, 260);
        b.Label("Value:", 10, 12);
        // The builder takes left, top, width and height, while TRect holds edges: {80, 10, 100,
        // 22} is read back as (80, 10, 180, 32). The chained setters still end in the control's
        // own pointer.
        Edit1 = b.Edit("Edit1", {80, 10, 100, 22}, "1.5").MaxLength(8).Hint("the value");
        CheckBox1 = b.CheckBox("CheckBox1", "Ramp", {200, 10, 90, 22}, true);
        RadioGroup1 = b.RadioGroup("RadioGroup1", "Quantity", {10, 40, 180, 80}, {"Energy", "Momentum"}, 1);
        GroupBox1 = b.GroupBox("GroupBox1", "NOTES :", {200, 40, 190, 80});
        Edit2 = b.Inside(GroupBox1).Edit("Edit2", {10, 30, 80, 22});
        Panel1 = b.Panel("Panel1", "Run", {10, 140, 60, 30}).AsButton([this] { Ran.push_back("panel"); });
        // OK has both a modal result and a handler, so choosing it gives mrOk and leaves "ok" in
        // Ran; Cancel has no handler and leaves Ran empty.
        OKBtn = b.Button("OKBtn", "OK", {220, 220, 75, 25}, mrOk).Default().OnClick(this, &TBuiltDlg::OnClick_OK);
        CancelBtn = b.Button("CancelBtn", "Cancel", {310, 220, 75, 25}, mrCancel).Cancel();
    }
    void OnClick_OK(TObject*) { Ran.push_back("ok"); }
};

TEST(FormBuilder, DeclaresTheFormAndEveryKindOfControl) {
    Session session;
    auto d = MakeForm<TBuiltDlg>(nullptr);
    EXPECT_EQ(d->Name(), "BuiltDlg");
    EXPECT_EQ(d->Caption(), "BUILT  DIALOG");
    EXPECT_EQ(d->BorderStyle(), bsDialog);
    EXPECT_EQ(d->Position(), poScreenCenter);
    EXPECT_EQ(d->ClientWidth(), 400);
    EXPECT_EQ(d->ClientHeight(), 260);
    EXPECT_EQ(d->Edit1->Name(), "Edit1");
    EXPECT_EQ(d->Edit1->BoundsRect(), (TRect{80, 10, 180, 32}));
    EXPECT_EQ(d->Edit1->Text(), "1.5");
    EXPECT_EQ(d->Edit1->MaxLength(), 8);
    EXPECT_EQ(d->Edit1->Hint(), "the value");
    EXPECT_TRUE(d->CheckBox1->Checked());
    ASSERT_EQ(d->RadioGroup1->Items().Count(), 2);
    EXPECT_EQ(d->RadioGroup1->ItemIndex(), 1);
    EXPECT_EQ(d->Edit2->Parent(), d->GroupBox1) << "Inside places controls in the group";
    EXPECT_EQ(d->Edit2->Owner(), d.get()) << "the form owns every control";
    EXPECT_EQ(d->OKBtn->ModalResult(), mrOk);
    EXPECT_TRUE(d->OKBtn->Default());
    EXPECT_TRUE(d->CancelBtn->Cancel());
    EXPECT_EQ(d->Panel1->Color(), clMaroon) << "an enabled panel button";
    EXPECT_EQ(d->Panel1->Font().Color(), clYellow);
}

TEST(FormBuilder, EnterAndEscAnswerThroughTheDefaultAndCancelButtons) {
    Session session;
    struct Case {
        WORD Key;
        int Result;
        std::vector<std::string> Ran;
    };
    const Case cases[] = {{VK_RETURN, mrOk, {"ok"}}, {VK_ESCAPE, mrCancel, {}}};
    for (const Case& c : cases) {
        auto d = MakeForm<TBuiltDlg>(nullptr);
        // The key goes to the edit, not to a button, so the dialog itself has to pass it on to the
        // default or cancel button.
        session.AnswerModal([&c](TForm& f) { testing::PressKey(*static_cast<TBuiltDlg&>(f).Edit1, c.Key); });
        EXPECT_EQ(d->ShowModal(), c.Result);
        EXPECT_EQ(d->Ran, c.Ran);
    }
}

TEST(FormBuilder, APanelButtonActsOnReleaseAndShowsItIsHeld) {
    Session session;
    auto d = MakeForm<TBuiltDlg>(nullptr);
    d->Show();
    testing::MouseDown(*d->Panel1, 5, 5);
    EXPECT_EQ(d->Panel1->BevelOuter(), bvLowered);
    // While held, the caption is moved by one leading space, which the release takes away again.
    EXPECT_EQ(d->Panel1->Caption(), " Run");
    EXPECT_TRUE(d->Ran.empty()) << "nothing happens before the release";
    testing::MouseUp(*d->Panel1, 5, 5);
    EXPECT_EQ(d->Panel1->BevelOuter(), bvRaised);
    EXPECT_EQ(d->Panel1->Caption(), "Run");
    EXPECT_EQ(d->Ran, std::vector<std::string>{"panel"});
    SetPanelButtonLook(*d->Panel1, false);
    EXPECT_EQ(d->Panel1->Color(), clSilver);
    EXPECT_EQ(d->Panel1->Font().Color(), clSilver);
    // Ran keeps the one entry of the earlier press, so a size of 1 means that this click added
    // nothing.
    testing::Click(*d->Panel1);
    EXPECT_EQ(d->Ran.size(), 1u) << "a disabled panel button does nothing";
}

}  // namespace
}  // namespace latticor
