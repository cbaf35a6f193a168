// The spreadsheet cell input: the small dialog that takes one cell's new text, the storing of text cells
// (name, alias, type) and the application of a numeric entry (an expression) to the cell of the current table.
#pragma once

#include <string>

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TInputDialog : public TForm {
public:
    explicit TInputDialog(TComponent* owner);

    TLabel* Label1;
    TEdit* Edit1;
    TButton* OKBtn;
    TRadioButton* RadioButton1;
    TRadioButton* RadioButton2;
    int CellColumn = 0;  // logical column of the cell being edited

    void OnCreate_Input(TObject* Sender);
    void OnClick_OK(TObject* Sender);
};

// Shows the cell input for the cursor cell: 1 apply to all units of the same name, 6 only the selected unit, 2 an
// unconvertible-strength label left unchanged. The edited text is in CellTextBuffer afterwards.
int ExecInputDialog(TComponent* owner);
// Stores CellTextBuffer into the name or alias (screen column 2) or the type (3) of the unit at position.
void StoreTextCell(int position, int screenColumn);
// Removes the characters < > % ~ _ ! { } @ # $ & ? from text; an empty result becomes 12 blanks.
void CleanUnitName(std::string& text);
// Applies CellTextBuffer to logical column of position in the current table. result 1: finished (stored, or
// refused without harm); 2: nothing stored (no valid expression, a refused value, or a cancelled confirmation).
void ApplyCellInput(TComponent* owner, int position, int column, int& result);

}  // namespace latticor
