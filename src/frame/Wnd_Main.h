// The main working window: the base form with the main menu, the start-up loading of a lattice named on the
// command line, the re-initialisation on return from another working window, and the enabling of the menu
// items from the dataset flags.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "frame/Wnd_Qarn.h"
#include "platform/Menus.h"

namespace latticor {

class TMain_Window : public TQuarn_Window {
public:
    explicit TMain_Window(TComponent* owner);
    ~TMain_Window() override;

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

    // File commands.
    void NewFile_Click(TObject* Sender);
    void OpenFile_Click(TObject* Sender);
    void OnClick_RUF(TObject* Sender);
    void EditFile_Click(TObject* Sender);
    void SaveFile_Click(TObject* Sender);
    void SaveAsFile_Click(TObject* Sender);
    void Xpurge_Click(TObject* Sender);
    void OpenTranspt_Click(TObject* Sender);
    // "Edit and enter kicks": the kick window for dipole (table 6), quadrupole (9), skew-quadrupole (21) or
    // momentum kicks (31).
    void DipKick_Click(TObject* Sender);
    void QuadKick_Click(TObject* Sender);
    void SkQuKick_Click(TObject* Sender);
    void MomKick_Click(TObject* Sender);
    void MisAlign_Click(TObject* Sender);

    // Options, aids, tables and output.
    void SetPartKEM_Click(TObject* Sender);
    void RFperf_Click(TObject* Sender);
    void RFQperf_Click(TObject* Sender);
    void Inventory_Click(TObject* Sender);
    void FindCount_Click(TObject* Sender);
    void PrintDisp_Click(TObject* Sender);

    // The beam-limit check of the analysis commands once they are built (result 1 within the limits, 2 a unit
    // exceeds one after its message); while it is missing a changed beam is left unconfirmed.
    std::function<void(int& result)> BeamLimitsCheck;

    void QuitQN_Click(TObject* Sender);
    void AnalCalc_Click(TObject* Sender);
    void Contents_Click(TObject* Sender);
    void Refs_Click(TObject* Sender);
    void AboutQUARN_Click(TObject* Sender);
    void LattTable_Click(TObject* Sender);
    void MtrxTable_Click(TObject* Sender);
    void DKckTable_Click(TObject* Sender);
    void QuKckTable_Click(TObject* Sender);
    void SkKckTable_Click(TObject* Sender);
    void MomKckTable_Click(TObject* Sender);
    void MisAlignTble_Click(TObject* Sender);
    void GeomTable_Click(TObject* Sender);
    void GoToLine_Click(TObject* Sender);
    void CopyClip_Click(TObject* Sender);
    void KopyNote_Click(TObject* Sender);
    // File menu "Open a MADX file...": the reading dialog through its launcher, then the decoded lattice made
    // current (or purged when the dialog was cancelled).
    void OpenMADX_Click(TObject* Sender);
    // "Open a TRACE-3D file...": the same with the TRACE-3D reading dialog.
    void OpenTrace_Click(TObject* Sender);
    // Output menu "&Write export file...": the export dialog; display code "WF" when a file was written.
    void WriteFile_Click(TObject* Sender);
    // Aids: the relativistic data calculator and the conventional magnet estimate (table 23).
    void RelatData_Click(TObject* Sender);
    void MagnetAid_Click(TObject* Sender);

    // Analysis commands and the checks before them (result 1 ready / within limits, 2 refused after a message).
    void CheckLatticeReady(int& result);
    void CheckBeamLimits(int& result);
    void RefreshMatricesAndGeometry(int& result);
    void RingCalc_Click(TObject* Sender);
    void LineCalc_Click(TObject* Sender);
    void MatrixCalc_Click(TObject* Sender);
    void GeomCalc_Click(TObject* Sender);
    void GeomFit1_Click(TObject* Sender);
    void GeomFit2_Click(TObject* Sender);
    // "Optimise synchronous phase at centre of cavity...": the dialog for the RFCAV unit at the cursor.
    void SynPhDefn_Click(TObject* Sender);
    void ChromForm_Click(TObject* Sender);
    void FringeCorr_Click(TObject* Sender);

    // Items whose commands are not part of this build; UpdateMenus keeps them disabled.
    std::set<TMenuItem*> PendingItems;

private:
    // The import of a lattice through a reading dialog's launcher, after the save prompt and the information box.
    void ImportLattice(std::string_view information, const char* launcher);
    void OpenCommandLineFile();
    // CheckLatticeReady, then the given table of the base class.
    void ShowCheckedLatticeTable(void (TQuarn_Window::*show)());
    // Leaves for the kick window with table: 6, 9, 21 the dipole, quadrupole, skew-quadrupole kicks, whose kind
    // takes the kick memory (cleared when another kind held it), 31 the momentum kicks; with table 16 it leaves
    // for the misalignment window instead.
    void EnterKickWindow(int table);
    // The ready check and the ion confirmation before an analysis; confirmedHere when this command confirmed it.
    bool AnalysisPreamble(bool& confirmedHere);
    // Runs a geometry-fit launcher; a finished fit makes the geometry valid and shows it.
    void RunGeometryFit(const char* launcher);
    // Reads the lattice copy 190 back and returns to the main window's table after a cancelled ring analysis.
    void RestoreAfterAnalysis(int rememberedTable);
    // The optics of the ring and line roads; false when the user stopped in the stability or status dialog.
    bool RingUncoupledOptics();
    bool RingCoupledOptics();
    bool LineOptics();
    // The end of a ring or line road: the run stamp, the window's table, the lattice copies and the switch.
    void CompleteAnalysis(const char* windowName);
    // After the save prompt: the file chosen in the open dialog or the recent-file list is read and shown, or
    // dropped from the recent files when it cannot be read.
    void OpenChosenFile(const std::string& fileName);
    // Prepares the synchronous phases for editing (RF units keep only their first slice's phase).
    void ClearPhasesForEditing();
    // Hands the lattice to the edit window with every line open to editing.
    void HandOverToEditor(const char* displayCode);
};

inline TMain_Window* Main_Window = nullptr;

// Time of day and date of the last completed command, as the headers show them.
void StampRun();

// The energy profile from the entry energy (EnergyProfile), and the message when the beam stops inside the lattice.
void ProfileBeamEnergy();

}  // namespace latticor
