// The Encapsulated PostScript text of one plot, collected in memory and then written to its file in one
// atomic step: the statement lines, the number forms and the quoting of texts that every EPS body uses.
#pragma once

#include <string>
#include <string_view>

namespace latticor {

// A text as the body of a PostScript string: "\", "(" and ")" take a backslash, and every byte outside the
// printable ASCII range is written as a three-digit octal escape, so no text can end the string early.
std::string EpsEscapeText(std::string_view text);
// A text for a comment line: control characters become blanks, so the text cannot end the comment and start
// a statement.
std::string EpsCommentText(std::string_view text);

// Number forms of the EPS statements. The real is the 23-character form of the program's files; the label
// is a fixed-point field of 8 characters with the decimals (at most maxDecimals) that DecimalsToFit allows,
// written in full when the number does not fit.
std::string EpsReal(double x);
std::string EpsLabel(double x, int maxDecimals);

// A drawing coordinate from a value in drawing units: rounded to the nearest integer (halves to even).
// Returns false for a value that is not finite; values far beyond any page are held at +-1e9 units, so that
// an off-scale curve still leaves the page in the right direction.
bool EpsCoordinate(double v, long long& out);

// The lines of one EPS file, each ended by CR LF.
class TEpsFile {
public:
    void Line(std::string_view s);
    // "x y moveto", "x y lineto", "x y lineto stroke" with integer coordinates.
    void MoveTo(long long x, long long y);
    void LineTo(long long x, long long y);
    void LineToStroke(long long x, long long y);
    // The same with both coordinates in the real form.
    void MoveToReal(double x, double y);
    // "(text) show" with the text escaped.
    void Show(std::string_view text);
    // The line width in drawing units, right-aligned in two characters, then " setlinewidth".
    void LineWidth(int units);

    const std::string& Content() const { return content_; }
    long long LineCount() const { return lines_; }

    // Writes the lines to path through a new file beside it that is renamed over the old one. Returns 0, or the
    // status of WriteFileReplacing when the file cannot be created, written or renamed (the system's error
    // number, a status of the file checks, or IoWriteError); an old file of that name is then left as it was.
    int WriteTo(const std::string& path) const;

private:
    std::string content_;
    long long lines_ = 0;
};

}  // namespace latticor
