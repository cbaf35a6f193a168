// Services shared by every subsystem: the status-code messages, the display code and working-window name,
// a wait that keeps the interface alive, field-width helpers, a wildcard match on unit names, the type
// filter of printed tables, and swap and shift helpers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace latticor {

// The fixed message of a status code: the program's own codes, the system's reason for its error numbers that
// file routines return ("Permission denied.") and the texts of the file checks (platform/FileAccess.h);
// "Unexpected error. Reason not found." for any other code.
std::string ErrorCodeText(int code);
// Shows the message of code in a box with the given caption and an OK button; returns the box's result.
int ShowErrorCode(std::string_view caption, int code);
// The message of a file routine's status: the code's text and, on a line of its own, the file ("File: path").
// The reader's size limit in bytes, when given, is named in the text of a file refused as too large.
std::string FileErrorText(int code, std::string_view path, std::uintmax_t sizeLimit = 0);
// FileErrorText and, when line is above 0, the line of the file at which reading stopped.
std::string FileErrorTextAt(int code, std::string_view path, int line, std::uintmax_t sizeLimit = 0);
// The same for a reason of the caller's own: the reason, the file, and the line when above 0.
std::string FileRefusalText(std::string_view reason, std::string_view path, int line);
// Shows FileErrorText in a box with the given caption and an OK button; returns the box's result.
int ShowFileError(std::string_view caption, int code, std::string_view path, std::uintmax_t sizeLimit = 0);

// The codes of a negative value where none may be, shared by the input checks of the dialogs and the aids.
inline constexpr int CodeNotPositive = 1005;  // "Parameter cannot be negative or zero."
inline constexpr int CodeNegative = 1006;     // "Parameter cannot be negative."

// The largest beam emittance an input takes [pi mm mrad]: 1 pi m rad is beyond any beam, while emittances far
// above it make the beam sizes and the products of emittances in the sigma matrices overflow.
inline constexpr double MaxEmittance = 1e6;
inline constexpr std::string_view EmittanceTooLargeText =
    "Emittance too large: an emittance above 1000000 pi mm mrad (1 pi m rad) is beyond any beam.";
inline constexpr std::string_view EmittanceNegativeText =
    "Negative emittance: a beam emittance is a phase-space area and cannot be below 0.";
// The one limit of every beam emittance the program sets [pi mm mrad], typed, read, computed or matched:
// EmittanceNegativeText below 0, EmittanceTooLargeText above MaxEmittance (and for what is no number), else
// empty. What a file of the program holds is so read back.
std::string_view EmittanceRefusal(double emittance);

// PrevDisplayCode := DisplayCode; DisplayCode := the first 2 characters of code.
void SetDisplayCode(std::string_view code);
// PrevWorkingWindow := WorkingWindow; WorkingWindow := the first 5 characters of name.
void SetWorkingWindow(std::string_view name);

// The window layer installs the routine that processes pending window messages; WaitMilliseconds calls it.
using ProcessMessagesHandler = std::function<void()>;
ProcessMessagesHandler SetProcessMessagesHandler(ProcessMessagesHandler handler);
// Processes pending messages at least once and until at least n ms have passed.
void WaitMilliseconds(int n);

// The number of decimals, at most maxDecimals, with which x fits a field of width characters.
int DecimalsToFit(int width, int maxDecimals, double x);
// text matches pattern, where a run of "?" stands for any run of characters (also none); case-sensitive.
bool MatchWildcard(std::string_view pattern, std::string_view text);
// 1 when the row of unit i is left out of a printed table by the print-type switches, else 0.
int OmitFromPrint(int i);

void ExchangeReals(double& a, double& b);
void ExchangeIntegers(int& a, int& b);
// The last two (three) values of a sequence: the oldest drops out and x comes in last.
void ShiftInReal2(double& a, double& b, double x);
void ShiftInReal3(double& a, double& b, double& c, double x);

}  // namespace latticor
