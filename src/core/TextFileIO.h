// Line-oriented reading and writing of the program's own text files (lattice, kick and misalignment files,
// temporary stores): one item per line, CR LF written, CR LF or LF read, texts kept as 8-bit bytes, reals in
// the 23-character form. Statuses follow the run-time input/output codes.
#pragma once

#include <algorithm>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/FileAccess.h"
#include "platform/Strings.h"

namespace latticor {

constexpr int IoReadError = 100;      // "Disk read error."
constexpr int IoWriteError = 101;     // "Disk write error."
constexpr int IoInvalidNumber = 106;  // "Invalid numeric format."

// Collects the lines of a file in memory; every line ends with CR LF.
class LineWriter {
public:
    void Text(std::string_view s);
    void Int(long long n);
    void Real(double x);  // the 23-character real
    void Flag(bool b);    // 1 or 0
    const std::string& Content() const { return content_; }
    // Hands the lines over without a copy of them; the writer is empty afterwards.
    std::string TakeContent() { return std::move(content_); }
    // Room for bytes of lines, so that a long text grows without a copy of all of it at each doubling.
    void Reserve(std::size_t bytes) { content_.reserve(bytes); }

private:
    std::string content_;
};

// Writes content to path through SaveFileReplacing, so that a failed save leaves the previous file intact.
// Returns 0, the system's error number when the file cannot be created or renamed or the disk is full (ENOSPC,
// EDQUOT), or IoWriteError when writing, flushing or closing fails otherwise.
int WriteFileReplacing(const std::string& path, const std::string& content);

// Reads the whole file as bytes into content. Returns 0, the reason it is not read (a path that is no regular
// file is refused before anything is read: EISDIR, StatusNotRegularFile, or the system's error number when it
// cannot be opened; see platform/FileAccess.h), StatusFileTooLarge for a file of more than maxBytes (refused
// before anything is read), or IoReadError.
int ReadFileBytes(const std::string& path, std::string& content, std::size_t maxBytes = SIZE_MAX);

// The bytes of a file, mapped read-only into memory where the system can (its pages are read as they are used
// and never copied), else read into memory. A mapped file that another program cuts short while it is read does
// not end the program: the pages it lost read as NUL bytes, and Changed() says so.
class FileBytes {
public:
    FileBytes() = default;
    explicit FileBytes(std::string content) : copy_(std::move(content)), view_(copy_) {}
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    ~FileBytes();
    std::string_view View() const { return view_; }
    // True when the bytes are the file's pages rather than a copy.
    bool Mapped() const { return map_ != nullptr; }
    // 0 while the bytes are those the file held when it was opened, else StatusFileChanged: a mapped file was cut
    // short, written or resized since. A reader asks once it has taken what it needs and before it keeps it.
    int Changed() const;

private:
    friend int MapFileBytes(const std::string& path, std::shared_ptr<const FileBytes>& bytes, std::size_t maxBytes);
    void* map_ = nullptr;
    std::size_t mapSize_ = 0;
    int fd_ = -1;                  // the mapped file, kept open to see whether it changes
    int slot_ = -1;                // the mapping's place among those the bus-error handler knows
    unsigned long long stamp_[3] = {};  // size, modification and status-change times (ns) at the open
    std::string copy_;
    std::string_view view_;
};

// Maps (or reads) the file at path. Returns 0, the reason it is not read as ReadFileBytes gives it,
// StatusFileTooLarge for a file of more than maxBytes (refused before anything is read), StatusFileChanged for
// a file that changed while it was read into memory, or IoReadError for a failed read.
int MapFileBytes(const std::string& path, std::shared_ptr<const FileBytes>& bytes, std::size_t maxBytes = SIZE_MAX);

// Tests only: called with the path of each file MapFileBytes has opened, before its bytes are used (a test cuts
// the file short there); nullptr for none. Returns the previous hook.
using FileOpenedHook = void (*)(const std::string& path);
FileOpenedHook SetFileOpenedHook(FileOpenedHook hook);

// The line of text that starts at at: line is its text without its end, and at moves past that end. CR LF, CR
// and LF each end a line; the last line may have none. False, with line empty, at the end of the text.
bool NextTextLine(std::string_view text, std::size_t& at, std::string_view& line);

// Reads the items of a file one line at a time. A number is taken after blanks and line ends as the characters
// up to the next blank or line end, and the rest of its line is skipped; a text is the start of its line up to
// its maximum length. Lines end in CR LF, CR or LF, the last line too: the files read so are written with a line
// end after every line, so an item on a last line without one may have lost its tail (1 for 1.0E-0003).
// Errors do not stop the reading: Status() keeps the first one (IoInvalidNumber for a malformed number,
// StatusFileEndsEarly for an item asked beyond the end of the file, which reads as 0 or empty, StatusLastLineOpen
// for one taken from a last line without its line end). A copy reads on from the same place without copying the
// bytes.
class LineReader {
public:
    explicit LineReader(std::string content) : LineReader(std::make_shared<const FileBytes>(std::move(content))) {}
    // A byte-order mark at the start of the file is passed over.
    explicit LineReader(std::shared_ptr<const FileBytes> bytes)
        : bytes_(std::move(bytes)), s_(WithoutByteOrderMark(bytes_->View())) {}

