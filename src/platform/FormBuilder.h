// Dialogs declared compactly: one line per control with its kind, name, caption, bounds and the properties it
// needs, instead of a setter line for each property. Qt-free, like the rest of the form framework's headers.
//
// In a dialog's constructor:
//
//     TLineDialog::TLineDialog(TComponent* owner) : TForm(owner) {
//         TFormBuilder b(*this, "LineDialog", "GO  TO ...", 290, 110);  // dialog border, centred on the screen
//         StaticText1 = b.StaticText("StaticText1", "Enter element index / line number:", 16, 16);
//         Edit1 = b.Edit("Edit1", {16, 40, 90, 25}).MaxLength(5);
//         OKButton = b.Button("OKButton", "OK", {120, 76, 75, 25}).Default().OnClick(this, &TLineDialog::OnClick_OK);
//         CancelButton = b.Button("CancelButton", "Cancel", {205, 76, 75, 25}, mrCancel).Cancel();
//     }
//
// Each call returns the control (it converts to T*) with setters that chain: Hint, Color, Font..., Enabled,
// Visible, Tag, OnClick for every control, and the setters of the control's kind (MaxLength for an edit,
// Default and Cancel for a button, Items and ItemIndex for a radio group, AsButton for a panel used as a
// button, ...). Controls inside a group box or panel: `auto g = b.Inside(GroupBox1);` then g.Edit(...), with
// bounds in the group's client coordinates. The form's own settings after the constructor call: b.Border(...),
// b.Position(...), b.Colour(...), b.Font(...), b.StayOnTop(). Values checked on OK: see shell/InputCheck.h.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

// A control's place in its parent's client area, in pixels.
struct TBounds {
    int Left = 0, Top = 0, Width = 0, Height = 0;
};

// A control just made by TFormBuilder, with the setters that fit its kind.
template <class T>
class TBuilt {
public:
    explicit TBuilt(T* control) : c_(control) {}
    operator T*() const { return c_; }
    T* operator->() const { return c_; }
    T* Get() const { return c_; }

    TBuilt& Hint(std::string hint) {
        c_->SetHint(std::move(hint));
        return *this;
    }
    TBuilt& Color(TColor colour) {
        c_->SetColor(colour);
        return *this;
    }
    TBuilt& FontName(std::string name) {
        c_->Font().SetName(std::move(name));
        return *this;
    }
    TBuilt& FontHeight(int height) {
        c_->Font().SetHeight(height);
        return *this;
    }
    TBuilt& FontStyle(TFontStyles style) {
        c_->Font().SetStyle(style);
        return *this;
    }
    TBuilt& FontColor(TColor colour) {
        c_->Font().SetColor(colour);
        return *this;
    }
    TBuilt& Enabled(bool on) {
        c_->SetEnabled(on);
        return *this;
    }
    TBuilt& Visible(bool on) {
        c_->SetVisible(on);
        return *this;
    }
    TBuilt& Tag(int tag) {
        c_->SetTag(tag);
        return *this;
    }
    TBuilt& OnClick(TNotifyEvent handler) {
        c_->OnClick = std::move(handler);
        return *this;
    }
    // A published handler of the form: .OnClick(this, &TMyDlg::OnClick_OK).
    template <class F>
    TBuilt& OnClick(F* form, void (F::*handler)(TObject*)) {
        return OnClick([form, handler](TObject* sender) { (form->*handler)(sender); });
    }

    // Controls that take the focus.
    TBuilt& OnEnter(TNotifyEvent handler)
        requires std::is_base_of_v<TWinControl, T>
    {
        c_->OnEnter = std::move(handler);
        return *this;
    }
    TBuilt& OnExit(TNotifyEvent handler)
        requires std::is_base_of_v<TWinControl, T>
    {
        c_->OnExit = std::move(handler);
        return *this;
    }
    template <class F>
    TBuilt& OnExit(F* form, void (F::*handler)(TObject*))
        requires std::is_base_of_v<TWinControl, T>
    {
        return OnExit([form, handler](TObject* sender) { (form->*handler)(sender); });
    }
    TBuilt& TabStop(bool on)
        requires std::is_base_of_v<TWinControl, T>
    {
        c_->SetTabStop(on);
        return *this;
    }

    // Edits.
    TBuilt& Text(std::string_view text)
        requires std::is_same_v<T, TEdit>
    {
        c_->SetText(text);
        return *this;
    }
    TBuilt& MaxLength(int n)
        requires std::is_same_v<T, TEdit>
    {
        c_->SetMaxLength(n);
        return *this;
    }
    TBuilt& ReadOnly(bool on = true)
        requires std::is_same_v<T, TEdit>
    {
        c_->SetReadOnly(on);
        return *this;
    }
    TBuilt& OnChange(TNotifyEvent handler)
        requires std::is_same_v<T, TEdit> || std::is_same_v<T, TComboBox>
    {
        c_->OnChange = std::move(handler);
        return *this;
    }

    // Buttons: the modal result a click gives the form, Enter (Default) and Esc (Cancel).
    TBuilt& Result(int modalResult)
        requires std::is_same_v<T, TButton>
    {
        c_->SetModalResult(modalResult);
        return *this;
    }
    TBuilt& Default(bool on = true)
        requires std::is_same_v<T, TButton>
    {
        c_->SetDefault(on);
        return *this;
    }
    TBuilt& Cancel(bool on = true)
        requires std::is_same_v<T, TButton>
    {
        c_->SetCancel(on);
        return *this;
    }

    // Check boxes and radio buttons.
    TBuilt& Checked(bool on = true)
        requires std::is_same_v<T, TCheckBox> || std::is_same_v<T, TRadioButton>
    {
        c_->SetChecked(on);
        return *this;
    }

