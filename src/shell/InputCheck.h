// The shared check of an input dialog's fields when OK is pressed (or a field is left): the fields are read and
// checked in the order the code asks for them; the first failure shows its numbered message under
// "PLEASE RE-EDIT" (ShowErrorCode) or a text of its own, puts the focus on the faulty field (its text
// selected), keeps the dialog open (modal result 0) and stops every later check, so that nothing is evaluated
// or shown after it. Values meant for the program's tables are stored only when every check has passed.
//
//     void TKEMDlg::OnClick_OKBtn(TObject*) {
//         TInputCheck in(*this);
//         in.Expression(Edit1).NotNegative().Into(KinEnergy[1]);     // 1004 not a value, 1006 negative
//         if (!in.Commit()) return;                                   // message shown, focus on Edit1, stays open
//         ...                                                          // here KinEnergy[1] holds the entry
//     }
//
//     TInputCheck in(*this);
//     int septum = in.Integer(Edit1);                                  // 1002 not an integer
//     double thickness = in.Real(Edit7);                               // 1004 not a plain number
//     int beamlets = in.Integer(Edit2).Positive();                     // 1005 zero or negative
//     in.Require(septum >= 1 && septum <= UnitCount, 1003, Edit1);     // a condition over the values read
//     in.Require(beamlets * 100 <= 10000, "Insufficient memory. Too many beamlets.", Edit2, "PLEASE EDIT");
//     int item = in.Choice(RadioGroup1, "Please check your choice for images.");
//     if (!in.Passed()) return;
//
// Expression fields go through EvaluateExpression (lattice variables allowed; a failure shows the field's message
// with the evaluator's reason in one box), Real and Integer read plain numbers (a failure shows the message of its
// code with the field's name). A field that the dialog filled with TEdit::ShowValue gives
// the exact value it was shown with while its text is the text shown, so that an OK without a change stores every
// digit of what the field shows rounded; any other text is read as typed, though it names the same number.
// A value converts to its number (0 after a failure).
// SetCaption changes the caption of the failures that follow ("PLEASE RE-EDIT ROLL ANGLE").
#pragma once

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/SettingRanges.h"
#include "core/ShellServices.h"
#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/MessageBox.h"

namespace latticor {

class TInputCheck;

// The name a dialog gives a field: its hint where the dialog names it so; else its labels on its line (left of it,
// from the field before it there), else the option chosen in a group just before it, else the name of its line
// where a field before it there has one, else the label (or a static text reading as one) or the chosen option
// just above it, else the caption of its box; without the "=" or ":" that leads to it. A name that another field
// of the dialog has too is followed by ", " and the head of the field's column (the nearest label above it within
// its width) or else its box's caption, so that each field has its own ("... [m], Horizontal"). "" when nothing
// names it.
std::string FieldCaption(const TWinControl& field);
// One box under caption for a field whose text is no value: the dialog's message (when given), the evaluator's
// reason (ExpressionErrorText of evaluatorCode) and the field's name when it has one ("Field: " and FieldCaption,
// or the name given).
void ShowExpressionError(std::string_view caption, int evaluatorCode, const TWinControl* field,
                         std::string_view message = {});
void ShowExpressionError(std::string_view caption, int evaluatorCode, std::string_view fieldName,
                         std::string_view message = {});
// One box under caption for a field whose text is not the plain number it takes: the message of code (or text)
// and the field's name when it has one ("Field: " and FieldCaption).
void ShowUnreadableField(std::string_view caption, int code, const TWinControl* field);
void ShowUnreadableField(std::string_view caption, std::string_view text, const TWinControl* field,
                         unsigned icon = 0);

// Status codes of the usual field failures.
inline constexpr int CodeBadInteger = 1002;  // "Cannot decipher integer number."
inline constexpr int CodeOutOfRange = 1003;  // "Index out of range of lattice."
inline constexpr int CodeBadValue = 1004;    // "Cannot decipher parameter value."
// CodeNotPositive and CodeNegative: see core/ShellServices.h.

// The momentum deviation dp/p that a dialog takes for a beam or a particle: at most 0.04 in size.
inline constexpr double MaxMomentumDeviation = 0.04;
inline constexpr int CodeMomentumDeviation = 602;  // "The momentum deviation cannot exceed +/-0.04"
inline bool MomentumDeviationAllowed(double dpp) { return std::fabs(dpp) <= MaxMomentumDeviation; }

// One field's value with the checks that follow its reading; each check runs only while nothing failed.
template <class V>
class TCheckedValue {
public:
    TCheckedValue(TInputCheck& check, TWinControl* field, V value) : check_(check), field_(field), value_(value) {}
    operator V() const { return value_; }
    V Value() const { return value_; }

