// The selection part shared by the chamber and gap tools of the edit window: units chosen by name, alias or
// type with the wild card "?" inside an index range, the check of that range, and the one-by-one question.
#pragma once

#include <functional>
#include <string>

#include "platform/Controls.h"
#include "platform/FormBuilder.h"
#include "platform/Forms.h"

namespace latticor {

class TInputCheck;

class TCustomSelectDlg : public TForm {
public:
    explicit TCustomSelectDlg(TComponent* owner) : TForm(owner) {}

    TLabel *Label11, *Label12, *Label16, *Label19, *Label20;
    TEdit *Edit0, *Edit5, *Edit6;
    TGroupBox* GroupBox2;

    int FirstIndex = 1, LastIndex = 1, UnitTotal = 0;
    std::string SearchText, Candidate;
    int SelectBasis = 0;  // 0 name, 1 alias, 2 element type

    // The range fields with their hint, from FirstIndex, LastIndex and UnitTotal.
    void ShowRange();
    // Edit0's length limit and text for a basis, from the unit at FirstIndex; the focus goes to Edit0 when
    // the form is visible.
    void SetBasis(int basis);
    // The index checks after the fields of the tool: 1004 or 1005 at the failing field, the two indices
    // exchanged when the last is below the first, 1003 when the last exceeds the unit count.
    void CheckRange(TInputCheck& in);
    // SearchText from Edit0 (trimmed; upper case for the type basis).
    void TakeSearchText();
    // Whether the unit at i matches SearchText on the present basis.
    bool Selected(int i);
    // Asks "Update this unit YES/NO?" for unit i: 6 Yes, 7 No, 2 Cancel.
    static int AskUnit(int i);

protected:
    TRadioGroup* basisGroup_ = nullptr;
    // The controls of steps 1 to 3 (basis, search string, range) at the usual places; groupName names the
    // basis group.
    TRadioGroup* BuildSelection(TFormBuilder& b, const char* groupName);
};

// The summary of an update: count right-aligned in 5 characters and " units found and updated.".
std::string UpdatedText(int count);

}  // namespace latticor
