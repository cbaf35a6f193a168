// Every dialog and window of the program, opened as the program opens it from the working window it belongs to:
// each dialog starts with the keyboard in its first field (its text selected) or on its default button, and
// each form fits a small and a large screen with every text inside its box. The walk checks against the sources
// that no form class was left out.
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

#include "ProgramWalk.h"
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
#include "shell/InputCheck.h"
#include "core/WindowRegistry.h"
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
namespace {

namespace fs = std::filesystem;

// The class name of a form, without its namespace.
std::string ClassOf(const TForm& f) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(f).name(), nullptr, nullptr, &status),
                                                std::free);
    std::string s = status == 0 ? name.get() : typeid(f).name();
    const auto colon = s.rfind("::");
    return colon == std::string::npos ? s : s.substr(colon + 2);
}

// Every form class of the program and the class it derives from, read from the sources.
std::map<std::string, std::string> FormClassesInSources() {
    std::map<std::string, std::string> base;
    const std::regex decl(R"(class\s+(T\w+)\s*(?:final\s*)?:\s*public\s+(T\w+))");
    for (const auto& entry : fs::recursive_directory_iterator(LATTICOR_SOURCE_DIR "/src")) {
        if (entry.path().extension() != ".h" && entry.path().extension() != ".cpp") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        for (auto m = std::sregex_iterator(s.begin(), s.end(), decl); m != std::sregex_iterator(); ++m)
            base[(*m)[1]] = (*m)[2];
    }
    std::map<std::string, std::string> forms;
    for (const auto& [cls, parent] : base) {
        std::string p = parent;
        while (p != "TForm" && base.count(p)) p = base.at(p);
        if (p == "TForm") forms[cls] = parent;
    }
    return forms;
}

// A text that a form's code writes into one of its controls, and the font style it gives that control before,
// when it does so in the same function.
struct TWrittenCaption {
    std::string Control, Text;
    std::optional<TFontStyles> Style;
};

// The texts that a form class's own code writes into its controls as whole literals, read from the sources:
// for each class, the control's name and each text that one statement "Name->SetCaption(...)" can give it, a
// literal or the branches of a choice between literals (a caption built from other values is left out). These
// are the texts a form shows only in some states, which its opening alone does not show.
std::map<std::string, std::vector<TWrittenCaption>> CaptionsWrittenInSources() {
    std::map<std::string, std::vector<TWrittenCaption>> texts;
    const std::regex method(R"(^\S.*\b(T\w+)::~?\w+\()");
    const std::regex call(R"((\w+)->SetCaption\((.*)\);)");
    const std::regex adjacent(R"re("\s*")re");
    const std::regex styling(R"((\w+)->Font\(\)\.SetStyle\(\{([^}]*)\}\))");
    const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
    const auto unescape = [](const std::string& t) {
        std::string out;
        for (std::size_t k = 0; k < t.size(); ++k) {
            if (t[k] != '\\' || k + 1 == t.size()) {
                out += t[k];
                continue;
            }
            const char e = t[++k];
            out += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
        }
        return out;
    };
    for (const auto& entry : fs::recursive_directory_iterator(LATTICOR_SOURCE_DIR "/src")) {
        if (entry.path().extension() != ".cpp") continue;
        std::ifstream in(entry.path());
        std::string line, cls;
        std::map<std::string, TFontStyles> styles;
        std::smatch m;
        while (std::getline(in, line)) {
            if (std::regex_search(line, m, method)) {
                cls = m[1];
                styles.clear();
            }
            if (std::regex_search(line, m, styling)) {
                const std::string list = m[2];
                TFontStyles st;
                for (const auto& [word, bit] : {std::pair{"fsBold", fsBold}, std::pair{"fsItalic", fsItalic},
                                                std::pair{"fsUnderline", fsUnderline}})
                    if (list.find(word) != std::string::npos) st = st | bit;
                styles[m[1]] = st;
            }
            // A call that runs over several lines is read as one, its adjacent literals joined.
            if (!cls.empty() && line.find("->SetCaption(") != std::string::npos)
                for (std::string more; line.find(");") == std::string::npos && std::getline(in, more);)
                    line += more.substr(std::min(more.find_first_not_of(' '), more.size()));
            line = std::regex_replace(line, adjacent, "");
            if (cls.empty() || !std::regex_search(line, m, call)) continue;
            const std::string name = m[1], arg = m[2];
            // Outside its literals the argument holds only a choice: no sum, no call.
            const std::string bare = std::regex_replace(arg, literal, "\"\"");
            if (bare.find('+') != std::string::npos || bare.find('(') != std::string::npos) continue;
            for (auto l = std::sregex_iterator(arg.begin(), arg.end(), literal); l != std::sregex_iterator(); ++l) {
                // A branch is followed by the choice's ':' or ends the argument; a literal of the condition is not.
                const std::size_t after = arg.find_first_not_of(' ', l->position() + l->length());
                if (after != std::string::npos && arg[after] != ':') continue;
                const auto st = styles.find(name);
                texts[cls].push_back({name, unescape((*l)[1]),
                                      st == styles.end() ? std::nullopt : std::optional<TFontStyles>(st->second)});
            }
        }
    }
    return texts;
}

