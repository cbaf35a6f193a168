// The column export of the data in memory: the catalogue of the 36 export boxes (caption, group, enabling
// rule, column titles and values), and the writers of the normal or condensed column file and of the
// separatrix file. The export dialog only ticks boxes, chooses the separator and the file, and calls these.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace latticor {

constexpr int ExportBoxCount = 36;
// Ticked[b] for box b = 1..36 (index 0 unused).
using TExportBoxes = std::array<bool, ExportBoxCount + 1>;

// Groups of boxes: 1 normal lattice data, 2 condensed lattice data, 3 separatrix data.
enum : int { ExportNormalGroup = 1, ExportCondensedGroup = 2, ExportSeparatrixGroup = 3 };
int ExportBoxGroup(int box);
std::string_view ExportBoxCaption(int box);
// The box's data are valid, so that it may be ticked.
bool ExportBoxEnabled(int box);
// The 12-character titles of the box's columns, in file order (none for the separatrix box).
std::vector<std::string> ExportColumnTitles(int box);

// What the ticked boxes make: nothing, a column file or a separatrix file.
enum : int { ExportNothing = 0, ExportColumnFile = 1, ExportSeparatrixFile = 2 };
int ExportFileKind(const TExportBoxes& ticked);

// The separator of RadioGroup1's item: 1 a comma, 2 a tab, any other a blank.
char ExportSeparator(int item);

// The texts of the files, lines ended by CR LF. A column file: the header of the ticked boxes' titles, then
// one row per unit of the condensed lattice when a condensed box is ticked, else one per row of the shown
// table (TableRows, over every turn of a multi-turn run). A separatrix file: 665 rows of 18 reals.
std::string ColumnFileText(const TExportBoxes& ticked, char separator);
std::string SeparatrixFileText(char separator);

// Write the files through a new file renamed over the old one. Return 0, or the first input/output error (the
// previous file is then left as it was).
int WriteColumnFile(const std::string& path, const TExportBoxes& ticked, char separator);
int WriteSeparatrixFile(const std::string& path, char separator);

}  // namespace latticor
