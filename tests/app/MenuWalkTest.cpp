// Every menu item of every working window, with the whole program and a lattice that holds the datasets the
// menus need: each item is enabled exactly when its data exist, and an enabled item does something a user sees
// (a dialog, a message, a file dialog, another window, a table). The help pages tell of every item and of every
// message that sends the user to the help, and F1 opens them in every working window.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramWalk.h"
#include "aidsui/AidWindows.h"
#include "analysis/AnalysisWindow.h"
#include "analysis/DlgClose.h"
#include "analysis/DlgOffAx.h"
#include "analysis/InptLine.h"
#include "analysis/InptRng1.h"
#include "analysis/Wnd_Line.h"
#include "analysis/Wnd_Ring.h"
#include "beamui/BeamDataDialogs.h"
#include "beamui/ConfirmI.h"
#include "core/Globals.h"
#include "core/KickMemoryKind.h"
#include "core/LatticeFile.h"
#include "core/NumberText.h"
#include "core/WindowRegistry.h"
#include "datasheet/HeaderPainters.h"
#include "datasheet/SheetGeometry.h"
#include "editor/EditorWindows.h"
#include "editor/LineMemories.h"
#include "eps/EpsWriter.h"
#include "errorsui/ErrorsWindows.h"
#include "exchangeui/ExchangeDialogs.h"
#include "frame/FrameWindows.h"
#include "frame/Wnd_Main.h"
#include "frame/Notebook.h"
#include "frame/Wnd_Qarn.h"
#include "graphs/GraphWindows.h"
#include "graphs/Wnd_Grph.h"
#include "matching/MatchingDialogs.h"
#include "matchingui/MatchingWindows.h"
#include "optics/Survey.h"
#include "core/ShellServices.h"
#include "platform/Canvas.h"
#include "platform/Dialogs.h"
#include "platform/FileAccess.h"
#include "platform/HelpWindow.h"
#include "platform/MessageBox.h"
#include "platform/TestingForms.h"
#include "shell/MainForm.h"
#include "trackingui/TrackingWindows.h"

