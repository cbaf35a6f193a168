// The program's colour scheme for the 18 system colours it changes: recorded at start-up, applied to the
// application palette (never to the desktop) and given back at exit. Entry 2, the active caption, follows the
// working window.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/Tables.h"

namespace latticor {

constexpr int SysColourCount = 18;
// The Windows system-colour indices that the program changes.
const Table<int, 1, SysColourCount>& SysColourElements();
// The program's scheme, 0x00BBGGRR; entry 2 (active caption) is rewritten for each working window.
extern Table<std::uint32_t, 1, SysColourCount> SysColourScheme;
// The scheme as the program starts with it.
Table<std::uint32_t, 1, SysColourCount> DefaultSysColourScheme();
// The colours recorded at start-up.
inline Table<std::uint32_t, 1, SysColourCount> SavedSysColours;

// SavedSysColours := the current system colours.
void RecordSysColours();
// Sets the 18 system colours to SysColourScheme.
void ApplySysColourScheme();
// Sets the 18 system colours to SavedSysColours.
void RestoreSysColours();
// The active-caption colour of a working window: true with colour set for the names that have one ("main",
// "edit", "ring", "line", "kick", "algn", "anal"); false for "mtch", which keeps the previous colour, and for
// unknown names.
bool WorkingWindowCaptionColour(std::string_view name, std::uint32_t& colour);

}  // namespace latticor
