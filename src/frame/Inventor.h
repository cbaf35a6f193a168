// The inventory of named units: the families of each element kind, or the units a custom search finds; a
// double click on a result chooses that unit.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TInventoryWnd : public TForm {
public:
    explicit TInventoryWnd(TComponent* owner);

    TListBox *ListBox1, *ListBox2;
    TStaticText* StaticText1;
    TButton* CloseBtn;
    TLabel* Label1;
    TGroupBox* NotesBox;

    void OnCreate_Inventory(TObject* Sender);
    void OnMouseUp_ListBox1(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void OnDbClick_ListBox2(TObject* Sender);

private:
    void ListFamilies(int entry);
    void CustomSearch();
};

// The unit chosen in the inventory: a table row, or -1 when the inventory closed without a choice. Kept apart
// from StartPosition, the start of line analysis and tracking, which browsing never moves.
inline int InventoryChoice = -1;

// Shows the inventory window modally; InventoryChoice then holds the chosen unit or -1.
void ExecInventoryWnd(TComponent* owner);

}  // namespace latticor
