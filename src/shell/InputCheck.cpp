// The shared field check of the input dialogs.
#include "shell/InputCheck.h"

#include <climits>

#include "core/NumberText.h"
#include "core/QNParser.h"
#include "core/ShellServices.h"

namespace latticor {

TInputCheck::TInputCheck(TForm& dialog, std::string caption) : dialog_(dialog), caption_(std::move(caption)) {}

void TInputCheck::Refocus(TWinControl* field) {
    failedField_ = field;
    dialog_.SetModalResult(mrNone);
    if (!field || !field->CanFocus()) return;
    field->SetFocus();
    if (auto* edit = dynamic_cast<TEdit*>(field)) edit->SelectAll();
}

void TInputCheck::Fail(TWinControl* field, int code) {
    if (failed_) return;
    failed_ = true;
    ShowErrorCode(caption_, code);
    Refocus(field);
}

void TInputCheck::Fail(TWinControl* field, std::string_view text, std::string_view caption, unsigned icon) {
    if (failed_) return;
    failed_ = true;
    MessageBox(text, caption.empty() ? std::string_view(caption_) : caption, MB_OK | icon);
    Refocus(field);
}

TCheckedValue<double> TInputCheck::Expression(TEdit* edit, int code) {
    double value = 0;
    if (Passed()) {
        std::string text = edit->Text();
        int error = 0;
        EvaluateExpression(text, value, error);
        if (error != 0) {
            value = 0;
            Fail(edit, code);
        }
    }
    return {*this, edit, value};
}

bool TInputCheck::ReadReal(TEdit* edit, double& value) {
    value = 0;
    if (!Passed()) return true;
    int errorPos = 0;
    const std::string text = Trim(edit->Text());
    if (!text.empty() && ValDouble(text, value, errorPos) && errorPos == 0) return true;
    value = 0;
    return false;
}

bool TInputCheck::ReadInteger(TEdit* edit, int& value) {
    value = 0;
    if (!Passed()) return true;
    long long v = 0;
    int errorPos = 0;
    const std::string text = Trim(edit->Text());
    if (text.empty() || !ValInt(text, v, errorPos) || errorPos != 0 || v < INT_MIN || v > INT_MAX) return false;
    value = int(v);
    return true;
}

TCheckedValue<double> TInputCheck::Real(TEdit* edit, int code) {
    double value = 0;
    if (!ReadReal(edit, value)) Fail(edit, code);
    return {*this, edit, value};
}

TCheckedValue<double> TInputCheck::Real(TEdit* edit, std::string_view text) {
    double value = 0;
    if (!ReadReal(edit, value)) Fail(edit, text);
    return {*this, edit, value};
}

TCheckedValue<int> TInputCheck::Integer(TEdit* edit, int code) {
    int value = 0;
    if (!ReadInteger(edit, value)) Fail(edit, code);
    return {*this, edit, value};
}

TCheckedValue<int> TInputCheck::Integer(TEdit* edit, std::string_view text) {
    int value = 0;
    if (!ReadInteger(edit, value)) Fail(edit, text);
    return {*this, edit, value};
}

TCheckedValue<bool> TInputCheck::Flag(TCheckBox* box) { return {*this, box, box->Checked()}; }

int TInputCheck::Choice(TRadioGroup* group, std::string_view text) {
    if (!Passed()) return -1;
    const int item = group->ItemIndex();
    if (item < 0) Fail(group->Buttons(0) ? static_cast<TWinControl*>(group->Buttons(0)) : group, text);
    return item;
}

int TInputCheck::Choice(TRadioGroup* group, int code) {
    if (!Passed()) return -1;
    const int item = group->ItemIndex();
    if (item < 0) Fail(group->Buttons(0) ? static_cast<TWinControl*>(group->Buttons(0)) : group, code);
    return item;
}

bool TInputCheck::Require(bool condition, int code, TWinControl* focus) {
    if (Passed() && !condition) Fail(focus, code);
    return Passed();
}

bool TInputCheck::Require(bool condition, std::string_view text, TWinControl* focus, std::string_view caption,
                          unsigned icon) {
    if (Passed() && !condition) Fail(focus, text, caption, icon);
    return Passed();
}

bool TInputCheck::Commit() {
    if (!Passed()) return false;
    for (const auto& store : stores_) store();
    stores_.clear();
    return true;
}

}  // namespace latticor
