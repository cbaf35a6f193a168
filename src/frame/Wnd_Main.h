// The main working window: the base form with the main menu, the start-up loading of a lattice named on the
// command line, the re-initialisation on return from another working window, and the enabling of the menu
// items from the dataset flags.
#pragma once

#include <set>
#include <string>

#include "frame/Wnd_Qarn.h"
#include "platform/Menus.h"

namespace latticor {

class TMain_Window : public TQuarn_Window {
public:
    explicit TMain_Window(TComponent* owner);

    TMainMenu* MainWndMenu;
    TMenuItem *Options, *SetPartKEM, *ChromForm, *FringeCorr, *N1, *Quit_QUARN;
    TMenuItem *FileM, *NewFile, *OpenFile, *EditFile, *N2, *SaveFile, *SaveAsFile, *XpurgeMem, *N3, *EditEnterKck,
        *DipKick, *QuadKick, *SkewQuad, *MomKick, *MisAlign, *N9, *OpenMADX, *OpenTrace, *OpenTranspt, *N11;
    TMenuItem* ROF[5];
    TMenuItem *Calculation, *RingCalc, *LineCalc, *N4, *MatrixCalc, *GeomCalc, *GeomFit1, *GeomFit2, *N5,
        *SynPhaseDefn;
    TMenuItem *Aids, *MagnetAid, *MagCostAid, *CoilAid, *VacuumAid, *EddyCalc, *RFperf, *RFQperf, *MisMCalc,
        *RelatData, *N6, *AnalCalc;
    TMenuItem *Table, *LattTable, *MatrixTable, *GeomTable, *N7, *Kicks, *DKckTable, *QKckTable, *SkKckTable,
        *MomKckTable, *MisAlignTble, *N8, *Inventory, *GoToLIne, *FindCount;
    TMenuItem *Graph, *Geom2D, *Geom3D, *TuneDiag;
    TMenuItem *Output, *PrintDsply, *N10, *WriteFile, *N12, *CopyClip, *KopyNote;
    TMenuItem *Help, *Content, *Refs, *AboutQUARN;
    TOpenDialog* OpenLatDlg;

    void MainCreate();
    void UpdateMenus();
    void WndProc(TMessage& msg) override;
    // Reads a lattice file and makes it current: result 1 read, 2 not read.
    void LoadLattice(int& result, const std::string& fileName);
    // Records a file in RecentFiles ("Empty" records nothing) and refreshes the recent-file items.
    void SetFileName(const std::string& name);

    void QuitQN_Click(TObject* Sender);
    void AnalCalc_Click(TObject* Sender);
    void Contents_Click(TObject* Sender);
    void Refs_Click(TObject* Sender);
    void AboutQUARN_Click(TObject* Sender);
    void MtrxTable_Click(TObject* Sender);
    void GeomTable_Click(TObject* Sender);
    void GoToLine_Click(TObject* Sender);
    void CopyClip_Click(TObject* Sender);
    void KopyNote_Click(TObject* Sender);
    // File menu "Open a MADX file...": the reading dialog through its launcher, then the decoded lattice made
    // current (or purged when the dialog was cancelled).
    void OpenMADX_Click(TObject* Sender);

    // Items whose commands are not part of this build; UpdateMenus keeps them disabled.
    std::set<TMenuItem*> PendingItems;

private:
    void OpenCommandLineFile();
};

inline TMain_Window* Main_Window = nullptr;

// Time of day and date of the last completed command, as the headers show them.
void StampRun();

}  // namespace latticor
