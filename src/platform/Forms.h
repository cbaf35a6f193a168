// The form framework's object model: components with owners, controls placed by Left/Top/Width/Height, forms
// (modal and modeless) with their events, window messages, the application and the screen.
// Window code includes this header and Controls.h, Canvas.h, Menus.h, Dialogs.h; none of them includes Qt.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/Graphics.h"
#include "platform/MessageBox.h"
#include "platform/Strings.h"

namespace latticor {

class TObject {
public:
    virtual ~TObject() = default;
};

namespace detail {
struct ControlImpl;
struct Access;
}  // namespace detail

// A component belongs to its owner, which destroys it (newest first) when it is destroyed itself; a component
// destroyed earlier leaves its owner's list.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }
    int ComponentCount() const { return int(components_.size()); }
    TComponent* Components(int index) const { return components_.at(std::size_t(index)); }
    // Becomes false when the component is destroyed; lets deferred work check that its target still exists.
    std::weak_ptr<bool> AliveToken() const { return alive_; }

protected:
    void DestroyComponents();

private:
    TComponent* owner_ = nullptr;
    std::vector<TComponent*> components_;
    std::string name_;
    int tag_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// ---- Event arguments -----------------------------------------------------------------------------------------------

enum TMouseButton { mbLeft, mbRight, mbMiddle };

enum TShiftFlag : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64 };
// The shift state as a set: Contains(ssCtrl); Keys() keeps Shift, Alt and Ctrl only, so that "Ctrl alone" is
// Shift.Keys() == ssCtrl.
struct TShiftState {
    unsigned Bits = 0;
    constexpr TShiftState() = default;
    constexpr TShiftState(TShiftFlag f) : Bits(f) {}
    constexpr bool Contains(TShiftFlag f) const { return (Bits & f) != 0; }
    constexpr bool Empty() const { return Bits == 0; }
    constexpr TShiftState Keys() const {
        TShiftState s;
        s.Bits = Bits & (ssShift | ssAlt | ssCtrl);
        return s;
    }
    friend constexpr TShiftState operator|(TShiftState a, TShiftState b) {
        TShiftState s;
        s.Bits = a.Bits | b.Bits;
        return s;
    }
    friend constexpr bool operator==(TShiftState, TShiftState) = default;
};
constexpr TShiftState operator|(TShiftFlag a, TShiftFlag b) { return TShiftState(a) | TShiftState(b); }

using WORD = std::uint16_t;
// Virtual-key codes; letters and digits are their upper-case ASCII codes.
enum : WORD {
    VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12,
    VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24,
    VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_INSERT = 0x2D, VK_DELETE = 0x2E,
    VK_F1 = 0x70, VK_F2, VK_F3, VK_F4, VK_F5, VK_F6, VK_F7, VK_F8, VK_F9, VK_F10, VK_F11, VK_F12,
};

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;
// A turn of the mouse wheel: WheelDelta 120 a notch, positive away from the user; MousePos in screen pixels.
using TMouseWheelEvent =
    std::function<void(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled)>;

enum TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

// Modal results.
enum : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7 };

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

using TCursor = int;
enum : TCursor {
    crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4, crSizeNESW = -6, crSizeNS = -7,
    crSizeNWSE = -8, crSizeWE = -9, crUpArrow = -10, crHourGlass = -11, crDrag = -12, crNoDrop = -13,
    crHSplit = -14, crVSplit = -15, crMultiDrag = -16, crNo = -18, crAppStart = -19, crHelp = -20,
    crHandPoint = -21, crSizeAll = -22,
};

class TWinControl;
class TForm;
class TCanvas;

// ---- Controls ------------------------------------------------------------------------------------------------------

// A visible control at Left, Top (pixels in its parent's client area) with Width and Height. Colour and font
// follow the parent while ParentColor / ParentFont hold; setting them clears the flag.
class TControl : public TComponent {
public:
    ~TControl() override;