namespace latticor::testing {
namespace {

// The leaf items of a menu, as index paths from the bar.
void Leaves(TMenuItem& menu, std::vector<int>& path, std::vector<std::vector<int>>& out) {
    // The path works as a stack shared by the recursion: an index is pushed before going down and
    // popped on the way back, so the caller's path is empty again at the end. A title with no
    // items under it counts as a leaf itself.
    for (int k = 0; k < menu.Count(); ++k) {
        TMenuItem& item = *menu.Items(k);
        // A separator is passed over but still takes up an index, so the numbers stored in a path
        // are raw positions that ItemAt can hand straight to Items().
        if (item.IsLine()) continue;
        path.push_back(k);
        if (item.Count() == 0) out.push_back(path);
        else Leaves(item, path, out);
        path.pop_back();
    }
}

// Follows a path made by Leaves from the bar downwards: {2, 0} is the first entry under the third
// title. Walk keeps paths instead of item pointers, so that it can find the same item again after
// the window has been prepared anew. An empty path gives the bar's root.
TMenuItem* ItemAt(TMainMenu& menu, const std::vector<int>& path) {
    TMenuItem* item = &menu.Items();
    for (int k : path) {
        // A menu may be shorter now than when the path was recorded. The caller then gets null and
        // has to test for it.
        if (k >= item->Count()) return nullptr;
        item = item->Items(k);
    }
    return item;
}

// Climbs from the item to its titles and puts each caption in front of what it has, giving for
// example "Help | Contents". The root of the bar has no parent, which ends the loop and keeps the
// root out of the name.
std::string NameOf(const TMenuItem& item) {
    std::string name;
    for (const TMenuItem* i = &item; i && i->ParentItem(); i = i->ParentItem())
        name = i->Caption() + (name.empty() ? "" : " | " + name);
    return name;
}

// The enabled state that the menu-update rules of the ring and line windows give for the items they name, in the
// present state; the items they do not name are enabled whenever their window is.
using TRule = std::map<std::string, bool>;

// Overwrites entries already there. The rule functions rely on this: they start from a broad
// default and let later conditions correct it, so the order of their calls is part of the rule.
void Set(TRule& r, std::initializer_list<const char*> names, bool on) {
    for (const char* n : names) r[n] = on;
}

// The rules the ring and line windows share: Twiss, trajectory, kick, beta-modulation and envelope items.
void TwissTrackAndKickRules(TRule& r) {
    // Without valid Twiss functions nothing is set in this block: what the caller entered earlier
    // stands, and a name with no entry counts as enabled in Walk.
    if (StatusFlags[TwissValid]) {
        Set(r, {"TwissTranTable", "TwissTranGrph"}, true);
        if (BunchedBeam) {
            Set(r, {"IncohSpch2D_ON", "CohSpch2D_ON"}, false);
            Set(r, {"TwissBunchTable", "TwissbunchGrph"}, true);
        } else {
            // The two kinds of space charge exclude each other. While the incoherent one is on,
            // the coherent item is disabled, but the incoherent item itself depends on the other
            // flag and so stays enabled.
            r["IncohSpch2D_ON"] = !CoherentSpaceChargeOn;
            r["CohSpch2D_ON"] = !IncoherentSpaceChargeOn;
            Set(r, {"TwissBunchTable", "TwissbunchGrph"}, false);
        }
        Set(r, {"NormDispTable", "B3mag", "B4mag", "B5mag"}, true);
    }
    Set(r, {"TrackTable", "TrackTranGrph", "TrackLongGrph", "TrackXYZGrph"}, StatusFlags[TrajectoryValid]);
    // The tables of the three kick kinds are decided by this block, the Quad block below and the
    // Skew block in the callers, in that order. With only Dipole held, this block enables
    // DipKckTable and disables the other two, and the later else branches clear just their own
    // names, so the dipole table alone stays enabled.
    if (KickMemoryHolds(TKickKind::Dipole)) {
        r["DipKckTable"] = true;
        Set(r, {"QuadKckTable", "SkQuKckTable"}, false);
    } else r["DipKckTable"] = false;
    r["BetaModTable"] = StatusFlags[BetaModulationValid];
    if (KickMemoryHolds(TKickKind::Quad)) {
        Set(r, {"DipKckTable", "SkQuKckTable"}, false);
        r["QuadKckTable"] = true;
    } else r["QuadKckTable"] = false;
    if (StatusFlags[EnvelopesValid]) {
        Set(r, {"EnvelTable", "EnvelTranGrph"}, true);
        // The longitudinal envelope needs a bunched beam besides valid envelopes. In a coasting
        // beam the table and the transverse graph are enabled and this graph is not.
        r["EnvelLongGrph"] = BunchedBeam;
    } else Set(r, {"EnvelTable", "EnvelTranGrph", "EnvelLongGrph"}, false);
}

// Builds the expected states from the program's global flags as they stand at the call, so the
// window must be prepared first. The blocks run from general to special and a later one wins.
// Moving a block can change the result even where its own condition stays the same.
TRule RingRules() {
    TRule r;
    Set(r, {"IncohSpch2D_ON", "CohSpch2D_ON", "AllSpChOFF", "MeasCO", "B3mag", "B4mag", "B5mag", "MapTrans", "CO",
            "CO_stats", "CO_correct", "COCO_Stats", "BetaMod", "BetaModStats", "FitTune", "FitChrom", "FitTuneD",
            "FitTuneDD", "OffAxisOrbit", "ResetCentral", "SetOffAxis", "Distorted", "ResetUndist", "LinCoup",
            "LinCoupStats", "ResonDriving", "FitCoupling", "DecoupMat", "DecoupMatTune", "TwissBunchTable",
            "TwissbunchGrph", "TuneDiag"},
        true);
    // The relativistic factor from momentum over rest mass, gamma = sqrt((p/m)^2 + 1). A ratio of
    // 500 gives sqrt(250001), just above 500, and enables the two items; a ratio of 499.9 gives
    // about 499.901 and leaves them disabled.
    const double gamma = std::sqrt(std::pow(MassNumber * Momentum[1] / RestMass, 2) + 1);
    Set(r, {"SROn", "SROff"}, gamma > 500);
    r["SyncRad"] = SynchrotronRadiationOn;
    if (TreatedAs.view() == "matched section")
        Set(r, {"ResetCentral", "SetOffAxis", "ResetUndist", "LinCoup", "LinCoupStats", "ResonDriving", "FitCoupling",
                "DecoupMat", "DecoupMatTune"},
            false);
    // These entries are not final. With coupled analysis, valid Twiss functions and a beam that is
    // not bunched, the TwissTrackAndKickRules call further down enables B3mag, TwissTranTable and
    // others again. DecoupMatTune goes the other way: it is disabled without coupled analysis and
    // otherwise keeps its value from above.
    if (CoupledAnalysis)
        Set(r, {"IncohSpch2D_ON", "CohSpch2D_ON", "AllSpChOFF", "Orbitbumps", "B3mag", "B4mag", "B5mag", "CO",
                "CO_stats", "CO_correct", "COCO_Stats", "BetaMod", "BetaModStats", "FitTune", "FitChrom", "FitTuneD",
                "FitTuneDD", "ResetCentral", "SetOffAxis", "ResetUndist", "LinCoup", "LinCoupStats", "ResonDriving",
                "FitCoupling", "TwissTranTable", "TwissBunchTable", "NormDispTable", "LinCoupTable", "LinCoupGrph",
                "ResonTable", "ChromVarTable", "ChromVarGrph"},
            false);
    else r["DecoupMatTune"] = false;
    // This assigns in both directions. Without eddy currents it enables Orbitbumps again even
    // where the coupled analysis has just disabled it.
    Set(r, {"SaveFile", "EditEnterKck", "Orbitbumps", "TrackSingle", "TrackDistrTrans", "MapTrans"},
        !EddyCurrentsActive);
    TwissTrackAndKickRules(r);
    // TrackXYZGrph can show either orbit, so a valid closed orbit enables it even without a
    // trajectory. Otherwise it falls back to the trajectory flag.
    if (StatusFlags[ClosedOrbitValid]) Set(r, {"COTable", "COGrph", "TrackXYZGrph"}, true);
    else {
        Set(r, {"COTable", "COGrph"}, false);
        r["TrackXYZGrph"] = StatusFlags[TrajectoryValid];
    }
    r["ConMtrxTable"] = StatusFlags[CondensedMatricesValid];
    r["ConTwissTable"] = StatusFlags[CondensedTwissValid];
    // Has to follow TwissTrackAndKickRules, which may have enabled CohSpch2D_ON. A valid off-axis
    // orbit takes that item away again.
    if (StatusFlags[OffAxisOrbitValid]) {
        Set(r, {"ChromVarTable", "ChromVarGrph"}, true);
        r["CohSpch2D_ON"] = false;
    } else Set(r, {"ChromVarTable", "ChromVarGrph"}, false);
    r["MisAlignTable"] = StatusFlags[MisalignmentsSet];
    r["LossTable"] = StatusFlags[ParticleLossesValid];
    // Either of the two coupling results is enough to enable the table and the graph.
    Set(r, {"LinCoupTable", "LinCoupGrph"}, StatusFlags[CouplingValid] || StatusFlags[CouplingModesValid]);
    r["SeptrixTable"] = StatusFlags[SeparatricesValid];
    // The last of the three kick blocks. When skew kicks are held it disables the dipole and
    // quadrupole tables, whatever the earlier blocks decided.
    if (KickMemoryHolds(TKickKind::Skew)) {
        Set(r, {"DipKckTable", "QuadKckTable"}, false);
        r["SkQuKckTable"] = true;
    } else r["SkQuKckTable"] = false;
    r["ResonTable"] = StatusFlags[DrivingTermsValid];
    // SigmaTable is switched both ways, but Envelope is only ever enabled here. Without valid
    // sigma data it has no entry and counts as enabled.
    if (StatusFlags[SigmaValid]) Set(r, {"SigmaTable", "Envelope"}, true);
    else r["SigmaTable"] = false;
    Set(r, {"TwisslongTable", "TwissLongGrph"}, StatusFlags[LongTwissValid]);
    r["MomkckTable"] = StatusFlags[MomentumKicksSet];
    // A valid monitor orbit also serves the closed-orbit table and graphs. This has to come after
    // the ClosedOrbitValid block, whose else branch would otherwise disable them again.
    if (StatusFlags[MonitorOrbitValid]) Set(r, {"COTable", "COGrph", "TrackXYZGrph"}, true);
    Set(r, {"TengTable", "TengGrph"}, StatusFlags[TengEdwardsValid]);
    // Takes back the whole list enabled at the top of the function, and comes last so that no
    // other rule can reopen an item of it. SROn, SROff and SyncRad are not in the list, so
    // radiation can still be switched off.
    if (SynchrotronRadiationOn)
        Set(r, {"IncohSpch2D_ON", "CohSpch2D_ON", "AllSpChOFF", "MeasCO", "B3mag", "B4mag", "B5mag", "MapTrans", "CO",
                "CO_stats", "CO_correct", "COCO_Stats", "BetaMod", "BetaModStats", "FitTune", "FitChrom", "FitTuneD",
                "FitTuneDD", "OffAxisOrbit", "ResetCentral", "SetOffAxis", "Distorted", "ResetUndist", "LinCoup",
                "LinCoupStats", "ResonDriving", "FitCoupling", "DecoupMat", "DecoupMatTune", "TwissBunchTable",
                "TwissbunchGrph", "TuneDiag"},
            false);
    return r;
}

// Built like RingRules, but the names are those of the line window's items and some differ in
// case: AllSpchOFF, SIGMATable and TwissLongTable here, against AllSpChOFF, SigmaTable and
// TwisslongTable there. The map compares names exactly, so an entry in the wrong spelling would
// match no item, and that item would be expected enabled.
TRule LineRules() {
    TRule r;
    Set(r, {"IncohSpch2D_ON", "CohSpch2D_ON", "AllSpchOFF", "B2mag", "B3mag", "B4mag", "B5mag", "BetaMod",
            "BetaModStats", "FitPhase", "FitChrom", "NMatch", "OffAxisOrbit", "ResetCentral", "SetOffAxis",
            "Distorted", "ResetUndist", "TwissBunchTable", "TwissbunchGrph", "TuneDiag"},
        true);
    const double gamma = std::sqrt(std::pow(MassNumber * Momentum[1] / RestMass, 2) + 1);
    Set(r, {"SROn", "SROff"}, gamma > 500);
    r["SyncRad"] = SynchrotronRadiationOn;
    // Entered only when a coupled matrix is present; otherwise LineChange has no entry and counts
    // as enabled.
    if (CoupledMatrixPresent) r["LineChange"] = false;
    TwissTrackAndKickRules(r);
    Set(r, {"ChromVarTable", "ChromVarGrph"}, StatusFlags[OffAxisOrbitValid]);
    if (KickMemoryHolds(TKickKind::Skew)) {
        Set(r, {"DipKckTable", "QuadKckTable"}, false);
        r["SkQuKckTable"] = true;
    } else r["SkQuKckTable"] = false;
    if (StatusFlags[SigmaValid]) Set(r, {"SIGMATable", "Envelope"}, true);
    else r["SIGMATable"] = false;
    Set(r, {"TwissLongTable", "TwissLongGrph"}, StatusFlags[LongTwissValid]);
    if (StatusFlags[TengEdwardsValid]) r["NMatch"] = true;
    Set(r, {"TengTable", "TengGrph"}, StatusFlags[TengEdwardsValid]);
    // Last for the same reason as in RingRules. With radiation on, NMatch is disabled even where
    // valid Teng-Edwards functions have just enabled it.
    if (SynchrotronRadiationOn)
        Set(r, {"IncohSpch2D_ON", "CohSpch2D_ON", "AllSpchOFF", "B2mag", "B3mag", "B4mag", "B5mag", "BetaMod",
                "BetaModStats", "FitPhase", "FitChrom", "NMatch", "OffAxisOrbit", "ResetCentral", "SetOffAxis",
                "Distorted", "ResetUndist", "TwissBunchTable", "TwissbunchGrph", "TuneDiag"},
            false);
    return r;
}

// The matching window's menu update.
TRule MtchRules() {
    TRule r;
    Set(r, {"TwissTable", "TwissGrph"}, StatusFlags[TwissValid]);
    Set(r, {"TengTable", "TengGrph"}, StatusFlags[TengEdwardsValid]);
    return r;
}

// What a click did.
struct TEffect {
    // Left empty when the click changed nothing that ClickAndSee compares, which Walk reports as
    // an item that does nothing.
    std::vector<std::string> Seen;  // the dialogs, boxes, windows and tables it brought
    // Empty when the click went through. Holds one text only, so a later fault replaces an earlier
    // one.
    std::string Fault;              // a handler's exception or an unanswered dialog
};

// The fixture of the tests in this file. Walk compares the enabled states with the rules and then
// clicks the items one by one through ClickAndSee, which compares the program's global state and
// its visible forms before and after the click.
class MenuWalkTest : public ProgramWalkTest {
protected:
    // Clicks item with every dialog cancelled (or closed) and every message box answered by its most harmless
    // button, and says what the user met.
    TEffect ClickAndSee(TForm& window, TMenuItem& item) {
        TEffect e;
        // From here to the click the visible state is recorded or reset. Each value has its
        // counterpart after the click, so a new kind of effect needs a line in both places.
        const std::string before(WorkingWindow.view());
        const int table = TableId;
        const std::string code(DisplayCode.view());
        const bool checked = item.Checked();
        std::set<TForm*> shown;
        for (TForm* f : VisibleForms()) shown.insert(f);
        // Emptied so that text found after the click must come from it. Copying the same text as
        // before would otherwise look like no effect.
        Clipboard()->SetAsText("");
        const std::size_t notes = NotebookLines.size();
        const int pasteLines = PasteLineCount;
        // Set to zero for the same reason. If the store held 3 lines and the click put 3 new ones
        // in, comparing the counts would show nothing. The old count is put back below when the
        // click left the store alone.
        PasteLineCount = 0;
        // Null for a window that is not a data sheet, which turns off both the clearing here and
        // the check for a drawn table below.
        auto* sheet = dynamic_cast<TQuarn_Window*>(&window);
        if (sheet)
            for (TPaintBox* p : {sheet->PaintData2, sheet->PaintTitle1, sheet->PaintTitle2}) p->Canvas().ClearTextLog();
        {
            // The inner block bounds the life of the session and its prepared answers. The
            // captions of the dialogs must therefore be read before the block ends.
            Session s;
            std::vector<std::string> boxes;
            // The handler holds references to boxes and e, so it must be replaced by the previous
            // one before this block ends and boxes is gone.
            const MessageBoxHandler inner = SetMessageBoxHandler(
                [&boxes, &e](std::string_view text, std::string_view caption, unsigned flags) -> int {
                    // A handler's exception reaches the user as an error box under the program's title.
                    if (caption == Application->Title() && (flags & 0xF0) == MB_ICONERROR)
                        e.Fault = "exception: " + std::string(text);
                    // An error box is recorded here as well as in Fault, so an item that fails
                    // this way counts as having a visible effect but is still reported for its
                    // fault.
                    boxes.push_back("box \"" + std::string(caption) + "\"");
                    // The low four bits of the flags hold the set of buttons and the next four the
                    // icon. A question with Yes and No is 0x24: masked with 0xF it leaves 4,
                    // MB_YESNO, and is answered No.
                    const unsigned kind = flags & 0xF;
                    if (kind == MB_OKCANCEL || kind == MB_YESNOCANCEL || kind == MB_RETRYCANCEL) return IDCANCEL;
                    if (kind == MB_YESNO) return IDNO;
                    if (kind == MB_ABORTRETRYIGNORE) return IDABORT;
                    // Reached by a box whose button set is none of those above, such as one with
                    // just OK.
                    return IDOK;
                });
            // The answers are set up before the click because a modal dialog holds the click up
            // until it is answered. Six of them also cover an item that leads from one dialog to
            // the next.
            for (int k = 0; k < 6; ++k)
                s.AnswerModal([](TForm& f) {
                    // The result is set before closing so that the code waiting for the dialog
                    // reads Cancel. Close follows only when the form is still on the screen.
                    f.SetModalResult(mrCancel);
                    if (f.Visible()) f.Close();
                });
            int files = 0;
            for (int k = 0; k < 4; ++k)
                s.AnswerFileDialog([&files](TFileDialog&) {
                    // Counted because a refused file dialog may leave no other trace, and its
                    // appearance is a visible effect in its own right.
                    ++files;
                    return false;
                });
            for (int k = 0; k < 2; ++k) {
                s.CancelPrintDialog();
                s.CancelColorDialog();
            }
            // An exception becomes a fault of this one item. The code after the try still runs, so
            // the message handler is put back and the walk can go on.
            try {
                if (!ClickMenu(item)) e.Fault = "not reachable";
            } catch (const std::exception& x) {
                e.Fault = x.what();
            }
            // Lets pending work such as repainting happen while the message handler and the
            // prepared answers are still in place. The checks below for drawn text depend on that
            // painting.
            ProcessEvents();
            SetMessageBoxHandler(inner);
            for (const std::string& c : s.ModalCaptions()) e.Seen.push_back("dialog \"" + c + "\"");
            e.Seen.insert(e.Seen.end(), boxes.begin(), boxes.end());
            if (files) e.Seen.push_back("file dialog");
        }
        if (WorkingWindow.view() != before) e.Seen.push_back("window " + std::string(WorkingWindow.view()));
        for (TForm* f : VisibleForms())
            if (!shown.count(f)) e.Seen.push_back("window \"" + f->Caption() + "\"");
        // Notices a change of table only. Choosing the table already shown leaves TableId the same
        // and is caught by the check of the drawn text below.
        if (TableId != table) e.Seen.push_back("table " + std::to_string(TableId));
        if (std::string(DisplayCode.view()) != code) e.Seen.push_back("display code " + std::string(DisplayCode.view()));
        if (item.Checked() != checked) e.Seen.push_back("check mark");
        if (!Clipboard()->AsText().empty()) e.Seen.push_back("clipboard text");
        if (NotebookLines.size() != notes) e.Seen.push_back("notebook lines");
        if (PasteLineCount != 0) e.Seen.push_back("lines in the paste store");
        else PasteLineCount = pasteLines;
        // The text logs were cleared before the click, so any text in them now was painted by it
        // or after it. This credits items that redraw the same table. It is skipped when the
        // working window changed, as that is already recorded. One entry is enough, hence the
        // break.
        if (sheet && WorkingWindow.view() == before)
            for (TPaintBox* p : {sheet->PaintData2, sheet->PaintTitle1, sheet->PaintTitle2})
                if (!p->Canvas().TextLog().empty()) {
                    e.Seen.push_back("table drawn");
                    break;
                }
        // Comes after the comparison of visible forms, since a window closed earlier would not be
        // recorded as an effect.
        CloseOthers(shown);
        return e;
    }

