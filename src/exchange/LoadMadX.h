// Reading a MAD-X lattice file into the lattice table: the decoding road from the file's text to the units
// of every LINE and SEQUENCE, and the texts the loading dialog shows. The dialog only chooses the file and the
// sign convention, calls these routines and shows their results.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace latticor {

// Result codes of the decoding.
enum : int {
    MadxNotLoaded = 2,    // nothing decoded yet
    MadxDecoded = 1,      // elements and LINE or SEQUENCE members decoded
    MadxNoBeamLine = 4,   // elements decoded, but no LINE or SEQUENCE member
    MadxNoElements = 7,   // no element decoded, or the lattice would not fit the table
};

struct TMadxDecodeResult {
    int ResultCode = MadxNotLoaded;
    int BeamItems = 0;                  // 0..2: particle and energy set by the BEAM statement
    std::vector<std::string> Messages;  // the decoder's messages, in the order they arose
    bool Refused = false;               // the lattice needs more units than the table holds, or holds a unit
                                        // too short to compute with, or the file has been cut short; nothing
                                        // loaded
    int Status = 0;                     // StatusFileEndsEarly for a file cut short, else 0
    int StopLine = 0;                   // the line at which a file cut short ends
};

// Caption of the loading dialog and the captions of its buttons.
inline constexpr std::string_view MadxLoadCaption = "LOAD AND  DECODE  A  MADX  LATTICE  FILE";
inline constexpr std::string_view MadxCapacityMessage = " The lattice needs more than 5001 units. Nothing has been loaded.";

// Decodes fileText (lines ending with LF, CR LF or CR) with normal or strict signs into the lattice table, from
// row UnitCount + 1 (the caller has emptied the lattice): sets UserTitle, the beam particle and entry energy,
// the units and UnitCount, and fills result. A lattice that needs more than 5001 units with all its MULTIPOLE
// components is read again without the highest of them (never without its dipoles and quadrupoles), and the
// messages name what is left out. When the lattice would still need more than 5001 units, or a unit would be
// longer than 0 but shorter than ShortestUnitLength, nothing is loaded: the table,
// UnitCount, the title and the beam are as before and the result is MadxNoElements with the capacity message
// or the lattice file's refusal of the short unit. A file whose last statement has no ";" has been cut short:
// nothing is loaded and the result is refused with StatusFileEndsEarly and the file's last line.
void DecodeMadxFile(std::string_view fileText, bool strictSigns, TMadxDecodeResult& result);

// The largest MAD-X file read: a lattice of 5001 units with its definitions, expressions and comments takes a
// few MB; the longest sequence files in use hold some tens of MB.
constexpr std::size_t MaxMadxFileBytes = std::size_t(128) << 20;

// Reads the file at path and decodes it; LatticeName becomes the file name without directory and extension
// (18 characters at most). Returns 0, or the status of MapFileBytes when the file is not read (a path that is
// no regular file, a file that cannot be opened or read, a file of more than MaxMadxFileBytes; the tables and
// result are then untouched), StatusFileChanged when the file changed while it was decoded, or
// StatusFileEndsEarly (result.StopLine its last line) for a file cut short (the tables are then as before).
int LoadMadxFile(const std::string& path, bool strictSigns, TMadxDecodeResult& result);

// The lattice name given by a file path: the file name without its folder and without a MAD-X file's extension
// (".madx", ".mad", ".seq", or the ".txt" the program writes), a dot within the name kept ("ring_0.5").
std::string MadxLatticeNameOf(const std::string& path);

// The lines of the dialog's message list after a load: the messages, an empty line, the lines of the result
// code, an empty line, the return hint and the reminder of the chosen sign convention.
std::vector<std::string> MadxResultLines(const TMadxDecodeResult& result, bool strictSigns);

}  // namespace latticor
