// The time-of-day text.
#include "core/ClockText.h"

#include <ctime>

namespace latticor {

// Formats the system clock's local time, using localtime_r so that the broken-down time stays in a
// local variable.
std::string TimeOfDayText() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &t);
    return text;
}

}  // namespace latticor
