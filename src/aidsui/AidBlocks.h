// What the vacuum, coil and radiation aid dialogs share: copying their text block to the clipboard or the
// notebook, and reading their inputs back from a block in the notebook by its time stamp.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "frame/NotebookBlocks.h"
#include "platform/Controls.h"
#include "platform/Strings.h"

namespace latticor {

// The output placeholder while the shown outputs do not belong to the inputs.
inline constexpr const char* AidNoOutput = "~ ~";

// Puts the loaded values, in order, into the input fields and marks the fields unmodified.
void SetLoadedInputs(const std::vector<TEdit*>& inputs, const std::vector<std::string>& values);

}  // namespace latticor

namespace latticor {

struct TAidFault;

// Reads an edit's text as a plain decimal number (an exponent allowed, no expression); false when it is none.
bool ReadPlainNumber(const TEdit& edit, double& value);
// Puts the focus on the field and selects its text.
void FocusAndSelect(TEdit* field);
// Shows the fault (its numbered message or its own text under its caption, error icon) and focuses field.
void ShowAidFault(const TAidFault& fault, TEdit* field);
// An output number: Str(x:10:decimals) in its field of 11 characters, a larger number as FitNumber fits it.
std::string OutputNumber(double x, int decimals);

}  // namespace latticor
