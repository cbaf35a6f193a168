// The walk through every form of the program: each form opened from its working window as the program opens it,
// every dialog it shows inspected and cancelled, and the check that no form class of the sources was left out.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ProgramWalk.h"
#include "platform/Controls.h"
#include "platform/MessageBox.h"
#include "platform/Testing.h"
#include "platform/TestingForms.h"
#include "shell/MainForm.h"

namespace latticor::testing {

// The class name of a form, without its namespace.
std::string ClassOf(const TForm& f);

// Every form class of the program and the class it derives from, read from the sources.
const std::map<std::string, std::string>& FormClassesInSources();

// The controls of a form in tab order: each control, then the controls inside it.
void InTabOrder(TWinControl& w, std::vector<TControl*>& out);
bool Usable(TControl& c);
// A control that takes the user's typing.
bool TakesTyping(TControl& c);

// One form to open: the working window it is opened from, and how the program opens it there. The dialogs it
// shows are cancelled, or with accept answered by Enter, where the form comes after a dialog.
struct TOpening {
    const char* window;
    std::function<void(TForm& window)> open;
    bool accept = false;
};

// Every dialog of the program, through its opening routine, and the modeless windows.
std::vector<TOpening> Openings();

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
        const auto& forms = FormClassesInSources();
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

}  // namespace latticor::testing
