// Every window and dialog fits a small and a large screen with every text inside its box, in the states its
// code writes its captions in too.
#include <algorithm>
#include <array>
#include <cctype>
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
#include <vector>

#include "EveryFormWalk.h"
#include "datasheet/SheetGeometry.h"
#include "frame/RefQuarn.h"
#include "frame/Wnd_Qarn.h"
#include "platform/Canvas.h"
#include "platform/Controls.h"
#include "platform/Grids.h"
#include "platform/TestingForms.h"
#include "support/FormLayout.h"

namespace latticor::testing {
namespace {

namespace fs = std::filesystem;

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
        // Each expression is tried only on the lines that hold its fixed part: the source is long and the
        // library's expressions are slow where the tests are built unoptimised.
        while (std::getline(in, line)) {
            if (!line.empty() && !std::isspace(static_cast<unsigned char>(line[0])) &&
                line.find("::") != std::string::npos && std::regex_search(line, m, method)) {
                cls = m[1];
                styles.clear();
            }
            if (line.find("->Font().SetStyle({") != std::string::npos && std::regex_search(line, m, styling)) {
                const std::string list = m[2];
                TFontStyles st;
                for (const auto& [word, bit] : {std::pair{"fsBold", fsBold}, std::pair{"fsItalic", fsItalic},
                                                std::pair{"fsUnderline", fsUnderline}})
                    if (list.find(word) != std::string::npos) st = st | bit;
                styles[m[1]] = st;
            }
            if (cls.empty() || line.find("->SetCaption(") == std::string::npos) continue;
            // A call that runs over several lines is read as one, its adjacent literals joined.
            for (std::string more; line.find(");") == std::string::npos && std::getline(in, more);)
                line += more.substr(std::min(more.find_first_not_of(' '), more.size()));
            line = std::regex_replace(line, adjacent, "");
            if (!std::regex_search(line, m, call)) continue;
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

TEST_F(EveryFormTest, EveryWindowAndDialogFitsTheScreenWithEveryTextInsideItsBox) {
    for (const auto& [width, height] : {std::pair{1024, 768}, std::pair{1600, 1000}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        SetScreenSize(width, height);
        Restart();
        if (HasFatalFailure()) return;
        const TRect screen{0, 0, width, height};
        static const auto written = CaptionsWrittenInSources();
        static const auto& forms = FormClassesInSources();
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

}  // namespace
}  // namespace latticor::testing
