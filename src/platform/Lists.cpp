// List boxes and combo boxes over Qt's item widgets, their lines kept as the framework's string lists.
#include "platform/Controls.h"

#include <QComboBox>
#include <QListWidget>

#include <algorithm>

#include "platform/ControlKit.h"

namespace latticor {

using namespace detail::kit;

// ---- TListBox ------------------------------------------------------------------------------------------------------

namespace {
// The lines of a list widget, kept sorted when asked.
class ListItems : public TStrings {
public:
    ListItems(QListWidget* w, bool* programmatic) : w_(w), programmatic_(programmatic) {}
    int Count() const override { return w_->count(); }
    std::string Get(int i) const override { CheckListIndex(i, Count() - 1); return FromQ(w_->item(i)->text()); }
    void Put(int i, const std::string& s) override { CheckListIndex(i, Count() - 1); w_->item(i)->setText(ToQ(s)); }
    // In a sorted list the index is still checked but then replaced: the line goes behind those
    // that compare less or equal without regard to case. Inserting "b" into "a", "B", "c" passes
    // "a" and "B" and stops at "c", giving index 2. The scan relies on the lines being in that
    // order already, which SetSorted sees to when it turns sorting on.
    void Insert(int i, const std::string& s) override {
        CheckListIndex(i, Count());
        if (sorted) {
            i = 0;
            QString q = ToQ(s);
            while (i < Count() && QString::compare(w_->item(i)->text(), q, Qt::CaseInsensitive) <= 0) ++i;
        }
        // Changing the lines can move the selection; while the guard is set, the handler connected
        // in TListBox's constructor does not take that for a click.
        ProgrammaticChange g(*programmatic_);
        w_->insertItem(i, ToQ(s));
    }
    void Delete(int i) override {
        CheckListIndex(i, Count() - 1);
        ProgrammaticChange g(*programmatic_);
        // takeItem removes the item from the widget and leaves its deletion to the caller.
        delete w_->takeItem(i);
    }
    void Clear() override {
        ProgrammaticChange g(*programmatic_);
        w_->clear();
    }
    bool sorted = false;

private:
    QListWidget* w_;
    bool* programmatic_;
};

// The flag lives in the widget so that ListItems, the methods of TListBox and the selection
// handler all share the same one.
struct ListWidget : QListWidget {
    bool programmatic = false;
};
}  // namespace

TListBox::TListBox(TComponent* owner, TWinControl* parent) : TWinControl(owner, detail::DefaultParent(owner, parent)) {
    Impl().color = clWindow;
    auto* l = new ListWidget;
    l->setFocusPolicy(Qt::StrongFocus);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setUniformItemSizes(true);
    items_ = std::make_unique<ListItems>(l, &l->programmatic);
    // Reports a click when the selection changes by mouse or keyboard; changes made by code under
    // a ProgrammaticChange stay silent.
    QObject::connect(l, &QListWidget::itemSelectionChanged, [this, l] {
        if (!l->programmatic) SafeCall([this] { TControl::Click(); });
    });
    Access::Attach(*this, l, true, l->viewport());
    ColorChanged();
}

TListBox::~TListBox() = default;

TStrings& TListBox::Items() { return *items_; }

// With multiple selection this is the current row, selected or not; otherwise it is the selected
// row, or -1 when there is none.
int TListBox::ItemIndex() const {
    auto* l = Q<QListWidget>(*this);
    if (multiSelect_) return l->currentRow();
    auto sel = l->selectedItems();
    return sel.isEmpty() ? -1 : l->row(sel.first());
}

void TListBox::SetItemIndex(int i) {
    // The cast holds because the constructor attaches a ListWidget.
    auto* l = static_cast<ListWidget*>(Q<QListWidget>(*this));
    ProgrammaticChange g(l->programmatic);
    // An index out of range is no error but means no item: the whole selection goes, and the
    // current row with it.
    if (i < 0 || i >= l->count()) {
        l->clearSelection();
        l->setCurrentRow(-1);
    } else {
        // With multiple selection only the current row moves and the selected rows stay; otherwise
        // the row becomes the sole selected one.
        l->setCurrentRow(i, multiSelect_ ? QItemSelectionModel::Current : QItemSelectionModel::ClearAndSelect);
    }
}

void TListBox::SetMultiSelect(bool v) {
    multiSelect_ = v;
    Q<QListWidget>(*this)->setSelectionMode(v ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

bool TListBox::Selected(int i) const {
    auto* l = Q<QListWidget>(*this);
    CheckListIndex(i, l->count() - 1);
    return l->item(i)->isSelected();
}

void TListBox::SetSelected(int i, bool v) {
    auto* l = static_cast<ListWidget*>(Q<QListWidget>(*this));
    CheckListIndex(i, l->count() - 1);
    ProgrammaticChange g(l->programmatic);
    if (!multiSelect_ && v) l->clearSelection();
    l->item(i)->setSelected(v);
}

int TListBox::SelCount() const { return int(Q<QListWidget>(*this)->selectedItems().size()); }
bool TListBox::Sorted() const { return static_cast<ListItems*>(items_.get())->sorted; }

// Turning sorting on reorders the existing lines once; turning it off leaves them where they are.
// The lines are put back as new items, so the selection is lost, without a click being reported.
void TListBox::SetSorted(bool v) {
    auto* li = static_cast<ListItems*>(items_.get());
    if (v && !li->sorted) {
        // The widget is the only place the lines are stored, so they are copied out before Clear.
        std::vector<std::string> all = li->ToVector();
        // The same comparison as in Insert, which later relies on this order. Lines differing only
        // in case keep their sequence: "b", "a", "B" becomes "a", "b", "B".
        std::stable_sort(all.begin(), all.end(), [](const std::string& a, const std::string& b) {
            return QString::compare(ToQ(a), ToQ(b), Qt::CaseInsensitive) < 0;
        });
        li->Clear();
        for (auto& s : all) li->Add(s);
    }
    // Set only after the lines are back, so that Insert does not search for a place for lines
    // already in order.
    li->sorted = v;
}

int TListBox::TopIndex() const {
    auto* l = Q<QListWidget>(*this);
    // Looks for the item a little inside the viewport's top left corner; an empty list gives 0.
    QListWidgetItem* it = l->itemAt(2, 2);
    return it ? l->row(it) : 0;
}

void TListBox::SetTopIndex(int i) {
    auto* l = Q<QListWidget>(*this);
    // An index out of range is ignored. Near the end of the list the scroll range may stop before
    // the item reaches the top, so TopIndex can then give a smaller index.
    if (i >= 0 && i < l->count()) l->scrollToItem(l->item(i), QAbstractItemView::PositionAtTop);
}

int TListBox::ItemAtPos(TPoint p) const {
    auto* l = Q<QListWidget>(*this);
    // The point is relative to the whole widget, but itemAt expects viewport coordinates, which
    // start inside the frame. Below the last item there is nothing to find and the result is -1.
    QListWidgetItem* it = l->itemAt(l->viewport()->mapFrom(l, QPoint(p.X, p.Y)));
    return it ? l->row(it) : -1;
}

void TListBox::FontChanged() { SetTextColor(Q<QWidget>(*this), Font().Color()); }
void TListBox::ColorChanged() {
    QPalette pal = Q<QWidget>(*this)->palette();
    // Item views paint their background with the Base colour of the palette.
    pal.setColor(QPalette::Base, ToQColor(Color()));
    Q<QWidget>(*this)->setPalette(pal);
}

// ---- TComboBox -----------------------------------------------------------------------------------------------------

namespace {
struct ComboWidget : QComboBox {
    bool programmatic = false;
};
class ComboItems : public TStrings {
public:
    explicit ComboItems(ComboWidget* w) : w_(w) {}
    int Count() const override { return w_->count(); }
    std::string Get(int i) const override { CheckListIndex(i, Count() - 1); return FromQ(w_->itemText(i)); }
    void Put(int i, const std::string& s) override { CheckListIndex(i, Count() - 1); w_->setItemText(i, ToQ(s)); }
    void Insert(int i, const std::string& s) override {
        CheckListIndex(i, Count());
        ProgrammaticChange g(w_->programmatic);
        w_->insertItem(i, ToQ(s));
        // Qt selects the first item put into an empty combo box that is not editable; this undoes
        // it, so that ItemIndex stays -1 until something is chosen. The guard above covers both
        // index changes.
        if (w_->count() == 1 && !w_->isEditable()) w_->setCurrentIndex(-1);
    }
    void Delete(int i) override {
        CheckListIndex(i, Count() - 1);
        ProgrammaticChange g(w_->programmatic);
        w_->removeItem(i);
    }
    void Clear() override {
        ProgrammaticChange g(w_->programmatic);
        w_->clear();
    }

private:
    ComboWidget* w_;
};
}  // namespace

TComboBox::TComboBox(TComponent* owner, TWinControl* parent) : TWinControl(owner, detail::DefaultParent(owner, parent)) {
    Impl().color = clWindow;
    auto* c = new ComboWidget;
    c->setFocusPolicy(Qt::StrongFocus);
    c->setEditable(true);
    // Otherwise Enter in the edit field would add the typed text to the items.
    c->setInsertPolicy(QComboBox::NoInsert);
    items_ = std::make_unique<ComboItems>(c);
    QObject::connect(c, &QComboBox::currentIndexChanged, [this, c] {
        if (!c->programmatic && OnChange) SafeCall([this] { OnChange(this); });
    });
    // Typing changes the text without choosing an item, so the index signal alone would miss it.
    QObject::connect(c, &QComboBox::editTextChanged, [this, c] {
        if (!c->programmatic && c->isEditable() && OnChange) SafeCall([this] { OnChange(this); });
    });
    Access::Attach(*this, c, true);
}

TComboBox::~TComboBox() = default;
TStrings& TComboBox::Items() { return *items_; }
int TComboBox::ItemIndex() const { return Q<QComboBox>(*this)->currentIndex(); }

void TComboBox::SetItemIndex(int i) {
    auto* c = static_cast<ComboWidget*>(Q<QComboBox>(*this));
    ProgrammaticChange g(c->programmatic);
    // An index past the end selects nothing: with 3 items, 3 becomes -1.
    c->setCurrentIndex(i < c->count() ? i : -1);
}

std::string TComboBox::Text() const { return FromQ(Q<QComboBox>(*this)->currentText()); }

// An editable box takes any text. Otherwise the text must equal an item, case included; findText
// gives -1 for no match, which leaves nothing selected. Neither way calls OnChange.
void TComboBox::SetText(std::string_view t) {
    auto* c = static_cast<ComboWidget*>(Q<QComboBox>(*this));
    ProgrammaticChange g(c->programmatic);
    if (c->isEditable()) c->setEditText(ToQ(t));
    else c->setCurrentIndex(c->findText(ToQ(t)));
}

void TComboBox::SetStyle(TComboBoxStyle s) {
    style_ = s;
    // Any style other than csDropDown leaves a box without an edit field, which also switches
    // SetText to searching the items.
    Q<QComboBox>(*this)->setEditable(s == csDropDown);
}

void TComboBox::FontChanged() { SetTextColor(Q<QWidget>(*this), Font().Color()); }

}  // namespace latticor
