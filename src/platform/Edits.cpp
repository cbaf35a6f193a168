// The one-line edit over a Qt line edit and the rich edit over a Qt plain-text editor.
#include "platform/Controls.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <stdexcept>

#include "platform/ControlKit.h"
#include "platform/FileAccess.h"
#include "platform/Strings.h"

namespace latticor {

using namespace detail::kit;

// ---- TEdit ---------------------------------------------------------------------------------------------------------

TEdit::TEdit(TComponent* owner, TWinControl* parent) : TWinControl(owner, detail::DefaultParent(owner, parent)) {
    // Attach comes before ColorChanged and FontChanged, because both reach for the widget through
    // this object.
    Impl().color = clWindow;
    auto* e = new QLineEdit;
    e->setFocusPolicy(Qt::StrongFocus);
    e->setMaxLength(32767);
    // Qt emits textChanged for typed and for programmed changes alike, so SetText runs OnChange
    // too when the text differs.
    QObject::connect(e, &QLineEdit::textChanged, [this] {
        if (OnChange) SafeCall([this] { OnChange(this); });
    });
    Access::Attach(*this, e, true);
    ColorChanged();
    FontChanged();
}

std::string TEdit::Text() const { return FromQ(Q<QLineEdit>(*this)->text()); }
// The remembered value goes first: setText runs OnChange at once, and a handler asking ShownValue
// there must not get the value of the text before.
void TEdit::SetText(std::string_view t) {
    shownValue_.reset();
    Q<QLineEdit>(*this)->setText(ToQ(t));
}

namespace {
// Cuts spaces and tabs at both ends: in "  0.35" the first other character is at 2 and the last at
// 5, which gives 5 - 2 + 1 = 4 characters. A text of blanks gives an empty view. The result points
// into s and lives no longer than it.
std::string_view WithoutBlanks(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}
}  // namespace

// Shows text for a value that may be more exact than it, such as 1.0 / 3 shown as "0.333". SetText
// drops the value held before, so the new one is stored after it; an OnChange handler run by
// SetText therefore finds none yet.
void TEdit::ShowValue(double value, std::string_view text) {
    SetText(text);
    shownText_ = WithoutBlanks(Text());  // a text longer than MaxLength is held as cut
    shownValue_ = value;
}

// Gives the exact value back as long as the field still reads as ShowValue left it, blanks at the
// ends aside. Typing "0.3330" over "0.333" gives nullopt, so the caller has to parse the text;
// typing "0.333" again brings the value back.
std::optional<double> TEdit::ShownValue() const {
    if (shownValue_ && WithoutBlanks(Text()) == shownText_) return shownValue_;
    return std::nullopt;
}
// 0 stands for no limit, which the widget holds as 32767.
int TEdit::MaxLength() const {
    int n = Q<QLineEdit>(*this)->maxLength();
    return n >= 32767 ? 0 : n;
}
void TEdit::SetMaxLength(int n) {
    // Asked before the limit changes, since Qt cuts a longer text at once and the comparison would
    // then fail. With 12.345 shown as "12.345", a limit of 4 leaves "12.3", and ShownValue still
    // gives 12.345.
    const bool held = ShownValue().has_value();
    Q<QLineEdit>(*this)->setMaxLength(n <= 0 ? 32767 : n);
    if (held) shownText_ = WithoutBlanks(Text());  // a text cut to the new length is still the text shown
}
bool TEdit::ReadOnly() const { return Q<QLineEdit>(*this)->isReadOnly(); }
void TEdit::SetReadOnly(bool v) { Q<QLineEdit>(*this)->setReadOnly(v); }
bool TEdit::Modified() const { return Q<QLineEdit>(*this)->isModified(); }
void TEdit::SetModified(bool v) { Q<QLineEdit>(*this)->setModified(v); }
// Without a selection Qt's selectionStart is -1, so the caret's position is given instead.
int TEdit::SelStart() const {
    auto* e = Q<QLineEdit>(*this);
    return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
}
// Moving the caret drops the selection, so a caller sets the start first and the length after it.
void TEdit::SetSelStart(int s) { Q<QLineEdit>(*this)->setCursorPosition(s); }
int TEdit::SelLength() const { return int(Q<QLineEdit>(*this)->selectedText().size()); }
void TEdit::SetSelLength(int n) {
    auto* e = Q<QLineEdit>(*this);
    int s = SelStart();
    e->setSelection(s, n);
}
void TEdit::SelectAll() { Q<QLineEdit>(*this)->selectAll(); }

// The text is selected before the base class is told, so that whatever it runs finds the selection
// made and may change it.
void TEdit::DoEnter() {
    if (autoSelect_) SelectAll();
    TWinControl::DoEnter();
}

// Changes the background role in a copy of the widget's own palette, so the other roles, the text
// colour among them, stay as they are.
void TEdit::ColorChanged() {
    QPalette pal = Q<QWidget>(*this)->palette();
    pal.setColor(QPalette::Base, ToQColor(Color()));
    Q<QWidget>(*this)->setPalette(pal);
}
void TEdit::FontChanged() { SetTextColor(Q<QWidget>(*this), Font().Color()); }

// ---- TRichEdit -----------------------------------------------------------------------------------------------------

namespace {
// The editor together with what the document cannot tell by itself. A Qt document has at least one
// block, so no lines and one empty line look the same there; emptyLine tells them apart. The
// change fields are filled by NoteChange and read by LastLinesChange.
struct RichWidget : QPlainTextEdit {
    bool emptyLine = false;  // the document holds one empty line (an empty document holds none)
    TLinesChange change;     // the change OnChange is called for
    bool changeSeen = false;  // a change has been noted since the last OnChange
    int blocks = 1;          // the document's blocks after the change noted last
    bool empty = true;       // the document was empty after the change noted last

