// Open, save, colour and find dialogs, and the clipboard. Under a test session the file and colour dialogs
// take the test's answers; where nobody can answer they fail at once.
#include "platform/Dialogs.h"

#include <algorithm>
#include <cctype>

#include <QClipboard>
#include <QColorDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include "platform/Answers.h"
#include "platform/Canvas.h"
#include "platform/Controls.h"
#include "platform/DialogsQt.h"
#include "platform/FileAccess.h"
#include "platform/MessageBox.h"
#include "platform/QtBridge.h"

namespace latticor {

using detail::FromQ;
using detail::ToQ;

namespace {
// Gives one piece more than there are bars and keeps empty pieces, so "Text|*.txt|" yields "Text",
// "*.txt" and "". The filter methods rely on this: a piece's place in the list tells whether it is
// a description (even) or patterns (odd).
std::vector<std::string> SplitBar(const std::string& s) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : s) {
        if (c == '|') {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(cur);
    return parts;
}

// A dot counts only after the last slash: "/a.b/ring" has no extension, while "ring." and "0.35"
// have one.
bool HasExtension(const std::string& path) {
    auto slash = path.find_last_of('/');
    auto dot = path.find_last_of('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

// Whether the last dot of the file name of path begins an extension: one with a letter ("ring.lat", "old.txt").
// A dot before digits alone is part of the name ("0.35", "-0.5", "beam_1.5").
bool HasNamedExtension(const std::string& path) {
    // Without this test a path with no dot would give npos + 1, which is 0, and the whole path
    // would be searched for a letter as if it were the extension.
    if (!HasExtension(path)) return false;
    const std::string ext = path.substr(path.find_last_of('.') + 1);
    // The character is taken as unsigned because isalpha is undefined for negative values, which
    // bytes above 127 can have as plain char.
    return std::any_of(ext.begin(), ext.end(), [](unsigned char c) { return std::isalpha(c) != 0; });
}
}  // namespace

namespace detail {

// Returns the filters spelled as the dialog holds them, in the order of f.Filter, so that
// RealFileDialog can turn the selected filter back into an index.
QStringList ConfigureFileDialog(QFileDialog& d, const TFileDialog& f) {
    d.setWindowTitle(ToQ(f.Title));
    if (!f.InitialDir.empty()) d.setDirectory(ToQ(f.InitialDir));
    d.setAcceptMode(f.IsSave() ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d.setFileMode(f.IsSave() ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The layer asks before a file is replaced (MayReplaceFile), the dialog never: one question, in our words.
    d.setOption(QFileDialog::DontConfirmOverwrite, true);
    QStringList filters;
    for (int i = 1; i <= f.FilterCount(); ++i) {
        QString pats = ToQ(f.FilterPatterns(i));
        // Qt separates the patterns of a filter by blanks: "Text" with "*.txt;*.log" becomes "Text
        // (*.txt *.log)".
        pats.replace(';', ' ');
        filters << ToQ(f.FilterDescription(i)) + " (" + pats + ")";
    }
    if (!filters.isEmpty()) {
        d.setNameFilters(filters);
        // The dialog keeps its filters cleaned (a run of blanks made one, as in "Version 4.0  standard"): a filter
        // is chosen, and the user's choice found, as the dialog keeps it.
        if (d.nameFilters().size() == filters.size()) filters = d.nameFilters();
        // FilterIndex counts from 1; a value out of range leaves the dialog's own choice. This
        // must follow the respelling above, since selectNameFilter looks for the exact text.
        if (f.FilterIndex >= 1 && f.FilterIndex <= filters.size()) d.selectNameFilter(filters[f.FilterIndex - 1]);
    }
    if (!f.DefaultExt.empty()) d.setDefaultSuffix(ToQ(f.DefaultExt));
    // A name with a star is a pattern and not a file, so it is not offered as the chosen file.
    if (!f.FileName.empty() && f.FileName.find('*') == std::string::npos) d.selectFile(ToQ(f.FileName));
    return filters;
}

// With typed null the user answers; otherwise the text is typed into the dialog and Enter pressed,
// with filter number chosen picked first if there is one. On acceptance FileName and FilterIndex
// take the result; on cancel both stay as they were.
bool RealFileDialog(TFileDialog& f, const std::string* typed, int chosen) {
    const KeyboardReturns back;
    QFileDialog d(back.Opener(), ToQ(f.Title), ToQ(f.InitialDir));
    // The keys go to Qt widgets, and a native dialog has none to receive them.
    if (typed) d.setOption(QFileDialog::DontUseNativeDialog, true);
    const QStringList filters = ConfigureFileDialog(d, f);
    bool open = false;  // set when the typed name and Enter left the dialog open
    if (typed) {
        // exec below blocks, so the typing is queued here and runs once its event loop has
        // started.
        QTimer::singleShot(0, &d, [&d, &open, typed, chosen] {
            if (chosen >= 1 && chosen <= d.nameFilters().size()) d.selectNameFilter(d.nameFilters()[chosen - 1]);
            QWidget* box = QApplication::focusWidget();
            // The focused widget gets the keys only if it belongs to this dialog; otherwise the
            // name field does, and failing that the dialog itself.
            if (!box || !d.isAncestorOf(box)) box = d.findChild<QLineEdit*>("fileNameEdit");
            if (!box) box = &d;
            // A name already offered is selected, so that the first key replaces it instead of
            // adding to it.
            if (auto* edit = qobject_cast<QLineEdit*>(box)) edit->selectAll();
            for (QChar ch : ToQ(*typed)) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
                QCoreApplication::sendEvent(box, &press);
            }
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
            QCoreApplication::sendEvent(box, &enter);
            // If Enter closes the dialog, exec returns and d is destroyed, which cancels this
            // timer. If it is still running after a second, the timer notes that and rejects the
            // dialog, or exec would wait on.
            QTimer::singleShot(1000, &d, [&d, &open] {
                open = d.isVisible();
                d.reject();
            });
        });
    }
    bool ok = false;
    if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty()) {
        f.FileName = FromQ(d.selectedFiles().first());
        int idx = int(filters.indexOf(d.selectedNameFilter()));
        // A filter that is not found gives -1 and leaves FilterIndex alone.
        if (idx >= 0) f.FilterIndex = idx + 1;
        ok = true;
    }
    // Thrown only after exec has returned, since an exception must not pass through Qt's event
    // loop.
    if (open) throw UnansweredDialog("Enter did not close file dialog \"" + f.Title + "\"");
    return ok;
}

}  // namespace detail

TFileDialog::TFileDialog(TComponent* owner, bool save) : TComponent(owner), save_(save) {}

int TFileDialog::FilterCount() const {
    if (Filter.empty()) return 0;
    // Pieces go in pairs, and a last one without a partner is not counted: "Text|*.txt|All" has
    // three pieces and gives 1.
    return int(SplitBar(Filter).size() / 2);
}

// Filters count from 1; an index outside them gives an empty string.
std::string TFileDialog::FilterDescription(int i) const {
    auto p = SplitBar(Filter);
    std::size_t k = std::size_t(2 * (i - 1));
    return i >= 1 && k < p.size() ? p[k] : std::string();
}

std::string TFileDialog::FilterPatterns(int i) const {
    auto p = SplitBar(Filter);
    // For "Text|*.txt|All|*" and i = 2, k is 3, which gives "*".
    std::size_t k = std::size_t(2 * (i - 1) + 1);
    return i >= 1 && k < p.size() ? p[k] : std::string();
}

// True means that nothing stands against going on: either there was no replaceable file to ask
// about or the user said yes. It does not promise that the write will succeed.
bool MayReplaceFile(const std::string& file, const std::string& caption, const std::string& what) {
    // Only a file that a save could replace is asked about; the writer names the reason it cannot replace another.
    if (file.empty() || CheckRegularFile(file) != 0 || CheckReplaceable(file) != 0) return true;
    const std::string question = "The file \"" + file + "\" exists already.\nReplace it" +
                                 (what.empty() ? "" : " with " + what) + "?";
    // The second button, No, is the default, so a hasty Enter keeps the file.
    return MessageBox(question, caption.empty() ? "REPLACE FILE" : caption,
                      MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

// Answering No to the replace question shows the dialog again with the refused name still in
// FileName. The question comes after ExecuteOnce has added the default extension, so it names the
// final file. Under scripted answers each round takes a further answer.
bool TFileDialog::Execute() {
    for (;;) {
        if (!ExecuteOnce()) return false;
        if (!save_ || !(Options & ofOverwritePrompt) || MayReplaceFile(FileName, Title)) return true;
    }
}

// One showing of the dialog, without the replace question. A script's answer function works on
// this object directly and its result stands for OK or cancel.
bool TFileDialog::ExecuteOnce() {
    bool ok = false;
    if (detail::ScriptedAnswers* s = detail::CurrentAnswers()) {
        std::function<bool(TFileDialog&)> answer;
        if (!s->TakeFileAnswer(answer))
            throw UnansweredDialog("file dialog \"" + Title + "\" shown with no answer left");
        ok = answer(*this);
    } else if (detail::NobodyToAnswer()) {
        throw UnansweredDialog("file dialog \"" + Title + "\" shown with nobody to answer it");
    } else {
        ok = detail::RealFileDialog(*this, nullptr);
    }
    // A saved name whose dot is part of the name ("0.35") has no extension either: it gets the default one, so
    // that the filter of the dialog that opens it again shows it.
    if (ok && !DefaultExt.empty() && !FileName.empty() && !(save_ ? HasNamedExtension(FileName) : HasExtension(FileName)))
        FileName += "." + DefaultExt;
    return ok;
}

bool TColorDialog::Execute() {
    if (detail::ScriptedAnswers* s = detail::CurrentAnswers()) {
        bool ok = false;
        // The script fills a copy, so a cancelled answer leaves Color unchanged.
        TColor c = Color;
        if (!s->TakeColorAnswer(ok, c)) throw UnansweredDialog("colour dialog shown with no answer left");
        if (ok) Color = c;
        return ok;
    }
    if (detail::NobodyToAnswer()) throw UnansweredDialog("colour dialog shown with nobody to answer it");
    const detail::KeyboardReturns back;
    QColor q = QColorDialog::getColor(detail::ToQColor(Color), back.Opener());
    // Qt reports a cancel as an invalid colour.
    if (!q.isValid()) return false;
    Color = detail::FromQColor(q);
    return true;
}

TFindDialog::TFindDialog(TComponent* owner) : TComponent(owner) {}

TFindDialog::~TFindDialog() = default;

// Builds the window on the first call and reuses it afterwards. The result is always true and says
// nothing of a search; searches are reported through OnFind.
bool TFindDialog::Execute() {
    if (!window_) {
        window_ = NewForm<TForm>(this);
        window_->SetCaption("Find");
        window_->SetBorderStyle(bsDialog);
        window_->SetClientWidth(350);
        window_->SetClientHeight(100);
        auto* label = new TLabel(window_);
        label->SetCaption("Fi&nd what:");
        label->SetBounds(8, 12, 60, 16);
        edit_ = new TEdit(window_);
        edit_->SetBounds(72, 8, 180, 22);
        matchCase_ = new TCheckBox(window_);
        matchCase_->SetCaption("Match &case");
        matchCase_->SetBounds(8, 44, 200, 20);
        wholeWord_ = new TCheckBox(window_);
        wholeWord_->SetCaption("Match &whole word only");
        wholeWord_->SetBounds(8, 68, 200, 20);
        auto* next = new TButton(window_);
        next->SetCaption("&Find Next");
        next->SetDefault(true);
        next->SetBounds(264, 8, 78, 24);
        next->OnClick = [this](TObject*) { FindNext(); };
        auto* cancel = new TButton(window_);
        cancel->SetCaption("Cancel");
        cancel->SetCancel(true);
        cancel->SetBounds(264, 40, 78, 24);
        cancel->OnClick = [this](TObject*) { CloseDialog(); };
    }
    // The fields are filled from FindText and Options at every call, so text typed but never
    // searched for is lost when the dialog is executed again.
    edit_->SetText(FindText);
    matchCase_->SetChecked(Options & frMatchCase);
    wholeWord_->SetChecked(Options & frWholeWord);
    window_->Show();
    return true;
}

// Only hides the window, because the next Execute uses it and its controls again.
void TFindDialog::CloseDialog() {
    if (window_) window_->Hide();
}

// The fields are copied before OnFind runs, so the handler can read FindText and Options. Before
// the first Execute there is no window, and the values the program set are used.
void TFindDialog::FindNext() {
    if (window_) {
        FindText = edit_->Text();
        // Options is built anew: frDown is always set, and flags other than these three are
        // dropped.
        Options = frDown | (matchCase_->Checked() ? frMatchCase : 0u) | (wholeWord_->Checked() ? frWholeWord : 0u);
    }
    if (OnFind) OnFind(this);
}

std::string TClipboard::AsText() const { return FromQ(QGuiApplication::clipboard()->text()); }
void TClipboard::SetAsText(std::string_view text) { QGuiApplication::clipboard()->setText(ToQ(text)); }
bool TClipboard::HasText() const { return !QGuiApplication::clipboard()->text().isEmpty(); }
void TClipboard::Clear() { QGuiApplication::clipboard()->clear(); }

void TClipboard::SetAsBitmap(const TBitmap& bitmap) {
    // A bitmap without an image leaves the clipboard as it was.
    if (QImage* image = bitmap.Target()->Image()) QGuiApplication::clipboard()->setImage(*image);
}
bool TClipboard::HasBitmap() const { return !QGuiApplication::clipboard()->image().isNull(); }
TSize TClipboard::BitmapSize() const {
    const QImage image = QGuiApplication::clipboard()->image();
    return image.isNull() ? TSize{0, 0} : TSize{image.width(), image.height()};
}

// The application must exist before Qt's clipboard is used, hence EnsureApp comes first. All
// callers share one static object, which they must not delete.
TClipboard* Clipboard() {
    detail::EnsureApp();
    static TClipboard c;
    return &c;
}

}  // namespace latticor
