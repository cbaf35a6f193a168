// Message boxes: the one call through which every part of the program puts a message in front of the user.
// Qt-free, so that the kernels can report through it; the widget layer installs the real dialog, tests
// install scripted answers.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace latticor {

// Button sets, icons and default buttons, combined with |.
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_DEFBUTTON1 = 0x000,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
};

// Results: the button that closed the box.
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// Shows text (lines separated by CR LF or LF) under caption and returns the button pressed.
int MessageBox(std::string_view text, std::string_view caption, unsigned flags = MB_OK);
// The plain box with an OK button and the program's name as caption.
void ShowMessage(std::string_view text);

using MessageBoxHandler = std::function<int(std::string_view text, std::string_view caption, unsigned flags)>;
// Installs the handler that shows message boxes and returns the previous one. With no handler installed a
// message box cannot be answered and MessageBox throws UnansweredDialog.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

struct UnansweredDialog : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace latticor
