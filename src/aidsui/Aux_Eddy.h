// The eddy-current set dialogs: the selection of the dipoles and quadrupoles that get a set, with the
// calculators and the field-error plot opened from it, and the summary of the sets that hold data.
#pragma once

#include <string>

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TEddy_Window;

// An inventory line: Str(p:4) + "____" + the name padded to 12 + "____" + Str(n:4), at most 41 characters.
std::string EddyListLine(int position, int count);
// The position at the start of a list line (the number before its first "_"); false when there is none.
bool EddyLinePosition(const std::string& line, int& position);
// Gives the unit of the line's position a new set (the first free one) with the starting values of a set.
// False, with the message "Unexpected error when handling selection.", when the line holds no position.
bool AddEddySet(const std::string& line);

class TEddyCurrentDlg : public TForm {
public:
    explicit TEddyCurrentDlg(TComponent* owner);

    TPanel *Panel1, *Panel2;
    TListBox *ListBox1, *ListBox2, *ListBox3, *ListBox4;  // dipole and quadrupole inventories; their sets
    TStaticText* StaticText1;
    TButton *Button1, *Button2, *Button3, *OKBtn;
    TComponent* OwnerWindow;
    TEddy_Window* PlotWindow = nullptr;  // the field-error plot opened last from here

    void OnShow_Dlg(TObject* Sender);
    void OnDblClick_Inventory(TListBox* inventory, TListBox* eddyList, bool dipoles);
    void OnDblClick_EddyList(TListBox* eddyList, bool dipoles);
    void OnClick_EddyList(TListBox* clicked, TListBox* other);
    void OnClick_Delete(TObject* Sender);
    void OnClick_Calculate(TObject* Sender);
    void OnClick_ShowErrors(TObject* Sender);
    void OnClick_OK(TObject* Sender);

private:
    void ClearSelectionsBut(TListBox* keep);
};

class TECSummary_Dlg : public TForm {
public:
    explicit TECSummary_Dlg(TComponent* owner);
    TListBox* ListBox1;
    TButton* CloseBtn;
};

int ExecEddyCurrentDlg(TComponent* owner);
int ExecECSummary_Dlg(TComponent* owner);

}  // namespace latticor
