// What the ring and line windows share as a frame: the menu items by component name with the rule that keeps
// the items of commands not in this build disabled, the items every window forwards to the base window
// (tables, graphs, output, help), leaving for the main window, quitting and direct editing.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>

#include "frame/Wnd_Qarn.h"
#include "platform/Menus.h"

namespace latticor {

class TAnalysisWindow : public TQuarn_Window {
public:
    explicit TAnalysisWindow(TComponent* owner);

    TMainMenu* WndMenu = nullptr;
    // The window's items by component name.
    TMenuItem* Item(const std::string& name) const;
    // Items whose commands this build does not hold: they stay disabled whatever the menu update decides.
    std::set<TMenuItem*> PendingItems;

    // Set by the pending-action resume just before it calls a command again; the command clears it and skips its
    // preconditions and dialogs.
    bool ResumePending = false;

    // The editor entries of the File menu: prepare the kick memory of the kind and switch to the kick window
    // ("kick") or the misalignment window ("algn").
    void DipKck_Click(TObject* Sender);
    void QuadKck_Click(TObject* Sender);
    void SkQuKck_Click(TObject* Sender);
    void MomKick_Click(TObject* Sender);
    void MisAlign_Click(TObject* Sender);
    void BetaMod_Click(TObject* Sender);
    // The statistics frame of a command of the table in OrbitCommands.cpp (code "CS", "BS", "ES", "TS", "MS").
    void RunStatisticsCommand(const std::string& code);
    // Bumps of 3, 4 or 5 magnets, and the 2-magnet steering (magnets 2).
    void Bump_Click(int magnets);
    // The orbit states: a new off-axis orbit, a stored one set again, a distorted orbit (resumed by the code
    // "DO"), and the reset of the central orbit.
    void OffAxis_Click(TObject* Sender);
    void ReSetOffAxis_Click(TObject* Sender);
    void Distorted_Click(TObject* Sender);
    void ResetCentral_Click(TObject* Sender);

    // The chromatic variables, formed first when they are not valid, as table 18 or the W-vector graph.
    void ChromVarTable_Click(TObject* Sender);
    void ChromVarGrph_Click(TObject* Sender);
    void DEditOn_Click(TObject* Sender);
    void Prior_Click(TObject* Sender);
    void QuitQN_Click(TObject* Sender);
    void WndProc(TMessage& msg) override;
    void PrintDsply_Click(TObject* Sender);
    void WriteTRANS_Click(TObject* Sender);

