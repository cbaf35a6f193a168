// The standard controls of the form framework: panels, paint boxes, bevels, labels, static texts, buttons, edits,
// check boxes, radio buttons and groups, group boxes, list and combo boxes, scroll bars, progress bars, up-down
// spinners, rich edits, images, and timers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Canvas.h"
#include "platform/Forms.h"
#include "platform/Strings.h"

namespace latticor {

enum TPanelBevel { bvNone, bvLowered, bvRaised, bvSpace };

// A panel: a coloured area with optional bevels and a caption; often used as a button through its mouse events.
class TPanel : public TWinControl {
public:
    explicit TPanel(TComponent* owner, TWinControl* parent = nullptr);
    TPanelBevel BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TPanelBevel b);
    TPanelBevel BevelInner() const { return bevelInner_; }
    void SetBevelInner(TPanelBevel b);
    int BevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int w);
    int BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int w);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);

private:
    TPanelBevel bevelOuter_ = bvRaised, bevelInner_ = bvNone;
    int bevelWidth_ = 1, borderWidth_ = 0;
    TAlignment alignment_ = taCenter;
};

// A panel used as a button: a press of the left button lowers its bevel and shows the held caption (by
// default the caption after a blank); the release raises it, brings back the released caption (by default the
// caption it had) and runs action. Give each caption function to change what the panel shows.
struct TPanelButtonCaptions {
    std::function<std::string()> Held;
    std::function<std::string()> Released;
};
void MakePanelButton(TPanel& panel, std::function<void()> action, TPanelButtonCaptions captions = {});
// The look of a panel button: yellow on maroon and usable when enabled, silver on silver when not.
void SetPanelButtonLook(TPanel& panel, bool enabled);

// A paint box owns a persistent picture of its size; its canvas draws into it at any time and the control shows
// it. OnPaint runs when the control is shown, resized or asked to repaint (Invalidate, Repaint), with the
// canvas font and brush colour taken from the control first.
class TPaintBox : public TControl {
public:
    explicit TPaintBox(TComponent* owner, TWinControl* parent = nullptr);
    ~TPaintBox() override;
    TCanvas& Canvas();
    TNotifyEvent OnPaint;
    // Runs OnPaint now.
    void Paint();

protected:
    void FontChanged() override;
    void ColorChanged() override;

private:
    friend struct detail::Access;
    std::unique_ptr<TCanvas> canvas_;
};

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };

class TBevel : public TControl {
public:
    explicit TBevel(TComponent* owner, TWinControl* parent = nullptr);
    TBevelShape Shape() const { return shape_; }
    void SetShape(TBevelShape s);
    TBevelStyle Style() const { return style_; }
    void SetStyle(TBevelStyle s);

private:
    TBevelShape shape_ = bsBox;
    TBevelStyle style_ = bsLowered;
};

// A text. With AutoSize (the default) it takes the size of its caption when the caption or font changes.
class TLabel : public TControl {
public:
    explicit TLabel(TComponent* owner, TWinControl* parent = nullptr);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool v);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool v);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool v);

protected:
    void CaptionChanged() override;
    void FontChanged() override;

private:
    void AdjustSize();
    bool autoSize_ = true, transparent_ = false, wordWrap_ = false;
    TAlignment alignment_ = taLeftJustify;
};

enum TStaticBorderStyle { sbsNone, sbsSingle, sbsSunken };

// A text with an optional border in its own colour.
class TStaticText : public TWinControl {
public:
    explicit TStaticText(TComponent* owner, TWinControl* parent = nullptr);
    TStaticBorderStyle BorderStyle() const { return border_; }
    void SetBorderStyle(TStaticBorderStyle b);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool v);

protected:
    void CaptionChanged() override;
    void FontChanged() override;

private:
    void AdjustSize();
    TStaticBorderStyle border_ = sbsNone;
    TAlignment alignment_ = taLeftJustify;
    bool autoSize_ = true;
};

