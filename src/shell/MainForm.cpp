// The main form: working-window switching, the end of the run, and the settings-file menus.
#include "shell/MainForm.h"

#include "core/Globals.h"
#include "core/Layout.h"
#include "core/Reset.h"
#include "core/SettingsFile.h"
#include "core/ShellServices.h"
#include "core/Startup.h"
#include "core/SysColours.h"
#include "core/WindowRegistry.h"
#include "platform/MessageBox.h"
#include "shell/QrnLogo.h"

namespace latticor {

// Builds the main form and runs the working windows behind it. The constructor sets up menus, logo
// and handlers, and On_Create opens the hidden notebook and the first working window. A later
// switch arrives as WM_SWITCHWINDOW: the name is read from the global WorkingWindow, and
// CreateWorkingWindow makes the new window and retires the old one, or EndProgram closes the
// program. A name's position in this table is also its slot in instances_, so the two must keep
// the same order and length. The menu handlers pass the current values or a preset to the settings
// writers and then tell the user the outcome.
const char* const WorkingWindowNames[8] = {"main", "edit", "ring", "line", "kick", "algn", "mtch", "anal"};

namespace {

constexpr const char* RestartNote =
    "The new defaults will be active after restarting the program.\r\nThis does not affect the values saved in "
    "lattice files.";
constexpr const char* RestartColoursNote = "The new defaults will be active after restarting the program.";

// Gives the slot that a name has in both WorkingWindowNames and instances_, by exact comparison:
// "ring" gives 2. The result -1 marks a name that is no working window, and callers must test for
// it before using it as an index.
int IndexOfName(std::string_view name) {
    for (int k = 0; k < 8; ++k)
        if (name == WorkingWindowNames[k]) return k;
    return -1;
}

}  // namespace

TMain_Form::TMain_Form(TComponent* owner) : TForm(owner) {
    SetName("Main_Form");
    SetCaption("Latticor");
    SetColor(clWhite);
    Font().SetName("Times New Roman");
    Font().SetHeight(-16);

    MainMenu1 = new TMainMenu(this);
    auto item = [](TMenuItem* menu, const char* caption, TNotifyEvent handler) {
        return TMainMenu::AddItem(menu, caption, std::move(handler));
    };
    // Turns a member function into a menu handler by capturing this form, so the menu items must
    // not outlive the form.
    auto bind = [this](void (TMain_Form::*handler)(TObject*)) {
        return [this, handler](TObject* s) { (this->*handler)(s); };
    };
    Customize = MainMenu1->AddMenu("Customize");
    AcceptBeam = item(Customize, "Accept current beam description as the default", bind(&TMain_Form::OnClick_CustomizeBeam));
    AcceptTwiss = item(Customize, "Accept current Twiss, dispersion and emittance values as defaults",
                       bind(&TMain_Form::OnClick_CustomizeTwiss));
    AcceptTrck = item(Customize, "Accept current starting conditions for tracking as defaults",
                      bind(&TMain_Form::OnClick_CustomizeTrck));
    AcceptWidth = item(Customize, "Accept current element widths for geometry plots as defaults",
                       bind(&TMain_Form::OnClick_CustomizeWidths));
    AcceptThick = item(Customize, "Accept current graph/grid line thicknesses", bind(&TMain_Form::OnClick_CustomizeLines));
    AcceptScrn = item(Customize, "Accept current screen colours for graphs  as defaults",
                      bind(&TMain_Form::OnClick_CustomizeScreen));
    AcceptPrint = item(Customize, "Accept current print colours for graphs as defaults",
                       bind(&TMain_Form::OnClick_CustomizePrint));
    PreSet = MainMenu1->AddMenu("Pre-set");
    BlckScrn = item(PreSet, "Pre-set screen colours for graphics on a black background", bind(&TMain_Form::OnClick_BlackScrn));
    NavyScrn = item(PreSet, "Pre-set screen colours for graphics on a navy blue background", bind(&TMain_Form::OnClick_NavyScrn));
    GreenScrn = item(PreSet, "Pre-set screen colours for graphics on a dark green background",
                     bind(&TMain_Form::OnClick_GreenScrn));
    WhteScrn = item(PreSet, "Pre-set screen colours for graphics on a white background", bind(&TMain_Form::OnClick_WhiteScrn));
    Reset = MainMenu1->AddMenu("Reset");
    Original = item(Reset, "Re-set original defaults", bind(&TMain_Form::OnClick_Original));
    SetMenu(MainMenu1);

    QRN_Logo = new TPaintBox(this, this);
    QRN_Logo->SetName("QRN_Logo");
    QRN_Logo->SetBounds(0, 0, 274, 324);
    QRN_Logo->OnPaint = [this](TObject*) { PaintQrnLogo(QRN_Logo->Canvas(), QRN_Logo->ClientRect()); };
    // Keeps the logo at its fixed 274 by 324 size and only moves it: a client area 400 wide puts
    // its left edge at (400 - 274) / 2 = 63. In a smaller client area the offset turns negative,
    // and the logo is cut equally on both sides.
    OnResize = [this](TObject*) {
        QRN_Logo->SetBounds((ClientWidth() - 274) / 2, (ClientHeight() - 324) / 2, 274, 324);
    };

    SetMessageHandler(WM_SWITCHWINDOW, [this](TMessage& m) { WMSwitchWindow(m); });
    OnCreate = [this](TObject* s) { On_Create(s); };
}

TMain_Form::~TMain_Form() = default;

// Makes this form the application's main form and opens the first windows. The "main" window is
// created directly here, without a switch message, so its slot and shown_ are filled by hand.
void TMain_Form::On_Create(TObject*) {
    KeepPointerIn(Main_Form);
    Application->SetMainForm(this);
    SetBounds(ScreenUnit100, ScreenUnit80, ScreenUnit250 + ScreenUnit50, 2 * ScreenUnit200);
    SetPosition(poScreenCenter);
    // Centres the logo again for the size just given to the form.
    QRN_Logo->SetBounds((ClientWidth() - 274) / 2, (ClientHeight() - 324) / 2, 274, 324);
    Application->OnRestore = [this](TObject* s) { RestoreWorkingWnd(s); };

    notebook_ = CreateRegisteredWindow("notebook", this);
    if (notebook_) notebook_->Hide();

    Show();
    SysColourScheme[2] = 0x800080;
    ApplySysColourScheme();
    instances_[0] = CreateRegisteredWindow("main", this);
    // Recorded so that the first switch knows which window is leaving and must be spared by
    // ReleaseUnused.
    shown_ = instances_[0];
    if (instances_[0]) instances_[0]->Show();
}

// An unknown name and a known one without a window both give nullptr; RestoreWorkingWnd tells the
// two apart with a second lookup.
TForm* TMain_Form::WorkingWindowInstance(std::string_view name) const {
    const int k = IndexOfName(name);
    return k < 0 ? nullptr : instances_[k];
}

// Runs when the application is restored and brings the current working window back to its normal
// state. The message box appears only when WorkingWindow holds none of the eight names.
void TMain_Form::RestoreWorkingWnd(TObject*) {
    if (TForm* w = WorkingWindowInstance(WorkingWindow.view())) {
        w->SetWindowState(wsNormal);
        return;
    }
    if (IndexOfName(WorkingWindow.view()) >= 0) return;  // a known window that was never created
    MessageBox("No working window to restore. Closing", "FAULT", MB_OK);
}

// The message carries no data: the sender must have put the wanted name into WorkingWindow before
// sending it. A name outside the table, such as "quit", ends the program.
void TMain_Form::WMSwitchWindow(TMessage&) {
    const std::string name(WorkingWindow.view());
    if (IndexOfName(name) < 0) {
        EndProgram();
        return;
    }
    CreateWorkingWindow(name);
}

// Expects one of the eight names, which WMSwitchWindow has checked, because the name indexes
// instances_ further down. The new window is created before the old ones are set aside. Going from
// "edit" to "ring" creates a new ring window, moves the edit window from slot 1 to replaced_ and
// fills slot 2.
void TMain_Form::CreateWorkingWindow(const std::string& wanted) {
    std::string name = wanted;
    // A window whose library is not part of this build falls back to the main window, after a word to the user,
    // so that the user is never left without a working window.
    if (!WorkingWindowRegistered(name)) {
        MessageBox("The \"" + name + "\" working window is not available in this build.\r\nReturning to the main "
                   "window.", "FAULT", MB_OK | MB_ICONWARNING);
        // Both the global and the local name change, so that a later restore looks for the window
        // really opened.
        SetWorkingWindow("main");
        name = "main";
    }
    std::uint32_t colour = 0;
    // Entry 2 of the colour scheme follows the working window; when the window has no colour of
    // its own, the previous one stays.
    if (WorkingWindowCaptionColour(name, colour)) {
        SysColourScheme[2] = colour;
        ApplySysColourScheme();
    }
    TForm* w = CreateRegisteredWindow(name, this);
    // Every other instance is now a replaced window; the one that sent the switch is still in its handler.
    const TForm* leaving = shown_;
    // The slots are emptied before the new pointer is stored. A switch to the same name would
    // otherwise overwrite the old window's pointer, and it would never reach replaced_.
    for (TForm*& old : instances_)
        if (old && old != w) {
            replaced_.Add(*old);
            old = nullptr;
        }
    instances_[IndexOfName(name)] = w;
    shown_ = w;
    if (w) w->Show();
    // A replaced window goes once nothing of it is shown; the one leaving waits for a later switch.
    replaced_.ReleaseUnused(leaving);
}

// The temporary files go before the run directory, and both before the form closes.
void TMain_Form::EndProgram() {
    DeleteTempFiles(true, true, true, true, true, true, true);
    DeleteRunDirectory();
    Close();
}

namespace {

// The restart note for a section written, or why it was not: the values the next start would not take.
void ConfirmDefaults(const std::string& refused) {
    if (refused.empty()) {
        ShowMessage(RestartNote);
        return;
    }
    MessageBox("These values cannot become defaults: the settings file keeps each value only within its range, and "
               "the defaults stay as they were.\r\n" +
                   refused,
               "NO ACTION", MB_OK | MB_ICONWARNING);
}

}  // namespace

void TMain_Form::OnClick_CustomizeBeam(TObject*) { ConfirmDefaults(WriteBeamDefaults()); }
void TMain_Form::OnClick_CustomizeTwiss(TObject*) { ConfirmDefaults(WriteTwissDefaults()); }
void TMain_Form::OnClick_CustomizeTrck(TObject*) { ConfirmDefaults(WriteTrackingDefaults()); }
void TMain_Form::OnClick_CustomizeWidths(TObject*) { ConfirmDefaults(WriteHalfWidthDefaults()); }
void TMain_Form::OnClick_CustomizeLines(TObject*) { ConfirmDefaults(WriteLineWidthDefaults()); }
// The colour writers report no refusal, so the restart note follows unconditionally, here and in
// the print and preset handlers.
void TMain_Form::OnClick_CustomizeScreen(TObject*) {
    WriteScreenColourDefaults();
    ShowMessage(RestartColoursNote);
}
void TMain_Form::OnClick_CustomizePrint(TObject*) {
    WritePrintColourDefaults();
    ShowMessage(RestartColoursNote);
}
// A preset goes to the settings file and not to the graphs on show, hence the restart note; the
// other three presets work alike.
void TMain_Form::OnClick_BlackScrn(TObject*) {
    WriteScreenColourPreset(TColourPreset::Black);
    ShowMessage(RestartColoursNote);
}
void TMain_Form::OnClick_NavyScrn(TObject*) {
    WriteScreenColourPreset(TColourPreset::Navy);
    ShowMessage(RestartColoursNote);
}
void TMain_Form::OnClick_GreenScrn(TObject*) {
    WriteScreenColourPreset(TColourPreset::DarkGreen);
    ShowMessage(RestartColoursNote);
}
void TMain_Form::OnClick_WhiteScrn(TObject*) {
    WriteScreenColourPreset(TColourPreset::White);
    ShowMessage(RestartColoursNote);
}
// Erases the default sections; unlike the other menu handlers, this one shows no note itself.
void TMain_Form::OnClick_Original(TObject*) { EraseDefaultSections(); }

}  // namespace latticor
