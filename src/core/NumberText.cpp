// Number texts in the framework's forms, independent of the C locale.
#include "core/NumberText.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace latticor {

// Turns numbers into text and back with std::to_chars and std::from_chars, which ignore the
// locale, so the decimal point stays a dot. StrFixed and StrSci make the two padded forms;
// FitNumber starts from such a text and gives up digits until the number keeps to its field, and
// StrFixedFit and StrFixedOrExponent combine them. ValDouble and ValInt go the other way, storing
// a value only on success. No state is shared, so calls may come in any order.
long long Round(double x) { return static_cast<long long>(std::nearbyint(x)); }

// The cast is defined only where the truncated x fits a long long, so x must be finite and within
// that range.
long long Trunc(double x) { return static_cast<long long>(std::trunc(x)); }

// Stays in double, so it also holds for values beyond long long: -2.75 gives -0.75.
double Frac(double x) { return x - std::trunc(x); }

namespace {

std::string PadLeft(std::string s, int width) {
    // The test for a positive width comes before the cast to an unsigned size; a text already
    // wider than the field is left uncut.
    if (width > 0 && static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
    return s;
}

// snprintf under the "C" numeric conventions: std::to_chars never consults the locale.
std::string FixedChars(double x, int decimals) {
    // The largest double has 309 digits before its point, so with sign and point there is room for
    // 89 decimals.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) return "Inf";
    return std::string(buf, r.ptr);
}

std::string NonFinite(double x) {
    // NaN has to be caught first: it compares false with 0 and would come out as "-Inf".
    if (std::isnan(x)) return "Nan";
    return x > 0 ? "+Inf" : "-Inf";
}

}  // namespace

std::string StrFixed(double x, int width, int decimals) {
    if (!std::isfinite(x)) return PadLeft(NonFinite(x), width);
    if (decimals < 0) decimals = 0;
    std::string s = FixedChars(x, decimals);
    // A negative zero prints as "-0.00"; the framework shows it without the sign.
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return PadLeft(s, width);
}

std::string StrSci(double x, int width) {
    if (!std::isfinite(x)) return PadLeft(NonFinite(x), width);
    // Blank or sign, first digit, point, E, exponent sign and four exponent digits take 9
    // characters, the rest are decimals: width 12 gives 3 and width 23 gives 14. Below width 10
    // one decimal still stays, so the text is then 10 characters and overruns the field.
    int decimals = width < 0 ? 14 : width - 9;
    if (decimals < 1) decimals = 1;
    if (decimals > 14) decimals = 14;
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf - 1, std::fabs(x), std::chars_format::scientific, decimals);
    *r.ptr = '\0';  // d.dddde+xx
    const char* e = std::strchr(buf, 'e');
    // atoi needs the terminator set above and takes the sign too: "e-05" gives -5, written below
    // as "-" and "0005".
    const int exponent = std::atoi(e + 1);
    char ex[16];
    const int exLength = std::snprintf(ex, sizeof ex, "%04d", std::abs(exponent));
    // The text is made in place, padded on the left to width: files write a number per field, many at a time.
    const std::size_t mantissa = static_cast<std::size_t>(e - buf);
    const std::size_t length = 1 + mantissa + 2 + static_cast<std::size_t>(exLength);
    const std::size_t pad =
        width > 0 && length < static_cast<std::size_t>(width) ? static_cast<std::size_t>(width) - length : 0;
    std::string out(pad + length, ' ');
    char* p = out.data() + pad;
    *p++ = (std::signbit(x) && x != 0.0) ? '-' : ' ';
    std::memcpy(p, buf, mantissa);
    p += mantissa;
    *p++ = 'E';
    *p++ = exponent < 0 ? '-' : '+';
    std::memcpy(p, ex, static_cast<std::size_t>(exLength));
    return out;
}

