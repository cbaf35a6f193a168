// The blocks that follow the notebook of a format 4.x lattice file: the orbit paths of magnets rebuilt about an
// off-axis or distorted orbit, their values across the bend plane, the fringe integrals of the exit faces that
// differ from their entry faces', and the magnets that follow one of their name and type without being slices of
// it.
//
// A file names the blocks it holds on the line of its version code, after the code and a blank, in their order and
// separated by commas ("413 AXIS PATH, AXIS PATH ACROSS, EXIT FRINGE"); a file without blocks has the code alone.
// Every reader takes a number and passes over the rest of its line, so that readers of earlier builds read such a
// file as before. A file that names a block holds it where it names it: one cut before it is refused as cut short.
// A file that names none (one written before blocks were named) may hold, after its notebook, each block its
// format may hold, in their order.
//
// To add a block: a line after the last of the table TrailingBlocks (LatticeBlocks.cpp) with its marker line, the
// first version code of a file that may hold it, the status that refuses it and its four functions (whether the
// lattice holds anything for it, the format its content needs, the writer and the reader of its lines after the
// marker). Content that readers of this build do not know needs a format they ask about before they read it:
// FirstNewerVersionCode (LatticeFile.h), which then moves up by ten.
#pragma once

#include <string>
#include <string_view>

#include "core/TextFileIO.h"

namespace latticor {

// The most of the version code's line after the code that a reader takes as the names of the blocks.
constexpr std::size_t MaxBlockNamesLength = 255;

// The version code's format digits that the blocks of the lattice of units 1..n need: 41 (format 4.1) where one
// holds what a reader of format 4.0 of an earlier build refuses or passes over (a solenoid's orbit path, values
// across the bend plane, an exit face of its own), 42 where one names separate magnets, which a reader of format
// 4.1 would take as slices of one, so that such a reader asks before it reads the file; else 40.
int TrailingBlocksFormat(int n);

// The text after the version code that names the blocks the lattice of units 1..n is written with: a blank and
// their markers separated by ", ", or nothing for a lattice without any.
std::string TrailingBlockNames(int n);

// Writes the blocks of the lattice of units 1..n that it holds anything for, each its marker line and its lines.
void WriteTrailingBlocks(LineWriter& w, int n);

// Reads the blocks after the notebook of a file of version code `code` into the units 1..n, whose records have been
// read; named is the text after the code on its line, codeLine a reader at the start of that line. Paths and exit
// faces the file does not give are left as they are (the caller clears them first). 0, or the first failure, its
// line noted in r: StatusBadBlockNames (at the version code's line) for names that are not blocks a file of its
// format holds in their order, StatusFileEndsEarly for a file that ends where a named block is to begin, the
// block's own status for another line there, for records that are not the writer's or for anything after the last
// block, or the status of a number missing or malformed. A file of a newer format may name blocks this reader does
// not know, after those it knows, and hold more after them: that is passed over.
int ReadTrailingBlocks(LineReader& r, int n, int code, std::string_view named, const LineReader& codeLine);

// The number of units 1..n whose exit face has a fringe integral of its own (FacesDiffer).
int ExitFringeCount(int n);

}  // namespace latticor