    std::string Text(std::size_t maxLength);
    double Real();
    int Int();
    bool Flag();  // true only for the integer 1
    // Int(), and in rest what its line holds after the number (at most maxRest characters, blanks kept).
    int IntWithRest(std::string& rest, std::size_t maxRest);
    // n characters from the start of the line; missing ones keep their value in out.
    void Chars(char* out, int n);
    void SkipLine();
    // Refuses what is read from the reader's place on (a value that the format does not allow there): code
    // becomes the status, with the line of that place, unless a failure is already noted.
    void Refuse(int code) { Fail(code); }

    // The first error; StatusFileChanged instead when the file changed under the reader, the likely cause.
    int Status() const { return status_ != 0 && FileChanged() != 0 ? StatusFileChanged : status_; }
    // 0 while the file's bytes are those it held at the open, else StatusFileChanged (see FileBytes::Changed).
    int FileChanged() const { return bytes_->Changed(); }
    // The line (from 1) at which the first error arose, 0 while there is none. Counted here, not at the failure:
    // a reader that looks ahead on a copy expecting to fail must not count the file's lines each time.
    int StatusLine() const;
    // True once a read has failed; unlike Status(), it does not ask whether the file changed.
    bool Failed() const { return status_ != 0; }
    // The reader's place in the file, and the line (from 1) of the item read next from a place.
    std::size_t Place() const { return p_; }
    int LineOfItemAt(std::size_t place) const;
    bool AtEnd() const { return p_ >= s_.size(); }
    // True when nothing but blanks and line ends is left.
    bool NoItemLeft() const;

private:
    // The next token; start is where it begins.
    std::string NumberToken(std::size_t& start);
    // The next number token converted by parse; 0 at the end of the text or for a token parse refuses, the
    // failure noted in the status.
    template <class T>
    T Number(bool (*parse)(std::string_view, T&));
    // The line (from 1) that holds the place (past the end: the line after the last).
    int LineAt(std::size_t place) const;
    // Notes the first failure and the place at where it arose.
    void Fail(int code, std::size_t at);
    void Fail(int code) { Fail(code, p_); }
    // Moves past the rest of the line of the item that began at start; an item on a last line without its line
    // end is refused.
    void EndItemLine(std::size_t start);
    std::shared_ptr<const FileBytes> bytes_;
    std::string_view s_;
    std::size_t p_ = 0;
    int status_ = 0;
    std::size_t statusAt_ = 0;
};

// Strict conversion of a number text (optional sign, digits with an optional point, optional exponent);
// infinities, NaN and out-of-range values are refused.
bool ParseReal(std::string_view t, double& v);
bool ParseInt(std::string_view t, int& v);

}  // namespace latticor
