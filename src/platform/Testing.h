// The test API of the form framework: drive windows offscreen through the same handlers a user triggers, answer
// modal dialogs, message boxes and file or colour dialogs from the test, and read back what was shown.
// A modal dialog, message box or file dialog that the test does not answer throws UnansweredDialog at once
// (with or without a Session: the offscreen platform has nobody to answer).
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/Menus.h"
#include "platform/MessageBox.h"

namespace latticor::testing {

// One message box that was shown, with the answer it got.
struct MessageRecord {
    std::string Caption;
    std::string Text;
    unsigned Flags = 0;
    int Result = 0;
    // For a box answered by a key: the width of the box as shown and that of its caption in the title bar.
    int Width = 0;
    int CaptionWidth = 0;
};

// One test's control of the dialogs. While it lives: message boxes take the scripted answers in order and are
// logged; ShowModal hands the dialog to the next answer function; file and colour dialogs take the next answer;
// every canvas logs its texts. The destructor restores the previous message-box handler, the screen size and the
// printer's PDF files (the next and the last), its choice of a file, job title and orientation.
class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Message boxes. The answer must be one of the box's buttons, else the box throws UnansweredDialog.
    void AnswerMessageBox(int result);
    void AnswerMessageBoxes(std::initializer_list<int> results);
    // The next message box is the real one a user meets; once it is shown, this key goes to it as a user's key
    // would (to the control with its focus). Its result is the button the key pressed; a box that the key does
    // not close fails the test.
    void AnswerMessageBoxByKey(WORD key, TShiftState shift = {});
    const std::vector<MessageRecord>& Messages() const;
    // The texts (or captions) of all boxes shown, in order.
    std::vector<std::string> MessageTexts() const;
    std::vector<std::string> MessageCaptions() const;
    void ClearMessages();
    int PendingMessageAnswers() const;

    // Modal dialogs. Each ShowModal takes the next function, which sees the dialog (shown), sets its fields and
    // presses a button. When the dialog is still open afterwards (modal result 0), the next function is called;
    // with no function left the dialog is hidden and ShowModal throws UnansweredDialog.
    void AnswerModal(std::function<void(TForm&)> answer);
    // The same for a dialog of class T (a dialog of another class throws UnansweredDialog).
    template <class T>
    void AnswerModal(std::function<void(T&)> answer) {
        AnswerModal([answer](TForm& f) {
            T* t = dynamic_cast<T*>(&f);
            if (!t)
                throw UnansweredDialog("modal dialog \"" + f.Caption() + "\" is not a " + typeid(T).name());
            answer(*t);
        });
    }
    int PendingModalAnswers() const;
    // Captions of the modal dialogs shown so far.
    const std::vector<std::string>& ModalCaptions() const;

    // File dialogs: the next Execute returns ok with this file name (and filter index, when > 0).
    void AnswerFileDialog(std::string fileName, int filterIndex = 0);
    void CancelFileDialog();
    // Or the real dialog a user meets: once it is shown, the user chooses its filter filterIndex (when > 0), name
    // is typed into its file-name box and Enter pressed there, as a user's keys; a dialog that Enter does not
    // close fails the test.
    void AnswerFileDialogByTyping(std::string name, int filterIndex = 0);
    // Or a function that sees the dialog, may set its fields and returns Execute's result.
    void AnswerFileDialog(std::function<bool(TFileDialog&)> answer);
    // Print and printer set-up dialogs: the next one is accepted with printing into this PDF file, or refused.
    void AnswerPrintDialog(std::string pdfFile);
    void CancelPrintDialog();
    // Colour dialog.
    void AnswerColorDialog(TColor color);
    void CancelColorDialog();

    // Internal: used by the layer.
    static Session* Current();
    bool TakeModalAnswer(std::function<void(TForm&)>& out, const std::string& caption);
    bool TakeFileAnswer(std::function<bool(TFileDialog&)>& out);
    bool TakeColorAnswer(bool& ok, TColor& color);
    bool TakePrintAnswer(bool& ok, std::string& pdfFile);

private:
    struct State;
    State* state_;
    Session* previous_;
};

// The screen (and full-screen client area) size for layouts computed from the screen.
void SetScreenSize(int width, int height);

// Handles pending events (paints, queued messages, deferred releases). Throws a failure that a handler met.
void ProcessEvents();
// Empties the toolkit's caches of font engines and pixmaps. The toolkit keeps the fonts of every window drawn so
// far and frees those unused on a timer of its own, so a heap count taken with them full holds what earlier tests
// drew; taken after this call, it holds what the program keeps.
void EmptyToolkitCaches();

