// The openings of every form of the walk, and the form classes of the sources that it must meet.
#include "EveryFormWalk.h"

#include <cxxabi.h>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "support/FormLayout.h"
#include "aidsui/AidCostM.h"
#include "aidsui/AidEddy.h"
#include "aidsui/AidMMEmm.h"
#include "aidsui/AidRFCav.h"
#include "aidsui/AidRFQpd.h"
#include "aidsui/Aid_Coil.h"
#include "aidsui/Aid_Vacu.h"
#include "aidsui/Aid__SRI.h"
#include "aidsui/Aux_Eddy.h"
#include "aidsui/EddyRamp.h"
#include "aidsui/Highland.h"
#include "aidsui/Plt_Eddy.h"
#include "analysis/CalcOptionDlgs.h"
#include "analysis/DlgClos2.h"
#include "analysis/DlgClose.h"
#include "analysis/DlgDisCO.h"
#include "analysis/DlgDisTr.h"
#include "analysis/DlgOffA2.h"
#include "analysis/DlgOffAx.h"
#include "analysis/DlgSgMat.h"
#include "analysis/DlgSynPh.h"
#include "analysis/DlgTrMat.h"
#include "analysis/Dlg_Coup.h"
#include "analysis/Dlg_Geom.h"
#include "analysis/InptEnvl.h"
#include "analysis/InptLine.h"
#include "analysis/InptRng1.h"
#include "analysis/Inpt_Bmp.h"
#include "analysis/Pt_PtTrM.h"
#include "analysis/SpChDlgs.h"
#include "analysis/SpaceCharge.h"
#include "analysis/Stab_Msg.h"
#include "analysis/Wnd_Line.h"
#include "analysis/Wnd_Ring.h"
#include "beamui/AidRelat.h"
#include "beamui/ConfirmI.h"
#include "beamui/Dlg__KEM.h"
#include "beamui/Ion_Defn.h"
#include "beamui/OtherDat.h"
#include "beamui/Particle.h"
#include "core/KickMemoryKind.h"
#include "core/LatticeFile.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "core/WindowRegistry.h"
#include "datasheet/CellTexts.h"
#include "datasheet/SheetGeometry.h"
#include "editor/Aux_Cavi.h"
#include "editor/Aux_EBen.h"
#include "editor/Aux_Heli.h"
#include "editor/Aux_Matr.h"
#include "editor/Aux_Scat.h"
#include "editor/Aux_Wigg.h"
#include "editor/Aux__RFQ.h"
#include "editor/Div_Unit.h"
#include "editor/Div__All.h"
#include "editor/DlgElem1.h"
#include "editor/DlgElem2.h"
#include "editor/DlgUndoD.h"
#include "editor/Dlg_DivL.h"
#include "editor/InptData.h"
#include "editor/Mag_HGap.h"
#include "editor/PostEdit.h"
#include "editor/Vac_Cham.h"
#include "editor/Vac_Form.h"
#include "editor/Wnd_Edit.h"
#include "errorsui/Dlg_COCO.h"
#include "errorsui/Dlg_EditPUCR.h"
#include "errorsui/Dlg_Kick.h"
#include "errorsui/Dlg_Sta3.h"
#include "errorsui/Dlg_Stat.h"
#include "errorsui/Inpt_MCO.h"
#include "errorsui/KickErrorDlgs.h"
#include "errorsui/Plt_Stat.h"
#include "errorsui/Wnd_Algn.h"
#include "errorsui/Wnd_Kick.h"
#include "exchangeui/LoadMadX.h"
#include "exchangeui/LoadTr3D.h"
#include "exchangeui/WritData.h"
#include "exchangeui/WritMAD8.h"
#include "exchangeui/WritTr3D.h"
#include "frame/DataPrnt.h"
#include "frame/Dlg_GoTo.h"
#include "frame/Inventor.h"
#include "frame/Notebook.h"
#include "frame/Pg_Setup.h"
#include "frame/RefQuarn.h"
#include "frame/UserTitl.h"
#include "frame/Wnd_Main.h"
#include "graphs/DlgTScal.h"
#include "graphs/GeomDialogs.h"
#include "graphs/GraphDialogs.h"
#include "graphs/Inpt_Bm1.h"
#include "graphs/PltCOrbt.h"
#include "graphs/PltEnve1.h"
#include "graphs/PltEnve2.h"
#include "graphs/PltTrck1.h"
#include "graphs/PltTrck2.h"
#include "graphs/PltTwis1.h"
#include "graphs/PltTwis2.h"
#include "graphs/Plt_Coup.h"
#include "graphs/Plt_Disp.h"
#include "graphs/Plt_Geom.h"
#include "graphs/Plt_Tune.h"
#include "graphs/Plt_WVec.h"
#include "matching/Dlg_Lnk1.h"
#include "matching/FitGeom1.h"
#include "matching/FitGeom2.h"
#include "matching/Fit_Cou.h"
#include "matching/Fit_Cou3.h"
#include "matching/Fit_Cou5.h"
#include "matching/Fit_Dsp.h"
#include "matching/Fit_Sext.h"
#include "matching/Fit_Tune.h"
#include "matchingui/Dlg_BCon.h"
#include "matchingui/Dlg_Link.h"
#include "matchingui/Dlg_Step.h"
#include "matchingui/Plt_NMin.h"
#include "matchingui/Wnd_Anal.h"
#include "matchingui/Wnd_Mtch.h"
#include "platform/Canvas.h"
#include "platform/Controls.h"
#include "platform/Grids.h"
#include "platform/HelpWindow.h"
#include "platform/MessageBox.h"
#include "platform/TestingForms.h"
#include "shell/SplashWd.h"
#include "tracking/SeparatrixSearch.h"
#include "trackingui/DlgBmlet.h"
#include "trackingui/DlgCoord.h"
#include "trackingui/DlgTrack.h"
#include "trackingui/DlgTrck2.h"
#include "trackingui/Dlg_Beam.h"
#include "trackingui/Dlg_Ext2.h"
#include "trackingui/Dlg_Extr.h"
#include "trackingui/Dlg_NofT.h"
#include "trackingui/Dlg_Pnts.h"
#include "trackingui/Dlg_Ramp.h"
#include "trackingui/Dlg_Rmp2.h"
#include "trackingui/Dlg_Segm.h"
#include "trackingui/Dlg_SpC3.h"
#include "trackingui/Dlg__EES.h"
#include "trackingui/Dlg__MTI.h"
#include "trackingui/Dlg_sptx.h"
#include "trackingui/Fit_Elli.h"
#include "trackingui/Fit_SigM.h"
#include "trackingui/Inpt_Map.h"
#include "trackingui/PltDist1.h"
#include "trackingui/Plt_Maps.h"

