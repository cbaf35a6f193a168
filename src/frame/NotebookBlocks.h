// Text blocks of the dialogs on the clipboard and in the notebook: copying a block there and reading the
// notebook's lines back.
#pragma once

#include <string>
#include <vector>

#include "platform/Strings.h"

namespace latticor {

// The block's lines as plain text (each line ended by CR LF) in place of the clipboard's contents.
void CopyBlockToClipboard(const TStrings& block);
// The block appended to the notebook's lines (the window's caret follows when it is visible).
void CopyBlockToNotebook(const TStrings& block);
// The notebook's lines as the window (or, without it, the lattice's notebook text) holds them.
std::vector<std::string> NotebookText();

}  // namespace latticor
