// The titles of the data-sheet tables and of the special screens.
#pragma once

#include <string>

namespace latticor {

// Sets title to the title of the current table (TableId), with its on-axis, off-axis or distorted-orbit
// variant; an id without a title leaves title as it was.
void TableTitle(std::string& title);

}  // namespace latticor
