// The shared frame of the ring and line windows.
#include "analysis/AnalysisWindow.h"

#include <cmath>

#include "analysis/InptEnvl.h"
#include "core/Globals.h"
#include "core/KickMemoryKind.h"
#include "datasheet/SheetGeometry.h"
#include "core/Reset.h"
#include "core/TempStore.h"
#include "core/ShellServices.h"
#include "core/WindowRegistry.h"
#include "frame/DataPrnt.h"
#include "frame/TableChoice.h"
#include "frame/Wnd_Main.h"
#include "optics/ChromaticVariables.h"
#include "platform/MessageBox.h"

namespace latticor {

// Builds the menus of the ring and line windows as named items and runs the commands the two
// windows share. Each entry goes through Add or AddSubmenu, which file it under its component
// name; Enable and the Update methods later find it by that name and set its state from the
// validity flags and beam options. Items must therefore exist before the menu update can affect
// them. The calculating commands follow one path: ask or open a dialog, stop on refusal, mark the
// result valid, invalidate what depends on it, then refresh menus and show the table.
TShortCut CtrlKey(char key) { return ShortCut(WORD(key), ssCtrl); }

// Only the font and an empty menu are set up here. UpdateWindowMenus is pure virtual in this
// class, so it must not be called from this constructor; AnalysisCreate calls it instead.
TAnalysisWindow::TAnalysisWindow(TComponent* owner) : TQuarn_Window(owner) {
    Font().SetName("Times New Roman");
    Font().SetHeight(-16);
    WndMenu = new TMainMenu(this);
}

// Gives null for a name that was never added. Callers must test for it, because several items
// exist in only one of the two windows or are spelled differently there.
TMenuItem* TAnalysisWindow::Item(const std::string& name) const {
    const auto it = items_.find(name);
    return it == items_.end() ? nullptr : it->second;
}

// The handler decides the item's fate: with one, the item gets a click action and stays enabled;
// without one, it goes into PendingItems and is disabled. An item with an empty name still appears
// in the menu but cannot be reached through Item or Enable. Adding a second item under a used name
// makes the name point to the newer one.
TMenuItem* TAnalysisWindow::Add(TMenuItem* menu, const std::string& name, const std::string& caption,
                                std::function<void()> handler, TShortCut shortCut) {
    TMenuItem* item = TMainMenu::AddItem(menu, caption, {}, shortCut);
    item->SetName(name);
    // The stored action drops the sender argument, so handlers that need a sender are given the
    // window itself by the code that adds them.
    if (handler) item->OnClick = [handler](TObject*) { handler(); };
    else PendingItems.insert(item);
    if (!name.empty()) items_[name] = item;
    if (!handler) item->SetEnabled(false);
    return item;
}

// Does not go through Add, since an entry without a handler would be counted as pending there and
// the whole submenu would be greyed out for good.
TMenuItem* TAnalysisWindow::AddSubmenu(TMenuItem* menu, const std::string& name, const std::string& caption) {
    TMenuItem* item = TMainMenu::AddItem(menu, caption);
    item->SetName(name);
    items_[name] = item;
    return item;
}

// The registration test is made once, when the menu is built. A launcher registered later does not
// bring the item to life, so registration has to come before the window is created. The launcher's
// result is dropped; a command that needs it must replace OnClick, as AddOutputItems does.
TMenuItem* TAnalysisWindow::AddLauncher(TMenuItem* menu, const std::string& name, const std::string& caption,
                                        const std::string& launcher) {
    if (!LauncherRegistered(launcher)) return Add(menu, name, caption);
    return Add(menu, name, caption, [this, launcher] { RunLauncher(launcher, this); });
}

// The window class is used only for the registration test; the click calls the given member
// function of this window. An item without a registered class keeps its shortcut text but has no
// action.
TMenuItem* TAnalysisWindow::AddGraph(TMenuItem* menu, const std::string& name, const std::string& caption,
                                     const std::string& windowClass, void (TQuarn_Window::*show)(),
                                     TShortCut shortCut) {
    if (!GraphWindowRegistered(windowClass)) return Add(menu, name, caption, {}, shortCut);
    return Add(menu, name, caption, [this, show] { (this->*show)(); }, shortCut);
}

// A request to enable is overruled for a pending item, while a request to disable always goes
// through. A misspelt name has no effect and gives no message, so names here must match those
// passed to Add exactly, including upper and lower case.
void TAnalysisWindow::Enable(const std::string& name, bool on) {
    if (TMenuItem* item = Item(name)) item->SetEnabled(on && !PendingItems.count(item));
}

void TAnalysisWindow::Envelope_Click(bool ring) {
    // A stored track or closed orbit can carry the envelope, so the user is asked first. A bunched
    // beam in a ring is not asked and goes straight to an envelope without the track. After No, a
    // line also returns to the linear trajectory, while a ring leaves LinearTrajectory as it was.
    if (StatusFlags[TrajectoryValid] || StatusFlags[ClosedOrbitValid]) {
        if (ring && BunchedBeam) {
            EnvelopeOnTrack = false;
            LinearTrajectory = true;
        } else if (MessageBox("There is a track, closed orbit, bump or steering track in memory.\r\n"
                              "Do you wish to add the envelope to this track?",
                              "OPTION", MB_YESNO | MB_ICONQUESTION) == IDYES) {
            EnvelopeOnTrack = true;
        } else {
            EnvelopeOnTrack = false;
            if (!ring) LinearTrajectory = true;
        }
    } else {
        EnvelopeOnTrack = false;
        LinearTrajectory = true;
    }
    // Starts at 2, one of the two values that end the command, so a dialog that leaves it
    // untouched counts as cancelled and no envelope is marked valid.
    int result = 2;
    ExecEnvelopeDlg(this, result);
    if (result == 2 || result == 0) return;
    SaveEntryConditions();
    StampRun();
    SetDisplayCode("CE");
    // Has to be set before the menus are updated, because UpdateEnvelopeItems reads this flag to
    // decide whether the envelope table and graphs are offered.
    StatusFlags[EnvelopesValid] = true;
    InvalidateResults(10);
    UpdateWindowMenus();
    TopRow = -1;
    ShowEnvelopeTable();
}

void TAnalysisWindow::TrackSingle_Click(bool ring) {
    MultiTurn = ring && ClosedRing;
    // With no valid trajectory in a ring, the stored turns start again as the single turn 1. An
    // existing trajectory keeps its turn range, and a line never touches it here.
    if (ring && !StatusFlags[TrajectoryValid]) FirstStoredTurn = StoredTurns = 1;
    const int result = RunLauncher("ExecTrack_Dlg", this);
    // Any result other than mrOk leaves the trajectory flag, the display code and the table on
    // screen as they were.
    if (result != mrOk) return;
    StampRun();
    SetDisplayCode("CH");
    // Undoes the setting Envelope_Click makes when it works without a track: the trajectory in
    // memory now comes from tracking.
    LinearTrajectory = false;
    StatusFlags[TrajectoryValid] = true;
    InvalidateResults(5);
    UpdateWindowMenus();
    TopRow = -1;
    ShowTrackingTable();
}

void TAnalysisWindow::AddSaveItems(TMenuItem* file) {
    Add(file, "SaveFile", "&Save", [this] {
        StampRun();
        SaveLattice();
    }, CtrlKey('S'));
    Add(file, "SaveAsFile", "Save&As...", [this] {
        StampRun();
        int status = 0;
        std::string name;
        SaveLatticeAs(status, name);
    }, CtrlKey('A'));
}

// When an editor is not available, IfAvailable hands back an empty handler, and Add then turns the
// entry into a pending item. The four kick entries share one test, while misalignments depend on
// their own window, "algn", being registered.
void TAnalysisWindow::AddErrorEditorItems(TMenuItem* file, const char* dipoleName, const char* momentumCaption) {
    TMenuItem* kicks = AddSubmenu(file, "EditEnterKck", "Edit and enter kicks");
    const bool kick = KickEditorAvailable();
    Add(kicks, dipoleName, "Dipole...", IfAvailable(kick, [this] { DipKck_Click(this); }));
    Add(kicks, "QuadKck", "Quadrupole...", IfAvailable(kick, [this] { QuadKck_Click(this); }));
    Add(kicks, "SkQuKck", "Skew quadrupole...", IfAvailable(kick, [this] { SkQuKck_Click(this); }));
    Add(kicks, "MomKick", momentumCaption, IfAvailable(kick, [this] { MomKick_Click(this); }));
    Add(file, "MisAlign", "Edit and enter misalignments...",
        IfAvailable(WorkingWindowRegistered("algn"), [this] { MisAlign_Click(this); }));
}

// Gamma follows from the ratio g of momentum to rest mass as sqrt(g*g + 1), and is also kept in
// RelGamma. With g = 499 it is about 499.001, so both switches stay off; with g = 500 it is about
// 500.001 and they are enabled. The radiation table depends on the option being on, not on gamma.
void TAnalysisWindow::UpdateRadiationItems() {
    const double g = MassNumber * Momentum[1] / RestMass;
    RelGamma = std::sqrt(g * g + 1);
    EnableAll({"SROn", "SROff"}, RelGamma > 500);
    Enable("SyncRad", SynchrotronRadiationOn);
}

// Meant for the state in which the Twiss functions are valid: it enables the transverse items
// without testing the flag itself, so the caller has to do that.
void TAnalysisWindow::UpdateValidTwissItems() {
    EnableAll({"TwissTranTable", "TwissTranGrph"}, true);
    if (BunchedBeam) {
        EnableAll({"IncohSpch2D_ON", "CohSpch2D_ON"}, false);
        EnableAll({"TwissBunchTable", "TwissbunchGrph"}, true);
    } else {
        // The two space-charge options exclude each other: each item is offered only while the
        // other option is off. With coherent space charge on, for example, the incoherent item is
        // greyed out and the coherent one stays available. For a bunched beam neither is offered.
        Enable("IncohSpch2D_ON", !CoherentSpaceChargeOn);
        Enable("CohSpch2D_ON", !IncoherentSpaceChargeOn);
        EnableAll({"TwissBunchTable", "TwissbunchGrph"}, false);
    }
    EnableAll({"NormDispTable", "B3mag", "B4mag", "B5mag"}, true);
}

// The three blocks run in the order dipole, quadrupole, skew, and each one that finds its kind in
// memory switches the other two off. A later block therefore has the last word, and with no kicks
// in memory all three items end up disabled.
void TAnalysisWindow::UpdateKickTableItems() {
    if (KickMemoryHolds(TKickKind::Dipole)) {
        Enable("DipKckTable", true);
        EnableAll({"QuadKckTable", "SkQuKckTable"}, false);
    } else {
        Enable("DipKckTable", false);
    }
    if (KickMemoryHolds(TKickKind::Quad)) {
        EnableAll({"DipKckTable", "SkQuKckTable"}, false);
        Enable("QuadKckTable", true);
    } else {
        Enable("QuadKckTable", false);
    }
    if (KickMemoryHolds(TKickKind::Skew)) {
        EnableAll({"DipKckTable", "QuadKckTable"}, false);
        Enable("SkQuKckTable", true);
    } else {
        Enable("SkQuKckTable", false);
    }
}

void TAnalysisWindow::UpdateEnvelopeItems() {
    if (StatusFlags[EnvelopesValid]) {
        EnableAll({"EnvelTable", "EnvelTranGrph"}, true);
        // The longitudinal envelope graph needs a bunched beam as well as valid envelopes.
        Enable("EnvelLongGrph", BunchedBeam);
    } else {
        EnableAll({"EnvelTable", "EnvelTranGrph", "EnvelLongGrph"}, false);
    }
}

void TAnalysisWindow::EnableAll(std::initializer_list<const char*> names, bool on) {
    for (const char* n : names) Enable(n, on);
}

// Some items carry different names in the two windows, such as "SigmaTable" in the ring and
// "SIGMATable" in the line. Code that enables them by name has to use the spelling of its own
// window. Closed orbits, resonances, separatrices, eddy currents, radiation data and condensed
// lattice data are added for a ring only.
void TAnalysisWindow::AddSharedTableItems(TMenuItem* t, bool ring) {
    Add(t, "LattTable", "Lattice elements", [this] { ShowLatticeTable(); });
    Add(t, "MatrixTable", "Transfer matrices", [this] { ShowMatrixTable(); });
    Add(t, ring ? "SigmaTable" : "SIGMATable", "SIGMA matrices", [this] { ShowSigmaTable(); });
    Add(t, "GeomTable", "Geometry", [this] { ShowGeometryTable(); });
    Add(t, "TwissTranTable", "Twiss transverse parameters", [this] { ShowTwissTable(); }, CtrlKey('D'));
    Add(t, ring ? "TwisslongTable" : "TwissLongTable", "Twiss longitudinal parameters",
        [this] { ShowLongTwissTable(); });
    Add(t, "NormDispTable", "Normalised dispersion", [this] { ShowNormDispersionTable(); });
    Add(t, "TwissBunchTable", "Twiss-style transverse bunch parameters", [this] { ShowBunchedTwissTable(); });
    // The line window too: the functions of a coupled line are its results, shown again after another table.
    Add(t, "TengTable", "Teng-Edwards transverse and Twiss longitudinal parameters",
        [this] { ShowTengEdwardsTable(); });
    Add(t, "TrackTable", "Trajectories, transverse and longitudinal", [this] { ShowTrackingTable(); }, CtrlKey('H'));
    Add(t, "LossTable", "Losses", [this] { ShowLossTable(); });
    if (ring) Add(t, "COTable", "Closed orbits", [this] { ShowClosedOrbitTable(); });
    Add(t, "EnvelTable", "Envelopes", [this] { ShowEnvelopeTable(); });
    Add(t, "BetaModTable", ring ? "Betatron modulation" : "Betatron modulation, transverse",
        [this] { ShowBetaModulationTable(); });
    Add(t, "ChromVarTable", "Chromatic variables", [this] { ChromVarTable_Click(this); });
    if (ring) {
        Add(t, "LinCoupTable", "Linear coupling, diff. and sum resonances, single and summed modes",
            [this] { ShowResonanceTable(); });
        Add(t, "ResonTable", "Resonance driving terms (2nd-5th order), single or summed",
            [this] { ShowDrivingTermTable(); });
        Add(t, "SeptrixTable", "Separatrices", [this] { ShowSeparatrixTable(); });
    }
    Add(t, "SyncRad", "Synchrotron radiation", [this] { ShowRadiationTable(); });
    TMenuItem* kicks = AddSubmenu(t, "Kicks", "Kicks...");
    Add(kicks, "DipKckTable", "Dipole kicks", [this] { ShowDipoleKickTable(); });
    Add(kicks, "QuadKckTable", "Quadrupole kicks", [this] { ShowQuadKickTable(); });
    Add(kicks, "SkQuKckTable", "Skew quadrupole kicks", [this] { ShowSkewKickTable(); });
    Add(kicks, ring ? "MomkckTable" : "MomKickTable", "Momentum kicks", [this] { ShowMomentumKickTable(); });
    Add(t, ring ? "MisAlignTable" : "MisAlignTble", "Element misalignments", [this] { ShowMisalignmentTable(); });
    if (ring) AddLauncher(t, "EddyTable", "Summary of eddy current data", "ExecECSummary_Dlg");
    AddLauncher(t, "OtherData", "Other derived data", "ExecOtherDataDlg");
    AddLauncher(t, "RelatData", "Relativistic data", "ExecRelativisticDlg");
    if (ring) {
        AddLauncher(t, "SynchData", "Synchrotron radiation data", "ExecSRI_Dlg");
        TMenuItem* condensed = AddSubmenu(t, "Condensed", "Condensed lattice data");
        Add(condensed, "ConMtrxTable", "Matrices", [this] { ShowCondensedMatrixTable(); });
        Add(condensed, "ConTwissTable", "Twiss parameters", [this] { ShowCondensedTwissTable(); });
    }
    Add(t, "Inventory", ring ? "Inventories..." : "Inventories", [this] { ShowInventory(); });
    Add(t, ring ? "GotoLine" : "Gotoline", "Go to line...", [this] { ScrollToLine(0, 0); }, ShortCut(VK_F3, {}));
    Add(t, "FindCount", "Find and count...", [this] { FindAndCount(); });
}

// The Twiss, bunch and Teng-Edwards graphs depend on the same window class, "TTwissTranWnd", so
// they are available or pending together; they differ in the show function they call.
void TAnalysisWindow::AddSharedGraphItems(TMenuItem* g, bool ring) {
    AddGraph(g, "Geom2D", "2D Geometry (X,Y);(Z,X);(Y,Z)", "TGeomWnd", &TQuarn_Window::ShowGeometry2DGraph,
             CtrlKey('Y'));
    AddGraph(g, "Geom3D", "3D Geometry", "TGeomWnd3D", &TQuarn_Window::ShowGeometry3DGraph);
    AddGraph(g, "TwissTranGrph", "Twiss transverse parameters", "TTwissTranWnd", &TQuarn_Window::ShowTwissGraph,
             CtrlKey('T'));
    AddGraph(g, "NormDisGrph", "Dispersion", "TDispWnd", &TQuarn_Window::ShowDispersionGraph);
    AddGraph(g, "TwissbunchGrph", ring ? "Twiss-style bunch parameters" : "Twiss-style transverse bunch parameters",
             "TTwissTranWnd", &TQuarn_Window::ShowBunchedTwissGraph);
    AddGraph(g, "TengGrph", "Teng-Edwards transverse parameters", "TTwissTranWnd",
             &TQuarn_Window::ShowTengEdwardsGraph);
    AddGraph(g, "TwissLongGrph", "Twiss longitudinal parameters", "TTwissLongWnd",
             &TQuarn_Window::ShowLongTwissGraph);
    AddGraph(g, "TuneDiag", "Tune diagram", "TTuneWindow", &TQuarn_Window::ShowTuneDiagram);
    AddGraph(g, "TrackTranGrph", "Trajectories, transverse", "TTrackTranWnd", &TQuarn_Window::ShowTrackingGraph);
    AddGraph(g, "TrackLongGrph", "Trajectories, longitudinal", "TTrackLongWnd", &TQuarn_Window::ShowLongTrackingGraph);
    AddGraph(g, "TrackXYZGrph",
             ring ? "Trajectories 2D geometry ( X,Y);(X,Z);(Y,Z)" : "Trajectories 2D geometry ( X,Y);( X,Z);(Y,Z)",
             "TGeomWndTrack", &TQuarn_Window::ShowTrackGeometryGraph);
    if (ring) AddGraph(g, "COGrph", "Closed orbits", "TCO_Wnd", &TQuarn_Window::ShowClosedOrbitGraph);
    AddGraph(g, "EnvelTranGrph", "Envelopes, transverse", "TEnvelopeTranWnd", &TQuarn_Window::ShowEnvelopeGraph);
    AddGraph(g, "EnvelLongGrph", "Envelopes, longitudinal", "TEnvelopeLongWnd", &TQuarn_Window::ShowLongEnvelopeGraph);
    if (ring)
        AddGraph(g, "LinCoupGrph", "Linear coupling, diff. and sum resonances, single and summed modes",
                 "TCouplingWnd", &TQuarn_Window::ShowCouplingGraph);
    // The default action would draw the graph at once, so it is replaced by the handler that first
    // forms the chromatic variables. The test on OnClick keeps a pending item without an action:
    // it has none to replace.
    if (TMenuItem* w = AddGraph(g, "ChromVarGrph", "Chromatic variables", "TWVectorWnd",
                                &TQuarn_Window::ShowWVectorGraph);
        w->OnClick)
        w->OnClick = [this](TObject*) { ChromVarGrph_Click(this); };
}

bool TAnalysisWindow::AlreadyOff(bool on, const std::string& option) {
    if (on) return false;
    MessageBox(option + " is already OFF. NO ACTION", "INFORMATION", MB_OK | MB_ICONINFORMATION);
    return true;
}

// Valid variables are reused without a new calculation. After a failure the flag is not set, so
// the next click tries again.
bool TAnalysisWindow::FormChromaticVariables() {
    if (StatusFlags[ChromaticVarsValid]) return true;
    int status = 1;
    ChromaticVariables(status);
    if (status != 1) {
        // Status 2 means the orbit does not meet the requirement; any other value except 1 is
        // reported as a failure to read the temporary files.
        MessageBox(status == 2 ? "The chromatic variables need an off-axis orbit of non-zero dp/p."
                               : "Error when reading temporary graph files",
                   "NO ACTION", MB_OK | MB_ICONERROR);
        return false;
    }
    StatusFlags[ChromaticVarsValid] = true;
    InvalidateResults(18);
    return true;
}

// A refusal leaves the table on screen unchanged, since the message has already been shown. The
// menus are refreshed after the table because new results have just become valid.
void TAnalysisWindow::ChromVarTable_Click(TObject*) {
    if (!FormChromaticVariables()) return;
    ShowChromaticTable();
    UpdateWindowMenus();
}

void TAnalysisWindow::ChromVarGrph_Click(TObject*) {
    if (FormChromaticVariables()) ShowWVectorGraph();
}

void TAnalysisWindow::AddOutputItems(TMenuItem* o, bool ring) {
    Add(o, "PrintDsply", "&Print display...", [this] { PrintDsply_Click(this); }, CtrlKey('P'));
    TMenuItem* write = AddLauncher(o, "WriteFile", ring ? "&Write export file..." : "&Write an export file...",
                                   "ExecWriteData_Dlg");
    // AddLauncher takes no shortcut, so it is set afterwards, whether or not the export dialog is
    // registered.
    write->SetShortCut(CtrlKey('W'));
    // Replaces the plain launcher action, which would lose the dialog's result: only a result of 1
    // sets the display code "WF". An unregistered launcher keeps its item without an action.
    if (LauncherRegistered("ExecWriteData_Dlg"))
        write->OnClick = [this](TObject*) {
            if (RunLauncher("ExecWriteData_Dlg", this) == 1) SetDisplayCode("WF");
        };
    AddLauncher(o, "WriteMAD", "Write MAD-X lattice file...", "ExecMADXDlg");
    AddLauncher(o, "WriteTrace", "Write Trace-3D lattice file...", "ExecTrace3D_Dlg");
    Add(o, "WriteTRANS", "Write TRANSPORT lattice file...", [this] { WriteTRANS_Click(this); });
    Add(o, "CopyClip", ring ? "&Copy selection to clipboard" : "&Copy selection to clip board",
        [this] { CopySelectionToClipboard(); }, CtrlKey('C'));
    Add(o, "KopyNote", ring ? "&Kopy selection to notebook" : "&Kopy to notebook",
        [this] { CopySelectionToNotebook(); }, CtrlKey('K'));
}

void TAnalysisWindow::AddHelpItems(TMenuItem* h, bool ring) {
    Add(h, ring ? "Content" : "Contents", "Contents", [this] { ShowHelpContents(); }, ShortCut(VK_F1, {}));
    Add(h, ring ? "References1" : "Refs", "References", [this] { ShowReferences(); });
    Add(h, ring ? "AboutQUARN" : "AboutQUARN1", "About Latticor", [this] { ExecAboutQN(); });
}

void TAnalysisWindow::PrintDsply_Click(TObject*) { PrintShownTable(this); }

void TAnalysisWindow::WriteTRANS_Click(TObject*) { MessageBox("Sorry. Not yet available.", "INFORMATION", MB_OK); }

// Must run after the window has added its items, because both the menu update and the check mark
// look them up by name.
void TAnalysisWindow::AnalysisCreate() {
    UpdateWindowMenus();
    SetButtonLook(CurrentGraph, TableGraphAvailable(TableId));
    // The check mark is taken from DirectEditing as it stands, so a window created while direct
    // editing is on shows it ticked.
    if (TMenuItem* edit = Item("DEdit")) edit->SetChecked(DirectEditing);
}

bool TAnalysisWindow::EditMarker() { return DirectEditMarker; }

// The marker is read only after the base handler has run, since that handler carries out the edit
// the marker reports.
void TAnalysisWindow::OnDblClick_Data2(TObject* Sender) {
    TQuarn_Window::OnDblClick_Data2(Sender);
    if (EditMarker()) EditFollowUp();
}

// Works as a toggle. The refusal while an orbit is set applies only to switching on, so direct
// editing can always be switched off again. Both directions end with the lattice table, where the
// editing takes place.
void TAnalysisWindow::DEditOn_Click(TObject*) {
    if (!DirectEditing && RefuseWhileOrbitSet()) return;
    if (!DirectEditing) {
        MessageBox("All parameters OTHER THAN names, types and \"ramp\" can be edited in \"Tables | Lattice "
                   "Elements\".\r\n\r\nNOTE that editing without returning to the Edit Window is dangerous because "
                   "most of the checking \r\nprocedures are circumvented and it is easy to crash the program or worse "
                   "obtain unmeaningful results.\r\n\r\nIf a crash occurs, the menu item \"File | Recover original "
                   "lattice...\" may be able to regain control.",
                   "WARNING: THIS FEATURE ALLOWS DIRECT EDITING WITHOUT SAFEGUARDS", MB_OK | MB_ICONINFORMATION);
        // Radiation is taken off before the mode changes, whereas space charge stays on and the
        // user is only reminded to apply it again.
        if (SynchrotronRadiationOn) {
            RadiationOff();
            MessageBox("Please note that synchrotron radiation has been switched off for editing. It can be "
                       "re-applied afterwards!",
                       "INFORMATION AND WARNING", MB_OK);
        }
        if (IncoherentSpaceChargeOn || CoherentSpaceChargeOn)
            MessageBox("It will be necessary to re-apply space charge after editing!", "INFORMATION AND WARNING",
                       MB_OK);
    } else {
        MessageBox("Direct editing has been disabled.", "INFORMATION", MB_OK);
    }
    DirectEditing = !DirectEditing;
    if (TMenuItem* edit = Item("DEdit")) edit->SetChecked(DirectEditing);
    ShowLatticeTable();
}

// Takes the options off through virtual hooks that do nothing unless the window overrides them.
// The switch to the main window comes last, after the table number, cursor and buttons have been
// set for it.
void TAnalysisWindow::Prior_Click(TObject*) {
    // Space charge goes first, while the lattice it was switched on for is still in force.
    SpaceChargeOff();
    EddyCurrentsOff();
    RadiationOff();
    StampRun();
    TableId = 1;
    HomeSheetCursor(2);
    SetButtonLook(NormToggle, true);
    SetButtonLook(LayoutCycle, true);
    SwitchTo("main", true);
}

void TAnalysisWindow::QuitQN_Click(TObject*) { LeaveForQuit(); }

// Hands LeaveForQuit to the common message handling, so a quit arriving as a window message takes
// the same way out as the menu item.
void TAnalysisWindow::WndProc(TMessage& msg) {
    WorkingWndProc(msg, [this] { LeaveForQuit(); });
}

}  // namespace latticor