    // Notes a change of the document's characters [position, position + added), which replaced removed ones, in
    // lines: the blocks from the one at position to the one at its end, against as many blocks of the document
    // before it less those it added. Two changes before one OnChange are told as a whole, and so is a change from
    // or to an empty document, whose one block may be no line.
    void NoteChange(int position, int added) {
        // Inserting "x\n" before the second of three lines a, b, c gives position 2 and added 2.
        // The blocks touched are 1 and 2, so First is 1 and Added 2; the document grew from 3
        // blocks to 4, so Removed is 2 - 1 = 1: line b became x and b.
        QTextDocument* d = document();
        const int now = d->blockCount();
        const bool wasEmpty = empty;
        empty = d->isEmpty();
        TLinesChange c;
        const QTextBlock first = d->findBlock(position);
        QTextBlock last = d->findBlock(position + added);
        // The end of a change can lie past the last character, where findBlock finds no block; the
        // last block then stands for it.
        if (!last.isValid()) last = d->lastBlock();
        c.First = first.isValid() ? first.blockNumber() : 0;
        c.Added = last.blockNumber() - c.First + 1;
        // Deleting "b\n" from a, b, c touches the one block left at that position and shrinks the
        // document by one, so Removed is 1 - (2 - 3) = 2: b and c became c.
        c.Removed = c.Added - (now - blocks);
        // A negative count means the figures do not fit together, so no range is claimed and the
        // change counts as whole.
        c.Whole = changeSeen || wasEmpty || empty || !first.isValid() || c.Removed < 0;
        blocks = now;
        change = c;
        changeSeen = true;
    }
};

// Presents the document's blocks as a list of lines. It keeps no text of its own, so edits by the
// user and by the program show at once. The widget is not owned.
class RichLines : public TStrings {
public:
    explicit RichLines(RichWidget* w) : w_(w) {}
    int Count() const override {
        QTextDocument* d = w_->document();
        if (d->isEmpty() && !w_->emptyLine) return 0;
        return d->blockCount();
    }
    std::string Get(int i) const override {
        CheckListIndex(i, Count() - 1);
        return FromQ(w_->document()->findBlockByNumber(i).text());
    }
    void Put(int i, const std::string& s) override {
        CheckListIndex(i, Count() - 1);
        // The selection ends before the block's separator, so the line changes without joining the
        // next one. A line feed inside s starts a further block.
        QTextCursor c(w_->document()->findBlockByNumber(i));
        c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        c.insertText(ToQ(s));
    }
    void Insert(int i, const std::string& s) override {
        int n = Count();
        CheckListIndex(i, n);
        QTextDocument* d = w_->document();
        // An empty list still has its one block, so the text goes into it without a separator.
        // Inserting "" changes nothing in the document; the flag alone then makes Count give 1.
        if (n == 0) {
            QTextCursor c(d);
            c.insertText(ToQ(s));
            w_->emptyLine = s.empty();
            return;
        }
        bool wasEmptyLine = w_->emptyLine;
        w_->emptyLine = false;
        // At the end the separator goes before the new text, elsewhere after it: with lines a and
        // b, Insert(2, "c") adds "\nc" at the end and Insert(0, "c") puts "c\n" before a.
        if (i == n) {
            QTextCursor c(d);
            c.movePosition(QTextCursor::End);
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
        // Removing the text of the one line would leave its block behind, so Clear is used, which
        // also resets emptyLine.
        if (n == 1) {
            Clear();
            return;
        }
        QTextDocument* d = w_->document();
        QTextCursor c(d);
        // A line followed by another goes with its own separator. The last has none, so the one
        // before it is taken: with lines "a" and "bc" the selection starts at 0 + 2 - 1 = 1, just
        // after "a", and covers "\nbc".
        if (i < n - 1) {
            c.setPosition(d->findBlockByNumber(i).position());
            c.setPosition(d->findBlockByNumber(i + 1).position(), QTextCursor::KeepAnchor);
        } else {
            QTextBlock prev = d->findBlockByNumber(i - 1);
            c.setPosition(prev.position() + prev.length() - 1);
            c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        }
        c.removeSelectedText();
        // At least two lines were there, so an empty document now means one empty line is left,
        // not none.
        if (d->isEmpty()) w_->emptyLine = true;
    }
    void Clear() override {
        w_->clear();
        w_->emptyLine = false;
    }
    // The lines block after block (looking each line up by its number would search the document once a line),
    // without a copy of the whole text besides them.
    std::vector<std::string> ToVector() const override {
        std::vector<std::string> v;
        // An empty document still has a block to walk over, which would come out as a line.
        if (Count() == 0) return v;
        QTextDocument* d = w_->document();
        v.reserve(static_cast<std::size_t>(d->blockCount()));
        for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) v.push_back(FromQ(b.text()));
        return v;
    }
    bool Equals(const std::vector<std::string>& lines) const {
        // With the counts equal, the walk below cannot run past the end of lines. The empty list
        // returns before it, because the document has one block even then.
        if (static_cast<std::size_t>(Count()) != lines.size()) return false;
        if (lines.empty()) return true;
        std::size_t k = 0;
        for (QTextBlock b = w_->document()->begin(); b.isValid(); b = b.next())
            if (FromQ(b.text()) != lines[k++]) return false;
        return true;
    }
    // Replaces the lines by these in one change of the document, as setPlainText does (the undo history and the
    // modified flag cleared, the caret at the start), with the text handed over in pieces of some hundred kB.
    void Assign(const std::vector<std::string>& lines) {
        constexpr std::size_t Piece = std::size_t(1) << 18;
        QTextDocument* d = w_->document();
        // Switching undo off clears the history and keeps the old and the new text from being
        // recorded in it.
        d->setUndoRedoEnabled(false);
        QTextCursor c(d);
        // The edit block joins the removal and all pieces into one change, so OnChange does not
        // see a half-filled document.
        c.beginEditBlock();
        c.select(QTextCursor::Document);
        c.removeSelectedText();
        std::string piece;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // Line feeds stand between lines, so {"a", "b"} makes two blocks and no empty third.
            if (i > 0) piece += '\n';
            piece += lines[i];
            // The size is looked at after a whole line was added, so a piece may exceed 262144
            // bytes but does not end within a line. The last line hands over whatever is left.
            if (piece.size() >= Piece || i + 1 == lines.size()) {
                c.insertText(ToQ(piece));
                // The swap gives the piece's memory back, which clear() would keep.
                std::string().swap(piece);
            }
        }
        // Set before endEditBlock, which runs OnChange: a handler there must already get the right
        // Count.
        w_->emptyLine = lines.size() == 1 && lines[0].empty();
        c.endEditBlock();
        d->setUndoRedoEnabled(true);
        // Comes after the edit, which marks the document as modified.
        d->setModified(false);
        w_->moveCursor(QTextCursor::Start);
    }
    // Replaces the lines by those of text (split as SetText splits) in one change of the document.
    void Replace(std::string_view text) {
        TStringList lines;
        lines.SetText(text);
        Assign(lines.ToVector());
    }

private:
    RichWidget* w_;
};
}  // namespace

