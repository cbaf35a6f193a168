// Shared pieces of the fuzz harnesses: a start-up state like the program's, the input handed to a reader as
// the file it opens, and the checks after every input (a copy of the global tables compared, and no Inf or
// NaN anywhere after a success).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Globals.h"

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

// A copy of every global table and variable that a reader writes, to tell after an input whether any of them
// changed (compared by value, table by table, so that a finding names the table that changed). Copying and
// comparing bytes keeps the check fast enough for every input; only where the bytes differ are the values
// compared. The last slots of a table that all hold one value are kept as one slot. With rows < MaxPositions
// only the scalar variables and rows 1..rows of the row tables are kept.
class TSnapshot {
public:
    explicit TSnapshot(long rows = MaxPositions) : rows_(rows) {}
    // Copies the state as it is now (the buffers of an earlier copy are reused).
    void Take();
    // The name of the first table or variable whose value differs from the copy, or an empty text; with rows,
    // of the row tables only their rows 1..rows are compared.
    std::string FirstChange() const;
    std::string FirstChange(long rows) const;
    // Writes the copy back into the tables and variables; with rows given (a copy of whole tables), only rows
    // 1..rows of the row tables (the memories and orbits among them) and rows 1..resultRows of those of the
    // results, and no particle or map store, for a reader of a lattice that writes none beyond them: the rest
    // is neither read nor written.
    void Restore(long rows = MaxPositions) const;
    void Restore(long rows, long resultRows) const;

private:
    long rows_;
    std::vector<unsigned char> raw_;  // the bytes of every trivially copyable object, in order
    // Per such object: the bytes raw_ keeps as they were; the slots after them all held one value, which raw_
    // keeps once.
    std::vector<std::size_t> before_;
    std::vector<std::vector<std::string>> lists_;  // the others (the notebook's lines)
};

// Takes the scalar variables and rows 1..UnitCount + 3 of the row tables only: for the evaluators, which must
// change nothing and run too often for the whole state, and for readers that write no row table.
TSnapshot LatticeSnapshot();

// Where a finite check looks: everywhere, or only at what a reader of a lattice alone can write (the lattice's
// rows 1..UnitCount + 3 of the row tables and the variables, not the memories, orbits and stores in whole).
enum class TFiniteScope { Everything, Lattice };

// The name of the first table holding a non-finite number in the lattice's rows (1..UnitCount + 3, all a
// reader writes) or, with Everything, anywhere else, or an empty text.
std::string FirstNonFinite(TFiniteScope scope = TFiniteScope::Everything);

// The unit count that a lattice file's head announces, as the reader takes it (the item after the version code);
// MaxUnits for a head that gives none the reader would take. A read of the file writes rows 1..count + 1 only.
long AnnouncedUnits(const std::uint8_t* data, std::size_t size);
// Whether a refused read of this input is compared with the whole state rather than with the rows the read may
// reach: one input in four, chosen by its bytes, so that a finding reproduces with its input. The whole state
// of the row tables (5003 rows of some 200 tables, 15 MB) costs more to compare than the read itself.
bool WholeStateInput(const std::uint8_t* data, std::size_t size);

// Aborts (a finding) with the reason.
[[noreturn]] void Fail(std::string_view harness, std::string_view reason);

// The two checks: a refused input left the state as the snapshot before (of the row tables rows 1..rows); a
// success left no Inf or NaN.
void ExpectUnchanged(std::string_view harness, const TSnapshot& before, int status, long rows = MaxPositions);
void ExpectFinite(std::string_view harness, TFiniteScope scope = TFiniteScope::Everything);

}  // namespace latticor::fuzz
