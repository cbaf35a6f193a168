// What the exchange writers share: the save of their lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace latticor {

// The problem a writer lists for a magnet that keeps the path of an orbit it was rebuilt about (core/OrbitAxis.h),
// which neither foreign format can carry: a bend, or a straight magnet rebuilt as one.
inline constexpr std::string_view AxisPathDroppedText =
    "Magnet rebuilt about an off-axis orbit that crosses it off its own axis. Written as a bend along that orbit "
    "without the path: its optics differ.";
// The same for a solenoid, which keeps its kind.
inline constexpr std::string_view AxisPathDroppedSolenoidText =
    "Solenoid rebuilt about an off-axis orbit that crosses it off its own axis. Written as a solenoid without the "
    "path: its optics differ.";
inline std::string_view AxisPathDroppedTextOf(bool solenoid) {
    return solenoid ? AxisPathDroppedSolenoidText : AxisPathDroppedText;
}

// Saves lines to path, each followed by CR LF, through a new file renamed over the old one, so that a failed
// save leaves the previous file in place. Returns 0, or the status of the failed write.
int SaveLinesReplacing(const std::string& path, const std::vector<std::string>& lines);

}  // namespace latticor
