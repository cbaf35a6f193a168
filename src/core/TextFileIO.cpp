// Line reading and writing of the program's own text files.
#include "core/TextFileIO.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <system_error>
#include <utility>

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
    // A full disk is named as such, as every other writer names it.
    if (duringWrite && e != ENOSPC && e != EDQUOT) return IoWriteError;
    return e;
}

int ReadFileBytes(const std::string& path, std::string& content, std::size_t maxBytes) {
    const int e = ReadRegularFile(path, content, maxBytes);
    return e == EIO ? IoReadError : e;
}

namespace {

// The mappings in use, for the bus-error handler: a page of a mapped file that was cut short after the open
// raises SIGBUS when it is read. The handler puts zero pages in the place of the lost part and notes the cut, so
// that the read goes on over NUL bytes and the reader refuses the file afterwards.
struct MappedRange {
    std::atomic<bool> used{false};
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::size_t> length{0};
    std::atomic<bool> cut{false};
};
constexpr int MappedRanges = 64;
MappedRange Ranges[MappedRanges];
struct sigaction PreviousBusAction {};
std::uintptr_t PageSize = 4096;

void OnBusError(int sig, siginfo_t* info, void* context) {
    const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (MappedRange& r : Ranges) {
        const std::uintptr_t begin = r.begin.load();
        const std::size_t length = r.length.load();
        if (begin == 0 || at < begin || at - begin >= length) continue;
        const std::uintptr_t page = at & ~(PageSize - 1);
        void* p = ::mmap(reinterpret_cast<void*>(page), begin + length - page, PROT_READ,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (p == MAP_FAILED) break;
        r.cut.store(true);
        return;
    }
    // Not a page of ours: what would have happened without this handler.
    if ((PreviousBusAction.sa_flags & SA_SIGINFO) != 0 && PreviousBusAction.sa_sigaction) {
        PreviousBusAction.sa_sigaction(sig, info, context);
        return;
    }
    if (PreviousBusAction.sa_handler != SIG_DFL && PreviousBusAction.sa_handler != SIG_IGN &&
        PreviousBusAction.sa_handler) {
        PreviousBusAction.sa_handler(sig);
        return;
    }
    // The faulting access runs again and ends the program as before; a signal sent by a program is sent again.
    ::signal(SIGBUS, SIG_DFL);
    if (info->si_code <= 0) ::raise(sig);
}

bool InstallBusErrorHandler() {
    PageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    struct sigaction a {};
    a.sa_sigaction = &OnBusError;
    a.sa_flags = SA_SIGINFO;
    sigemptyset(&a.sa_mask);
    return ::sigaction(SIGBUS, &a, &PreviousBusAction) == 0;
}

// A free place for a mapping in the handler's list, -1 when none is left (the file is then read instead).
int ClaimMappedRange(const void* p, std::size_t length) {
    static const bool installed = InstallBusErrorHandler();
    if (!installed) return -1;
    for (int k = 0; k < MappedRanges; ++k) {
        bool expected = false;
        if (!Ranges[k].used.compare_exchange_strong(expected, true)) continue;
        Ranges[k].cut.store(false);
        Ranges[k].length.store(length);
        Ranges[k].begin.store(reinterpret_cast<std::uintptr_t>(p));
        return k;
    }
    return -1;
}

void ReleaseMappedRange(int k) {
    Ranges[k].begin.store(0);
    Ranges[k].length.store(0);
    Ranges[k].used.store(false);
}

// The size and the modification and status-change times of the open file fd, in ns; false when it cannot be
// asked.
bool FileStamp(int fd, unsigned long long (&stamp)[3]) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    auto ns = [](const timespec& t) {
        return static_cast<unsigned long long>(t.tv_sec) * 1000000000ull + static_cast<unsigned long long>(t.tv_nsec);
    };
    stamp[0] = static_cast<unsigned long long>(st.st_size);
    stamp[1] = ns(st.st_mtim);
    stamp[2] = ns(st.st_ctim);
    return true;
}

bool SameStamp(int fd, const unsigned long long (&before)[3]) {
    unsigned long long now[3] = {};
    return FileStamp(fd, now) && now[0] == before[0] && now[1] == before[1] && now[2] == before[2];
}

FileOpenedHook OpenedHook = nullptr;

}  // namespace

FileOpenedHook SetFileOpenedHook(FileOpenedHook hook) { return std::exchange(OpenedHook, hook); }

FileBytes::~FileBytes() {
    // The handler forgets the pages before they go: once unmapped, their addresses may be given to another
    // mapping of any thread, whose bus errors are not ours to cover.
    if (slot_ >= 0) ReleaseMappedRange(slot_);
    if (map_) ::munmap(map_, mapSize_);
    if (fd_ >= 0) ::close(fd_);
}

int FileBytes::Changed() const {
    if (!map_) return 0;
    return Ranges[slot_].cut.load() || !SameStamp(fd_, stamp_) ? StatusFileChanged : 0;
}

