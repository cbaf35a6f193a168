// The base of the kick and misalignment windows: a working window that edits one error memory, files it, fills
// it with random or systematic errors and, when it is left, hands the opener's pending action back.
#pragma once

#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/HeldErrors.h"
#include "frame/Wnd_Qarn.h"
#include "platform/Dialogs.h"

namespace latticor {

// The questions of one window's save prompts; the arrays are indexed by the purge mode 'N', 'O', 'X'.
struct TMemoryFileTexts {
    const char* Command[3];  // what the command is, leading the question before it clears stored error numbers
    const char* SaveFirst[3];
    const char* Anyway[3];
    const char* NotSavedCaption;
    const char* QuitQuestion;
    const char* QuitCaption;
    const char* QuitNotSavedCaption;
};

// The memory a window files: its prompts, where Settings keeps its last file name, its reader (stopLine: the line
// where reading stopped for a malformed or missing number, else 0), writer and purge, the texts of the stored
// error numbers that the purge clears besides the memory ("" for a kind that holds none), and which memory it is.
struct TMemoryFile {
    const TMemoryFileTexts* Texts;
    std::string TSettings::*LastFileName;
    void (*Read)(const std::string& fileName, int& status, int& stopLine);
    void (*Write)(const std::string& fileName, int& status);
    void (*Clear)();
    std::vector<std::string> (*ClearedNumbers)();
    TErrorMemory Memory;
};

class TErrorMemoryWindow : public TQuarn_Window {
public:
    explicit TErrorMemoryWindow(TComponent* owner) : TQuarn_Window(owner) {}

    // DisplayCode and PrevDisplayCode at creation: the opener's pending action, given back on leaving.
    std::string SavedDisplayCode, SavedPrevDisplayCode;

    void WndProc(TMessage& msg) override;

    void Prior_Click(TObject* Sender);
    void QuitQN_Click(TObject* Sender);
    void NewFile_Click(TObject* Sender);
    void OpenFile_Click(TObject* Sender);
    void SaveFile_Click(TObject* Sender);
    void SaveAsFile_Click(TObject* Sender);
    void Xpurge_Click(TObject* Sender);
    void Inventory_Click(TObject* Sender);
    void Contents_Click(TObject* Sender);

protected:
    // The memory the window files and its file dialogs, owned by the window.
    void UseMemoryFile(const TMemoryFile& file, TSaveDialog* save, TOpenDialog* open);
    // Keeps the opener's display codes and greys the toggles that do not apply to an error memory.
    void KeepOpenerCodes();
    // mode 'N' new, 'O' open, 'X' purge: asks before the stored error numbers go (kept on Enter) and to save the
    // memory where no file holds it (MemoryMayBeLost), then clears both. False when the caller must stop.
    bool PurgeMemory(char mode);
    // The questions of PurgeMemory alone; false when the caller must stop.
    bool AskSaveMemory(char mode);
    // Clears the memory and the stored error numbers and marks the memory purged.
    void ClearMemory();
    // Asks for a file and writes the memory: status 0, the writer's status, or -99 when the dialog was cancelled.
    void SaveMemoryFileAs(int& status);
    // Shows what random or systematic errors added.
    void ErrorsAdded();
    // Runs the statistics run of a code under the progress panel; the rejected-machine count comes back.
    void RunStatisticsShown(const char* code, int& rejected);
    // The lattice's own state is in the code it had when the window opened.
    bool LatticeUnsaved() const override;
    // The window's own memory has had its question (AllowQuit): the others'.
    bool MayLoseHeldErrors(std::string_view lead) override;

    // Selects the table of the memory again.
    virtual void ShowMemoryTable() = 0;
    // Going back to the ring or line window: what the restored DisplayCode asks of this window, and TableId.
    virtual void ResumePendingAction() = 0;

private:
    void GiveBackCodes();
    // Whether giving the memory up loses values of it: values that no file holds (typed, drawn or computed since
    // its file was read or written, or since it was emptied). An empty memory loses nothing, whatever the display
    // code the window was opened with.
    bool MemoryMayBeLost() const;
    // The save question of the quit item and the close box, then the lattice's; true when the program may end.
    bool AllowQuit();
    std::string& LastFileName() const;
    TMemoryFile file_{};
    TSaveDialog* saveDlg_ = nullptr;
    TOpenDialog* openDlg_ = nullptr;
};

}  // namespace latticor