// A push button. Clicking it sets its form's ModalResult to the button's ModalResult, then runs OnClick (which
// may set it back to 0 to keep a dialog open). A Default button answers Enter, a Cancel button Esc.
class TButton : public TWinControl {
public:
    explicit TButton(TComponent* owner, TWinControl* parent = nullptr);
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int r) { modalResult_ = r; }
    bool Default() const { return default_; }
    void SetDefault(bool v);
    bool Cancel() const { return cancel_; }
    void SetCancel(bool v) { cancel_ = v; }
    void Click() override;

protected:
    void CaptionChanged() override;
    void FontChanged() override;

private:
    int modalResult_ = mrNone;
    bool default_ = false, cancel_ = false;
};

// A one-line text field. OnChange runs after every change of its text (typed or set).
class TEdit : public TWinControl {
public:
    explicit TEdit(TComponent* owner, TWinControl* parent = nullptr);
    std::string Text() const;
    // A text of the program's own; it ends what ShowValue held.
    void SetText(std::string_view text);
    // Shows text as the form of value, which may have more digits than the text holds: while the text is as shown
    // (blanks around it aside, and also once typed away and back), ShownValue gives value whole, so that a
    // field left as it was takes back the exact number and not its rounded text.
    void ShowValue(double value, std::string_view text);
    std::optional<double> ShownValue() const;
    int MaxLength() const;
    // 0 means no limit; a longer text is cut (and a value ShowValue holds stays held).
    void SetMaxLength(int n);
    bool AutoSelect() const { return autoSelect_; }
    void SetAutoSelect(bool v) { autoSelect_ = v; }
    bool ReadOnly() const;
    void SetReadOnly(bool v);
    bool Modified() const;
    void SetModified(bool v);
    int SelStart() const;
    void SetSelStart(int s);
    int SelLength() const;
    void SetSelLength(int n);
    void SelectAll();
    void Clear() { SetText(""); }
    TNotifyEvent OnChange;
    void DoEnter() override;

protected:
    void ColorChanged() override;
    void FontChanged() override;

private:
    bool autoSelect_ = true;
    std::optional<double> shownValue_;
    std::string shownText_;  // as the edit took it, blanks around it removed
};

// Setting Checked to a new value runs OnClick, as a click does.
class TCheckBox : public TWinControl {
public:
    explicit TCheckBox(TComponent* owner, TWinControl* parent = nullptr);
    bool Checked() const;
    void SetChecked(bool v);

protected:
    void CaptionChanged() override;
    void FontChanged() override;
    void ColorChanged() override;
};

// Radio buttons with the same parent exclude each other. Setting Checked to true runs OnClick.
class TRadioButton : public TWinControl {
public:
    explicit TRadioButton(TComponent* owner, TWinControl* parent = nullptr);
    bool Checked() const;
    void SetChecked(bool v);

protected:
    void CaptionChanged() override;
    void FontChanged() override;
    void ColorChanged() override;
};

// A framed group of radio buttons made from Items; ItemIndex -1 selects none. Choosing an item (by the user or
// by setting ItemIndex to another item) runs OnClick.
class TRadioGroup : public TWinControl {
public:
    explicit TRadioGroup(TComponent* owner, TWinControl* parent = nullptr);
    ~TRadioGroup() override;
    TStrings& Items();
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int i);
    int Columns() const { return columns_; }
    void SetColumns(int c);
    void SetBounds(int left, int top, int width, int height) override;
    // The radio button of item i (for tests and for focusing).
    TRadioButton* Buttons(int i) const;

protected:
    void CaptionChanged() override;
    void FontChanged() override;
    void ColorChanged() override;

private:
    void Rebuild();
    void Arrange();
    void ButtonClicked(int i);
    std::unique_ptr<TStringList> items_;
    std::vector<TRadioButton*> buttons_;
    int itemIndex_ = -1;
    int columns_ = 1;
    bool updating_ = false;
};

class TGroupBox : public TWinControl {
public:
    explicit TGroupBox(TComponent* owner, TWinControl* parent = nullptr);
};

