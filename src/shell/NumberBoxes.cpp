// Numbers fitted to the output boxes that show them.
#include "shell/NumberBoxes.h"

#include "core/NumberText.h"

namespace latticor {

std::string NumberFor(const TControl& box, double x, std::string_view text, std::string_view before,
                      std::string_view after) {
    const auto whole = [&](std::string_view number) {
        std::string t(before);
        t += number;
        t += after;
        return t;
    };
    return whole(FitNumber(x, text, [&](std::string_view number) { return ShowsWhole(box, whole(number)); }));
}

void ShowNumber(TEdit* box, double x, std::string_view text, std::string_view before, std::string_view after) {
    // A bare number keeps x whole behind its text, as every field showing a value does.
    if (before.empty() && after.empty()) box->ShowValue(x, NumberFor(*box, x, text));
    else box->SetText(NumberFor(*box, x, text, before, after));
}

void ShowNumber(TStaticText* box, double x, std::string_view text, std::string_view before, std::string_view after) {
    box->SetCaption(NumberFor(*box, x, text, before, after));
}

void ShowNumber(TLabel* box, double x, std::string_view text, std::string_view before, std::string_view after) {
    box->SetCaption(NumberFor(*box, x, text, before, after));
}

void ShowNumberInCell(TStringGrid* grid, int col, int row, double x, std::string_view text) {
    grid->SetCell(col, row, FitNumber(x, text, [&](std::string_view s) { return CellShowsWhole(*grid, col, s); }));
}

}  // namespace latticor
