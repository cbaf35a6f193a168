// The keyboard in every dialog: where it starts, the arrows reaching the options, Esc leaving and Enter pressing
// a default button; every field named apart for the box of a text that is no number.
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
#include <vector>

#include "EveryFormWalk.h"
#include "platform/Controls.h"
#include "platform/TestingForms.h"
#include "shell/InputCheck.h"
#include "support/FormLayout.h"

namespace latticor::testing {
namespace {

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