// A list of lines with one selected item (ItemIndex) or, with MultiSelect, any set of selected items. OnClick
// runs when the user changes the selection.
class TListBox : public TWinControl {
public:
    explicit TListBox(TComponent* owner, TWinControl* parent = nullptr);
    ~TListBox() override;
    TStrings& Items();
    int ItemIndex() const;
    void SetItemIndex(int i);
    bool MultiSelect() const { return multiSelect_; }
    void SetMultiSelect(bool v);
    bool Selected(int i) const;
    void SetSelected(int i, bool v);
    int SelCount() const;
    bool Sorted() const;
    void SetSorted(bool v);
    int TopIndex() const;
    void SetTopIndex(int i);
    // The item at a point of the control, or -1.
    int ItemAtPos(TPoint p) const;
    void Clear() { Items().Clear(); }

protected:
    void FontChanged() override;
    void ColorChanged() override;

private:
    friend struct detail::Access;
    std::unique_ptr<TStrings> items_;
    bool multiSelect_ = false;
};

enum TComboBoxStyle { csDropDown, csDropDownList };

class TComboBox : public TWinControl {
public:
    explicit TComboBox(TComponent* owner, TWinControl* parent = nullptr);
    ~TComboBox() override;
    TStrings& Items();
    int ItemIndex() const;
    void SetItemIndex(int i);
    std::string Text() const;
    void SetText(std::string_view t);
    TComboBoxStyle Style() const { return style_; }
    void SetStyle(TComboBoxStyle s);
    TNotifyEvent OnChange;

protected:
    void FontChanged() override;

private:
    friend struct detail::Access;
    std::unique_ptr<TStrings> items_;
    TComboBoxStyle style_ = csDropDown;
};

enum TScrollBarKind { sbHorizontal, sbVertical };

// Position stays within Min..Max; OnChange runs only when the position really changes (by the user or by code).
class TScrollBar : public TWinControl {
public:
    explicit TScrollBar(TComponent* owner, TWinControl* parent = nullptr, TScrollBarKind kind = sbHorizontal);
    TScrollBarKind Kind() const { return kind_; }
    void SetKind(TScrollBarKind k);
    int Min() const;
    int Max() const;
    int Position() const;
    void SetMin(int v);
    void SetMax(int v);
    void SetPosition(int v);
    void SetParams(int position, int min, int max);
    int SmallChange() const;
    int LargeChange() const;
    void SetSmallChange(int v);
    void SetLargeChange(int v);
    TNotifyEvent OnChange;

private:
    TScrollBarKind kind_;
};

class TProgressBar : public TWinControl {
public:
    explicit TProgressBar(TComponent* owner, TWinControl* parent = nullptr);
    int Min() const;
    int Max() const;
    int Position() const;
    void SetMin(int v);
    void SetMax(int v);
    void SetPosition(int v);
    int Step() const { return step_; }
    void SetStep(int s) { step_ = s; }
    void StepIt() { SetPosition(Position() + step_); }

private:
    int step_ = 10;
};

enum TUDBtnType { btNext, btPrev };
using TUDClickEvent = std::function<void(TObject* Sender, TUDBtnType Button)>;

// An up-down spinner: its upper (or right) half steps the position up by Increment, the other half down, within
// Min..Max (wrapping round with Wrap); OnClick runs after every step, also at a limit.
class TUpDown : public TWinControl {
public:
    explicit TUpDown(TComponent* owner, TWinControl* parent = nullptr);
    int Min() const { return min_; }
    int Max() const { return max_; }
    int Position() const { return position_; }
    void SetMin(int v);
    void SetMax(int v);
    void SetPosition(int v);
    int Increment() const { return increment_; }
    void SetIncrement(int v) { increment_ = v; }
    bool Wrap() const { return wrap_; }
    void SetWrap(bool v) { wrap_ = v; }
    bool Horizontal() const { return horizontal_; }
    void SetHorizontal(bool v);
    TUDClickEvent OnClick;
    // Steps as a press on the button does.
    void ClickButton(TUDBtnType button);
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    int min_ = 0, max_ = 100, position_ = 0, increment_ = 1;
    bool wrap_ = false, horizontal_ = false;
};

