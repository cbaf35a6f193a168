// The launchers of the exchange dialogs and their message list.
#include "exchangeui/ExchangeDialogs.h"

#include <algorithm>

#include "core/NumberText.h"
#include "core/WindowRegistry.h"
#include "exchangeui/LoadMadX.h"
#include "exchangeui/LoadTr3D.h"
#include "exchangeui/WritData.h"
#include "exchangeui/WritMAD8.h"
#include "exchangeui/WritTr3D.h"
#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

// Breaks message lines into items that fit a list box, breaks them again when the dialog changes
// size, hands a dialog over to its next button and registers the dialog launchers by name.
// TMessageLines keeps the unbroken lines and rebuilds the items from them in Fill, which records
// where each line begins so that positions can be carried over as line numbers. The resize handler
// set by LetMessageListGrow sizes the list first and then calls Rewrap, which compares widths.
std::vector<std::string> ListLinesOf(const std::vector<std::string>& lines,
                                     const std::function<bool(std::string_view)>& fits) {
    std::vector<std::string> items;
    for (const std::string& line : lines) {
        if (fits(line)) {
            items.push_back(line);
            continue;
        }
        // Word by word, each with the blank in front of it; a word that does not fit begins the next item.
        std::string current;
        // Searching from at + 1 steps over the blank a word begins with and moves the loop forward
        // each round: "ab cd" gives "ab" and then " cd".
        for (std::size_t at = 0; at < line.size();) {
            const std::size_t blank = line.find(' ', at + 1);
            const std::size_t end = blank == std::string::npos ? line.size() : blank;
            const std::string word = line.substr(at, end - at);
            // An empty current takes its word unmeasured, so an overlong first word is not
            // preceded by an empty item.
            if (!current.empty() && !fits(current + word)) {
                items.push_back(current);
                current = "   " + TrimLeft(word);
            } else {
                current += word;
            }
            at = end;
        }
        // Runs even for an empty line, so each line yields at least one item and no two entries of
        // firstItem_ are equal.
        items.push_back(current);
    }
    return items;
}

void TMessageLines::Show(const std::vector<std::string>& lines) {
    lines_ = lines;
    Fill(0, lines_.empty() ? -1 : 0);
}

void TMessageLines::Add(const std::vector<std::string>& lines) {
    const int first = static_cast<int>(lines_.size());
    lines_.insert(lines_.end(), lines.begin(), lines.end());
    Fill(first, lines.empty() ? -1 : first);
}

void TMessageLines::Rewrap() {
    if (list_->Width() == width_) return;
    const int selected = list_->ItemIndex();
    // Both positions are turned into line numbers before Fill clears firstItem_, since item
    // numbers mean nothing after the new breaking.
    Fill(LineOfItem(list_->TopIndex()), selected < 0 ? -1 : LineOfItem(selected));
}

int TMessageLines::LineOfItem(int k) const {
    const auto after = std::upper_bound(firstItem_.begin(), firstItem_.end(), k);
    return after == firstItem_.begin() ? 0 : static_cast<int>(after - firstItem_.begin()) - 1;
}

void TMessageLines::Fill(int top, int selected) {
    TListBox& list = *list_;
    width_ = list.Width();
    firstItem_.clear();
    TStrings& items = list.Items();
    items.BeginUpdate();
    items.Clear();
    const auto fits = [&list](std::string_view t) { return ShowsWhole(list, t); };
    for (const std::string& line : lines_) {
        firstItem_.push_back(items.Count());
        for (const std::string& item : ListLinesOf({line}, fits)) items.Add(item);
    }
    items.EndUpdate();
    const auto itemOf = [this](int line) {
        return line >= 0 && line < static_cast<int>(firstItem_.size()) ? firstItem_[std::size_t(line)] : -1;
    };
    if (selected >= 0) list.SetItemIndex(itemOf(selected));
    // Set after the selection, so that the requested top line decides the final scroll position.
    if (itemOf(top) >= 0) list.SetTopIndex(itemOf(top));
}

