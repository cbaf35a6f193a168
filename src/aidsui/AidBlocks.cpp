// What the design aid dialogs share: reading a plain number, loading reloaded inputs, showing a fault.
#include "aidsui/AidBlocks.h"

#include <cmath>
#include <optional>

#include "aids/AidFaults.h"
#include "core/NumberText.h"
#include "core/ShellServices.h"

namespace latticor {

// Gives the aid dialogs common ways to read a number, load fields, report a fault and format a
// result. A field that still has a shown value yields that number rather than its rounded text,
// and value is left alone when reading fails.
bool ReadPlainNumber(const TEdit& edit, double& value) {
    if (const std::optional<double> shown = edit.ShownValue()) {
        value = *shown;
        return true;
    }
    const std::string text = Trim(edit.Text());
    int errorPos = 0;
    double v = 0;
    if (text.empty() || !ValDouble(text, v, errorPos) || errorPos != 0 || !std::isfinite(v)) return false;
    value = v;
    return true;
}

void SetLoadedInputs(const std::vector<TEdit*>& inputs, const std::vector<std::string>& values) {
    for (std::size_t k = 0; k < inputs.size() && k < values.size(); ++k) {
        // The flag is cleared after the text is set, so that loading does not count as an edit.
        SetLoadedText(*inputs[k], values[k]);
        inputs[k]->SetModified(false);
    }
}

void FocusAndSelect(TEdit* field) {
    if (!field) return;
    if (field->CanFocus()) field->SetFocus();
    field->SelectAll();
}

void ShowAidFault(const TAidFault& fault, TEdit* field) {
    // Code 0 means the fault brings its own message text.
    if (fault.Code != 0) ShowErrorCode(fault.Caption, fault.Code);
    else MessageBox(fault.Message, fault.Caption, MB_OK | MB_ICONERROR);
    FocusAndSelect(field);
}

std::string OutputNumber(double x, int decimals) { return FitNumber(x, StrFixed(x, 10, decimals), 11); }

}  // namespace latticor
