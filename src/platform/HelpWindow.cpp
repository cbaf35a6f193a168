// The help window: a text browser over the HTML pages of the help folder under a row of buttons (contents,
// back, forward) and a find field. One window serves the whole run; every Help command brings it back.
#include "platform/HelpWindow.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QPointer>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>

#include "platform/ControlImpl.h"
#include "platform/Controls.h"
#include "platform/MessageBox.h"
#include "platform/System.h"

namespace latticor {

namespace {

THelpWindow*& Instance() {
    static THelpWindow* w = nullptr;
    return w;
}

// The folders that may hold the pages, in the order they are tried.
std::vector<QString> HelpFolders() {
    const QString bin = QCoreApplication::applicationDirPath();
    std::vector<QString> folders{bin + "/../share/latticor/help", bin + "/help"};
#ifdef LATTICOR_HELP_BUILD_DIR
    folders.push_back(QStringLiteral(LATTICOR_HELP_BUILD_DIR));
#endif
    return folders;
}

constexpr int ButtonRow = 36;  // the height of the row of buttons above the page

// The title of the window over a page: "Latticor Help - Ring window"; the contents' own title already names the
// help.
QString CaptionForPage(const QString& title) {
    QString t = title;
    if (t.startsWith("Latticor Help: ")) t = t.mid(15);
    return t.isEmpty() ? QStringLiteral("Latticor Help") : "Latticor Help - " + t;
}

// A widget the user works with: a control that takes the keyboard (buttons, fields, lists, scroll bars), a
// panel that acts as a button, a menu bar. Pictures, labels and plain panels are not.
bool IsWorkingControl(QWidget* w) {
    if (qobject_cast<QMenuBar*>(w)) return true;
    TControl* c = detail::Access::ControlOf(w);
    if (!c || detail::Access::Widget(*c) != w || dynamic_cast<TForm*>(c) || !c->Enabled()) return false;
    if (auto* p = dynamic_cast<TPanel*>(c)) return bool(p->OnMouseUp) || bool(p->OnClick);
    if (dynamic_cast<TPaintBox*>(c) || dynamic_cast<TLabel*>(c) || dynamic_cast<TGroupBox*>(c)) return false;
    return w->focusPolicy() != Qt::NoFocus;
}

// The places on the screen of the working controls of every window shown but the help window; those of other
// windows that the window in front (the one the help is asked from) hides wholly are left out.
std::vector<QRect> WorkingControlRects(const QWidget* help, const QWidget* front) {
    const QRect hidden = front ? detail::WindowFrameRect(front) : QRect();
    std::vector<QRect> rects;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top == help || !top->isVisible() || !detail::FormOfWidget(top)) continue;
        for (QWidget* w : top->findChildren<QWidget*>()) {
            if (w->isWindow() || !w->isVisible() || !IsWorkingControl(w)) continue;
            const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
            if (top != front && hidden.contains(r)) continue;
            rects.push_back(r);
        }
    }
    return rects;
}

// The frames of the other windows shown.
std::vector<QRect> WindowRects(const QWidget* help) {
    std::vector<QRect> rects;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != help && top->isVisible() && detail::FormOfWidget(top)) rects.push_back(detail::WindowFrameRect(top));
    return rects;
}

// Finds a place for the framed window of a client size between the smallest and the largest that meets none of
// the rectangles: at the right edge of the screen, else at the left, as high as it can stand, and as large as it
// can be. Places it there and returns true, or returns false.
bool PlaceClearOf(THelpWindow& w, const std::vector<QRect>& rects, QSize largest, QSize smallest) {
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    const QMargins frame = detail::WindowFrameMargins(detail::Access::Widget(w));
    constexpr int Step = 8;  // the pixels between the places and sizes tried
    for (int h = largest.height(); h >= smallest.height(); h -= Step) {
        const int framedHeight = h + frame.top() + frame.bottom();
        for (int width = largest.width(); width >= smallest.width(); width -= Step) {
            const int framedWidth = width + frame.left() + frame.right();
            for (const int left : {sw - framedWidth - 8, 8}) {
                if (left < 0) continue;
                for (int top = 32; top + framedHeight <= sh; top += Step) {
                    const QRect r(left, top, framedWidth, framedHeight);
                    if (std::none_of(rects.begin(), rects.end(), [&](const QRect& c) { return c.intersects(r); })) {
                        w.SetBounds(left, top, width, h);
                        return true;
                    }
                }
            }
        }
    }
    return false;
}