namespace latticor::testing {

namespace fs = std::filesystem;

// The class name of a form, without its namespace.
std::string ClassOf(const TForm& f) {
    // Through the reference, typeid gives the class the form was made as, not TForm, because TForm
    // has virtual functions. Its name() is the compiler's mangled form under this ABI, so it must
    // be demangled before it can be compared with a class name read from the sources.
    int status = 0;
    // __cxa_demangle, given no buffer, allocates the result with malloc, so the pointer must
    // release it with std::free and not with delete. On failure it returns null and sets a nonzero
    // status; the unique_ptr then frees nothing.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(f).name(), nullptr, nullptr, &status),
                                                std::free);
    // The status is tested before the pointer is used, as a std::string cannot be built from null.
    // If demangling fails, the raw mangled name stands in, so the caller still gets some text.
    std::string s = status == 0 ? name.get() : typeid(f).name();
    // The search runs from the right, so nested namespaces are all dropped at once:
    // "latticor::TMinWnd" has its last "::" at 8, and the text from 10 on is "TMinWnd". A name
    // without "::" comes back whole.
    const auto colon = s.rfind("::");
    return colon == std::string::npos ? s : s.substr(colon + 2);
}

// Every form class of the program and the class it derives from, read from the sources once a run: every walk
// asks for them.
const std::map<std::string, std::string>& FormClassesInSources() {
    // The lambda runs when the function is first called, and its result stays for the rest of the
    // process, so the reference returned below remains valid. Sources that change during a run are
    // not read again.
    static const std::map<std::string, std::string> forms = [] {
        // Holds each class found with its direct base, whether a form or not; the second pass
        // below sorts out the forms. It has to be complete before that pass, since a class may be
        // read before the class it derives from.
        std::map<std::string, std::string> base;
        // The first group is the class and the second its base. Both must begin with T, and the
        // base must be the first one listed, public and written without a namespace. Since \s also
        // matches line ends, a declaration broken over lines is still found.
        const std::regex decl(R"(class\s+(T\w+)\s*(?:final\s*)?:\s*public\s+(T\w+))");
        // LATTICOR_SOURCE_DIR must be a string literal set by the build, as it is joined to "/src"
        // at compile time. The iterator goes into the subdirectories and throws if the directory
        // does not exist.
        for (const auto& entry : fs::recursive_directory_iterator(LATTICOR_SOURCE_DIR "/src")) {
            // The .cpp files are read as well as the headers, so a form declared inside a source
            // file also counts.
            if (entry.path().extension() != ".h" && entry.path().extension() != ".cpp") continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            // The file is held as one string, not line by line, so that a match can cross line
            // ends. The match results keep iterators into this string, so it must outlive their
            // use in the loop below.
            const std::string s = text.str();
            // The expression is tried at each "class" only, over the next few lines: the library's expressions are
            // slow over whole files where the tests are built unoptimised.
            std::smatch m;
            // match_continuous makes the match start exactly at the word found, so "class TFoo;"
            // or "enum class TKind : int" fails at once instead of sending the search further on.
            // std::min keeps the 400-character window inside the text near its end. A base name
            // that lies beyond the window is missed. Where one class name is declared twice, the
            // declaration read last stays in the map.
            for (std::size_t at = s.find("class"); at != std::string::npos; at = s.find("class", at + 1))
                if (std::regex_search(s.begin() + at, s.begin() + std::min(s.size(), at + 400), m, decl,
                                      std::regex_constants::match_continuous))
                    base[m[1]] = m[2];
        }
        // Maps each form to its direct parent, not to TForm, so a caller can see which forms serve
        // as a base for others.
        std::map<std::string, std::string> forms;
        for (const auto& [cls, parent] : base) {
            // Climbs from parent to parent until it reaches TForm or a class whose own declaration
            // was not found. With TA from TB and TB from TForm, p goes from "TB" to "TForm", and
            // the map gets TA with "TB" as its parent.
            std::string p = parent;
            while (p != "TForm" && base.count(p)) p = base.at(p);
            // A chain that ends anywhere else belongs to a control or another class, which is left
            // out. The test must read p, the end of the climb, while the value stored is the
            // direct parent.
            if (p == "TForm") forms[cls] = parent;
        }
        return forms;
    }();
    return forms;
}

