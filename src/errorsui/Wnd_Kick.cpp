// The kick window.
#include "errorsui/Wnd_Kick.h"

#include "core/Globals.h"
#include "core/KickFiles.h"
#include "core/KickMemoryKind.h"
#include "core/Random.h"
#include "core/Reset.h"
#include "core/ShellServices.h"
#include "core/WindowRegistry.h"
#include "errors/ErrorKicks.h"
#include "errors/StatsRuns.h"
#include "errors/StoredErrors.h"
#include "errorsui/KickErrorDlgs.h"
#include "frame/DataPrnt.h"
#include "frame/Wnd_Main.h"
#include "platform/MessageBox.h"

namespace latticor {

namespace {

// Descriptions and patterns alternate between bars, and a semicolon separates patterns of one
// entry. The second spelling matters where file names are matched with regard to case.
constexpr const char* KickFilter = "Kick files (*.kck)|*.kck;*.KCK|All files (*.*)|*.*";

// The pending action of a restored DisplayCode: the table the prior window shows, and whether random machines
// are generated first (then the table only when data sets were made, else the lattice table 3).
struct TPendingAction {
    // Compared with the whole DisplayCode, and the first match ends the search, so each code may
    // appear only once.
    const char* Code;
    int Table;
    bool Statistics;
    bool CountsRejected;  // the rejected-machine count goes to StartPosition
};
// "CO" just selects table 7, while "CC" first runs the random machines, stores its rejected count
// and then selects the same table. The last flag is set for "CC" and "BS" alone, the two runs
// registered as able to reject machines; the others report 0. "MS" is absent because the
// misalignment window handles it.
constexpr TPendingAction PendingActions[] = {
    {"CO", 7, false, false}, {"CB", 8, false, false}, {"TS", 5, true, false}, {"CS", 7, true, false},
    {"CC", 7, true, true},   {"ES", 8, true, false},  {"BS", 8, true, true},  {"JS", 19, true, false},
};

// Shared by the transverse and the momentum kick files. Within each group of three the order is
// new, open, purge, and it must stay the same in all groups.
constexpr TMemoryFileTexts KickFileTexts = {
    {"A new kick file", "Opening a kick file", "Purging the memory"},
    {"Before creating a new kick file, would you like to save the present file?",
     "Before opening a new kick file, would you like to save the present file?",
     "Before purging the memory, would you like to save the present kick file?"},
    {"Create new kick file anyway?", "Input new kick file anyway?", "Purge memory anyway?"},
    "KICK FILE NOT SAVED",
    "Before purging the memory, would you like to save the present kick file?",
    "SAVE KICKS FIRST?",
    "KICK FILE NOT SAVED",
};

// Purging clears the memory of the window's kind and the six stored kick error sets.
const TMemoryFile TransverseKickFile = {
    &KickFileTexts,
    &TSettings::KickPath,
    [](const std::string& fileName, int& status, int& stopLine) {
        // The reader needs a variable for the kind, but the value is dropped: the table shown
        // follows kindTable_, not the file.
        int kind = 0;
        ReadKickFile(fileName, status, kind, stopLine);
    },
    [](const std::string& fileName, int& status) { WriteKickFile(fileName, status); },
    [] {
        ClearKickMemory();
        ResetKickErrorSets();
    },
    &StoredKickNumbersTexts,
    TErrorMemory::Kicks,
};
const TMemoryFile MomentumKickFile = {
    &KickFileTexts,
    &TSettings::MomKickPath,
    [](const std::string& fileName, int& status, int& stopLine) {
        int kind = 0;
        ReadMomentumKickFile(fileName, status, kind, stopLine);
    },
    [](const std::string& fileName, int& status) { WriteMomentumKickFile(fileName, status); },
    [] {
        // Positions count from 1 and the loop goes one past the last unit: with 10 units it clears
        // entries 1 to 11.
        for (int i = 1; i <= UnitCount + 1; ++i) MomentumKickMemory[i] = 0;
        ResetKickErrorSets();
    },
    &StoredKickNumbersTexts,
    TErrorMemory::MomentumKicks,
};

}  // namespace

// Builds menus, dialogs and click actions in that order. The choice between transverse and
// momentum files is not made here but in KickCreate, when the table that selects the kind is read.
TKick_Window::TKick_Window(TComponent* owner) : TErrorMemoryWindow(owner) {
    SetHelpPage("kick.html");
    SetName("Kick_Window");
    SetCaption("KICK FILE EDITING");
    SetColor(clGreen);
    Font().SetName("Times New Roman");
    Font().SetHeight(-16);

    KickWndMenu = new TMainMenu(this);
    auto add = [](TMenuItem* menu, const char* caption, TShortCut shortCut = scNone) {
        return TMainMenu::AddItem(menu, caption, {}, shortCut);
    };
    // Takes capitals only: key codes of letters equal their capital ASCII codes, so 'N' works as
    // 0x4E and 'n' would name another key.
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
    // Holds for transverse kicks; KickCreate replaces it with "dpk" when the window edits momentum
    // kicks.
    SaveKickDlg->DefaultExt = "kck";
    SaveKickDlg->Filter = KickFilter;
    OpenKickDlg = new TOpenDialog(this);
    OpenKickDlg->SetName("OpenKickDlg");
    OpenKickDlg->Filter = KickFilter;

    // Binds an item to a member function. Window and handler are captured by value, so the action
    // outlives this local helper.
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

    // KickCreate disables menu items and changes the save dialog, so it can run only after the
    // constructor has made them; the base's step goes before it.
    OnCreate = [this](TObject*) {
        QuarnCreate();
        KickCreate();
    };
}

TKick_Window::~TKick_Window() = default;

void TKick_Window::KickCreate() {
    KeepPointerIn(Kick_Window);
    // Remembers which kick table the window was opened for. It must be set before MomentumKind is
    // asked below, and it is kept apart from TableId because ResumePendingAction later overwrites
    // that with the table for the prior window.
    kindTable_ = TableId;
    KeepOpenerCodes();
    // Momentum kicks have no random or systematic dialog, so both commands are greyed out, and the
    // click handlers also return at once for this kind.
    if (MomentumKind()) {
        Random->SetEnabled(false);
        Systematic->SetEnabled(false);
        SaveKickDlg->DefaultExt = "dpk";
        UseMemoryFile(MomentumKickFile, SaveKickDlg, OpenKickDlg);
    } else {
        UseMemoryFile(TransverseKickFile, SaveKickDlg, OpenKickDlg);
    }
}

bool TKick_Window::MomentumKind() const { return kindTable_ == 31; }

// Chooses by the kind fixed at opening rather than by the current TableId. A kind without its own
// kick table only gets its display refreshed.
void TKick_Window::ShowMemoryTable() {
    switch (kindTable_) {
        case 6: ShowDipoleKickTable(); break;
        case 9: ShowQuadKickTable(); break;
        case 21: ShowSkewKickTable(); break;
        case 31: ShowMomentumKickTable(); break;
        default: RefreshDisplay(false); break;
    }
}

bool TKick_Window::PurgeKickMemory(char mode) { return PurgeMemory(mode); }

void TKick_Window::SaveKickFileAs(int& status) { SaveMemoryFileAs(status); }

// The kind is switched on twice: first to open the matching dialog, then, once accepted, to apply
// the settings that dialog edits. Both switches must be extended together when a kind is added.
void TKick_Window::Random_Click(TObject*) {
    int result = 0;
    TSettings& s = Settings;
    switch (kindTable_) {
        case 6: ExecRandomDipDlg(this, SavedDisplayCode, result); break;
        case 9: ExecRandomQuDlg(this, SavedDisplayCode, result); break;
        case 21: ExecRandomSkDlg(this, SavedDisplayCode, result); break;
        // Momentum kicks and unknown kinds end here, before the generator or any kick is touched.
        // This is also what lets the second switch treat its default as kind 21.
        default: return;
    }
    // Any result other than mrCancel counts as acceptance, including the initial 0.
    if (result == mrCancel) return;
    // Reseeds only after acceptance and before the kicks are generated, so a cancelled dialog
    // leaves the random sequence undisturbed.
    RandomizeFromClock();
    switch (kindTable_) {
        case 6: ApplyRandomDipoleKicks(s.RandomDipoleErrors); break;
        case 9: ApplyRandomQuadKicks(s.RandomQuadErrors); break;
        // Only kind 21 can get here. A kind added to the first switch alone would wrongly receive
        // skew kicks.
        default: ApplyRandomSkewKicks(s.RandomSkewErrors); break;
    }
    ErrorsAdded();
}

// Same two-switch pattern as Random_Click, with the systematic dialogs and settings; these dialogs
// are not given SavedDisplayCode.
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
        // Reached by kind 21 alone, since other kinds left at the first switch.
        default: ApplySystemSkewKicks(s.SystemSkewErrors); break;
    }
    ErrorsAdded();
}

