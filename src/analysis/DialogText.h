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
// Appends the lines to the notebook (its window's caret follows when it is visible).
void CopyBlockToNotebook(const TStringList& lines);

// The five rows of a ring's closing errors (offsets in X, Y, Z, horizontal angle, elevation angle) built with
// g inside their group box: a label "Label1".."Label5" and a sunken static text "StaticText1".."StaticText5"
// each, stored through labels and texts.
void AddClosingErrorRows(TFormBuilder& g, const std::array<TLabel**, 5>& labels,
                         const std::array<TStaticText**, 5>& texts);

}  // namespace latticor
