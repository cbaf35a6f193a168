// Settings-file reader and writer.
#include "platform/IniFile.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/FileAccess.h"
#include "platform/FileSave.h"

namespace latticor {

namespace {
// The places a, b of s narrowed to leave out leading and trailing blanks.
void Narrow(std::string_view s, std::size_t& a, std::size_t& b) {
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
}

// The result is a view into s, so it lives only as long as the text behind s. Blanks are spaces
// and tabs alone.
std::string_view TrimmedView(std::string_view s) {
    std::size_t a = 0, b = s.size();
    Narrow(s, a, b);
    return s.substr(a, b - a);
}


// The name of a section header line ("[name]" after blanks, anything after the "]" ignored).
bool HeaderName(std::string_view line, std::string_view& name) {
    // "  [ Main ] old" gives "Main", and "[]" is a header too, with an empty name. A line such as
    // "[x=1", which has no "]", is no header, so EntryOf can take it as an entry with the key
    // "[x".
    const std::string_view t = TrimmedView(line);
    if (t.size() < 2 || t.front() != '[') return false;
    const auto close = t.find(']');
    if (close == std::string_view::npos) return false;
    name = TrimmedView(t.substr(1, close - 1));
    return true;
}

// The trimmed key and value around the first "=" of an entry line; false for a blank line, a ";" comment, a
// line without "=" and one with an empty key.
bool EntryOf(std::string_view line, std::string_view& key, std::string_view& value) {
    std::size_t a = 0, b = line.size();
    Narrow(line, a, b);
    // The semicolon counts only as the first non-blank character; in "a=1;2" it belongs to the
    // value.
    if (a == b || line[a] == ';') return false;
    const std::size_t eq = line.find('=', a);
    if (eq == std::string_view::npos || eq >= b) return false;
    // Key and value are narrowed separately: " Width = 5 " gives "Width" and "5", and "a=b=c"
    // gives "a" and "b=c". An empty value is accepted, an empty key is not.
    std::size_t ka = a, kb = eq, va = eq + 1, vb = b;
    Narrow(line, ka, kb);
    Narrow(line, va, vb);
    if (ka == kb) return false;
    key = line.substr(ka, kb - ka);
    value = line.substr(va, vb - va);
    return true;
}

// Only the ASCII letters are folded, whatever the locale; other bytes, such as those of accented
// letters in UTF-8, must match exactly.
bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Takes decimal, or hexadecimal after "$" or "0x", with an optional sign in front of the prefix:
// "-$10" gives -16. The whole text must be used up, so "12px" fails, and v is set only on success.
// A leading zero does not mean octal: "010" is 10.
bool ParseInt(const std::string& t, int& v) {
    if (t.empty()) return false;
    const char* s = t.c_str();
    int base = 10;
    bool neg = false;
    std::size_t i = 0;
    if (s[i] == '+' || s[i] == '-') { neg = s[i] == '-'; ++i; }
    if (s[i] == '$') { base = 16; ++i; }
    else if (s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) { base = 16; i += 2; }
    if (s[i] == '\0') return false;
    // strtoll sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would reject a good number.
    errno = 0;
    char* end = nullptr;
    long long r = std::strtoll(s + i, &end, base);
    if (*end != '\0' || errno != 0 || end == s + i) return false;
    if (neg) r = -r;
    // Eight-digit hexadecimal numbers stand for the 32-bit pattern: "$FFFFFFFF" is 4294967295,
    // less 4294967296 gives -1. The sign has been applied before, so "-$FFFFFFFF" is not wrapped
    // and fails the range test below.
    if (base == 16 && r > 0x7FFFFFFFLL && r <= 0xFFFFFFFFLL) r -= 0x100000000LL;
    if (r < -2147483648LL || r > 2147483647LL) return false;
    v = int(r);
    return true;
}
}  // namespace

TIniFile::TIniFile(std::string fileName, std::size_t maxBytes) : fileName_(std::move(fileName)) { Load(maxBytes); }

// Fills text_ so that it is empty or ends with LF, which the line searches and DeleteKey count on.
// A failed read is not thrown here: text_ stays empty, reads give their defaults, and loadStatus_
// makes Save refuse to write.
void TIniFile::Load(std::size_t maxBytes) {
    text_.clear();
    openLastLine_.clear();
    loadStatus_ = 0;
    std::string bytes;
    const int e = ReadRegularFile(fileName_, bytes, maxBytes);
    if (e == ENOENT) return;  // no file yet: the first save makes it
    if (e != 0) {
        loadStatus_ = e;
        return;
    }
    // With the mark left in, a header on the first line would not begin with "[" and its section
    // would not be found.
    if (bytes.starts_with(Utf8ByteOrderMark)) bytes.erase(0, Utf8ByteOrderMark.size());
    // CR LF, CR and LF each end a line; the text keeps LF alone, and a final line end opens no other line.
    std::size_t w = 0;
    // The text is rewritten in place. The write place w never passes the read place r, since each
    // step reads at least as many bytes as it writes: "a\r\nb" becomes "a\nb".
    for (std::size_t r = 0; r < bytes.size(); ++r) {
        const char c = bytes[r];
        if (c == '\r') {
            bytes[w++] = '\n';
            if (r + 1 < bytes.size() && bytes[r + 1] == '\n') ++r;
        } else {
            bytes[w++] = c;
        }
    }
    bytes.resize(w);
    // The program ends every line it writes: a last line without its end is kept apart.
    if (!bytes.empty() && bytes.back() != '\n') {
        // "[A]\nx=1" is split into text_ "[A]\n" and openLastLine_ "x=1". The searches do not see
        // the open line; Save puts it back at the end as it was.
        const std::size_t start = bytes.rfind('\n') == std::string::npos ? 0 : bytes.rfind('\n') + 1;
        openLastLine_ = bytes.substr(start);
        bytes.resize(start);
    }
    bytes.shrink_to_fit();
    text_ = std::move(bytes);
}

// Calls f with each line, without its LF, and the line's place in text_, and returns the place of
// the first line f accepts, or npos. Callers that want to visit every line return false
// throughout. The lines are views into text_, so f must not change it.
std::size_t TIniFile::FindLine(std::size_t from, std::size_t to,
                               const std::function<bool(std::string_view, std::size_t)>& f) const {
    const std::string_view t = text_;
    for (std::size_t at = from; at < to;) {
        std::size_t end = t.find('\n', at);
        if (end == std::string_view::npos) end = t.size();
        if (f(t.substr(at, end - at), at)) return at;
        at = end + 1;
    }
    return std::string::npos;
}

// In "[A]\nx=1\n[B]\n" section A has its header at 0, its body at 4 and its end at 8, where the
// next header starts. Any header ends the section, even one of the same name, so of repeated
// sections only the first is found.
TIniFile::SectionSpan TIniFile::Find(std::string_view section) const {
    SectionSpan s;
    FindLine(0, text_.size(), [&](std::string_view line, std::size_t at) {
        std::string_view name;
        if (!HeaderName(line, name)) return false;
        if (s) {
            s.End = at;
            return true;
        }
        if (SameText(name, section)) s = {at, at + line.size() + 1, text_.size()};
        return false;
    });
    return s;
}

// The first matching line wins. The keys of the file are compared trimmed but key as given, so a
// key with blanks around it matches nothing.
std::size_t TIniFile::FindEntry(const SectionSpan& s, std::string_view key) const {
    if (!s) return std::string::npos;
    return FindLine(s.Body, s.End, [&](std::string_view line, std::size_t) {
        std::string_view k, v;
        return EntryOf(line, k, v) && SameText(k, key);
    });
}

// Rewrites the whole file from text_, or only notes the change while an Update is running.
void TIniFile::Save() {
    if (updating_ > 0) {
        changed_ = true;
        return;
    }
    changed_ = false;
    // text_ does not hold what is in a file that could not be read, so writing it would wipe out
    // the user's settings.
    if (loadStatus_ != 0) {
        const std::string reason = FileStatusText(loadStatus_);
        throw std::runtime_error("The settings file \"" + fileName_ + "\" was not read" +
                                 (reason.empty() ? "" : " (" + reason + ")") +
                                 ", so it is kept as it is and the change is not saved.");
    }
    std::string out;
    // The extra eighth leaves room for the CR added to each line; with very short lines the string
    // simply grows.
    out.reserve(text_.size() + text_.size() / 8);
    FindLine(0, text_.size(), [&](std::string_view line, std::size_t) {
        std::string_view name;
        // Headers are written in their plain form, "[ Main ] old" as "[Main]"; other lines,
        // comments and blank ones included, go out unchanged.
        if (HeaderName(line, name)) out.append("[").append(name).append("]");
        else out.append(line);
        out.append("\r\n");
        return false;
    });
    out.append(openLastLine_);
    SaveFileReplacingOrThrow(fileName_, out);
}

void TIniFile::UpdateFile() { Save(); }

// Gathers many writes into one save. Calls may be nested: only the outermost one saves, and only
// if something was written.
void TIniFile::Update(const std::function<void()>& writes) {
    ++updating_;
    try {
        writes();
    } catch (...) {
        // The count must drop here too, or every later Save would be put off for good. Nothing is
        // saved on this path, but changes already made stay in text_.
        --updating_;
        throw;
    }
    if (--updating_ == 0 && changed_) Save();
}

// def stands in for a missing key only; a key with an empty value gives "".
std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
    const std::size_t at = FindEntry(Find(section), key);
    if (at == std::string::npos) return std::string(def);
    const std::string_view t = text_;
    std::string_view k, v;
    // The result needs no check, as FindEntry has already accepted this line through EntryOf.
    EntryOf(t.substr(at, t.find('\n', at) - at), k, v);
    return std::string(v);
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int def) const {
    int v;
    return ParseInt(ReadString(section, key, ""), v) ? v : def;
}