// The control of a form named name, searched through the form's controls and theirs; nullptr when none is.
TControl* ControlNamed(TWinControl& w, const std::string& name) {
    for (int k = 0; k < w.ControlCount(); ++k) {
        TControl* c = w.Controls(k);
        if (c->Name() == name) return c;
        if (auto* inner = dynamic_cast<TWinControl*>(c))
            if (TControl* found = ControlNamed(*inner, name)) return found;
    }
    return nullptr;
}

// The controls of a form in tab order: each control, then the controls inside it.
void InTabOrder(TWinControl& w, std::vector<TControl*>& out) {
    for (int k = 0; k < w.ControlCount(); ++k) {
        TControl* c = w.Controls(k);
        out.push_back(c);
        if (auto* inner = dynamic_cast<TWinControl*>(c)) InTabOrder(*inner, out);
    }
}

bool Usable(TControl& c) {
    auto* wc = dynamic_cast<TWinControl*>(&c);
    return wc && wc->CanFocus() && wc->TabStop();
}

// A control that takes the user's typing.
bool TakesTyping(TControl& c) {
    if (auto* e = dynamic_cast<TEdit*>(&c)) return !e->ReadOnly();
    if (auto* r = dynamic_cast<TRichEdit*>(&c)) return !r->ReadOnly();
    if (auto* b = dynamic_cast<TComboBox*>(&c)) return b->Style() == csDropDown;
    return false;
}


// Where the keyboard of a dialog just opened must be, and where it is.
std::string FocusFault(TForm& d) {
    std::vector<TControl*> controls;
    InTabOrder(d, controls);
    TWinControl* field = nullptr;
    TWinControl* defaultButton = nullptr;
    for (TControl* c : controls) {
        if (!Usable(*c)) continue;
        if (!field && TakesTyping(*c)) field = static_cast<TWinControl*>(c);
        if (auto* b = dynamic_cast<TButton*>(c); b && b->Default() && !defaultButton) defaultButton = b;
    }
    TWinControl* focus = d.ActiveControl();
    if (focus && !focus->Focused()) return NameOf(focus) + " is the active control without the keyboard";
    if (field) {
        if (focus != field) return "the keyboard is on " + NameOf(focus) + ", not in the first field " + NameOf(field);
        if (auto* e = dynamic_cast<TEdit*>(field); e && e->SelLength() != int(e->Text().size()))
            return "the text of " + NameOf(field) + " is not selected";
        return {};
    }
    if (defaultButton && focus != defaultButton)
        return "the keyboard is on " + NameOf(focus) + ", not on the default button " + NameOf(defaultButton);
    if (!focus && std::any_of(controls.begin(), controls.end(), [](TControl* c) { return Usable(*c); }))
        return "nothing has the keyboard";
    return {};
}

// Where the arrows take the keyboard of a dialog with options to choose: from every button, Down reaches an
// option of a radio group (the keyboard is on one, or the choice changed, where choosing moves the keyboard on to
// the field the option asks for) within as many presses as the dialog has controls: the arrows never go round
// among the buttons only.
std::string ArrowFault(TForm& d) {
    std::vector<TControl*> controls;
    InTabOrder(d, controls);
    std::vector<TButton*> buttons;
    std::vector<TRadioButton*> options;
    for (TControl* c : controls) {
        if (!Usable(*c)) continue;
        if (auto* b = dynamic_cast<TButton*>(c)) buttons.push_back(b);
        if (auto* r = dynamic_cast<TRadioButton*>(c)) options.push_back(r);
    }
    if (options.empty()) return {};
    auto choice = [&options] {
        std::vector<bool> v;
        for (TRadioButton* r : options) v.push_back(r->Checked());
        return v;
    };
    for (TButton* b : buttons) {
        b->SetFocus();
        const std::vector<bool> before = choice();
        bool reached = false;
        for (std::size_t k = 0; k < controls.size() && !reached && d.ModalResult() == mrNone; ++k) {
            PressKey(d, VK_DOWN);
            reached = dynamic_cast<TRadioButton*>(d.ActiveControl()) != nullptr || choice() != before;
        }
        if (!reached) return "Down on " + NameOf(b) + " never reaches an option";
    }
    return {};
}

// Faults of the texts a data sheet painted: a text drawn into a box and larger than it, a text running past the
// paint box, texts written over each other.
void SheetTextFaults(const std::string& where, TPaintBox& box, std::vector<std::string>& faults) {
    const TCanvas& canvas = box.Canvas();
    struct TPlaced {
        std::string Text;
        TRect Box;
    };
    std::vector<TPlaced> placed;
    for (const TTextLogEntry& e : canvas.TextLog()) {
        if (e.Text.find_first_not_of(' ') == std::string::npos) continue;
        const TFont font = LoggedFont(e);
        // The blanks that pad a text on the side it is aligned away from take no room that shows.
        std::string shown = e.Text;
        if (e.InRect && (e.Format & (DT_RIGHT | DT_CENTER))) shown.erase(0, shown.find_first_not_of(' '));
        if (!e.InRect || !(e.Format & DT_RIGHT)) shown.erase(shown.find_last_not_of(' ') + 1);
        const TSize size = Measured(font, shown);
        if (e.InRect) {
            if (size.cx > e.Rect.Width())
                faults.push_back(where + ": \"" + e.Text + "\" needs " + std::to_string(size.cx) + " px, its box " +
                                 RectText(e.Rect) + " is " + std::to_string(e.Rect.Width()) + " px wide");
            if (e.Rect.Right > box.Width())
                faults.push_back(where + ": the box " + RectText(e.Rect) + " of \"" + e.Text +
                                 "\" runs past the paint box's width " + std::to_string(box.Width()));
            continue;
        }
        const TPlaced p{e.Text, {e.X, e.Y, e.X + size.cx, e.Y + size.cy}};
        if (p.Box.Right > box.Width())
            faults.push_back(where + ": \"" + p.Text + "\" " + RectText(p.Box) + " runs past the box's width " +
                             std::to_string(box.Width()));
        for (const TPlaced& q : placed)
            if (q.Text != p.Text && p.Box.Left < q.Box.Right && q.Box.Left < p.Box.Right && p.Box.Top < q.Box.Bottom &&
                q.Box.Top < p.Box.Bottom)
                faults.push_back(where + ": \"" + p.Text + "\" " + RectText(p.Box) + " runs into \"" + q.Text + "\" " +
                                 RectText(q.Box));
        placed.push_back(p);
    }
}

