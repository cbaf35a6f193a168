// The row work of the edit window's line commands: insert, delete, undelete, paste, the bracket pair around
// lines, global renaming and the clean-up of auxiliary sets on leaving. Moved rows take their kicks and
// misalignments with them. A command that would leave a unit beyond row 5001 is refused and changes nothing.
#pragma once

#include <string_view>

namespace latticor {

// The highest row whose type key is not blank (0 for none); unlike CountUnits it clears nothing.
int LastTypedRow();
// Shows the "NO ACTION" message of a command refused for lack of room.
void ReportNoRoom();

// Inserts k cleared rows at row f; false (nothing changed) when a unit would pass row 5001.
bool InsertRows(int f, int k);
// Removes rows f..l (the rows below move up, the last rows of the table are cleared); with keep the removed
// rows (the last 50 of them) go into the deleted-line memory.
void DeleteRows(int f, int l, bool keep);
// Puts the newest deleted line back at row t; false when a unit would pass row 5001.
bool UndeleteAt(int t);
// Whether pasting k lines at row p, after deleting the selected rows first..last (0, 0: none), keeps every
// unit within row 5001.
bool PasteFits(int p, int k, int first, int last);
// Inserts the PasteLineCount lines of the paste memory at row p (room checked by PasteFits).
void PasteAt(int p);
// Puts an opening line before rows first..last and a closing line with count after them; false when a unit
// would pass row 5001.
bool EncloseRows(int first, int last, int count);
// Renames every unit named present (exactly) to newName and returns how many; the auxiliary sets of the
// series go with it, unless newName has sets of its own.
int RenameUnits(std::string_view present, std::string_view newName);
// Deletes every auxiliary set whose unit name occurs nowhere in the lattice table.
void DropOrphanAuxSets();

}  // namespace latticor