    // Walks every item of the working window name: the enabled state in the prepared window, then each enabled
    // item clicked in a window prepared anew whenever an earlier click changed what the item needs.
    void Walk(const std::string& name) {
        // Works in two passes: the first compares states without clicking, while the window is
        // still as prepared, and the second clicks. Clicking in the first pass would change the
        // flags on which the rules were computed.
        SCOPED_TRACE(name);
        Prepare(name);
        // A failed ASSERT inside Prepare returns from Prepare only, so the failure has to be
        // tested here before the window is used.
        if (HasFatalFailure()) return;
        std::vector<std::vector<int>> paths;
        std::vector<int> path;
        ASSERT_NE(Current()->Menu(), nullptr);
        Leaves(Current()->Menu()->Items(), path, paths);
        ASSERT_FALSE(paths.empty());
        // Read after Prepare, because the rules look at the flags it has set up. The other windows
        // get an empty map, so their visible items are all expected to be enabled.
        const TRule rules = name == "ring" ? RingRules() : name == "line" ? LineRules()
                                                                                   : name == "mtch" ? MtchRules()
                                                                                                    : TRule{};
        std::vector<std::vector<int>> enabled;
        for (const std::vector<int>& p : paths) {
            TMenuItem& item = *ItemAt(*Current()->Menu(), p);
            if (!item.Visible()) continue;  // a recent-file slot without a file
            bool expected = true;
            // Rules are looked up by the item's Name, not its caption, for the item and the titles
            // above it, and one false among them is enough. An item whose own rule is true is
            // still expected disabled under a submenu whose rule is false.
            for (const TMenuItem* i = &item; i && i->ParentItem(); i = i->ParentItem())
                if (const auto rule = rules.find(i->Name()); rule != rules.end()) expected = expected && rule->second;
            EXPECT_EQ(item.Reachable(), expected)
                << name << ": \"" << NameOf(item) << "\" is " << (item.Reachable() ? "enabled" : "disabled");
            // The actual state decides what is clicked, not the expected one, so an item wrongly
            // enabled is reported above and still tried.
            if (item.Reachable()) enabled.push_back(p);
        }
        for (const std::vector<int>& p : enabled) {
            TForm* w = Current();
            // Null when the last click left no current window or switched to another working
            // window. ItemAt is then not called, since the path would belong to a different menu.
            TMenuItem* item = w && WorkingWindow.view() == name ? ItemAt(*w->Menu(), p) : nullptr;
            // Preparing a window anew for each click is avoided: it happens only when the item is
            // gone or has become disabled, for instance after a click that opened another working
            // window.
            if (!item || !item->Reachable()) {
                Prepare(name);
                if (HasFatalFailure()) return;
                w = Current();
                item = ItemAt(*w->Menu(), p);
            }
            ASSERT_NE(item, nullptr);
            const std::string label = NameOf(*item);
            // Still disabled after a fresh preparation, or after the first pass found it enabled:
            // this is a fault of the item, and the walk continues with the next one.
            if (!item->Reachable()) {
                ADD_FAILURE() << name << ": \"" << label << "\" is disabled in the prepared window";
                continue;
            }
            // With LATTICOR_WALK_LOG set in the environment, the item is printed before the click,
            // so the last line names the culprit if a click hangs or ends the program.
            if (std::getenv("LATTICOR_WALK_LOG")) std::fprintf(stderr, "walk %s: %s\n", name.c_str(), label.c_str());
            const TEffect e = ClickAndSee(*w, *item);
            EXPECT_TRUE(e.Fault.empty()) << name << ": \"" << label << "\": " << e.Fault;
            EXPECT_FALSE(e.Seen.empty()) << name << ": \"" << label << "\" does nothing a user sees";
        }
    }
};

TEST_F(MenuWalkTest, MenuWalkOfEveryWorkingWindow) {
    for (const char* name : {"main", "edit", "ring", "line", "kick", "algn", "mtch", "anal"}) Walk(name);
    // The ring once more, analysed with its RF (longitudinal functions, a bunched beam) instead of off axis.
    ringRf_ = true;
    // The rules are computed again from the new state. With BunchedBeam set and valid Twiss
    // functions, the two 2D space charge items must now be disabled and TwissBunchTable follows
    // the bunched branch.
    Walk("ring");
}


// ---- The help pages ------------------------------------------------------------------------------------------------

std::string ReadFile(const std::filesystem::path& p) {
    // Binary mode keeps the line ends as they are in the file; Squeezed deals with them later. A
    // file that cannot be opened gives an empty string, not an error.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs of blanks, tabs and line ends as one blank.
std::string Squeezed(std::string_view text) {
    std::string out;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
        // A blank is dropped at the start and after another blank, and one left at the end is
        // removed below: " a \r\n b " becomes "a b". Texts to be compared must both pass through
        // here.
        if (blank && (out.empty() || out.back() == ' ')) continue;
        out += blank ? ' ' : c;
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The text a reader sees in a page: the tags dropped, the entities replaced, blanks squeezed.
std::string PageText(const std::string& html) {
    std::string text;
    for (std::size_t k = 0; k < html.size(); ++k) {
        if (html[k] == '<') {
            // Leaves k on the closing bracket, and the loop steps past it. A tag that is not
            // closed ends the text.
            k = html.find('>', k);
            if (k == std::string::npos) break;
            // The blank keeps neighbouring cells apart, so a code and the message in the next cell
            // do not run together. It also means that a tag between a quotation mark and its
            // caption puts a blank there, and a search for the quoted caption then fails.
            text += ' ';
        } else text += html[k];
    }
    // "&amp;" is replaced last. Otherwise "&amp;lt;", which a reader sees as "&lt;", would first
    // become "&lt;" and then "<".
    for (const auto& [entity, ch] : std::initializer_list<std::pair<std::string, std::string>>{
             {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&nbsp;", " "}, {"&amp;", "&"}})
        for (std::size_t at = 0; (at = text.find(entity, at)) != std::string::npos; at += ch.size())
            text.replace(at, entity.size(), ch);
    return Squeezed(text);
}

// A menu caption as the menu shows it: each "&" dropped, "&&" kept as one "&".
std::string Shown(const std::string& caption) {
    std::string out;
    for (std::size_t k = 0; k < caption.size(); ++k) {
        // Steps onto the character after the mark and copies that one: "&File" gives "File" and "A
        // && B" gives "A & B". A mark at the very end has nothing after it and is kept.
        if (caption[k] == '&' && k + 1 < caption.size()) ++k;
        out += caption[k];
    }
    return out;
}

// Every menu item of the window (titles and submenus too), separators and recent-file slots left out.
void Captions(TMenuItem& menu, std::vector<TMenuItem*>& out) {
    for (int k = 0; k < menu.Count(); ++k) {
        TMenuItem& item = *menu.Items(k);
        if (item.IsLine()) continue;
        // The recent-file slots are recognised by their addresses in the main window's ROF array,
        // as their captions depend on the files. Hidden items of other kinds are collected too.
        if (Main_Window && std::find(std::begin(Main_Window->ROF), std::end(Main_Window->ROF), &item) !=
                               std::end(Main_Window->ROF))
            continue;
        out.push_back(&item);
        Captions(item, out);
    }
}

// The texts of the sources that send the user to the help (a string literal that says "See HELP" or "See Help"),
// with their escapes for line ends and quotes read as a reader sees them.
std::vector<std::string> MessagesReferringToHelp() {
    // A small scanner over the characters of each source file. Comments and character literals are
    // stepped over so that a quotation mark in them does not open a string. Each literal is judged
    // alone, so of a message written as several adjoining literals only the pieces with the phrase
    // are returned.
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::recursive_directory_iterator(LATTICOR_SOURCE_DIR "/src")) {
        if (e.path().extension() != ".cpp" && e.path().extension() != ".h") continue;
        const std::string code = ReadFile(e.path());
        for (std::size_t k = 0; k < code.size(); ++k) {
            if (code[k] == '/' && k + 1 < code.size() && code[k + 1] == '/') {
                k = code.find('\n', k);
                if (k == std::string::npos) break;
                continue;
            }
            if (code[k] == '\'' && k + 2 < code.size()) {  // a character literal
                // Moves k to the closing quote: two steps for 'a', three for an escape such as
                // '\n'. The loop then steps past it.
                k += code[k + 1] == '\\' ? 3 : 2;
                continue;
            }
            if (code[k] != '"') continue;
            std::string text;
            // Stops with k on the closing quotation mark, so the outer loop goes on after it and
            // does not take it for the start of another string.
            for (++k; k < code.size() && code[k] != '"'; ++k) {
                if (code[k] != '\\' || k + 1 >= code.size()) {
                    text += code[k];
                    continue;
                }
                const char next = code[++k];
                // An escaped line end or tab becomes a blank, and another escaped character stands
                // for itself, so \" gives a plain quotation mark. The two blanks from "\r\n" are
                // merged by Squeezed.
                text += next == 'r' || next == 'n' || next == 't' ? ' ' : next;
            }
            if (text.find("See HELP") != std::string::npos || text.find("See Help") != std::string::npos ||
                text.find("see HELP") != std::string::npos)
                found.push_back(Squeezed(text));
        }
    }
    return found;
}

// Reads the pages of the help folder once, keyed by file name, and does not look into subfolders.
// Html gives the raw page for links and anchors, Text the readable form for searching quoted
// words.
class HelpPages {
public:
    HelpPages() : dir_(HelpDirectory()) {
        for (const auto& e : std::filesystem::directory_iterator(dir_))
            if (e.path().extension() == ".html") html_[e.path().filename().string()] = ReadFile(e.path());
    }
    bool Has(const std::string& page) const { return html_.count(page) != 0; }
    // Converts the page on each call, so callers keep the result when they search it repeatedly.
    // An unknown page gives an empty text, in which the searches of the tests then fail.
    std::string Text(const std::string& page) const { return Has(page) ? PageText(html_.at(page)) : ""; }
    const std::map<std::string, std::string>& Html() const { return html_; }
    std::string Dir() const { return dir_; }

private:
    std::string dir_;
    std::map<std::string, std::string> html_;
};

// The page of each working window, in the order of the menu walk.
const std::vector<std::pair<std::string, std::string>> WindowPages{
    {"main", "main.html"}, {"edit", "edit.html"},     {"ring", "ring.html"},     {"line", "line.html"},
    {"kick", "kick.html"}, {"algn", "misalign.html"}, {"mtch", "matching.html"}, {"anal", "analytic.html"}};

TEST_F(MenuWalkTest, HelpCoversEveryMenuCaptionAndHelpMessageAndItsLinksResolve) {
    const HelpPages pages;
    ASSERT_FALSE(pages.Dir().empty());
    ASSERT_TRUE(pages.Has("index.html"));
    // Each caption of each working window's menu, quoted on the window's page.
    for (const auto& [name, page] : WindowPages) {
        SCOPED_TRACE(name);
        Prepare(name);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(pages.Has(page)) << page;
        const std::string text = pages.Text(page);
        std::vector<TMenuItem*> items;
        Captions(Current()->Menu()->Items(), items);
        // Guards the loop below, which would pass without checking anything if the menu came back
        // empty.
        ASSERT_GT(items.size(), 5u);
        // The caption is searched with its quotation marks, so a short caption is not found by
        // accident inside a longer one.
        for (TMenuItem* item : items)
            EXPECT_NE(text.find("\"" + Squeezed(Shown(item->Caption())) + "\""), std::string::npos)
                << page << " does not quote \"" << Shown(item->Caption()) << "\" (" << NameOf(*item) << ")";
    }
    // Each message that sends the user to the help, quoted on the page of messages.
    const std::string messages = pages.Text("messages.html");
    const std::vector<std::string> referring = MessagesReferringToHelp();
    // A lower bound that shows the scanner still finds messages. With an empty list the loop below
    // would pass without a check.
    EXPECT_GE(referring.size(), 5u);
    for (const std::string& m : referring)
        EXPECT_NE(messages.find(m), std::string::npos) << "messages.html does not hold \"" << m << "\"";
    // Each status code that has a message of its own, in a row of its own beside its quoted message; the
    // system's reasons for its error numbers are the system's texts, which the page names as such.
    const std::string unknown = ErrorCodeText(0);
    EXPECT_NE(messages.find(Squeezed(ErrorCodeText(ENOENT))), std::string::npos) << "a system's reason";
    for (int code = -10; code <= 2000; ++code) {
        const std::string m = ErrorCodeText(code);
        // Skipped are codes with the same text as code 0, and codes below StatusNotRegularFile
        // whose text is just what FileStatusText gives.
        if (m == unknown || (code < StatusNotRegularFile && m == FileStatusText(code))) continue;
        // The blank in front of the number makes the match exact: a row for 112 does not satisfy
        // the search for 12. The quoted message must follow its number directly, as neighbouring
        // table cells do after PageText.
        EXPECT_NE(messages.find(" " + std::to_string(code) + " \"" + Squeezed(m) + "\""), std::string::npos)
            << "messages.html has no row of status " << code << " \"" << m << "\"";
    }
    // Each link leads to a page of the folder and, with an anchor, to a place that page names; every page is
    // reached from another.
    const std::regex href(R"re(href="([^"]*)")re"), id(R"re(\bid="([^"]*)")re");
    std::map<std::string, std::set<std::string>> ids;
    // The anchors of the whole folder are gathered before any link is checked, because a link may
    // point to a page that comes later in the map.
    for (const auto& [page, html] : pages.Html())
        for (std::sregex_iterator m(html.begin(), html.end(), id), end; m != end; ++m) ids[page].insert((*m)[1]);
    std::set<std::string> linked;
    for (const auto& [page, html] : pages.Html()) {
        for (std::sregex_iterator m(html.begin(), html.end(), href), end; m != end; ++m) {
            const std::string link = (*m)[1];
            const std::size_t hash = link.find('#');
            // For "ring.html#top" the file is "ring.html" and the anchor "top". For "#top" the
            // file is the page itself. Without a "#" the substr call takes the whole link and the
            // anchor stays empty.
            const std::string file = hash == 0 ? page : link.substr(0, hash);
            const std::string anchor = hash == std::string::npos ? "" : link.substr(hash + 1);
            // A colon marks a link with a scheme such as "https:", and the help must stay within
            // its folder.
            ASSERT_TRUE(file.find(':') == std::string::npos) << page << ": \"" << link << "\" leaves the help";
            // A link may also lead to a file that is not a page, such as a style sheet, so the
            // folder is asked when the page map does not know the name.
            EXPECT_TRUE(pages.Has(file) || std::filesystem::is_regular_file(pages.Dir() + "/" + file))
                << page << ": \"" << link << "\" leads nowhere";
            if (!anchor.empty()) {
                EXPECT_TRUE(ids[file].count(anchor)) << page << ": no place \"" << link << "\"";
            }
            // A link from a page to itself does not count as a way to reach it.
            if (file != page) linked.insert(file);
        }
    }
    // One link from some other page is enough; that a chain of links leads there from the index is
    // not checked. The index itself is exempt as the entrance.
    for (const auto& [page, html] : pages.Html())
        if (page != "index.html") {
            EXPECT_TRUE(linked.count(page)) << page << " is reached from no page";
        }
}

// The faults of a bar's letters: two titles with one letter, a title that Alt and its letter do not open, and
// two items of one menu with one underlined letter.
void MenuLetterFaults(TForm& form, std::vector<std::string>& faults) {
    // The form must have a menu and be able to take key presses, as the letters are tried by
    // sending Alt and the key to it. Faults are collected, not raised, so that one run shows them
    // together.
    TMenuItem& bar = form.Menu()->Items();
    std::map<char, std::string> titles;
    for (int k = 0; k < bar.Count(); ++k) {
        TMenuItem& title = *bar.Items(k);
        if (title.IsLine() || !title.Visible()) continue;
        const char letter = title.AccelKey();
        if (letter == 0) {
            faults.push_back("\"" + title.Caption() + "\" has no letter");
            continue;
        }
        if (titles.count(letter))
            faults.push_back("\"" + title.Caption() + "\" and \"" + titles[letter] + "\" share " + letter);
        // Stored even when the letter was already taken, so a third title with that letter is
        // reported against the second.
        titles[letter] = title.Caption();
        // A disabled title or one without items has no menu to open, so its letter is checked for
        // clashes but not pressed.
        if (title.Reachable() && title.Count() > 0) {
            PressKey(form, WORD(letter), ssAlt);
            if (OpenMenu() != &title)
                faults.push_back(std::string("Alt+") + letter + " does not open \"" + title.Caption() + "\"");
            // Closes the menu again, so that the next title is tried from a bar with nothing open.
            PressKey(form, VK_ESCAPE);
        }
        // A list of menus still to be checked takes the place of recursion. The map of letters is
        // new for each menu, so the same letter may occur in a title's menu and again in its
        // submenu.
        std::vector<TMenuItem*> menus{&title};
        while (!menus.empty()) {
            TMenuItem* m = menus.back();
            menus.pop_back();
            std::map<char, std::string> items;
            for (int j = 0; j < m->Count(); ++j) {
                TMenuItem& item = *m->Items(j);
                if (item.Count() > 0) menus.push_back(&item);
                const char l = item.AccelKey();
                // Unlike a title, an item without a letter is no fault. Submenus have been put on
                // the list before this test, so they are checked even if their own entry has no
                // letter.
                if (item.IsLine() || !item.Visible() || l == 0) continue;
                if (items.count(l))
                    faults.push_back("in \"" + m->Caption() + "\", \"" + item.Caption() + "\" and \"" + items[l] +
                                     "\" share " + l);
                items[l] = item.Caption();
            }
        }
    }
}

TEST_F(MenuWalkTest, EveryMenuOfEveryWindowOpensByALetterOfItsOwn) {
    std::vector<std::pair<std::string, TForm*>> windows;
    for (const char* name : {"main", "edit", "ring", "line", "kick", "algn", "mtch", "anal"}) {
        SCOPED_TRACE(name);
        Prepare(name);
        if (HasFatalFailure()) return;
        std::vector<std::string> faults;
        MenuLetterFaults(*Current(), faults);
        for (const std::string& f : faults) ADD_FAILURE() << name << ": " << f;
    }
    Prepare("main");
    if (HasFatalFailure()) return;
    // An existing notebook window is used again; a new one is made only when there is none, with
    // the prepared main window as its argument.
    TForm* notebook = NotebookWnd ? NotebookWnd : NewForm<TNotebookWnd>(Current());
    notebook->Show();
    ProcessEvents();
    for (TForm* f : {static_cast<TForm*>(Main_Form), notebook}) {
        if (!f->Menu()) continue;
        // Key presses are sent to the form below, so it is shown first if it is hidden.
        if (!f->Visible()) f->Show();
        ProcessEvents();
        std::vector<std::string> faults;
        MenuLetterFaults(*f, faults);
        for (const std::string& x : faults) ADD_FAILURE() << "\"" << f->Caption() << "\": " << x;
    }
    notebook->Close();
}

TEST_F(MenuWalkTest, F1InEveryWorkingWindowOpensTheHelpOnItsPageAndTheMenuOnTheContents) {
    const HelpPages pages;
    for (const auto& [name, page] : WindowPages) {
        SCOPED_TRACE(name);
        Prepare(name);
        if (HasFatalFailure()) return;
        TForm* w = Current();
        // A help window left from the previous round is moved to another page and closed. The page
        // and the visibility checked below must then come from the key press.
        if (THelpWindow* h = HelpWindowInstance()) {
            h->FollowLink("start.html");
            h->Close();
        }
        ProcessEvents();
        PressKey(*w, VK_F1);
        ProcessEvents();
        THelpWindow* help = HelpWindowInstance();
        ASSERT_NE(help, nullptr);
        EXPECT_TRUE(help->Visible());
        EXPECT_EQ(help->Page(), page);
        // The title names the page: "Latticor Help - Ring window".
        EXPECT_EQ(help->Caption(), "Latticor Help - " + help->PageTitle());
        EXPECT_EQ(WorkingWindow.view(), name);  // the working window stays
        EXPECT_TRUE(w->Visible());
        EXPECT_TRUE(session_->Messages().empty());
        // The Help menu's "Contents" opens the contents, and F1 again the window's page.
        std::vector<TMenuItem*> items;
        Captions(w->Menu()->Items(), items);
        // The title above is compared as well, since the caption alone could also occur in another
        // menu.
        const auto contents = std::find_if(items.begin(), items.end(), [](TMenuItem* i) {
            return i->Caption() == "Contents" && i->ParentItem() && i->ParentItem()->Caption() == "Help";
        });
        ASSERT_NE(contents, items.end());
        EXPECT_TRUE(ClickMenu(**contents));
        EXPECT_EQ(help->Page(), "index.html");
        EXPECT_EQ(help->Caption(), "Latticor Help - Contents");
        // Pressed in the working window while the help shows its contents, which proves that F1
        // turns an open help window to the page too.
        PressKey(*w, VK_F1);
        EXPECT_EQ(help->Page(), page);
    }
    // The rounds find the same help window again through HelpWindowInstance, even after Close. It
    // is freed here so that it does not outlast the test.
    FreeHelpWindow();
}

// The quantities the data sheet's column heads show, each with the units it is shown in, for every table, as the
// sheet paints them (quantity on the first header line, unit on the second).
std::map<std::string, std::set<std::string>> SheetHeadUnits() {
    // The heads are read from what is painted, not from a list: PaintColumnHeaders draws on a
    // bitmap, and the canvas logs each text with its rectangle. A text at the top left corner of a
    // column's first cell is the quantity, one at the corner of its second cell the unit.
    LayoutCells(1);
    TBitmap picture(2000, 400);
    TCanvas& canvas = picture.Canvas();
    std::map<std::string, std::set<std::string>> units;
    // TableId is the program's global choice of table and is changed by the loop, so it is kept
    // and put back at the end.
    const int kept = TableId;
    for (int id = 1; id <= 34; ++id) {
        TableId = id;
        // Paints the header once for each scroll position, so that columns outside the first view
        // are met as well. Seeing a column repeatedly does no harm, as the units are kept in sets.
        for (int offset = 0; offset < ColumnCount; ++offset) {
            // Cleared before each painting, or heads from the previous offset would be read at the
            // same places.
            canvas.ClearTextLog();
            PaintColumnHeaders(canvas, 1, offset);
            std::map<int, std::string> quantity, unit;
            for (const TTextLogEntry& e : canvas.TextLog())
                for (int c = 4; c <= SheetColumns; ++c) {
                    if (e.Rect.Left == CellRects[c][1].Left && e.Rect.Top == CellRects[c][1].Top) quantity[c] = e.Text;
                    if (e.Rect.Left == CellRects[c][2].Left && e.Rect.Top == CellRects[c][2].Top) unit[c] = e.Text;
                }
            // A quantity painted without a unit is entered with an empty one. A page that gives a
            // unit in brackets for such a head then fails, unless another table shows that unit.
            for (const auto& [c, q] : quantity) units[q].insert(unit[c]);
        }
    }
    TableId = kept;
    return units;
}

TEST_F(MenuWalkTest, TheHelpGivesEachColumnHeadItQuotesInTheUnitTheSheetShows) {
    Prepare("ring");
    if (HasFatalFailure()) return;
    const std::map<std::string, std::set<std::string>> units = SheetHeadUnits();
    // Two known heads prove that the painting was read properly before the pages are judged by it.
    // The comparison with a set of one also demands that no table shows them in another unit.
    ASSERT_EQ(units.at("Kick-x"), std::set<std::string>{"[rad]"});
    ASSERT_EQ(units.at("Beta-x"), std::set<std::string>{"[m]"});
    const HelpPages pages;
    // Every column head quoted with a unit ("Kick-x" [rad]) is given the unit the sheet shows it in.
    const std::regex quoted(R"re("([^"]+)" (\[[^\]]*\]))re");
    std::map<std::string, std::set<std::string>> quotedOn;
    for (const auto& [page, html] : pages.Html()) {
        const std::string text = pages.Text(page);
        for (std::sregex_iterator m(text.begin(), text.end(), quoted), end; m != end; ++m) {
            const auto head = units.find((*m)[1]);
            // Quoted words before a bracket that are not a column head are no concern of this
            // test.
            if (head == units.end()) continue;
            // Recorded even when the unit is wrong, so that a wrong unit is reported once here and
            // not again below as a missing head.
            quotedOn[page].insert(head->first);
            EXPECT_TRUE(head->second.count((*m)[2])) << page << " gives \"" << head->first << "\" in " << (*m)[2];
        }
    }
    // The pages that tell the units of the kicks quote the heads of the kick tables.
    const std::vector<std::pair<std::string, std::vector<std::string>>> kickPages{
        {"kick.html", {"Kick-x", "Kick-z", "Quad-kick-x", "Quad-kick-z"}}, {"main.html", {"Kick-x", "Kick-z"}}};
    // The loop above passes over a page that quotes no head at all. This check makes sure that
    // these pages do quote theirs; a page with no entry gets an empty set and fails.
    for (const auto& [page, heads] : kickPages)
        for (const std::string& head : heads) EXPECT_TRUE(quotedOn[page].count(head)) << page << " " << head;
}

}  // namespace
}  // namespace latticor::testing
