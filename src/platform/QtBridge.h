// Private to the widget layer: the Qt bridge. The application object and its event hooks, the conversions
// between the framework's values (8-bit texts, 0x00BBGGRR colours, fonts) and Qt's, the real message box,
// the paced screen updates, custom-drawn widgets and the pictures canvases draw on. It knows no control or form:
// the layers above hand it their event handlers. Never included outside src/platform.
#pragma once

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/Graphics.h"
#include "platform/MessageBox.h"

class QPushButton;

namespace latticor::detail {

// Creates the Qt application on first use (and installs the message-box handler, palette and screen hooks).
void EnsureApp();
// True where no person can answer a dialog (the offscreen and minimal platforms).
bool NobodyToAnswer();
// The message box a user meets (the Qt box over the active window); whenShown runs once it is up, for the test
// API to press its keys. The box's width and that of its caption are returned where asked for.
int RealMessageBox(std::string_view text, std::string_view caption, unsigned flags,
                   const std::function<void(QWidget&)>& whenShown, int* width = nullptr, int* captionWidth = nullptr);
// The window that has the keyboard by the program's own account (the form layer's: the modal dialog that is up,
// else the form shown or activated last), which the window system may not have made active yet; else the active
// window.
void SetKeyboardWindowHook(std::function<QWidget*()> hook);
QWidget* KeyboardWindow();
// While it lives, a system dialog (message box, file or colour dialog) is up over the window that had the keyboard
// when it was made; when it goes, the keyboard goes back to that window, which the window manager might pass over
// for another window of the program (the help window that had the keyboard before).
class KeyboardReturns {
public:
    KeyboardReturns() : opener_(KeyboardWindow()) {}
    ~KeyboardReturns() {
        if (opener_ && opener_->isVisible() && QApplication::activeWindow() != opener_) opener_->activateWindow();
    }
    KeyboardReturns(const KeyboardReturns&) = delete;
    KeyboardReturns& operator=(const KeyboardReturns&) = delete;
    QWidget* Opener() const { return opener_; }

private:
    QPointer<QWidget> opener_;
};
// The application's events that the form layer answers: a key about to become a Qt shortcut (true takes it
// as an ordinary key press), a key press (true when it was handled) and the focus moving to a widget.
using KeyEventHook = std::function<bool(QWidget*, QKeyEvent*)>;
// A key press or release that reaches a window no longer shown: true when the hook passed it on (or dropped it).
void SetStrayKeyHook(KeyEventHook hook);
void SetShortcutOverrideHook(KeyEventHook hook);
void SetKeyPressHook(KeyEventHook hook);
void SetFocusHook(std::function<void(QWidget*)> hook);
// A failure (an unanswered dialog) met inside an event handler; the test API rethrows it.
void RecordPendingFailure(std::exception_ptr e);
void RethrowPendingFailure();
// The canvas text log is kept while a test session runs.
bool CanvasLogEnabled();
void SetCanvasLogEnabled(bool on);

QString ToQ(std::string_view text);
std::string FromQ(const QString& text);
QColor ToQColor(TColor c);
TColor FromQColor(const QColor& c);
// The Qt font of a framework font, with the sign rule of its height and the metric-compatible faces.
QFont ToQFont(const TFont& f);
// The face Qt draws for a framework face name.
QString MapFontFamily(const std::string& name);
// Text in the "Symbol" font shows Greek letters for the Latin ones.
QString SymbolToGreek(std::string_view text);
// The text as a font shows it (Greek for the Symbol font).
QString DisplayText(std::string_view text, const TFont& f);
// A caption without its accelerator marks: each "&" dropped, "&&" kept as one "&".
QString WithoutAccel(const QString& text);
// Sets a push button's text. Its underlined letter is answered by the key routing (PressUnderlinedButton), so the
// button gets no Qt shortcut of its own from the "&".
void SetButtonText(QPushButton& button, const QString& text);


struct Surface;

// Takes the note of a right-button press on a top-level window (see TApplication::RightButtonPressed).
bool TakeRightPress(QWidget* window);

// A widget drawn by its control (panels, labels, bevels, paint boxes, form client areas).
class CustomWidget : public QWidget {
public:
    explicit CustomWidget(QWidget* parent = nullptr) : QWidget(parent) {}
    std::function<void(QPainter&)> paint;
    std::function<void()> resized;
    std::function<void()> shown;
    // The part of the widget that the running paint brings up to date.
    const QRect& PaintRect() const { return paintRect_; }
    // The widget's picture changed in r; the screen shows it at the next frame (see ScheduleFrame).
    void PictureChanged(const QRect& r);
    // Asks for the repaint of what changed since the last frame.
    void UpdateChanged();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    QRect paintRect_, changed_;
};

// Screen updates are paced: pictures that canvases change and windows whose repaint is asked for while a long
// run processes its messages reach the screen together, at most once a frame of the display.
// Called by TApplication::ProcessMessages: processes the pending messages, repainting only when a frame is due.
void ProcessMessagesPaced();
// Brings every changed picture and waiting window to the screen now (the test API's event processing).
void FlushFrames();
// True when the next message processing brings the screen up to date (see TApplication::FrameDue).
bool FrameDue();
// The frames drawn so far (the test API reads it).
long FramesDrawn();
// Tells the pacing that something was posted through the layer: the next message processing polls the queue.
void MessagePosted();
// Posts a call through the layer: a long run's message processing delivers it at once, the event loop otherwise.
// Calls arrive in the order posted; one posted by a delivered call waits for the next delivery.
void PostToLayer(std::function<void()> call);
// A running timer's next tick, and its end: a message processing polls the queue when a timer is due.
void TimerDueAt(const void* timer, std::chrono::steady_clock::time_point due);
void TimerStopped(const void* timer);
// True while a paced message processing holds back the repaint of window w (an update request to it).
bool HoldRepaint(QWidget* w);

// What a text measures in a font: its advance, or its bounding box in a rectangle of a size by a layout's flags
// (relative to the rectangle; flags < 0 for the advance). Laying a text out is the dearest part of drawing it,
// and the labels and values of a window are written with the same texts again and again. One store serves
// metrics of one resolution.
class TextMeasures {
public:
    QRect Of(const TFont& font, const QFontMetrics& fm, const QString& text, int flags, QSize box);

private:
    struct Key {
        std::string font;
        unsigned style;
        int height, flags, w, h;
        QString text;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const;
    };
    std::unordered_map<Key, QRect, KeyHash> measures_;
};

// What a canvas draws on.
class CanvasTarget {
public:
    virtual ~CanvasTarget() = default;
    virtual QPaintDevice* Device() = 0;
    virtual QImage* Image() { return nullptr; }
    // A painter on the device; End finishes it and tells the owner that the picture changed within area.
    virtual QPainter* Begin();
    virtual void End(QPainter* p, const QRect& area);
    // The picture changed outside a painter, within area.
    virtual void Touched(const QRect&) {}
    virtual int Width() = 0;
    virtual int Height() = 0;
};

// A persistent picture (bitmaps, paint boxes, form canvases).
class ImageTarget : public CanvasTarget {
public:
    ImageTarget(int w, int h, TColor fill);
    QPaintDevice* Device() override { return &image; }
    QImage* Image() override { return &image; }
    void End(QPainter* p, const QRect& area) override;
    void Touched(const QRect& area) override {
        if (changed) changed(area);
    }
    int Width() override { return image.width(); }
    int Height() override { return image.height(); }
    // Keeps the top-left part of the picture; new area takes fill.
    void Resize(int w, int h, TColor fill);
    QImage image;
    std::function<void(const QRect&)> changed;
};

// A menu item's Qt side.
struct MenuItemImpl {
    QPointer<QAction> action;
    QPointer<QWidget> container;  // the submenu (or, for a main menu's root, the menu bar)
    bool ownsContainer = true;
};

// Paint-box style surface of a custom widget: the picture plus the rule of when OnPaint runs.
struct Surface {
    ImageTarget target{0, 0, clWhite};
    bool needPaint = true;
};

}  // namespace latticor::detail
