// Reading the element lines of a TRACE-3D input file into the lattice table: the title, every element code
// with its values, the conversion of units and signs, and the list of problems met. The loading dialog only
// chooses the file, calls these routines and shows their list.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace latticor {

// Result codes of the loading dialog.
enum : int {
    Trace3DDecoded = 1,    // a file has been decoded
    Trace3DNotLoaded = 2,  // nothing decoded yet, or an empty file name
    Trace3DCancelled = 3,  // the file dialog was cancelled
};

struct TTrace3DDecodeResult {
    bool Refused = false;               // the file holds no element, needs more than 5001 units or has been cut
                                        // short: nothing loaded
    int Status = 0;                     // StatusFileEndsEarly for a file cut short, else 0
    int StopLine = 0;                   // the line at which a file cut short ends
    int Units = 0;                      // units created
    std::vector<std::string> Messages;  // the problems, in file order
};

inline constexpr std::string_view Trace3DLoadCaption = "LOAD  AND DECODE  A TRACE-3D  FILE";
inline constexpr std::string_view Trace3DCapacityMessage =
    " The file needs more than 5001 units. Nothing has been loaded.";
inline constexpr std::string_view Trace3DNoElementMessage =
    " The file holds no element line. Nothing has been loaded: the lattice is as it was.";

// Decodes fileText (lines ending with LF, CR LF or CR) into the lattice table from position 1: the rows that the
// table held before (1..UnitCount) are cleared first, UserTitle is set from a title line (a first line with a
// namelist mark that holds more than the mark and its group's name), else to the untitled title, and UnitCount
// becomes the number of units created. RF cavities and RFQ cells get the namelist's FREQ [MHz] and their entry
// phase from TRACE-3D's phase at the crest, with the speed that ER, Q and W give at each of them. Numbers may
// carry Fortran's D exponent; a value that is no number as a whole is refused with its file line.
// The program's own file comes back unit for unit: the comment names CMT(n) name the units, an EDGE beside a
// bend is that bend's face, a unit between two rotations of opposite angle that carry its name is rolled by
// them (a quadrupole between 45 and -45 degrees is a skew quadrupole), and an RFQ cell takes its vanes from the
// comment line before it (Trace3DVanesTag). A file whose namelist does not end (&END, $END or a last "/") has
// been cut short: nothing changes and the result is refused with StatusFileEndsEarly and the file's last line;
// nothing after the end is read. Units of one name but other kind or data get names of their own
// (SeparateUnequalSeries), listed. The file's energy W becomes the entry energy when ER and Q are those of the
// beam particle in memory (its quadrupoles and solenoids are given by their fields); otherwise, when it differs,
// the list names both.
// When the file holds no element, or needs more than 5001 units, nothing changes and the result is refused with
// its message.
void DecodeTrace3DFile(std::string_view fileText, TTrace3DDecodeResult& result);

// The largest TRACE-3D file read: the program's own input holds at most a few hundred elements, some tens of kB.
constexpr std::size_t MaxTrace3DFileBytes = std::size_t(16) << 20;

// Reads the file at path and decodes it; LatticeName becomes the file name without directory and extension.
// Returns 0, or the status of MapFileBytes when the file is not read (a file of more than MaxTrace3DFileBytes
// included; the tables are then untouched), StatusFileChanged when the file changed while it was decoded, or
// StatusFileEndsEarly (result.StopLine its last line) for a file cut short (the tables are then as before). A
// refused file keeps the lattice name as it was.
int LoadTrace3DFile(const std::string& path, TTrace3DDecodeResult& result);

// Whether a unit of the given type key is an RF unit whose phase TRACE-3D counts from the crest at its centre:
// an RF cavity, or the RFQ cell RFQC1 or RFQC2.
bool IsTrace3DRfUnit(std::string_view type);

// TRACE-3D's RFQ cell is half a vane period, as the program's RFQC1 (from -Lp/2 to 0) and RFQC2 (0 to Lp/2) are;
// the axial field of RFQC2 has the opposite sign of RFQC1's, so that its phase as TRACE-3D counts it is turned by
// pi [rad]. Returns that turn for an RFQ cell of the given type key: pi for RFQC2, 0 otherwise.
double Trace3DRfqCellTurn(std::string_view type);

// The comment line that the writer puts before an RFQ cell's element n, "; RFQ VANES(n): V= v KV A= a MM M= m",
// with the vane voltage v [kV], aperture radius a [mm] and modulation m that TRACE-3D's cell cannot hold.
inline constexpr std::string_view Trace3DVanesTag = "RFQ VANES(";

// The closing lines of the dialog's list after a load.
std::vector<std::string> Trace3DClosingLines();

}  // namespace latticor
