// Whether a control shows a text whole: the room its kind leaves for a text, measured in the control's font.
#include "platform/Controls.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>

#include "platform/ControlKit.h"
#include "platform/Grids.h"

namespace latticor {

using namespace detail::kit;

namespace {

// The width a line edit draws its text in: its contents less the text margins and the two pixels that the line
// edit keeps on each side, and the cursor's pixel.
int EditTextRoom(const QLineEdit& e) {
    QStyleOptionFrame option;
    option.initFrom(&e);
    option.lineWidth = e.hasFrame() ? e.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &e) : 0;
    const QRect contents = e.style()->subElementRect(QStyle::SE_LineEditContents, &option, &e);
    const QMargins margins = e.textMargins();
    return contents.width() - margins.left() - margins.right() - 2 * 2 - 1;
}

// The width a list box draws an item's text in, with its vertical scroll bar shown (a list that grows shows
// it): inside its frame and the scroll bar, less the item's margin on each side.
int ListTextRoom(const QListWidget& l) {
    const int margin = l.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &l) + 1;
    const int bar = l.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &l);
    return l.width() - 2 * l.frameWidth() - bar - 2 * margin;
}

// The width a check box or radio button draws its caption in: beside its indicator and the spacing after it.
int ButtonTextRoom(const QAbstractButton& b, QStyle::SubElement contents) {
    QStyleOptionButton option;
    option.initFrom(&b);
    return b.style()->subElementRect(contents, &option, &b).width();
}

}  // namespace

bool ShowsWhole(const TControl& control, std::string_view text) {
    const QFontMetrics metrics(ToQFont(control.Font()));
    const QString shown = DisplayText(text, control.Font());
    if (const auto* edit = dynamic_cast<const TEdit*>(&control))
        return metrics.horizontalAdvance(shown) <= EditTextRoom(*Q<QLineEdit>(*edit));
    if (const auto* list = dynamic_cast<const TListBox*>(&control))
        return metrics.horizontalAdvance(shown) <= ListTextRoom(*Q<QListWidget>(*list));
    if (const auto* box = dynamic_cast<const TCheckBox*>(&control))
        return metrics.horizontalAdvance(shown) <= ButtonTextRoom(*Q<QCheckBox>(*box), QStyle::SE_CheckBoxContents);
    if (const auto* radio = dynamic_cast<const TRadioButton*>(&control))
        return metrics.horizontalAdvance(shown) <=
               ButtonTextRoom(*Q<QRadioButton>(*radio), QStyle::SE_RadioButtonContents);
    if (const auto* label = dynamic_cast<const TLabel*>(&control)) {
        if (label->AutoSize() && !label->WordWrap()) return true;
        if (!label->WordWrap()) return metrics.horizontalAdvance(shown) <= label->Width();
        // A wrapped label breaks at blanks: no word may be wider than the label, nor its lines taller.
        const QRect lines = metrics.boundingRect(QRect(0, 0, label->Width(), 100000), Qt::TextWordWrap, shown);
        return lines.width() <= label->Width() && lines.height() <= label->Height();
    }
    if (const auto* box = dynamic_cast<const TStaticText*>(&control)) {
        if (box->AutoSize()) return true;
        const int frame = box->BorderStyle() == sbsNone ? 0 : 2;
        return metrics.horizontalAdvance(shown) <= box->Width() - frame;
    }
    return metrics.horizontalAdvance(shown) <= control.Width();
}

bool CellShowsWhole(const TStringGrid& grid, int col, std::string_view text) {
    const auto* table = Q<QTableWidget>(grid);
    // A cell keeps the focus frame's margin and a pixel on each side of its text.
    const int margin = table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
    const QFontMetrics metrics(ToQFont(grid.Font()));
    return metrics.horizontalAdvance(DisplayText(text, grid.Font())) <= grid.ColWidth(col) - 2 * margin;
}

}  // namespace latticor