enum TSearchType : unsigned { stWholeWord = 1, stMatchCase = 2 };
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// The lines that one change of a rich edit's text replaced: from line First, Removed lines of the text before it
// by Added lines of the text after it. Whole when the change cannot be told by its lines: all are to be taken anew.
struct TLinesChange {
    int First = 0, Removed = 0, Added = 0;
    bool Whole = true;
};

// A multi-line plain-text editor; Lines() is its live content. Text positions (SelStart, FindText, GetTextLen)
// count a line break as one character.
class TRichEdit : public TWinControl {
public:
    explicit TRichEdit(TComponent* owner, TWinControl* parent = nullptr);
    ~TRichEdit() override;
    TStrings& Lines();
    // The whole text, lines separated by CR LF.
    std::string Text() const;
    // Replaces the text, however many lines it holds, in one change (one OnChange).
    void SetText(std::string_view t);
    // Replaces the lines by these, in one change (one OnChange); the text is handed to the editor in pieces, so that
    // no second copy of all of it is made.
    void SetLines(const std::vector<std::string>& lines);
    // Whether the lines are these, compared line by line.
    bool HoldsLines(const std::vector<std::string>& lines) const;
    // The change of the text that OnChange is called for: a handler can take the lines it replaced instead of all.
    TLinesChange LastLinesChange() const;
    void Clear();
    int SelStart() const;
    void SetSelStart(int s);
    int SelLength() const;
    void SetSelLength(int n);
    std::string SelText() const;
    void SetSelText(std::string_view t);
    void SelectAll();
    // Length of the text in characters.
    int GetTextLen() const;
    // The position of the first occurrence of text in [start, start + length), or -1.
    int FindText(std::string_view text, int start, int length, unsigned options) const;
    bool ReadOnly() const;
    void SetReadOnly(bool v);
    bool WordWrap() const;
    void SetWordWrap(bool v);
    void SetScrollBars(TScrollStyle s);
    bool Modified() const;
    void SetModified(bool v);
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    // Reads and writes the lines as a text file (see TStrings); the read takes the file in one change and
    // refuses a file of more than maxBytes before reading it (std::runtime_error naming the file and the limit).
    void LoadFromFile(const std::string& fileName, std::size_t maxBytes = SIZE_MAX);
    void SaveToFile(const std::string& fileName) const;
    TNotifyEvent OnChange;

protected:
    void FontChanged() override;
    void ColorChanged() override;

private:
    std::unique_ptr<TStrings> lines_;
};

// A picture shown at the top-left corner, centred or stretched.
class TImage : public TControl {
public:
    explicit TImage(TComponent* owner, TWinControl* parent = nullptr);
    ~TImage() override;
    TBitmap& Picture();
    bool Center() const { return center_; }
    void SetCenter(bool v);
    bool Stretch() const { return stretch_; }
    void SetStretch(bool v);
    // Loads the picture from a BMP or PNG file; throws std::runtime_error when it cannot be read.
    void LoadFromFile(const std::string& fileName);

private:
    friend struct detail::Access;
    std::unique_ptr<TBitmap> picture_;
    bool center_ = false, stretch_ = false;
};

// A timer: OnTimer runs every Interval milliseconds while Enabled.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v);
    int Interval() const { return interval_; }
    void SetInterval(int ms);
    TNotifyEvent OnTimer;
    // One tick, as the clock gives it (nothing when disabled).
    void Tick();

private:
    void Restart();
    void Due();
    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool enabled_ = true;
    int interval_ = 1000;
};

// True when the control shows the text whole in its font: on its one line (an edit, a static text, a label that
// does not wrap, an item of a list box beside its scroll bar, the caption of a check box or radio button beside
// its indicator) or in the lines of a label that wraps at its blanks, within its height. A label or static text
// that takes the size of its text shows any.
bool ShowsWhole(const TControl& control, std::string_view text);

}  // namespace latticor
