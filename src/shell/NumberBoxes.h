// The output boxes of dialogs and aids: a number is shown in the form that its box shows whole, with fewer
// decimals or an exponent where the form it is given does not fit, never cut by the box.
#pragma once

#include <string>
#include <string_view>

#include "platform/Controls.h"
#include "platform/Grids.h"

namespace latticor {

// before + text + after where the box shows it whole, else with x (of which text is a form) as FitNumber gives it
// for the room the box leaves.
std::string NumberFor(const TControl& box, double x, std::string_view text, std::string_view before = {},
                      std::string_view after = {});
// Puts that text into the box.
void ShowNumber(TEdit* box, double x, std::string_view text, std::string_view before = {}, std::string_view after = {});
void ShowNumber(TStaticText* box, double x, std::string_view text, std::string_view before = {},
                std::string_view after = {});
void ShowNumber(TLabel* box, double x, std::string_view text, std::string_view before = {}, std::string_view after = {});
// The same for a cell of a grid.
void ShowNumberInCell(TStringGrid* grid, int col, int row, double x, std::string_view text);

}  // namespace latticor