std::string FitNumber(double x, std::string_view text, int width) {
    if (width <= 0) return std::string(text);
    const std::size_t w = static_cast<std::size_t>(width);
    if (text.size() <= w) return std::string(text);
    const std::string_view shown = TrimmedView(text);
    if (shown.size() <= w) return PadLeft(std::string(shown), width);
    // Has to leave before the exponent loop, which looks up an 'e' that the text of an infinity or
    // NaN lacks.
    if (!std::isfinite(x)) return PadLeft(NonFinite(x), width).substr(0, w);
    // A fixed form fits when its integer part does: the decimals that fit, fewer than the text shows.
    const std::size_t point = shown.find('.');
    if (shown.find_first_of("Ee") == std::string_view::npos && point != std::string_view::npos) {
        const std::string whole = StrFixed(x, 0, 0);
        if (whole.size() <= w) {
            // One character is set aside for the point: 123.456 in 5 characters has whole "123",
            // room 1 and becomes "123.5"; in 4 characters room is 0 and whole alone is shown.
            const int room = static_cast<int>(w) - static_cast<int>(whole.size()) - 1;
            const int shownDecimals = static_cast<int>(shown.size() - point - 1);
            std::string fixed = room >= 1 ? StrFixed(x, 0, std::min(room, shownDecimals)) : whole;
            // Measured again because whole loses its minus when it rounds to zero: -0.3 counts as
            // "0", yet its fixed form is one character longer than room allowed for.
            if (fixed.size() <= w) return PadLeft(fixed, width);
        }
    }
    // Drops one decimal at a time, so the first text that fits has the most digits: 1.234e300 in 8
    // characters ends as "1.2E+300". The exponent here has two or three digits, not the four of
    // StrSci.
    for (int decimals = 14; decimals >= 0; --decimals) {
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, decimals);
        std::string e(buf, r.ptr);
        e[e.find('e')] = 'E';
        if (e.size() <= w) return PadLeft(e, width);
    }
    return std::string(w, '*');
}

std::string FitNumber(double x, std::string_view text, const std::function<bool(std::string_view)>& shows) {
    if (shows(text)) return std::string(text);
    // A narrower field never gives a wider form: the widest field that shows is found by halving.
    int fits = 0, fails = static_cast<int>(TrimmedView(text).size()) + 1;
    while (fails - fits > 1) {
        // Throughout, fits is 0 or a width whose form was accepted, and fails is a refused width
        // or one past the trimmed text. For 7 trimmed characters the first width tried is 4, then
        // 6 or 2.
        const int width = (fits + fails) / 2;
        (shows(FitNumber(x, text, width)) ? fits : fails) = width;
    }
    // When no width was accepted fits is still 0, which FitNumber would take as no limit and
    // return the full text; 1 asks for the shortest form instead.
    return FitNumber(x, text, std::max(fits, 1));
}

std::string StrFixedFit(double x, int width, int decimals) { return FitNumber(x, StrFixed(x, width, decimals), width); }

std::string StrFixedOrExponent(double x, int width, int decimals) {
    const std::string fixed = StrFixed(x, width, decimals);
    if (x == 0 || !std::isfinite(x)) return fixed;
    // Leading zeros do not count as significant, zeros after the first other digit do: 0.0123 with
    // 3 decimals is "0.012", two digits, so in a field of 8 it becomes "1.23E-02", while "0.100"
    // has three and stays.
    const std::size_t first = fixed.find_first_of("123456789");
    const std::size_t significant =
        first == std::string::npos ? 0 : std::count_if(fixed.begin() + first, fixed.end(), [](char c) {
            return c >= '0' && c <= '9';
        });
    return significant >= 3 ? fixed : FitNumber(x, StrSci(x), width);
}

std::string StrInt(long long n, int width) { return PadLeft(std::to_string(n), width); }