int MapFileBytes(const std::string& path, std::shared_ptr<const FileBytes>& bytes, std::size_t maxBytes) {
    bytes.reset();
    int fd = -1;
    std::uintmax_t size = 0;
    if (const int e = OpenRegularFile(path, fd, &size); e != 0) return e;
    if (size > maxBytes) {
        ::close(fd);
        return StatusFileTooLarge;
    }
    auto b = std::make_shared<FileBytes>();
    const bool stamped = FileStamp(fd, b->stamp_);
    // A small file is read: mapping it costs more than the copy.
    constexpr std::uintmax_t SmallFile = 1 << 16;
    if (stamped && size > SmallFile && size <= SIZE_MAX) {
        const auto length = static_cast<std::size_t>(size);
        void* p = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
        if (p != MAP_FAILED) {
            b->slot_ = ClaimMappedRange(p, length);
            if (b->slot_ < 0) {
                ::munmap(p, length);
            } else {
                ::madvise(p, length, MADV_SEQUENTIAL);
                b->map_ = p;
                b->mapSize_ = length;
                b->fd_ = fd;
                b->view_ = std::string_view(static_cast<const char*>(p), length);
            }
        }
    }
    if (OpenedHook) OpenedHook(path);
    if (b->map_) {
        bytes = std::move(b);
        return 0;
    }
    // A small file, or one the system cannot map: read the bytes, and only those the file held throughout.
    int e = ReadRestOfFile(fd, b->copy_, size, maxBytes);
    if (e == 0 && (!stamped || !SameStamp(fd, b->stamp_) || b->copy_.size() != size)) e = StatusFileChanged;
    ::close(fd);
    if (e != 0) return e == StatusFileTooLarge || e == StatusFileChanged ? e : IoReadError;
    b->view_ = b->copy_;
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
    // The line ends at its first LF or CR, found by memchr a window at a time (so that a file of the other line
    // end is not searched to its end for each line): many times faster than a loop over the characters, most of
    // all in the sanitizer tree, and every text reader splits its file here.
    constexpr std::size_t Window = 256;
    std::size_t e = at;
    while (e < text.size()) {
        const char* from = text.data() + e;
        const std::size_t n = std::min(text.size() - e, Window);
        std::size_t k = n;
        if (const void* lf = std::memchr(from, '\n', k)) k = static_cast<const char*>(lf) - from;
        if (const void* cr = std::memchr(from, '\r', k)) k = static_cast<const char*>(cr) - from;
        e += k;
        if (k < n) break;
    }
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

void LineReader::EndItemLine(std::size_t start) {
    const std::size_t from = p_;
    std::string_view rest;
    NextTextLine(s_, p_, rest);
    if (from + rest.size() >= s_.size()) Fail(StatusLastLineOpen, start);
}

void LineReader::Fail(int code, std::size_t at) {
    if (status_ != 0) return;
    status_ = code;
    statusAt_ = std::min(at, s_.size());
}

int LineReader::LineAt(std::size_t place) const {
    int line = 0;
    std::string_view text;
    for (std::size_t at = 0; NextTextLine(s_, at, text);) {
        ++line;
        if (place < at) break;
    }
    return std::max(line, 1);
}

int LineReader::StatusLine() const {
    // The line of the place where reading stopped; at the end of a file that ends with a line end, reading
    // stopped after its last line.
    return status_ == 0 ? 0 : LineAt(statusAt_);
}

int LineReader::LineOfItemAt(std::size_t place) const {
    // A number is taken after blanks and line ends.
    while (place < s_.size() && (IsBlank(s_[place]) || IsLineEnd(s_[place]))) ++place;
    return LineAt(place);
}

std::string LineReader::Text(std::size_t maxLength) {
    if (AtEnd()) {
        Fail(StatusFileEndsEarly);
        return {};
    }
    const std::size_t start = p_;
    std::size_t e = p_;
    while (e < s_.size() && !IsLineEnd(s_[e]) && e - p_ < maxLength) ++e;
    std::string t(s_.substr(p_, e - p_));
    p_ = e;
    EndItemLine(start);
    return t;
}

std::string LineReader::NumberToken(std::size_t& start) {
    while (p_ < s_.size() && (IsBlank(s_[p_]) || IsLineEnd(s_[p_]))) ++p_;
    start = p_;
    if (AtEnd()) {
        Fail(StatusFileEndsEarly);
        return {};
    }
    std::size_t e = p_;
    while (e < s_.size() && !IsBlank(s_[e]) && !IsLineEnd(s_[e])) ++e;
    std::string t(s_.substr(p_, e - p_));
    p_ = e;
    EndItemLine(start);
    return t;
}

template <class T>
T LineReader::Number(bool (*parse)(std::string_view, T&)) {
    if (AtEnd()) {
        Fail(StatusFileEndsEarly);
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

int LineReader::IntWithRest(std::string& rest, std::size_t maxRest) {
    // The number's token as NumberToken finds it, and what follows it on its line.
    std::size_t e = p_;
    while (e < s_.size() && (IsBlank(s_[e]) || IsLineEnd(s_[e]))) ++e;
    while (e < s_.size() && !IsBlank(s_[e]) && !IsLineEnd(s_[e])) ++e;
    std::size_t end = e;
    while (end < s_.size() && !IsLineEnd(s_[end]) && end - e < maxRest) ++end;
    rest.assign(s_.substr(e, end - e));
    return Int();
}

void LineReader::Chars(char* out, int n) {
    if (AtEnd()) {
        Fail(StatusFileEndsEarly);
        return;
    }
    const std::size_t start = p_;
    for (int k = 0; k < n && p_ < s_.size() && !IsLineEnd(s_[p_]); ++k) out[k] = s_[p_++];
    EndItemLine(start);
}

}  // namespace latticor
