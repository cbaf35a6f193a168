// Text blocks of the dialogs on the clipboard and in the notebook: copying a block there and reading the
// notebook's lines back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Controls.h"
#include "platform/Strings.h"

namespace latticor {

// The block's lines as plain text (each line ended by CR LF) in place of the clipboard's contents.
void CopyBlockToClipboard(const TStrings& block);
// The block appended to the notebook's lines (the window's caret follows when it is visible).
void CopyBlockToNotebook(const TStrings& block);
// The notebook's lines as the window (or, without it, the lattice's notebook text) holds them.
std::vector<std::string> NotebookText();
// The notebook's lines and the line (0-based) of the stamp typed into stampEdit, which is trimmed in place, above
// a title ending with title, for a block that reads up to `needed` lines below the stamp's line. A stamp that is
// missing, of the wrong form or not found, a stamp found above other titles only, or a block cut short, shows its
// message under "CANNOT LOAD INPUT" and gives false.
bool FindNotebookStamp(TEdit& stampEdit, std::string_view title, std::size_t needed, std::vector<std::string>& lines,
                       std::size_t& line);

}  // namespace latticor