// Places the help window where it covers no other window, when a page of a readable size fits beside them; else
// where it covers none of their working controls, at its full width and down to two thirds of its height; else
// at the right edge of the screen below the title bars.
void PlaceHelpWindow(THelpWindow& w, int width, int height, const QWidget* front) {
    const QWidget* widget = detail::Access::Widget(w);
    const int lowest = std::max(height * 2 / 3, std::min(height, 300));
    const QSize largest(width, height);
    if (PlaceClearOf(w, WindowRects(widget), largest, QSize(std::min(width, 560), lowest))) return;
    if (PlaceClearOf(w, WorkingControlRects(widget, front), largest, QSize(width, lowest))) return;
    w.SetBounds(std::max(0, GetSystemMetrics(SM_CXSCREEN) - width - 8), 32, width, height);
}

// What becomes of the help window, opened over a modal dialog or over a window that stays in front of the others,
// when that window goes: gone(help) runs once, when the window is hidden, if the help is still there.
class GoneWatch : public QObject {
public:
    GoneWatch(QWidget* window, THelpWindow* help, void (*gone)(THelpWindow&))
        : QObject(window), help_(help), alive_(help->AliveToken()), gone_(gone) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::Hide) return false;
        if (!alive_.expired()) gone_(*help_);
        deleteLater();
        return false;
    }

private:
    THelpWindow* help_;
    std::weak_ptr<bool> alive_;
    void (*gone_)(THelpWindow&);
};

// The help window of a modal dialog stays on the screen when the dialog goes, as a window of its own again.
void AloneAgain(THelpWindow& help) {
    const bool closedByUser = detail::Access::Widget(help)->isHidden();
    help.SetPopupParent(nullptr);
    if (!closedByUser) help.Show();
}

// The help window kept in front with a window that stays in front is an ordinary window again once that one goes.
void NoLongerInFront(THelpWindow& help) { help.SetFormStyle(fsNormal); }

}  // namespace

std::string HelpDirectory() {
    detail::EnsureApp();
    for (const QString& f : HelpFolders())
        if (QFileInfo(f + "/index.html").isFile()) return detail::FromQ(QDir(f).canonicalPath());
    return "";
}

struct THelpWindow::View {
    QTextBrowser* browser = nullptr;
    QString folder;
};

