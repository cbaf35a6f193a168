// The common dialogs (open, save, colour, find) and the clipboard.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/Forms.h"

namespace latticor {

enum TOpenOption : unsigned {
    ofReadOnly = 1, ofOverwritePrompt = 2, ofHideReadOnly = 4, ofNoChangeDir = 8, ofShortFileNames = 16,
    ofPathMustExist = 32, ofFileMustExist = 64,
};

// Open and save dialogs. Filter is the framework's "description|patterns|description|patterns" text (patterns
// separated by ";"); FilterIndex counts the filters from 1. Execute returns true when a file was chosen; FileName
// then holds it (with DefaultExt added when the name has no extension; in a save dialog a dot before digits alone
// begins none: "0.35" becomes "0.35.lat", "old.txt" stays). A save dialog (with ofOverwritePrompt,
// which it has from the start) names a file that exists only when the user agrees to replace it: on No it opens
// again on that name.
class TFileDialog : public TComponent {
public:
    explicit TFileDialog(TComponent* owner, bool save);
    bool IsSave() const { return save_; }
    std::string Filter;
    int FilterIndex = 1;
    std::string FileName;
    std::string InitialDir;
    std::string DefaultExt;
    std::string Title;
    unsigned Options = ofHideReadOnly;
    bool Execute();
    // The description and patterns of filter i (1-based); empty when there is none.
    std::string FilterDescription(int i) const;
    std::string FilterPatterns(int i) const;
    int FilterCount() const;

private:
    // One run of the dialog, without the question before a replace.
    bool ExecuteOnce();
    bool save_;
};

class TOpenDialog : public TFileDialog {
public:
    explicit TOpenDialog(TComponent* owner) : TFileDialog(owner, false) {}
};
class TSaveDialog : public TFileDialog {
public:
    explicit TSaveDialog(TComponent* owner) : TFileDialog(owner, true) { Options |= ofOverwritePrompt; }
};

// The one question before a file the user named is replaced: true when no file is there, or when the user
// agrees (Yes, No being the default) to replace it with what (a phrase such as "the printed pages"; "" names
// nothing). The caption is that of the dialog that named the file.
bool MayReplaceFile(const std::string& file, const std::string& caption, const std::string& what = "");

class TColorDialog : public TComponent {
public:
    explicit TColorDialog(TComponent* owner) : TComponent(owner) {}
    TColor Color = clBlack;
    bool Execute();
};

enum TFindOption : unsigned { frDown = 1, frMatchCase = 2, frWholeWord = 4 };

class TForm;
class TBitmap;
class TEdit;
class TCheckBox;

// A modeless find dialog: its Find Next button (or FindNext) runs OnFind with FindText and Options set.
class TFindDialog : public TComponent {
public:
    explicit TFindDialog(TComponent* owner);
    ~TFindDialog() override;
    std::string FindText;
    unsigned Options = frDown;
    // Shows the dialog (modeless); returns true.
    bool Execute();
    void CloseDialog();
    // What the dialog's Find Next button does: takes the fields into FindText and Options, runs OnFind.
    void FindNext();
    TNotifyEvent OnFind;
    // The dialog window once Execute has made it (its edit and check boxes), for tests.
    TForm* Window() const { return window_; }
    TEdit* FindEdit() const { return edit_; }
    TCheckBox* MatchCaseBox() const { return matchCase_; }
    TCheckBox* WholeWordBox() const { return wholeWord_; }

private:
    TForm* window_ = nullptr;
    TEdit* edit_ = nullptr;
    TCheckBox* matchCase_ = nullptr;
    TCheckBox* wholeWord_ = nullptr;
};

// The clipboard's text, as 8-bit text.
class TClipboard {
public:
    std::string AsText() const;
    void SetAsText(std::string_view text);
    bool HasText() const;
    // A picture in the bitmap format, and its size (0 x 0 when the clipboard holds none).
    void SetAsBitmap(const TBitmap& bitmap);
    bool HasBitmap() const;
    TSize BitmapSize() const;
    void Clear();
    void Open() {}
    void Close() {}
};
TClipboard* Clipboard();

}  // namespace latticor
