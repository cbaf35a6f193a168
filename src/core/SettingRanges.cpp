// The ranges of the settings file's values and the reading of a value's text against its range.
#include "core/SettingRanges.h"

#include <cmath>

#include "core/NumberText.h"
#include "platform/IniFile.h"

namespace latticor {

// Parses a setting's text and tests the number against an interval, reporting which check failed.
// RealFault and IntegerFault trim, parse and then compare, and they set the caller's value only on
// success. Keeps passes a number through its stored text and RealFault, so it answers for what
// would be read back.
bool TSettingRange::Holds(double x) const { return InInterval(x) && std::fpclassify(x) != FP_SUBNORMAL; }

// Rounding to text can carry a number onto an open bound: 0.9999999999999999 is below 1, but its
// 15-digit text reads back as 1 and is refused.
bool TSettingRange::Keeps(double x) const {
    double back = 0;
    return Holds(x) && RealFault(TIniFile::FloatText(x), *this, back) == TValueFault::None;
}

std::string TSettingRange::Text() const {
    const std::string lo = FloatToStr(Low), hi = FloatToStr(High);
    std::string t = LowOpen ? "above " + lo + (HighOpen ? " and below " : " and at most ") + hi
                            : HighOpen ? "from " + lo + " to below " + hi : "from " + lo + " to " + hi;
    return NonZero ? t + ", not 0" : t;
}

std::string TSettingRange::Refusal() const {
    return (*What ? "The " + std::string(What) : std::string("The value")) + " must be " + Text() + ".";
}

TValueFault RealFault(std::string_view text, const TSettingRange& range, double& value) {
    double x = 0;
    int pos = 0;
    if (!ValDouble(Trim(text), x, pos)) return TValueFault::Unreadable;
    if (!range.InInterval(x)) return TValueFault::OutOfRange;
    // InInterval has passed by now, so Holds can fail only for a subnormal such as 1e-310.
    if (!range.Holds(x)) return TValueFault::TooSmall;
    value = x;
    return TValueFault::None;
}

TValueFault IntegerFault(std::string_view text, const TSettingRange& range, int& value) {
    long long x = 0;
    int pos = 0;
    if (!ValInt(Trim(text), x, pos)) return TValueFault::Unreadable;
    if (!range.InInterval(double(x))) return TValueFault::OutOfRange;
    value = int(x);
    return TValueFault::None;
}

}  // namespace latticor
