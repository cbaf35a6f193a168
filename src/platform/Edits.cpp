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

namespace latticor {

using namespace detail::kit;

// ---- TEdit ---------------------------------------------------------------------------------------------------------

TEdit::TEdit(TComponent* owner, TWinControl* parent) : TWinControl(owner, detail::DefaultParent(owner, parent)) {
    Impl().color = clWindow;
    auto* e = new QLineEdit;
    e->setFocusPolicy(Qt::StrongFocus);
    e->setMaxLength(32767);
    QObject::connect(e, &QLineEdit::textChanged, [this] {
        if (OnChange) SafeCall([this] { OnChange(this); });
    });
    Access::Attach(*this, e, true);
    ColorChanged();
    FontChanged();
}

std::string TEdit::Text() const { return FromQ(Q<QLineEdit>(*this)->text()); }
void TEdit::SetText(std::string_view t) { Q<QLineEdit>(*this)->setText(ToQ(t)); }
int TEdit::MaxLength() const {
    int n = Q<QLineEdit>(*this)->maxLength();
    return n >= 32767 ? 0 : n;
}
void TEdit::SetMaxLength(int n) { Q<QLineEdit>(*this)->setMaxLength(n <= 0 ? 32767 : n); }
bool TEdit::ReadOnly() const { return Q<QLineEdit>(*this)->isReadOnly(); }
void TEdit::SetReadOnly(bool v) { Q<QLineEdit>(*this)->setReadOnly(v); }
bool TEdit::Modified() const { return Q<QLineEdit>(*this)->isModified(); }
void TEdit::SetModified(bool v) { Q<QLineEdit>(*this)->setModified(v); }
int TEdit::SelStart() const {
    auto* e = Q<QLineEdit>(*this);
    return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
}
void TEdit::SetSelStart(int s) { Q<QLineEdit>(*this)->setCursorPosition(s); }
int TEdit::SelLength() const { return int(Q<QLineEdit>(*this)->selectedText().size()); }
void TEdit::SetSelLength(int n) {
    auto* e = Q<QLineEdit>(*this);
    int s = SelStart();
    e->setSelection(s, n);
}
void TEdit::SelectAll() { Q<QLineEdit>(*this)->selectAll(); }

void TEdit::DoEnter() {
    if (autoSelect_) SelectAll();
    TWinControl::DoEnter();
}

void TEdit::ColorChanged() {
    QPalette pal = Q<QWidget>(*this)->palette();
    pal.setColor(QPalette::Base, ToQColor(Color()));
    Q<QWidget>(*this)->setPalette(pal);
}
void TEdit::FontChanged() { SetTextColor(Q<QWidget>(*this), Font().Color()); }

// ---- TRichEdit -----------------------------------------------------------------------------------------------------

namespace {
struct RichWidget : QPlainTextEdit {
    bool emptyLine = false;  // the document holds one empty line (an empty document holds none)
};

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
        QTextCursor c(w_->document()->findBlockByNumber(i));
        c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        c.insertText(ToQ(s));
    }
    void Insert(int i, const std::string& s) override {
        int n = Count();
        CheckListIndex(i, n);
        QTextDocument* d = w_->document();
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
        if (i < n - 1) {
            c.setPosition(d->findBlockByNumber(i).position());
            c.setPosition(d->findBlockByNumber(i + 1).position(), QTextCursor::KeepAnchor);
        } else {
            QTextBlock prev = d->findBlockByNumber(i - 1);
            c.setPosition(prev.position() + prev.length() - 1);
            c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        }
        c.removeSelectedText();
        if (d->isEmpty()) w_->emptyLine = true;
    }
    void Clear() override {
        w_->clear();
        w_->emptyLine = false;
    }
    // The lines from one copy of the whole text, split where its blocks end: looking each line up by its number
    // searches the document once a line.
    std::vector<std::string> ToVector() const override {
        std::vector<std::string> v;
        if (Count() == 0) return v;
        const QString all = w_->document()->toRawText();
        v.reserve(static_cast<std::size_t>(w_->document()->blockCount()));
        qsizetype from = 0;
        for (;;) {
            const qsizetype end = all.indexOf(QChar::ParagraphSeparator, from);
            v.push_back(FromQ(all.mid(from, end < 0 ? -1 : end - from)));
            if (end < 0) break;
            from = end + 1;
        }
        return v;
    }
    // Replaces the lines by these in one change of the document.
    void Assign(const std::vector<std::string>& lines) {
        std::string joined;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i > 0) joined += '\n';
            joined += lines[i];
        }
        w_->emptyLine = lines.size() == 1 && joined.empty();
        w_->setPlainText(ToQ(joined));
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
    QObject::connect(e, &QPlainTextEdit::textChanged, [this, e] {
        if (!e->document()->isEmpty()) e->emptyLine = false;
        if (OnChange) SafeCall([this] { OnChange(this); });
    });
    Access::Attach(*this, e, true, e->viewport());
    ColorChanged();
}

TRichEdit::~TRichEdit() = default;

TStrings& TRichEdit::Lines() { return *lines_; }

std::string TRichEdit::Text() const {
    std::string t = FromQ(Q<QPlainTextEdit>(*this)->toPlainText());
    std::string r;
    for (char c : t) {
        if (c == '\n') r += "\r\n";
        else r += c;
    }
    return r;
}

void TRichEdit::SetText(std::string_view t) { static_cast<RichLines&>(*lines_).Replace(t); }

void TRichEdit::SetLines(const std::vector<std::string>& lines) { static_cast<RichLines&>(*lines_).Assign(lines); }

void TRichEdit::LoadFromFile(const std::string& fileName, std::size_t maxBytes) {
    std::string all;
    if (const int e = ReadRegularFile(fileName, all, maxBytes); e != 0)
        throw std::runtime_error(FileFailureText("Cannot read file", fileName, e, e == StatusFileTooLarge ? maxBytes : 0));
    SetText(all);
}
void TRichEdit::Clear() { lines_->Clear(); }

int TRichEdit::SelStart() const { return Q<QPlainTextEdit>(*this)->textCursor().selectionStart(); }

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
    s.replace(QChar::ParagraphSeparator, "\r\n");
    return FromQ(s);
}

void TRichEdit::SetSelText(std::string_view t) {
    std::string s;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') continue;
        s += t[i] == '\r' ? '\n' : t[i];
    }
    Q<QPlainTextEdit>(*this)->textCursor().insertText(ToQ(s));
}

void TRichEdit::SelectAll() { Q<QPlainTextEdit>(*this)->selectAll(); }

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
