// Fixed-size global tables with 1-based, checked indexing, and fixed-capacity texts.
// Every lattice and result table of the program is one of these; an index outside the declared range throws.
#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace latticor {

// Raised by a table access outside its declared index range (the range-check run-time error).
class RangeError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

[[noreturn]] void ThrowRangeError(long index, long low, long high);

// An array indexed Low..High inclusive.
template <typename T, long Low, long High>
class Table {
    static_assert(High >= Low, "empty table");

public:
    static constexpr long low = Low;
    static constexpr long high = High;
    static constexpr std::size_t size = static_cast<std::size_t>(High - Low + 1);

    T& operator[](long i) {
        if (i < Low || i > High) ThrowRangeError(i, Low, High);
        return data_[static_cast<std::size_t>(i - Low)];
    }
    const T& operator[](long i) const {
        if (i < Low || i > High) ThrowRangeError(i, Low, High);
        return data_[static_cast<std::size_t>(i - Low)];
    }
    void Fill(const T& v) { data_.fill(v); }
    T* begin() { return data_.data(); }
    T* end() { return data_.data() + size; }
    const T* begin() const { return data_.data(); }
    const T* end() const { return data_.data() + size; }

private:
    std::array<T, size> data_{};
};

// A pair table of Positions positions: elements 2i-1 and 2i belong to position i.
template <long Positions>
using PairTable = Table<double, 1, 2 * Positions>;

// A text of at most N characters (the framework's String[N]). Assigning a longer text keeps its first N
// characters; comparison is of the whole texts, length included.
template <std::size_t N>
class ShortString {
public:
    static constexpr std::size_t capacity = N;

    ShortString() = default;
    ShortString(std::string_view s) { Assign(s); }  // NOLINT: implicit like the framework's string assignment
    ShortString(const char* s) { Assign(s ? std::string_view(s) : std::string_view()); }
    ShortString(const std::string& s) { Assign(s); }
    template <std::size_t M>
    ShortString(const ShortString<M>& s) { Assign(s.view()); }

    ShortString& operator=(std::string_view s) { Assign(s); return *this; }
    ShortString& operator=(const char* s) { Assign(s ? std::string_view(s) : std::string_view()); return *this; }
    ShortString& operator=(const std::string& s) { Assign(s); return *this; }

    std::size_t length() const { return len_; }
    bool empty() const { return len_ == 0; }
    std::string_view view() const { return std::string_view(buf_.data(), len_); }
    std::string str() const { return std::string(view()); }
    operator std::string_view() const { return view(); }  // NOLINT
    const char* c_str() const { return buf_.data(); }

    // 1-based character access as the framework's strings have it.
    char& operator[](long i) {
        if (i < 1 || i > static_cast<long>(len_)) ThrowRangeError(i, 1, static_cast<long>(len_));
        return buf_[static_cast<std::size_t>(i - 1)];
    }
    char operator[](long i) const {
        if (i < 1 || i > static_cast<long>(len_)) ThrowRangeError(i, 1, static_cast<long>(len_));
        return buf_[static_cast<std::size_t>(i - 1)];
    }

    friend bool operator==(const ShortString& a, const ShortString& b) { return a.view() == b.view(); }
    friend bool operator==(const ShortString& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const ShortString& a, const char* b) { return a.view() == std::string_view(b); }
    friend bool operator==(const ShortString& a, const std::string& b) { return a.view() == std::string_view(b); }

private:
    void Assign(std::string_view s) {
        len_ = s.size() < N ? s.size() : N;
        for (std::size_t k = 0; k < len_; ++k) buf_[k] = s[k];
        buf_[len_] = '\0';
    }
    std::array<char, N + 1> buf_{};
    std::size_t len_ = 0;
};

}  // namespace latticor
