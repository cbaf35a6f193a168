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
// The lines of the notebook block of the stamp typed into stampEdit, which is trimmed in place, and of title, for
// a reader that reads up to line `last` of the block (block[0] its stamp line, the block ending where the next one
// begins: FindStampedBlockLines). A stamp that is missing, of the wrong form or not found, a stamp found above
// other titles only, or a block cut short (shortText, when given, in place of its message), shows its message
// under caption and gives false.
bool LoadNotebookBlock(TEdit& stampEdit, std::string_view title, std::size_t last, std::vector<std::string>& block,
                       const char* shortText = nullptr, const char* caption = "CANNOT LOAD INPUT");
// Reads count values from the notebook's block of the stamp in stampEdit (whose text is trimmed) and of title
// (ReloadFromStamp); on failure shows the message under "CANNOT LOAD INPUT" and returns false, with only the
// stamp field changed.
bool LoadNotebookValues(TEdit& stampEdit, std::string_view title, int count, std::vector<std::string>& values);
// Puts a value loaded from the notebook into its field: a number longer than the field's limit (a notebook edited
// by hand) in a form that fits it (fewer decimals or an exponent), never its first characters as the field would
// cut it; the number read stays whole behind that form (TEdit::ShowValue).
void SetLoadedText(TEdit& field, const std::string& value);

}  // namespace latticor
