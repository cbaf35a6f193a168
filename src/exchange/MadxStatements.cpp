// MAD-X statements: the character scanner that drops comments and gathers statements across lines, and the
// small parsers of one statement's parts.
#include "exchange/MadxStatements.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/NumberText.h"
#include "core/TextFileIO.h"

namespace latticor {

namespace {

// The classes of a character, looked up in one table: the scanners ask them of every character of a file.
enum : unsigned char {
    Space = 1,       // a blank, tab, carriage return, vertical tab or form feed
    Letter = 2,      // A-Z, a-z
    NameChar = 4,    // a letter, a digit, "_" or "."
    ScanMark = 8,    // a character the statement scanner acts on: quotes, "!", "/", ";", braces
    CommaMark = 16,  // one the comma insertion acts on: blanks, quotes, brackets
    ItemMark = 32,   // one the item split acts on: quotes, brackets, ","
    LabelMark = 64,  // one the label-colon search acts on: quotes, brackets, "=", ",", ":"
};
constexpr std::array<unsigned char, 256> CharClasses = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) {
        const bool space = c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool name = letter || (c >= '0' && c <= '9') || c == '_' || c == '.';
        const bool scan = c == '"' || c == '\'' || c == '!' || c == '/' || c == ';' || c == '{' || c == '}';
        const bool bracket = c == '(' || c == '[' || c == '{' || c == ')' || c == ']' || c == '}';
        const bool quote = c == '"' || c == '\'';
        const bool comma = space || quote || bracket;
        const bool item = quote || bracket || c == ',';
        const bool label = item || c == '=' || c == ':';
        t[c] = static_cast<unsigned char>((space ? Space : 0) | (letter ? Letter : 0) | (name ? NameChar : 0) |
                                          (scan ? ScanMark : 0) | (comma ? CommaMark : 0) | (item ? ItemMark : 0) |
                                          (label ? LabelMark : 0));
    }
    return t;
}();
bool Is(char c, unsigned char classes) { return (CharClasses[static_cast<unsigned char>(c)] & classes) != 0; }
bool IsSpace(char c) { return Is(c, Space); }
bool IsLetter(char c) { return Is(c, Letter); }
bool IsNameChar(char c) { return Is(c, NameChar); }

// The scans of a run of characters run over every character of a file; their edges and compares say nothing
// of the input, so the fuzz build's coverage leaves them out (and they stay calls, not inlined into its callers).
#if defined(__clang__)
#define LATTICOR_UNCOVERED __attribute__((no_sanitize("coverage"), noinline))
#else
#define LATTICOR_UNCOVERED
#endif

// The end of the run of characters from i on that belong to none of the classes (inside: to one of them).
LATTICOR_UNCOVERED std::size_t RunEnd(std::string_view s, std::size_t i, unsigned char classes, bool inside = false) {
    while (i < s.size() && Is(s[i], classes) == inside) ++i;
    return i;
}

// Copies the characters of s that are no blank to out, run by run; returns their number.
std::size_t CopyWithoutSpaces(std::string_view s, char* out) {
    std::size_t n = 0;
    for (std::size_t i = RunEnd(s, 0, Space, true); i < s.size();) {
        const std::size_t e = RunEnd(s, i, Space);
        std::memcpy(out + n, s.data() + i, e - i);
        n += e - i;
        i = RunEnd(s, e, Space, true);
    }
    return n;
}

std::string WithoutSpaces(std::string_view s) {
    std::string r(s.size(), '\0');
    r.resize(CopyWithoutSpaces(s, r.data()));
    return r;
}

// The statement behind the declaration words in front of an assignment ("const real a = 1").
std::string_view WithoutDeclarationWords(std::string_view raw) {
    std::size_t p = 0;
    while (true) {
        std::size_t a = p;
        while (a < raw.size() && IsSpace(raw[a])) ++a;
        std::size_t b = a;
        while (b < raw.size() && IsLetter(raw[b])) ++b;
        const std::string_view word = raw.substr(a, b - a);
        const bool declaration = SameTextNoCase(word, "CONST") || SameTextNoCase(word, "REAL") ||
                                 SameTextNoCase(word, "INT") || SameTextNoCase(word, "SHARED");
        if (!declaration || b >= raw.size() || !IsSpace(raw[b])) break;
        p = b;
    }
    return raw.substr(p);
}

bool EndsOperand(char c) { return IsNameChar(c) || c == ')' || c == ']' || c == '}' || c == '"' || c == '\''; }

