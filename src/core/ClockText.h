// The time of day as the program writes it into title lines and text blocks.
#pragma once

#include <string>

namespace latticor {

// The current local time as HH:MM:SS.
std::string TimeOfDayText();

}  // namespace latticor
