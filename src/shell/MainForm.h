// The main form: a small window with the logo and the menus that write the settings file. It owns every
// working window and switches between them on the message WM_SWITCHWINDOW, or ends the program on "quit".
#pragma once

#include <string>
#include <string_view>

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Menus.h"

namespace latticor {

// Sent synchronously to the main form by a working window that leaves, both parameters 0.
constexpr unsigned WM_SWITCHWINDOW = WM_USER + 2001;

class TMain_Form : public TForm {
public:
    explicit TMain_Form(TComponent* owner);
    ~TMain_Form() override;

    TMainMenu* MainMenu1;
    TMenuItem *Customize, *AcceptBeam, *AcceptTwiss, *AcceptTrck, *AcceptWidth, *AcceptThick, *AcceptScrn,
        *AcceptPrint;
    TMenuItem *PreSet, *BlckScrn, *NavyScrn, *GreenScrn, *WhteScrn;
    TMenuItem *Reset, *Original;
    TPaintBox* QRN_Logo;

    void On_Create(TObject* Sender);
    void RestoreWorkingWnd(TObject* Sender);
    void WMSwitchWindow(TMessage& msg);

    void OnClick_CustomizeBeam(TObject* Sender);
    void OnClick_CustomizeTwiss(TObject* Sender);
    void OnClick_CustomizeTrck(TObject* Sender);
    void OnClick_CustomizeWidths(TObject* Sender);
    void OnClick_CustomizeLines(TObject* Sender);
    void OnClick_CustomizeScreen(TObject* Sender);
    void OnClick_CustomizePrint(TObject* Sender);
    void OnClick_BlackScrn(TObject* Sender);
    void OnClick_NavyScrn(TObject* Sender);
    void OnClick_GreenScrn(TObject* Sender);
    void OnClick_WhiteScrn(TObject* Sender);
    void OnClick_Original(TObject* Sender);

    // The newest window created for a working-window name (nullptr when none), and the notebook.
    TForm* WorkingWindowInstance(std::string_view name) const;
    TForm* Notebook() const { return notebook_; }

private:
    void CreateWorkingWindow(const std::string& name);
    void EndProgram();
    TForm* notebook_ = nullptr;
    TForm* instances_[8] = {};
    TForm* shown_ = nullptr;  // the working window made by the latest switch
    // The replaced working windows, each released once hidden with no window of its own (a plot, a tool
    // window) shown; the window leaving by a switch is still running the handler that sent it and waits for a
    // later switch.
    TFormsToRelease replaced_;
};

inline TMain_Form* Main_Form = nullptr;

// The eight working-window names in the order the switch compares them.
extern const char* const WorkingWindowNames[8];

}  // namespace latticor