THelpWindow::THelpWindow(TComponent* owner) : TForm(owner), view_(std::make_unique<View>()) {
    SetName("HelpWindow");
    SetCaption("Latticor Help");
    SetBorderStyle(bsSizeable);
    SetPosition(poDesigned);
    auto button = [this](const char* name, const char* caption, int left, int width) {
        auto* b = new TButton(this, this);
        b->SetName(name);
        b->SetCaption(caption);
        b->SetBounds(left, 6, width, 25);
        return b;
    };
    ContentsBtn = button("ContentsBtn", "&Contents", 8, 80);
    BackBtn = button("BackBtn", "< &Back", 94, 70);
    ForwardBtn = button("ForwardBtn", "&Forward >", 170, 80);
    FindLabel = new TLabel(this, this);
    FindLabel->SetCaption("Find:");
    FindLabel->SetBounds(272, 10, 36, 17);
    FindEdit = new TEdit(this, this);
    FindEdit->SetName("FindEdit");
    FindEdit->SetBounds(310, 6, 170, 25);
    FindBtn = button("FindBtn", "Find &next", 486, 80);
    FindNote = new TLabel(this, this);
    FindNote->SetCaption("");

    QWidget* client = detail::Access::Container(*this);
    view_->browser = new QTextBrowser(client);
    view_->browser->setOpenLinks(true);
    view_->browser->setOpenExternalLinks(false);
    view_->folder = detail::ToQ(HelpDirectory());
    view_->browser->setSearchPaths({view_->folder});
    QObject::connect(view_->browser, &QTextBrowser::sourceChanged, [this](const QUrl&) {
        FindNote->SetCaption("");
        SetCaption(detail::FromQ(CaptionForPage(view_->browser->documentTitle())));
        UpdateButtons();
    });
    QObject::connect(view_->browser, &QTextBrowser::historyChanged, [this] { UpdateButtons(); });

    ContentsBtn->OnClick = [this](TObject*) { ShowPage(""); };
    BackBtn->OnClick = [this](TObject*) { view_->browser->backward(); };
    ForwardBtn->OnClick = [this](TObject*) { view_->browser->forward(); };
    FindBtn->OnClick = [this](TObject*) { FindInPage(FindEdit->Text()); };
    FindEdit->OnKeyDown = [this](TObject*, WORD& key, TShiftState shift) {
        if (key == VK_RETURN) {
            FindInPage(FindEdit->Text(), shift.Contains(ssShift));
            key = 0;
        }
    };
    // Keys anywhere in the window, the page included.
    OnKeyDown = [this](TObject*, WORD& key, TShiftState shift) {
        if (key == 'F' && shift.Contains(ssCtrl)) {
            FindEdit->SetFocus();
            FindEdit->SelectAll();
            key = 0;
        } else if ((key == VK_LEFT || key == VK_RIGHT) && shift.Contains(ssAlt)) {
            if (key == VK_LEFT) view_->browser->backward();
            else view_->browser->forward();
            key = 0;
        } else if (key == VK_F3) {
            FindInPage(FindEdit->Text(), shift.Contains(ssShift));
            key = 0;
        } else if (key == VK_ESCAPE && ActiveControl() == FindEdit) {
            FocusPage();
            key = 0;
        }
    };
    SetKeyPreview(true);
    OnResize = [this](TObject*) { PlaceControls(); };

    // A sensible size on a 1024 x 768 screen, smaller on a smaller one.
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    SetBounds(0, 0, std::min(720, sw - 40), std::min(640, sh - 90));
    PlaceControls();
    UpdateButtons();
}

THelpWindow::~THelpWindow() = default;

void THelpWindow::PlaceControls() {
    // The find field gives up width to keep the row inside a narrow window.
    const int field = std::clamp(ClientWidth() - 488, 64, 170);
    FindEdit->SetBounds(310, 6, field, 25);
    FindBtn->SetBounds(316 + field, 6, 80, 25);
    FindNote->SetBounds(404 + field, 10, 76, 17);
    if (view_ && view_->browser)
        view_->browser->setGeometry(0, ButtonRow, std::max(ClientWidth(), 1), std::max(ClientHeight() - ButtonRow, 1));
}

void THelpWindow::UpdateButtons() {
    BackBtn->SetEnabled(CanGoBack());
    ForwardBtn->SetEnabled(CanGoForward());
}

void THelpWindow::ShowPage(std::string_view page) {
    const QString name = page.empty() ? QStringLiteral("index.html") : detail::ToQ(page);
    const int hash = name.indexOf('#');
    QUrl url = QUrl::fromLocalFile(view_->folder + "/" + (hash < 0 ? name : name.left(hash)));
    if (hash >= 0) url.setFragment(name.mid(hash + 1));
    // The page being read stays where it is; another page opens at its top, or at its anchor.
    if (view_->browser->source() == url) return;
    view_->browser->setSource(url);
    if (hash < 0) view_->browser->moveCursor(QTextCursor::Start);
}

std::string THelpWindow::Page() const {
    const QUrl url = view_->browser->source();
    if (url.isEmpty()) return "";
    std::string page = detail::FromQ(QFileInfo(url.toLocalFile()).fileName());
    if (url.hasFragment()) page += "#" + detail::FromQ(url.fragment());
    return page;
}

