// A check for windows with a menu bar: every shortcut a menu item shows runs that item, wherever the focus sits
// in the window (on the window itself, on each control that takes the focus), through the key events a user's
// key makes. The items' handlers are replaced by recorders while the check runs, so nothing else happens.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Menus.h"
#include "platform/Testing.h"

namespace latticor::testing {

namespace detail_shortcuts {

inline void CollectItems(TMenuItem& item, std::vector<TMenuItem*>& out) {
    for (int k = 0; k < item.Count(); ++k) {
        TMenuItem* i = item.Items(k);
        if (i->GetShortCut() != scNone && !i->IsLine()) out.push_back(i);
        CollectItems(*i, out);
    }
}

inline void CollectFocusable(TWinControl& w, std::vector<TWinControl*>& out) {
    for (int k = 0; k < w.ControlCount(); ++k)
        if (auto* c = dynamic_cast<TWinControl*>(w.Controls(k))) {
            if (c->CanFocus()) out.push_back(c);
            CollectFocusable(*c, out);
        }
}

}  // namespace detail_shortcuts

// Presses each shortcut of the window's menu with the focus on the window and on each control that takes it;
// returns the number of shortcuts checked. Items that are disabled or hidden at the moment are left out (their
// shortcut rightly does nothing), and so are the shortcuts in skip.
inline int CheckEveryMenuShortcut(TForm& window, const std::vector<TShortCut>& skip = {}) {
    if (!window.Menu()) return 0;
    std::vector<TMenuItem*> items;
    detail_shortcuts::CollectItems(window.Menu()->Items(), items);
    std::vector<TWinControl*> places{nullptr};
    detail_shortcuts::CollectFocusable(window, places);
    int checked = 0;
    for (TMenuItem* item : items) {
        if (!item->Reachable() || std::find(skip.begin(), skip.end(), item->GetShortCut()) != skip.end()) continue;
        TNotifyEvent kept = item->OnClick;
        int runs = 0;
        item->OnClick = [&runs](TObject*) { ++runs; };
        const TShortCut s = item->GetShortCut();
        TShiftState shift;
        if (s & scShift) shift = shift | ssShift;
        if (s & scCtrl) shift = shift | ssCtrl;
        if (s & scAlt) shift = shift | ssAlt;
        for (TWinControl* place : places) {
            if (place) place->SetFocus();
            else window.SetActiveControl(nullptr);
            runs = 0;
            PressKey(window, WORD(s & 0xFF), shift);
            EXPECT_EQ(runs, 1) << window.Caption() << ": " << ShortCutToText(s) << " for \"" << item->Caption()
                               << "\" with the focus on " << (place ? place->Name() : std::string("the window"));
        }
        item->OnClick = kept;
        ++checked;
    }
    return checked;
}

}  // namespace latticor::testing
