// Summary boxes under the data tables 3, 5, 7, 10, 28, 33 and 34: the frame, the grid of text lines and the
// painters of each box. target 2 is the data panel, 3 a printed page (the box starting at the top margin).
#pragma once

#include <functional>

#include "core/Tables.h"
#include "platform/Graphics.h"

namespace latticor {

class TCanvas;

// Text rectangles by box column 1..3 and box line 1..16; lines 1 and 2 span the whole box (column 1).
using TSummaryLines = Table<Table<TRect, 1, 16>, 1, 3>;

// The box's frame; on the data panel as tall as its lines (at most 16).
void PaintSummaryFrame(TCanvas& canvas, int target, bool selected, int lines = 16);
// The last line that paint writes into the box; it draws nothing meanwhile.
int SummaryLinesUsed(const std::function<void()>& paint);
// Fills the line rectangles; on the data panel only while the table's end is in view.
void LayoutSummaryBox(TSummaryLines& lines, int target);

// Box painters; the caller has set font, colour and a transparent background.
void PaintRingSummary(TCanvas& canvas, const TSummaryLines& lines);
void PaintMatchedSectionSummary(TCanvas& canvas, const TSummaryLines& lines);
void PaintTransferLineSummary(TCanvas& canvas, const TSummaryLines& lines);
void PaintTrackingSummary(TCanvas& canvas, const TSummaryLines& lines);
void PaintClosedOrbitSummary(TCanvas& canvas, const TSummaryLines& lines);
void PaintEnvelopeSummary(TCanvas& canvas, const TSummaryLines& lines);
void PaintLongSummary(TCanvas& canvas, const TSummaryLines& lines);
void PaintTengEdwardsSummary(TCanvas& canvas, const TSummaryLines& lines);
void PaintSpaceChargeSummary(TCanvas& canvas, const TSummaryLines& lines);

}  // namespace latticor