    // The value must satisfy the predicate, else code (or text) fails the field.
    TCheckedValue& Satisfies(const std::function<bool(V)>& ok, int code);
    TCheckedValue& Satisfies(const std::function<bool(V)>& ok, std::string_view text);
    // Both refuse NaN and +Inf (an expression's overflow) as well.
    TCheckedValue& Positive(int code = CodeNotPositive) {
        return Satisfies([](V v) { return v > 0 && v <= std::numeric_limits<V>::max(); }, code);
    }
    TCheckedValue& NotNegative(int code = CodeNegative) {
        return Satisfies([](V v) { return v >= 0 && v <= std::numeric_limits<V>::max(); }, code);
    }
    // A beam emittance [pi mm mrad]: positive and within the limit of every emittance (EmittanceRefusal).
    TCheckedValue& Emittance() {
        Positive();
        Satisfies([](V v) { return EmittanceRefusal(v).empty(); }, EmittanceTooLargeText);
        return Within(EmittanceRange);
    }
    // A value that the settings file keeps as a default: within its range (core/SettingRanges.h), so that what
    // the program saves it reads back.
    TCheckedValue& Within(const TSettingRange& range) {
        return Satisfies([&range](V v) { return range.Keeps(double(v)); }, range.Refusal());
    }
    // A momentum deviation dp/p: within MaxMomentumDeviation, else 602.
    TCheckedValue& MomentumDeviation() {
        return Satisfies([](V v) { return MomentumDeviationAllowed(v); }, CodeMomentumDeviation);
    }
    TCheckedValue& AtLeast(V low, int code) {
        return Satisfies([low](V v) { return v >= low; }, code);
    }
    TCheckedValue& AtMost(V high, int code) {
        return Satisfies([high](V v) { return v <= high; }, code);
    }
    TCheckedValue& InRange(V low, V high, int code) {
        return Satisfies([low, high](V v) { return v >= low && v <= high; }, code);
    }
    // Stores the value into target when TInputCheck::Commit finds every check passed.
    TCheckedValue& Into(V& target);

private:
    TInputCheck& check_;
    TWinControl* field_;
    V value_;
};

class TInputCheck {
public:
    explicit TInputCheck(TForm& dialog, std::string caption = "PLEASE RE-EDIT");
    TInputCheck(const TInputCheck&) = delete;
    TInputCheck& operator=(const TInputCheck&) = delete;

    // The caption of the failures from here on.
    void SetCaption(std::string caption) { caption_ = std::move(caption); }

    // An edit's text as an expression (EvaluateExpression); failure: code.
    TCheckedValue<double> Expression(TEdit* edit, int code = CodeBadValue);
    // An edit's text as a plain real number; failure: code.
    TCheckedValue<double> Real(TEdit* edit, int code = CodeBadValue);
    // An edit's text as a whole number of the integer range; failure: code.
    TCheckedValue<int> Integer(TEdit* edit, int code = CodeBadInteger);
    // The same two with a failure text of their own (error icon).
    TCheckedValue<double> Real(TEdit* edit, std::string_view text);
    TCheckedValue<int> Integer(TEdit* edit, std::string_view text);
    // A check box's state (never fails; for Into).
    TCheckedValue<bool> Flag(TCheckBox* box);
    // The chosen item of a radio group; no item chosen fails with the text (error icon) or the code.
    int Choice(TRadioGroup* group, std::string_view text);
    int Choice(TRadioGroup* group, int code);

    // A condition over values already read: when it does not hold, the message of code (or the text, under
    // caption or the check's caption, with the icon) fails focus.
    bool Require(bool condition, int code, TWinControl* focus);
    bool Require(bool condition, std::string_view text, TWinControl* focus, std::string_view caption = {},
                 unsigned icon = MB_ICONERROR);

    // True while no check has failed.
    bool Passed() const { return !failed_; }
    explicit operator bool() const { return Passed(); }
    // When every check passed: stores the values given to Into, in their order, and returns true.
    bool Commit();
    // The field that failed (nullptr while none did).
    TWinControl* FailedField() const { return failedField_; }

    // Used by TCheckedValue.
    void Fail(TWinControl* field, int code);
    void Fail(TWinControl* field, std::string_view text, std::string_view caption = {}, unsigned icon = MB_ICONERROR);
    void AddStore(std::function<void()> store) { stores_.push_back(std::move(store)); }

private:
    void Refocus(TWinControl* field);
    // The field fails with its message already shown.
    void FailShown(TWinControl* field);
    // The edit fails for a text that is not its number: code's message with the field's name.
    void FailUnreadable(TEdit* edit, int code);
    // Reads the edit's text as a plain number; false (the field failed by fail) when it is none.
    bool ReadReal(TEdit* edit, double& value);
    bool ReadInteger(TEdit* edit, int& value);
    TForm& dialog_;
    std::string caption_;
    bool failed_ = false;
    TWinControl* failedField_ = nullptr;
    std::vector<std::function<void()>> stores_;
};

template <class V>
TCheckedValue<V>& TCheckedValue<V>::Satisfies(const std::function<bool(V)>& ok, int code) {
    if (check_.Passed() && !ok(value_)) check_.Fail(field_, code);
    return *this;
}

template <class V>
TCheckedValue<V>& TCheckedValue<V>::Satisfies(const std::function<bool(V)>& ok, std::string_view text) {
    if (check_.Passed() && !ok(value_)) check_.Fail(field_, text);
    return *this;
}

template <class V>
TCheckedValue<V>& TCheckedValue<V>::Into(V& target) {
    const V v = value_;
    check_.AddStore([&target, v] { target = v; });
    return *this;
}

}  // namespace latticor
