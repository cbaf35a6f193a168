// The reload of a design aid's inputs from the notebook.
#include "aids/AidTextBlock.h"

namespace latticor {

int ReloadFromStamp(const std::vector<std::string>& lines, std::string& stamp, std::string_view title, int count,
                    std::vector<std::string>& values) {
    std::size_t j = 0;
    const int status = FindStampedBlock(lines, stamp, j, title);
    if (status != ReloadDone) return status;
    // A block cut short fills no field rather than some of them.
    if (j + 1 + std::size_t(count) >= lines.size()) return ReloadBlockShort;
    std::vector<std::string> read;
    for (int k = 0; k < count; ++k) read.push_back(BlockLineValue(lines[j + 2 + k]));
    values = std::move(read);
    return ReloadDone;
}

}  // namespace latticor