// Faults of the column titles: a title written into the box that holds a column's number.
void NumberBoxFaults(TQuarn_Window& sheet, std::vector<std::string>& faults) {
    for (const TTextLogEntry& e : sheet.PaintTitle2->Canvas().TextLog()) {
        if (!e.InRect || e.Text.find_first_not_of(' ') == std::string::npos) continue;
        const TFont font = LoggedFont(e);
        const TSize size = Measured(font, e.Text);
        const int left = e.Format & DT_CENTER ? e.Rect.Left + (e.Rect.Width() - size.cx) / 2
                         : e.Format & DT_RIGHT ? e.Rect.Right - size.cx
                                               : e.Rect.Left;
        const int top = e.Format & DT_VCENTER ? e.Rect.Top + (e.Rect.Height() - size.cy) / 2 : e.Rect.Top;
        const TRect drawn{left, top, left + size.cx, top + size.cy};
        for (int j = 1; j <= 7; ++j) {
            const TRect box = sheet.ColumnNumberBox(j);
            if (e.Rect == box) continue;
            if (drawn.Left < box.Right && box.Left < drawn.Right && drawn.Top < box.Bottom && box.Top < drawn.Bottom)
                faults.push_back("column titles: \"" + e.Text + "\" " + RectText(drawn) +
                                 " is written into the number box " + RectText(box));
        }
    }
}

// Faults of the column titles of every table, normalised and not, scrolled through all its columns.
void EveryTableTitleFaults(TQuarn_Window& sheet, std::vector<std::string>& faults) {
    const int table = TableId, first = FirstDataColumn;
    const bool normalised = ShowNormalised;
    for (int id = 1; id <= 34; ++id)
        for (const bool nm : {true, false})
            for (int offset = 0; offset < ColumnCount; offset += 7) {
                TableId = id;
                ShowNormalised = nm;
                FirstDataColumn = offset + 1;
                ArrangeColumns(0, 0, 0);
                sheet.PaintTitle2->Canvas().ClearTextLog();
                sheet.PaintTitle2->Repaint();
                ProcessEvents();
                std::vector<std::string> found;
                SheetTextFaults("column titles", *sheet.PaintTitle2, found);
                NumberBoxFaults(sheet, found);
                for (const std::string& f : found)
                    faults.push_back("table " + std::to_string(id) + (nm ? " normalised" : "") + ", from column " +
                                     std::to_string(offset + 4) + ": " + f);
            }
    TableId = table;
    FirstDataColumn = first;
    ShowNormalised = normalised;
    ArrangeColumns(0, 0, 0);
    sheet.RefreshDisplay(false);
}

// One form to open: the working window it is opened from, and how the program opens it there. The dialogs it
// shows are cancelled, or with accept answered by Enter, where the form comes after a dialog.
struct TOpening {
    const char* window;
    std::function<void(TForm& window)> open;
    bool accept = false;
};

TEdit_Window* EditWindow(TForm& w) { return dynamic_cast<TEdit_Window*>(&w); }
TErrorMemoryWindow& Errors(TForm& w) { return dynamic_cast<TErrorMemoryWindow&>(w); }