    // Radio groups, list and combo boxes.
    TBuilt& Items(std::initializer_list<std::string> items)
        requires std::is_same_v<T, TRadioGroup> || std::is_same_v<T, TListBox> || std::is_same_v<T, TComboBox>
    {
        c_->Items().BeginUpdate();
        c_->Items().Clear();
        for (const std::string& item : items) c_->Items().Add(item);
        c_->Items().EndUpdate();
        return *this;
    }
    TBuilt& ItemIndex(int index)
        requires std::is_same_v<T, TRadioGroup> || std::is_same_v<T, TListBox> || std::is_same_v<T, TComboBox>
    {
        c_->SetItemIndex(index);
        return *this;
    }
    TBuilt& Columns(int n)
        requires std::is_same_v<T, TRadioGroup>
    {
        c_->SetColumns(n);
        return *this;
    }
    TBuilt& MultiSelect(bool on = true)
        requires std::is_same_v<T, TListBox>
    {
        c_->SetMultiSelect(on);
        return *this;
    }

    // Texts.
    TBuilt& Alignment(TAlignment a)
        requires std::is_same_v<T, TLabel> || std::is_same_v<T, TStaticText> || std::is_same_v<T, TPanel>
    {
        c_->SetAlignment(a);
        return *this;
    }
    TBuilt& Transparent(bool on = true)
        requires std::is_same_v<T, TLabel>
    {
        c_->SetTransparent(on);
        return *this;
    }
    TBuilt& Border(TStaticBorderStyle style)
        requires std::is_same_v<T, TStaticText>
    {
        c_->SetBorderStyle(style);
        return *this;
    }

    // Panels, also used as buttons (see MakePanelButton): .AsButton([this] { ... }).
    TBuilt& Bevels(TPanelBevel outer, TPanelBevel inner = bvNone)
        requires std::is_same_v<T, TPanel>
    {
        c_->SetBevelOuter(outer);
        c_->SetBevelInner(inner);
        return *this;
    }
    TBuilt& AsButton(std::function<void()> action, bool enabled = true)
        requires std::is_same_v<T, TPanel>
    {
        MakePanelButton(*c_, std::move(action));
        SetPanelButtonLook(*c_, enabled);
        return *this;
    }

    // Rich edits.
    TBuilt& ScrollBars(TScrollStyle style)
        requires std::is_same_v<T, TRichEdit>
    {
        c_->SetScrollBars(style);
        return *this;
    }
    TBuilt& WordWrap(bool on)
        requires std::is_same_v<T, TRichEdit> || std::is_same_v<T, TLabel>
    {
        c_->SetWordWrap(on);
        return *this;
    }

    // Paint boxes.
    TBuilt& OnPaint(TNotifyEvent handler)
        requires std::is_same_v<T, TPaintBox>
    {
        c_->OnPaint = std::move(handler);
        return *this;
    }

private:
    T* c_;
};

// Makes a form's controls, owned by the form and placed in the builder's parent (the form's client area, or
// the group box or panel given to Inside).
class TFormBuilder {
public:
    // Names the form and gives it its caption, its client size, a dialog border and the centre of the screen.
    TFormBuilder(TForm& form, std::string name, std::string caption, int clientWidth, int clientHeight);

    TFormBuilder& Border(TFormBorderStyle style);
    TFormBuilder& Position(TPosition position);
    // Left and top of the form on the screen (the position then is poDesigned).
    TFormBuilder& At(int left, int top);
    TFormBuilder& StayOnTop();
    TFormBuilder& Colour(TColor colour);
    TFormBuilder& Font(std::string name, int height, TFontStyles style = {});

    // A builder of the same form whose controls go into parent.
    TFormBuilder Inside(TWinControl* parent) const;
    TForm& Form() const { return form_; }

    // A label sized to its caption at left, top; or one of fixed bounds whose text wraps.
    TBuilt<TLabel> Label(std::string caption, int left, int top);
    TBuilt<TLabel> Label(std::string name, std::string caption, TBounds bounds);
    // A static text sized to its caption at left, top; or one of fixed bounds.
    TBuilt<TStaticText> StaticText(std::string name, std::string caption, int left, int top);
    TBuilt<TStaticText> StaticText(std::string name, std::string caption, TBounds bounds);
    TBuilt<TEdit> Edit(std::string name, TBounds bounds, std::string_view text = {});
    TBuilt<TButton> Button(std::string name, std::string caption, TBounds bounds, int modalResult = mrNone);
    TBuilt<TCheckBox> CheckBox(std::string name, std::string caption, TBounds bounds, bool checked = false);
    TBuilt<TRadioButton> RadioButton(std::string name, std::string caption, TBounds bounds, bool checked = false);
    TBuilt<TRadioGroup> RadioGroup(std::string name, std::string caption, TBounds bounds,
                                   std::initializer_list<std::string> items, int itemIndex = -1);
    TBuilt<TGroupBox> GroupBox(std::string name, std::string caption, TBounds bounds);
    TBuilt<TPanel> Panel(std::string name, std::string caption, TBounds bounds);
    TBuilt<TListBox> ListBox(std::string name, TBounds bounds);
    TBuilt<TComboBox> ComboBox(std::string name, TBounds bounds, TComboBoxStyle style = csDropDownList);
    TBuilt<TRichEdit> RichEdit(std::string name, TBounds bounds);
    TBuilt<TPaintBox> PaintBox(std::string name, TBounds bounds);
    TBuilt<TBevel> Bevel(std::string name, TBounds bounds, TBevelShape shape = bsBox);

private:
    TFormBuilder(TForm& form, TWinControl* parent) : form_(form), parent_(parent) {}
    template <class T>
    T* Make(std::string name, TBounds bounds);
    TForm& form_;
    TWinControl* parent_;
};

}  // namespace latticor
