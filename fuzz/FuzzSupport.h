// Shared pieces of the fuzz harnesses: a start-up state like the program's, the input handed to a reader as
// the file it opens, and the checks after every input (the state digest of the global tables, and no Inf or
// NaN anywhere after a success).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace latticor::fuzz {

// Resets every table to the start-up state and installs a message-box handler that answers Yes or OK
// (Cancel to a retry), as a user who accepts every question would.
void StartUp();

// Reads a lattice file into the tables (an example or a fixture); aborts when it fails.
void LoadBaseLattice(const std::string& path);

// The examples/ directory of the source tree.
std::string ExamplesDir();

// Writes the input to this process's scratch file and returns its name.
const std::string& WriteInput(const std::uint8_t* data, std::size_t size);

// A digest of every global table and variable that a reader writes, with one digest per table so that a
// finding can name the table that changed.
struct TDigest {
    std::uint64_t all = 0;
    std::vector<std::pair<std::string, std::uint64_t>> parts;
};
TDigest StateDigest();

// The same over the scalar variables and rows 1..UnitCount + 3 of the row tables only: for the evaluators,
// which must change nothing and run too often for the full digest, and for readers that write no row table.
TDigest LatticeDigest();

// The name of the first table holding a non-finite number, or an empty text.
std::string FirstNonFinite();

// Aborts (a finding) with the reason.
[[noreturn]] void Fail(std::string_view harness, std::string_view reason);

// The two checks: a refused input left the state as the digest before; a success left no Inf or NaN.
void ExpectUnchanged(std::string_view harness, const TDigest& before, int status);
void ExpectDigest(std::string_view harness, const TDigest& before, const TDigest& after, int status);
void ExpectFinite(std::string_view harness);

}  // namespace latticor::fuzz
