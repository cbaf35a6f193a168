// Push buttons, check boxes and radio buttons over Qt's, and radio groups built from their items.
#include "platform/Controls.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

#include "platform/ControlKit.h"

namespace latticor {

using namespace detail::kit;

// ---- TButton -------------------------------------------------------------------------------------------------------

TButton::TButton(TComponent* owner, TWinControl* parent) : TWinControl(owner, detail::DefaultParent(owner, parent)) {
    auto* b = new QPushButton;
    // Qt turns autoDefault on for push buttons inside a QDialog; with it off, answersDialogKey
    // below decides what Enter does.
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::StrongFocus);
    QObject::connect(b, &QPushButton::clicked, [this] { SafeCall([this] { Click(); }); });
    Access::Attach(*this, b, true);
    // Enter presses the default button, or this one while it has the focus; Esc presses the cancel button.
    Impl().answersDialogKey = [this](WORD key, bool focused) {
        return key == VK_RETURN ? focused || Default() : key == VK_ESCAPE && Cancel();
    };
}

void TButton::Click() {
    // The form gets its modal result before TControl::Click runs, so whatever that starts already
    // finds it set and may still set another.
    if (TForm* f = ParentForm()) f->SetModalResult(modalResult_);
    TControl::Click();
}

void TButton::SetDefault(bool v) {
    default_ = v;
    Q<QPushButton>(*this)->setDefault(v);
}

void TButton::CaptionChanged() {
    // A caption in the "Symbol" font shows its Greek letters.
    detail::SetButtonText(*Q<QPushButton>(*this),
                          Font().Name() == "Symbol" ? DisplayText(Caption(), Font()) : ToQ(Caption()));
}
void TButton::FontChanged() {
    SetTextColor(Q<QWidget>(*this), Font().Color());
    // The displayed caption depends on the font name, so a change to or from "Symbol" has to set
    // the text again.
    CaptionChanged();
}

// ---- TCheckBox, TRadioButton ---------------------------------------------------------------------------------------

TCheckBox::TCheckBox(TComponent* owner, TWinControl* parent) : TWinControl(owner, detail::DefaultParent(owner, parent)) {
    Impl().parentColor = true;
    auto* b = new QCheckBox;
    b->setFocusPolicy(Qt::StrongFocus);
    // toggled rather than clicked: a change made by SetChecked also counts as a click, while
    // setting the state the box already has emits nothing.
    QObject::connect(b, &QCheckBox::toggled, [this] { SafeCall([this] { TControl::Click(); }); });
    Access::Attach(*this, b, true);
    ColorChanged();
}
bool TCheckBox::Checked() const { return Q<QCheckBox>(*this)->isChecked(); }
void TCheckBox::SetChecked(bool v) { Q<QCheckBox>(*this)->setChecked(v); }
void TCheckBox::CaptionChanged() { Q<QCheckBox>(*this)->setText(ToQ(Caption())); }
void TCheckBox::FontChanged() { SetTextColor(Q<QWidget>(*this), Font().Color()); }
void TCheckBox::ColorChanged() { SetBackground(Q<QWidget>(*this), Color()); }

TRadioButton::TRadioButton(TComponent* owner, TWinControl* parent)
    : TWinControl(owner, detail::DefaultParent(owner, parent)) {
    Impl().parentColor = true;
    auto* b = new QRadioButton;
    b->setFocusPolicy(Qt::StrongFocus);
    QObject::connect(b, &QRadioButton::toggled, [this](bool on) {
        // Choosing one button of a set switches another one off, and both emit toggled; only the
        // one switched on counts as a click.
        if (on) SafeCall([this] { TControl::Click(); });
    });
    Access::Attach(*this, b, true);
    ColorChanged();
}
bool TRadioButton::Checked() const { return Q<QRadioButton>(*this)->isChecked(); }
void TRadioButton::SetChecked(bool v) {
    auto* b = Q<QRadioButton>(*this);
    if (v) {
        b->setChecked(true);
    } else if (b->isChecked()) {
        // Qt does not let the checked button of an exclusive set be unchecked, so exclusiveness is
        // lifted for this one call.
        b->setAutoExclusive(false);
        b->setChecked(false);
        b->setAutoExclusive(true);
    }
}
void TRadioButton::CaptionChanged() { Q<QRadioButton>(*this)->setText(ToQ(Caption())); }
void TRadioButton::FontChanged() { SetTextColor(Q<QWidget>(*this), Font().Color()); }
void TRadioButton::ColorChanged() { SetBackground(Q<QWidget>(*this), Color()); }

