// The text blocks of the design aids: finding a block's input values again in the notebook's lines by its
// stamp (the stamp itself and the search are the program's shared ones).
#pragma once

#include <string>
#include <vector>

#include "core/StampedBlocks.h"

namespace latticor {

// Reloads count values from the block of stamp and title in lines: stamp is trimmed of blanks and control
// characters at both ends (the caller writes it back); the block's stamp line is line j (the first holding the
// stamp above a title ending with title), the values are the texts after the first "=" of lines
// j + 2 .. j + 1 + count (the whole line when it has no "="). values is filled only with ReloadDone.
int ReloadFromStamp(const std::vector<std::string>& lines, std::string& stamp, std::string_view title, int count,
                    std::vector<std::string>& values);

}  // namespace latticor
