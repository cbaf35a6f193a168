// The misalignment window.
#include "errorsui/Wnd_Algn.h"

#include "core/Globals.h"
#include "core/KickFiles.h"
#include "core/Random.h"
#include "core/ShellServices.h"
#include "errors/Misalignments.h"
#include "errors/StatsRuns.h"
#include "errorsui/KickErrorDlgs.h"
#include "core/WindowRegistry.h"
#include "frame/DataPrnt.h"
#include "frame/Wnd_Main.h"
#include "platform/MessageBox.h"

namespace latticor {

namespace {
constexpr int StatusSaveCancelled = -99;
}  // namespace

TAlgn_Window::TAlgn_Window(TComponent* owner) : TQuarn_Window(owner) {
    SetName("Algn_Window");
    SetCaption("EDITING MISALIGNMENT FILES");
    SetColor(clTeal);
    Font().SetName("Times New Roman");
    Font().SetHeight(-16);

    MainMenu = new TMainMenu(this);
    auto add = [](TMenuItem* menu, const char* caption, TShortCut shortCut = scNone) {
        return TMainMenu::AddItem(menu, caption, {}, shortCut);
    };
    auto ctrl = [](char key) { return ShortCut(WORD(key), ssCtrl); };
    Options = MainMenu->AddMenu("Options");
    Prior = add(Options, "Back to prior Window", ShortCut(VK_F9, {}));
    N1 = add(Options, "-");
    QuitQN = add(Options, "&Quit Latticor", ctrl('Q'));
    FileM = MainMenu->AddMenu("MisalignmentFile");
    NewFile = add(FileM, "&New", ctrl('N'));
    OpenFile = add(FileM, "&Open", ctrl('O'));
    SaveFile = add(FileM, "&Save", ctrl('S'));
    SaveAsFile = add(FileM, "Save&As", ctrl('A'));
    Xpurge = add(FileM, "&X-purge misalignments");
    Distribution = MainMenu->AddMenu("Distributions");
    Random = add(Distribution, "Random...");
    Systematic = add(Distribution, "Systematic...");
    Inventory = add(Distribution, "Inventories...");
    Gotoline = add(Distribution, "Go to line...", ShortCut(VK_F3, {}));
    Findcount = add(Distribution, "Find and count...");
    Output = MainMenu->AddMenu("Output");
    PrntDsply = add(Output, "Print display...");
    CopyToClip = add(Output, "&Copy selection to clipboard", ctrl('C'));
    KopyToNote = add(Output, "&Kopy selection to notebook", ctrl('K'));
    Help = MainMenu->AddMenu("Help");
    Contents = add(Help, "Contents", ShortCut(VK_F1, {}));
    SetMenu(MainMenu);

    SaveAlignDlg = new TSaveDialog(this);
    SaveAlignDlg->SetName("SaveAlignDlg");
    SaveAlignDlg->DefaultExt = "mis";
    OpenAlignDlg = new TOpenDialog(this);
    OpenAlignDlg->SetName("OpenAlignDlg");

    auto on = [this](TMenuItem* item, void (TAlgn_Window::*handler)(TObject*)) {
        item->OnClick = [this, handler](TObject* s) { (this->*handler)(s); };
    };
    on(Prior, &TAlgn_Window::Prior_Click);
    on(QuitQN, &TAlgn_Window::QuitQN_Click);
    on(NewFile, &TAlgn_Window::NewFile_Click);
    on(OpenFile, &TAlgn_Window::OpenFile_Click);
    on(SaveFile, &TAlgn_Window::SaveFile_Click);
    on(SaveAsFile, &TAlgn_Window::SaveAsFile_Click);
    on(Xpurge, &TAlgn_Window::Xpurge_Click);
    on(Random, &TAlgn_Window::Random_Click);
    on(Systematic, &TAlgn_Window::Systematic_Click);
    on(Inventory, &TAlgn_Window::Inventory_Click);
    on(Gotoline, &TAlgn_Window::Gotoline_Click);
    on(Findcount, &TAlgn_Window::Findcount_Click);
    on(PrntDsply, &TAlgn_Window::PrntDsply_Click);
    on(CopyToClip, &TAlgn_Window::CopyToClip_Click);
    on(KopyToNote, &TAlgn_Window::KopyToNote_Click);
    on(Contents, &TAlgn_Window::Contents_Click);

    OnCreate = [this](TObject*) {
        QuarnCreate();
        AlgnCreate();
    };
}

TAlgn_Window::~TAlgn_Window() {
    if (Algn_Window == this) Algn_Window = nullptr;
}

void TAlgn_Window::AlgnCreate() {
    Algn_Window = this;
    SavedDisplayCode = DisplayCode.str();
    SavedPrevDisplayCode = PrevDisplayCode.str();
    for (TPanel* toggle : {NormToggle, LayoutCycle}) {
        toggle->Font().SetColor(clSilver);
        toggle->SetEnabled(false);
    }
}

void TAlgn_Window::GiveBackCodes() {
    DisplayCode = SavedDisplayCode;
    PrevDisplayCode = SavedPrevDisplayCode;
}

void TAlgn_Window::WndProc(TMessage& msg) {
    if (msg.Msg == WM_SYSCOMMAND && msg.WParam == SC_MINIMIZE) {
        TQuarn_Window::WndProc(msg);
        Application->Minimize();
        return;
    }
    if (msg.Msg == WM_SYSCOMMAND && msg.WParam == SC_CLOSE) {
        // The close box asks the misalignment file's question as the quit item does.
        QuitQN_Click(this);
        return;
    }
    TQuarn_Window::WndProc(msg);
}

bool TAlgn_Window::PurgeMisalignments(char kind) {
    const std::string_view code = DisplayCode.view();
    if (code != "S" && code != "X") {
        const char* question =
            kind == 'N'   ? "Before creating a new misalignemnt file, would you like to save the present file?"
            : kind == 'O' ? "Before opening a new misalignemnt file, would you like to save the present file?"
                          : "Before purging the memory, would you like to save the present misalignemnt file?";
        const int answer = MessageBox(question, "SAVE FIRST?", MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL) return false;
        if (answer == IDYES) {
            int status = 0;
            SaveMisalignFileAs(status);
            if (status == 0) {
                SetDisplayCode("S");
            } else {
                const char* anyway = kind == 'N'   ? "Create new misalignemnt file anyway?"
                                     : kind == 'O' ? "Input new kick misalignemnt anyway?"
                                                   : "Purge memory anyway?";
                if (MessageBox(anyway, "MISALIGNMENTS NOT SAVED", MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
                    return false;
            }
        }
    }
    if (DisplayCode.view() != "X") PurgeMisalignmentMemory();
    RefreshDisplay(true);
    SetDisplayCode("X");
    return true;
}

void TAlgn_Window::SaveMisalignFileAs(int& status) {
    SaveAlignDlg->InitialDir = Settings.CurrentDir;
    SaveAlignDlg->FileName = Settings.MisalignPath;
    if (!SaveAlignDlg->Execute()) {
        status = StatusSaveCancelled;
        return;
    }
    WriteMisalignFile(SaveAlignDlg->FileName, status);
}

void TAlgn_Window::NewFile_Click(TObject*) { PurgeMisalignments('N'); }

void TAlgn_Window::OpenFile_Click(TObject*) {
    if (!PurgeMisalignments('O')) return;
    OpenAlignDlg->FileName = Settings.MisalignPath;
    OpenAlignDlg->InitialDir = Settings.CurrentDir;
    if (OpenAlignDlg->Execute()) {
        const std::string fileName = OpenAlignDlg->FileName;
        int status = 0;
        ReadMisalignFile(fileName, status);
        if (status == 0) {
            Settings.MisalignPath = fileName;
            SetDisplayCode("O");
        } else {
            ShowErrorCode("ABORTING", status);
        }
    }
    const std::string code = DisplayCode.str(), previous = PrevDisplayCode.str();
    ShowMisalignmentTable();
    DisplayCode = code;
    PrevDisplayCode = previous;
}

void TAlgn_Window::SaveFile_Click(TObject* Sender) {
    const std::string& name = Settings.MisalignPath;
    // A name that is still a pattern such as "*.mis" names no file yet.
    if (name.size() < 5 || name[name.size() - 5] == '*') {
        SaveAsFile_Click(Sender);
        return;
    }
    int status = 0;
    WriteMisalignFile(name, status);
    if (status == 0)
        SetDisplayCode("S");
    else
        ShowErrorCode("ABORTING", status);
}

void TAlgn_Window::SaveAsFile_Click(TObject*) {
    int status = 0;
    SaveMisalignFileAs(status);
    if (status == 0) {
        Settings.MisalignPath = SaveAlignDlg->FileName;
        SetDisplayCode("S");
    } else {
        ShowErrorCode("ABORTING", status);
    }
}

void TAlgn_Window::Xpurge_Click(TObject*) { PurgeMisalignments('X'); }

void TAlgn_Window::Random_Click(TObject*) {
    int result = 0;
    ExecRandomMisAlgnDlg(this, SavedDisplayCode, result);
    if (result == mrCancel) return;
    RandomizeFromClock();
    const TRandomMisalignErrors& e = Settings.RandomMisalignErrors;
    AddRandomMisalignments(e.SeriesName.view(), e.Cut, e.ShiftX, e.ShiftZ, e.AngleX, e.AngleZ, e.Tilt);
    RefreshDisplay(true);
    SetDisplayCode("K");
}

void TAlgn_Window::Systematic_Click(TObject*) {
    int result = 0;
    ExecSystemMisAlgnDlg(this, result);
    if (result == mrCancel) return;
    RandomizeFromClock();
    const TSystemMisalignErrors& e = Settings.SystemMisalignErrors;
    AddSystematicMisalignments(e.SeriesName.view(), e.ShiftX, e.ShiftZ, e.AngleX, e.AngleZ, e.Tilt);
    RefreshDisplay(true);
    SetDisplayCode("K");
}

void TAlgn_Window::Inventory_Click(TObject*) { ShowInventory(); }
void TAlgn_Window::Gotoline_Click(TObject*) { ScrollToLine(0, 0); }
void TAlgn_Window::Findcount_Click(TObject*) { FindAndCount(); }
void TAlgn_Window::CopyToClip_Click(TObject*) { CopySelectionToClipboard(); }
void TAlgn_Window::KopyToNote_Click(TObject*) { CopySelectionToNotebook(); }
void TAlgn_Window::Contents_Click(TObject*) { ShowHelpContents(); }

void TAlgn_Window::PrntDsply_Click(TObject*) { PrintShownTable(this); }

void TAlgn_Window::Prior_Click(TObject*) {
    GiveBackCodes();
    const std::string prior = PrevWorkingWindow.str();
    if (prior == "ring" || prior == "line") {
        WorkingWindow = prior;
        TableId = 3;
        if (DisplayCode.view() == "MS") {
            ProgressBar->SetMin(0);
            ProgressBar->SetMax(100);
            ProgressBar->SetStep(1);
            ProgressBar->SetPosition(0);
            ProgressPanel->SetVisible(true);
            ProgressPanel->Repaint();
            int rejected = 0;
            RunStatistics("MS", this, ProgressBar, rejected);
            ProgressPanel->SetVisible(false);
            TableId = StatSetCount > 0 ? 5 : 3;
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

bool TAlgn_Window::AllowQuit() {
    const std::string_view code = DisplayCode.view();
    if (code != "S" && code != "X") {
        const int answer =
            MessageBox("Before purging the memory, would you like to save the present misalignment file?",
                       "SAVE MISALIGNMENTS FIRST?", MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL) return false;
        if (answer == IDYES) {
            int status = 0;
            SaveMisalignFileAs(status);
            if (status == 0)
                SetDisplayCode("S");
            else if (MessageBox("Purge memory anyway?", "MISALIGNMENT FILE NOT SAVED",
                                MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
                return false;
        }
    }
    return AskSaveBeforeClose();
}

void TAlgn_Window::QuitQN_Click(TObject*) {
    if (!AllowQuit()) return;
    GiveBackCodes();
    SwitchTo("quit", false);
}

}  // namespace latticor
