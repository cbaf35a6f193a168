// Our own reader and writer of Windows INI-format settings files. Qt-free.
// Section and key names compare without regard to ASCII case; keys and values are trimmed of blanks. A file is
// read once when opened and saved through SaveFileReplacing after every change, or once for a whole group of
// changes made inside Update; reading never creates it. Lines end in CR LF when written and in CR LF, CR or LF
// when read. The file's text is held as it was read, so that it costs little more memory than its size.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/Strings.h"

namespace latticor {

class TIniFile {
public:
    // The largest file read: far above any settings file the program writes.
    static constexpr std::size_t DefaultMaxBytes = std::size_t(1) << 20;

    explicit TIniFile(std::string fileName, std::size_t maxBytes = DefaultMaxBytes);
    const std::string& FileName() const { return fileName_; }
    // 0 when the file was read or does not exist, else why it was not read (the statuses of ReadRegularFile,
    // platform/FileAccess.h: StatusFileTooLarge, StatusNotRegularFile, EISDIR, EACCES, ...). The file then reads
    // as empty, and it is kept: every save throws instead of writing over it.
    int LoadStatus() const { return loadStatus_; }
    // The last line of the file when it has no line end, else empty: it may have been cut short inside its value,
    // so that no read sees it; a save writes it back as it stands, at the end of the file.
    const std::string& OpenLastLine() const { return openLastLine_; }

    std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
    // The whole trimmed value as a decimal (or $/0x hexadecimal) integer, else def.
    int ReadInteger(std::string_view section, std::string_view key, int def) const;
    // The whole trimmed value as a decimal number with a point, else def.
    double ReadFloat(std::string_view section, std::string_view key, double def) const;
    // "0" is false, any other integer true, anything else def.
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;

    // Each write replaces the first entry of the key or appends one to the section (creating the section at the
    // end of the file), then saves the file (inside Update: at its end). They throw std::runtime_error when the
    // file cannot be written; the file on disk then stays as it was.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int value);
    // Written with up to 15 significant digits in the shortest general form, point as decimal separator
    // (FloatText).
    void WriteFloat(std::string_view section, std::string_view key, double value);
    static std::string FloatText(double value);
    void WriteBool(std::string_view section, std::string_view key, bool value);

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    // The section names in file order.
    void ReadSections(TStrings& names) const;
    // The keys of a section in file order.
    void ReadSection(std::string_view section, TStrings& keys) const;
    // The entries of a section as "key=value" lines in file order (blank lines and ";" comments left out).
    void ReadSectionValues(std::string_view section, TStrings& lines) const;
    // The raw lines of a section in file order as they stand (blank lines left out), for sections read by position.
    void ReadSectionLines(std::string_view section, TStrings& lines) const;
    void EraseSection(std::string_view section);
    void DeleteKey(std::string_view section, std::string_view key);
    // Writes the file now (the writes above already do).
    void UpdateFile();
    // Runs writes (the changes of one section, say) and saves the file once at the end, when anything changed;
    // Update calls may nest, the outermost saves. A write that throws ends the update without saving.
    void Update(const std::function<void()>& writes);

private:
    // A section in the text: the start of its header line, of its first line and the end of its last line
    // (Header is npos for a section that is not there).
    struct SectionSpan {
        std::size_t Header = std::string::npos, Body = 0, End = 0;
        explicit operator bool() const { return Header != std::string::npos; }
    };
    // The first section of the name.
    SectionSpan Find(std::string_view section) const;
    // Calls f(line) for each line of [from, to) of the text with its start, until f returns true; returns the
    // start of the line that stopped it, else npos.
    std::size_t FindLine(std::size_t from, std::size_t to,
                         const std::function<bool(std::string_view line, std::size_t at)>& f) const;
    // The start of the line of the first entry of key in the section, else npos.
    std::size_t FindEntry(const SectionSpan& s, std::string_view key) const;
    void Load(std::size_t maxBytes);
    // Saves now, or marks the file changed while an update is open.
    void Save();

    std::string fileName_;
    std::string text_;  // the lines of the file, each ended by LF
    std::string openLastLine_;
    int loadStatus_ = 0;
    int updating_ = 0;
    bool changed_ = false;
};

}  // namespace latticor