double TIniFile::ReadFloat(std::string_view section, std::string_view key, double def) const {
    std::string t = ReadString(section, key, "");
    const char* first = t.data();
    const char* last = t.data() + t.size();
    // from_chars takes no leading plus sign, so it is skipped here.
    if (first != last && *first == '+') ++first;
    double v = 0;
    auto [ptr, ec] = std::from_chars(first, last, v);
    // The whole text must be a number: "1,5" stops at the comma and gives def. from_chars also
    // reads "inf" and "nan", which isfinite turns away.
    if (ec != std::errc() || ptr != last || first == last || !std::isfinite(v)) return def;
    return v;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
    int v;
    // Any number but 0 is true; words such as "true" are not numbers and give def.
    return ParseInt(ReadString(section, key, ""), v) ? v != 0 : def;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    SectionSpan s = Find(section);
    if (!s) {
        s.Header = text_.size();
        text_.append("[").append(section).append("]\n");
        // The new section's body is empty, so the search below finds no entry and the key is
        // inserted right after the header.
        s.Body = s.End = text_.size();
    }
    const std::string_view k = TrimmedView(key), v = TrimmedView(value);
    if (const std::size_t at = FindEntry(s, k); at != std::string::npos) {
        // The key keeps its spelling in the file.
        const std::size_t end = text_.find('\n', at);
        std::string_view oldKey, oldValue;
        EntryOf(std::string_view(text_).substr(at, end - at), oldKey, oldValue);
        // oldKey points into text_, so the new line is built in full before text_ is replaced.
        // Writing 7 to "width" turns "Width = 5" into "Width=7".
        std::string line;
        line.append(oldKey).append("=").append(v);
        text_.replace(at, end - at, line);
    } else {
        // New keys go after the last non-blank line of the section.
        std::size_t insertAt = s.Body;
        FindLine(s.Body, s.End, [&](std::string_view line, std::size_t at) {
            // In "[A]\nx=1\n\n[B]\n" the new line goes in at 8, ahead of the blank line that
            // separates the sections. Comments count as non-blank lines; a section without any
            // gets the key right after its header.
            if (!TrimmedView(line).empty()) insertAt = at + line.size() + 1;
            return false;
        });
        std::string line;
        line.append(k).append("=").append(v).append("\n");
        text_.insert(insertAt, line);
    }
    Save();
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
    WriteString(section, key, std::to_string(value));
}

