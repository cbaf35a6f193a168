// The standard controls over Qt widgets: custom-drawn panels, paint boxes, bevels, labels, static texts, group
// frames, images and spinners, and Qt's buttons, edits, check boxes, lists, scroll bars and text editors.
#include "platform/Controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

#include "platform/QtBridge.h"

namespace latticor {

using detail::Access;
using detail::CustomWidget;
using detail::DisplayText;
using detail::EffectiveColor;
using detail::FromQ;
using detail::ToQ;
using detail::ToQColor;
using detail::ToQFont;
using detail::WithoutAccel;

namespace {

// Draws width nested rings inside r, lit from the top left when raised and from the bottom right
// when lowered. QRect's right() and bottom() are the last column and row inside the rectangle, so
// nothing is painted outside r. The bottom and right lines come last and therefore own the
// top-right and bottom-left corners.
void DrawFrame(QPainter& p, QRect r, bool raised, int width) {
    QColor hi = ToQColor(clBtnHighlight), sh = ToQColor(clBtnShadow);
    QColor tl = raised ? hi : sh, br = raised ? sh : hi;
    for (int k = 0; k < width; ++k) {
        QRect q = r.adjusted(k, k, -k, -k);
        p.fillRect(QRect(q.left(), q.top(), q.width(), 1), tl);
        p.fillRect(QRect(q.left(), q.top(), 1, q.height()), tl);
        p.fillRect(QRect(q.left(), q.bottom(), q.width(), 1), br);
        p.fillRect(QRect(q.right(), q.top(), 1, q.height()), br);
    }
}

// Gives the horizontal part of the alignment and nothing else; the callers add the vertical part
// and the text flags. A value other than centre or right falls back to left.
Qt::Alignment ToAlign(TAlignment a) {
    return a == taCenter ? Qt::AlignHCenter : a == taRightJustify ? Qt::AlignRight : Qt::AlignLeft;
}

// Index i of a list control's lines must lie in 0..limit.
void CheckListIndex(int i, int limit) {
    // The limit is inclusive: reading, changing or deleting a line passes the count less one,
    // inserting passes the count, since a line may go after the last one. On an empty list the
    // first form has the limit -1 and rejects any index.
    if (i < 0 || i > limit) throw std::out_of_range("List index out of bounds (" + std::to_string(i) + ")");
}

// Marks a list widget's changes as made by code while it lives, so that its signals run no event handler.
class ProgrammaticChange {
public:
    explicit ProgrammaticChange(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
    // Puts back the value found at the start, not false, so that when two guards are nested the
    // end of the inner one does not let signals through while the outer one still lives.
    ~ProgrammaticChange() { flag_ = old_; }
    // A copy would restore the flag a second time, at the end of its own life, so copying is ruled
    // out.
    ProgrammaticChange(const ProgrammaticChange&) = delete;
    ProgrammaticChange& operator=(const ProgrammaticChange&) = delete;

private:
    bool& flag_;
    bool old_;
};

// The Window role is what Qt fills the widget with once autoFillBackground is on; the Button role
// covers the parts a style draws in the button colour. The palette is copied, changed and set
// again, so its other roles keep their colours.
void SetBackground(QWidget* w, TColor c) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, ToQColor(c));
    pal.setColor(QPalette::Button, ToQColor(c));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

// Qt's widgets take their text colour from different roles: check boxes and radio buttons from
// WindowText, edits and lists from Text, push buttons from ButtonText. Setting the three together
// lets one function serve them.
void SetTextColor(QWidget* w, TColor c) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, ToQColor(c));
    pal.setColor(QPalette::Text, ToQColor(c));
    pal.setColor(QPalette::ButtonText, ToQColor(c));
    w->setPalette(pal);
}

// The cast is not checked at run time: W must be the class the control's constructor attached or
// one of its bases. The pointer behind it is a QPointer, so the result is null once the Qt widget
// has been destroyed.
template <class W>
W* Q(const TControl& c) {
    return static_cast<W*>(Access::Widget(c));
}

// A group frame with its caption, as group boxes and radio groups draw it.
void DrawGroupFrame(QPainter& p, const TControl& c, QWidget* w) {
    if (!c.ParentColor() || true) p.fillRect(w->rect(), ToQColor(EffectiveColor(c)));
    QFont f = ToQFont(c.Font());
    QFontMetrics fm(f);
    // Half the text height, so that the frame's top line meets the caption at its middle.
    int top = fm.height() / 2;
    QRect r = w->rect().adjusted(0, top, -1, -1);
    p.setPen(ToQColor(clBtnShadow));
    p.drawRect(r);
    p.setPen(ToQColor(clBtnHighlight));
    // The same rectangle one pixel further right and down in the highlight colour gives the line
    // its etched look.
    p.drawRect(r.adjusted(1, 1, 1, 1));
    if (!c.Caption().empty()) {
        QString t = WithoutAccel(ToQ(c.Caption()));
        int tw = fm.horizontalAdvance(t);
        // Wipes the frame line behind the caption, so this must come after the frame and before
        // the text. The strip starts at x = 8 and is 4 pixels wider than the text, which starts at
        // x = 10, leaving 2 pixels clear on either side.
        p.fillRect(QRect(8, 0, tw + 4, fm.height()), ToQColor(EffectiveColor(c)));
        p.setFont(f);
        p.setPen(ToQColor(c.Font().Color()));
        p.drawText(10, fm.ascent(), t);
    }
}

}  // namespace

// ---- TPanel --------------------------------------------------------------------------------------------------------

TPanel::TPanel(TComponent* owner, TWinControl* parent) : TWinControl(owner, detail::DefaultParent(owner, parent)) {
    Impl().color = clBtnFace;
    auto* w = new CustomWidget;
    w->setFocusPolicy(Qt::NoFocus);
    // Works from the outside in, shrinking r after each layer: outer bevel, border, inner bevel,
    // then the caption in what is left. A 100 by 40 panel with both bevels on, bevel width 1 and
    // border width 2 loses 4 pixels a side and leaves 92 by 32 for the caption. The closure reads
    // the fields at paint time, so the setters need only store a value and invalidate.
    w->paint = [this, w](QPainter& p) {
        QRect r = w->rect();
        p.fillRect(r, ToQColor(EffectiveColor(*this)));
        if (bevelOuter_ == bvLowered || bevelOuter_ == bvRaised) {
            DrawFrame(p, r, bevelOuter_ == bvRaised, bevelWidth_);
            r.adjust(bevelWidth_, bevelWidth_, -bevelWidth_, -bevelWidth_);
        }
        r.adjust(borderWidth_, borderWidth_, -borderWidth_, -borderWidth_);
        if (bevelInner_ == bvLowered || bevelInner_ == bvRaised) {
            DrawFrame(p, r, bevelInner_ == bvRaised, bevelWidth_);
            r.adjust(bevelWidth_, bevelWidth_, -bevelWidth_, -bevelWidth_);
        }
        if (!Caption().empty()) {
            p.setFont(ToQFont(Font()));
            p.setPen(ToQColor(Font().Color()));
            p.drawText(r, int(ToAlign(alignment_) | Qt::AlignVCenter | Qt::TextSingleLine), DisplayText(Caption(), Font()));
        }
    };
    Access::Attach(*this, w, false);
}

