// The base of the kick and misalignment windows: save prompts, filing, leaving and quitting.
#include "errorsui/ErrorMemoryWindow.h"

#include <string_view>

#include "core/Globals.h"
#include "core/KickMemoryKind.h"
#include "core/LatticeFile.h"
#include "core/UnitRow.h"
#include "datasheet/SheetGeometry.h"
#include "core/ShellServices.h"
#include "core/WindowRegistry.h"
#include "frame/Wnd_Main.h"
#include "platform/MessageBox.h"

namespace latticor {

namespace {

constexpr int StatusSaveCancelled = -99;

int ModeIndex(char mode) { return mode == 'N' ? 0 : mode == 'O' ? 1 : 2; }

}  // namespace

void TErrorMemoryWindow::UseMemoryFile(const TMemoryFile& file, TSaveDialog* save, TOpenDialog* open) {
    file_ = file;
    saveDlg_ = save;
    openDlg_ = open;
}

std::string& TErrorMemoryWindow::LastFileName() const { return Settings.*file_.LastFileName; }

void TErrorMemoryWindow::KeepOpenerCodes() {
    SavedDisplayCode = DisplayCode.str();
    SavedPrevDisplayCode = PrevDisplayCode.str();
    for (TPanel* toggle : {NormToggle, LayoutCycle}) {
        toggle->Font().SetColor(clSilver);
        toggle->SetEnabled(false);
    }
}

bool TErrorMemoryWindow::LatticeUnsaved() const {
    return StatusFlags[LatticePresent] && !NothingUnsaved(SavedDisplayCode);
}

void TErrorMemoryWindow::GiveBackCodes() {
    DisplayCode = SavedDisplayCode;
    PrevDisplayCode = SavedPrevDisplayCode;
}

void TErrorMemoryWindow::WndProc(TMessage& msg) {
    // The close box asks the file's question as the quit item does, so unsaved errors are not lost.
    WorkingWndProc(msg, [this] { QuitQN_Click(this); });
}

bool TErrorMemoryWindow::PurgeMemory(char mode) {
    if (!AskSaveMemory(mode)) return false;
    ClearMemory();
    return true;
}

bool TErrorMemoryWindow::MemoryMayBeLost() const { return ErrorMemoryUnfiled(file_.Memory); }

bool TErrorMemoryWindow::MayLoseHeldErrors(std::string_view lead) { return MayDeleteUnfiledErrors(lead, file_.Memory); }

bool TErrorMemoryWindow::AskSaveMemory(char mode) {
    const TMemoryFileTexts& texts = *file_.Texts;
    // The numbers typed into the random and systematic dialogs: no file holds them.
    if (!MayDelete(texts.Command[ModeIndex(mode)], file_.ClearedNumbers(),
                   "No file holds them: they are the values of the Random and Systematic dialogs, which the "
                   "statistics runs use."))
        return false;
    if (MemoryMayBeLost()) {
        const int answer = MessageBox(texts.SaveFirst[ModeIndex(mode)], "SAVE FIRST?", MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL) return false;
        if (answer == IDYES) {
            int status = 0;
            SaveMemoryFileAs(status);
            if (status == 0) {
                SetDisplayCode("S");
            } else if (MessageBox(texts.Anyway[ModeIndex(mode)], texts.NotSavedCaption,
                                  MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES) {
                return false;
            }
        }
    }
    return true;
}

void TErrorMemoryWindow::ClearMemory() {
    // Also a memory purged before: what was typed into it since goes too.
    file_.Clear();
    RefreshDisplay(true);
    SetDisplayCode("X");
}

void TErrorMemoryWindow::SaveMemoryFileAs(int& status) {
    saveDlg_->InitialDir = Settings.CurrentDir;
    saveDlg_->FileName = LastFileName();
    if (!saveDlg_->Execute()) {
        status = StatusSaveCancelled;
        return;
    }
    file_.Write(saveDlg_->FileName, status);
}

void TErrorMemoryWindow::NewFile_Click(TObject*) { PurgeMemory('N'); }

void TErrorMemoryWindow::Xpurge_Click(TObject*) { PurgeMemory('X'); }

void TErrorMemoryWindow::OpenFile_Click(TObject*) {
    if (!AskSaveMemory('O')) return;
    openDlg_->FileName = LastFileName();
    openDlg_->InitialDir = Settings.CurrentDir;
    // The memory is given up for a file only once the file has been read: a cancelled or refused open keeps it.
    if (openDlg_->Execute()) {
        const std::string fileName = openDlg_->FileName;
        TStateBackup before;
        before.KeepHeld<TKickMemoryHold>();
        for (PosTable* t : {&MomentumKickMemory, &MisalignX, &MisalignZ, &MisalignXAngle, &MisalignZAngle,
                            &MisalignTilt})
            before.Keep(*t);
        before.Keep(Settings);
        before.Keep(DisplayCode);
        before.Keep(PrevDisplayCode);
        ClearMemory();
        int status = 0, stopLine = 0;
        file_.Read(fileName, status, stopLine);
        if (status == 0) {
            LastFileName() = fileName;
            SetDisplayCode("O");
        } else if (status == StatusNewerFormat) {
            // A newer format's values have been read and stay, with the warning. The file is not the memory's
            // own: its name is not kept, so that a save writes this version's format only where the user says,
            // and the memory counts as changed since it was filed.
            SetDisplayCode("K");
            MessageBox(FileErrorTextAt(status, fileName, 0), "WARNING", MB_OK | MB_ICONWARNING);
        } else {
            before.Restore();
            MessageBox(FileErrorTextAt(status, fileName, stopLine), "ABORTING", MB_OK);
        }
    }
    // The table selector would set the table's display code, which here records the state of the memory
    // against the file ("O" opened, "X" purged); that state is kept.
    const std::string code = DisplayCode.str(), previous = PrevDisplayCode.str();
    ShowMemoryTable();
    DisplayCode = code;
    PrevDisplayCode = previous;
}

void TErrorMemoryWindow::SaveFile_Click(TObject* Sender) {
    const std::string& name = LastFileName();
    // The initial name is a pattern such as "*.kck": there is no file to save to yet.
    if (name.size() < 5 || name[name.size() - 5] == '*') {
        SaveAsFile_Click(Sender);
        return;
    }
    int status = 0;
    file_.Write(name, status);
    if (status == 0)
        SetDisplayCode("S");
    else
        ShowFileError("ABORTING", status, name);
}

void TErrorMemoryWindow::SaveAsFile_Click(TObject*) {
    int status = 0;
    SaveMemoryFileAs(status);
    if (status == 0) {
        LastFileName() = saveDlg_->FileName;
        SetDisplayCode("S");
    } else if (status == StatusSaveCancelled) {
        ShowErrorCode("ABORTING", status);  // no file was chosen
    } else {
        ShowFileError("ABORTING", status, saveDlg_->FileName);
    }
}

void TErrorMemoryWindow::Inventory_Click(TObject*) { ShowInventory(); }
void TErrorMemoryWindow::Contents_Click(TObject*) { ShowHelpContents(); }

void TErrorMemoryWindow::ErrorsAdded() {
    RefreshDisplay(true);
    SetDisplayCode("K");
}

void TErrorMemoryWindow::RunStatisticsShown(const char* code, int& rejected) {
    ProgressBar->SetMin(0);
    ProgressBar->SetMax(100);
    ProgressBar->SetStep(1);
    ProgressBar->SetPosition(0);
    ProgressPanel->SetVisible(true);
    ProgressPanel->Repaint();
    rejected = 0;
    RunStatistics(code, this, ProgressBar, rejected);
    ProgressPanel->SetVisible(false);
}

void TErrorMemoryWindow::Prior_Click(TObject*) {
    GiveBackCodes();
    const std::string prior = PrevWorkingWindow.str();
    if (prior == "ring" || prior == "line") {
        WorkingWindow = prior;
        TableId = 3;
        ResumePendingAction();
    } else {
        WorkingWindow = "main";
        TableId = 1;
    }
    StampRun();
    HomeSheetCursor(2);
    SwitchTo(WorkingWindow.str(), false);
}

bool TErrorMemoryWindow::AllowQuit() {
    const TMemoryFileTexts& texts = *file_.Texts;
    if (MemoryMayBeLost()) {
        const int answer = MessageBox(texts.QuitQuestion, texts.QuitCaption, MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL) return false;
        if (answer == IDYES) {
            int status = 0;
            SaveMemoryFileAs(status);
            if (status == 0)
                SetDisplayCode("S");
            else if (MessageBox("Purge memory anyway?", texts.QuitNotSavedCaption, MB_YESNOCANCEL | MB_ICONQUESTION) !=
                     IDYES)
                return false;
        }
    }
    return AskSaveBeforeClose();
}

void TErrorMemoryWindow::QuitQN_Click(TObject*) {
    if (!AllowQuit()) return;
    GiveBackCodes();
    SwitchTo("quit", false);
}

}  // namespace latticor
