// The fringe-field integral of each pole face of a bend. FringeInt holds that of the entry face, which is that of
// the exit face too unless the unit holds one of its own for the exit: the end slices of a cut bend, a MAD-X bend
// with FINTX or with one face killed. Every matrix, passage, integral and writer takes each face's own value.
#pragma once

#include "core/Globals.h"

namespace latticor {

enum class TBendFace { Entry, Exit };

// The exit face's own fringe integral of position i (0..1), in force where ExitFringeOwn[i] is set; both are
// part of the unit's row, cleared (no value of its own) with it.
inline PosTable FringeIntExit;
inline Table<bool, 1, MaxSlots> ExitFringeOwn;

// The fringe integral of the exit face of position i.
inline double ExitFringeInt(int i) { return ExitFringeOwn[i] ? FringeIntExit[i] : FringeInt[i]; }

// The fringe integral of one face of position i.
inline double FaceFringeInt(int i, TBendFace face) {
    return face == TBendFace::Entry ? FringeInt[i] : ExitFringeInt(i);
}

// Whether the exit face of position i has a fringe integral other than its entry face's.
inline bool FacesDiffer(int i) { return ExitFringeInt(i) != FringeInt[i]; }

// Position i takes the fringe integral entry at its entry face and exit at its exit face; the exit holds a value
// of its own only where the two differ, so that a unit with equal faces is stored as one of a single value.
inline void SetFaceFringeInts(int i, double entry, double exit) {
    FringeInt[i] = entry;
    ExitFringeOwn[i] = !(exit == entry);
    FringeIntExit[i] = ExitFringeOwn[i] ? exit : 0.0;
}

// Position dst takes the fringe integrals of the faces of position src.
inline void CopyFaceFringeInts(int dst, int src) {
    FringeInt[dst] = FringeInt[src];
    FringeIntExit[dst] = FringeIntExit[src];
    ExitFringeOwn[dst] = ExitFringeOwn[src];
}

}  // namespace latticor
