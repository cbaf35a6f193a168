// The help window: a text browser over the HTML pages of the help folder under a row of buttons (contents,
// back, forward) and a find field. One window serves the whole run; every Help command brings it back.
#include "platform/HelpWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>

#include "platform/ControlImpl.h"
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
    FindNote->SetBounds(574, 10, 90, 17);
    FindNote->SetCaption("");

    QWidget* client = detail::Access::Container(*this);
    view_->browser = new QTextBrowser(client);
    view_->browser->setOpenLinks(true);
    view_->browser->setOpenExternalLinks(false);
    view_->folder = detail::ToQ(HelpDirectory());
    view_->browser->setSearchPaths({view_->folder});
    QObject::connect(view_->browser, &QTextBrowser::sourceChanged, [this](const QUrl&) {
        FindNote->SetCaption("");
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

THelpWindow::~THelpWindow() {
    if (Instance() == this) Instance() = nullptr;
}

void THelpWindow::PlaceControls() {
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
    if (view_->browser->source() == url) view_->browser->reload();
    else view_->browser->setSource(url);
    // The contents (or any page opened from a Help command) starts at its top.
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

void ShowHelpContents() {
    if (HelpDirectory().empty()) {
        std::string where;
        for (const QString& f : HelpFolders()) where += "\r\n" + detail::FromQ(QDir::cleanPath(f));
        MessageBox("The help pages (index.html) are not installed. They were looked for in:" + where, "HELP",
                   MB_OK | MB_ICONINFORMATION);
        return;
    }
    THelpWindow*& w = Instance();
    const bool first = !w;
    if (first) w = NewForm<THelpWindow>(nullptr);
    w->ShowPage("");
    if (first || !w->Visible()) {
        // At the right edge of the screen, below the title bars.
        const int sw = GetSystemMetrics(SM_CXSCREEN);
        w->SetLeft(std::max(0, sw - w->Width() - 8));
        w->SetTop(32);
    }
    w->Show();
    w->SetFocus();
    w->FocusPage();
}

THelpWindow* HelpWindowInstance() { return Instance(); }

void FreeHelpWindow() { delete Instance(); }

}  // namespace latticor
