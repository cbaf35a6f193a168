// The names the program takes from the names of its files.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace latticor {

// The name of a file without its folder and without its extension when that is one of extensions (in any case,
// each with its dot: ".lat"); a dot within the name stays ("ring_0.5" and "ring_0.5.lat" give "ring_0.5").
std::string FileNameWithout(const std::string& fileName, std::initializer_list<std::string_view> extensions);

// The lattice's name that a lattice file gives it: the file's name without its folder and its ".lat" extension (in
// any case), a dot within the name kept ("0.35.lat" gives "0.35"), cut to the 18 characters of LatticeName.
std::string LatticeNameOfFile(const std::string& fileName);

}  // namespace latticor
