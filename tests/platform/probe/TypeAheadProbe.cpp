// Run on an X display of its own by the type-ahead test: a dialog with a field opens over an active window while
// "2.5" and Enter are typed through the window system into the window that still has the keyboard, as a user
// typing ahead does. "opening": the program opens the dialog and the keys come while it opens; "burst": Enter,
// "2.5" and Enter come in one burst, and the first Enter opens the dialog. Ends with 0 when the field took the
// keys and Enter pressed the dialog's OK; with 1 when the dialog got them not whole within its time.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace {

using namespace latticor;

// The key code the server's keyboard map gives the key symbol, 0 when it has none.
xcb_keycode_t KeyCode(xcb_connection_t* c, xcb_keysym_t sym) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* map =
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, count), nullptr);
    if (!map) return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
    xcb_keycode_t code = 0;
    for (int k = 0; k < count && !code; ++k)
        for (int j = 0; j < map->keysyms_per_keycode; ++j)
            if (syms[k * map->keysyms_per_keycode + j] == sym) {
                code = static_cast<xcb_keycode_t>(setup->min_keycode + k);
                break;
            }
    free(map);
    return code;
}

// The window that has the keyboard, 0 while none of a program has it.
xcb_window_t Focus(xcb_connection_t* c) {
    xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const xcb_window_t w = r ? r->focus : 0;
    free(r);
    return w > XCB_INPUT_FOCUS_POINTER_ROOT ? w : 0;
}

// Presses and releases each key in the window that has the keyboard.
void Type(xcb_connection_t* c, const std::string& keys) {
    const xcb_window_t to = Focus(c);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    for (char ch : keys) {
        const xcb_keycode_t code = KeyCode(c, ch == '\r' ? 0xff0d : static_cast<xcb_keysym_t>(ch));
        for (std::uint8_t type : {XCB_KEY_PRESS, XCB_KEY_RELEASE}) {
            xcb_key_press_event_t e{};
            e.response_type = type;
            e.detail = code;
            e.root = root;
            e.event = to;
            e.same_screen = 1;
            xcb_send_event(c, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
        }
    }
    xcb_flush(c);
}

}  // namespace

int main(int argc, char** argv) {
    const bool burst = argc > 1 && std::string(argv[1]) == "burst";
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) return 2;
    auto below = MakeForm<TForm>(nullptr);
    below->SetCaption("BELOW");
    below->Show();
    below->SetFocus();
    for (int k = 0; k < 200 && !Focus(x); ++k) {
        ApplicationInstance().ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!Focus(x)) return 3;
    for (int k = 0; k < 20; ++k) {
        ApplicationInstance().ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    auto dialog = MakeForm<TForm>(nullptr);
    dialog->SetCaption("AHEAD");
    auto* field = new TEdit(dialog.get());
    field->SetBounds(10, 10, 150, 22);
    auto* ok = new TButton(dialog.get());
    ok->SetCaption("OK");
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    ok->SetBounds(10, 50, 80, 28);
    TTimer bound(dialog.get());
    bound.SetInterval(3000);
    bound.OnTimer = [&dialog](TObject*) { dialog->SetModalResult(mrCancel); };
    int result = 0;
    auto open = [&] {
        bound.SetEnabled(true);
        result = dialog->ShowModal();
    };
    if (burst) {
        below->SetKeyPreview(true);
        below->OnKeyDown = [&](TObject*, WORD& key, TShiftState) {
            if (key == VK_RETURN && !result) open();
        };
        Type(x, "\r2.5\r");
        for (int k = 0; k < 400 && !result; ++k) {
            ApplicationInstance().ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    } else {
        dialog->OnShow = [x](TObject*) { Type(x, "2.5\r"); };
        open();
    }
    std::printf("result %d, field \"%s\"\n", result, field->Text().c_str());
    xcb_disconnect(x);
    return result == mrOk && field->Text() == "2.5" ? 0 : 1;
}