// Every dialog of the program, through its opening routine, and the modeless windows.
std::vector<TOpening> Openings() {
    static int r = 0, n = 0, i = 0;
    static double x = 0, y = 0, z = 0, u = 0, v = 0;
    static bool b1 = false, b2 = false, b3 = false, b4 = false, b5 = false;
    static char c1 = 'R', c2 = 'R', c3 = 'R', c4 = 'R';
    auto show = [](TForm* f) {
        f->Show();
        ProcessEvents();
    };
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
             AuxEddySets[1].Name = UnitName[5].view();
             ExecEddyInputD_Dlg(&w, 5, n, r);
         }},
        {"main",
         [](TForm& w) {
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
             static std::array<double, 9> widths{};
             std::array<double*, 9> p{};
             for (std::size_t k = 0; k < p.size(); ++k) p[k] = &widths[k];
             ExecWidth_Dlg(&w, p);
         }},
        {"main",
         [](TForm& w) {
             int a = 1, g = 1, h = 5, vi = 5, wall = 1, point = 2;
             ExecScalesDlg(&w, true, 2, x, y, z, u, n, a, g, h, vi, wall, point);
         }},
        {"main",
         [](TForm& w) {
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
             HomeSheetCursor(4);
             ExecInputDialog(&w);
         }},
        // The same on the roll, a value of each unit of its own: the choice of the units it goes to shows.
        {"edit",
         [](TForm& w) {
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
             TMatrix6 m{};
             ExecPointToPointMatrix(&w, 1, 6, m);
         }},
        {"ring", [](TForm& w) { ExecDlg_LinCoup(&w, r, n, i, b1, b2); }},
        {"ring", [](TForm& w) { ExecNonLinResDlg(&w, r, n, i, r, b1); }},
        {"ring", [](TForm& w) { ExecEnvelopeDlg(&w, r); }},
        {"ring",
         [](TForm& w) {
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
             const TKickKind kind = KickMemoryKind();
             HoldKicksAs(TKickKind::Skew);
             KickMemory[11] = 1e-4;
             ExecFitCoupQxz2Dlg(&w, r, b1, b2, b3);
             KickMemory[11] = 0;
             HoldKicksAs(kind);
         }},
        {"ring", [](TForm& w) { ExecDecoupMatrixDlg(&w, r, n); }},
        {"ring", [](TForm& w) { ExecDecoupMatrixQDlg(&w, r, n); }},
        {"ring", [](TForm& w) { ExecStatisticsDlg(&w, r); }},
        {"ring",
         [](TForm& w) {
             static TPickupCorrectorLists lists;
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
             static TPickupCorrectorLists lists;
             int method = 1, count = 1;
             ExecCor_Stat_Dlg(&w, r, lists, method, count);
         }},
        {"ring", [](TForm& w) { ExecMCO_Dlg(&w, r); }},
        {"ring", [](TForm& w) { ExecSRI_Dlg(&w); }},
        {"ring",
         [](TForm& w) {
             double lead = 0, dpp = 0;
             ExecTrack_Dlg(&w, x, y, z, u, lead, dpp, b1, b2, b3, b4, b5, r);
         }},
        {"ring", [](TForm& w) { ExecTrckEnvironDlg(&w, b1, b2, r, b3, b4, b5); }},
        {"ring",
         [](TForm& w) {
             static TBeamDefinition beam;
             ExecBeam_Dlg(&w, 1, true, beam, r);
         }},
        {"ring",
         [](TForm& w) {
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
             std::array<TRampedKick, 4> kicks{};
             ExecRamping_Dlg(&w, r, true, kicks, x, y);
         }},
        {"ring", [](TForm& w) { ExecRamps_Dlg(&w, r, x, y); }},
        {"ring",
         [](TForm& w) {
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
             static TInjectionParams params;
             ExecMTI_Dlg(&w, r, params);
         }},
        {"ring", [](TForm& w) { ExecSeparatrixDlg(&w, r, x, y, z, u); }},
        {"ring", [](TForm& w) { ShowExtr3rdOrder_Dlg(&w, TSeparatrixSearch{}); }},
        {"ring",
         [](TForm& w) {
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

// What one opening met: the forms it showed (dialogs while they were up, windows once shown) and the faults.
struct TSeen {
    std::set<std::string> Classes;
    std::vector<std::string> Faults;
};

class EveryFormTest : public ProgramWalkTest {
protected:
    using TInspect = std::function<void(TForm& form, bool modal, std::vector<std::string>& faults)>;

    // Opens every form from its working window, inspects each dialog while it is up and each window once it
    // is shown, and checks that the walk left out no form class of the sources.
    void WalkEveryForm(const TInspect& inspect) {
        TSeen seen;
        std::string prepared;
        for (const std::string name : {"main", "edit", "ring", "kick", "algn", "line", "mtch", "anal"}) {
            SCOPED_TRACE(name);
            Prepare(name);
            if (HasFatalFailure()) return;
            TForm& window = *Current();
            Look(window, false, inspect, seen);
            const std::vector<TOpening> openings = Openings();
            for (std::size_t k = 0; k < openings.size(); ++k)
                if (openings[k].window == name)
                    Open(window, openings[k], name + (" #" + std::to_string(k)), inspect, seen);
        }
        Look(*Main_Form, false, inspect, seen);
        for (const std::string& f : seen.Faults) ADD_FAILURE() << f;
        // Every form class of the sources was shown, or a class derived from it was.
        std::set<std::string> covered = seen.Classes;
        const auto forms = FormClassesInSources();
        for (const std::string& c : seen.Classes)
            for (std::string p = c; forms.count(p); p = forms.at(p)) covered.insert(forms.at(p));
        for (const auto& [cls, parent] : forms)
            EXPECT_TRUE(covered.count(cls)) << cls << " was never opened by the walk";
    }

    void Look(TForm& f, bool modal, const TInspect& inspect, TSeen& seen) {
        seen.Classes.insert(ClassOf(f));
        std::vector<std::string> faults;
        inspect(f, modal, faults);
        for (const std::string& x : faults) seen.Faults.push_back(ClassOf(f) + " \"" + f.Caption() + "\": " + x);
    }

    // Opens one form with every dialog inspected and cancelled, every message box answered by its most harmless
    // button and every file, print and colour dialog refused, then closes the windows it left.
    void Open(TForm& window, const TOpening& o, const std::string& label, const TInspect& inspect, TSeen& seen) {
        std::set<TForm*> before;
        for (TForm* f : VisibleForms()) before.insert(f);
        Session s;
        const MessageBoxHandler inner = SetMessageBoxHandler([&](std::string_view text, std::string_view caption,
                                                                 unsigned flags) -> int {
            if (caption == Application->Title() && (flags & 0xF0) == MB_ICONERROR)
                seen.Faults.push_back(label + ": an exception: " + std::string(text));
            const unsigned kind = flags & 0xF;
            if (kind == MB_OKCANCEL || kind == MB_YESNOCANCEL || kind == MB_RETRYCANCEL) return IDCANCEL;
            if (kind == MB_YESNO) return IDNO;
            if (kind == MB_ABORTRETRYIGNORE) return IDABORT;
            return IDOK;
        });
        for (int k = 0; k < 8; ++k)
            s.AnswerModal([&](TForm& d) {
                ProcessEvents();
                Look(d, true, inspect, seen);
                if (o.accept) PressKey(d, VK_RETURN);
                if (d.ModalResult() != mrNone) return;
                d.SetModalResult(mrCancel);
                if (d.Visible()) d.Close();
            });
        for (int k = 0; k < 4; ++k) {
            s.AnswerFileDialog([](TFileDialog&) { return false; });
            s.CancelPrintDialog();
            s.CancelColorDialog();
        }
        if (beforeOpening_) beforeOpening_(label);
        try {
            o.open(window);
            ProcessEvents();
            for (TForm* f : VisibleForms())
                if (!before.count(f)) {
                    Look(*f, false, inspect, seen);
                    f->Close();
                }
            ProcessEvents();
        } catch (const std::exception& x) {
            seen.Faults.push_back(label + ": opening failed: " + x.what());
        }
        if (afterOpening_) afterOpening_(label);
        SetMessageBoxHandler(inner);
    }

    // Run before each opening of the walk and after it, once the forms it showed are closed, with its label.
    std::function<void(const std::string& label)> beforeOpening_, afterOpening_;
};

TEST_F(EveryFormTest, DialogFocusOfEveryDialog) {
    WalkEveryForm([](TForm& f, bool modal, std::vector<std::string>& faults) {
        if (!modal) return;
        if (std::string fault = FocusFault(f); !fault.empty()) faults.push_back(fault);
    });
}

TEST_F(EveryFormTest, ArrowsReachTheOptionsOfEveryDialog) {
    WalkEveryForm([](TForm& f, bool modal, std::vector<std::string>& faults) {
        if (!modal) return;
        if (std::string fault = ArrowFault(f); !fault.empty()) faults.push_back(fault);
    });
}

// Esc leaves every dialog: through its cancel button (which may give a result of its own: "QUIT", "Finished",
// "No"), or as its close box, with Cancel, where it has none.
TEST_F(EveryFormTest, EscLeavesEveryDialog) {
    WalkEveryForm([](TForm& f, bool modal, std::vector<std::string>& faults) {
        if (!modal) return;
        std::vector<TControl*> controls;
        InTabOrder(f, controls);
        const bool cancelButton = std::any_of(controls.begin(), controls.end(), [](TControl* c) {
            auto* b = dynamic_cast<TButton*>(c);
            return b && b->Cancel() && b->Showing() && b->Enabled();
        });
        PressKey(f.ActiveControl() ? static_cast<TControl&>(*f.ActiveControl()) : f, VK_ESCAPE);
        if (f.ModalResult() == mrNone) faults.push_back("Esc left the dialog open");
        else if (!cancelButton && f.ModalResult() != mrCancel)
            faults.push_back("Esc gave the modal result " + std::to_string(f.ModalResult()) + ", not Cancel");
    });
}

// Every dialog with buttons answers Enter: one of its shown buttons is the default button, which Enter presses
// from any field. The walk writes the list of the dialogs and their default buttons (default-buttons.txt in the
// screenshots' folder).
TEST_F(EveryFormTest, EveryDialogWithButtonsHasADefaultButton) {
    std::map<std::string, std::string> defaults;
    WalkEveryForm([&defaults](TForm& f, bool modal, std::vector<std::string>& faults) {
        if (!modal) return;
        std::vector<TControl*> controls;
        InTabOrder(f, controls);
        std::vector<TButton*> buttons;
        for (TControl* c : controls)
            if (auto* b = dynamic_cast<TButton*>(c); b && b->Showing()) buttons.push_back(b);
        const auto d = std::find_if(buttons.begin(), buttons.end(), [](TButton* b) { return b->Default(); });
        const std::string key = ClassOf(f) + " \"" + f.Caption() + "\"";
        if (buttons.empty()) {
            defaults[key] = "(no buttons)";
            return;
        }
        if (d == buttons.end()) {
            faults.push_back("no default button among " + std::to_string(buttons.size()) + ": Enter does nothing");
            defaults[key] = "NONE";
            return;
        }
        defaults[key] = "\"" + (*d)->Caption() + "\"" + ((*d)->Enabled() ? "" : " (disabled now)");
    });
    std::filesystem::create_directories(LATTICOR_SCREENSHOT_DIR);
    std::ofstream list(std::string(LATTICOR_SCREENSHOT_DIR) + "/default-buttons.txt");
    for (const auto& [dialog, button] : defaults) list << dialog << ": " << button << "\n";
}

// What the program holds that a dialog may change: the lattice file's text (units, beam, entry conditions,
// auxiliary sets, notebook) without its date, the dataset flags, the beam's confirmation, and per position the
// orbit, kicks and misalignments.
std::string HeldState() {
    const std::string file = LatticeFileText(4.0, false, 0);
    std::ostringstream s;
    s.precision(17);
    s << file.substr(file.find('\n') + 1) << "\n";
    for (int k = 0; k < StatusFlagCount; ++k) s << (StatusFlags[k] ? '1' : '0');
    s << BeamIonConfirmed << LatticeChecked << "\n";
    for (int i = 1; i <= 2 * (UnitCount + 1); ++i)
        s << OrbitX[i] << ' ' << OrbitZ[i] << ' ' << OrbitLong[i] << ' ' << KickMemory[i] << "\n";
    for (int i = 1; i <= UnitCount + 1; ++i)
        s << MisalignX[i] << ' ' << MisalignZ[i] << ' ' << MisalignTilt[i] << ' ' << MomentumKickMemory[i] << "\n";
    return s.str();
}

// The close box of every dialog leaves what its Esc leaves, once a number has been typed into each of its fields
// and the keyboard has moved on (where a field takes its value as it is left): each dialog is opened twice, in
// two walks, and left once by Esc and once by the close box; the state after each opening must agree. Where the
// two give different modal results, or the cancel button does work of its own, the walk lists them
// (close-box-and-esc.txt in the screenshots' folder). Two whole walks: some three seconds.
TEST_F(EveryFormTest, TheCloseBoxOfEveryDialogLeavesWhatItsEscLeaves) {
    std::vector<std::pair<std::string, std::string>> state[2];  // label and state after it, in the walk's order
    std::map<std::string, std::string> results[2], cancelButtons;
    for (const int way : {0, 1}) {
        Restart();
        if (HasFatalFailure()) return;
        afterOpening_ = [&, way](const std::string& label) { state[way].emplace_back(label, HeldState()); };
        WalkEveryForm([&, way](TForm& f, bool modal, std::vector<std::string>&) {
            if (!modal) return;
            std::vector<TControl*> controls;
            InTabOrder(f, controls);
            TWinControl* other = nullptr;
            TButton* cancel = nullptr;
            for (TControl* c : controls) {
                if (auto* b = dynamic_cast<TButton*>(c); b && b->Cancel() && b->Showing()) cancel = b;
                if (Usable(*c) && !TakesTyping(*c) && !dynamic_cast<TButton*>(c) && !other)
                    other = static_cast<TWinControl*>(c);
            }
            for (TControl* c : controls)
                if (Usable(*c) && TakesTyping(*c) && f.ModalResult() == mrNone) {
                    static_cast<TWinControl*>(c)->SetFocus();
                    TypeText(*c, "1");
                }
            if (other && f.ModalResult() == mrNone) other->SetFocus();
            if (f.ModalResult() != mrNone) return;
            const std::string key = ClassOf(f) + " \"" + f.Caption() + "\"";
            if (cancel && cancel->OnClick) cancelButtons[key] = "\"" + cancel->Caption() + "\", which does work of its own";
            else if (cancel) cancelButtons[key] = "\"" + cancel->Caption() + "\"";
            if (way == 0) PressKey(f.ActiveControl() ? static_cast<TControl&>(*f.ActiveControl()) : f, VK_ESCAPE);
            else CloseBox(f);
            results[way][key] += std::to_string(f.ModalResult()) + " ";
        });
        afterOpening_ = nullptr;
    }
    ASSERT_EQ(state[0].size(), state[1].size());
    for (std::size_t k = 0; k < state[0].size(); ++k) {
        const auto& [label, held] = state[0][k];
        const std::string& other = state[1][k].second;
        if (held == other) continue;
        std::size_t at = 0;
        while (at < held.size() && at < other.size() && held[at] == other[at]) ++at;
        const std::size_t from = held.rfind('\n', at) == std::string::npos ? 0 : held.rfind('\n', at) + 1;
        ADD_FAILURE() << label << ": the close box leaves another state than Esc, from \""
                      << held.substr(from, held.find('\n', at) - from) << "\" (Esc) against \""
                      << other.substr(from, other.find('\n', at) - from) << "\" (close box)";
        break;  // what one opening left differently, every later one meets
    }
    std::filesystem::create_directories(LATTICOR_SCREENSHOT_DIR);
    std::ofstream list(std::string(LATTICOR_SCREENSHOT_DIR) + "/close-box-and-esc.txt");
    for (const auto& [dialog, esc] : results[0]) {
        const std::string box = results[1][dialog];
        const bool working = cancelButtons[dialog].ends_with("of its own");
        if (esc == box && !working) continue;
        list << dialog << ": cancel button " << (cancelButtons[dialog].empty() ? "none" : cancelButtons[dialog])
             << "; Esc gives " << esc << "and the close box " << box << "\n";
    }
}

// The lattice file with every real of it given more digits than a dialog shows: x(1 + d), d some 1e-12 and
// another for each value, written as the file writes a real.
std::string RoughenedLattice(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream out;
    const std::regex real(R"(^ ?-?\d\.\d{14}E[+-]\d{4}$)");
    std::string line;
    for (int k = 0; std::getline(in, line); ++k) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const double x = std::strtod(line.c_str(), nullptr);
        if (std::regex_match(line, real) && x != 0) line = Real23(x * (1 + 1.3e-12 * (1 + k % 7)));
        out << line << "\r\n";
    }
    return out.str();
}

// The values of the program outside the lattice file that dialogs show and store.
std::vector<double*> HeldScalars() {
    TSettings& s = Settings;
    std::vector<double*> v = {
        &s.EntryBetaX, &s.EntryAlphaX, &s.EntryDispX, &s.EntryDispPrimeX, &s.EntryBetaZ, &s.EntryAlphaZ,
        &s.EntryDispZ, &s.EntryDispPrimeZ, &s.EntryBetaLong, &s.EntryAlphaLong, &s.TrackStartX, &s.TrackStartXP,
        &s.TrackStartZ, &s.TrackStartZP, &s.EntryEmittanceX, &s.EntrySigmasX, &s.EntryEmittanceZ, &s.EntrySigmasZ,
        &s.EntryEmittanceLong, &s.EntrySigmasLong, &s.TrackStartLag, &s.TrackStartDpP, &s.EntryMomentumOffset,
        &s.EntryMomentumSpread, &s.NewWallXLeft, &s.NewWallXRight, &s.NewWallZLower, &s.NewWallZUpper,
        &s.NewHalfGap, &s.DefHalfWidthDipole, &s.DefHalfWidthQuad, &s.DefHalfWidthSext, &s.DefHalfWidthRF,
        &s.DefHalfWidthSolenoid, &s.DefHalfWidthThinLens, &s.DefHalfWidthMonitor, &s.DefHalfWidthEBend,
        &s.DefHalfWidthEQuad, &s.DefRestMass, &s.DefBeamCurrent, &s.DefFormFactor, &s.DefKinEnergy, &s.DefStepLength,
        &s.DefStepAngle, &s.DefStepGradient, &s.DefStepScatterer, &s.DefStepSolenoid, &StepLength, &StepAngle,
        &StepGradient, &StepScatterer, &StepSolenoid, &BeamCurrent, &SpChFormFactor, &SigmasX, &SigmasZ,
        &SigmasLong, &SliceLengthAll, &SliceLengthCage, &SliceLengthSkewSol, &SliceLengthDipole, &CageClearance,
        &UserIonMass1, &UserIonMass2};
    for (int k = 1; k <= 12; ++k) v.push_back(&s.DefaultCavityHarmonics[k]);
    return v;
}

// The significant digits of the shortest text that reads back as x.
int SignificantDigits(double x) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    const std::string m(buf, std::find(buf, r.ptr, 'e'));
    return int(std::count_if(m.begin(), m.end(), [](char c) { return c >= '0' && c <= '9'; }));
}

