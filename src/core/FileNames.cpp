// The names taken from file names.
#include "core/FileNames.h"

#include <filesystem>

#include "core/NumberText.h"

namespace latticor {

std::string LatticeNameOfFile(const std::string& fileName) {
    std::string name = std::filesystem::path(fileName).filename().string();
    if (name.size() > 4 && UpperCase(name.substr(name.size() - 4)) == ".LAT") name.resize(name.size() - 4);
    return name.substr(0, 18);
}

}  // namespace latticor