// Fifteen significant digits hide binary rounding, so 0.1 + 0.2 is written as "0.3"; the last bits
// of a double may be lost on the way through the file.
std::string TIniFile::FloatText(double value) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15G", value);
    return buf;
}

void TIniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
    WriteString(section, key, FloatText(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::SectionExists(std::string_view section) const { return bool(Find(section)); }

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
    return FindEntry(Find(section), key) != std::string::npos;
}

// Names come in file order, and a section that appears twice is added twice.
void TIniFile::ReadSections(TStrings& names) const {
    names.BeginUpdate();
    names.Clear();
    FindLine(0, text_.size(), [&](std::string_view line, std::size_t) {
        std::string_view name;
        if (HeaderName(line, name)) names.Add(std::string(name));
        return false;
    });
    names.EndUpdate();
}

void TIniFile::ReadSection(std::string_view section, TStrings& keys) const {
    keys.BeginUpdate();
    keys.Clear();
    if (const SectionSpan s = Find(section))
        FindLine(s.Body, s.End, [&](std::string_view line, std::size_t) {
            std::string_view k, v;
            if (EntryOf(line, k, v)) keys.Add(std::string(k));
            return false;
        });
    keys.EndUpdate();
}

// Entries are rebuilt from their trimmed parts, so "a = 1" is listed as "a=1"; comments and lines
// without "=" are left out.
void TIniFile::ReadSectionValues(std::string_view section, TStrings& lines) const {
    lines.BeginUpdate();
    lines.Clear();
    if (const SectionSpan s = Find(section))
        FindLine(s.Body, s.End, [&](std::string_view line, std::size_t) {
            std::string_view k, v;
            if (EntryOf(line, k, v)) lines.Add(std::string(k) + "=" + std::string(v));
            return false;
        });
    lines.EndUpdate();
}

// Unlike ReadSectionValues, this gives the lines as they stand, with their indentation, comments
// and lines without "=".
void TIniFile::ReadSectionLines(std::string_view section, TStrings& lines) const {
    lines.BeginUpdate();
    lines.Clear();
    if (const SectionSpan s = Find(section))
        FindLine(s.Body, s.End, [&](std::string_view line, std::size_t) {
            if (!TrimmedView(line).empty()) lines.Add(std::string(line));
            return false;
        });
    lines.EndUpdate();
}

void TIniFile::EraseSection(std::string_view section) {
    const SectionSpan s = Find(section);
    if (!s) return;
    // Everything up to the next header goes, including comments written just above that header.
    text_.erase(s.Header, s.End - s.Header);
    Save();
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
    const std::size_t at = FindEntry(Find(section), key);
    if (at == std::string::npos) return;
    // The LF goes with the line, so no blank line stays behind. Only the first match is removed; a
    // second line with the same key would then be the one read.
    text_.erase(at, text_.find('\n', at) + 1 - at);
    Save();
}

}  // namespace latticor
