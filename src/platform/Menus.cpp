// Menus over Qt actions: each item is an action, an item with subitems also carries a submenu; the main menu's
// root holds the menu bar. The keys of the bar (shortcuts, Alt + a title's letter, F10) are handed to the
// layer's key routing here, so that a shortcut runs the same Click.
#include "platform/Menus.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>

#include <algorithm>
#include <utility>

#include "platform/ControlImpl.h"
#include "platform/QtBridge.h"

namespace latticor {

std::string ShortCutToText(TShortCut s) {
    if (s == scNone) return "";
    std::string t;
    if (s & scCtrl) t += "Ctrl+";
    if (s & scShift) t += "Shift+";
    if (s & scAlt) t += "Alt+";
    WORD k = WORD(s & 0xFF);
    if (k >= VK_F1 && k <= VK_F12) t += "F" + std::to_string(k - VK_F1 + 1);
    else if ((k >= 'A' && k <= 'Z') || (k >= '0' && k <= '9')) t += char(k);
    else switch (k) {
        case VK_RETURN: t += "Enter"; break;
        case VK_ESCAPE: t += "Esc"; break;
        case VK_DELETE: t += "Del"; break;
        case VK_INSERT: t += "Ins"; break;
        case VK_HOME: t += "Home"; break;
        case VK_END: t += "End"; break;
        case VK_PRIOR: t += "PgUp"; break;
        case VK_NEXT: t += "PgDn"; break;
        case VK_LEFT: t += "Left"; break;
        case VK_RIGHT: t += "Right"; break;
        case VK_UP: t += "Up"; break;
        case VK_DOWN: t += "Down"; break;
        default: t += "#" + std::to_string(k); break;
    }
    return t;
}

TMenuItem::TMenuItem(TComponent* owner, std::string caption)
    : TComponent(owner), caption_(std::move(caption)), impl_(std::make_unique<detail::MenuItemImpl>()) {
    detail::EnsureApp();
    impl_->action = new QAction(nullptr);
    impl_->action->setProperty("latticorMenuItem", QVariant::fromValue(quintptr(this)));
    QObject::connect(impl_->action.data(), &QAction::triggered, [this] { SafeCall([this] { Click(); }); });
    UpdateText();
}

TMenuItem::~TMenuItem() {
    for (TMenuItem* child : items_) child->parent_ = nullptr;
    Detach();
    if (impl_->ownsContainer && impl_->container) delete impl_->container.data();
    delete impl_->action.data();
}

void TMenuItem::Detach() {
    if (!parent_) return;
    auto& v = parent_->items_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    if (parent_->impl_->container && impl_->action) parent_->impl_->container->removeAction(impl_->action);
    TMenuItem* from = parent_;
    parent_ = nullptr;
    titleLetter_ = std::string::npos;
    UpdateText();
    from->AssignTitleLetters();
}

namespace {
// The position of the accelerator mark "&" in a caption (a doubled "&&" is a plain "&"), or npos.
std::size_t AccelMark(const std::string& caption) {
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (caption[i + 1] != '&') return i;
        ++i;
    }
    return std::string::npos;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

bool LetterOrDigit(char c) {
    c = Upper(c);
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The letters of a bar's titles: a title with "&" keeps its mark; one without takes, in the bar's order, the
// first letter of its caption that no other title takes, the first letters of its words before the others, so
// that each title opens by a letter of its own ("Options" O, "Output" U). A caption whose letters are all taken
// shares its first one. Gives the position of each title's letter in its caption (npos for a marked title).
std::vector<std::size_t> TitleLetters(const std::vector<std::string>& captions) {
    std::vector<bool> taken(128, false);
    auto letterTaken = [&taken](char ch) { return taken[std::size_t(Upper(ch)) & 127]; };
    for (const std::string& c : captions)
        if (const std::size_t mark = AccelMark(c); mark != std::string::npos) letterTaken(c[mark + 1]) = true;
    std::vector<std::size_t> at(captions.size(), std::string::npos);
    for (std::size_t t = 0; t < captions.size(); ++t) {
        const std::string& c = captions[t];
        if (AccelMark(c) != std::string::npos || c == "-") continue;
        std::vector<std::size_t> candidates;
        for (int pass = 0; pass < 2; ++pass)
            for (std::size_t i = 0; i < c.size(); ++i) {
                const bool wordStart = i == 0 || c[i - 1] == ' ' || c[i - 1] == '_' || c[i - 1] == '-';
                if (LetterOrDigit(c[i]) && wordStart == (pass == 0)) candidates.push_back(i);
            }
        if (candidates.empty()) continue;
        at[t] = candidates.front();
        for (std::size_t i : candidates)
            if (!letterTaken(c[i])) {
                at[t] = i;
                break;
            }
        letterTaken(c[at[t]]) = true;
    }
    return at;
}

// The bar and its menus without the style's own Alt handling: the layer routes Alt + a letter and F10 itself.
// Left to the style, a menu closed with Esc hands the keyboard to the bar, which keeps it (a form often has no
// control with the focus to give it back to), so the form's shortcuts stop; and Alt pressed in an open menu
// closes it, so a second Alt + a shared letter cannot reach the other title.
class MenuKeysStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_MenuBar_AltKeyNavigation) return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

QStyle* MenuStyle() {
    static QStyle* style = [] {
        auto* s = new MenuKeysStyle;
        s->setParent(qApp);
        return s;
    }();
    return style;
}
}  // namespace

bool TMenuItem::OnMenuBar() const {
    return parent_ && !parent_->parent_ && qobject_cast<QMenuBar*>(parent_->impl_->container.data());
}

char TMenuItem::AccelKey() const {
    const std::size_t mark = AccelMark(caption_);
    if (mark != std::string::npos) return Upper(caption_[mark + 1]);
    if (!OnMenuBar() || titleLetter_ >= caption_.size()) return 0;
    return Upper(caption_[titleLetter_]);
}

void TMenuItem::AssignTitleLetters() {
    if (parent_ || !qobject_cast<QMenuBar*>(impl_->container.data())) return;
    std::vector<std::string> captions;
    for (const TMenuItem* i : items_) captions.push_back(i->caption_);
    const std::vector<std::size_t> at = TitleLetters(captions);
    for (std::size_t k = 0; k < items_.size(); ++k) {
        items_[k]->titleLetter_ = at[k];
        items_[k]->UpdateText();
    }
}

void TMenuItem::UpdateText() {
    QAction* a = impl_->action;
    if (!a) return;
    a->setSeparator(IsLine());
    std::string shown = caption_;
    // A menu-bar title without a mark is reached by the letter the bar gave it, so that letter is underlined.
    if (OnMenuBar() && AccelMark(shown) == std::string::npos && titleLetter_ < shown.size())
        shown.insert(titleLetter_, "&");
    QString text = detail::ToQ(shown);
    if (shortCut_ != scNone) text += "\t" + QString::fromStdString(ShortCutToText(shortCut_));
    // A separator with a text would be drawn as a titled section by some styles; a line has none.
    a->setText(IsLine() ? QString() : text);
    a->setEnabled(enabled_);
    a->setVisible(visible_);
    a->setCheckable(checked_);
    a->setChecked(checked_);
}

void TMenuItem::SetCaption(std::string caption) {
    caption_ = std::move(caption);
    UpdateText();
    if (OnMenuBar()) parent_->AssignTitleLetters();
}
void TMenuItem::SetShortCut(TShortCut s) {
    shortCut_ = s;
    UpdateText();
}
void TMenuItem::SetEnabled(bool v) {
    enabled_ = v;
    UpdateText();
}
void TMenuItem::SetVisible(bool v) {
    visible_ = v;
    UpdateText();
}
void TMenuItem::SetChecked(bool v) {
    checked_ = v;
    UpdateText();
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

void TMenuItem::Insert(int index, TMenuItem* item) {
    if (!item || item == this) return;
    item->Detach();
    index = std::clamp(index, 0, Count());
    if (!impl_->container) {
        auto* m = new QMenu;
        m->setStyle(MenuStyle());
        m->setProperty("latticorMenuItem", QVariant::fromValue(quintptr(this)));
        impl_->container = m;
        impl_->action->setMenu(m);
    }
    QAction* before = index < Count() ? items_[std::size_t(index)]->impl_->action.data() : nullptr;
    impl_->container->insertAction(before, item->impl_->action);
    items_.insert(items_.begin() + index, item);
    item->parent_ = this;
    item->UpdateText();
    AssignTitleLetters();
}

void TMenuItem::Remove(TMenuItem* item) {
    if (item && item->parent_ == this) item->Detach();
}

int TMenuItem::MenuIndex() const {
    if (!parent_) return -1;
    auto& v = parent_->items_;
    return int(std::find(v.begin(), v.end(), this) - v.begin());
}

bool TMenuItem::Reachable() const {
    for (const TMenuItem* i = this; i; i = i->parent_)
        if (!i->enabled_ || !i->visible_) return false;
    return true;
}

TMenuItem* TMenuItem::FindShortCut(TShortCut s) {
    if (s == scNone || !enabled_ || !visible_) return nullptr;
    for (TMenuItem* i : items_) {
        if (i->shortCut_ == s && i->enabled_ && i->visible_ && !i->IsLine()) return i;
        if (TMenuItem* f = i->FindShortCut(s)) return f;
    }
    return nullptr;
}

void TMenuItem::Click() {
    if (OnClick) OnClick(this);
}

TMenuItem* TMainMenu::MenuForKey(WORD key, TShiftState shift, const TMenuItem* open) {
    std::vector<TMenuItem*> titles;
    for (int i = 0; i < root_->Count(); ++i) {
        TMenuItem* t = root_->Items(i);
        if (t->Reachable() && !t->IsLine() && t->Count() > 0) titles.push_back(t);
    }
    if (titles.empty()) return nullptr;
    if (key == VK_F10 && shift.Keys().Empty()) return titles.front();
    if (shift.Keys() != TShiftState(ssAlt) || !((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')))
        return nullptr;
    const auto at = std::find(titles.begin(), titles.end(), open);
    const std::size_t start = at == titles.end() ? 0 : std::size_t(at - titles.begin()) + 1;
    for (std::size_t k = 0; k < titles.size(); ++k) {
        TMenuItem* t = titles[(start + k) % titles.size()];
        if (t->AccelKey() == char(key)) return t;
    }
    return nullptr;
}

void TMainMenu::OpenMenu(TMenuItem* title) {
    auto* bar = qobject_cast<QMenuBar*>(root_->Impl().container.data());
    if (!bar || !title || title->ParentItem() != root_.get()) return;
    bar->setActiveAction(title->Impl().action);
    // The menu opens with its first item that can be chosen highlighted, as a Down key there does (which, unlike
    // choosing the item directly, leaves a submenu closed).
    if (auto* menu = qobject_cast<QMenu*>(title->Impl().container.data()); menu && menu->isVisible() &&
                                                                          !menu->activeAction()) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(menu, &down);
    }
}

// ---- The menu bar's keys ---------------------------------------------------------------------------------------

namespace {

using detail::FormOfWidget;
using detail::KeyFromQt;
using detail::ShiftFromQt;

// The title of a form's menu bar whose menu (or submenu) menu is, and that form.
TMenuItem* TitleOfMenu(QMenu* menu, TForm*& form) {
    form = nullptr;
    QVariant v = menu->property("latticorMenuItem");
    auto* title = v.isValid() ? reinterpret_cast<TMenuItem*>(v.value<quintptr>()) : nullptr;
    while (title && title->ParentItem() && title->ParentItem()->ParentItem()) title = title->ParentItem();
    if (!title || !title->ParentItem()) return nullptr;
    auto* bar = qobject_cast<QMenuBar*>(title->ParentItem()->Impl().container.data());
    form = bar ? FormOfWidget(bar->parentWidget()) : nullptr;
    return form && form->Menu() && &form->Menu()->Items() == title->ParentItem() ? title : nullptr;
}

// True when the key opens a menu of the form's menu bar (Alt + a title's letter, F10).
bool MenuKeyOf(QWidget* w, QKeyEvent* ev) {
    TForm* form = nullptr;
    // In an open menu of the bar only Alt with a title's letter is the bar's.
    if (auto* menu = qobject_cast<QMenu*>(w)) {
        if (ShiftFromQt(ev->modifiers()).Keys() != TShiftState(ssAlt)) return false;
        TitleOfMenu(menu, form);
    } else {
        form = FormOfWidget(w);
    }
    WORD key = KeyFromQt(ev->key());
    return form && form->Menu() && key != 0 && form->Menu()->MenuForKey(key, ShiftFromQt(ev->modifiers()));
}

// With the menu of a menu-bar title open, Alt and the letter of another title opens that title's menu; titles
// sharing the letter take turns (the desktop's rule for a letter underlined twice on one bar).
bool SharedMenuLetter(QMenu* menu, QKeyEvent* ev) {
    if (ShiftFromQt(ev->modifiers()).Keys() != TShiftState(ssAlt)) return false;
    TForm* form = nullptr;
    TMenuItem* open = TitleOfMenu(menu, form);
    if (!open) return false;
    TMenuItem* next = form->Menu()->MenuForKey(KeyFromQt(ev->key()), ShiftFromQt(ev->modifiers()), open);
    if (!next || next == open) return false;
    SafeCall([&] { form->Menu()->OpenMenu(next); });
    return true;
}

bool& ByShortCut() {
    static bool running = false;
    return running;
}

bool ShortCutKey(TForm& form, WORD key, TShiftState shift) {
    TMenuItem* item = form.Menu()->Items().FindShortCut(ShortCut(key, shift));
    if (!item) return false;
    struct Running {
        bool kept = std::exchange(ByShortCut(), true);
        ~Running() { ByShortCut() = kept; }
    } running;
    SafeCall([&] { item->Click(); });
    return true;
}

bool TitleKey(TForm& form, WORD key, TShiftState shift) {
    TMenuItem* title = form.Menu()->MenuForKey(key, shift);
    if (!title) return false;
    SafeCall([&] { form.Menu()->OpenMenu(title); });
    return true;
}

void InstallMenuKeys() {
    static const bool installed = [] {
        detail::SetShortcutOverrideHook(MenuKeyOf);
        detail::SetMenuHooks({SharedMenuLetter, ShortCutKey, TitleKey,
                              [](TMainMenu& m) -> QWidget* { return m.Items().Impl().container.data(); }});
        return true;
    }();
    (void)installed;
}

}  // namespace

bool RunningByShortCut() { return ByShortCut(); }

TMainMenu::TMainMenu(TComponent* owner) : TComponent(owner), root_(std::make_unique<TMenuItem>(nullptr)) {
    InstallMenuKeys();
    auto* bar = new QMenuBar;
    bar->setNativeMenuBar(false);
    bar->setStyle(MenuStyle());
    root_->Impl().container = bar;
}

TMainMenu::~TMainMenu() {
    auto* f = dynamic_cast<TForm*>(Owner());
    if (f && f->Menu() == this) f->SetMenu(nullptr);
}

TMenuItem* TMainMenu::AddMenu(std::string caption) {
    auto* m = new TMenuItem(Owner() ? Owner() : this, std::move(caption));
    root_->Add(m);
    return m;
}

TMenuItem* TMainMenu::AddItem(TMenuItem* menu, std::string caption, TNotifyEvent onClick, TShortCut shortCut) {
    auto* i = new TMenuItem(menu->Owner() ? menu->Owner() : menu, std::move(caption));
    i->OnClick = std::move(onClick);
    i->SetShortCut(shortCut);
    menu->Add(i);
    return i;
}

}  // namespace latticor