// The controls of a form in tab order: each control, then the controls inside it.
void InTabOrder(TWinControl& w, std::vector<TControl*>& out) {
    // The order is that of the parent's own list of controls, so the result is the tab order as
    // far as that list follows it. The controls are appended to out, which is not cleared first; a
    // caller that wants one form alone must pass an empty vector.
    for (int k = 0; k < w.ControlCount(); ++k) {
        TControl* c = w.Controls(k);
        // A control goes in before its children, and goes in even if it cannot hold the focus,
        // such as a label. A panel with two edits, followed by a button, gives panel, edit, edit,
        // button. The pointers are not owned and last as long as their controls do.
        out.push_back(c);
        // The cast gives null for a control that is not a TWinControl; such a control cannot hold
        // others, so the recursion ends there.
        if (auto* inner = dynamic_cast<TWinControl*>(c)) InTabOrder(*inner, out);
    }
}

// Tells whether the user can reach the control with the Tab key: it must be a windowed control,
// able to take the focus at this moment, and a tab stop. The answer can change as a dialog enables
// or hides its controls, so it should be asked for when needed and not stored.
bool Usable(TControl& c) {
    auto* wc = dynamic_cast<TWinControl*>(&c);
    // The null test has to come first: a control without a window fails the cast, and the calls
    // after it would go through a null pointer.
    return wc && wc->CanFocus() && wc->TabStop();
}

// A control that takes the user's typing.
bool TakesTyping(TControl& c) {
    // Each cast that succeeds settles the answer. A read-only edit returns false here and is not
    // tried as any of the later kinds.
    if (auto* e = dynamic_cast<TEdit*>(&c)) return !e->ReadOnly();
    if (auto* r = dynamic_cast<TRichEdit*>(&c)) return !r->ReadOnly();
    // A combo box takes typing here in the csDropDown style alone, where its text can be edited;
    // in a pure list style the user can choose but not type.
    if (auto* b = dynamic_cast<TComboBox*>(&c)) return b->Style() == csDropDown;
    // Buttons, check boxes, grids and other kinds that none of the casts match count as taking no
    // typing.
    return false;
}

namespace {

// Gives null when the window is of another class, and the openings use the result without a test,
// so it belongs in rows marked "edit" alone.
TEdit_Window* EditWindow(TForm& w) { return dynamic_cast<TEdit_Window*>(&w); }
// A cast to a reference cannot give null: a window of the wrong class throws std::bad_cast. The
// rows marked "kick" and "algn" use it to reach the display code saved in their window.
TErrorMemoryWindow& Errors(TForm& w) { return dynamic_cast<TErrorMemoryWindow&>(w); }

}  // namespace

