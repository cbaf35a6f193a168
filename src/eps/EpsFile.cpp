// The EPS text of one plot: statement lines, number forms, quoting and the atomic write.
#include "eps/EpsFile.h"

#include <cmath>

#include "core/NumberText.h"
#include "core/ShellServices.h"
#include "core/TextFileIO.h"

namespace latticor {

std::string EpsEscapeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // Plain char may be signed; without the cast, bytes from 0x80 up would be negative and
        // give wrong octal digits.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\\' || c == '(' || c == ')') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c >= 0x7F) {
            out += '\\';
            // Two bits and then twice three bits make the digits: byte 0xE9 (233) becomes 3, 5, 1,
            // written \351.
            out += static_cast<char>('0' + (c >> 6));
            out += static_cast<char>('0' + ((c >> 3) & 7));
            out += static_cast<char>('0' + (c & 7));
        } else {
            out += ch;
        }
    }
    return out;
}

std::string EpsCommentText(std::string_view text) {
    std::string out(text);
    for (char& ch : out) {
        // Only control characters are replaced; bytes from 0x80 up pass unchanged.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) ch = ' ';
    }
    return out;
}

std::string EpsReal(double x) { return Real23(x); }

std::string EpsLabel(double x, int maxDecimals) { return StrFixed(x, 8, DecimalsToFit(8, maxDecimals, x)); }

bool EpsCoordinate(double v, long long& out) {
    // Has to come before the limits, because fmin and fmax drop a NaN and would turn it into 1e9.
    if (!std::isfinite(v)) return false;
    constexpr double Far = 1e9;
    out = Round(std::fmax(-Far, std::fmin(Far, v)));
    return true;
}

void TEpsFile::Line(std::string_view s) {
    content_.append(s);
    // The line end is added only here, so LineCount is right as long as s holds no line break
    // itself.
    content_.append("\r\n");
    ++lines_;
}

void TEpsFile::MoveTo(long long x, long long y) { Line(std::to_string(x) + ' ' + std::to_string(y) + " moveto"); }

void TEpsFile::LineTo(long long x, long long y) { Line(std::to_string(x) + ' ' + std::to_string(y) + " lineto"); }

void TEpsFile::LineToStroke(long long x, long long y) {
    // The stroke ends the current path, so the next segment needs its own MoveTo.
    Line(std::to_string(x) + ' ' + std::to_string(y) + " lineto stroke");
}

void TEpsFile::MoveToReal(double x, double y) { Line(EpsReal(x) + ' ' + EpsReal(y) + " moveto"); }

void TEpsFile::Show(std::string_view text) { Line("(" + EpsEscapeText(text) + ") show"); }

void TEpsFile::LineWidth(int units) { Line(StrInt(units, 2) + " setlinewidth"); }

int TEpsFile::WriteTo(const std::string& path) const {
    return WriteFileReplacing(path, content_);
}

}  // namespace latticor