    TWinControl* Parent() const;
    void SetParent(TWinControl* parent);
    TForm* ParentForm() const;

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int v);
    void SetTop(int v);
    void SetWidth(int v);
    void SetHeight(int v);
    virtual void SetBounds(int left, int top, int width, int height);
    TRect BoundsRect() const { return {Left(), Top(), Left() + Width(), Top() + Height()}; }
    virtual int ClientWidth() const;
    virtual int ClientHeight() const;
    TRect ClientRect() const { return {0, 0, ClientWidth(), ClientHeight()}; }
    TPoint ClientToScreen(TPoint p) const;
    TPoint ScreenToClient(TPoint p) const;

    bool Visible() const;
    virtual void SetVisible(bool v);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // True when the control and all its parents are visible.
    bool Showing() const;
    bool Enabled() const;
    virtual void SetEnabled(bool v);

    TColor Color() const;
    void SetColor(TColor c);
    bool ParentColor() const;
    void SetParentColor(bool v);
    TFont& Font();
    const TFont& Font() const;
    bool ParentFont() const;
    void SetParentFont(bool v);

    const std::string& Caption() const;
    void SetCaption(std::string caption);
    const std::string& Hint() const;
    void SetHint(std::string hint);
    bool ShowHint() const;
    void SetShowHint(bool v);
    TCursor Cursor() const;
    void SetCursor(TCursor c);

    void Invalidate();
    void Repaint();
    void Refresh() { Repaint(); }
    void Update();
    void BringToFront();
    void SendToBack();

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;

    // The framework's event entry points: each runs the handler if one is set. The layer calls them when the
    // user acts; a window may call them to act as the user would.
    virtual void Click();
    virtual void DblClick();
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);

protected:
    TControl(TComponent* owner, TWinControl* parent);
    // Called when the caption, colour or font changed (after the widget got the change).
    virtual void CaptionChanged() {}
    virtual void ColorChanged() {}
    virtual void FontChanged() {}
    detail::ControlImpl& Impl() const { return *impl_; }

private:
    friend struct detail::Access;
    friend class TWinControl;
    void PropagateParentLook();
    std::unique_ptr<detail::ControlImpl> impl_;
};

// A control that can hold child controls and take the keyboard focus.
class TWinControl : public TControl {
public:
    ~TWinControl() override;
    int ControlCount() const { return int(controls_.size()); }
    TControl* Controls(int index) const { return controls_.at(std::size_t(index)); }

    bool TabStop() const;
    void SetTabStop(bool v);
    bool CanFocus() const;
    bool Focused() const;
    // Moves the focus here: OnExit of the control that had it, then OnEnter of this one.
    virtual void SetFocus();

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;

    virtual void DoEnter();
    virtual void DoExit();
    virtual void KeyDown(WORD& key, TShiftState shift);
    virtual void KeyUp(WORD& key, TShiftState shift);

protected:
    TWinControl(TComponent* owner, TWinControl* parent);

private:
    friend class TControl;
    friend struct detail::Access;
    std::vector<TControl*> controls_;
};

// ---- Forms ---------------------------------------------------------------------------------------------------------

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
enum TFormStyle { fsNormal, fsStayOnTop };
enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter,
                 poMainFormCenter, poOwnerFormCenter };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };

// A numbered window message with its two parameters and the handler's result.
struct TMessage {
    unsigned Msg = 0;
    std::intptr_t WParam = 0;
    std::intptr_t LParam = 0;
    std::intptr_t Result = 0;
};
enum : unsigned { WM_SYSCOMMAND = 0x0112, WM_USER = 0x0400 };
enum : std::intptr_t { SC_MINIMIZE = 0xF020, SC_MAXIMIZE = 0xF030, SC_CLOSE = 0xF060, SC_RESTORE = 0xF120 };

class TMainMenu;
class TButton;

// A top-level window. Its constructor builds the controls; create it with NewForm / MakeForm, which run OnCreate
// after the constructor as the framework does. Closing hides the form unless OnClose chooses otherwise.
class TForm : public TWinControl {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    // Runs OnCreate once (NewForm and MakeForm call it).
    void AfterConstruction();