// The statement without its blanks, and with a comma put in front of every attribute that stood after a blank
// instead of a comma ("end: marker at=12.5", "l=1 k1=0.3"): a name followed by "=" or ":=" behind a blank and a
// complete operand.
void CompactStatement(std::string_view raw, std::string& r) {
    // A comma put in stands for the blanks dropped behind it: the text never grows.
    r.resize(raw.size());
    char* out = r.data();
    std::size_t w = 0;
    int depth = 0;
    char last = '\0';  // the last character before the current run of blanks, outside quotes
    for (std::size_t k = 0; k < raw.size();) {
        // A run of characters that are no blank, quote or bracket is copied as it stands.
        if (const std::size_t e = RunEnd(raw, k, CommaMark); e > k) {
            std::memcpy(out + w, raw.data() + k, e - k);
            w += e - k;
            last = raw[e - 1];
            k = e;
            continue;
        }
        const char c = raw[k];
        if (c == '"' || c == '\'') {
            // The quoted text up to its closing quote or the end of the statement.
            const std::size_t close = raw.find(c, k + 1);
            const std::size_t e = close == std::string_view::npos ? raw.size() : close + 1;
            w += CopyWithoutSpaces(raw.substr(k, e - k), out + w);
            last = c;
            k = e;
            continue;
        }
        if (IsSpace(c)) {
            const std::size_t a = RunEnd(raw, k, Space, true);
            const std::size_t b = RunEnd(raw, a, NameChar, true);
            const std::size_t e = RunEnd(raw, b, Space, true);
            const bool assigns = e < raw.size() && (raw[e] == '=' || (raw[e] == ':' && e + 1 < raw.size() && raw[e + 1] == '='));
            if (depth == 0 && b > a && IsLetter(raw[a]) && assigns && EndsOperand(last) &&
                !(e + 1 < raw.size() && raw[e] == '=' && raw[e + 1] == '='))
                out[w++] = ',';
            k = a;
            continue;
        }
        if (c == '(' || c == '[' || c == '{') ++depth;
        else if ((c == ')' || c == ']' || c == '}') && depth > 0) --depth;
        out[w++] = c;
        last = c;
        ++k;
    }
    r.resize(w);
}

// Whether the text ends with the upper-case word w when its blanks are dropped and its letters upper-cased.
bool EndsWithoutSpaces(std::string_view s, std::string_view w) {
    std::size_t e = s.size();
    for (std::size_t k = w.size(); k > 0; --k) {
        while (e > 0 && IsSpace(s[e - 1])) --e;
        if (e == 0 || UpperCaseLetter(s[--e]) != w[k - 1]) return false;
    }
    return true;
}

class TStatementScanner {
public:
    TStatementScanner(std::vector<std::string>& messages, const TMadxStatementSink& sink)
        : messages_(messages), sink_(sink) {}

    // Scans one line; an "&" that ends it (a continuation mark) is dropped.
    void Line(std::string_view line) {
        Scan(line);
        if (inBlock_) return;
        std::size_t e = cur_.size();
        while (e > 0 && IsSpace(cur_[e - 1])) --e;
        if (e > 0 && cur_[e - 1] == '&') {
            cur_.erase(e - 1);
            headEnd_ = std::min(headEnd_, cur_.size());
            colonFrom_ = std::min(colonFrom_, cur_.size());
        }
        // The line end separates words like a blank.
        if (!cur_.empty() && !IsSpace(cur_.back())) cur_ += ' ';
    }

    void Finish() {
        if (inBlock_) {
            messages_.push_back(MadxShortText(WithoutSpaces(cur_)) +
                                " The block is not closed: the rest of the file is not decoded.");
            Emit(true, false);
        } else {
            Emit(false, false);
        }
        if (inComment_) messages_.push_back("A comment opened by /* is not closed: the rest of the file is a comment.");
    }

private:
    void Scan(std::string_view line) {
        std::size_t i = 0;
        const std::size_t n = line.size();
        while (i < n) {
            if (inComment_) {
                const std::size_t e = line.find("*/", i);
                if (e == std::string_view::npos) return;
                i = e + 2;
                inComment_ = false;
                continue;
            }
            // A run of characters the scanner does not act on is gathered as it stands.
            if (const std::size_t e = RunEnd(line, i, ScanMark); e > i) {
                cur_.append(line.substr(i, e - i));
                i = e;
                continue;
            }
            const char c = line[i];
            const char next = i + 1 < n ? line[i + 1] : '\0';
            if (c == '"' || c == '\'') {
                std::size_t e = line.find(c, i + 1);
                if (e == std::string_view::npos) e = n - 1;
                cur_.append(line.substr(i, e - i + 1));
                i = e + 1;
                continue;
            }
            if (c == '!' || (c == '/' && next == '/')) return;
            if (c == '/' && next == '*') {
                inComment_ = true;
                i += 2;
                continue;
            }
            if (inBlock_) {
                cur_ += c;
                ++i;
                if (c == '{') ++depth_;
                if (c == '}' && --depth_ == 0) Emit(true, true);
                continue;
            }
            if (c == ';') {
                Emit(false, true);
                ++i;
                continue;
            }
            if (c == '{' && OpensBlock()) {
                inBlock_ = true;
                depth_ = 1;
            }
            cur_ += c;
            ++i;
        }
    }

