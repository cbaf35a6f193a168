// Atomic replacement of a file: unique new file beside the target, write, fsync, rename.
#include "platform/FileSave.h"

#include "platform/FileAccess.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace latticor {

namespace {

// The file a save writes: the target of a symbolic link, else the path itself.
std::string ResolvedTarget(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string r(real);
    std::free(real);
    return r;
}

// The permission bits of an ordinary creation.
unsigned CreationMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool WriteAll(int fd, std::string_view content) {
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

// Makes the rename itself durable; a directory that cannot be synchronised does not fail the save.
void SyncDirectory(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

int SaveFileReplacing(const std::string& path, std::string_view content, bool* writeFailed) {
    if (writeFailed) *writeFailed = false;
    errno = 0;
    const std::string target = ResolvedTarget(path);
    const std::size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    if (base.empty()) return EISDIR;
    // A read-only file, a directory or a device in the target's place is kept: no new file is even made. The
    // saved file has the old file's permission bits, else those of an ordinary creation.
    unsigned mode = CreationMode();
    if (const int e = CheckReplaceable(target, &mode); e != 0) return e;
    // A hidden name beside the target; a very long name falls back to a short one of the program's own.
    std::string fresh = (dir == "/" ? "" : dir) + "/." + (base.size() > 200 ? std::string("latticor-save") : base) +
                        ".XXXXXX";
    std::vector<char> name(fresh.begin(), fresh.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return ErrnoOr(EIO);
    fresh = name.data();
    auto fail = [&](int error, bool duringWrite) {
        ::unlink(fresh.c_str());
        if (writeFailed) *writeFailed = duringWrite;
        return error;
    };
    if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) {
        const int e = ErrnoOr(EIO);
        ::close(fd);
        return fail(e, false);
    }
    if (!WriteAll(fd, content) || ::fsync(fd) != 0) {
        const int e = ErrnoOr(EIO);
        ::close(fd);
        return fail(e, true);
    }
    if (::close(fd) != 0) return fail(ErrnoOr(EIO), true);
    if (::rename(fresh.c_str(), target.c_str()) != 0) return fail(ErrnoOr(EIO), false);
    SyncDirectory(dir);
    return 0;
}

void SaveFileReplacingOrThrow(const std::string& path, std::string_view content) {
    if (const int e = SaveFileReplacing(path, content); e != 0)
        throw std::runtime_error(FileFailureText("Cannot write file", path, e));
}

}  // namespace latticor