void TPanel::SetBevelOuter(TPanelBevel b) { bevelOuter_ = b; Invalidate(); }
void TPanel::SetBevelInner(TPanelBevel b) { bevelInner_ = b; Invalidate(); }
// At least 1: a bevel is turned off through its kind, not through a width of 0. The same width
// serves the outer and the inner bevel.
void TPanel::SetBevelWidth(int w) { bevelWidth_ = std::max(1, w); Invalidate(); }
void TPanel::SetBorderWidth(int w) { borderWidth_ = std::max(0, w); Invalidate(); }
void TPanel::SetAlignment(TAlignment a) { alignment_ = a; Invalidate(); }

// Turns a panel into a push button by taking over its OnMouseDown and OnMouseUp; handlers set
// before are lost. The two closures share one State through the shared_ptr, which lives as long as
// either of them. They hold the panel by plain pointer, which works because the panel itself keeps
// them.
void MakePanelButton(TPanel& panel, std::function<void()> action, TPanelButtonCaptions captions) {
    struct State {
        bool held = false;
        std::string released;
    };
    auto state = std::make_shared<State>();
    TPanel* p = &panel;
    panel.OnMouseDown = [p, state, captions](TObject*, TMouseButton b, TShiftState, int, int) {
        // The enabled check is made on the press alone. A press that passes sets held, and the
        // release goes by held, so a panel disabled in between still gets its raised look back.
        if (b != mbLeft || !p->Enabled()) return;
        state->held = true;
        // The caption is read at the press, so a caption changed since the last click is the one
        // that comes back.
        state->released = p->Caption();
        p->SetBevelOuter(bvLowered);
        // Without a Held function the caption gets a leading space, which shifts the text as if
        // pushed in: "Run" becomes " Run" and goes back to "Run" on release.
        p->SetCaption(captions.Held ? captions.Held() : " " + state->released);
    };
    panel.OnMouseUp = [p, state, captions, action](TObject*, TMouseButton b, TShiftState, int, int) {
        // A release without a press that was accepted here, such as one on a panel that was
        // disabled at the time, is ignored.
        if (b != mbLeft || !state->held) return;
        // State, bevel and caption are restored before the action runs, so the panel does not look
        // pressed during a long action, and a new press from within it starts from a clean state.
        // Nothing captured is used after run() returns, since the closure may be gone by then.
        state->held = false;
        p->SetBevelOuter(bvRaised);
        p->SetCaption(captions.Released ? captions.Released() : state->released);
        if (action) {
            const std::function<void()> run = action;  // the action may replace the panel's handlers
            run();
        }
    };
}

// A disabled panel gets silver text on silver, so its caption blends into the face and cannot be
// read. Disabling it also makes the press handler of MakePanelButton turn presses away.
void SetPanelButtonLook(TPanel& panel, bool enabled) {
    panel.SetColor(enabled ? clMaroon : clSilver);
    panel.Font().SetColor(enabled ? clYellow : clSilver);
    panel.SetEnabled(enabled);
}

// ---- TPaintBox -----------------------------------------------------------------------------------------------------

TPaintBox::TPaintBox(TComponent* owner, TWinControl* parent) : TControl(owner, detail::DefaultParent(owner, parent)) {
    Impl().parentColor = true;
    Impl().surface = std::make_unique<detail::Surface>();
    // The surface belongs to the control's Impl; the closures below borrow it by plain pointer.
    // The box draws in two stages: OnPaint draws on the surface's image through the canvas, and
    // the widget's paint copies the exposed part of that image to the screen.
    detail::Surface* s = Impl().surface.get();
    auto* w = new CustomWidget;
    w->setFocusPolicy(Qt::NoFocus);
    // Drawing on the canvas outside OnPaint also reaches the screen: the image reports the changed
    // rectangle and the widget is told of it.
    s->target.changed = [w](const QRect& r) { w->PictureChanged(r); };
    // Tells Qt not to erase the widget before painting, as the image is copied over the exposed
    // area anyway; this avoids flicker.
    w->setAttribute(Qt::WA_OpaquePaintEvent);
    w->paint = [this, s, w](QPainter& p) {
        if (s->needPaint) {
            // Cleared before Paint and not after it, so that an Invalidate made by the OnPaint
            // handler sets the flag again and is not lost.
            s->needPaint = false;
            Paint();
        }
        const QRect r = w->PaintRect();
        p.drawImage(r, s->target.image, r);
    };
    w->resized = [this, s, w] {
        // The image follows the widget's size, with the effective colour handed over for the
        // background, and the picture is then due to be drawn anew by OnPaint at the next paint.
        s->target.Resize(w->width(), w->height(), EffectiveColor(*this));
        s->needPaint = true;
    };
    w->shown = [s] { s->needPaint = true; };
    // Invalidate alone would copy the old image again; this hook marks the image itself as out of
    // date, so that OnPaint runs.
    Impl().onInvalidate = [s] { s->needPaint = true; };
    canvas_ = std::make_unique<TCanvas>(&s->target);
    Access::Attach(*this, w, false);
    // Done after Attach, which places the control in its parent: the effective colour is the
    // parent's while ParentColor holds.
    s->target.image.fill(ToQColor(EffectiveColor(*this)));
    canvas_->Font().Assign(Font());
}

TPaintBox::~TPaintBox() = default;

TCanvas& TPaintBox::Canvas() { return *canvas_; }

// Resets the canvas font and brush colour to the control's own before the handler runs, so what an
// earlier OnPaint left in those two does not carry over into this one.
void TPaintBox::Paint() {
    canvas_->Font().Assign(Font());
    canvas_->Brush().SetColor(Color());
    if (OnPaint) SafeCall([this] { OnPaint(this); });
}

void TPaintBox::FontChanged() {
    // The canvas is made in the constructor's body, so a font change that arrives before then
    // finds none; the constructor assigns the font itself at its end.
    if (canvas_) canvas_->Font().Assign(Font());
}

// Nothing to pass on: Paint sets the brush from the current colour each time, and the resize
// handler asks for the effective colour when it needs it.
void TPaintBox::ColorChanged() {}

// ---- TBevel --------------------------------------------------------------------------------------------------------

TBevel::TBevel(TComponent* owner, TWinControl* parent) : TControl(owner, detail::DefaultParent(owner, parent)) {
    auto* w = new CustomWidget;
    w->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    w->paint = [this, w](QPainter& p) {
        QRect r = w->rect();
        bool raised = style_ == bsRaised;
        // Colour a is for the upper or left line of a pair and b for the line beside it; shadow
        // first looks like a groove, highlight first like a ridge.
        QColor a = ToQColor(raised ? clBtnHighlight : clBtnShadow), b = ToQColor(raised ? clBtnShadow : clBtnHighlight);
        switch (shape_) {
            case bsBox: DrawFrame(p, r, raised, 1); break;
            case bsFrame:
                p.setPen(a);
                // Two outlines shifted by one pixel form the groove. drawRect reaches one pixel
                // past the rectangle's width and height, hence the -2: in a 10 by 10 bevel the
                // first outline covers 0 to 8 and the second 1 to 9.
                p.drawRect(r.adjusted(0, 0, -2, -2));
                p.setPen(b);
                p.drawRect(r.adjusted(1, 1, -1, -1));
                break;
            case bsTopLine: p.fillRect(QRect(0, 0, r.width(), 1), a); p.fillRect(QRect(0, 1, r.width(), 1), b); break;
            case bsBottomLine:
                // The pair takes the last two rows: for a height of 20 these are rows 18 and 19.
                p.fillRect(QRect(0, r.height() - 2, r.width(), 1), a);
                p.fillRect(QRect(0, r.height() - 1, r.width(), 1), b);
                break;
            case bsLeftLine: p.fillRect(QRect(0, 0, 1, r.height()), a); p.fillRect(QRect(1, 0, 1, r.height()), b); break;
            case bsRightLine:
                p.fillRect(QRect(r.width() - 2, 0, 1, r.height()), a);
                p.fillRect(QRect(r.width() - 1, 0, 1, r.height()), b);
                break;
            // A spacer takes up room and draws nothing.
            case bsSpacer: break;
        }
    };
    Access::Attach(*this, w, false);
}

