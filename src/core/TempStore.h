// The numbered temporary stores of the run: lattice tables of one data kind kept in a text file before a
// command changes them, so that they can be restored or dropped. Files are named TempFileStem + the number in
// three characters + ".tmp", in the run's private directory; the graph store shares the number space.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace latticor {

// The lattice copy made when eddy currents are switched on (kind 200). It has a number of its own, apart from
// the stored trajectory graphs 201 to 225.
constexpr int EddyLatticeCopyFile = 700;

// TempFileStem + number right-aligned in three characters + ".tmp".
std::string TempFileName(int fileNumber);

// Statuses of the temporary and graph stores, and the error code of a unit count beyond the tables.
constexpr int StatusStoreOk = 1;
constexpr int StatusStoreFailed = 3;
constexpr int StoreCodeOutOfRange = 1003;  // "Index out of range of lattice."

// The largest store read back: a whole lattice of 5002 rows with all its fields takes some 10 MB.
constexpr std::size_t MaxTempStoreBytes = std::size_t(64) << 20;

// Shows the error code under "ABORTING" (with the file it concerns, when one is given; a file refused as too
// large with MaxTempStoreBytes) and sets status to StatusStoreFailed.
void ReportStoreFailure(int code, int& status, std::string_view file = {});

// Writes the tables of the data kind for units 1..count to the file of that number. status 1, or 3 after an
// input/output error, which is shown under "ABORTING". A whole-row kind (100, 190 to 201) also keeps the path
// of the orbit a lattice was rebuilt about (the tables of core/OrbitAxis.h), which its read gives back, and a
// read of a copy without one clears it: every lattice copy comes back with its own optics.
void SaveTempTables(int& status, int kind, int fileNumber, int count);

// Reads the file back into the tables of the kind, count receiving the number of units stored, or erases it.
// mode 0: erase without reading (a missing file is no failure); 1: read and keep; any other value: read and
// erase. status 1, or 3 after a failure to open or read, which is shown under "ABORTING" and keeps the file.
void LoadTempTables(int& status, int kind, int fileNumber, int& count, int mode);

// The lattice copy that "Recovery of original lattice" goes back to (store 191, kind 190). Every routine that
// makes the present lattice the one to recover writes it here: the copies 191 .. 190 + LatticeCopyCount kept so
// far are erased, units 1..UnitCount become copy 191, the only one (LatticeCopyCount 1), and the off-axis orbit
// memory is reduced to its first entry (the caller sets that entry's phases). status as SaveTempTables; after a
// failure no copy is counted.
// While an off-axis or distorted orbit or eddy currents are in force, store 191 holds the central lattice that
// their reset returns to, so it is left as it is: the present lattice is kept in a store of its own
// (OrbitStateRecoveryFile), the copies and the off-axis memory are untouched and status is
// StatusCentralLatticeKept. A caller whose result would become the central lattice resets the central orbit
// first or refuses.
constexpr int RecoveryLatticeFile = 191;
constexpr int OrbitStateRecoveryFile = 701;
// The lattice a tracking window opened on (kind 190), which it rebuilds from and gives back when it closes:
// stores of their own, as the lattice to recover (191) and the lattice before a subdivision offer (190) may
// meanwhile hold other lattices.
constexpr int DistributionLatticeFile = 702;
constexpr int MapLatticeFile = 703;
constexpr int StatusCentralLatticeKept = 2;
// True while an orbit or eddy currents are in force, so that store 191 is not to be rewritten.
bool CentralLatticeHeld();
void KeepRecoveryLattice(int& status);
// While an off-axis or distorted orbit is set, a lattice change that would become the central lattice is refused:
// a message asks to reset the central orbit first and true is returned; false (nothing shown) otherwise.
bool RefuseWhileOrbitSet();

}  // namespace latticor
