// Main menus and menu items: captions with "&" accelerators, shortcuts, enabled, visible and checked states,
// separators and submenus.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Forms.h"

namespace latticor {

// A shortcut: a virtual-key code with scShift, scCtrl and scAlt.
using TShortCut = unsigned;
enum : TShortCut { scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000, scNone = 0 };
constexpr TShortCut ShortCut(WORD key, TShiftState shift) {
    return TShortCut(key) | (shift.Contains(ssShift) ? scShift : 0u) | (shift.Contains(ssCtrl) ? scCtrl : 0u) |
           (shift.Contains(ssAlt) ? scAlt : 0u);
}
// "Ctrl+O", "F3", ...
std::string ShortCutToText(TShortCut s);
// True while a menu item runs because its shortcut key was pressed, false when it was chosen in its menu.
bool RunningByShortCut();

namespace detail {
struct MenuItemImpl;
}

class TMenuItem : public TComponent {
public:
    // A caption "-" makes a separator.
    explicit TMenuItem(TComponent* owner, std::string caption = "");
    ~TMenuItem() override;

    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string caption);
    TShortCut GetShortCut() const { return shortCut_; }
    void SetShortCut(TShortCut s);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v);
    bool Visible() const { return visible_; }
    void SetVisible(bool v);
    bool Checked() const { return checked_; }
    void SetChecked(bool v);
    bool IsLine() const { return caption_ == "-"; }

    // Submenu items.
    void Add(TMenuItem* item);
    void Insert(int index, TMenuItem* item);
    // Takes the item out of the submenu (it stays owned by its owner).
    void Remove(TMenuItem* item);
    int Count() const { return int(items_.size()); }
    TMenuItem* Items(int index) const { return items_.at(std::size_t(index)); }
    TMenuItem* ParentItem() const { return parent_; }
    int MenuIndex() const;
    // Enabled and visible, and so are all the items above it.
    bool Reachable() const;
    // The item whose shortcut this is, among the reachable items below this one.
    TMenuItem* FindShortCut(TShortCut s);
    // The upper-case letter or digit that chooses the item from the keyboard: the one after "&" in the caption;
    // for a menu-bar title without "&", the first letter of its caption that no other title of the bar takes,
    // the first letters of its words before the others (shown underlined). 0 for none.
    char AccelKey() const;
    // True for a title of a main menu's bar.
    bool OnMenuBar() const;

    TNotifyEvent OnClick;
    // Runs OnClick (what choosing the item does).
    virtual void Click();

    detail::MenuItemImpl& Impl() const { return *impl_; }

private:
    friend class TMainMenu;
    void Detach();
    void UpdateText();
    // On a bar's root: gives each title without "&" its letter and shows it underlined.
    void AssignTitleLetters();
    std::string caption_;
    TShortCut shortCut_ = scNone;
    bool enabled_ = true, visible_ = true, checked_ = false;
    TMenuItem* parent_ = nullptr;
    std::size_t titleLetter_ = std::string::npos;  // a bar title's letter without "&": its place in the caption
    std::vector<TMenuItem*> items_;
    std::unique_ptr<detail::MenuItemImpl> impl_;
};

// The menu bar of a form: its Items() are the bar's menus. Give it to the form with TForm::SetMenu.
// From the keyboard, Alt with a title's letter opens its menu (the first such title when several share the
// letter; the bar gives titles without "&" letters of their own) and F10 opens the first one; inside an open menu
// the arrow keys move (left and right to the neighbouring menus), Enter chooses the item and Esc closes.
class TMainMenu : public TComponent {
public:
    explicit TMainMenu(TComponent* owner);
    ~TMainMenu() override;
    TMenuItem& Items() { return *root_; }
    // The title whose menu the key opens (Alt + its letter, or F10), or nullptr when the key is not the bar's.
    // Titles sharing a letter take turns: with the menu of one of them open (open), the key opens the next.
    TMenuItem* MenuForKey(WORD key, TShiftState shift, const TMenuItem* open = nullptr);
    // Opens the menu of a title of this bar, its first item highlighted.
    void OpenMenu(TMenuItem* title);
    // Convenience: adds a menu to the bar, or an item to a menu, and returns it.
    TMenuItem* AddMenu(std::string caption);
    static TMenuItem* AddItem(TMenuItem* menu, std::string caption, TNotifyEvent onClick = {},
                              TShortCut shortCut = scNone);

private:
    std::unique_ptr<TMenuItem> root_;
};

}  // namespace latticor
