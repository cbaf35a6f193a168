// The shared field check of the input dialogs.
#include "shell/InputCheck.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "core/NumberText.h"
#include "core/QNParser.h"
#include "core/ShellServices.h"

namespace latticor {

namespace {

// Whether control c is shown on the same line as the field: its height covers the field's middle.
bool OnLineOf(const TControl& c, const TControl& field) {
    const int middle = field.Top() + field.Height() / 2;
    return c.Top() <= middle && middle <= c.Top() + c.Height();
}

// The text of a label without the "=" or ":" that leads to its field, and without blanks at its ends.
std::string WithoutLead(std::string text) {
    text = Trim(text);
    while (!text.empty() && (text.back() == '=' || text.back() == ':' || text.back() == ' ')) text.pop_back();
    return text;
}

// A text that reads as a label: a label, or a static text without the border of an output box.
bool ReadsAsLabel(const TControl& c) {
    if (dynamic_cast<const TLabel*>(&c)) return true;
    const auto* t = dynamic_cast<const TStaticText*>(&c);
    return t && t->BorderStyle() == sbsNone;
}

// The controls shown beside field in its box.
std::vector<const TControl*> Beside(const TWinControl& field) {
    std::vector<const TControl*> beside;
    const TComponent* owner = field.Owner();
    if (!owner) return beside;
    for (int k = 0; k < owner->ComponentCount(); ++k)
        if (const auto* c = dynamic_cast<const TControl*>(owner->Components(k));
            c && c != &field && c->Parent() == field.Parent() && c->Visible())
            beside.push_back(c);
    return beside;
}

// The name the field's own surroundings give it, whether or not another field of the dialog has it too.
std::string OwnCaption(const TWinControl& field) {
    const std::vector<const TControl*> beside = Beside(field);
    // The labels on the field's line, left of it and right of any other field there, read from left to right.
    int from = -1;
    const TControl* before = nullptr;  // the field before it on its line
    for (const TControl* c : beside)
        if (dynamic_cast<const TWinControl*>(c) && !dynamic_cast<const TLabel*>(c) && OnLineOf(*c, field) &&
            c->Left() + c->Width() <= field.Left() && c->Left() + c->Width() > from) {
            from = c->Left() + c->Width();
            before = c;
        }
    std::vector<const TControl*> line;
    for (const TControl* c : beside)
        if (dynamic_cast<const TLabel*>(c) && OnLineOf(*c, field) && c->Left() >= from && c->Left() < field.Left() &&
            c->Left() + c->Width() <= field.Left() + field.Width())
            line.push_back(c);
    std::sort(line.begin(), line.end(), [](const TControl* a, const TControl* b) { return a->Left() < b->Left(); });
    std::string text;
    for (const TControl* c : line)
        if (const std::string part = WithoutLead(c->Caption()); !part.empty()) text += (text.empty() ? "" : " ") + part;
    if (!text.empty()) return text;
    // Else the option chosen in a group just before it, which says what the field holds.
    auto chosen = [](const TRadioGroup& group) {
        auto& items = const_cast<TRadioGroup&>(group).Items();
        const int item = group.ItemIndex();
        return item >= 0 && item < items.Count() ? WithoutLead(items[item]) : std::string();
    };
    if (const auto* group = dynamic_cast<const TRadioGroup*>(before))
        if (std::string t = chosen(*group); !t.empty()) return t;
    // Else the name of the line, when a field of the line before it has one: a line of several fields (a
    // horizontal and a vertical value) is named once, at its start.
    if (const auto* edit = dynamic_cast<const TEdit*>(before))
        if (std::string t = OwnCaption(*edit); !t.empty()) return t;
    // Else the label, the option chosen in the group, or the chosen option just above the field.
    const TControl* above = nullptr;
    for (const TControl* c : beside) {
        const int gap = field.Top() - (c->Top() + c->Height());
        const bool overlaps = c->Left() < field.Left() + field.Width() && field.Left() < c->Left() + c->Width();
        if (gap < 0 || gap > 16 || !overlaps) continue;
        const auto* option = dynamic_cast<const TRadioButton*>(c);
        if (!ReadsAsLabel(*c) && !dynamic_cast<const TRadioGroup*>(c) && !(option && option->Checked())) continue;
        if (!above || c->Top() > above->Top()) above = c;
    }
    if (const auto* group = dynamic_cast<const TRadioGroup*>(above)) {
        if (std::string t = chosen(*group); !t.empty()) return t;
    } else if (above) {
        if (std::string t = WithoutLead(above->Caption()); !t.empty()) return t;
    }
    // Else the caption of the box that holds it.
    if (const auto* box = dynamic_cast<const TGroupBox*>(field.Parent())) return WithoutLead(box->Caption());
    return {};
}

// What tells field apart from the fields of its dialog that share its name: the head of its column (the nearest
// label above it that lies within its width), else the caption of its box.
std::string ColumnOrBox(const TWinControl& field, std::string_view name) {
    constexpr int Margin = 8;  // a head may stand a few pixels beyond its column's fields
    const TControl* head = nullptr;
    for (const TControl* c : Beside(field))
        if (dynamic_cast<const TLabel*>(c) && c->Top() + c->Height() <= field.Top() &&
            c->Left() >= field.Left() - Margin && c->Left() + c->Width() <= field.Left() + field.Width() + Margin &&
            (!head || c->Top() > head->Top()))
            head = c;
    if (head)
        if (std::string t = WithoutLead(head->Caption()); !t.empty() && t != name) return t;
    if (const auto* box = dynamic_cast<const TGroupBox*>(field.Parent()))
        if (std::string t = WithoutLead(box->Caption()); !t.empty() && t != name) return t;
    return {};
}

}  // namespace

std::string FieldCaption(const TWinControl& field) {
    std::string name = OwnCaption(field);
    const TComponent* owner = field.Owner();
    bool shared = false;
    for (int k = 0; owner && !name.empty() && k < owner->ComponentCount() && !shared; ++k)
        if (const auto* e = dynamic_cast<const TEdit*>(owner->Components(k)); e && e != &field && e->Visible())
            shared = OwnCaption(*e) == name;
    if (!shared && !name.empty()) return name;
    // A field that nothing around it names, or tells apart, may be named by the dialog (its hint).
    if (std::string hint = WithoutLead(field.Hint()); !hint.empty()) return hint;
    // A name that another field of the dialog has too is told apart by its column or its box.
    const std::string apart = shared ? ColumnOrBox(field, name) : std::string();
    return apart.empty() ? name : name + ", " + apart;
}

void ShowExpressionError(std::string_view caption, int evaluatorCode, std::string_view fieldName,
                         std::string_view message) {
    std::string text = message.empty() ? std::string() : std::string(message) + "\r\n";
    text += ExpressionErrorText(evaluatorCode);
    if (!fieldName.empty()) text += "\r\nField: " + std::string(fieldName);
    MessageBox(text, caption, MB_OK);
}

void ShowExpressionError(std::string_view caption, int evaluatorCode, const TWinControl* field,
                         std::string_view message) {
    ShowExpressionError(caption, evaluatorCode, field ? FieldCaption(*field) : std::string(), message);
}

void ShowUnreadableField(std::string_view caption, std::string_view text, const TWinControl* field, unsigned icon) {
    std::string shown(text);
    if (const std::string name = field ? FieldCaption(*field) : std::string(); !name.empty())
        shown += "\r\nField: " + name;
    MessageBox(shown, caption, MB_OK | icon);
}

void ShowUnreadableField(std::string_view caption, int code, const TWinControl* field) {
    ShowUnreadableField(caption, ErrorCodeText(code), field);
}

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

void TInputCheck::FailShown(TWinControl* field) {
    if (failed_) return;
    failed_ = true;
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
    if (const std::optional<double> shown = edit->ShownValue(); shown && Passed()) {
        value = *shown;
    } else if (Passed()) {
        std::string text = edit->Text();
        int error = 0;
        EvaluateExpression(text, value, error);
        if (error != 0) {
            value = 0;
            // One box: the field's message, the evaluator's reason and the field's name.
            ShowExpressionError(caption_, error, edit, ErrorCodeText(code));
            FailShown(edit);
        }
    }
    return {*this, edit, value};
}

bool TInputCheck::ReadReal(TEdit* edit, double& value) {
    value = 0;
    if (!Passed()) return true;
    if (const std::optional<double> shown = edit->ShownValue()) {
        value = *shown;
        return true;
    }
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

void TInputCheck::FailUnreadable(TEdit* edit, int code) {
    if (failed_) return;
    ShowUnreadableField(caption_, code, edit);
    FailShown(edit);
}

TCheckedValue<double> TInputCheck::Real(TEdit* edit, int code) {
    double value = 0;
    if (!ReadReal(edit, value)) FailUnreadable(edit, code);
    return {*this, edit, value};
}

TCheckedValue<double> TInputCheck::Real(TEdit* edit, std::string_view text) {
    double value = 0;
    if (!ReadReal(edit, value)) Fail(edit, text);
    return {*this, edit, value};
}

TCheckedValue<int> TInputCheck::Integer(TEdit* edit, int code) {
    int value = 0;
    if (!ReadInteger(edit, value)) FailUnreadable(edit, code);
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