    // The window's menu update.
    virtual void UpdateWindowMenus() = 0;
    // The double click on a data cell: the base's handler, then the window's follow-up (EditFollowUp) when
    // the edit marker says a cell may have changed.
    void OnDblClick_Data2(TObject* Sender) override;
    virtual void EditFollowUp() = 0;
    // The window's space-charge-off, eddy-currents-off and radiation-off commands, when the option is on.
    virtual void SpaceChargeOff() {}
    virtual void EddyCurrentsOff() {}
    virtual void RadiationOff() {}

protected:
    // An OFF command of the menu for an option that is not on: true after its message.
    static bool AlreadyOff(bool on, const std::string& option);
    // ChromaticVariables when they are not valid; false after its refusal, with the message.
    bool FormChromaticVariables();
    // Adds an item; without a handler the item's command is not in this build and the item stays disabled.
    TMenuItem* Add(TMenuItem* menu, const std::string& name, const std::string& caption,
                   std::function<void()> handler = {}, TShortCut shortCut = scNone);
    // A submenu title (always enabled unless the menu update says otherwise).
    TMenuItem* AddSubmenu(TMenuItem* menu, const std::string& name, const std::string& caption);
    // An item that opens a dialog of another library through its registered launcher.
    TMenuItem* AddLauncher(TMenuItem* menu, const std::string& name, const std::string& caption,
                           const std::string& launcher);
    // An item that opens a plot window of the class, when one is registered.
    TMenuItem* AddGraph(TMenuItem* menu, const std::string& name, const std::string& caption,
                        const std::string& windowClass, void (TQuarn_Window::*show)(), TShortCut shortCut = scNone);
    // The menus shared by both windows (tables, graphs, output, help), built into the window's menus.
    void AddSharedTableItems(TMenuItem* tables, bool ring);
    void AddSharedGraphItems(TMenuItem* graphs, bool ring);
    void AddOutputItems(TMenuItem* output, bool ring);
    void AddHelpItems(TMenuItem* help, bool ring);
    // Sets an item's enabled state under the pending rule; an unknown name is ignored.
    void Enable(const std::string& name, bool on);
    void EnableAll(std::initializer_list<const char*> names, bool on);
    // The Save and Save As items of the File menu: both stamp the run first.
    void AddSaveItems(TMenuItem* file);
    // The File menu's entries to the kick and misalignment windows; the windows name the dipole item and caption
    // the momentum item each in their own way.
    void AddErrorEditorItems(TMenuItem* file, const char* dipoleName, const char* momentumCaption);
    // Menu states both windows derive alike: the radiation items from the beam's gamma, the space-charge and
    // bunch items once the Twiss functions are valid, the kick tables (one kind of kick at a time) and the
    // envelope items.
    void UpdateRadiationItems();
    void UpdateValidTwissItems();
    void UpdateKickTableItems();
    void UpdateEnvelopeItems();
    // The kick-environment dialog of a command on kicks (caption, the command's display code): false when the
    // command stops, cancelled or handed to the kick window of editKicks to prepare the kicks.
    bool KickEnvironmentChosen(const char* caption, const char* code, void (TAnalysisWindow::*editKicks)(TObject*));
    // The envelope command: the track question, the envelope dialog and, after OK, table 10.
    void Envelope_Click(bool ring);
    // The single-particle command: the multi-turn state of the window, the tracking dialog through its launcher
    // and, unless cancelled, the trajectory marked valid in table 5.
    void TrackSingle_Click(bool ring);
    // Steps of the orbit commands: the recalculation of the lattice with or through the space-charge option,
    // the one on the new orbit (keepImages: the space-charge images switch is left as it is); the orbit's units
    // inserted, the analysis, the nominal strengths stored and scaled to dp and the energy profile's offsets
    // (false when a failure ended the command); the orbit found (ring: the closing dialog; line: the track from
    // pair 1) and the nominal strengths restored (false when a failure ended it); the closing display and message;
    // the cut of a line to begin at element s.
    void RecalculateLattice(bool spaceCharge, bool doMatrices, bool doGeometry, bool doTwiss, bool doSigma);
    void RecalculateOnOrbit(bool keepImages);
    bool PrepareOrbitLattice(bool withKicks, double dp);
    bool FindOrbit(bool ring, bool dipoleKicks, double& dp);
    void ShowOrbitResult(bool ring, int orbitFlag, const char* caption, const std::string& text);
    void CutLineAt(int s);
    // The frame's creation steps after the base creation.
    void AnalysisCreate();
    // The pending-action resume, the last step of the window's creation: the handler of the first code of the
    // table that equals DisplayCode is called with ResumePending set.
    struct TResumeEntry {
        const char* Code;
        std::function<void()> Handler;
    };
    void ResumePendingAction(std::initializer_list<TResumeEntry> table);
    // The handler when the command's dialogs and windows are in this build, else none (the item stays off).
    static std::function<void()> IfAvailable(bool available, std::function<void()> handler);
    static bool KickEditorAvailable();
    static bool KickEnvironAvailable();
    static bool StatisticsAvailable(const char* code);
    // The closed ring test of the commands that need one: code 601 under "NO ACTION" when the lattice is not one.
    static bool RequireClosedRing();
    // The edit marker of the base double click (a variable of its own: pair N+2 of OrbitX holds the tune shift
    // of the betatron modulation).
    static bool EditMarker();

private:
    std::map<std::string, TMenuItem*> items_;
};

TShortCut CtrlKey(char key);

}  // namespace latticor