std::string THelpWindow::PageTitle() const { return detail::FromQ(view_->browser->documentTitle()); }

std::string THelpWindow::PageText() const { return detail::FromQ(view_->browser->toPlainText()); }

void THelpWindow::FollowLink(std::string_view href) {
    view_->browser->setSource(view_->browser->source().resolved(QUrl(detail::ToQ(href))));
}

void THelpWindow::FocusPage() { view_->browser->setFocus(); }

bool THelpWindow::CanGoBack() const { return view_->browser->isBackwardAvailable(); }
bool THelpWindow::CanGoForward() const { return view_->browser->isForwardAvailable(); }

bool THelpWindow::FindInPage(std::string_view text, bool backwards) {
    if (text.empty()) {
        FindNote->SetCaption("");
        return false;
    }
    const QString what = detail::ToQ(text);
    const QTextDocument::FindFlags flags = backwards ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    QTextBrowser& b = *view_->browser;
    bool found = b.find(what, flags);
    if (!found) {
        // Once more from the other end of the page.
        const QTextCursor kept = b.textCursor();
        b.moveCursor(backwards ? QTextCursor::End : QTextCursor::Start);
        found = b.find(what, flags);
        if (!found) b.setTextCursor(kept);
    }
    FindNote->SetCaption(found ? "" : "Not found");
    return found;
}

std::string THelpWindow::SelectedText() const {
    return detail::FromQ(view_->browser->textCursor().selectedText());
}

void ShowHelpContents() { ShowHelpPage(""); }

void ShowHelpPage(std::string_view page, TForm* from) {
    if (HelpDirectory().empty()) {
        std::string where;
        for (const QString& f : HelpFolders()) where += "\r\n" + detail::FromQ(QDir::cleanPath(f));
        MessageBox("The help pages (index.html) are not installed. They were looked for in:" + where, "HELP",
                   MB_OK | MB_ICONINFORMATION);
        return;
    }
    THelpWindow*& w = Instance();
    const bool first = !w;
    if (first) NewForm<THelpWindow>(nullptr)->KeepPointerIn(w);
    const std::string file = std::string(page.substr(0, page.find('#')));
    if (!file.empty() && !QFileInfo(detail::ToQ(HelpDirectory() + "/" + file)).isFile()) page = "";
    w->ShowPage(page);
    if (first || !w->Visible()) {
        const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
        QWidget* front = from ? detail::Access::Widget(*from) : QApplication::activeWindow();
        if (front && front->window() == detail::Access::Widget(*w)) front = nullptr;
        PlaceHelpWindow(*w, std::min(720, sw - 40), std::min(640, sh - 90), front ? front->window() : nullptr);
    }
    // Over a modal dialog the help is a window of the dialog's, so that it can be read and used while the
    // dialog is up. Over a window that stays in front of the others (the notebook) it stays in front too while
    // that one is shown, else the window system would keep it behind that one.
    TForm* over = from;
    if (!over)
        if (QWidget* active = QApplication::activeWindow()) over = detail::FormOfWidget(active);
    if (over == w) over = nullptr;
    if (over && over->Modal() && detail::Access::Widget(*w)->parentWidget() != detail::Access::Widget(*over)) {
        w->SetPopupParent(over);
        new GoneWatch(detail::Access::Widget(*over), w, AloneAgain);
    }
    const bool inFront = over && over->FormStyle() == fsStayOnTop;
    if (inFront && w->FormStyle() != fsStayOnTop) new GoneWatch(detail::Access::Widget(*over), w, NoLongerInFront);
    w->SetFormStyle(inFront ? fsStayOnTop : fsNormal);
    w->Show();
    w->SetFocus();
    w->FocusPage();
}

THelpWindow* HelpWindowInstance() { return Instance(); }

void FreeHelpWindow() { delete Instance(); }

}  // namespace latticor
