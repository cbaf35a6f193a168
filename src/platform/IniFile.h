// Our own reader and writer of Windows INI-format settings files. Qt-free.
// Section and key names compare without regard to ASCII case; keys and values are trimmed of blanks. A file is
// read once when opened and saved through SaveFileReplacing after every change, or once for a whole group of
// changes made inside Update; reading never creates it. Lines end in CR LF when written and in CR LF or LF when
// read.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Strings.h"

namespace latticor {

class TIniFile {
public:
    explicit TIniFile(std::string fileName);
    const std::string& FileName() const { return fileName_; }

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
    // Written with up to 15 significant digits in the shortest general form, point as decimal separator.
    void WriteFloat(std::string_view section, std::string_view key, double value);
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
    // A line of a section: its key and value are kept as places in the line, so that a big file costs little
    // more than its text.
    struct Entry {
        std::string raw;  // the line as read or written
        std::uint32_t keyAt = 0, keyLength = 0, valueAt = 0, valueLength = 0;
        // The trimmed key, empty for a line that is not an entry, and the trimmed value.
        std::string_view key() const { return std::string_view(raw).substr(keyAt, keyLength); }
        std::string_view value() const { return std::string_view(raw).substr(valueAt, valueLength); }
    };
    // The entry of a line read: the trimmed texts around its first "=", unless it is blank or a ";" comment.
    static Entry EntryOf(std::string raw);
    // The entry "key=value" written.
    static Entry Assignment(std::string_view key, std::string_view value);
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };
    const Section* Find(std::string_view section) const;
    Section* Find(std::string_view section);
    void Load();
    // Saves now, or marks the file changed while an update is open.
    void Save();

    std::string fileName_;
    std::vector<std::string> preamble_;  // lines before the first section
    std::vector<Section> sections_;
    int updating_ = 0;
    bool changed_ = false;
};

}  // namespace latticor
