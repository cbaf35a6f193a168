// Cutting MAD-X input into statements (comments, continuation lines, several statements on a line, braced
// MACRO, IF and WHILE blocks), the parts of one statement (label, keyword, attributes), and the numeric token
// reader.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace latticor {

// One statement as the scanner hands it on; the views are valid during that call only.
struct TMadxStatement {
    std::string_view Raw;   // as written, comments removed, blanks kept, without the final ";"
    std::string_view Text;  // the same without white space
    bool Block = false;     // a braced block (MACRO, IF, ELSE, WHILE) gathered whole
    bool Closed = true;     // ended by ";" (a block by its closing brace)
};
using TMadxStatementSink = std::function<void(const TMadxStatement&)>;

// Hands the statements of a file's text to sink in file order; a statement's Text is never longer than the part
// of the file it comes from. Lines end with LF, CR LF or CR. "!" and "//" end a line, "/* ... */" hides its text
// (also within a line); a ";" inside a comment or a quoted text splits nothing; a statement without ";" goes on
// with the next line. Leading CONST, REAL, INT and SHARED words are dropped. Appends a message for a comment or
// block that the end of the file leaves open.
void ScanMadxStatements(std::string_view fileText, std::vector<std::string>& messages, const TMadxStatementSink& sink);

// Takes the next numeric token off the front of s: the characters in front of the first of "$", "+", "-",
// ".", the digits, "E" and "e" are removed, then the run of such characters is the token and is removed too.
// Without such a character s becomes empty and the token is empty.
void NextToken(std::string& s, std::string& token);

// The items of s separated by commas outside brackets and quotes (views into s).
std::vector<std::string_view> SplitMadxItems(std::string_view s);

// One item of an attribute list: "key=value" or "key:=value" (Key in upper case, ":" dropped), or a flag item
// without "=" (Key empty, Value the item).
struct TMadxAttribute {
    std::string Key;
    std::string Value;
    bool Deferred = false;
};
TMadxAttribute ParseMadxAttribute(std::string_view item);

// The place of the label colon of s (a ":" before any "=", "," or bracket that is not part of ":="), or npos.
std::size_t MadxLabelColon(std::string_view s);

// The leading run of name characters of s (letters, digits, "_", "."), in upper case.
std::string MadxCommandWord(std::string_view s);

// s cut to n characters, with "..." when it was longer (for messages that quote input).
std::string MadxShortText(std::string_view s, std::size_t n = 40);

// s without a pair of enclosing double or single quotes (a view into s).
std::string_view MadxUnquote(std::string_view s);

}  // namespace latticor
