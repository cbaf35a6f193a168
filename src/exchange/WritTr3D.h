// Writing the current lattice, beam and entry conditions as an equivalent TRACE-3D input file, and the list of
// what cannot be carried over. The writing dialog shows the warnings, calls Trace3DFile, shows its messages
// and saves its lines with SaveLinesReplacing (exchange/ExchangeFiles.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace latticor {

struct TTrace3DFileResult {
    int Status = 0;                      // 0 the file was built; 1 refused, Messages say why
    std::vector<std::string> FileLines;  // one item per line
    std::vector<std::string> Messages;   // "PROBLEMS AND ACTIONS:"
    int Elements = 0;                    // TRACE-3D elements numbered (unused numbers included)
};

inline constexpr std::string_view Trace3DWriteCaption = "WRITE  THE EQUIVALENT  TRACE-3D LATTICE  FILE";
inline constexpr std::string_view Trace3DSelectMessage = "Please select \"Write Trace3D file\" or \"Cancel\" to quit.";
inline constexpr std::string_view Trace3DRfqSliceWarning =
    "Lattice appears to have RFQ cells cut into slices for special viewing.\r\n"
    "If so, return to Edit Window and set \"Ncut\" to unity to prevent the addition of spurious elements in the "
    "TRACE-3D file.";
inline constexpr std::string_view Trace3DCavitySliceWarning =
    "Lattice appears to have RF cavities cut into slices for special viewing.\r\n"
    "If so, return to Edit Window and set \"Ncut\" to unity to prevent the addition of spurious elements in the "
    "TRACE-3D file.";

// Builds the file lines and messages from the lattice units 1..UnitCount, the beam and the entry values; a
// lattice with RF cavities or RFQ cells first gets its energy profile computed (EnergyProfile), from which their
// phases are converted.
// timeText is the time of day written into the second line (HH:MM:SS). A unit whose strength cannot be
// converted (no beam rigidity) refuses the file with Status 1 and a message.
void Trace3DFile(std::string_view timeText, TTrace3DFileResult& result);
void Trace3DFile(TTrace3DFileResult& result);

}  // namespace latticor
