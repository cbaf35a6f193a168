// The names the program takes from the names of its files.
#pragma once

#include <string>

namespace latticor {

// The lattice's name that a lattice file gives it: the file's name without its folder and its ".lat" extension (in
// any case), a dot within the name kept ("0.35.lat" gives "0.35"), cut to the 18 characters of LatticeName.
std::string LatticeNameOfFile(const std::string& fileName);

}  // namespace latticor