TRichEdit::TRichEdit(TComponent* owner, TWinControl* parent) : TWinControl(owner, detail::DefaultParent(owner, parent)) {
    Impl().color = clWindow;
    Impl().wantsDialogKeys = true;
    auto* e = new RichWidget;
    e->setFocusPolicy(Qt::StrongFocus);
    e->setTabChangesFocus(false);
    e->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    lines_ = std::make_unique<RichLines>(e);
    // For one edit Qt emits contentsChange before textChanged, so the change is noted by the time
    // OnChange runs.
    QObject::connect(e->document(), &QTextDocument::contentsChange,
                     [e](int position, int, int added) { e->NoteChange(position, added); });
    QObject::connect(e, &QPlainTextEdit::textChanged, [this, e] {
        // Once there is text the flag has to go; otherwise deleting all of it later would leave
        // one line instead of none.
        if (!e->document()->isEmpty()) e->emptyLine = false;
        if (OnChange) SafeCall([this] { OnChange(this); });
        // Cleared after the handler, so LastLinesChange describes a range of lines just while
        // OnChange runs.
        e->changeSeen = false;
    });
    Access::Attach(*this, e, true, e->viewport());
    ColorChanged();
}

TRichEdit::~TRichEdit() = default;

TStrings& TRichEdit::Lines() { return *lines_; }