    void SetBounds(int left, int top, int width, int height) override;
    int ClientWidth() const override;
    int ClientHeight() const override;
    void SetClientWidth(int w);
    void SetClientHeight(int h);
    // The client size the form asked for last (through SetClientWidth / SetClientHeight, or SetBounds less the
    // menu bar): the size it shows with whatever its border style.
    TPoint DesignClientSize() const;
    // The smallest client size a user can drag a sizeable form to.
    void SetMinimumClientSize(int w, int h);
    void SetVisible(bool v) override;

    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle s);
    unsigned BorderIcons() const { return borderIcons_; }
    void SetBorderIcons(unsigned icons);
    TFormStyle FormStyle() const { return formStyle_; }
    void SetFormStyle(TFormStyle s);
    // Where Show puts the form: poScreenCenter and poDesktopCenter in the middle of the screen, poMainFormCenter
    // and poOwnerFormCenter over the main form or the owner's form (the screen when that is not shown), every
    // time it is shown; poDesigned where Left and Top say.
    TPosition Position() const { return position_; }
    void SetPosition(TPosition p) { position_ = p; }
    TWindowState WindowState() const;
    void SetWindowState(TWindowState s);
    bool KeyPreview() const { return keyPreview_; }
    void SetKeyPreview(bool v) { keyPreview_ = v; }
    TMainMenu* Menu() const { return menu_; }
    void SetMenu(TMainMenu* menu);
    // The help page of the form (a file of the help folder, "ring.html"): F1 pressed in the form, or in a dialog
    // of it that has no page of its own, opens the help there. "" for none.
    const std::string& HelpPage() const { return helpPage_; }
    void SetHelpPage(std::string page) { helpPage_ = std::move(page); }
    // The page F1 opens here: the form's own, else that of the nearest form owning it that has one, else (for a
    // modal dialog) that of the window that was active when the dialog was shown.
    std::string HelpPageHere() const;
    TWinControl* ActiveControl() const { return activeControl_; }
    void SetActiveControl(TWinControl* c);
    bool Active() const;

    int ModalResult() const { return modalResult_; }
    // A non-zero result ends ShowModal (after OnCloseQuery and OnClose agree); 0 keeps the dialog open.
    void SetModalResult(int r);
    bool Modal() const { return modal_; }
    // Shows the form modally and returns its modal result.
    int ShowModal();
    void Close();
    // Destroys the form once the current event has been handled.
    void Release();
    // True when the form or a form it owns, at any depth, is shown: whether anything still uses a form kept
    // after it was hidden.
    bool ShowsAWindow() const;
    bool CloseQuery();
    // Brings the form to the front and activates it.
    void SetFocus() override;
    // Makes the form a window of parent's (nullptr: of none): it stays a top-level window of its own, but one
    // that parent's modality does not block, so a modeless window opened from a modal dialog can be used while
    // the dialog is up. It goes with parent when parent is destroyed first.
    void SetPopupParent(TForm* parent);
    // True while a modal form other than this one is shown that this form is not a window of.
    bool BlockedByModal() const;
    // Points slot, a global that outlives every form, at this form, and clears it when this form is destroyed
    // unless it points at another form by then: a global pointer to a window never outlives the window.
    template <class T>
    void KeepPointerIn(T*& slot) {
        static_assert(std::is_base_of_v<TForm, T>);
        T* self = static_cast<T*>(this);
        slot = self;
        pointersToClear_.push_back([&slot, self] {
            if (slot == self) slot = nullptr;
        });
    }

    // A canvas over the client area, drawn beneath the controls.
    TCanvas& Canvas();

    // Window messages. WndProc handles SC_CLOSE (Close) and SC_MINIMIZE of WM_SYSCOMMAND and passes every other
    // message to the handler registered for it.
    virtual void WndProc(TMessage& msg);
    void SetMessageHandler(unsigned msg, std::function<void(TMessage&)> handler);

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnResize;
    TNotifyEvent OnPaint;
    TNotifyEvent OnDestroy;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;
    // The wheel turned over the form or one of its controls that has no scrolling of its own.
    TMouseWheelEvent OnMouseWheel;

    // Layer internals.
    void DoClose(TCloseAction& action);
    void FocusChanged(TWinControl* to);
    bool HandleDialogKey(WORD key, TShiftState shift);
    void ControlDestroyed(TWinControl* c);

protected:
    // The caption is the window's title.
    void CaptionChanged() override;

private:
    friend struct detail::Access;
    void ApplyWindowFlags();
    void CheckModalClose();
    void PlaceForShow();
    TForm* CentringForm() const;
    TFormBorderStyle borderStyle_ = bsSizeable;
    unsigned borderIcons_ = biSystemMenu | biMinimize | biMaximize;
    TFormStyle formStyle_ = fsNormal;
    TPosition position_ = poDesigned;
    bool keyPreview_ = false;
    TMainMenu* menu_ = nullptr;
    std::string helpPage_;
    std::string pageBeneath_;
    TWinControl* activeControl_ = nullptr;
    // The control the program named with SetActiveControl: a hidden form shown again starts there, while the
    // user's own moves of the focus are forgotten at the hide.
    TWinControl* namedControl_ = nullptr;
    int modalResult_ = 0;
    bool modal_ = false;
    bool created_ = false;
    bool positioned_ = false;
    TPoint designClient_{320, 240};
    TPoint minimumClient_{0, 0};
    bool sizedByClient_ = false;
    void* modalLoop_ = nullptr;
    std::unique_ptr<TCanvas> canvas_;
    std::vector<std::pair<unsigned, std::function<void(TMessage&)>>> messageHandlers_;
    std::vector<std::function<void()>> pointersToClear_;
};