// The rows a list keeps at least when its dialog is made smaller than it was built.
constexpr int MinimumListRows = 4;

// Margins and places are measured here, once, so the list and the controls below must already
// stand where they were built.
void LetMessageListGrow(TForm& dialog, TMessageLines& lines, const std::vector<TControl*>& below) {
    TListBox& list = lines.List();
    const TPoint design = dialog.DesignClientSize();
    const int rightMargin = design.X - (list.Left() + list.Width());
    const int bottomMargin = design.Y - (list.Top() + list.Height());
    struct TPlace {
        TControl* Control;
        int FromBottom, FromRight;
        bool Right;
    };
    std::vector<TPlace> places;
    // In a design 560 wide, a button at 332 lies right of 280 and keeps 228 from the right side,
    // so at width 700 it moves to 472; one at 156 keeps its left.
    for (TControl* c : below)
        places.push_back({c, design.Y - c->Top(), design.X - c->Left(), c->Left() > design.X / 2});
    // A font height may be negative, so its size is used, at least 12, plus 4 for spacing. Height
    // -12 gives rows of 16, and a list 116 high may shrink by 116 - 64 = 52.
    const int rowHeight = std::max(list.Font().Height() < 0 ? -list.Font().Height() : list.Font().Height(), 12) + 4;
    const int shrink = std::max(0, list.Height() - MinimumListRows * rowHeight);
    dialog.SetBorderStyle(bsSizeable);
    dialog.SetBorderIcons(biSystemMenu | biMaximize);
    dialog.SetMinimumClientSize(design.X, design.Y - shrink);
    TListBox* l = &list;
    TMessageLines* shown = &lines;
    // The handler outlives this call: places is copied, while the dialog, list and message lines
    // are only referred to and must exist as long as it can run.
    dialog.OnResize = [&dialog, l, shown, places, rightMargin, bottomMargin](TObject*) {
        const int w = dialog.ClientWidth(), h = dialog.ClientHeight();
        const int width = std::max(w - rightMargin - l->Left(), 1), height = std::max(h - bottomMargin - l->Top(), 1);
        l->SetBounds(l->Left(), l->Top(), width, height);
        shown->Rewrap();
        for (const TPlace& p : places)
            p.Control->SetBounds(p.Right ? w - p.FromRight : p.Control->Left(), h - p.FromBottom, p.Control->Width(),
                                 p.Control->Height());
    };
}

// The other buttons lose their default flag first, leaving one owner for Enter; without answersEsc
// the Esc assignments stay untouched.
void GoOnWith(TForm& dialog, TButton& next, bool answersEsc) {
    for (int k = 0; k < dialog.ComponentCount(); ++k)
        if (auto* b = dynamic_cast<TButton*>(dialog.Components(k)); b && b != &next) {
            b->SetDefault(false);
            if (answersEsc) b->SetCancel(false);
        }
    next.SetDefault(true);
    if (answersEsc) next.SetCancel(true);
    next.SetFocus();
}

void RegisterExchangeDialogs() {
    RegisterLauncher("ExecLoadMADXDlg", [](TComponent* owner) {
        int result = 2, beamItems = 0;
        ExecLoadMADXDlg(owner, result, beamItems);
        SetLauncherSecondResult(beamItems);
        return result;
    });
    RegisterLauncher("ExecMADXDlg", [](TComponent* owner) {
        int modalResult = 0;
        ExecMADXDlg(owner, modalResult);
        return modalResult;
    });
    RegisterLauncher("ExecTrace3DDlg", [](TComponent* owner) {
        int result = 2;
        ExecTrace3DDlg(owner, result);
        SetLauncherSecondResult(0);
        return result;
    });
    RegisterLauncher("ExecTrace3D_Dlg", [](TComponent* owner) {
        int modalResult = 0;
        ExecTrace3D_Dlg(owner, modalResult);
        return modalResult;
    });
    RegisterLauncher("ExecWriteData_Dlg", [](TComponent* owner) {
        int result = 2;
        ExecWriteData_Dlg(owner, result);
        return result;
    });
}

}  // namespace latticor
