// Number semantics of the program: rounding, truncation and the fixed number texts of tables, files and
// dialogs. The decimal point is always "." whatever the locale.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace latticor {

// Round to the nearest integer, halves to even (the framework's Round).
long long Round(double x);
// Round to the nearest int, halves to even: a pixel from a coordinate.
inline int RoundInt(double x) { return static_cast<int>(Round(x)); }
// Truncate towards zero.
long long Trunc(double x);
// Fractional part, sign kept: x - Trunc(x).
double Frac(double x);

// Str(x:w:d): fixed form with d decimals, right-aligned in at least w characters.
std::string StrFixed(double x, int width, int decimals);
// Str(x:w): scientific form "-d.dddE+dddd" right-aligned in w characters; the number of decimals is w - 9
// (at least 1, at most 14), as the framework gives it. Without a width (w < 0) it is the 23-character form.
std::string StrSci(double x, int width = -1);
// A number text that keeps to a field of width characters, never a cut digit string: text (a form of x) where it
// fits; else x in a fixed form with fewer decimals, or in the exponent form with as many digits as fit
// ("1.23E+300"), right-aligned; else width characters "*". A width of 0 or less sets no limit.
std::string FitNumber(double x, std::string_view text, int width);
// The same for a box whose room is measured in pixels: text where shows accepts it, else x as FitNumber gives it
// for the widest field, narrower than text, whose form shows accepts.
std::string FitNumber(double x, std::string_view text, const std::function<bool(std::string_view)>& shows);
// Str(x:w:d) where it fits in w characters, else x as FitNumber gives it for a field of w.
std::string StrFixedFit(double x, int width, int decimals);
// Str(x:w:d), or, where that keeps fewer than three significant digits of a value that is not zero, x in the
// exponent form with the digits that fit in w characters: a result too small for the decimals of its field still
// shows its size.
std::string StrFixedOrExponent(double x, int width, int decimals);
// Str(n:w) for integers.
std::string StrInt(long long n, int width = 0);
// The shortest general form of at most 15 significant digits (FloatToStr).
std::string FloatToStr(double x);
// The 23-character real of the program's own files: a blank or minus, one digit, a point, 14 digits, E,
// the exponent's sign and four exponent digits. A finite value beyond +-1.79769313486231E+0308 is written as that,
// so that every finite value reads back.
std::string Real23(double x);

// Text to number in the framework's Val manner: the whole text (blanks around allowed) must be a number.
// Returns false and leaves value unchanged when it is not (a non-finite value, "nan", "inf" or one beyond the
// doubles, is none); errorPos is the 1-based position of the first bad character (0 on success).
bool ValDouble(std::string_view text, double& value, int& errorPos);
bool ValInt(std::string_view text, long long& value, int& errorPos);

// Upper-case and trimming of 8-bit texts (ASCII letters only change case).
inline char UpperCaseLetter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
std::string UpperCase(std::string_view s);
// a and b, or s and the front of s, equal as UpperCase makes them, without the copies.
bool SameTextNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view s, std::string_view front);
// Without leading and trailing blanks and control characters; TrimmedView is the same part of s, not copied.
std::string Trim(std::string_view s);
std::string_view TrimmedView(std::string_view s);
std::string TrimRight(std::string_view s);
std::string TrimLeft(std::string_view s);

}  // namespace latticor
