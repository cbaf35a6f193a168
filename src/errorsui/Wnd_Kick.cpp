// The kick window.
#include "errorsui/Wnd_Kick.h"

#include "core/Globals.h"
#include "core/KickFiles.h"
#include "core/Random.h"
#include "core/ShellServices.h"
#include "core/WindowRegistry.h"
#include "errors/ErrorKicks.h"
#include "errors/StatsRuns.h"
#include "errorsui/KickErrorDlgs.h"
#include "frame/DataPrnt.h"
#include "frame/Wnd_Main.h"
#include "platform/MessageBox.h"

namespace latticor {

namespace {

constexpr int StatusSaveCancelled = -99;
constexpr const char* KickFilter = "Kick files (*.kck)|*.kck;*.KCK|All files (*.*)|*.*";

// The pending action of a restored DisplayCode: the table the prior window shows, and whether random machines
// are generated first (then the table only when data sets were made, else the lattice table 3).
struct TPendingAction {
    const char* Code;
    int Table;
    bool Statistics;
    bool CountsRejected;  // the rejected-machine count goes to StartPosition
};
constexpr TPendingAction PendingActions[] = {
    {"CO", 7, false, false}, {"CB", 8, false, false}, {"TS", 5, true, false}, {"CS", 7, true, false},
    {"CC", 7, true, true},   {"ES", 8, true, false},  {"BS", 8, true, true},  {"JS", 19, true, false},
};

}  // namespace

TKick_Window::TKick_Window(TComponent* owner) : TQuarn_Window(owner) {
    SetName("Kick_Window");
    SetCaption("KICK FILE EDITING");
    SetColor(clGreen);
    Font().SetName("Times New Roman");
    Font().SetHeight(-16);

    KickWndMenu = new TMainMenu(this);
    auto add = [](TMenuItem* menu, const char* caption, TShortCut shortCut = scNone) {
        return TMainMenu::AddItem(menu, caption, {}, shortCut);
    };
    auto ctrl = [](char key) { return ShortCut(WORD(key), ssCtrl); };
    Options = KickWndMenu->AddMenu("Options");
    Prior = add(Options, "Back to prior Window", ShortCut(VK_F9, {}));
    N1 = add(Options, "-");
    QuitQN = add(Options, "&Quit Latticor", ctrl('Q'));
    FileK = KickWndMenu->AddMenu("KickFile");
    NewFile = add(FileK, "&New...", ctrl('N'));
    OpenFile = add(FileK, "&Open...", ctrl('O'));
    N2 = add(FileK, "-");
    SaveFile = add(FileK, "&Save", ctrl('S'));
    SaveAsFile = add(FileK, "Save&As...", ctrl('A'));
    Xpurge = add(FileK, "&X-purge kicks");
    Distribution = KickWndMenu->AddMenu("Distributions");
    Random = add(Distribution, "Random...");
    Systematic = add(Distribution, "Systematic...");
    N3 = add(Distribution, "-");
    Inventory = add(Distribution, "Inventory...");
    Gotoline = add(Distribution, "Go to line...", ShortCut(VK_F3, {}));
    FindCount = add(Distribution, "Find and count...");
    Output = KickWndMenu->AddMenu("Output");
    PrintDsply = add(Output, "Print display...", ctrl('P'));
    N4 = add(Output, "-");
    CopyClip = add(Output, "&Copy selection to clip board", ctrl('C'));
    KopyNote = add(Output, "&Kopy to Notebook", ctrl('K'));
    Help = KickWndMenu->AddMenu("Help");
    Content = add(Help, "Contents", ShortCut(VK_F1, {}));
    SetMenu(KickWndMenu);

    SaveKickDlg = new TSaveDialog(this);
    SaveKickDlg->SetName("SaveKickDlg");
    SaveKickDlg->DefaultExt = "kck";
    SaveKickDlg->Filter = KickFilter;
    OpenKickDlg = new TOpenDialog(this);
    OpenKickDlg->SetName("OpenKickDlg");
    OpenKickDlg->Filter = KickFilter;

    auto on = [this](TMenuItem* item, void (TKick_Window::*handler)(TObject*)) {
        item->OnClick = [this, handler](TObject* s) { (this->*handler)(s); };
    };
    on(Prior, &TKick_Window::Prior_Click);
    on(QuitQN, &TKick_Window::QuitQN_Click);
    on(NewFile, &TKick_Window::NewFile_Click);
    on(OpenFile, &TKick_Window::OpenFile_Click);
    on(SaveFile, &TKick_Window::SaveFile_Click);
    on(SaveAsFile, &TKick_Window::SaveAsFile_Click);
    on(Xpurge, &TKick_Window::Xpurge_Click);
    on(Random, &TKick_Window::Random_Click);
    on(Systematic, &TKick_Window::Systematic_Click);
    on(Inventory, &TKick_Window::Inventory_Click);
    on(Gotoline, &TKick_Window::GotoLine_Click);
    on(FindCount, &TKick_Window::FindCount_Click);
    on(PrintDsply, &TKick_Window::PrintDsply_Click);
    on(CopyClip, &TKick_Window::CopyClip_Click);
    on(KopyNote, &TKick_Window::KopyNote_Click);
    on(Content, &TKick_Window::Contents_Click);

    OnCreate = [this](TObject*) {
        QuarnCreate();
        KickCreate();
    };
}

TKick_Window::~TKick_Window() {
    if (Kick_Window == this) Kick_Window = nullptr;
}

void TKick_Window::KickCreate() {
    Kick_Window = this;
    kindTable_ = TableId;
    SavedDisplayCode = DisplayCode.str();
    SavedPrevDisplayCode = PrevDisplayCode.str();
    for (TPanel* toggle : {NormToggle, LayoutCycle}) {
        toggle->Font().SetColor(clSilver);
        toggle->SetEnabled(false);
    }
    if (MomentumKind()) {
        Random->SetEnabled(false);
        Systematic->SetEnabled(false);
    }
}

bool TKick_Window::MomentumKind() const { return kindTable_ == 31; }

std::string& TKick_Window::LastFileName() const { return MomentumKind() ? Settings.MomKickPath : Settings.KickPath; }

void TKick_Window::ShowKindTable() {
    // The selector would set the table's display code, which here records the state of the memory against the
    // file ("O" opened, "X" purged); that state is kept.
    const std::string code = DisplayCode.str(), previous = PrevDisplayCode.str();
    switch (kindTable_) {
        case 6: ShowDipoleKickTable(); break;
        case 9: ShowQuadKickTable(); break;
        case 21: ShowSkewKickTable(); break;
        case 31: ShowMomentumKickTable(); break;
        default: RefreshDisplay(false); break;
    }
    DisplayCode = code;
    PrevDisplayCode = previous;
}

void TKick_Window::GiveBackCodes() {
    DisplayCode = SavedDisplayCode;
    PrevDisplayCode = SavedPrevDisplayCode;
}

void TKick_Window::WndProc(TMessage& msg) {
    if (msg.Msg == WM_SYSCOMMAND && msg.WParam == SC_MINIMIZE) {
        TQuarn_Window::WndProc(msg);
        Application->Minimize();
        return;
    }
    if (msg.Msg == WM_SYSCOMMAND && msg.WParam == SC_CLOSE) {
        // The close box asks the kick file's question as the quit item does, so unsaved kicks are not lost.
        QuitQN_Click(this);
        return;
    }
    TQuarn_Window::WndProc(msg);
}

bool TKick_Window::PurgeKickMemory(char mode) {
    const std::string_view code = DisplayCode.view();
    if (code != "S" && code != "X") {
        const char* question = mode == 'N'   ? "Before creating a new kick file, would you like to save the present file?"
                               : mode == 'O' ? "Before opening a new kick file, would you like to save the present file?"
                                             : "Before purging the memory, would you like to save the present kick file?";
        const int answer = MessageBox(question, "SAVE FIRST?", MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL) return false;
        if (answer == IDYES) {
            int status = 0;
            SaveKickFileAs(status);
            if (status == 0) {
                SetDisplayCode("S");
            } else {
                const char* anyway = mode == 'N'   ? "Create new kick file anyway?"
                                     : mode == 'O' ? "Input new kick file anyway?"
                                                   : "Purge memory anyway?";
                if (MessageBox(anyway, "KICK FILE NOT SAVED", MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES) return false;
            }
        }
    }
    if (DisplayCode.view() != "X") {
        if (MomentumKind()) {
            for (int i = 1; i <= UnitCount + 1; ++i) MomentumKickMemory[i] = 0;
        } else {
            for (int k = 1; k <= 2 * (UnitCount + 1); ++k) KickMemory[k] = 0;
        }
        ResetKickErrorSets();
    }
    RefreshDisplay(true);
    SetDisplayCode("X");
    return true;
}

void TKick_Window::SaveKickFileAs(int& status) {
    SaveKickDlg->InitialDir = Settings.CurrentDir;
    SaveKickDlg->FileName = LastFileName();
    SaveKickDlg->DefaultExt = MomentumKind() ? "dpk" : "kck";
    if (!SaveKickDlg->Execute()) {
        status = StatusSaveCancelled;
        return;
    }
    if (MomentumKind())
        WriteMomentumKickFile(SaveKickDlg->FileName, status);
    else
        WriteKickFile(SaveKickDlg->FileName, status);
}

void TKick_Window::NewFile_Click(TObject*) { PurgeKickMemory('N'); }

void TKick_Window::OpenFile_Click(TObject*) {
    if (!PurgeKickMemory('O')) return;
    OpenKickDlg->FileName = LastFileName();
    OpenKickDlg->InitialDir = Settings.CurrentDir;
    if (OpenKickDlg->Execute()) {
        const std::string fileName = OpenKickDlg->FileName;
        int status = 0, kind = 0;
        if (MomentumKind())
            ReadMomentumKickFile(fileName, status, kind);
        else
            ReadKickFile(fileName, status, kind);
        if (status == 0) {
            LastFileName() = fileName;
            SetDisplayCode("O");
        } else {
            ShowErrorCode("ABORTING", status);
        }
    }
    ShowKindTable();
}

void TKick_Window::SaveFile_Click(TObject* Sender) {
    const std::string& name = LastFileName();
    // The initial name is a pattern such as "*.kck": there is no file to save to yet.
    if (name.size() < 5 || name[name.size() - 5] == '*') {
        SaveAsFile_Click(Sender);
        return;
    }
    int status = 0;
    if (MomentumKind())
        WriteMomentumKickFile(name, status);
    else
        WriteKickFile(name, status);
    if (status == 0)
        SetDisplayCode("S");
    else
        ShowErrorCode("ABORTING", status);
}

void TKick_Window::SaveAsFile_Click(TObject*) {
    int status = 0;
    SaveKickFileAs(status);
    if (status == 0) {
        LastFileName() = SaveKickDlg->FileName;
        SetDisplayCode("S");
    } else {
        ShowErrorCode("ABORTING", status);
    }
}

void TKick_Window::Xpurge_Click(TObject*) { PurgeKickMemory('X'); }

void TKick_Window::Random_Click(TObject*) {
    int result = 0;
    TSettings& s = Settings;
    switch (kindTable_) {
        case 6: ExecRandomDipDlg(this, SavedDisplayCode, result); break;
        case 9: ExecRandomQuDlg(this, SavedDisplayCode, result); break;
        case 21: ExecRandomSkDlg(this, SavedDisplayCode, result); break;
        default: return;
    }
    if (result == mrCancel) return;
    RandomizeFromClock();
    switch (kindTable_) {
        case 6: ApplyRandomDipoleKicks(s.RandomDipoleErrors); break;
        case 9: ApplyRandomQuadKicks(s.RandomQuadErrors); break;
        default: ApplyRandomSkewKicks(s.RandomSkewErrors); break;
    }
    RefreshDisplay(true);
    SetDisplayCode("K");
}

void TKick_Window::Systematic_Click(TObject*) {
    int result = 0;
    TSettings& s = Settings;
    switch (kindTable_) {
        case 6: ExecSystemDipDlg(this, result); break;
        case 9: ExecSystemQuDlg(this, result); break;
        case 21: ExecSystemSkDlg(this, result); break;
        default: return;
    }
    if (result == mrCancel) return;
    RandomizeFromClock();
    switch (kindTable_) {
        case 6: ApplySystemDipoleKicks(s.SystemDipoleErrors); break;
        case 9: ApplySystemQuadKicks(s.SystemQuadErrors); break;
        default: ApplySystemSkewKicks(s.SystemSkewErrors); break;
    }
    RefreshDisplay(true);
    SetDisplayCode("K");
}

void TKick_Window::Inventory_Click(TObject*) { ShowInventory(); }
void TKick_Window::GotoLine_Click(TObject*) { ScrollToLine(0, 0); }
void TKick_Window::FindCount_Click(TObject*) { FindAndCount(); }
void TKick_Window::CopyClip_Click(TObject*) { CopySelectionToClipboard(); }
void TKick_Window::KopyNote_Click(TObject*) { CopySelectionToNotebook(); }
void TKick_Window::Contents_Click(TObject*) { ShowHelpContents(); }

void TKick_Window::PrintDsply_Click(TObject*) { PrintShownTable(this); }

void TKick_Window::Prior_Click(TObject*) {
    GiveBackCodes();
    const std::string prior = PrevWorkingWindow.str();
    if (prior == "ring" || prior == "line") {
        WorkingWindow = prior;
        TableId = 3;
        for (const TPendingAction& a : PendingActions) {
            if (DisplayCode.view() != a.Code) continue;
            if (!a.Statistics) {
                TableId = a.Table;
                break;
            }
            // The runs are those the ring and line windows start, registered by the statistics code.
            if (!StatisticsRunRegistered(a.Code)) break;
            ProgressBar->SetMin(0);
            ProgressBar->SetMax(100);
            ProgressBar->SetStep(1);
            ProgressPanel->SetVisible(true);
            ProgressPanel->Repaint();
            int rejected = 0;
            RunStatistics(a.Code, this, ProgressBar, rejected);
            ProgressPanel->SetVisible(false);
            if (a.CountsRejected) StartPosition = rejected;
            if (StatSetCount > 0) TableId = a.Table;
            break;
        }
    } else {
        WorkingWindow = "main";
        TableId = 1;
    }
    StampRun();
    SelRowFirst = SelRowLast = SelColFirst = SelColLast = 0;
    TopRow = 1;
    CursorRow = 1;
    FirstDataColumn = 1;
    CursorColumn = 2;
    SwitchTo(WorkingWindow.str(), false);
}

bool TKick_Window::AllowQuit() {
    const std::string_view code = DisplayCode.view();
    if (code != "S" && code != "X") {
        const int answer = MessageBox("Before purging the memory, would you like to save the present kick file?",
                                      "SAVE KICKS FIRST?", MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL) return false;
        if (answer == IDYES) {
            int status = 0;
            SaveKickFileAs(status);
            if (status == 0)
                SetDisplayCode("S");
            else if (MessageBox("Purge memory anyway?", "KICK FILE NOT SAVED", MB_YESNOCANCEL | MB_ICONQUESTION) !=
                     IDYES)
                return false;
        }
    }
    return AskSaveBeforeClose();
}

void TKick_Window::QuitQN_Click(TObject*) {
    if (!AllowQuit()) return;
    GiveBackCodes();
    SwitchTo("quit", false);
}

}  // namespace latticor
