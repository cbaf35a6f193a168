// String lists and the 8-bit text conversion of the form framework. Qt-free: kernels and core use them.
// Texts are 8-bit Windows-1252 bytes throughout the program; the widget layer converts them for display.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace latticor {

// Windows-1252 bytes to UTF-8 and back; a character that Windows-1252 cannot hold becomes "?".
std::string Cp1252ToUtf8(std::string_view text);
std::string Utf8ToCp1252(std::string_view text);

// The UTF-8 byte-order mark that editors of some systems write at the start of a text file.
inline constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";
// A file's text without the byte-order mark at its start, which every reader takes as nothing.
constexpr std::string_view WithoutByteOrderMark(std::string_view text) {
    return text.starts_with(Utf8ByteOrderMark) ? text.substr(Utf8ByteOrderMark.size()) : text;
}

// An ordered list of lines. Concrete lists (a string list, the lines of a rich edit or list box) supply the
// six primitives; everything else is built on them.
class TStrings {
public:
    virtual ~TStrings() = default;
    virtual int Count() const = 0;
    virtual std::string Get(int index) const = 0;
    virtual void Put(int index, const std::string& s) = 0;
    virtual void Insert(int index, const std::string& s) = 0;
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;

    std::string operator[](int index) const { return Get(index); }
    std::string Strings(int index) const { return Get(index); }
    // Appends a line and returns its index.
    virtual int Add(const std::string& s);
    void Append(const std::string& s) { Add(s); }
    void AddStrings(const TStrings& other);
    void Assign(const TStrings& other);
    virtual int IndexOf(std::string_view s) const;
    void Exchange(int a, int b);
    void Move(int from, int to);
    // The lines each followed by CR LF; SetText splits at CR LF, LF or CR.
    std::string Text() const;
    void SetText(std::string_view text);
    // Name=value lines: the part before the first "=", the part after it, the value of a name.
    std::string Names(int index) const;
    std::string ValueFromIndex(int index) const;
    std::string Values(std::string_view name) const;
    int IndexOfName(std::string_view name) const;
    // Reads lines ending in CR LF or LF; writes them with CR LF through SaveFileReplacing (a failed save leaves
    // the old file intact). Both throw std::runtime_error when the file cannot be read or written.
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName) const;
    virtual std::vector<std::string> ToVector() const;
    virtual void BeginUpdate() {}
    virtual void EndUpdate() {}
};

// A string list in memory, optionally kept sorted.
class TStringList : public TStrings {
public:
    TStringList() = default;
    TStringList(std::initializer_list<std::string> lines) : lines_(lines) {}
    int Count() const override { return int(lines_.size()); }
    std::string Get(int index) const override;
    void Put(int index, const std::string& s) override;
    void Insert(int index, const std::string& s) override;
    void Delete(int index) override;
    void Clear() override;
    int Add(const std::string& s) override;
    int IndexOf(std::string_view s) const override;
    bool Sorted() const { return sorted_; }
    void SetSorted(bool sorted);
    void Sort();
    bool CaseSensitive() const { return caseSensitive_; }
    void SetCaseSensitive(bool cs) { caseSensitive_ = cs; }
    const std::vector<std::string>& Lines() const { return lines_; }
    void BeginUpdate() override { ++updating_; }
    void EndUpdate() override;
    // Called after every change (not while an update is open; once when it closes).
    std::function<void()> OnChange;

private:
    void CheckIndex(int index, int limit) const;
    void Changed();
    int Compare(const std::string& a, const std::string& b) const;
    std::vector<std::string> lines_;
    bool sorted_ = false;
    bool caseSensitive_ = false;
    int updating_ = 0;
    bool changedWhileUpdating_ = false;
};

}  // namespace latticor