void TBevel::SetShape(TBevelShape s) { shape_ = s; Invalidate(); }
void TBevel::SetStyle(TBevelStyle s) { style_ = s; Invalidate(); }

// ---- TLabel --------------------------------------------------------------------------------------------------------

TLabel::TLabel(TComponent* owner, TWinControl* parent) : TControl(owner, detail::DefaultParent(owner, parent)) {
    Impl().parentColor = true;
    auto* w = new CustomWidget;
    w->paint = [this, w](QPainter& p) {
        // A transparent label leaves out the fill, so that what lies behind it shows through.
        if (!transparent_) p.fillRect(w->rect(), ToQColor(EffectiveColor(*this)));
        p.setFont(ToQFont(Font()));
        p.setPen(ToQColor(Enabled() ? Font().Color() : clGrayText));
        int flags = int(ToAlign(alignment_) | Qt::AlignTop) | (wordWrap_ ? Qt::TextWordWrap : 0);
        // In the "Symbol" font the caption goes through DisplayText, as it does on a button;
        // otherwise the accelerator marks are taken out, since the label draws plain text without
        // underlining a letter.
        QString t = Font().Name() == "Symbol" ? DisplayText(Caption(), Font()) : WithoutAccel(ToQ(Caption()));
        p.drawText(w->rect(), flags, t);
    };
    Access::Attach(*this, w, false);
    // Comes after Attach because AdjustSize returns at once while there is no widget.
    AdjustSize();
}

// Fits the label to one line of its caption and keeps its top left corner in place. A word-wrapped
// label keeps the size it was given, as its width decides where the lines break. An empty caption
// gives width 0 but still the height of one line.
void TLabel::AdjustSize() {
    if (!autoSize_ || wordWrap_ || !Access::Widget(*this)) return;
    QFontMetrics fm(ToQFont(Font()));
    QString t = WithoutAccel(ToQ(Caption()));
    int w = t.isEmpty() ? 0 : fm.horizontalAdvance(t);
    SetBounds(Left(), Top(), w, fm.height());
}

void TLabel::SetAutoSize(bool v) { autoSize_ = v; AdjustSize(); }
void TLabel::SetTransparent(bool v) { transparent_ = v; Invalidate(); }
void TLabel::SetAlignment(TAlignment a) { alignment_ = a; Invalidate(); }
void TLabel::SetWordWrap(bool v) { wordWrap_ = v; Invalidate(); }
void TLabel::CaptionChanged() { AdjustSize(); }
void TLabel::FontChanged() { AdjustSize(); }

// ---- TStaticText ---------------------------------------------------------------------------------------------------

TStaticText::TStaticText(TComponent* owner, TWinControl* parent) : TWinControl(owner, detail::DefaultParent(owner, parent)) {
    Impl().parentColor = true;
    auto* w = new CustomWidget;
    w->setFocusPolicy(Qt::NoFocus);
    w->paint = [this, w](QPainter& p) {
        QRect r = w->rect();
        p.fillRect(r, ToQColor(EffectiveColor(*this)));
        if (border_ == sbsSingle) {
            p.setPen(ToQColor(clWindowFrame));
            p.drawRect(r.adjusted(0, 0, -1, -1));
            // The border takes one pixel on each side; the text is drawn inside it, which is the
            // room AdjustSize adds.
            r.adjust(1, 1, -1, -1);
        } else if (border_ == sbsSunken) {
            DrawFrame(p, r, false, 1);
            r.adjust(1, 1, -1, -1);
        }
        p.setFont(ToQFont(Font()));
        p.setPen(ToQColor(Enabled() ? Font().Color() : clGrayText));
        p.drawText(r, int(ToAlign(alignment_) | Qt::AlignTop | Qt::TextSingleLine), DisplayText(Caption(), Font()));
    };
    Access::Attach(*this, w, false);
    Impl().tabStop = false;
    AdjustSize();
}

void TStaticText::AdjustSize() {
    if (!autoSize_ || !Access::Widget(*this)) return;
    QFontMetrics fm(ToQFont(Font()));
    // One border pixel on either side, for both bordered styles: a text of 50 by 13 gives a
    // control of 52 by 15, and 50 by 13 without a border.
    int extra = border_ == sbsNone ? 0 : 2;
    SetBounds(Left(), Top(), fm.horizontalAdvance(DisplayText(Caption(), Font())) + extra, fm.height() + extra);
}

// The size depends on the border, so it is worked out again; the explicit Invalidate is for the
// case where the size stays the same, as with a change from single to sunken.
void TStaticText::SetBorderStyle(TStaticBorderStyle b) { border_ = b; AdjustSize(); Invalidate(); }
void TStaticText::SetAlignment(TAlignment a) { alignment_ = a; Invalidate(); }
void TStaticText::SetAutoSize(bool v) { autoSize_ = v; AdjustSize(); }
void TStaticText::CaptionChanged() { AdjustSize(); }
void TStaticText::FontChanged() { AdjustSize(); }

// ---- TButton -------------------------------------------------------------------------------------------------------

TButton::TButton(TComponent* owner, TWinControl* parent) : TWinControl(owner, detail::DefaultParent(owner, parent)) {
    auto* b = new QPushButton;
    // An auto-default button in a QDialog becomes the one that Enter presses as soon as it has the
    // focus. Here that choice is left to SetDefault and the form's own key handling.
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::StrongFocus);
    QObject::connect(b, &QPushButton::clicked, [this] { SafeCall([this] { Click(); }); });
    Access::Attach(*this, b, true);
}

// The form gets its modal result before the click is passed on, so code run by the click already
// finds it set and can still change it. A button outside a form skips this step.
void TButton::Click() {
    if (TForm* f = ParentForm()) f->SetModalResult(modalResult_);
    TControl::Click();
}

void TButton::SetDefault(bool v) {
    default_ = v;
    Q<QPushButton>(*this)->setDefault(v);
}

void TButton::CaptionChanged() {
    // A caption in the "Symbol" font shows its Greek letters.
    Q<QPushButton>(*this)->setText(Font().Name() == "Symbol" ? DisplayText(Caption(), Font()) : ToQ(Caption()));
}
// The caption is set again because its text depends on the font: changing to or from "Symbol"
// changes which characters are shown.
void TButton::FontChanged() {
    SetTextColor(Q<QWidget>(*this), Font().Color());
    CaptionChanged();
}

// ---- TEdit ---------------------------------------------------------------------------------------------------------