std::string FloatToStr(double x) {
    if (!std::isfinite(x)) return NonFinite(x);
    // Catches negative zero as well, so no sign is shown for it.
    if (x == 0.0) return "0";
    char buf[64];
    // 14 decimals after the first digit make the 15 significant digits; the layout below is built
    // from these digits and the exponent alone.
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
    std::string m(buf, r.ptr);
    std::size_t e = m.find('e');
    int exponent = std::atoi(m.c_str() + e + 1);
    std::string digits;
    for (std::size_t k = 0; k < e; ++k)
        if (m[k] >= '0' && m[k] <= '9') digits += m[k];
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string out = x < 0 ? "-" : "";
    const int n = static_cast<int>(digits.size());
    if (exponent >= 15 || exponent < -4) {
        // Scientific: d.dddE-x, the exponent without a plus sign or leading zeros.
        out += digits[0];
        if (n > 1) out += "." + digits.substr(1);
        out += 'E';
        if (exponent < 0) out += '-';
        out += std::to_string(std::abs(exponent));
    } else if (exponent < 0) {
        // 0.0015 has digits "15" and exponent -3, so two zeros follow the point.
        out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else if (exponent + 1 >= n) {
        // A whole number gets back the zeros stripped above: 1500 has digits "15" and exponent 3,
        // so two are added.
        out += digits + std::string(static_cast<std::size_t>(exponent + 1 - n), '0');
    } else {
        // The point falls after exponent + 1 digits: 12.5 has digits "125" and exponent 1.
        out += digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
               digits.substr(static_cast<std::size_t>(exponent + 1));
    }
    return out;
}

std::string Real23(double x) {
    // Above this, the 15-digit form rounds up past the largest double and would read back as an overflow.
    constexpr double Largest = 1.79769313486231e308;
    if (std::isfinite(x) && std::fabs(x) > Largest) x = std::copysign(Largest, x);
    return StrSci(x, 23);
}

bool ValDouble(std::string_view text, double& value, int& errorPos) {
    std::size_t a = 0, b = text.size();
    while (a < b && text[a] == ' ') ++a;
    while (b > a && text[b - 1] == ' ') --b;
    std::string_view t = text.substr(a, b - a);
    if (t.empty()) {
        // Three blanks alone report position 3, the last of them; an empty text reports 1.
        errorPos = static_cast<int>(text.size() + 1 > 1 ? text.size() : 1);
        return false;
    }
    const char* first = t.data();
    if (*first == '+' && t.size() > 1) ++first;  // from_chars refuses a leading plus
    double v = 0;
    auto r = std::from_chars(first, t.data() + t.size(), v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        errorPos = static_cast<int>(a + 1);
        return false;
    }
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) {
        // The offset is taken from t.data(), so a skipped plus still counts: in " +12x" the x is
        // at position 5. Where no number could be read at all, the position is that of the first
        // character that is not a blank.
        errorPos = static_cast<int>(a + (r.ec != std::errc() ? 0 : (r.ptr - t.data())) + 1);
        return false;
    }
    // "nan", "inf" and "infinity" are no number a user or a file can mean.
    if (!std::isfinite(v)) {
        errorPos = static_cast<int>(a + 1);
        return false;
    }
    value = v;
    errorPos = 0;
    return true;
}

bool ValInt(std::string_view text, long long& value, int& errorPos) {
    std::size_t a = 0, b = text.size();
    while (a < b && text[a] == ' ') ++a;
    while (b > a && text[b - 1] == ' ') --b;
    std::string_view t = text.substr(a, b - a);
    const char* first = t.data();
    if (!t.empty() && *first == '+' && t.size() > 1) ++first;
    long long v = 0;
    auto r = std::from_chars(first, t.data() + t.size(), v);
    if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size()) {
        // "12.5" stops at the point and reports 3; a number too large for a long long reports its
        // own start, as an empty text does.
        errorPos = static_cast<int>(a + (r.ec == std::errc() ? (r.ptr - t.data()) : 0) + 1);
        return false;
    }
    value = v;
    errorPos = 0;
    return true;
}

std::string UpperCase(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = UpperCaseLetter(c);
    return r;
}

bool SameTextNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (UpperCaseLetter(a[k]) != UpperCaseLetter(b[k])) return false;
    return true;
}

bool StartsWithNoCase(std::string_view s, std::string_view front) {
    // The size test keeps substr within s; an empty front matches every s.
    return s.size() >= front.size() && SameTextNoCase(s.substr(0, front.size()), front);
}

std::string TrimRight(std::string_view s) {
    // Compared as unsigned char, since bytes from 128 on are negative in a signed char and would
    // be trimmed as if they were blanks.
    std::size_t b = s.size();
    while (b > 0 && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
    return std::string(s.substr(0, b));
}

std::string TrimLeft(std::string_view s) {
    std::size_t a = 0;
    while (a < s.size() && static_cast<unsigned char>(s[a]) <= ' ') ++a;
    return std::string(s.substr(a));
}

// The result points into the characters of s, so it is valid only as long as they are; a text of
// blanks alone gives an empty view.
std::string_view TrimmedView(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

std::string Trim(std::string_view s) { return std::string(TrimmedView(s)); }

}  // namespace latticor
