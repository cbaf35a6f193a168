// The checks every reader and writer of the program makes before it touches a file: only a regular file is
// read or replaced, a FIFO or device is refused before anything can wait on it, a read-only file is kept, and
// each refusal has a status whose text names the reason. Qt-free: core and the layer both use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace latticor {

// Statuses of the file routines besides the system's error numbers (which keep their own values).
constexpr int StatusNotRegularFile = 1016;  // a FIFO, device or socket where a file was expected
constexpr int StatusReadOnlyFile = 1017;    // a save that would replace a read-only file
constexpr int StatusFileTooLarge = 1018;    // a file above the size its reader accepts
constexpr int StatusFileChanged = 1019;     // a file that another program cut short or rewrote during the read
constexpr int StatusFileEndsEarly = 1020;   // a file that ends before what its format holds
constexpr int StatusLastLineOpen = 1021;    // a file whose last line has no line end: it may end inside that line

// The system's error number of the call that just failed, fallback when it names none.
int ErrnoOr(int fallback);

// The text of a file status: the system's description of an error number ("Permission denied."), or the text
// of one of the statuses above; empty for any other code. A reader's size limit in bytes, when given, is named in
// the text of StatusFileTooLarge.
std::string FileStatusText(int code, std::uintmax_t sizeLimit = 0);

// A failure naming the file and, when there is one, the text of its status: what "\"file\": reason." or
// what "\"file\"." (what is "Cannot read file", for instance); sizeLimit as for FileStatusText.
std::string FileFailureText(std::string_view what, const std::string& fileName, int status,
                            std::uintmax_t sizeLimit = 0);

// 0 when path names a regular file (symbolic links followed), else why not: the system's error number (ENOENT,
// EACCES, ENOTDIR, ...), EISDIR for a directory, StatusNotRegularFile for anything else.
int CheckRegularFile(const std::string& path);

// Opens path for reading when it is a regular file. The open never waits, even on a FIFO put in the file's
// place after the check, and what it opened is checked again. Returns 0 with fd open (close-on-exec) and, when
// size is given, the file's size at the open; else the reason as CheckRegularFile gives it, fd then -1.
int OpenRegularFile(const std::string& path, int& fd, std::uintmax_t* size = nullptr);

// Appends what is left to read of the open file fd to content, room made for expected bytes first. Returns 0,
// StatusFileTooLarge when content would pass maxBytes (a file that grows while it is read is held to it too),
// or the system's error number of a failed read.
int ReadRestOfFile(int fd, std::string& content, std::uintmax_t expected, std::size_t maxBytes = SIZE_MAX);

// Reads a regular file whole into content. Returns 0, the reason it cannot be opened (as OpenRegularFile),
// StatusFileTooLarge when it holds more than maxBytes (nothing is read then), or the system's error number of
// a failed read; content is empty unless the status is 0.
int ReadRegularFile(const std::string& path, std::string& content, std::size_t maxBytes = SIZE_MAX);

// 0 when a save may put a new file at path: nothing is there, or a regular file that is not read-only. Else
// EISDIR for a directory, StatusNotRegularFile for another kind of file, StatusReadOnlyFile for a file without
// write permission, or the system's error number of the look-up. When a file is there and mode is given, mode
// receives its permission bits; else mode is left as it was.
int CheckReplaceable(const std::string& path, unsigned* mode = nullptr);

}  // namespace latticor
