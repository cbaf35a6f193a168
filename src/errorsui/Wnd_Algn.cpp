// The misalignment window.
#include "errorsui/Wnd_Algn.h"

#include "core/Globals.h"
#include "core/KickFiles.h"
#include "core/Random.h"
#include "core/ShellServices.h"
#include "errors/Misalignments.h"
#include "errors/StatsRuns.h"
#include "errors/StoredErrors.h"
#include "errorsui/KickErrorDlgs.h"
#include "core/WindowRegistry.h"
#include "frame/DataPrnt.h"
#include "frame/Wnd_Main.h"
#include "platform/MessageBox.h"

namespace latticor {

namespace {

// Entries are matched by position: each group of three runs new, open, purge, so a text moved in
// one group must move in the others. The single strings after them have the same type, so swapping
// two would compile and only show up as a wrong message.
constexpr TMemoryFileTexts MisalignFileTexts = {
    {"A new misalignment file", "Opening a misalignment file", "Purging the memory"},
    {"Before creating a new misalignemnt file, would you like to save the present file?",
     "Before opening a new misalignemnt file, would you like to save the present file?",
     "Before purging the memory, would you like to save the present misalignemnt file?"},
    {"Create new misalignemnt file anyway?", "Input new kick misalignemnt anyway?", "Purge memory anyway?"},
    "MISALIGNMENTS NOT SAVED",
    "Before purging the memory, would you like to save the present misalignment file?",
    "SAVE MISALIGNMENTS FIRST?",
    "MISALIGNMENT FILE NOT SAVED",
};

// Purging clears the five misalignment tables and both misalignment sets.
const TMemoryFile MisalignFile = {
    &MisalignFileTexts, &TSettings::MisalignPath, &ReadMisalignFile, &WriteMisalignFile, &PurgeMisalignmentMemory,
    [] { return std::vector<std::string>{StoredMisalignNumbersText()}; }, TErrorMemory::Misalignments,
};

}  // namespace

// Builds the menus, then the file dialogs, then the click actions, since each later step uses
// pointers set by an earlier one. The work that belongs to opening the window waits for OnCreate.
TAlgn_Window::TAlgn_Window(TComponent* owner) : TErrorMemoryWindow(owner) {
    SetHelpPage("misalign.html");
    SetName("Algn_Window");
    SetCaption("EDITING MISALIGNMENT FILES");
    SetColor(clTeal);
    Font().SetName("Times New Roman");
    Font().SetHeight(-16);

    MainMenu = new TMainMenu(this);
    // Items are added without an action. Their click handlers are attached further down, once the
    // whole menu exists, so a new item needs a line in both places.
    auto add = [](TMenuItem* menu, const char* caption, TShortCut shortCut = scNone) {
        return TMainMenu::AddItem(menu, caption, {}, shortCut);
    };
    // The letter must be a capital, because key codes for letters equal their capital ASCII codes:
    // 'Q' gives 0x51, while 'q' would give 0x71, which is the F2 key.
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
    // Both dialogs must exist by now, as their pointers are handed over here together with the
    // texts, path setting, reader, writer and purge of the misalignment file.
    UseMemoryFile(MisalignFile, SaveAlignDlg, OpenAlignDlg);

    // Turns a member function into a click action. The inner lambda copies the handler pointer and
    // the window pointer, so it stays valid after the constructor returns. Handlers inherited from
    // the base window, such as Prior_Click, convert to the derived pointer type and can be passed
    // too.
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

    // The base's creation step runs first, and the window's own step builds on it.
    OnCreate = [this](TObject*) {
        QuarnCreate();
        AlgnCreate();
    };
}

TAlgn_Window::~TAlgn_Window() = default;

void TAlgn_Window::AlgnCreate() {
    KeepPointerIn(Algn_Window);
    KeepOpenerCodes();
}

// One routine serves this window whichever misalignment table is up, so no table number is
// remembered at opening as the kick window does.
void TAlgn_Window::ShowMemoryTable() { ShowMisalignmentTable(); }

bool TAlgn_Window::PurgeMisalignments(char kind) { return PurgeMemory(kind); }

void TAlgn_Window::SaveMisalignFileAs(int& status) { SaveMemoryFileAs(status); }

// The dialog returns only its result code; the values entered are read back from
// Settings.RandomMisalignErrors. Each accepted call adds to the misalignments through
// AddRandomMisalignments and then reports it with ErrorsAdded.
void TAlgn_Window::Random_Click(TObject*) {
    int result = 0;
    ExecRandomMisAlgnDlg(this, SavedDisplayCode, result);
    // Only mrCancel stops the handler; any other result, including the initial 0, goes on. Leaving
    // here keeps the random generator and the misalignments as they were.
    if (result == mrCancel) return;
    // Reseeding has to come before the errors are generated, otherwise it would affect only later
    // draws.
    RandomizeFromClock();
    const TRandomMisalignErrors& e = Settings.RandomMisalignErrors;
    AddRandomMisalignments(e.SeriesName.view(), e.Cut, e.ShiftX, e.ShiftZ, e.AngleX, e.AngleZ, e.Tilt);
    ErrorsAdded();
}

// Follows the same steps as the random case, but with the systematic settings, which have no cut,
// and with a dialog that does not take SavedDisplayCode.
void TAlgn_Window::Systematic_Click(TObject*) {
    int result = 0;
    ExecSystemMisAlgnDlg(this, result);
    if (result == mrCancel) return;
    RandomizeFromClock();
    const TSystemMisalignErrors& e = Settings.SystemMisalignErrors;
    AddSystematicMisalignments(e.SeriesName.view(), e.ShiftX, e.ShiftZ, e.AngleX, e.AngleZ, e.Tilt);
    ErrorsAdded();
}

void TAlgn_Window::Gotoline_Click(TObject*) { ScrollToLine(0, 0); }
void TAlgn_Window::Findcount_Click(TObject*) { FindAndCount(); }
void TAlgn_Window::CopyToClip_Click(TObject*) { CopySelectionToClipboard(); }
void TAlgn_Window::KopyToNote_Click(TObject*) { CopySelectionToNotebook(); }

void TAlgn_Window::PrntDsply_Click(TObject*) { PrintShownTable(this); }

// Acts on the single code "MS"; with any other pending code TableId is left alone.
void TAlgn_Window::ResumePendingAction() {
    if (DisplayCode.view() != "MS") return;
    int rejected = 0;
    // The run call needs a variable for the rejected count, but the "MS" run sets it to 0, so it
    // is not used afterwards.
    RunStatisticsShown("MS", rejected);
    // StatSetCount is tested after the run because the run determines it. With at least one set
    // the prior window gets table 5; a run stopped before its first machine gives no set and leads
    // to table 3.
    TableId = StatSetCount > 0 ? 5 : 3;
}

}  // namespace latticor