void TKick_Window::GotoLine_Click(TObject*) { ScrollToLine(0, 0); }
void TKick_Window::FindCount_Click(TObject*) { FindAndCount(); }
void TKick_Window::CopyClip_Click(TObject*) { CopySelectionToClipboard(); }
void TKick_Window::KopyNote_Click(TObject*) { CopySelectionToNotebook(); }

void TKick_Window::PrintDsply_Click(TObject*) { PrintShownTable(this); }

// Looks the pending code up in PendingActions and does nothing when it is not listed.
void TKick_Window::ResumePendingAction() {
    for (const TPendingAction& a : PendingActions) {
        if (DisplayCode.view() != a.Code) continue;
        // Without statistics there is nothing to compute, so the table is selected directly: "CB"
        // sets TableId to 8.
        if (!a.Statistics) {
            TableId = a.Table;
            return;
        }
        // The runs are those the ring and line windows start, registered by the statistics code.
        if (!StatisticsRunRegistered(a.Code)) return;
        // Starts at 0 and is filled by the run.
        int rejected = 0;
        RunStatisticsShown(a.Code, rejected);
        // Stored before the set count is looked at, so the number of rejected machines is passed
        // on even if no set was made. For the other codes StartPosition keeps its value.
        if (a.CountsRejected) StartPosition = rejected;
        // Must follow the run, which makes the sets: "JS" with one or more sets selects table 19.
        if (StatSetCount > 0) TableId = a.Table;
        return;
    }
}

}  // namespace latticor
