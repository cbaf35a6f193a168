// Subdivision of units into consecutive slices of the same kind, so that results and plots can be had
// inside long elements and space-charge kicks can be applied often enough; the record of the rows a cut
// lattice came from, through which its kicks and misalignments go back to the uncut lattice.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace latticor {

// The rows of a lattice before a run of cuts that the present rows came from.
class TSliceOrigins {
public:
    // Starts the record at the present lattice of `units` units: no cut yet.
    void Start(int units);
    // Forgets the record: it holds no lattice until the next Start.
    void Clear() { origin_.clear(); }
    // Row p of the present lattice became the s rows p .. p + s - 1.
    void Cut(int p, int s);
    // Whether the record ends in a lattice of `units` units.
    bool Holds(int units) const { return !origin_.empty() && static_cast<int>(origin_.size()) == units + 2; }
    // Units of the lattice at Start.
    int Units() const { return origin_.empty() ? 0 : origin_.back() - 1; }
    // Units of the lattice the record ends in.
    int Rows() const { return origin_.empty() ? 0 : static_cast<int>(origin_.size()) - 2; }
    // The row at Start of present row j, 1 .. Rows() + 1 (the lattice exit included).
    int Of(int j) const { return origin_.at(static_cast<std::size_t>(j)); }

private:
    std::vector<int> origin_;  // [j] for j = 1 .. Rows() + 1
};

// The kicks and misalignments of the lattice a record ends in, as the lattice before its cuts holds them: for
// each row of that lattice, the kicks of its slices added up (they act at its entrance then) and its other
// inputs (misalignments, orbit path) from its first slice; the kicks of the lattice exit at the old exit.
class TUncutInputs {
public:
    // Takes them from the present rows, which origins must hold.
    explicit TUncutInputs(const TSliceOrigins& origins);
    // Writes them into rows 1 .. Units() + 1 and clears the kicks and misalignments of the rows after those, up
    // to the exit of the lattice they were taken from.
    void Put() const;

private:
    int units_ = 0, rows_ = 0;
    std::vector<std::vector<double>> tables_;  // per input table, the slots of rows 1 .. units_ + 1
};

// allUnits false: every eligible unit named as the unit at unitIndex is cut into sliceCount slices.
// allUnits true: every eligible unit is cut into the fewest slices no longer than maxSliceLength [m] (> 0).
// Eligible: a length other than 0, a type other than RFCAV, RFQC1..RFQC8, SCATR, MATRX, EDEFL, MHELB, MHELQ,
// DWIGG, and no path of a rebuilt lattice's orbit through it (AxisOffset, AxisSlope). Slices of a normalised
// bend share its angle; the first slice takes the unit's entry face, the last its exit face, with their edge
// angles, solenoid end plates and fringe integrals, and no inner face has any; the end slices of a bend with
// edge angles or a fringe integral and of a solenoid get names of their own (name + "<" and name + ">"). The
// rows after a cut unit move with their kicks and misalignments; the cut unit's kicks, which act at its
// entrance, go to its first slice, and every slice is misaligned as the unit was. Each cut is added to origins
// when one is given.
// status 1 when the call ended normally; 3 when the lattice could not be saved first, or when the slices do
// not fit or no end-slice name can be made: the lattice (and origins) is then restored as it was.
void SubdivideUnits(int& status, int unitIndex, bool allUnits, double maxSliceLength, int sliceCount,
                    TSliceOrigins* origins = nullptr);

// The magnets, positions 1..N in order, that a subdivision of those arguments passes over only because they
// carry the path of a rebuilt lattice's orbit: with allUnits those of a kind it cuts longer than maxSliceLength
// [m], else those named name. Asked after the subdivision, they are where it left them.
std::vector<int> PathMagnetsLeftWhole(bool allUnits, std::string_view name, double maxSliceLength);
// The message that names them (at most twelve, then their number) and why they were left, or "" for none;
// combining names the runs of slices that the combining of divided units passed over (their first slices).
std::string PathMagnetsLeftWholeText(const std::vector<int>& positions, bool combining);

}  // namespace latticor