// What the program holds that a dialog may store (HeldState), with the values outside the file in all digits.
std::string ExactHeldState() {
    std::ostringstream s;
    s.precision(17);
    for (const double* x : HeldScalars()) s << *x << "\n";
    return HeldState() + s.str();
}

// The numbers of a state, in their order.
std::vector<double> NumbersOf(const std::string& state) {
    std::vector<double> v;
    std::istringstream in(state);
    for (std::string w; in >> w;) {
        char* end = nullptr;
        const double x = std::strtod(w.c_str(), &end);
        if (end != w.c_str() && *end == '\0' && std::isfinite(x)) v.push_back(x);
    }
    return v;
}

// An OK without a change stores what each dialog showed as the program held it, not the digits its fields show:
// the program runs on a lattice, settings and matching steps whose every real has more digits than a field shows,
// and every dialog of the walk is left by Enter, its default button. A value that came back within a part in a
// million with 12 digits or fewer, where it held 13 or more, was taken from the rounded text of a field. An
// opening that changes how many numbers the program holds (units inserted or removed) moves the numbers after
// the change, so its numbers are not compared; nor are those of the tools whose fields propose values of their
// own, which their Enter sets (the walls of the chamber tool). The program shows the ring's input dialogs only
// on the way into the ring calculation, which follows their OK; the walk opens them alone, so after them it puts
// back the RF and the bunching their OK set, lest later openings meet a bunched beam whose longitudinal
// functions no calculation made.
TEST_F(EveryFormTest, AnOkWithoutAChangeStoresEveryValueWhole) {
    const std::set<std::string> proposing = {"TCustomChamDlg"}, ringInput = {"TInput_RingDlg1", "TInput_RingDlg2"};
    latticeSource_ = (dir_ / "rough-ring.lat").string();
    {
        std::ofstream out(latticeSource_, std::ios::binary);
        out << RoughenedLattice(std::string(LATTICOR_EXAMPLES) + "/rf-ring.lat");
    }
    Restart();
    if (HasFatalFailure()) return;
    std::string before, dialogs;  // the state before an opening and the dialogs it showed
    bool proposed = false;         // a dialog of the opening proposes values of its own
    bool ringInputShown = false, rfBefore = false, bunchedBefore = false;
    std::vector<std::string> faults;
    int openings = 0, compared = 0;  // openings of the walk, and those whose numbers were compared
    beforeOpening_ = [&](const std::string&) {
        dialogs.clear();
        proposed = ringInputShown = false;
        rfBefore = RFOn;
        bunchedBefore = BunchedBeam;
        for (double* x : HeldScalars())
            if (*x != 0 && SignificantDigits(*x) <= 12) *x *= 1 + 1.7e-13;
        before = ExactHeldState();
    };
    afterOpening_ = [&](const std::string& label) {
        const std::vector<double> was = NumbersOf(before), now = NumbersOf(ExactHeldState());
        if (ringInputShown) {
            RFOn = rfBefore;
            BunchedBeam = bunchedBefore;
        }
        ++openings;
        if (was.size() != now.size() || proposed) return;
        ++compared;
        for (std::size_t k = 0; k < was.size(); ++k) {
            const double a = was[k], b = now[k];
            if (a == b || std::fabs(b - a) > 1e-6 * std::fabs(a)) continue;
            if (SignificantDigits(a) >= 13 && SignificantDigits(b) <= 12) {
                std::ostringstream f;
                f.precision(17);
                f << label << " (" << dialogs << "): number " << k << " of the state went from " << a << " to " << b;
                faults.push_back(f.str());
            }
        }
    };
    WalkEveryForm([&](TForm& f, bool modal, std::vector<std::string>&) {
        if (!modal) return;
        dialogs += (dialogs.empty() ? "" : ", ") + ClassOf(f);
        proposed = proposed || proposing.contains(ClassOf(f));
        ringInputShown = ringInputShown || ringInput.contains(ClassOf(f));
        PressKey(f.ActiveControl() ? static_cast<TControl&>(*f.ActiveControl()) : f, VK_RETURN);
    });
    beforeOpening_ = afterOpening_ = nullptr;
    for (const std::string& f : faults) ADD_FAILURE() << f;
    EXPECT_GT(4 * compared, 3 * openings) << "most openings are compared";
}

