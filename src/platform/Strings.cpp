// String lists and Windows-1252 conversion.
#include "platform/Strings.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "platform/FileAccess.h"
#include "platform/FileSave.h"

namespace latticor {

namespace {
// Code points of the bytes 0x80..0x9F in Windows-1252 (0 where the byte is undefined).
constexpr char32_t HighTable[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The number of bytes follows from the bits needed: 7, 11 and 16 bits fit in one, two and three
// bytes, larger values take four. 0x20AC becomes E2 82 AC.
void PutUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Folds only A to Z. Accented letters keep their case, so list searches that ignore case still
// tell them apart.
std::string Lower(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return r;
}
}  // namespace

std::string Cp1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char b : text) {
        char32_t c = b;
        // Outside 0x80..0x9F a byte equals its code point. An undefined byte inside that range
        // keeps its own number: 0x81 becomes U+0081.
        if (b >= 0x80 && b < 0xA0) c = HighTable[b - 0x80] ? HighTable[b - 0x80] : char32_t(b);
        PutUtf8(out, c);
    }
    return out;
}

std::string Utf8ToCp1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        char32_t c;
        int extra;
        // The lead byte's high bits tell how many continuation bytes follow, and its low bits
        // start the code point. A byte that cannot lead, such as a stray continuation byte, costs
        // one "?".
        if (b < 0x80) { c = b; extra = 0; }
        else if ((b & 0xE0) == 0xC0) { c = b & 0x1F; extra = 1; }
        else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; extra = 2; }
        else if ((b & 0xF8) == 0xF0) { c = b & 0x07; extra = 3; }
        else { out += '?'; ++i; continue; }
        // A sequence cut off by the end of the text gives a single "?" for all that is left.
        // Checking here keeps the loop below inside the text.
        if (i + std::size_t(extra) >= text.size()) {
            out += '?';
            break;
        }
        bool bad = false;
        for (int k = 1; k <= extra; ++k) {
            unsigned char n = static_cast<unsigned char>(text[i + std::size_t(k)]);
            if ((n & 0xC0) != 0x80) { bad = true; break; }
            c = (c << 6) | (n & 0x3F);
        }
        // Only the lead byte is skipped, so the byte that broke the sequence is read again on its
        // own: C3 41 gives "?A".
        if (bad) { out += '?'; ++i; continue; }
        i += std::size_t(extra) + 1;
        // These ranges have the same numbers in both encodings; the rest must be found in
        // HighTable. A code point of 0 leaves here, so it cannot match the table's empty entries.
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) { out += char(c); continue; }
        char mapped = '?';
        for (int k = 0; k < 32; ++k)
            if (HighTable[k] == c) { mapped = char(0x80 + k); break; }
        out += mapped;
    }
    return out;
}

// ---- TStrings ------------------------------------------------------------------------------------------------------

int TStrings::Add(const std::string& s) {
    int n = Count();
    Insert(n, s);
    return n;
}

void TStrings::AddStrings(const TStrings& other) {
    // The bracket lets a list that reports its changes do so once for the whole batch.
    BeginUpdate();
    for (int i = 0; i < other.Count(); ++i) Add(other.Get(i));
    EndUpdate();
}

void TStrings::Assign(const TStrings& other) {
    // Clear would empty the source before it was copied.
    if (&other == this) return;
    BeginUpdate();
    Clear();
    for (int i = 0; i < other.Count(); ++i) Add(other.Get(i));
    EndUpdate();
}

int TStrings::IndexOf(std::string_view s) const {
    // This version ignores case; TStringList overrides it to follow its own case setting.
    std::string l = Lower(s);
    for (int i = 0; i < Count(); ++i)
        if (Lower(Get(i)) == l) return i;
    return -1;
}

void TStrings::Exchange(int a, int b) {
    // Both lines are copied first, since the first Put overwrites one of them.
    std::string sa = Get(a), sb = Get(b);
    Put(a, sb);
    Put(b, sa);
}

void TStrings::Move(int from, int to) {
    if (from == to) return;
    std::string s = Get(from);
    // The target index counts in the list after the removal, so the line ends up at exactly that
    // index: A B C D with Move(0, 2) gives B C A D.
    Delete(from);
    Insert(to, s);
}

std::string TStrings::Text() const {
    std::string t;
    for (int i = 0; i < Count(); ++i) {
        t += Get(i);
        t += "\r\n";
    }
    return t;
}

void TStrings::SetText(std::string_view text) {
    BeginUpdate();
    Clear();
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t j = i;
        while (j < text.size() && text[j] != '\r' && text[j] != '\n') ++j;
        Add(std::string(text.substr(i, j - i)));
        // CR LF is one line end, while LF CR is two and leaves an empty line between them.
        if (j < text.size() && text[j] == '\r') {
            ++j;
            if (j < text.size() && text[j] == '\n') ++j;
        } else if (j < text.size() && text[j] == '\n') {
            ++j;
        }
        i = j;
    }
    EndUpdate();
}

std::string TStrings::Names(int index) const {
    std::string s = Get(index);
    auto p = s.find('=');
    return p == std::string::npos ? std::string() : s.substr(0, p);
}

