// Settings-file reader and writer.
#include "platform/IniFile.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

namespace latticor {

namespace {
// The places a, b of s narrowed to leave out leading and trailing blanks.
void Narrow(std::string_view s, std::size_t& a, std::size_t& b) {
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
}

std::string_view TrimmedView(std::string_view s) {
    std::size_t a = 0, b = s.size();
    Narrow(s, a, b);
    return s.substr(a, b - a);
}

std::string Trim(std::string_view s) { return std::string(TrimmedView(s)); }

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
    errno = 0;
    char* end = nullptr;
    long long r = std::strtoll(s + i, &end, base);
    if (*end != '\0' || errno != 0 || end == s + i) return false;
    if (neg) r = -r;
    if (base == 16 && r > 0x7FFFFFFFLL && r <= 0xFFFFFFFFLL) r -= 0x100000000LL;
    if (r < -2147483648LL || r > 2147483647LL) return false;
    v = int(r);
    return true;
}
}  // namespace

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) { Load(); }

TIniFile::Entry TIniFile::EntryOf(std::string raw) {
    Entry e;
    const std::string_view s = raw;
    std::size_t a = 0, b = s.size();
    Narrow(s, a, b);
    const std::size_t eq = s.find('=', a);
    if (a < b && s[a] != ';' && eq != std::string_view::npos && s.size() <= std::numeric_limits<std::uint32_t>::max()) {
        std::size_t ka = a, kb = eq, va = eq + 1, vb = b;
        Narrow(s, ka, kb);
        Narrow(s, va, vb);
        e.keyAt = std::uint32_t(ka);
        e.keyLength = std::uint32_t(kb - ka);
        e.valueAt = std::uint32_t(va);
        e.valueLength = std::uint32_t(vb - va);
    }
    e.raw = std::move(raw);
    return e;
}

TIniFile::Entry TIniFile::Assignment(std::string_view key, std::string_view value) {
    Entry e;
    e.raw.reserve(key.size() + 1 + value.size());
    e.raw.append(key).append("=").append(value);
    e.keyLength = std::uint32_t(key.size());
    e.valueAt = std::uint32_t(key.size() + 1);
    e.valueLength = std::uint32_t(value.size());
    return e;
}

void TIniFile::Load() {
    preamble_.clear();
    sections_.clear();
    // Read a line at a time, so that only the lines are held and not the file's text besides.
    std::ifstream in(fileName_, std::ios::binary);
    std::error_code ec;
    if (!in || std::filesystem::is_directory(fileName_, ec)) return;  // no file, or none that can be read
    Section* cur = nullptr;
    auto take = [&](std::string raw) {
        const std::string_view t = TrimmedView(raw);
        if (t.size() >= 2 && t.front() == '[') {
            const auto close = t.find(']');
            if (close != std::string_view::npos) {
                sections_.push_back({Trim(t.substr(1, close - 1)), {}});
                cur = &sections_.back();
                return;
            }
        }
        if (!cur) preamble_.push_back(std::move(raw));
        else cur->entries.push_back(EntryOf(std::move(raw)));
    };
    // CR LF, CR and LF each end a line; a final line end opens no other line.
    std::string segment;
    while (std::getline(in, segment)) {
        if (!segment.empty() && segment.back() == '\r') segment.pop_back();
        std::size_t a = 0;
        for (std::size_t r; (r = segment.find('\r', a)) != std::string::npos; a = r + 1)
            take(segment.substr(a, r - a));
        take(a == 0 ? std::move(segment) : segment.substr(a));
    }
    if (in.bad()) {
        preamble_.clear();
        sections_.clear();
    }
}

void TIniFile::Save() {
    if (updating_ > 0) {
        changed_ = true;
        return;
    }
    changed_ = false;
    TStringList out;
    for (const auto& l : preamble_) out.Add(l);
    for (const auto& s : sections_) {
        out.Add("[" + s.name + "]");
        for (const auto& e : s.entries) out.Add(e.raw);
    }
    out.SaveToFile(fileName_);
}

void TIniFile::UpdateFile() { Save(); }