    // True when the statement gathered so far opens a braced block at the "{" that follows it: without its
    // blanks and in upper case it begins with IF(, ELSEIF( or WHILE(, is ELSE, or holds a ":" and ends with
    // MACRO=. The statement only grows until it is emitted, so its head and the place of its first ":" are
    // looked for once, not at every brace.
    bool OpensBlock() {
        for (; head_.size() < 7 && headEnd_ < cur_.size(); ++headEnd_)
            if (!IsSpace(cur_[headEnd_])) head_ += UpperCaseLetter(cur_[headEnd_]);
        const std::string_view h = head_;
        // Fewer than 7 characters in head_ are all the statement has.
        if (h.starts_with("IF(") || h.starts_with("ELSEIF(") || h.starts_with("WHILE(") || h == "ELSE") return true;
        if (!EndsWithoutSpaces(cur_, "MACRO=")) return false;
        if (!colon_) {
            const std::size_t at = cur_.find(':', colonFrom_);
            colon_ = at != std::string::npos;
            colonFrom_ = cur_.size();
        }
        return colon_;
    }

    void Emit(bool block, bool closed) {
        TMadxStatement s;
        s.Raw = block ? std::string_view(cur_) : WithoutDeclarationWords(cur_);
        if (block) {
            text_.resize(s.Raw.size());
            text_.resize(CopyWithoutSpaces(s.Raw, text_.data()));
        } else {
            CompactStatement(s.Raw, text_);
        }
        s.Text = text_;
        s.Block = block;
        s.Closed = closed;
        if (!s.Text.empty()) sink_(s);
        cur_.clear();
        head_.clear();
        headEnd_ = colonFrom_ = 0;
        colon_ = false;
        inBlock_ = false;
        depth_ = 0;
    }

    std::vector<std::string>& messages_;
    const TMadxStatementSink& sink_;
    std::string cur_;
    std::string text_;          // the compacted text of the statement being handed on
    std::string head_;          // the first up to 7 characters of cur_ that are no blanks, upper case
    std::size_t headEnd_ = 0;   // the end of the part of cur_ head_ was taken from
    std::size_t colonFrom_ = 0;  // the part of cur_ from here on is not yet searched for a ":"
    bool colon_ = false;        // cur_ holds a ":"
    bool inComment_ = false;
    bool inBlock_ = false;
    int depth_ = 0;
};

}  // namespace

void ScanMadxStatements(std::string_view text, std::vector<std::string>& messages, const TMadxStatementSink& sink) {
    TStatementScanner scanner(messages, sink);
    std::string_view line;
    for (std::size_t a = 0; NextTextLine(text, a, line);) scanner.Line(line);
    scanner.Finish();
}

void NextToken(std::string& s, std::string& token) {
    auto isTokenChar = [](char c) {
        return c == '$' || c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 'E' || c == 'e';
    };
    std::size_t a = 0;
    while (a < s.size() && !isTokenChar(s[a])) ++a;
    std::size_t b = a;
    while (b < s.size() && isTokenChar(s[b])) ++b;
    token = s.substr(a, b - a);
    s.erase(0, b);
}

std::vector<std::string_view> SplitMadxItems(std::string_view s) {
    std::vector<std::string_view> items;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t k = RunEnd(s, 0, ItemMark); k < s.size(); k = RunEnd(s, k + 1, ItemMark)) {
        const char c = s[k];
        if (c == '"' || c == '\'') {
            k = s.find(c, k + 1);  // a quoted text splits nothing
            if (k == std::string_view::npos) break;
        } else if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if ((c == ')' || c == ']' || c == '}') && depth > 0) {
            --depth;
        } else if (c == ',' && depth == 0) {
            items.push_back(s.substr(start, k - start));
            start = k + 1;
        }
    }
    items.push_back(s.substr(start));
    return items;
}

TMadxAttribute ParseMadxAttribute(std::string_view item) {
    TMadxAttribute a;
    const std::size_t eq = item.find('=');
    if (eq == std::string_view::npos) {
        a.Value = std::string(item);
        return a;
    }
    std::string key(item.substr(0, eq));
    a.Deferred = !key.empty() && key.back() == ':';
    std::string k;
    for (char c : key)
        if (c != ':') k += c;
    a.Key = UpperCase(k);
    a.Value = std::string(item.substr(eq + 1));
    return a;
}

std::size_t MadxLabelColon(std::string_view s) {
    int depth = 0;
    for (std::size_t k = RunEnd(s, 0, LabelMark); k < s.size(); k = RunEnd(s, k + 1, LabelMark)) {
        const char c = s[k];
        if (c == '(' || c == '[' || c == '{') ++depth;
        else if ((c == ')' || c == ']' || c == '}') && depth > 0) --depth;
        else if (depth == 0 && (c == '=' || c == ',' || c == '"' || c == '\'')) return std::string_view::npos;
        else if (depth == 0 && c == ':') return k + 1 < s.size() && s[k + 1] == '=' ? std::string_view::npos : k;
    }
    return std::string_view::npos;
}

std::string MadxCommandWord(std::string_view s) {
    std::size_t k = 0;
    while (k < s.size() && IsNameChar(s[k])) ++k;
    return UpperCase(s.substr(0, k));
}

std::string MadxShortText(std::string_view s, std::size_t n) {
    if (s.size() <= n) return std::string(s);
    return std::string(s.substr(0, n)) + "...";
}

std::string_view MadxUnquote(std::string_view s) {
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) return s.substr(1, s.size() - 2);
    return s;
}

}  // namespace latticor
