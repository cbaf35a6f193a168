// The kick window: the working window "kick" where the kick memory of one kind (dipole, quadrupole or
// skew-quadrupole kicks, or momentum kicks) is edited, filed as ".kck" / ".dpk" files and filled with random or
// systematic errors, before the window that opened it takes the kicks up again.
#pragma once

#include <string>

#include "errorsui/ErrorMemoryWindow.h"
#include "platform/Menus.h"

namespace latticor {

class TKick_Window : public TErrorMemoryWindow {
public:
    explicit TKick_Window(TComponent* owner);
    ~TKick_Window() override;

    TMainMenu* KickWndMenu;
    TMenuItem *Options, *Prior, *N1, *QuitQN;
    TMenuItem *FileK, *NewFile, *OpenFile, *N2, *SaveFile, *SaveAsFile, *Xpurge;
    TMenuItem *Distribution, *Random, *Systematic, *N3, *Inventory, *Gotoline, *FindCount;
    TMenuItem *Output, *PrintDsply, *N4, *CopyClip, *KopyNote;
    TMenuItem *Help, *Content;
    TSaveDialog* SaveKickDlg;
    TOpenDialog* OpenKickDlg;

    void KickCreate();

    // mode 'N' new, 'O' open, 'X' purge: asks to save unless the memory is saved or purged, then clears the
    // memory of the window's kind and the six kick error sets. False when the caller must stop.
    bool PurgeKickMemory(char mode);
    // Asks for a file and writes the memory of the window's kind: status 0, the writer's status, or -99 when
    // the dialog was cancelled.
    void SaveKickFileAs(int& status);

    void Random_Click(TObject* Sender);
    void Systematic_Click(TObject* Sender);
    void GotoLine_Click(TObject* Sender);
    void FindCount_Click(TObject* Sender);
    void PrintDsply_Click(TObject* Sender);
    void CopyClip_Click(TObject* Sender);
    void KopyNote_Click(TObject* Sender);

    // The table of the kind the window edits, taken from TableId at creation: 6, 9, 21 or 31.
    int KindTable() const { return kindTable_; }

protected:
    void ShowMemoryTable() override;
    void ResumePendingAction() override;

private:
    bool MomentumKind() const;
    int kindTable_ = 6;
};

inline TKick_Window* Kick_Window = nullptr;

}  // namespace latticor
