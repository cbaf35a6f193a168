// Writing the current lattice, beam and entry conditions as an equivalent MAD-X input file, with normal or
// strict signs, and the list of what cannot be carried over. The writing dialog only chooses the signs, calls
// MADFile, shows its messages and saves its lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace latticor {

struct TMadxFileResult {
    int Status = 0;                      // 0 the file was built; 1 refused, Messages say why
    std::vector<std::string> FileLines;  // one item per line; a separator item is CR LF (two empty lines)
    std::vector<std::string> Messages;   // "PROBLEMS AND ACTIONS :"
    bool NamesEdited = false;            // EditName changed some name
};

inline constexpr std::string_view MadxWriteCaption = "WRITE  THE  EQUIVALENT  MADX  LATTICE  FILE";
// Shown once the file is written (the list of problems and actions is built before any file is chosen).
inline constexpr std::string_view MadxCreatedMessage = "MADX file created.";
inline constexpr std::string_view MadxSelectSignsMessage =
    "Please select \"Normal signs\" or \"Strict signs\" or \"Cancel\" to quit.";
// The warning (caption "WARNING", OK and Cancel, information icon) to show before MADFile when
// MadxCavitiesSliced is true; the answer does not matter.
inline constexpr std::string_view MadxSliceWarning =
    "Lattice appears to have RF cavities cut into slices for special viewing.\r\n"
    "If so, return to Edit Window and set \"Ncut\" to unity to prevent the addition of spurious elements in the "
    "MADX file.";

// True when an RF-cavity data set has more than one slice for viewing.
bool MadxCavitiesSliced();

// Builds the file lines and messages for the lattice units 1..UnitCount with normal or strict signs. timeText
// is the time of day written into the title (HH:MM:SS). An empty lattice, or a unit whose strength cannot be
// converted to its normalised form, is refused with Status 1 and a message.
void MADFile(bool strictSigns, std::string_view timeText, TMadxFileResult& result);
// The same with the current time of day.
void MADFile(bool strictSigns, TMadxFileResult& result);

// A name MAD-X accepts: blanks around it removed, every character but letters, digits, "_" and "." turned
// into "_", and "U" put in front of a name that does not start with a letter. edited is set when a character
// was changed or added.
std::string EditName(std::string_view name, bool& edited);

// Saves lines to path, each followed by CR LF, through a new file renamed over the old one. Returns 0, or the
// status of the failed write.
int SaveMadxFile(const std::string& path, const std::vector<std::string>& lines);

}  // namespace latticor
