// The text blocks of the analysis dialogs: the time-stamp line, and copying a block to the clipboard or the
// notebook.
#pragma once

#include <string>

#include "core/ClockText.h"
#include "platform/Strings.h"

namespace latticor {

// Replaces the clipboard's text with the lines joined by CR LF.
void CopyBlockToClipboard(const TStringList& lines);
// Appends the lines to the notebook window (its caret follows when it is visible).
void CopyBlockToNotebook(const TStringList& lines);

}  // namespace latticor
