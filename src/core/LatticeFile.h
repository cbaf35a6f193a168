// The lattice file (".lat"): the writer of formats 4.0 and 3.5, the reader of every format from 2.0 to 4.x,
// and the import of a file's units at an insertion point of the lattice being edited.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/UnitRow.h"

namespace latticor {

// The notebook text, one entry per line; the notebook window shows and edits it, the lattice file carries it.
inline std::vector<std::string> NotebookLines;
// The notebook's text is held in several copies: a byte a character here, two (UTF-16) in its editor, which holds
// some 500 bytes a line of its own besides, whatever the line holds, one in the text of the lattice file as it was
// opened or saved, and one more while the lattice is compared with that text (before a Quit, an Open); a key typed
// lays out and paints the lines in view whole, in a time that grows with their length. The most it takes: lines
// whose cost, NotebookCharCost a character and NotebookLineCost a line, comes to at most MaxNotebookBytes, five
// times the 128 MB (a byte a character and the same 512 a line) of the notebooks that earlier builds wrote, so
// that every lattice or notebook file they wrote is read (some 1300000 empty lines, or 128 MB of text: a notebook
// at the bound takes some 650 MB). A line holds at most MaxNotebookLineLength characters, at which a key takes some
// 30 ms: a longer line that a file holds (earlier builds wrote lines of up to 65536) is read as several lines
// (AddNotebookLine), which a save writes as they are. The lattice writer and the
// notebook's Save write no notebook beyond these bounds, so that every file written is read back whole.
constexpr std::size_t NotebookCharCost = 5;
constexpr std::size_t NotebookLineCost = 512;
constexpr std::size_t MaxNotebookBytes = std::size_t(640) << 20;
constexpr std::size_t MaxNotebookLineLength = std::size_t(1) << 14;
// Adds a line to the bytes counted so far; false once the notebook no longer fits, or for a line longer than a
// line of the notebook holds.
bool NotebookLineFits(std::string_view line, std::size_t& bytes);
bool NotebookFits(const std::vector<std::string>& lines);
// Appends a line of a file to lines as the notebook holds it: as it is, or, longer than MaxNotebookLineLength, as
// lines of at most that length that hold it in its order, each ending after its last blank within the bound where
// that leaves it at least half the bound, else at the bound; bytes counts what they cost.
// False, with lines as they were, once the notebook no longer fits.
bool AddNotebookLine(std::vector<std::string>& lines, std::string_view line, std::size_t& bytes);
// The longest line of a file that AddNotebookLine may take: one longer does not fit whatever it holds.
constexpr std::size_t MaxNotebookFileLine = MaxNotebookBytes / NotebookCharCost;
// Whether readers of format 4.0 of earlier builds take the notebook: lines of a byte a character and
// NotebookLineCost each coming to at most 128 MB (262144 empty lines), none longer than 65536. A save of a
// notebook they refuse is written in format 4.1 (WrittenFormat), which they ask about before they read it.
bool NotebookFitsEarlierReaders(const std::vector<std::string>& lines);

// Statuses of the lattice-file routines besides 0 and the input/output codes.
constexpr int StatusNewerFormat = 1001;     // the file's format is above 4.2
constexpr int StatusOutOfRange = 1003;      // a count in the file would exceed the lattice or a table
constexpr int StatusImportCancelled1 = 2001;
constexpr int StatusImportCancelled2 = 2002;
constexpr int StatusShortLength = 2003;     // a unit length above zero but too short to compute with
constexpr int StatusLongLength = 2005;      // a unit length above LongestUnitLength (2004 is the main window's)
constexpr int StatusFewerUnits = 2007;      // the file holds fewer unit records than its head announces
constexpr int StatusNotebookTooLarge = 2008;  // a notebook the notebook does not take: not read, or not written
constexpr int StatusBadAxisPath = 2009;       // what follows the notebook is no orbit path the writer writes
constexpr int StatusBadFaceFringe = 2010;     // what follows the paths is no exit-face fringe the writer writes
constexpr int StatusBadBlockNames = 2011;     // the version code's line names blocks its format does not hold
constexpr int StatusBadSeparateMagnets = 2012;  // what follows the exit faces is no list of separate magnets

// Format 4.1 is format 4.0 with blocks after the notebook that readers of format 4.0 of earlier builds refuse or
// pass over (LatticeBlocks.h): they ask before they read such a file, as of a newer format. Format 4.2 adds the
// magnets that follow one of their name and type without being slices of it, which readers of format 4.1 would
// take as slices of one magnet: they ask too. A lattice without either is written in format 4.0. Version codes
// from FirstNewerVersionCode on are of formats this reader does not know.
constexpr int Format41Code = 410;
constexpr int Format42Code = 420;
constexpr int FirstNewerVersionCode = 430;

// Integration steps of a cavity, RFQ or scatterer set at most (the dialogs' three-character field); viewing
// slices lie between 1 and the steps, those of helix and wiggler sets between 1 and MaxUnits.
constexpr int MaxIntegrationSteps = 999;

// Keeps in b every table and variable that a lattice file carries or its reader writes; of the row tables
// rows 1..rows only (all by default).
void KeepLatticeState(TStateBackup& b, int rows = MaxSlots);

// Content digits of the version code. Files without the beam block and what follows it, which older saves
// wrote for a lattice that had not passed its check: 0 unchecked, 1 checked, 2 compressed. With the beam block:
// 3 checked, 4 unchecked, 5 compressed (not checked since).
constexpr int ContentCheckedWithBeam = 3;
constexpr int ContentUncheckedWithBeam = 4;
constexpr int ContentCompressedWithBeam = 5;
// True when a file of this content digit holds the beam block and what follows it.
bool ContentHasBeamBlock(int digit);

// The header's version code for the format number F: F x 100 plus the content digit (3 for a checked lattice,
// 5 for a compressed one, else 4: the beam block is always written); 2.0 gives 1 for a checked lattice, else 0.
int VersionCodeOf(double formatNumber);
// The format number of a version code: 2.0 below 300, else trunc(code / 10) / 10.
double FormatOfVersionCode(int code);

// The format that a save in format (3.5, or 4.0 or more) writes the lattice in memory in: 4.1 or 4.2 for a request of
// 4.0 when its blocks after the notebook need it (TrailingBlocksFormat), at least 4.1 when its notebook is one that
// readers of format 4.0 of earlier builds refuse (NotebookFitsEarlierReaders), else the format asked for.
double WrittenFormat(double format);

// Writes the current lattice in the format SaveFormat names (exactly 3.5: format 3.5; 4.0 or more: format
// WrittenFormat gives). omitAuxSets writes
// every auxiliary-table count as 0; valueMode (format 4.0 only) 1 writes every strength normalised, 2 in field
// units, any other value as stored. status: 0, or the error of creating, writing or renaming the file; the
// previous file of that name is then intact. Modes 1 and 2 and format 3.5 convert through the accessors, which
// raise UndefinedValue for a beam that leaves a conversion undefined; nothing is written then; so is it for a
// notebook the notebook does not take (NotebookFits; status StatusNotebookTooLarge), which the reader would
// refuse.
void WriteLatticeFile(const std::string& fileName, int& status, bool omitAuxSets, int valueMode);
// The text WriteLatticeFile writes in the format given (3.5 or 4.0, which becomes 4.1 or 4.2 as above), without the
// check of the notebook's size.
std::string LatticeFileText(double format, bool omitAuxSets, int valueMode);

// What a save in format (3.5, or 4.0 or more) with omitAuxSets and valueMode leaves out of the lattice in memory,
// as an open of that file gives the lattice back: one phrase per kind of data the lattice holds and the file has
// no place for (with how many units, faces or sets hold it), in the order of the format 4.x file. Format 3.5 has no
// place for much (its units hold less, and it has no options, no notebook and few of the auxiliary sets);
// omitAuxSets leaves every auxiliary set out, value modes 1 and 2 every unit's own definition. Empty when the file
// keeps the lattice whole, as every save of format 4.0 as stored does.
std::vector<std::string> SaveOmissions(double format, bool omitAuxSets, int valueMode);

// Reads a lattice file into a freshly reset lattice. status: 0; 1001 for a format above 4.2 without
// acceptNewer; 1003 when its unit count lies outside 0..5001, an auxiliary-table count outside 0..25, or the
// steps or slices of a set outside their ranges; 2003 for a unit length above zero but below
// ShortestUnitLength (ShortUnitLengthText); 2005 for one above LongestUnitLength (LongUnitLengthText); 106
// for a malformed number or a version code of 360 to 399, which names no layout; StatusFileEndsEarly for a file
// shorter than its layout or cut before a block it names after its version code (LatticeBlocks.h),
// StatusLastLineOpen for one whose last line has no line end; StatusNotebookTooLarge for a notebook that the
// notebook does not take (AddNotebookLine); the statuses of ReadTrailingBlocks for what follows the notebook;
// StatusFileChanged for a file that changed while it was read; otherwise the error number of opening the file. The
// notebook is read whole, a line longer than a line of the notebook holds as several (AddNotebookLine). On any
// non-zero status every table and variable is as it was before the call.
void ReadLatticeFile(const std::string& fileName, int& status, bool acceptNewer);
// The same; stopLine is the line of the file (from 1) at which reading stopped for status 100 or 106, else 0.
// accept, when given, runs after a read that succeeded, on the tables as read: 0 keeps them, any other value is
// the status with which the read is refused, every table and variable put back as it was.
void ReadLatticeFile(const std::string& fileName, int& status, bool acceptNewer, int& stopLine,
                     const std::function<int()>& accept = {});

// The entry values of a file's beam block that the accept of ReadLatticeFile may refuse, and the line (from 1) at
// which the file being read gives one, asked from the accept; 0 for a file that does not give it, or outside it.
enum class TEntryValue { KinEnergy, EmittanceX, EmittanceZ, EmittanceLong };
int EntryValueLine(TEntryValue value);

// Inserts the units of a lattice file before row insertionIndex (1 .. N + 1) of the lattice; rows from there
// on move up. status: 0; 2001 / 2002 when the user cancels at the first / second space warning; 1001 for a
// format above 4.2 without acceptNewer; 1003 for an insertion point outside the lattice or a unit count outside
// 0..5001; 106 / 100 for a malformed or missing number (the lattice is then restored); otherwise the error
// number of opening the file. UnitCount is left for the caller to recount.
void ImportLatticeFile(const std::string& fileName, int& status, int insertionIndex, bool acceptNewer);
// The same; stopLine is the line of the file (from 1) at which reading stopped for a malformed or missing item,
// else 0. The file must be whole to its end, as the reader takes it, though only its units are taken. An
// imported unit whose name a unit of the lattice holds with other kind or data gets a name of its own
// (SeparateUnequalSeries); renamed, when given, receives the lines that say so.
void ImportLatticeFile(const std::string& fileName, int& status, int insertionIndex, bool acceptNewer,
                       int& stopLine, std::vector<std::string>* renamed = nullptr);

}  // namespace latticor