TEST_F(EveryFormTest, EveryWindowAndDialogFitsTheScreenWithEveryTextInsideItsBox) {
    for (const auto& [width, height] : {std::pair{1024, 768}, std::pair{1600, 1000}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        SetScreenSize(width, height);
        Restart();
        if (HasFatalFailure()) return;
        const TRect screen{0, 0, width, height};
        static const auto written = CaptionsWrittenInSources();
        static const auto forms = FormClassesInSources();
        WalkEveryForm([screen](TForm& f, bool, std::vector<std::string>& faults) {
            const TRect r = WindowRect(f);
            if (r.Left < screen.Left || r.Top < screen.Top || r.Right > screen.Right || r.Bottom > screen.Bottom)
                faults.push_back("the window at " + RectText(r) + " runs off the screen " + RectText(screen));
            LayoutFaults(f, faults);
            // Each text the form's code may write into a shown control, tried there and taken back.
            for (std::string cls = ClassOf(f);; cls = forms.at(cls)) {
                if (const auto t = written.find(cls); t != written.end())
                    for (const TWrittenCaption& w : t->second) {
                        TControl* c = ControlNamed(f, w.Control);
                        if (!c || !c->Visible() || !HasCaption(*c) || !c->Parent()) continue;
                        const std::string was = c->Caption();
                        const TFontStyles style = c->Font().Style();
                        const TRect bounds = c->BoundsRect();
                        if (w.Style) c->Font().SetStyle(*w.Style);
                        c->SetCaption(w.Text);
                        std::vector<std::string> found;
                        ControlFaults(*c->Parent(), *c, found);
                        for (const std::string& x : found) faults.push_back("when its code writes it: " + x);
                        c->Font().SetStyle(style);
                        c->SetCaption(was);
                        c->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
                    }
                if (!forms.count(cls)) break;
            }
            // A working window's sheet, painted afresh.
            if (auto* sheet = dynamic_cast<TQuarn_Window*>(&f)) {
                const std::pair<const char*, TPaintBox*> boxes[] = {
                    {"header", sheet->PaintHeader1}, {"file header", sheet->PaintHeader2},
                    {"index titles", sheet->PaintTitle1}, {"column titles", sheet->PaintTitle2},
                    {"index columns", sheet->PaintData1},  {"data", sheet->PaintData2}};
                for (const auto& [name, box] : boxes) box->Canvas().ClearTextLog();
                sheet->RefreshDisplay(false);
                ProcessEvents();
                for (const auto& [name, box] : boxes) SheetTextFaults(name, *box, faults);
                NumberBoxFaults(*sheet, faults);
            }
        });
        // The column titles of every table the sheet can show.
        Prepare("main");
        std::vector<std::string> faults;
        EveryTableTitleFaults(dynamic_cast<TQuarn_Window&>(*Current()), faults);
        for (const std::string& f : faults) ADD_FAILURE() << f;
    }
}


// Every field of every dialog that takes a value has a name of its own, which the box for a text that is no
// number names (FieldCaption): no field goes unnamed and no two fields of one dialog share a name. The field that
// takes a notebook block's time stamp takes no value and is left out.
TEST_F(EveryFormTest, EveryFieldOfEveryDialogHasANameOfItsOwn) {
    WalkEveryForm([](TForm& f, bool modal, std::vector<std::string>& faults) {
        if (!modal) return;
        std::vector<TControl*> controls;
        InTabOrder(f, controls);
        std::map<std::string, std::vector<std::string>> fields;  // name, the fields that have it
        for (TControl* c : controls)
            if (auto* e = dynamic_cast<TEdit*>(c); e && Usable(*c) && TakesTyping(*c) && e->Text() != "Paste time stamp")
                fields[FieldCaption(*e)].push_back(e->Name());
        for (const auto& [name, edits] : fields) {
            std::string list;
            for (const std::string& e : edits) list += " " + e;
            if (name.empty()) faults.push_back("fields without a name:" + list);
            else if (edits.size() > 1) faults.push_back("fields sharing the name \"" + name + "\":" + list);
        }
    });
}

}  // namespace
}  // namespace latticor::testing
