// The expression evaluator of the numeric input fields: arithmetic with brackets, functions, the constant PI
// and lattice variables such as BX(12) or L(3) that read a lattice or optics table at a position.
#pragma once

#include <string>

namespace latticor {

// Evaluates the text of a numeric field. The text loses its blanks and a leading "=". errorCode 0: value holds
// the result; otherwise the code of the error (ExpressionErrorText), which the dialog that asked shows in its
// own message, with the name of the field.
void EvaluateExpression(std::string& text, double& value, int& errorCode);

// The message of an evaluator error code ("Undefined error." for a code without one of its own).
std::string ExpressionErrorText(int code);

}  // namespace latticor