void TIniFile::Update(const std::function<void()>& writes) {
    ++updating_;
    try {
        writes();
    } catch (...) {
        --updating_;
        throw;
    }
    if (--updating_ == 0 && changed_) Save();
}

const TIniFile::Section* TIniFile::Find(std::string_view section) const {
    for (const auto& s : sections_)
        if (SameText(s.name, section)) return &s;
    return nullptr;
}

TIniFile::Section* TIniFile::Find(std::string_view section) {
    for (auto& s : sections_)
        if (SameText(s.name, section)) return &s;
    return nullptr;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
    if (const Section* s = Find(section))
        for (const auto& e : s->entries)
            if (!e.key().empty() && SameText(e.key(), key)) return std::string(e.value());
    return std::string(def);
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int def) const {
    int v;
    return ParseInt(ReadString(section, key, ""), v) ? v : def;
}

double TIniFile::ReadFloat(std::string_view section, std::string_view key, double def) const {
    std::string t = ReadString(section, key, "");
    const char* first = t.data();
    const char* last = t.data() + t.size();
    if (first != last && *first == '+') ++first;
    double v = 0;
    auto [ptr, ec] = std::from_chars(first, last, v);
    if (ec != std::errc() || ptr != last || first == last || !std::isfinite(v)) return def;
    return v;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
    int v;
    return ParseInt(ReadString(section, key, ""), v) ? v != 0 : def;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    Section* s = Find(section);
    if (!s) {
        sections_.push_back({std::string(section), {}});
        s = &sections_.back();
    }
    const std::string_view k = TrimmedView(key), v = TrimmedView(value);
    bool done = false;
    for (auto& e : s->entries)
        if (!e.key().empty() && SameText(e.key(), k)) {
            // The key keeps its spelling in the file.
            e = Assignment(std::string(e.key()), v);
            done = true;
            break;
        }
    if (!done) {
        const Entry ne = Assignment(k, v);
        // New keys go after the last non-blank line of the section.
        std::size_t at = s->entries.size();
        while (at > 0 && TrimmedView(s->entries[at - 1].raw).empty()) --at;
        s->entries.insert(s->entries.begin() + std::ptrdiff_t(at), ne);
    }
    Save();
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15G", value);
    WriteString(section, key, buf);
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::SectionExists(std::string_view section) const { return Find(section) != nullptr; }

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
    if (const Section* s = Find(section))
        for (const auto& e : s->entries)
            if (!e.key().empty() && SameText(e.key(), key)) return true;
    return false;
}

void TIniFile::ReadSections(TStrings& names) const {
    names.BeginUpdate();
    names.Clear();
    for (const auto& s : sections_) names.Add(s.name);
    names.EndUpdate();
}

void TIniFile::ReadSection(std::string_view section, TStrings& keys) const {
    keys.BeginUpdate();
    keys.Clear();
    if (const Section* s = Find(section))
        for (const auto& e : s->entries)
            if (!e.key().empty()) keys.Add(std::string(e.key()));
    keys.EndUpdate();
}

void TIniFile::ReadSectionValues(std::string_view section, TStrings& lines) const {
    lines.BeginUpdate();
    lines.Clear();
    if (const Section* s = Find(section))
        for (const auto& e : s->entries)
            if (!e.key().empty()) lines.Add(std::string(e.key()) + "=" + std::string(e.value()));
    lines.EndUpdate();
}

void TIniFile::ReadSectionLines(std::string_view section, TStrings& lines) const {
    lines.BeginUpdate();
    lines.Clear();
    if (const Section* s = Find(section))
        for (const auto& e : s->entries)
            if (!TrimmedView(e.raw).empty()) lines.Add(e.raw);
    lines.EndUpdate();
}

void TIniFile::EraseSection(std::string_view section) {
    for (auto it = sections_.begin(); it != sections_.end(); ++it)
        if (SameText(it->name, section)) {
            sections_.erase(it);
            Save();
            return;
        }
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
    Section* s = Find(section);
    if (!s) return;
    for (auto it = s->entries.begin(); it != s->entries.end(); ++it)
        if (!it->key().empty() && SameText(it->key(), key)) {
            s->entries.erase(it);
            Save();
            return;
        }
}

}  // namespace latticor
