// The text blocks of the analysis dialogs: the time-stamp line, and copying a block to the clipboard or the
// notebook; and the closing-error rows that the ring dialogs show.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/ClockText.h"
#include "platform/Controls.h"
#include "platform/Strings.h"

namespace latticor {

class TFormBuilder;

// Replaces the clipboard's text with the lines joined by CR LF.
void CopyBlockToClipboard(const TStringList& lines);
// Appends the lines to the notebook window (its caret follows when it is visible).
void CopyBlockToNotebook(const TStringList& lines);
// Finds the notebook line that holds the time stamp typed into stampEdit (trimmed in place) above a title ending
// with title, for a block that reads `needed` lines after the stamp's line: j is the stamp line's index. Each
// failure shows its text under "CANNOT LOAD INPUT" and returns false: no stamp, a stamp of the wrong form, a
// stamp found on no line but the last, a stamp found above other titles only, or a block shorter than `needed`
// lines (shortText).
bool FindNotebookBlock(TEdit& stampEdit, std::string_view title, int needed, int& j,
                       const char* shortText = "The notebook block after this time stamp is incomplete.");

// The five rows of a ring's closing errors (offsets in X, Y, Z, horizontal angle, elevation angle) built with
// g inside their group box: a label "Label1".."Label5" and a sunken static text "StaticText1".."StaticText5"
// each, stored through labels and texts.
void AddClosingErrorRows(TFormBuilder& g, const std::array<TLabel**, 5>& labels,
                         const std::array<TStaticText**, 5>& texts);

}  // namespace latticor
