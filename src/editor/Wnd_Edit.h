// The edit window: the working window "edit" where a lattice is typed in and changed line by line, with the
// line commands, bracket structures, the lattice checks with and without bracket expansion, the cell and
// element dialogs on double click, and the way back to the main window.
#pragma once

#include "frame/Wnd_Qarn.h"
#include "platform/Dialogs.h"
#include "platform/Menus.h"

namespace latticor {

class TEdit_Window : public TQuarn_Window {
public:
    explicit TEdit_Window(TComponent* owner);
    ~TEdit_Window() override;

    TMainMenu* EditWndMenu;
    TMenuItem *OptionsM, *Prior, *N1, *QuitQN;
    TMenuItem *EditM, *Inslines, *DelLines, *UndelLines, *N2, *Copylines, *Cutlines, *Pastelines, *N3, *Inventory,
        *Gotoline, *FindCount, *N4, *Globalrename;
    TMenuItem *StructuresM, *Repntimes, *Invert, *Reflect, *N5, *CustomCham, *CustomGap;
    TMenuItem *AuxDataM, *Absorbers, *Matrices, *RFCavity, *RFQCell, *HelicalDip, *ElecBend, *Helical, *Wiggler;
    TMenuItem *CheckM, *CheckDecom, *CheckNodecom;
    TMenuItem *GoodiesM, *SubdivUnit, *SubdivAll, *Combine, *ImportQN;
    TMenuItem *HelpM, *Content;
    TOpenDialog* OpenLatDialog;

    void EditCreate();
    void WndProc(TMessage& msg) override;

    void Prior_Click(TObject* Sender);
    void QuitQN_Click(TObject* Sender);
    void InsLines_Click(TObject* Sender);
    void DelLines_Click(TObject* Sender);
    void UnDelLines_Click(TObject* Sender);
    void CopyLines_Click(TObject* Sender);
    void CutLines_Click(TObject* Sender);
    void PasteLines_Click(TObject* Sender);
    void Inventory_Click(TObject* Sender);
    void GoToLine_Click(TObject* Sender);
    void FindCount_Click(TObject* Sender);
    void Invert_Click(TObject* Sender);
    void Reflect_Click(TObject* Sender);
    void CheckNodecom_Click(TObject* Sender);
    void CheckDecom_Click(TObject* Sender);
    void Contents_Click(TObject* Sender);
    // The tools of the Edit, Structures and Goodies menus.
    void GlobalRename_Click(TObject* Sender);
    void RepNTimes_Click(TObject* Sender);
    void CustomCham_Click(TObject* Sender);
    void CustomGap_Click(TObject* Sender);
    void SubDivUnit_Click(TObject* Sender);
    void SubDivAll_Click(TObject* Sender);
    void Combine_Click(TObject* Sender);
    void ImportQN_Click(TObject* Sender);

    // The auxiliary-data launchers: each opens its dialog when its table has a free set, then brings the
    // lattice's sliced groups into line with the sets and drops sets holding nothing but defaults.
    void Scatterers_Click(TObject* Sender);
    void Matrices_Click(TObject* Sender);
    void RFCavity_Click(TObject* Sender);
    void RFQCell_Click(TObject* Sender);
    void HelicalB_Click(TObject* Sender);
    void ElecBend_Click(TObject* Sender);
    void HelicalQ_Click(TObject* Sender);
    void Wiggler_Click(TObject* Sender);
    // Connects and enables the eight items of the "Auxiliary_Data" menu.
    void ConnectAuxDataItems();

    // Puts a bracket pair with count around the target lines and selects it.
    void EncloseInBracket(int count);

protected:
    // The lattice typed so far, which the close prompt offers to save before quitting.
    bool LatticeUnsaved() const override;
    void SaveBeforeClose(int& status) override;

private:
    // The target rows of a line command: the selected rows, else the cursor line; false (after the refusal text
    // under caption) when only columns are selected.
    bool TargetRows(int& first, int& last, const char* refusal, const char* caption = "COLUMNS SELECTED");
    // The finishing step of the line commands: selection dropped, cursor on row r in the name column.
    void FinishAt(int r, bool markGroups, bool refresh = true);
    void AfterEditFlow(TObject* Sender);
    // The lattice check that opens the subdivision commands, with the sheet state kept around it; false when
    // the lattice failed it.
    bool CheckForSubdivision(TObject* Sender);
    // The closing step of the subdivision and combining commands: no selection, cursor on the first line, the
    // sheet refreshed, every line editable, the lattice unchecked.
    void FinishSubdivision();
    // The range of the chamber and gap tools: the selected lines, else the whole lattice of count units.
    void ToolRange(int& first, int& last, int& count) const;
    // Brings the data column of table 1 into view, keeping the rows shown.
    void ShowDataColumn(int column);
    bool ShowsAfterEdit(TObject* Sender) const;
};

inline TEdit_Window* Edit_Window = nullptr;

}  // namespace latticor