template <class T, class... A>
T* NewForm(A&&... args) {
    T* f = new T(std::forward<A>(args)...);
    f->AfterConstruction();
    return f;
}
template <class T, class... A>
std::unique_ptr<T> MakeForm(A&&... args) {
    std::unique_ptr<T> f(new T(std::forward<A>(args)...));
    f->AfterConstruction();
    return f;
}

// Runs the form's WndProc at once and returns the message's result.
std::intptr_t SendMessage(TForm* form, unsigned msg, std::intptr_t wParam = 0, std::intptr_t lParam = 0);
// Queues the message; it runs when the event loop next runs (if the form still exists).
void PostMessage(TForm* form, unsigned msg, std::intptr_t wParam = 0, std::intptr_t lParam = 0);

// Forms kept after their use, each released once nothing uses it any more (ShowsAWindow false): the working
// windows a switch replaced, the plots a window opened.
class TFormsToRelease {
public:
    void Add(TForm& form);
    // Releases every form held that is not spare and shows no window; keeps the others for a later call.
    void ReleaseUnused(const TForm* spare = nullptr);

private:
    struct Held {
        TForm* Form;
        std::weak_ptr<bool> Alive;
    };
    std::vector<Held> held_;
};

// ---- Application and screen ----------------------------------------------------------------------------------------

class TApplication {
public:
    // Records the command line (ParamStr(0) is the program).
    void Initialize(int argc = 0, char** argv = nullptr);
    // Runs the event loop until Terminate or the main form closes.
    void Run();
    void Terminate();
    bool Terminated() const { return terminated_; }
    // Handles the pending events. During a long run the queue is looked at once a frame, and at once when
    // something was posted through the layer or a timer is due.
    void ProcessMessages();
    // True when the next ProcessMessages brings the screen up to date: drawing that a long run overwrites at
    // its next step need only be done when this holds.
    bool FrameDue() const;
    void Minimize();
    void Restore();
    const std::string& Title() const { return title_; }
    void SetTitle(std::string t) { title_ = std::move(t); }
    TForm* MainForm() const { return mainForm_; }
    void SetMainForm(TForm* f) { mainForm_ = f; }
    int ParamCount() const { return int(params_.size()) - 1; }
    std::string ParamStr(int i) const;
    // Shows an exception's text in an error box, as the default handler of every event does.
    void ShowException(const std::exception& e);
    // True when a right-button press on window (or one of its controls) is waiting or has arrived since the
    // last ask; pending events are handled meanwhile. Lets a long run offer a stop by the right button.
    bool RightButtonPressed(const TControl& window);

    TNotifyEvent OnRestore;
    TNotifyEvent OnMinimize;

private:
    std::string title_ = "Latticor";
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
    std::vector<std::string> params_{"latticor"};
};

class TScreen {
public:
    // The screen size from GetSystemMetrics (a test may set it).
    int Width() const;
    int Height() const;
    TCursor Cursor() const { return cursor_; }
    // A cursor other than crDefault overrides every window's cursor until crDefault is set again.
    void SetCursor(TCursor c);
    int PixelsPerInch() const { return 96; }
    TForm* ActiveForm() const;

private:
    TCursor cursor_ = crDefault;
};

TApplication& ApplicationInstance();
TScreen& ScreenInstance();
// Application->..., Screen->... as in the framework; the first use creates the Qt application.
struct ApplicationAccessor {
    TApplication* operator->() const { return &ApplicationInstance(); }
    TApplication& operator*() const { return ApplicationInstance(); }
};
struct ScreenAccessor {
    TScreen* operator->() const { return &ScreenInstance(); }
    TScreen& operator*() const { return ScreenInstance(); }
};
inline constexpr ApplicationAccessor Application{};
inline constexpr ScreenAccessor Screen{};

// Runs an event handler as the framework's dispatcher does: an exception it throws is shown in a message box
// and the program goes on.
void SafeCall(const std::function<void()>& handler);

}  // namespace latticor
