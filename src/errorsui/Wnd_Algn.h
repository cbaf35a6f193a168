// The misalignment window: the working window "algn" where the five misalignment tables are shown and edited,
// filled with random or systematic misalignments of a series, filed as ".mis" files, and where going back runs
// the trajectory statistics of misaligned machines that the line window asked for.
#pragma once

#include <string>

#include "frame/Wnd_Qarn.h"
#include "platform/Dialogs.h"
#include "platform/Menus.h"

namespace latticor {

class TAlgn_Window : public TQuarn_Window {
public:
    explicit TAlgn_Window(TComponent* owner);
    ~TAlgn_Window() override;

    TMainMenu* MainMenu;
    TMenuItem *Options, *Prior, *N1, *QuitQN;
    TMenuItem *FileM, *NewFile, *OpenFile, *SaveFile, *SaveAsFile, *Xpurge;
    TMenuItem *Distribution, *Random, *Systematic, *Inventory, *Gotoline, *Findcount;
    TMenuItem *Output, *PrntDsply, *CopyToClip, *KopyToNote;
    TMenuItem *Help, *Contents;
    TSaveDialog* SaveAlignDlg;
    TOpenDialog* OpenAlignDlg;

    // DisplayCode and PrevDisplayCode at creation; "MS" is the line window's pending statistics run.
    std::string SavedDisplayCode, SavedPrevDisplayCode;

    void AlgnCreate();
    void WndProc(TMessage& msg) override;

    // kind 'N' new, 'O' open, 'X' purge: asks to save unless the memory is saved or purged, then clears the
    // misalignments and both misalignment sets. False when the user cancelled.
    bool PurgeMisalignments(char kind);
    // Asks for a file and writes the misalignments: status 0, the writer's status, or -99 when cancelled.
    void SaveMisalignFileAs(int& status);

    void Prior_Click(TObject* Sender);
    void QuitQN_Click(TObject* Sender);
    void NewFile_Click(TObject* Sender);
    void OpenFile_Click(TObject* Sender);
    void SaveFile_Click(TObject* Sender);
    void SaveAsFile_Click(TObject* Sender);
    void Xpurge_Click(TObject* Sender);
    void Random_Click(TObject* Sender);
    void Systematic_Click(TObject* Sender);
    void Inventory_Click(TObject* Sender);
    void Gotoline_Click(TObject* Sender);
    void Findcount_Click(TObject* Sender);
    void PrntDsply_Click(TObject* Sender);
    void CopyToClip_Click(TObject* Sender);
    void KopyToNote_Click(TObject* Sender);
    void Contents_Click(TObject* Sender);

private:
    void GiveBackCodes();
    // The save question of the quit item and the close box, then the lattice's; true when the program may end.
    bool AllowQuit();
};

inline TAlgn_Window* Algn_Window = nullptr;

}  // namespace latticor
