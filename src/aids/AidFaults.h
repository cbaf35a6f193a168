// The answer of a design aid's input check: which input is at fault and what to tell the user. The aids check
// the values their dialogs have read; the dialog shows the message and puts the focus on the input.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "core/ShellServices.h"

namespace latticor {

struct TAidFault {
    int Field = 0;            // the input at fault, numbered as the aid's fields; 0 when no input is to blame
    int Code = 0;             // a message number of ShowErrorCode, or 0 for a message of the aid's own
    std::string Message;      // the aid's own message when Code is 0
    std::string_view Caption; // the caption of the message box

    // True when the values are refused.
    explicit operator bool() const { return Code != 0 || !Message.empty(); }
};

// A fault shown with ShowErrorCode(caption, code).
inline TAidFault CodeFault(int field, int code, std::string_view caption = "PLEASE RE-EDIT") {
    return TAidFault{field, code, {}, caption};
}
// A fault shown as the aid's own message under caption.
inline TAidFault MessageFault(int field, std::string message, std::string_view caption) {
    return TAidFault{field, 0, std::move(message), caption};
}

// Message numbers of ShowErrorCode used by the aids (with CodeNotPositive and CodeNegative of ShellServices.h).
enum : int {
    CodeNotInteger = 1002,     // "Cannot decipher integer number."
    CodeNotNumber = 1004,      // "Cannot decipher parameter value."
    CodePhaseRange = 1008,     // "Angle/phase should be in range -Pi to +Pi."
};

}  // namespace latticor
