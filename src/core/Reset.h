// Reset of the global tables to the empty state, deletion of the run's temporary files by category, and the
// clearing of dataset flags that depend on a changed dataset.
#pragma once

#include <array>
#include <memory>

namespace latticor {

class TStateBackup;

// The user title of a lattice that has none of its own: that of the reset, which a click on it edits.
inline constexpr const char* UntitledUserTitle = "Untitled - click here to edit";

// from >= 1: clears every slot from `from` on of every per-position table; from <= 0: the whole reset.
void ResetLatticeData(int from, bool atStartUp);

// The lattice in memory, held while another is read in its place: made, it does the whole reset with every value
// the reset changes kept and the run's temporary files left in place. Restore() gives the lattice back as it was
// (a file that is refused, a load that is cancelled); Release() gives it up, deleting its temporary files and
// forgetting the records of its error files as the reset does. A hold neither restored nor released keeps the
// state it reset to and leaves the files.
class TLatticeHold {
public:
    TLatticeHold();
    ~TLatticeHold();
    TLatticeHold(const TLatticeHold&) = delete;
    TLatticeHold& operator=(const TLatticeHold&) = delete;
    void Restore();
    void Release();

private:
    std::unique_ptr<TStateBackup> kept_;
    int counts_[7] = {};
};
// The counts of the run's temporary files by category (lattice copies, trajectories, orbits, Twiss, W-vectors,
// envelopes, geometry).
std::array<int*, 7> TempFileCounts();
void DeleteTempFiles(bool latticeCopies, bool trajectories, bool orbits, bool twiss, bool envelopes, bool wVectors,
                     bool geometry);
// d: number of the data-sheet table whose dataset changed.
void InvalidateResults(int d);

}  // namespace latticor