TEdit::TEdit(TComponent* owner, TWinControl* parent) : TWinControl(owner, detail::DefaultParent(owner, parent)) {
    Impl().color = clWindow;
    auto* e = new QLineEdit;
    e->setFocusPolicy(Qt::StrongFocus);
    // This length stands for "no limit" in MaxLength and SetMaxLength.
    e->setMaxLength(32767);
    // textChanged, unlike textEdited, is also sent for changes made by code, so SetText runs
    // OnChange too when the text really changes.
    QObject::connect(e, &QLineEdit::textChanged, [this] {
        if (OnChange) SafeCall([this] { OnChange(this); });
    });
    Access::Attach(*this, e, true);
    // Colour and font are written to the Qt widget's palette, so these two calls must follow
    // Attach, which makes the widget reachable through Q.
    ColorChanged();
    FontChanged();
}

std::string TEdit::Text() const { return FromQ(Q<QLineEdit>(*this)->text()); }
void TEdit::SetText(std::string_view t) { Q<QLineEdit>(*this)->setText(ToQ(t)); }
int TEdit::MaxLength() const {
    int n = Q<QLineEdit>(*this)->maxLength();
    // Maps the built-in limit back to 0: SetMaxLength(0) stores 32767 and reads back as 0, while
    // SetMaxLength(20) reads back as 20.
    return n >= 32767 ? 0 : n;
}
void TEdit::SetMaxLength(int n) { Q<QLineEdit>(*this)->setMaxLength(n <= 0 ? 32767 : n); }
bool TEdit::ReadOnly() const { return Q<QLineEdit>(*this)->isReadOnly(); }
void TEdit::SetReadOnly(bool v) { Q<QLineEdit>(*this)->setReadOnly(v); }
bool TEdit::Modified() const { return Q<QLineEdit>(*this)->isModified(); }
void TEdit::SetModified(bool v) { Q<QLineEdit>(*this)->setModified(v); }
int TEdit::SelStart() const {
    auto* e = Q<QLineEdit>(*this);
    // QLineEdit gives -1 as the selection start when nothing is selected; the cursor position
    // stands in for it then.
    return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
}
// Moving the cursor drops the selection, so to select a range set the start first and the length
// after it.
void TEdit::SetSelStart(int s) { Q<QLineEdit>(*this)->setCursorPosition(s); }
int TEdit::SelLength() const { return int(Q<QLineEdit>(*this)->selectedText().size()); }
void TEdit::SetSelLength(int n) {
    auto* e = Q<QLineEdit>(*this);
    int s = SelStart();
    // Selects from the current start, so a second call replaces the length and does not add to it.
    e->setSelection(s, n);
}
void TEdit::SelectAll() { Q<QLineEdit>(*this)->selectAll(); }

void TEdit::DoEnter() {
    // The text is selected before the base class handles the entry, so code run from there may
    // still change the selection.
    if (autoSelect_) SelectAll();
    TWinControl::DoEnter();
}

void TEdit::ColorChanged() {
    QPalette pal = Q<QWidget>(*this)->palette();
    // A line edit paints its field in the Base role, so SetBackground, which sets Window and
    // Button, would not colour it.
    pal.setColor(QPalette::Base, ToQColor(Color()));
    Q<QWidget>(*this)->setPalette(pal);
}
void TEdit::FontChanged() { SetTextColor(Q<QWidget>(*this), Font().Color()); }

// ---- TCheckBox, TRadioButton ---------------------------------------------------------------------------------------

TCheckBox::TCheckBox(TComponent* owner, TWinControl* parent) : TWinControl(owner, detail::DefaultParent(owner, parent)) {
    Impl().parentColor = true;
    auto* b = new QCheckBox;
    b->setFocusPolicy(Qt::StrongFocus);
    // toggled is sent on checking and unchecking, by the user or through SetChecked, so a change
    // made by code counts as a click. Setting the state it already has sends nothing.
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
        // When the choice moves, one button goes off and another comes on; acting on the latter
        // alone makes that one click, reported by the button now chosen.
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
        // Qt does not let the checked button of an exclusive group be unchecked on its own.
        // Exclusivity is lifted for that one step and then restored, which can leave a group with
        // no button checked.
        b->setAutoExclusive(false);
        b->setChecked(false);
        b->setAutoExclusive(true);
    }
}
void TRadioButton::CaptionChanged() { Q<QRadioButton>(*this)->setText(ToQ(Caption())); }
void TRadioButton::FontChanged() { SetTextColor(Q<QWidget>(*this), Font().Color()); }
void TRadioButton::ColorChanged() { SetBackground(Q<QWidget>(*this), Color()); }

// ---- TRadioGroup, TGroupBox ----------------------------------------------------------------------------------------

TRadioGroup::TRadioGroup(TComponent* owner, TWinControl* parent)
    : TWinControl(owner, detail::DefaultParent(owner, parent)), items_(std::make_unique<TStringList>()) {
    Impl().parentColor = true;
    auto* w = new CustomWidget;
    w->setFocusPolicy(Qt::NoFocus);
    w->paint = [this, w](QPainter& p) { DrawGroupFrame(p, *this, w); };
    // The buttons are placed from the client size, so they are laid out anew whenever the widget
    // changes size.
    w->resized = [this] { Arrange(); };
    Access::Attach(*this, w, false);
    // From here on a change of the items rebuilds the buttons; the list is the source and the
    // buttons follow it.
    items_->OnChange = [this] { Rebuild(); };
}

// Unhooks the list first, so that nothing it does while being destroyed calls Rebuild on a group
// that is itself half destroyed.
TRadioGroup::~TRadioGroup() { items_->OnChange = nullptr; }

TStrings& TRadioGroup::Items() { return *items_; }

TRadioButton* TRadioGroup::Buttons(int i) const {
    return i >= 0 && i < int(buttons_.size()) ? buttons_[std::size_t(i)] : nullptr;
}

// Throws the buttons away and makes one for each item. The chosen index is kept by position, not
// by text: with index 2 of three items, removing one leaves two buttons and the index falls to -1.
// Pointers got from Buttons are not valid after this.
void TRadioGroup::Rebuild() {
    for (TRadioButton* b : buttons_) delete b;
    buttons_.clear();
    for (int i = 0; i < items_->Count(); ++i) {
        auto* b = new TRadioButton(this, this);
        b->SetCaption(items_->Get(i));
        // The index is bound when the button is made, which holds because any change of the items
        // makes new buttons.
        b->OnClick = [this, i](TObject*) { ButtonClicked(i); };
        buttons_.push_back(b);
    }
    if (itemIndex_ >= int(buttons_.size())) itemIndex_ = -1;
    if (itemIndex_ >= 0) {
        // Checking a button sends its click; updating_ makes ButtonClicked ignore it, so that
        // restoring the choice does not look like a new one.
        updating_ = true;
        buttons_[std::size_t(itemIndex_)]->SetChecked(true);
        updating_ = false;
    }
    Arrange();
}