// Every dialog of the program, through its opening routine, and the modeless windows.
std::vector<TOpening> Openings() {
    // These variables are the arguments shared by the dialogs. They are static so that the
    // openings, which run after this function has returned, can use them without capturing them. A
    // value that one opening leaves in them is what the next one starts from, so the order of the
    // openings can affect what a dialog shows.
    static int r = 0, n = 0, i = 0;
    static double x = 0, y = 0, z = 0, u = 0, v = 0;
    static bool b1 = false, b2 = false, b3 = false, b4 = false, b5 = false;
    static char c1 = 'R', c2 = 'R', c3 = 'R', c4 = 'R';
    // For windows that are not modal: Show returns at once, so the pending events are processed
    // here to let the window appear before the opening returns. The openings capture this lambda
    // by copy, because the local variable is gone by the time they run.
    auto show = [](TForm* f) {
        f->Show();
        ProcessEvents();
    };
    // In each row the text names the window that the opening must be given as w, and the function
    // opens one dialog or window on it. Some rows cast w to the class of that window, so a row
    // moved under another name can throw or go through a null pointer.
    return {
        // The main window.
        {"main", [](TForm& w) { ExecUsrTitle(&w, r); }},
        {"main", [](TForm& w) { ExecKEMDlg(&w, r); }},
        {"main", [](TForm& w) { ExecChromFormDlg(&w, r); }},
        {"main", [](TForm& w) { ExecFringeDlg(&w, r); }},
        {"main", [](TForm& w) { ExecGeomDlg(&w, r); }},
        {"main", [](TForm& w) { ExecSynPhaseDlg(&w, 3, r); }},
        {"main", [](TForm& w) { ExecGeomFit1Dlg(&w, r); }},
        {"main", [](TForm& w) { ExecGeomFit2Dlg(&w, r); }},
        {"main", [](TForm& w) { ExecMgntCostWnd(&w); }},
        {"main", [](TForm& w) { ExecCoilDsgnDlg(&w); }},
        {"main", [](TForm& w) { ExecVacuumDsgnDlg(&w); }},
        {"main", [](TForm& w) { ExecEddyCurrentDlg(&w); }},
        {"main", [](TForm& w) { ExecECSummary_Dlg(&w); }},
        // The eddy-current data of a bend and a quadrupole, which their sets name.
        {"main",
         [](TForm& w) {
             // The name must be set before the dialog opens, and from the same unit, 5, that is
             // passed to the dialog; the two numbers have to be changed together.
             AuxEddySets[1].Name = UnitName[5].view();
             ExecEddyInputD_Dlg(&w, 5, n, r);
         }},
        {"main",
         [](TForm& w) {
             // Uses set 2 with unit 1, so it leaves alone the name that the opening above put in
             // set 1.
             AuxEddySets[2].Name = UnitName[1].view();
             ExecEddyInputQ_Dlg(&w, 1, n, r);
         }},
        {"main", [](TForm& w) { ExecEddyRamp_Dlg(&w, r, x, y, z, u, b1); }},
        {"main", [](TForm& w) { ExecEddyReset_Dlg(&w, x, y, b1, b2, 1); }},
        {"main", [](TForm& w) { ExecCavityPerf(&w); }},
        {"main", [](TForm& w) { ExecRFQPerf(&w); }},
        {"main", [](TForm& w) { ExecEmBlowUpDlg(&w); }},
        {"main", [](TForm& w) { ExecHighland_Dlg(&w, r, x); }},
        {"main", [](TForm& w) { ExecRelativisticDlg(&w, r); }},
        {"main", [](TForm& w) { ExecOtherDataDlg(&w); }},
        {"main", [](TForm& w) { ExecParticleDlg(&w, r); }},
        {"main", [](TForm& w) { MakeForm<TIonDefn>(&w)->ShowModal(); }},
        {"main", [](TForm& w) { ConfirmBeamIon(&w, r); }},
        {"main", [](TForm& w) { ExecLoadMADXDlg(&w, r, n); }},
        {"main", [](TForm& w) { ExecTrace3DDlg(&w, r); }},
        {"main", [](TForm& w) { ExecMADXDlg(&w, r); }},
        {"main", [](TForm& w) { ExecTrace3D_Dlg(&w, r); }},
        {"main", [](TForm& w) { ExecWriteData_Dlg(&w, r); }},
        {"main", [](TForm& w) { ExecDataPrintDlg(&w); }},
        {"main", [](TForm& w) { ExecPageSetUpDlg(&w); }},
        {"main", [](TForm& w) { ExecLineDialog(&w, r, n); }},
        {"main", [](TForm& w) { ExecInventoryWnd(&w); }},
        {"main", [](TForm& w) { ExecReferenceQN(&w); }},
        {"main", [](TForm&) { ShowHelpContents(); }},
        {"main", [](TForm& w) { dynamic_cast<TQuarn_Window&>(w).ExecAboutQN(); }},
        {"main", [](TForm& w) { dynamic_cast<TQuarn_Window&>(w).FindAndCount(); }},
        {"main", [](TForm& w) { Click(*dynamic_cast<TQuarn_Window&>(w).DebugWtch); }},
        {"main", [](TForm& w) { ExecShowDlg(&w); }},
        {"main", [](TForm& w) { ExecColoursDlg(&w); }},
        {"main", [](TForm& w) { ExecGrphPrntDlg(&w); }},
        {"main", [](TForm& w) { ExecWriteGrphDlg(&w, n); }},
        {"main", [](TForm& w) { ExecLatRangeDlg(&w, n, i); }},
        {"main", [](TForm& w) { ExecClippingDlg(&w, n, i); }},
        {"main", [](TForm& w) { ExecInptBeamDlg1(&w, b1, r); }},
        {"main", [](TForm& w) { ExecZoomDlg(&w, b1, x, y, z, n, i, r); }},
        {"main",
         [](TForm& w) {
             // The dialog is given nine pointers, each to one element of this array. The array is
             // static, so the widths begin at zero and keep whatever is stored through the
             // pointers for the next time this opening runs.
             static std::array<double, 9> widths{};
             std::array<double*, 9> p{};
             for (std::size_t k = 0; k < p.size(); ++k) p[k] = &widths[k];
             ExecWidth_Dlg(&w, p);
         }},
        {"main",
         [](TForm& w) {
             // These are locals, unlike the shared variables passed beside them, so each run of
             // this opening starts from the same numbers whatever an earlier dialog left behind.
             int a = 1, g = 1, h = 5, vi = 5, wall = 1, point = 2;
             ExecScalesDlg(&w, true, 2, x, y, z, u, n, a, g, h, vi, wall, point);
         }},
        {"main",
         [](TForm& w) {
             // Fresh at each run, as for the scales dialog above, while the limits x to v come
             // from the shared variables.
             int a = 1, g = 1, h = 5, vi = 5;
             ExecTuneScaleDlg(&w, 1, x, y, z, u, v, n, a, g, h, vi);
         }},
        {"main", [show](TForm& w) { show(NotebookWnd ? NotebookWnd : NewForm<TNotebookWnd>(&w)); }},
        // The splash of the walk goes with the main window, as nothing else frees it.
        {"main", [show](TForm& w) { show(NewForm<TSplash_Window>(&w)); }},
        {"main", [show](TForm& w) { show(NewForm<TGeomWnd>(&w)); }},
        {"main", [show](TForm& w) { show(NewForm<TTuneWindow>(&w)); }},
        {"main",
         [](TForm& w) {
             // The set is named again here, although an earlier opening does the same, so that
             // this one does not depend on the other having run. The events are processed by hand
             // because ShowEddyWindow takes the place of the show helper.
             AuxEddySets[1].Name = UnitName[5].view();
             ShowEddyWindow(&w, 5, 1);
             ProcessEvents();
         }},

        // The editor.
        {"edit", [](TForm& w) { ExecAuxCavDlg(&w, r); }},
        {"edit", [](TForm& w) { ExecElecBendDlg(&w, r); }},
        {"edit", [](TForm& w) { ExecHelicalBDlg(&w, r); }},
        {"edit", [](TForm& w) { ExecHelicalQDlg(&w, r); }},
        {"edit", [](TForm& w) { ExecAuxMatrDlg(&w, r); }},
        {"edit", [](TForm& w) { ExecAuxScatDlg(&w, r); }},
        {"edit", [](TForm& w) { ExecWigglerBDlg(&w, r); }},
        {"edit", [](TForm& w) { ExecAuxRFQDlg(&w, r); }},
        {"edit", [](TForm& w) { ExecNumberSlices(&w, r, n); }},
        {"edit", [](TForm& w) { ExecMaxSlice(&w, r, x); }},
        {"edit", [](TForm& w) { ExecElementDlg1(&w, 1); }},
        {"edit", [](TForm& w) { ExecElementDlg2(&w, 1); }},
        {"edit", [](TForm& w) { ExecRevSubDiv_Dlg(&w); }},
        {"edit", [](TForm& w) { ExecDiv_LatticeDlg(&w, r, 'Q'); }},
        // Typing into a cell of the sheet, its cursor on the first length.
        {"edit",
         [](TForm& w) {
             // The cursor is placed first because the dialog works on the cell under it; without
             // this, the cell would depend on where an earlier opening had left the cursor.
             HomeSheetCursor(4);
             ExecInputDialog(&w);
         }},
        // The same on the roll, a value of each unit of its own: the choice of the units it goes to shows.
        {"edit",
         [](TForm& w) {
             // Homing comes first, since the loop reads CursorColumn. The loop then leaves the
             // cursor in its place and moves the first data column on until logical column 32 lies
             // under it. With the cursor at 4 and the first data column at 1, the position asked
             // about is 4 + 1 - 1 = 4, then 5, and so on. The bound of 60 ends the loop if the
             // column is never met.
             HomeSheetCursor(4);
             while (FirstDataColumn < 60 && LogicalColumnAt(CursorColumn + FirstDataColumn - 1) != 32) ++FirstDataColumn;
             ExecInputDialog(&w);
         }},
        {"edit", [](TForm& w) { ExecCustomGapDlg(&w, 1, 6, r, UnitCount); }},
        {"edit", [](TForm& w) { ExecCustomChamDlg(&w, 1, 6, r, UnitCount); }},
        {"edit", [](TForm& w) { ExecVacFormDlg(&w, 1, c1, c2, c3, c4, r); }},
        {"edit", [](TForm& w) { ExecAfterEditDlg(&w); }},
        {"edit", [](TForm& w) { EditWindow(w)->GlobalRename_Click(nullptr); }},
        {"edit", [](TForm& w) { EditWindow(w)->RepNTimes_Click(nullptr); }},

        // The ring window.
        {"ring", [](TForm& w) { ExecInput_RingDlg1(&w, r); }},
        {"ring", [](TForm& w) { ExecInput_RingDlg2(&w, r, b1); }},
        {"ring", [](TForm& w) { ExecSREm_Dlg(&w, r, b1); }},
        {"ring", [](TForm& w) { ExecOffAxisClosingDlg1(&w, x, r); }},
        {"ring", [](TForm& w) { ExecOffAxisClosingDlg2(&w, x, r); }},
        {"ring", [](TForm& w) { ExecDistortedCO_Dlg(&w, r); }},
        {"ring", [](TForm& w) { ExecDistortedTr_Dlg(&w, r); }},
        {"ring", [](TForm& w) { ExecSelectOffAxisDlg(&w, n); }},
        {"ring", [](TForm& w) { ExecOffAxisMomDlg(&w, r, x); }},
        {"ring", [](TForm& w) { ExecSigMat(&w, 1); }},
        {"ring", [](TForm& w) { ExecTrMat(&w, 1); }},
        {"ring",
         [](TForm& w) {
             // A zeroed matrix made afresh at each run, so nothing carries over from an earlier
             // opening.
             TMatrix6 m{};
             ExecPointToPointMatrix(&w, 1, 6, m);
         }},
        {"ring", [](TForm& w) { ExecDlg_LinCoup(&w, r, n, i, b1, b2); }},
        {"ring", [](TForm& w) { ExecNonLinResDlg(&w, r, n, i, r, b1); }},
        {"ring", [](TForm& w) { ExecEnvelopeDlg(&w, r); }},
        {"ring",
         [](TForm& w) {
             // Static, so the record outlives the dialog and is there again if the opening runs
             // once more; it starts out empty. The steering opening below has a record of its own,
             // and the two do not share data.
             static TBumpRecord bump;
             ExecBumpInput(&w, r, 3, bump, b1);
         }},
        {"ring",
         [](TForm& w) {
             static TBumpRecord steering;
             ExecSteeringWnd(&w, r, steering, b1);
         }},
        {"ring", [](TForm& w) { ExecPt_PtTrMDlg(&w, r); }},
        {"ring", [](TForm& w) { ExecIncohSpCh_Dlg(&w, r); }},
        {"ring", [](TForm& w) { ExecCohSpCh_Dlg(&w, r); }},
        {"ring",
         [](TForm& w) {
             // This dialog is built by hand because its fields have to be filled between its
             // making and ShowModal, which does not return until the dialog closes.
             auto d = MakeForm<TSpChConv_Dlg>(&w);
             d->Q = 0.5;
             d->Cycles = 3;
             d->ShowModal();
         }},
        {"ring", [](TForm& w) { ExecStabMessage(&w, r, 1.2, 0.5, 0.5); }},
        {"ring", [](TForm& w) { ExecCalcStatus_Dlg(&w, r); }},
        {"ring", [](TForm& w) { ExecMatrixOnlyDlg(&w, r); }},
        {"ring", [](TForm& w) { ExecTuneFitDlg(&w, r); }},
        {"ring", [](TForm& w) { ExecSextFitDlg(&w, r); }},
        {"ring", [](TForm& w) { ExecDxTuneFitDlg(&w, r); }},
        {"ring", [](TForm& w) { ExecDxDDxTuneFitDlg(&w, r); }},
        {"ring", [](TForm& w) { ExecFitCoupQxzDlg(&w, r, b1, b2, b3); }},
        // A skew kick, the coupling that the sum-resonance fit needs, held as skew kicks.
        {"ring",
         [](TForm& w) {
             // The kind in use is noted first, because the next line replaces it and the last line
             // of this opening has to put it back.
             const TKickKind kind = KickMemoryKind();
             HoldKicksAs(TKickKind::Skew);
             // Stored after the change to skew kicks, so that the value is taken as a skew kick
             // and not as one of the former kind.
             KickMemory[11] = 1e-4;
             ExecFitCoupQxz2Dlg(&w, r, b1, b2, b3);
             // The entry goes back to zero and not to a saved value, so the lattice used for the
             // walk must have no kick of its own at index 11. It is cleared while the kicks are
             // still held as skew, and the kind is restored last, so the openings that follow meet
             // no coupling from here.
             KickMemory[11] = 0;
             HoldKicksAs(kind);
         }},
        {"ring", [](TForm& w) { ExecDecoupMatrixDlg(&w, r, n); }},
        {"ring", [](TForm& w) { ExecDecoupMatrixQDlg(&w, r, n); }},
        {"ring", [](TForm& w) { ExecStatisticsDlg(&w, r); }},
        {"ring",
         [](TForm& w) {
             // The lists are static inside this lambda. The two openings below declare lists under
             // the same name, but each lambda has its own object, so pickups or correctors chosen
             // in one dialog do not show up in the others.
             static TPickupCorrectorLists lists;
             // The range 1 to 2 and the method are set anew at each run, while the lists beside
             // them persist.
             int lo = 1, hi = 2, method = 1;
             ExecCor_CO_Dlg(&w, r, lists, lo, hi, method);
         }},
        {"ring",
         [](TForm& w) {
             static TPickupCorrectorLists lists;
             ExecEditPUCR_Dlg(&w, r, lists);
         }},
        {"ring",
         [](TForm& w) {
             // A third, separate set of lists, which starts empty even when the correction dialog
             // and the editing dialog have already run.
             static TPickupCorrectorLists lists;
             int method = 1, count = 1;
             ExecCor_Stat_Dlg(&w, r, lists, method, count);
         }},
        {"ring", [](TForm& w) { ExecMCO_Dlg(&w, r); }},
        {"ring", [](TForm& w) { ExecSRI_Dlg(&w); }},
        {"ring",
         [](TForm& w) {
             // These two start from zero at each run; the coordinates x to u and the five switches
             // are the shared ones and may hold values from earlier dialogs.
             double lead = 0, dpp = 0;
             ExecTrack_Dlg(&w, x, y, z, u, lead, dpp, b1, b2, b3, b4, b5, r);
         }},
        {"ring", [](TForm& w) { ExecTrckEnvironDlg(&w, b1, b2, r, b3, b4, b5); }},
        {"ring",
         [](TForm& w) {
             // Kept between runs, so a beam defined in the dialog is still there when this opening
             // runs again.
             static TBeamDefinition beam;
             ExecBeam_Dlg(&w, 1, true, beam, r);
         }},
        {"ring",
         [](TForm& w) {
             // The start and end centres are separate variables, while the constant zero centre
             // below is passed twice, once for each of the two last positions.
             TCentre start{}, end{};
             const TCentre last{};
             ExecBeamletPosn_Dlg(&w, false, true, start, end, last, last, r);
         }},
        {"ring", [](TForm& w) { ExecMSGap_Dlg(&w, 0.01, 0.02, 0.03, 0.04); }},
        {"ring",
         [](TForm& w) {
             int turns = 1;
             ExecNumOfTurn_Dlg(&w, r, turns);
         }},
        {"ring", [](TForm& w) { ExecPoints_Dlg(&w, n, x); }},
        {"ring",
         [](TForm& w) {
             // Four kicks, all zero at the start of each run; x and y beside them are shared with
             // the other openings.
             std::array<TRampedKick, 4> kicks{};
             ExecRamping_Dlg(&w, r, true, kicks, x, y);
         }},
        {"ring", [](TForm& w) { ExecRamps_Dlg(&w, r, x, y); }},
        {"ring",
         [](TForm& w) {
             // The corners start at zero each time, so the dialog does not open on a segment left
             // from an earlier run.
             TSegmentCorners corners{};
             ExecSegment_Dlg(&w, false, true, corners, x, y, r);
         }},
        {"ring",
         [](TForm& w) {
             int element = 1;
             ExecDirectSpCh_Dlg(&w, element, r, 10, x);
         }},
        {"ring", [](TForm& w) { ExecElecExtrSep(&w, x, 1, r, n); }},
        {"ring",
         [](TForm& w) {
             // Static, so the injection parameters start at their defaults and keep any change for
             // a later run of this opening.
             static TInjectionParams params;
             ExecMTI_Dlg(&w, r, params);
         }},
        {"ring", [](TForm& w) { ExecSeparatrixDlg(&w, r, x, y, z, u); }},
        {"ring", [](TForm& w) { ShowExtr3rdOrder_Dlg(&w, TSeparatrixSearch{}); }},
        {"ring",
         [](TForm& w) {
             // Holds the ellipses between runs of this opening. The statistics opening below has
             // its own object under the same name, so nothing fitted here appears there.
             static TEllipseOverlays state;
             ExecFitEllipseDlg(&w, 1, 100, state, r);
         }},
        {"ring",
         [](TForm& w) {
             static TEllipseOverlays state;
             ExecShowStats_Dlg(&w, state, 0, 10, 0, 10, 0);
         }},
        {"ring", [](TForm& w) { ExecSigmaMatrixDlg(&w, 1, 0); }},
        {"ring", [](TForm& w) { ExecMapInpt_Dlg(&w, r, n, b1); }},
        {"ring",
         [](TForm& w) {
             // The momentum deviation and the colour are fresh zeros at each run, while the four
             // coordinates are the shared variables and may carry values from the dialogs before.
             double dpp = 0;
             std::uint32_t colour = 0;
             ExecSinglePCoord_Dlg(&w, x, y, z, u, dpp, colour, r);
         }},
        {"ring", [show](TForm& w) { show(NewForm<TTwissTranWnd>(&w)); }},
        {"ring", [show](TForm& w) { show(NewForm<TTwissLongWnd>(&w)); }},
        {"ring", [show](TForm& w) { show(NewForm<TDispWnd>(&w)); }},
        {"ring", [show](TForm& w) { show(NewForm<TCouplingWnd>(&w)); }},
        {"ring", [show](TForm& w) { show(NewForm<TTrackTranWnd>(&w)); }},
        {"ring", [show](TForm& w) { show(NewForm<TTrackLongWnd>(&w)); }},
        {"ring", [show](TForm& w) { show(NewForm<TCO_Wnd>(&w)); }},
        {"ring", [show](TForm& w) { show(NewForm<TEnvelopeTranWnd>(&w)); }},
        {"ring", [show](TForm& w) { show(NewForm<TEnvelopeLongWnd>(&w)); }},
        {"ring", [show](TForm& w) { show(NewForm<TWVectorWnd>(&w)); }},
        {"ring", [](TForm& w) { ShowStatisticsWindow(&w, 1, 'x'); }},
        {"ring", [](TForm& w) { RunLauncher("ExecDistributionTracking", &w); }, true},
        {"ring", [](TForm& w) { RunLauncher("ExecTransverseMaps", &w); }, true},

        // The kick and misalignment windows.
        {"kick", [](TForm& w) { ExecRandomDipDlg(&w, Errors(w).SavedDisplayCode, r); }},
        {"kick", [](TForm& w) { ExecSystemDipDlg(&w, r); }},
        {"kick", [](TForm& w) { ExecRandomQuDlg(&w, Errors(w).SavedDisplayCode, r); }},
        {"kick", [](TForm& w) { ExecSystemQuDlg(&w, r); }},
        {"kick", [](TForm& w) { ExecRandomSkDlg(&w, Errors(w).SavedDisplayCode, r); }},
        {"kick", [](TForm& w) { ExecSystemSkDlg(&w, r); }},
        {"kick", [](TForm& w) { ExecKickEnvironDlg(&w, "KICK ENVIRONMENT", 1, r); }},
        {"algn", [](TForm& w) { ExecRandomMisAlgnDlg(&w, Errors(w).SavedDisplayCode, r); }},
        {"algn", [](TForm& w) { ExecSystemMisAlgnDlg(&w, r); }},

        // The line and matching windows.
        {"line", [](TForm& w) { ExecInput_LineDlg(&w, r, "TRANSFER LINE"); }},
        {"mtch", [](TForm& w) { ExecBoundCond_Dlg(&w, r); }},
        {"mtch", [](TForm& w) { ExecSteps_Dlg(&w); }},
        {"mtch", [](TForm& w) { ExecLinks_Dlg(&w); }},
        {"mtch", [](TForm& w) { ExecLink_Dlg(&w, x, 1, r, 1); }},
        {"mtch", [show](TForm& w) { show(NewForm<TMinWnd>(&w)); }},
    };
}

}  // namespace latticor::testing
