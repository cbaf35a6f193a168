// The misalignment window: the working window "algn" where the five misalignment tables are shown and edited,
// filled with random or systematic misalignments of a series, filed as ".mis" files, and where going back runs
// the trajectory statistics of misaligned machines that the line window asked for.
#pragma once

#include <string>

#include "errorsui/ErrorMemoryWindow.h"
#include "platform/Menus.h"

namespace latticor {

class TAlgn_Window : public TErrorMemoryWindow {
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

    // The creation steps after the base's; a SavedDisplayCode "MS" is the line window's pending statistics run,
    // which going back runs.
    void AlgnCreate();

    // kind 'N' new, 'O' open, 'X' purge: asks to save unless the memory is saved or purged, then clears the
    // misalignments and both misalignment sets. False when the user cancelled.
    bool PurgeMisalignments(char kind);
    // Asks for a file and writes the misalignments: status 0, the writer's status, or -99 when cancelled.
    void SaveMisalignFileAs(int& status);

    void Random_Click(TObject* Sender);
    void Systematic_Click(TObject* Sender);
    void Gotoline_Click(TObject* Sender);
    void Findcount_Click(TObject* Sender);
    void PrntDsply_Click(TObject* Sender);
    void CopyToClip_Click(TObject* Sender);
    void KopyToNote_Click(TObject* Sender);

protected:
    void ShowMemoryTable() override;
    void ResumePendingAction() override;
};

inline TAlgn_Window* Algn_Window = nullptr;

}  // namespace latticor