// The screen updates drawn so far: changed pictures and windows reach the screen together, once a frame at most
// while a long run processes its messages.
long FramesDrawn();
// Queues a user action (a click, a key) that runs when the program next handles its pending events, as a
// user's input waits in the queue during a long run; with rounds > 1 it is queued anew that many times first,
// so that it arrives at the rounds-th handling of pending events.
void QueueUserAction(std::function<void()> action, int rounds = 1);

// Mouse, through the events a user's mouse makes. x, y are in the control's client coordinates; the default is
// the control's centre. A click moves the focus to a control that can take it first.
void MouseDown(TControl& c, int x, int y, TMouseButton button = mbLeft, TShiftState shift = {});
void MouseMove(TControl& c, int x, int y, TShiftState shift = {});
void MouseUp(TControl& c, int x, int y, TMouseButton button = mbLeft, TShiftState shift = {});
void Click(TControl& c, int x = -1, int y = -1, TMouseButton button = mbLeft, TShiftState shift = {});
// Down, up, double-click, down flagged as double, up.
void DoubleClick(TControl& c, int x = -1, int y = -1);
// Turns the mouse wheel over the control by notches (positive away from the user) at x, y (default its centre).
void MouseWheel(TControl& c, int notches, TShiftState shift = {}, int x = -1, int y = -1);
// Press at from, moves in steps to to (the mouse is captured: to may lie outside the control), release.
void Drag(TControl& c, TPoint from, TPoint to, int steps = 4, TMouseButton button = mbLeft);

// Keys, sent to the control with the focus of the form (or to c when given), with the form's key preview, menu
// shortcuts, the menu bar's keys, default and cancel buttons as a user's key would have them. While a menu is
// open the key goes to that menu, as a user's does.
void PressKey(TControl& c, WORD key, TShiftState shift = {});
// Queues a key press and its release for the form's window as the window system delivers a user's key: it is
// read at the next handling of pending events, whatever became of the window meanwhile (hidden, replaced, freed).
void QueueKey(TForm& form, WORD key, TShiftState shift = {});
// Queues the repeats of a key held down and its release for the form's window, in the same manner.
void QueueKeyRepeats(TForm& form, WORD key, int repeats);
// The menu that is open (the item whose submenu it is), or nullptr; and its highlighted item, or nullptr.
TMenuItem* OpenMenu();
TMenuItem* HighlightedMenuItem();
// Types text into an edit, key by key, after giving it the focus; with replace the old text is selected first.
void TypeText(TControl& edit, std::string_view text, bool replace = true);
// Chooses a menu item as a user does; returns false (and does nothing) when the item cannot be reached.
bool ClickMenu(TMenuItem& item);
// The window's close box.
void CloseBox(TForm& form);
// Where a scroll bar's thumb is, in the bar's client coordinates.
TRect ScrollBarThumb(const TScrollBar& bar);
// A spinner's up (btNext) or down (btPrev) button.
void ClickUpDown(TUpDown& upDown, TUDBtnType button);
// Selects a list-box item as a click on it does (with Ctrl for multi-selection).
void ClickListItem(TListBox& list, int index, TShiftState shift = {});
void DoubleClickListItem(TListBox& list, int index);
// One timer tick.
void FireTimer(TTimer& timer);

// The width of a text in a font as the layer draws it, and the font a logged text was drawn in.
int TextWidth(const TFont& font, std::string_view text);
TFont LoggedFont(const TTextLogEntry& text);
// The box a logged text takes on its canvas: the cell of a TextOut at its position, or the text of a DrawText
// laid out in its rectangle by the format (a text wider than its rectangle reaches beyond it), so that a test
// can tell texts that overlap or leave their boxes.
TRect DrawnTextBox(const TTextLogEntry& text);

// The colour a control's text is drawn in as it stands: its font's colour, grey while it is disabled.
TColor ShownTextColor(const TControl& c);

// What the window manager shows: the title bar's text, and the window's place on the screen with its frame.
std::string WindowTitle(const TForm& form);
TRect WindowRect(const TForm& form);

// The windows that the program holds, shown or hidden, those of freed forms still on their way out included.
int WindowCount();

// Saves what the window shows as a PNG file for a person to look at.
void SaveWindowPng(TForm& form, const std::string& fileName);
// Saves the window with the file dialog d drawn over its centre as the user would meet it (for a file-dialog
// answer function to call with the dialog it was given).
void SaveFileDialogPng(const TFileDialog& d, TForm& over, const std::string& fileName);

}  // namespace latticor::testing
