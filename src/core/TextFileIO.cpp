// Line reading and writing of the program's own text files.
#include "core/TextFileIO.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "core/NumberText.h"
#include "platform/FileAccess.h"
#include "platform/FileSave.h"

namespace latticor {

void LineWriter::Text(std::string_view s) {
    content_.append(s);
    content_.append("\r\n");
}

void LineWriter::Int(long long n) { Text(std::to_string(n)); }

void LineWriter::Real(double x) { Text(Real23(x)); }

void LineWriter::Flag(bool b) { Text(b ? "1" : "0"); }

int WriteFileReplacing(const std::string& path, const std::string& content) {
    bool duringWrite = false;
    const int e = SaveFileReplacing(path, content, &duringWrite);
    return e == 0 ? 0 : duringWrite ? IoWriteError : e;
}

int ReadFileBytes(const std::string& path, std::string& content) {
    const int e = ReadRegularFile(path, content);
    return e == EIO ? IoReadError : e;
}

FileBytes::~FileBytes() {
    if (map_) ::munmap(map_, mapSize_);
}

int MapFileBytes(const std::string& path, std::shared_ptr<const FileBytes>& bytes) {
    bytes.reset();
    int fd = -1;
    std::uintmax_t size = 0;
    if (const int e = OpenRegularFile(path, fd, &size); e != 0) return e;
    auto b = std::make_shared<FileBytes>();
    // A small file is read: mapping it costs more than the copy.
    constexpr std::uintmax_t SmallFile = 1 << 16;
    if (size > SmallFile && size <= SIZE_MAX) {
        const auto length = static_cast<std::size_t>(size);
        void* p = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
        if (p != MAP_FAILED) {
            ::madvise(p, length, MADV_SEQUENTIAL);
            b->map_ = p;
            b->mapSize_ = length;
            b->view_ = std::string_view(static_cast<const char*>(p), length);
        }
    }
    // A small file, or one the system cannot map: read the bytes.
    const int e = b->map_ ? 0 : ReadRestOfFile(fd, b->copy_, size);
    ::close(fd);
    if (e != 0) return IoReadError;
    if (!b->map_) b->view_ = b->copy_;
    bytes = std::move(b);
    return 0;
}

bool ParseReal(std::string_view t, double& v) {
    std::size_t k = 0;
    if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
    std::size_t digits = 0;
    while (k < t.size() && t[k] >= '0' && t[k] <= '9') ++k, ++digits;
    if (k < t.size() && t[k] == '.') {
        ++k;
        while (k < t.size() && t[k] >= '0' && t[k] <= '9') ++k, ++digits;
    }
    if (digits == 0) return false;
    if (k < t.size() && (t[k] == 'E' || t[k] == 'e')) {
        ++k;
        if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
        std::size_t ed = 0;
        while (k < t.size() && t[k] >= '0' && t[k] <= '9') ++k, ++ed;
        if (ed == 0) return false;
    }
    if (k != t.size()) return false;
    const char* first = t.data();
    if (*first == '+') ++first;
    double x = 0;
    auto r = std::from_chars(first, t.data() + t.size(), x, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(x)) return false;
    v = x;
    return true;
}

bool ParseInt(std::string_view t, int& v) {
    if (t.empty()) return false;
    const char* first = t.data();
    if (*first == '+' && t.size() > 1) ++first;
    int x = 0;
    auto r = std::from_chars(first, t.data() + t.size(), x);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
    v = x;
    return true;
}

namespace {
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

bool NextTextLine(std::string_view text, std::size_t& at, std::string_view& line) {
    if (at >= text.size()) {
        line = {};
        return false;
    }
    std::size_t e = at;
    while (e < text.size() && !IsLineEnd(text[e])) ++e;
    line = text.substr(at, e - at);
    if (e < text.size() && text[e++] == '\r' && e < text.size() && text[e] == '\n') ++e;
    at = e;
    return true;
}

bool LineReader::NoItemLeft() const {
    for (std::size_t e = p_; e < s_.size(); ++e)
        if (!IsBlank(s_[e]) && !IsLineEnd(s_[e])) return false;
    return true;
}

void LineReader::SkipLine() {
    std::string_view line;
    NextTextLine(s_, p_, line);
}

void LineReader::Fail(int code, std::size_t at) {
    if (status_ != 0) return;
    status_ = code;
    // The line of the place where reading stopped; at the end of a file that ends with a line end, reading
    // stopped after its last line.
    const std::size_t stop = std::min(at, s_.size());
    int line = 0;
    std::string_view text;
    for (std::size_t at = 0; NextTextLine(s_, at, text);) {
        ++line;
        if (stop < at) break;
    }
    statusLine_ = std::max(line, 1);
}

std::string LineReader::Text(std::size_t maxLength) {
    if (AtEnd()) {
        Fail(IoReadError);
        return {};
    }
    std::size_t e = p_;
    while (e < s_.size() && !IsLineEnd(s_[e]) && e - p_ < maxLength) ++e;
    std::string t(s_.substr(p_, e - p_));
    p_ = e;
    SkipLine();
    return t;
}

std::string LineReader::NumberToken(std::size_t& start) {
    while (p_ < s_.size() && (IsBlank(s_[p_]) || IsLineEnd(s_[p_]))) ++p_;
    start = p_;
    if (AtEnd()) {
        Fail(IoReadError);
        return {};
    }
    std::size_t e = p_;
    while (e < s_.size() && !IsBlank(s_[e]) && !IsLineEnd(s_[e])) ++e;
    std::string t(s_.substr(p_, e - p_));
    p_ = e;
    SkipLine();
    return t;
}

template <class T>
T LineReader::Number(bool (*parse)(std::string_view, T&)) {
    if (AtEnd()) {
        Fail(IoReadError);
        return T{};
    }
    std::size_t start = 0;
    const std::string t = NumberToken(start);
    if (t.empty()) return T{};
    T v{};
    if (!parse(t, v)) {
        Fail(IoInvalidNumber, start);  // the line of the malformed token, not the one after it
        return T{};
    }
    return v;
}

double LineReader::Real() { return Number(&ParseReal); }
int LineReader::Int() { return Number(&ParseInt); }

bool LineReader::Flag() { return Int() == 1; }

void LineReader::Chars(char* out, int n) {
    if (AtEnd()) {
        Fail(IoReadError);
        return;
    }
    for (int k = 0; k < n && p_ < s_.size() && !IsLineEnd(s_[p_]); ++k) out[k] = s_[p_++];
    SkipLine();
}

}  // namespace latticor