// Fills column by column. Five buttons in two columns need (5 + 1) / 2 = 3 rows, so button 4 goes
// to column 1, row 1. With a client area of 210 by 100 and a 16 pixel font, rows are (100 - 16 -
// 4) / 3 = 26 high and columns 100 wide, and that button sits at x = 108, y = 42, 96 wide and 22
// high.
void TRadioGroup::Arrange() {
    int n = int(buttons_.size());
    if (n == 0) return;
    QFontMetrics fm(ToQFont(Font()));
    int top = fm.height(), cols = std::max(1, columns_);
    int rows = (n + cols - 1) / cols;
    // At least one pixel, so that a group too small for its rows does not produce zero or negative
    // steps.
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

// Takes the click of button i as the new choice and passes it on as a click of the group.
void TRadioGroup::ButtonClicked(int i) {
    if (updating_) return;
    itemIndex_ = i;
    TControl::Click();
}

// Values below -1 mean no choice and values past the end mean the last button; without buttons
// both come to -1. Choosing a button from code runs the group's click just as the user's choice
// does, while going to -1 does not.
void TRadioGroup::SetItemIndex(int i) {
    if (i < -1) i = -1;
    if (i >= int(buttons_.size())) i = int(buttons_.size()) - 1;
    if (i == itemIndex_) return;
    if (itemIndex_ >= 0) {
        // The old button is unchecked by hand because going to -1 checks no other button that
        // would push it out.
        updating_ = true;
        buttons_[std::size_t(itemIndex_)]->SetChecked(false);
        updating_ = false;
    }
    // Stored before the button is checked, as the check leads straight into ButtonClicked and the
    // group's click, where ItemIndex must already be the new one.
    itemIndex_ = i;
    if (i >= 0) buttons_[std::size_t(i)]->SetChecked(true);
}

void TRadioGroup::CaptionChanged() { Invalidate(); }
void TRadioGroup::FontChanged() { Arrange(); }
void TRadioGroup::ColorChanged() { Invalidate(); }

TGroupBox::TGroupBox(TComponent* owner, TWinControl* parent) : TWinControl(owner, detail::DefaultParent(owner, parent)) {
    Impl().parentColor = true;
    auto* w = new CustomWidget;
    w->setFocusPolicy(Qt::NoFocus);
    w->paint = [this, w](QPainter& p) { DrawGroupFrame(p, *this, w); };
    Access::Attach(*this, w, false);
}

// ---- TListBox ------------------------------------------------------------------------------------------------------

namespace {
// The lines of a list widget, kept sorted when asked.
class ListItems : public TStrings {
public:
    // Both pointers are borrowed: the widget and the flag inside it belong to the list box's Qt
    // widget, which must outlive any use of this object.
    ListItems(QListWidget* w, bool* programmatic) : w_(w), programmatic_(programmatic) {}
    int Count() const override { return w_->count(); }
    std::string Get(int i) const override { CheckListIndex(i, Count() - 1); return FromQ(w_->item(i)->text()); }
    void Put(int i, const std::string& s) override { CheckListIndex(i, Count() - 1); w_->item(i)->setText(ToQ(s)); }
    void Insert(int i, const std::string& s) override {
        CheckListIndex(i, Count());
        // When sorted, the index asked for is checked but then replaced by the first place after
        // the lines that are less or equal, ignoring case: "pear" put into "apple", "Pear", "plum"
        // goes to 2, behind its equal.
        if (sorted) {
            i = 0;
            QString q = ToQ(s);
            while (i < Count() && QString::compare(w_->item(i)->text(), q, Qt::CaseInsensitive) <= 0) ++i;
        }
        ProgrammaticChange g(*programmatic_);
        w_->insertItem(i, ToQ(s));
    }
    void Delete(int i) override {
        CheckListIndex(i, Count() - 1);
        ProgrammaticChange g(*programmatic_);
        // takeItem only removes the item from the list and leaves it to the caller to delete.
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

// The flag lives in the widget so that the items, the control's setters and the signal handler
// share one and the same mark.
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
    // The items write straight to the widget: there is no second copy of the lines to keep in
    // step.
    items_ = std::make_unique<ListItems>(l, &l->programmatic);
    QObject::connect(l, &QListWidget::itemSelectionChanged, [this, l] {
        // A selection changed under a ProgrammaticChange guard is silent; what remains is the
        // user's choice, by mouse or keyboard.
        if (!l->programmatic) SafeCall([this] { TControl::Click(); });
    });
    // In a scrolling Qt view the mouse events arrive at the viewport and not at the view itself,
    // so the viewport is named as the mouse widget.
    Access::Attach(*this, l, true, l->viewport());
    ColorChanged();
}

TListBox::~TListBox() = default;

TStrings& TListBox::Items() { return *items_; }

int TListBox::ItemIndex() const {
    auto* l = Q<QListWidget>(*this);
    // With multiple selection the index is the current row, selected or not. With single selection
    // it comes from the selection, as Qt can have a current row while nothing is selected.
    if (multiSelect_) return l->currentRow();
    auto sel = l->selectedItems();
    return sel.isEmpty() ? -1 : l->row(sel.first());
}

void TListBox::SetItemIndex(int i) {
    auto* l = static_cast<ListWidget*>(Q<QListWidget>(*this));
    ProgrammaticChange g(l->programmatic);
    // An index outside the list clears both the selection and the current row, so ItemIndex gives
    // -1 in either mode.
    if (i < 0 || i >= l->count()) {
        l->clearSelection();
        l->setCurrentRow(-1);
    } else {
        // With multiple selection only the current row moves and the selected lines stay as they
        // are; otherwise the row becomes the one selected line.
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
    // Single selection holds one line at most, so the old one goes first. Passing false unselects
    // line i and leaves the others alone.
    if (!multiSelect_ && v) l->clearSelection();
    l->item(i)->setSelected(v);
}

int TListBox::SelCount() const { return int(Q<QListWidget>(*this)->selectedItems().size()); }
bool TListBox::Sorted() const { return static_cast<ListItems*>(items_.get())->sorted; }

void TListBox::SetSorted(bool v) {
    auto* li = static_cast<ListItems*>(items_.get());
    // Sorts the lines once on switching on; after that Insert keeps the order. Switching off
    // leaves the lines where they are. The refill makes new items, so the selection is lost.
    if (v && !li->sorted) {
        std::vector<std::string> all = li->ToVector();
        std::stable_sort(all.begin(), all.end(), [](const std::string& a, const std::string& b) {
            return QString::compare(ToQ(a), ToQ(b), Qt::CaseInsensitive) < 0;
        });
        li->Clear();
        for (auto& s : all) li->Add(s);
    }
    // Set after the refill: the lines come in already sorted, so Insert need not search for the
    // place of each one.
    li->sorted = v;
}

int TListBox::TopIndex() const {
    auto* l = Q<QListWidget>(*this);
    // Asks for the item at a point just inside the viewport's corner. An empty list has none there
    // and gives 0.
    QListWidgetItem* it = l->itemAt(2, 2);
    return it ? l->row(it) : 0;
}

void TListBox::SetTopIndex(int i) {
    auto* l = Q<QListWidget>(*this);
    if (i >= 0 && i < l->count()) l->scrollToItem(l->item(i), QAbstractItemView::PositionAtTop);
}

int TListBox::ItemAtPos(TPoint p) const {
    auto* l = Q<QListWidget>(*this);
    // The point comes in the control's coordinates, while itemAt wants the viewport's, which
    // starts inside the frame. A point below the last line gives -1.
    QListWidgetItem* it = l->itemAt(l->viewport()->mapFrom(l, QPoint(p.X, p.Y)));
    return it ? l->row(it) : -1;
}

void TListBox::FontChanged() { SetTextColor(Q<QWidget>(*this), Font().Color()); }
void TListBox::ColorChanged() {
    QPalette pal = Q<QWidget>(*this)->palette();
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
        // Adding or removing items can change the current index or text, and the guard keeps
        // OnChange from running for that.
        ProgrammaticChange g(w_->programmatic);
        w_->insertItem(i, ToQ(s));
        // Qt selects the first item put into an empty fixed list by itself; this takes it back, so
        // that nothing is chosen until the user or the code does so.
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
    // Without this Qt adds the typed text to the list when Enter is pressed.
    c->setInsertPolicy(QComboBox::NoInsert);
    items_ = std::make_unique<ComboItems>(c);
    QObject::connect(c, &QComboBox::currentIndexChanged, [this, c] {
        // Choosing an item is reported here and typing in the edit field through the second
        // connection; changes made by the items and setters are held back by the flag.
        if (!c->programmatic && OnChange) SafeCall([this] { OnChange(this); });
    });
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
    // An index past the end selects nothing instead of being passed to Qt.
    c->setCurrentIndex(i < c->count() ? i : -1);
}

std::string TComboBox::Text() const { return FromQ(Q<QComboBox>(*this)->currentText()); }

void TComboBox::SetText(std::string_view t) {
    auto* c = static_cast<ComboWidget*>(Q<QComboBox>(*this));
    ProgrammaticChange g(c->programmatic);
    // An editable box takes any text. A fixed list can only show one of its items: findText gives
    // -1 for a text it does not hold, which clears the choice.
    if (c->isEditable()) c->setEditText(ToQ(t));
    else c->setCurrentIndex(c->findText(ToQ(t)));
}

void TComboBox::SetStyle(TComboBoxStyle s) {
    style_ = s;
    // csDropDown is the one style with an edit field; any other makes a fixed list, and SetText
    // and the signal handlers go by isEditable.
    Q<QComboBox>(*this)->setEditable(s == csDropDown);
}

void TComboBox::FontChanged() { SetTextColor(Q<QWidget>(*this), Font().Color()); }

// ---- TScrollBar, TProgressBar --------------------------------------------------------------------------------------

TScrollBar::TScrollBar(TComponent* owner, TWinControl* parent, TScrollBarKind kind)
    : TWinControl(owner, detail::DefaultParent(owner, parent)), kind_(kind) {
    auto* s = new QScrollBar(kind == sbVertical ? Qt::Vertical : Qt::Horizontal);
    s->setFocusPolicy(Qt::StrongFocus);
    s->setRange(0, 100);
    s->setSingleStep(1);
    s->setPageStep(1);
    // valueChanged is sent for code as well as for the user, so SetPosition runs OnChange when the
    // value really changes.
    QObject::connect(s, &QScrollBar::valueChanged, [this] {
        if (OnChange) SafeCall([this] { OnChange(this); });
    });
    Access::Attach(*this, s, true);
}

void TScrollBar::SetKind(TScrollBarKind k) {
    kind_ = k;
    Q<QScrollBar>(*this)->setOrientation(k == sbVertical ? Qt::Vertical : Qt::Horizontal);
}
int TScrollBar::Min() const { return Q<QScrollBar>(*this)->minimum(); }
int TScrollBar::Max() const { return Q<QScrollBar>(*this)->maximum(); }
int TScrollBar::Position() const { return Q<QScrollBar>(*this)->value(); }
void TScrollBar::SetMin(int v) { Q<QScrollBar>(*this)->setMinimum(v); }
void TScrollBar::SetMax(int v) { Q<QScrollBar>(*this)->setMaximum(v); }
void TScrollBar::SetPosition(int v) { Q<QScrollBar>(*this)->setValue(v); }
void TScrollBar::SetParams(int position, int min, int max) {
    auto* s = Q<QScrollBar>(*this);
    // The range goes first because setValue clamps to the range in force. From 0..100,
    // SetParams(150, 100, 200) would otherwise stop at 100.
    s->setRange(min, max);
    s->setValue(position);
}
int TScrollBar::SmallChange() const { return Q<QScrollBar>(*this)->singleStep(); }
int TScrollBar::LargeChange() const { return Q<QScrollBar>(*this)->pageStep(); }
void TScrollBar::SetSmallChange(int v) { Q<QScrollBar>(*this)->setSingleStep(v); }
void TScrollBar::SetLargeChange(int v) { Q<QScrollBar>(*this)->setPageStep(v); }

TProgressBar::TProgressBar(TComponent* owner, TWinControl* parent)
    : TWinControl(owner, detail::DefaultParent(owner, parent)) {
    auto* b = new QProgressBar;
    b->setFocusPolicy(Qt::NoFocus);
    b->setRange(0, 100);
    // A new QProgressBar has no value yet and reports one below its minimum, so the position is
    // set to 0 here.
    b->setValue(0);
    b->setTextVisible(false);
    Access::Attach(*this, b, true);
    Impl().tabStop = false;
}
int TProgressBar::Min() const { return Q<QProgressBar>(*this)->minimum(); }
int TProgressBar::Max() const { return Q<QProgressBar>(*this)->maximum(); }
int TProgressBar::Position() const { return Q<QProgressBar>(*this)->value(); }
void TProgressBar::SetMin(int v) { Q<QProgressBar>(*this)->setMinimum(v); }
void TProgressBar::SetMax(int v) { Q<QProgressBar>(*this)->setMaximum(v); }
void TProgressBar::SetPosition(int v) {
    auto* b = Q<QProgressBar>(*this);
    // QProgressBar ignores a value outside its range, so without the clamp a position of 120 in
    // 0..100 would leave the bar where it was instead of filling it.
    b->setValue(std::clamp(v, b->minimum(), b->maximum()));
}

// ---- TUpDown -------------------------------------------------------------------------------------------------------

TUpDown::TUpDown(TComponent* owner, TWinControl* parent) : TWinControl(owner, detail::DefaultParent(owner, parent)) {
    auto* w = new CustomWidget;
    w->setFocusPolicy(Qt::NoFocus);
    w->paint = [this, w](QPainter& p) {
        QRect r = w->rect();
        // The two halves share the area without a gap: the second one takes the odd pixel, so a
        // height of 25 gives 12 and 13.
        QRect a = horizontal_ ? QRect(0, 0, r.width() / 2, r.height()) : QRect(0, 0, r.width(), r.height() / 2);
        QRect b = horizontal_ ? QRect(r.width() / 2, 0, r.width() - r.width() / 2, r.height())
                              : QRect(0, r.height() / 2, r.width(), r.height() - r.height() / 2);
        for (QRect q : {a, b}) {
            p.fillRect(q, ToQColor(clBtnFace));
            DrawFrame(p, q, true, 1);
        }
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        p.setBrush(ToQColor(Enabled() ? clBtnText : clGrayText));
        auto tri = [&](QRect q, bool upOrLeft) {
            QPoint c = q.center();
            // A quarter of the shorter side, but no less than 2 pixels, so the arrow can still be
            // seen on a tiny button. A half of 16 by 12 gives 3.
            int s = std::max(2, std::min(q.width(), q.height()) / 4);
            QPolygon t;
            if (horizontal_) {
                // The sign of d puts the tip on one side of the centre and the base on the other,
                // so one set of points draws both directions.
                int d = upOrLeft ? -s : s;
                t << QPoint(c.x() + d, c.y()) << QPoint(c.x() - d, c.y() - s) << QPoint(c.x() - d, c.y() + s);
            } else {
                int d = upOrLeft ? -s : s;
                t << QPoint(c.x(), c.y() + d) << QPoint(c.x() - s, c.y() - d) << QPoint(c.x() + s, c.y() - d);
            }
            p.drawPolygon(t);
        };
        tri(a, true);
        tri(b, false);
    };
    Access::Attach(*this, w, false);
    Impl().tabStop = false;
}

// Setting the position again pulls it into the new range: position 50 becomes 60 after SetMin(60)
// with a maximum of 100.
void TUpDown::SetMin(int v) { min_ = v; SetPosition(position_); }
void TUpDown::SetMax(int v) { max_ = v; SetPosition(position_); }
void TUpDown::SetPosition(int v) {
    // Min may be larger than Max, and std::clamp needs its bounds in order.
    int lo = std::min(min_, max_), hi = std::max(min_, max_);
    position_ = std::clamp(v, lo, hi);
    Invalidate();
}
void TUpDown::SetHorizontal(bool v) { horizontal_ = v; Invalidate(); }

// Steps by the increment and reports the button through OnClick, even when the position stays at
// its limit. Nothing is repainted, as the arrows do not show the position.
void TUpDown::ClickButton(TUDBtnType button) {
    int lo = std::min(min_, max_), hi = std::max(min_, max_);
    int step = button == btNext ? increment_ : -increment_;
    // Added in 64 bits, so that a position near the limit of int does not overflow before it is
    // compared.
    long long n = (long long)position_ + step;
    // Wrapping goes to the far end and drops the excess: in 0..100, position 98 with increment 5
    // gives 103 and becomes 0, or 100 without wrapping.
    if (n > hi) n = wrap_ ? lo : hi;
    if (n < lo) n = wrap_ ? hi : lo;
    position_ = int(n);
    if (OnClick) OnClick(this, button);
}

// The step is made on the press, not on the release. The halves are split at the same point as in
// the paint code, so the arrow under the pointer is the one that acts.
void TUpDown::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TControl::MouseDown(button, shift, x, y);
    if (button != mbLeft) return;
    // Vertical: the upper half steps up; horizontal: the right half steps up.
    bool next = horizontal_ ? x >= Width() / 2 : y < Height() / 2;
    ClickButton(next ? btNext : btPrev);
}

// ---- TRichEdit -----------------------------------------------------------------------------------------------------

namespace {
struct RichWidget : QPlainTextEdit {
    bool emptyLine = false;  // the document holds one empty line (an empty document holds none)
};

// Shows the editor's document as a list of lines, one text block to a line. The document is the
// only store, so typed text and changes made here are seen alike.
class RichLines : public TStrings {
public:
    explicit RichLines(RichWidget* w) : w_(w) {}
    int Count() const override {
        QTextDocument* d = w_->document();
        // Qt's document has one block even when empty, so the block count alone cannot tell no
        // lines from one empty line; the flag decides.
        if (d->isEmpty() && !w_->emptyLine) return 0;
        return d->blockCount();
    }
    std::string Get(int i) const override {
        CheckListIndex(i, Count() - 1);
        return FromQ(w_->document()->findBlockByNumber(i).text());
    }
    void Put(int i, const std::string& s) override {
        CheckListIndex(i, Count() - 1);
        QTextCursor c(w_->document()->findBlockByNumber(i));
        // Selects the text of the line without the break after it, so the insertion replaces the
        // line and leaves its neighbours alone.
        c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        c.insertText(ToQ(s));
    }
    void Insert(int i, const std::string& s) override {
        int n = Count();
        CheckListIndex(i, n);
        QTextDocument* d = w_->document();
        // The first line goes into the block that is already there, so no line break is added. If
        // the text is empty the document does not change, and the flag records that there is now
        // one line.
        if (n == 0) {
            QTextCursor c(d);
            c.insertText(ToQ(s));
            w_->emptyLine = s.empty();
            return;
        }
        bool wasEmptyLine = w_->emptyLine;
        w_->emptyLine = false;
        if (i == n) {
            QTextCursor c(d);
            c.movePosition(QTextCursor::End);
            // At the end the break goes before the new text, elsewhere after it: "b" put at 1 into
            // "a", "c" is inserted as "b" plus a break at the start of "c".
            c.insertText("\n" + ToQ(s));
        } else {
            QTextCursor c(d->findBlockByNumber(i));
            c.insertText(ToQ(s) + "\n");
        }
        (void)wasEmptyLine;
    }
    void Delete(int i) override {
        int n = Count();
        CheckListIndex(i, n - 1);
        if (n == 1) {
            Clear();
            return;
        }
        QTextDocument* d = w_->document();
        QTextCursor c(d);
        // A line in the middle goes with the break after it. The last line has none, so the break
        // before it goes instead: in "ab", "cd" the selection runs from position 2, the end of
        // "ab", to the end of the document.
        if (i < n - 1) {
            c.setPosition(d->findBlockByNumber(i).position());
            c.setPosition(d->findBlockByNumber(i + 1).position(), QTextCursor::KeepAnchor);
        } else {
            QTextBlock prev = d->findBlockByNumber(i - 1);
            c.setPosition(prev.position() + prev.length() - 1);
            c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        }
        c.removeSelectedText();
        // More than one line was there, so an empty document now means one empty line is left, not
        // none.
        if (d->isEmpty()) w_->emptyLine = true;
    }
    void Clear() override {
        w_->clear();
        w_->emptyLine = false;
    }

private:
    RichWidget* w_;
};
}  // namespace

TRichEdit::TRichEdit(TComponent* owner, TWinControl* parent) : TWinControl(owner, detail::DefaultParent(owner, parent)) {
    Impl().color = clWindow;
    auto* e = new RichWidget;
    e->setFocusPolicy(Qt::StrongFocus);
    // Tab types a tab character instead of moving to the next control.
    e->setTabChangesFocus(false);
    e->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    lines_ = std::make_unique<RichLines>(e);
    QObject::connect(e, &QPlainTextEdit::textChanged, [this, e] {
        // Once there is text the flag is out of date. Dropping it here means that a user who types
        // and then deletes everything leaves no lines.
        if (!e->document()->isEmpty()) e->emptyLine = false;
        if (OnChange) SafeCall([this] { OnChange(this); });
    });
    Access::Attach(*this, e, true, e->viewport());
    ColorChanged();
}

TRichEdit::~TRichEdit() = default;

TStrings& TRichEdit::Lines() { return *lines_; }

// Gives line breaks as "\r\n", while positions such as SelStart count a break as one character: in
// "ab", "cd" the "c" is at position 3 but at offset 4 of this text.
std::string TRichEdit::Text() const {
    std::string t = FromQ(Q<QPlainTextEdit>(*this)->toPlainText());
    std::string r;
    for (char c : t) {
        if (c == '\n') r += "\r\n";
        else r += c;
    }
    return r;
}

void TRichEdit::SetText(std::string_view t) { lines_->SetText(t); }
void TRichEdit::Clear() { lines_->Clear(); }

int TRichEdit::SelStart() const { return Q<QPlainTextEdit>(*this)->textCursor().selectionStart(); }

void TRichEdit::SetSelStart(int s) {
    auto* e = Q<QPlainTextEdit>(*this);
    QTextCursor c = e->textCursor();
    // QTextCursor refuses a position outside the document, so the value is brought into range
    // first. The selection collapses to this point.
    c.setPosition(std::clamp(s, 0, GetTextLen()));
    e->setTextCursor(c);
}

int TRichEdit::SelLength() const {
    QTextCursor c = Q<QPlainTextEdit>(*this)->textCursor();
    return c.selectionEnd() - c.selectionStart();
}

void TRichEdit::SetSelLength(int n) {
    auto* e = Q<QPlainTextEdit>(*this);
    QTextCursor c = e->textCursor();
    int s = c.selectionStart();
    // Setting the position without KeepAnchor drops the old selection and anchors the new one at
    // its start. The end stops at the text's end: start 3 and length 100 in a text of 10 select 7
    // characters.
    c.setPosition(s);
    c.setPosition(std::clamp(s + n, 0, GetTextLen()), QTextCursor::KeepAnchor);
    e->setTextCursor(c);
}

std::string TRichEdit::SelText() const {
    QString s = Q<QPlainTextEdit>(*this)->textCursor().selectedText();
    // Qt marks the breaks in a selected text with the paragraph separator, not with a newline.
    s.replace(QChar::ParagraphSeparator, "\r\n");
    return FromQ(s);
}

// Replaces the selection, or inserts at the cursor when there is none. Breaks are brought to a
// single newline first: "a\r\nb\rc" becomes "a\nb\nc".
void TRichEdit::SetSelText(std::string_view t) {
    std::string s;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') continue;
        s += t[i] == '\r' ? '\n' : t[i];
    }
    Q<QPlainTextEdit>(*this)->textCursor().insertText(ToQ(s));
}

void TRichEdit::SelectAll() { Q<QPlainTextEdit>(*this)->selectAll(); }

// The count includes the separator that ends the last block, so an empty document gives 1 - 1 = 0.
int TRichEdit::GetTextLen() const { return Q<QPlainTextEdit>(*this)->document()->characterCount() - 1; }

int TRichEdit::FindText(std::string_view text, int start, int length, unsigned options) const {
    QTextDocument* d = Q<QPlainTextEdit>(*this)->document();
    QTextDocument::FindFlags f;
    if (options & stMatchCase) f |= QTextDocument::FindCaseSensitively;
    if (options & stWholeWord) f |= QTextDocument::FindWholeWords;
    QTextCursor from(d);
    from.setPosition(std::clamp(start, 0, GetTextLen()));
    QTextCursor found = d->find(ToQ(text), from, f);
    if (found.isNull()) return -1;
    // A negative length searches to the end of the text. Otherwise the match must end within the
    // range; a later match would end later still, so the first one decides. In "one two one",
    // searching "one" from 1 with length 5 finds 8 to 11, past 6, and gives -1.
    if (length >= 0 && found.selectionEnd() > start + length) return -1;
    return found.selectionStart();
}

bool TRichEdit::ReadOnly() const { return Q<QPlainTextEdit>(*this)->isReadOnly(); }
void TRichEdit::SetReadOnly(bool v) { Q<QPlainTextEdit>(*this)->setReadOnly(v); }
bool TRichEdit::WordWrap() const { return Q<QPlainTextEdit>(*this)->lineWrapMode() != QPlainTextEdit::NoWrap; }
void TRichEdit::SetWordWrap(bool v) {
    Q<QPlainTextEdit>(*this)->setLineWrapMode(v ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}
void TRichEdit::SetScrollBars(TScrollStyle s) {
    auto* e = Q<QPlainTextEdit>(*this);
    // A bar is either shown all the time or not at all; Qt's own choice by need is not used.
    bool h = s == ssHorizontal || s == ssBoth, v = s == ssVertical || s == ssBoth;
    e->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    e->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}
bool TRichEdit::Modified() const { return Q<QPlainTextEdit>(*this)->document()->isModified(); }
void TRichEdit::SetModified(bool v) { Q<QPlainTextEdit>(*this)->document()->setModified(v); }
void TRichEdit::CopyToClipboard() { Q<QPlainTextEdit>(*this)->copy(); }
void TRichEdit::CutToClipboard() { Q<QPlainTextEdit>(*this)->cut(); }
void TRichEdit::PasteFromClipboard() { Q<QPlainTextEdit>(*this)->paste(); }
void TRichEdit::SaveToFile(const std::string& fileName) const { lines_->SaveToFile(fileName); }

void TRichEdit::FontChanged() { SetTextColor(Q<QWidget>(*this), Font().Color()); }
void TRichEdit::ColorChanged() {
    QPalette pal = Q<QWidget>(*this)->palette();
    // The editor paints its page in the Base role, as line edits and lists do.
    pal.setColor(QPalette::Base, ToQColor(Color()));
    Q<QWidget>(*this)->setPalette(pal);
}

// ---- TImage --------------------------------------------------------------------------------------------------------

TImage::TImage(TComponent* owner, TWinControl* parent)
    : TControl(owner, detail::DefaultParent(owner, parent)), picture_(std::make_unique<TBitmap>()) {
    auto* w = new CustomWidget;
    w->paint = [this, w](QPainter& p) {
        const QImage& img = *picture_->Target()->Image();
        // Stretching goes before centring when both are set. A centred picture larger than the
        // control gets a negative offset, 300 in 200 gives -50, so its middle part shows.
        if (stretch_) p.drawImage(w->rect(), img);
        else if (center_) p.drawImage((w->width() - img.width()) / 2, (w->height() - img.height()) / 2, img);
        else p.drawImage(0, 0, img);
    };
    if (auto* t = dynamic_cast<detail::ImageTarget*>(picture_->Target()))
        t->changed = [w](const QRect&) { w->PictureChanged(w->rect()); };
    Access::Attach(*this, w, false);
}

TImage::~TImage() = default;
TBitmap& TImage::Picture() { return *picture_; }
void TImage::SetCenter(bool v) { center_ = v; Invalidate(); }
void TImage::SetStretch(bool v) { stretch_ = v; Invalidate(); }
void TImage::LoadFromFile(const std::string& fileName) {
    picture_->LoadFromFile(fileName);
    Invalidate();
}

// ---- TTimer --------------------------------------------------------------------------------------------------------

struct TTimer::Impl {
    QTimer timer;
};

TTimer::TTimer(TComponent* owner) : TComponent(owner) {
    // A QTimer needs the event system of a running Qt application, so the application must exist
    // before the timer is made or started.
    detail::EnsureApp();
    impl_ = std::make_unique<Impl>();
    QObject::connect(&impl_->timer, &QTimer::timeout, [this] { SafeCall([this] { Tick(); }); });
    Restart();
}

// Defaulted at this point, where Impl is a complete type, as deleting it requires.
TTimer::~TTimer() = default;

// Brings the Qt timer in line with the two settings and begins a full interval anew. An interval
// of 0 or less keeps it stopped, since QTimer would fire a zero interval on each pass of the event
// loop.
void TTimer::Restart() {
    impl_->timer.stop();
    if (enabled_ && interval_ > 0) impl_->timer.start(interval_);
}

void TTimer::SetEnabled(bool v) {
    // Enabling a timer that is already enabled does not restart its current interval, unlike
    // SetInterval, which does so even for the same value.
    if (v == enabled_) return;
    enabled_ = v;
    Restart();
}

void TTimer::SetInterval(int ms) {
    interval_ = ms;
    Restart();
}

void TTimer::Tick() {
    // Looks at enabled_ again, so that a call to Tick while the timer is switched off does not
    // reach the handler.
    if (enabled_ && OnTimer) OnTimer(this);
}

}  // namespace latticor