std::string TStrings::ValueFromIndex(int index) const {
    std::string s = Get(index);
    // Only the first "=" separates: "a=b=c" has the value "b=c". A line without one has neither
    // name nor value.
    auto p = s.find('=');
    return p == std::string::npos ? std::string() : s.substr(p + 1);
}

int TStrings::IndexOfName(std::string_view name) const {
    std::string l = Lower(name);
    for (int i = 0; i < Count(); ++i) {
        std::string s = Get(i);
        auto p = s.find('=');
        // Lines without "=" are passed over, and the first of several equal names wins.
        if (p != std::string::npos && Lower(std::string_view(s).substr(0, p)) == l) return i;
    }
    return -1;
}

std::string TStrings::Values(std::string_view name) const {
    int i = IndexOfName(name);
    // A missing name and a name with an empty value both give an empty text; IndexOfName tells
    // them apart.
    return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStrings::LoadFromFile(const std::string& fileName) {
    // One text read straight from the file: the lines are its only other copy.
    std::string all;
    // A failed read throws before SetText, so the list keeps its old lines.
    if (const int e = ReadRegularFile(fileName, all); e != 0)
        throw std::runtime_error(FileFailureText("Cannot read file", fileName, e));
    // A final line end does not open another line.
    SetText(WithoutByteOrderMark(all));
}

void TStrings::SaveToFile(const std::string& fileName) const { SaveFileReplacingOrThrow(fileName, Text()); }

std::vector<std::string> TStrings::ToVector() const {
    std::vector<std::string> v;
    for (int i = 0; i < Count(); ++i) v.push_back(Get(i));
    return v;
}

// ---- TStringList ---------------------------------------------------------------------------------------------------

void TStringList::CheckIndex(int index, int limit) const {
    // limit is the highest index allowed: the last line for access, one past it for Insert. On an
    // empty list access has the limit -1, which refuses every index.
    if (index < 0 || index > limit)
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
}

void TStringList::Changed() {
    if (updating_ > 0) { changedWhileUpdating_ = true; return; }
    if (OnChange) OnChange();
}

void TStringList::EndUpdate() {
    // Updates nest, and only the outermost end reports. An end without a beginning does nothing.
    // The flag is cleared before OnChange, so an update opened by the handler that changes nothing
    // does not report again.
    if (updating_ > 0 && --updating_ == 0 && changedWhileUpdating_) {
        changedWhileUpdating_ = false;
        if (OnChange) OnChange();
    }
}

int TStringList::Compare(const std::string& a, const std::string& b) const {
    if (caseSensitive_) return a.compare(b);
    return Lower(a).compare(Lower(b));
}

std::string TStringList::Get(int index) const {
    CheckIndex(index, Count() - 1);
    return lines_[std::size_t(index)];
}

void TStringList::Put(int index, const std::string& s) {
    // Writing at a chosen index could break the order that Add's binary search relies on, so Put
    // and Insert refuse; Delete cannot disturb it.
    if (sorted_) throw std::logic_error("Operation not allowed on sorted list");
    CheckIndex(index, Count() - 1);
    lines_[std::size_t(index)] = s;
    Changed();
}

void TStringList::Insert(int index, const std::string& s) {
    if (sorted_) throw std::logic_error("Operation not allowed on sorted list");
    CheckIndex(index, Count());
    lines_.insert(lines_.begin() + index, s);
    Changed();
}

void TStringList::Delete(int index) {
    CheckIndex(index, Count() - 1);
    lines_.erase(lines_.begin() + index);
    Changed();
}

void TStringList::Clear() {
    if (lines_.empty()) return;
    lines_.clear();
    Changed();
}

int TStringList::Add(const std::string& s) {
    if (!sorted_) {
        lines_.push_back(s);
        Changed();
        return Count() - 1;
    }
    // Finds the place after any equal lines, so duplicates are kept in the order they came: "b"
    // added to a, b, c gets index 2.
    auto it = std::upper_bound(lines_.begin(), lines_.end(), s,
                               [this](const std::string& a, const std::string& b) { return Compare(a, b) < 0; });
    int idx = int(it - lines_.begin());
    lines_.insert(it, s);
    Changed();
    return idx;
}

int TStringList::IndexOf(std::string_view s) const {
    std::string str(s);
    for (int i = 0; i < Count(); ++i)
        if (Compare(lines_[std::size_t(i)], str) == 0) return i;
    return -1;
}

void TStringList::SetSorted(bool sorted) {
    if (sorted && !sorted_) {
        // The flag is set before sorting, so that an OnChange handler run by Sort already finds
        // the list sorted. Turning sorting off leaves the lines in place.
        sorted_ = true;
        Sort();
    }
    sorted_ = sorted;
}

void TStringList::Sort() {
    // A stable sort keeps lines that compare equal, such as "A" and "a" without case, in their
    // former order.
    std::stable_sort(lines_.begin(), lines_.end(),
                     [this](const std::string& a, const std::string& b) { return Compare(a, b) < 0; });
    Changed();
}

}  // namespace latticor
