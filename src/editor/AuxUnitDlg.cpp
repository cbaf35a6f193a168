// The unit selection, status lines, saved flag and text blocks of the auxiliary-data dialogs.
#include "editor/AuxUnitDlg.h"

#include <algorithm>

#include "core/Layout.h"
#include "core/NumberText.h"
#include "core/ShellServices.h"
#include "core/StampedBlocks.h"
#include "frame/NotebookBlocks.h"
#include "platform/MessageBox.h"
#include "shell/InputCheck.h"

namespace latticor {

int AuxDialogLeft() { return ScreenUnit200 + ScreenUnit100 - 2 * ScreenUnit4; }
int AuxDialogTop() { return ScreenUnit200 - 2 * ScreenUnit4; }

// The upper-cased text is stored first, so a key that contains none of the parts still ends up in
// upper case. A part matches anywhere in the key: with the part "CAV", the key "MyCav" is replaced
// by key.
void NormaliseTypeKey(TTypeKey& type, std::initializer_list<const char*> parts, const char* key) {
    const std::string upper = UpperCase(type.view());
    type = upper;
    for (const char* p : parts)
        if (upper.find(p) != std::string::npos) {
            type = key;
            return;
        }
}

void AdjustStepsAndSlices(int& steps, int& slices, int maxSteps, bool& stepsChanged, bool& slicesChanged) {
    const int enteredSlices = slices;
    steps = std::clamp(steps, 1, maxSteps);
    const int clampedSteps = steps;
    if (slices < 2) slices = 1;
    if (slices >= steps) slices = steps;
    // Rounds up to the next multiple: 12 steps with 5 slices give (2 + 1) * 5 = 15. The clamps
    // above keep slices at 1 or more, so the division is defined.
    if (steps % slices != 0) steps = (steps / slices + 1) * slices;
    stepsChanged = steps != clampedSteps;
    slicesChanged = slices != enteredSlices;
}

TAuxUnitDlg::TAuxUnitDlg(TComponent* owner, TAuxUnitKind kind) : TForm(owner), kind_(std::move(kind)) {}

// Must run before OpenAtCursor, which uses these pointers without a test. The handler is bound
// here, so from then on EditReady alone decides whether a change of the index field is acted on.
void TAuxUnitDlg::AttachSelection(TEdit* index, TStaticText* status1, TStaticText* status2,
                                  std::vector<TControl*> actions) {
    index_ = index;
    status1_ = status1;
    status2_ = status2;
    actions_ = std::move(actions);
    index_->OnChange = [this](TObject* s) { OnChange_Index(s); };
}

void TAuxUnitDlg::OpenAtCursor() {
    // CursorRow counts from 1 within the visible rows, so TopRow 21 and CursorRow 3 give unit 23.
    // Without a cursor the first selected row is taken, and failing that the top row.
    if (CursorRow != 0) CurrentIndex = TopRow + CursorRow - 1;
    else if (SelRowFirst != 0) CurrentIndex = SelRowFirst;
    else CurrentIndex = TopRow;
    CurrentIndex = std::clamp(CurrentIndex, 1, MaxPositions);
    // Setting the text can fire the index field's change handler. While EditReady is false the
    // handler returns at once, so the unit is shown just once, below, with the wording for an
    // opening.
    EditReady = false;
    DataSaved = false;
    index_->SetText(std::to_string(CurrentIndex));
    EditReady = true;
    if (kind_.NormaliseAllAtOpening) {
        for (int i = 1; i <= std::min(UnitCount, MaxPositions); ++i) kind_.Normalise(UnitType[i]);
    } else {
        kind_.Normalise(UnitType[CurrentIndex]);
    }
    ShowSelected(true);
}

// Unreadable text leaves CurrentIndex, the status lines and the shown data as they were; the focus
// goes back to the field for another try.
void TAuxUnitDlg::OnChange_Index(TObject*) {
    if (!EditReady) return;
    long long v = 0;
    int errorPos = 0;
    const std::string text = Trim(index_->Text());
    if (text.empty() || !ValInt(text, v, errorPos) || errorPos != 0) {
        ShowUnreadableField("PLEASE RE-EDIT", CodeBadInteger, index_);
        if (index_->CanFocus()) index_->SetFocus();
        return;
    }
    // Clamped while still a long long, so that a huge entry becomes MaxPositions instead of
    // wrapping in the conversion to int. The field keeps the number as typed.
    CurrentIndex = int(std::clamp<long long>(v, 1, MaxPositions));
    if (kind_.NormaliseOnChange) kind_.Normalise(UnitType[CurrentIndex]);
    if (kind_.ClearSavedOnEveryChange) DataSaved = false;
    ShowSelected(false);
}

// The first case that applies decides, so a unit of another type is reported as such even when it
// also has no length or no name. The type key must be normalised before this call, because IsKind
// compares it exactly.
void TAuxUnitDlg::ShowSelected(bool opening) {
    const int i = CurrentIndex;
    auto enable = [this](bool on) {
        for (TControl* c : actions_) c->SetEnabled(on);
    };
    TUnitCase c;
    if (!kind_.IsKind(UnitType[i].view())) {
        SetStatus(kind_.WrongType, "Enter a new element index.", kind_.Bad);
        enable(false);
        c = TUnitCase::WrongType;
    } else if (!kind_.ZeroLength.empty() && UnitLength[i] == 0) {
        SetStatus("Unit has zero length.", kind_.ZeroLength, kind_.Bad);
        enable(false);
        c = TUnitCase::ZeroLength;
    } else if (!UnitNamed(i)) {
        // The temporary name goes into the lattice as soon as the unit is selected, not at Save,
        // and it stays there if the dialog is left without saving.
        UnitName[i] = kind_.TemporaryName(i);
        SetStatus("Unit has no name.", "Temporary name given " + UnitName[i].str(), kind_.Bad);
        if (kind_.EnableWhenUnnamed) enable(true);
        c = TUnitCase::Unnamed;
    } else if (kind_.SetOfUnit(i) >= 1) {
        SetStatusGood(opening ? kind_.ExistsOpening : kind_.ExistsChange, kind_.ExistsSecond);
        enable(true);
        // A stored set counts as unsaved from the moment it is shown, so Finished asks its
        // question until Save has run.
        DataSaved = false;
        c = TUnitCase::HasSet;
    } else {
        if (opening) SetStatusGood(kind_.FreshOpening1, kind_.FreshOpening2);
        else SetStatusGood(kind_.FreshChange1, kind_.FreshChange2);
        enable(true);
        c = TUnitCase::NoSet;
    }
    // Called in every case, also for a unit of the wrong type, so an implementation has to fill
    // its fields for all five values of TUnitCase.
    ShowUnit(c, opening);
}

void TAuxUnitDlg::SetStatus(const std::string& first, const std::string& second, TColor colour) {
    status1_->SetCaption(first);
    status2_->SetCaption(second);
    status1_->Font().SetColor(colour);
    status2_->Font().SetColor(colour);
}

void ShowFullTable(const std::string& text, const std::string& second, unsigned icon) {
    std::string message = text + StrInt(AuxSetCount, 4);
    if (!second.empty()) message += "\r\n" + second;
    MessageBox(message, "STOP", MB_OK | icon);
}

// Set numbers below 1 mean that the unit has none. freeSet is called only then, and its result is
// passed on unchecked, so the caller must test for a full table before it uses the index.
int TAuxUnitDlg::SetForSave(const std::function<int()>& freeSet, bool& fresh) const {
    const int own = kind_.SetOfUnit(CurrentIndex);
    fresh = own < 1;
    return fresh ? freeSet() : own;
}

void TAuxUnitDlg::OnClick_Finished(TObject*) {
    if (!DataSaved &&
        MessageBox("Are you sure you want to quit?", "LAST DATA HAS NOT BEEN SAVED",
                   MB_YESNO | MB_ICONQUESTION) != IDYES) {
        // mrNone cancels the closing that the button's own modal result would bring about.
        SetModalResult(mrNone);
        return;
    }
    SetModalResult(mrOk);
}

void TAuxUnitDlg::StartTextBlock(const std::string& title) {
    // Cleared first, so that repeated copying does not append to the previous block.
    TextBlock.Clear();
    TextBlock.Add(TimeStampText());
    TextBlock.Add(title);
}

void TAuxUnitDlg::OnClick_CopyToClipboard(TObject*) {
    // The block is rebuilt from the fields at each click, so it holds what is shown now, whether
    // saved or not.
    DialogStrings();
    CopyBlockToClipboard(TextBlock);
}

void TAuxUnitDlg::OnClick_CopyToNotebook(TObject*) {
    DialogStrings();
    CopyBlockToNotebook(TextBlock);
}

bool TAuxUnitDlg::LoadStampedBlock(TEdit& stampEdit, std::string_view title, int count,
                                   std::vector<std::string>& values) {
    if (!LoadNotebookValues(stampEdit, title, count, values)) return false;
    // Blanks around the value are dropped, so that a field gets back the text it showed.
    for (std::string& v : values) v = Trim(v);
    return true;


}

}  // namespace latticor
