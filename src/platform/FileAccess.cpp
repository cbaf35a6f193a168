// The file checks of the readers and writers: regular files only, opened without waiting, and the texts of
// their refusals.
#include "platform/FileAccess.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace latticor {

namespace {

// The reason a file of this mode is not read or replaced, 0 for a regular file.
int KindStatus(mode_t mode) {
    // A directory gets the system's own code, so its message comes from the system; other kinds
    // get the program's code.
    if (S_ISREG(mode)) return 0;
    return S_ISDIR(mode) ? EISDIR : StatusNotRegularFile;
}

}  // namespace

// Callers take 0 for success, so a failed call that left errno at 0 must still give a code;
// fallback must not be 0.
int ErrnoOr(int fallback) { return errno != 0 ? errno : fallback; }

std::string FileStatusText(int code, std::uintmax_t sizeLimit) {
    if (code == StatusFileTooLarge && sizeLimit > 0) {
        // A limit of 67108864 is 64 whole megabytes and reads "64 MB"; 1500000 would round down to
        // 1, which is not the same size, so it reads "1500000 bytes".
        const std::uintmax_t mb = sizeLimit >> 20;
        const std::string limit = mb > 0 && mb << 20 == sizeLimit ? std::to_string(mb) + " MB"
                                                                  : std::to_string(sizeLimit) + " bytes";
        return "The file holds more than " + limit + ", far more than any file of its kind: it has not been read.";
    }
    switch (code) {
        case StatusNotRegularFile:
            return "This is not a regular file (it is a device, a FIFO or a socket): only regular files are read "
                   "and written.";
        case StatusReadOnlyFile: return "The file is read-only: it has been kept as it was.";
        case StatusFileTooLarge: return "The file is far larger than any file of its kind: it has not been read.";
        case StatusFileChanged:
            return "The file was changed by another program while it was read: nothing has been taken from it.";
        case StatusFileEndsEarly:
            return "The file ends early, before all that a file of its kind holds: it has been cut short, or it is "
                   "not such a file. Nothing has been taken from it.";
        case StatusLastLineOpen:
            return "The last line of the file has no line end, which every line of a file of its kind has: the "
                   "file may have been cut short inside that line. Nothing has been taken from it. If the line is "
                   "whole, end it with a line end (Enter in an editor) and open the file again.";
        default: break;
    }
    // The program's own codes 100 to 106 share their numbers with network errors no file routine gives.
    if (code <= 0 || (code >= 100 && code <= 106) || code >= 1000) return {};
    // Gives null for a number the C library does not know; the text is then empty and
    // FileFailureText leaves the reason out.
    const char* description = ::strerrordesc_np(code);
    return description ? std::string(description) + "." : std::string();
}

// Gives for example: Cannot read file "a.lat": Permission denied. Without a reason the sentence
// ends after the name.
std::string FileFailureText(std::string_view what, const std::string& fileName, int status,
                            std::uintmax_t sizeLimit) {
    const std::string reason = FileStatusText(status, sizeLimit);
    return std::string(what) + " \"" + fileName + "\"" + (reason.empty() ? "." : ": " + reason);
}

// stat follows symbolic links, so a link is judged by the file it leads to.
int CheckRegularFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return ErrnoOr(ENOENT);
    return KindStatus(st.st_mode);
}

// On success the caller owns fd and must close it. On failure fd is -1 and size is left untouched.
int OpenRegularFile(const std::string& path, int& fd, std::uintmax_t* size) {
    fd = -1;
    // Checked before opening, because opening a device can have effects of its own.
    if (const int e = CheckRegularFile(path); e != 0) return e;
    // Without waiting: a FIFO swapped in after the check opens at once and is refused below.
    const int f = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (f < 0) return ErrnoOr(EIO);
    struct stat st {};
    // fstat looks at the file actually opened, which need not be the one the path led to a moment
    // ago.
    const int e = ::fstat(f, &st) != 0 ? ErrnoOr(EIO) : KindStatus(st.st_mode);
    // Non-blocking mode served the opening alone, so it is taken off before the descriptor is
    // handed out.
    if (e == 0 && ::fcntl(f, F_SETFL, ::fcntl(f, F_GETFL) & ~O_NONBLOCK) == 0) {
        fd = f;
        if (size) *size = static_cast<std::uintmax_t>(st.st_size);
        return 0;
    }
    // Taken before close, which may change errno.
    const int reason = e != 0 ? e : ErrnoOr(EIO);
    ::close(f);
    return reason;
}

// Appends to what content already holds, and maxBytes limits the sum. Content must not be longer
// than maxBytes on entry, as the subtraction is unsigned. The descriptor stays open, and after a
// failure content may hold a part of the file.
int ReadRestOfFile(int fd, std::string& content, std::uintmax_t expected, std::size_t maxBytes) {
    if (expected > maxBytes - content.size()) return StatusFileTooLarge;
    content.reserve(content.size() + static_cast<std::size_t>(expected));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) return 0;
        if (n < 0) {
            // A signal interrupted the read before any byte came, so it is tried again.
            if (errno == EINTR) continue;
            return ErrnoOr(EIO);
        }
        // The file can give more than its size promised, for instance when it grows meanwhile, so
        // the limit is checked for each piece before it is added.
        if (static_cast<std::size_t>(n) > maxBytes - content.size()) return StatusFileTooLarge;
        content.append(buf, static_cast<std::size_t>(n));
    }
}

int ReadRegularFile(const std::string& path, std::string& content, std::size_t maxBytes) {
    content.clear();
    int fd = -1;
    std::uintmax_t size = 0;
    if (const int e = OpenRegularFile(path, fd, &size); e != 0) return e;
    const int status = ReadRestOfFile(fd, content, size, maxBytes);
    ::close(fd);
    // No partial content reaches the caller, and its memory is released.
    if (status != 0) std::string().swap(content);
    return status;
}

int CheckReplaceable(const std::string& path, unsigned* mode) {
    struct stat st {};
    // A path with no file is free to be written, so it gives 0 and leaves mode unset.
    if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? 0 : ErrnoOr(EIO);
    if (const int e = KindStatus(st.st_mode); e != 0) return e;
    // No write bit at all is read-only for every user (the system's own user too, whom access lets write).
    if ((st.st_mode & 0222) == 0) return StatusReadOnlyFile;
    if (::access(path.c_str(), W_OK) != 0) return errno == EACCES ? StatusReadOnlyFile : ErrnoOr(EIO);
    // Keeps the permission bits with setuid, setgid and sticky, and drops the file type: 0100644
    // becomes 0644.
    if (mode) *mode = st.st_mode & 07777;
    return 0;
}

}  // namespace latticor