// ---- TRadioGroup ---------------------------------------------------------------------------------------------------

TRadioGroup::TRadioGroup(TComponent* owner, TWinControl* parent)
    : TWinControl(owner, detail::DefaultParent(owner, parent)), items_(std::make_unique<TStringList>()) {
    Impl().parentColor = true;
    auto* w = new CustomWidget;
    w->setFocusPolicy(Qt::NoFocus);
    w->paint = [this, w](QPainter& p) { DrawGroupFrame(p, *this, w); };
    w->resized = [this] { Arrange(); };
    Access::Attach(*this, w, false);
    items_->OnChange = [this] { Rebuild(); };
}

// The handler captures this, so it is removed before the members go.
TRadioGroup::~TRadioGroup() { items_->OnChange = nullptr; }

TStrings& TRadioGroup::Items() { return *items_; }

TRadioButton* TRadioGroup::Buttons(int i) const {
    return i >= 0 && i < int(buttons_.size()) ? buttons_[std::size_t(i)] : nullptr;
}

// Builds all buttons anew from the items. Each handler keeps its index by value, which stays right
// because a change of the list comes back here. The selection is kept by position, not by text:
// index 2 with only two items left becomes -1.
void TRadioGroup::Rebuild() {
    for (TRadioButton* b : buttons_) delete b;
    buttons_.clear();
    for (int i = 0; i < items_->Count(); ++i) {
        auto* b = new TRadioButton(this, this);
        b->SetCaption(items_->Get(i));
        b->OnClick = [this, i](TObject*) { ButtonClicked(i); };
        buttons_.push_back(b);
    }
    if (itemIndex_ >= int(buttons_.size())) itemIndex_ = -1;
    if (itemIndex_ >= 0) {
        // Restoring the check mark is not a choice, so ButtonClicked has to ignore it.
        updating_ = true;
        buttons_[std::size_t(itemIndex_)]->SetChecked(true);
        updating_ = false;
    }
    Arrange();
}

void TRadioGroup::Arrange() {
    int n = int(buttons_.size());
    if (n == 0) return;
    QFontMetrics fm(ToQFont(Font()));
    int top = fm.height(), cols = std::max(1, columns_);
    // Rounded up, and columns fill from top to bottom: 5 buttons in 2 columns give 3 rows, so
    // button 4 lands in column 1, row 1.
    int rows = (n + cols - 1) / cols;
    int h = std::max(1, (ClientHeight() - top - 4) / rows);
    int colW = std::max(1, (ClientWidth() - 10) / cols);
    for (int i = 0; i < n; ++i) {
        int c = i / rows, r = i % rows;
        buttons_[std::size_t(i)]->SetBounds(8 + c * colW, top + r * h, colW - 4, std::min(h, fm.height() + 6));
    }
}

void TRadioGroup::SetBounds(int left, int top, int width, int height) {
    TWinControl::SetBounds(left, top, width, height);
    Arrange();
}

void TRadioGroup::SetColumns(int c) { columns_ = std::max(1, c); Arrange(); }

void TRadioGroup::ButtonClicked(int i) {
    if (updating_) return;
    // Stored before the click runs, so that a handler reading the index gets the new one.
    itemIndex_ = i;
    TControl::Click();
}

void TRadioGroup::SetItemIndex(int i) {
    if (i < -1) i = -1;
    // Too large an index selects the last button: 7 with three buttons becomes 2, and without
    // buttons it becomes -1.
    if (i >= int(buttons_.size())) i = int(buttons_.size()) - 1;
    if (i == itemIndex_) return;
    if (itemIndex_ >= 0) {
        // Unchecking the old button is needed when going to -1, where no other button would push
        // it out.
        updating_ = true;
        buttons_[std::size_t(itemIndex_)]->SetChecked(false);
        updating_ = false;
    }
    itemIndex_ = i;
    // Done without updating_, so selecting a button from code runs ButtonClicked and with it the
    // click; going to -1 runs none.
    if (i >= 0) buttons_[std::size_t(i)]->SetChecked(true);
}

void TRadioGroup::CaptionChanged() { Invalidate(); }
// Row heights and the space above the first row come from the font's height.
void TRadioGroup::FontChanged() { Arrange(); }
void TRadioGroup::ColorChanged() { Invalidate(); }

}  // namespace latticor
