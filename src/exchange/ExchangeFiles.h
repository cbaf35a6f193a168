// What the exchange writers share: the save of their lines.
#pragma once

#include <string>
#include <vector>

namespace latticor {

// Saves lines to path, each followed by CR LF, through a new file renamed over the old one, so that a failed
// save leaves the previous file in place. Returns 0, or the status of the failed write.
int SaveLinesReplacing(const std::string& path, const std::vector<std::string>& lines);

}  // namespace latticor
