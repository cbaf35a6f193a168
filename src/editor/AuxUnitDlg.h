// What the auxiliary-data dialogs of the edit window share: the unit chosen by its typed lattice index with the
// two status lines, the temporary name of an unnamed unit, the saved flag and the question on leaving, the
// full-table message, and the text block for the clipboard and the notebook with its reload by time stamp.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/Globals.h"
#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Strings.h"

namespace latticor {

// How the unit at the selected index stands, in the order the cases are tested.
enum class TUnitCase { WrongType, ZeroLength, Unnamed, HasSet, NoSet };

// What differs between the dialogs that select a unit.
struct TAuxUnitKind {
    std::function<bool(std::string_view key)> IsKind;   // the exact type key(s) the dialog edits
    std::function<void(TTypeKey& key)> Normalise;        // upper-cases and corrects one type key in place
    bool NormaliseAllAtOpening = true;                   // every unit at opening, else only the selected one
    bool NormaliseOnChange = true;                       // the selected unit after a change of index
    std::string WrongType;                               // first status line of a unit of another type
    std::string ZeroLength;                              // second line for length 0; empty: length 0 is accepted
    std::function<std::string(int i)> TemporaryName;     // the name an unnamed unit at index i gets
    bool EnableWhenUnnamed = false;                      // else the buttons keep their state
    std::string ExistsOpening, ExistsChange;             // first status line of a unit with a set
    std::string ExistsSecond = "Data can be edited.";
    std::string FreshOpening1 = "Showing default data.", FreshOpening2 = "New data can be entered.";
    std::string FreshChange1 = "This is a fresh assignment.", FreshChange2 = "Please enter new data.";
    bool ClearSavedOnEveryChange = false;                // else only when a stored set is shown
    TColor Bad = clRed, Good = clGreen;
    std::function<int(int i)> SetOfUnit;                 // the set of unit i, -1 when none
};

// A dialog that edits the auxiliary set of the unit at a typed lattice index.
class TAuxUnitDlg : public TForm {
public:
    TAuxUnitDlg(TComponent* owner, TAuxUnitKind kind);

    int CurrentIndex = 1;    // lattice index of the unit being edited, 1..5003
    bool EditReady = false;  // the index field is acted on
    bool DataSaved = false;  // the shown data were saved
    TStringList TextBlock;   // the block built for the clipboard or the notebook

    // The index field's change: reads, clamps and classifies the unit (code 1002 on a bad integer).
    void OnChange_Index(TObject* Sender);
    // Asks "Are you sure you want to quit?" while the shown data are not saved; No keeps the dialog open.
    void OnClick_Finished(TObject* Sender);
    void OnClick_CopyToClipboard(TObject* Sender);
    void OnClick_CopyToNotebook(TObject* Sender);

    const TAuxUnitKind& Kind() const { return kind_; }
    TEdit* IndexField() const { return index_; }
    TStaticText* Status1() const { return status1_; }
    TStaticText* Status2() const { return status2_; }
    // This dialog as the shared part (to bind the shared handlers to buttons).
    TAuxUnitDlg* Base() { return this; }

protected:
    // Names the controls of the selection: the index field, the status lines and the buttons that only a unit
    // of the right type may use.
    void AttachSelection(TEdit* index, TStaticText* status1, TStaticText* status2, std::vector<TControl*> actions);
    // The dialog's opening: the index of the data sheet's cursor, the type keys normalised, the unit shown.
    void OpenAtCursor();
    void SetStatus(const std::string& first, const std::string& second, TColor colour);
    void SetStatusGood(const std::string& first, const std::string& second) { SetStatus(first, second, kind_.Good); }
    // The set of the current unit for a Save: its own, else the first free one (free true); -1 when full.
    int SetForSave(const std::function<int()>& freeSet, bool& fresh) const;

    // Fills the fields for the case of the unit (at opening or after a change of index).
    virtual void ShowUnit(TUnitCase unitCase, bool opening) = 0;
    // Builds TextBlock (dialogs with a text block).
    virtual void DialogStrings() {}

    // Reads count values of the block whose stamp stampEdit holds above the title: lines 2 .. 1 + count of the
    // block, each the text after the first "=" without surrounding blanks. On a bad or unknown stamp, one above
    // other titles only, or a block cut short, the message is shown under "CANNOT LOAD INPUT" and false returned,
    // with only the stamp field changed.

    bool LoadStampedBlock(TEdit& stampEdit, std::string_view title, int count, std::vector<std::string>& values);
    // The block's first two lines: the time stamp and the title.
    void StartTextBlock(const std::string& title);

private:
    void ShowSelected(bool opening);
    TAuxUnitKind kind_;
    TEdit* index_ = nullptr;
    TStaticText *status1_ = nullptr, *status2_ = nullptr;
    std::vector<TControl*> actions_;
};

// Steps and slices brought into line: steps limited to 1..maxSteps, slices below 2 made 1 and slices not below
// the steps made equal to them, then the steps rounded up to a multiple of the slices (which can exceed
// maxSteps). The flags say whether the steps changed after the limit and whether the slices changed.
void AdjustStepsAndSlices(int& steps, int& slices, int maxSteps, bool& stepsChanged, bool& slicesChanged);

// The "STOP" message of a full auxiliary table: text, the limit right-aligned in 4 characters, and the second
// line if any.
void ShowFullTable(const std::string& text, const std::string& second, unsigned icon);

// Dialog placement: left ScreenUnit200 + ScreenUnit100 - 2 ScreenUnit4, top ScreenUnit200 - 2 ScreenUnit4.
int AuxDialogLeft();
int AuxDialogTop();

// A type key upper-cased in place, and replaced by key when it contains one of the parts.
void NormaliseTypeKey(TTypeKey& type, std::initializer_list<const char*> parts, const char* key);

}  // namespace latticor
