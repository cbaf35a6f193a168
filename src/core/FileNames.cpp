// The names taken from file names.
#include "core/FileNames.h"

#include <filesystem>

#include "core/NumberText.h"

namespace latticor {

// Reduces a path to its last component without a known extension, and cuts lattice names to 18
// characters.
std::string FileNameWithout(const std::string& fileName, std::initializer_list<std::string_view> extensions) {
    std::string name = std::filesystem::path(fileName).filename().string();
    // Case is ignored and at most one extension goes: ring.LAT gives ring, a.lat.lat gives a.lat,
    // and a bare .lat stays whole.
    for (const std::string_view extension : extensions)
        if (name.size() > extension.size() &&
            SameTextNoCase(std::string_view(name).substr(name.size() - extension.size()), extension)) {
            name.resize(name.size() - extension.size());
            break;
        }
    return name;
}

std::string LatticeNameOfFile(const std::string& fileName) { return FileNameWithout(fileName, {".lat"}).substr(0, 18); }

}  // namespace latticor