// A line break is two characters here but one in SelStart, SelLength and FindText: in lines "a"
// and "b", b stands at 3 in this text and at position 2 in the editor.
std::string TRichEdit::Text() const {
    std::string t = FromQ(Q<QPlainTextEdit>(*this)->toPlainText());
    std::string r;
    for (char c : t) {
        if (c == '\n') r += "\r\n";
        else r += c;
    }
    return r;
}

// The cast holds because the constructor makes lines_ a RichLines.
void TRichEdit::SetText(std::string_view t) { static_cast<RichLines&>(*lines_).Replace(t); }

void TRichEdit::SetLines(const std::vector<std::string>& lines) { static_cast<RichLines&>(*lines_).Assign(lines); }

bool TRichEdit::HoldsLines(const std::vector<std::string>& lines) const {
    return static_cast<const RichLines&>(*lines_).Equals(lines);
}

// Outside OnChange no noted change is current, so Whole is set and a caller has to take up all the
// lines.
TLinesChange TRichEdit::LastLinesChange() const {
    const auto* e = static_cast<const RichWidget*>(Q<QPlainTextEdit>(*this));
    TLinesChange c = e->change;
    c.Whole = c.Whole || !e->changeSeen;
    return c;
}

void TRichEdit::LoadFromFile(const std::string& fileName, std::size_t maxBytes) {
    std::string all;
    // Throws before the editor is touched, so a failed read leaves its text as it was. The limit
    // is handed on for the message just when it was the reason.
    if (const int e = ReadRegularFile(fileName, all, maxBytes); e != 0)
        throw std::runtime_error(FileFailureText("Cannot read file", fileName, e, e == StatusFileTooLarge ? maxBytes : 0));
    SetText(WithoutByteOrderMark(all));
}
void TRichEdit::Clear() { lines_->Clear(); }

int TRichEdit::SelStart() const { return Q<QPlainTextEdit>(*this)->textCursor().selectionStart(); }

// Qt refuses a position outside the document, so it is clamped. textCursor() gives a copy, which
// has to be set back to take effect.
void TRichEdit::SetSelStart(int s) {
    auto* e = Q<QPlainTextEdit>(*this);
    QTextCursor c = e->textCursor();
    c.setPosition(std::clamp(s, 0, GetTextLen()));
    e->setTextCursor(c);
}

int TRichEdit::SelLength() const {
    QTextCursor c = Q<QPlainTextEdit>(*this)->textCursor();
    return c.selectionEnd() - c.selectionStart();
}

// Collapses the selection to its start and drags the caret from there, so a length beyond the end
// stops at the end of the text.
void TRichEdit::SetSelLength(int n) {
    auto* e = Q<QPlainTextEdit>(*this);
    QTextCursor c = e->textCursor();
    int s = c.selectionStart();
    c.setPosition(s);
    c.setPosition(std::clamp(s + n, 0, GetTextLen()), QTextCursor::KeepAnchor);
    e->setTextCursor(c);
}

std::string TRichEdit::SelText() const {
    QString s = Q<QPlainTextEdit>(*this)->textCursor().selectedText();
    // Qt's selected text marks line breaks with U+2029 instead of a line feed.
    s.replace(QChar::ParagraphSeparator, "\r\n");
    return FromQ(s);
}

void TRichEdit::SetSelText(std::string_view t) {
    std::string s;
    for (std::size_t i = 0; i < t.size(); ++i) {
        // The CR of a CR LF pair is skipped and its LF taken in the next round, while a lone CR
        // becomes LF: "a\r\nb\rc" is inserted as "a\nb\nc", three lines.
        if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') continue;
        s += t[i] == '\r' ? '\n' : t[i];
    }
    Q<QPlainTextEdit>(*this)->textCursor().insertText(ToQ(s));
}

void TRichEdit::SelectAll() { Q<QPlainTextEdit>(*this)->selectAll(); }

// Qt counts the separator that ends the last block too, so an empty document has 1 character and
// gives 0. The result is also the last position a caret can take.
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
    // The match must end within the range: from 10 with length 5, one at 12 to 16 is refused since
    // 16 > 15. A negative length sets no end.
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
    // Each bar is either always on or always off; a style that names neither direction turns both
    // off.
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
    pal.setColor(QPalette::Base, ToQColor(Color()));
    Q<QWidget>(*this)->setPalette(pal);
}

}  // namespace latticor
