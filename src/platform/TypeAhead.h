// Keys typed ahead into a modal dialog that is opening. Until the dialog has the keyboard, the window system
// goes on delivering keys to the window below it, which the dialog blocks and which would lose them. They are
// held and sent again, in their order, to the window that has the keyboard once it is one that may take them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace latticor::detail {

class TTypeAhead {
public:
    // A key press or release as the window system sends it.
    using Event = std::array<unsigned char, 32>;
    // A key held longer than this is dropped, as the blocked window would have dropped it.
    static constexpr long long KeepMs = 2000;
    // Keys sent again and not back within this are taken as lost (their window went meanwhile).
    static constexpr long long ReturnWaitMs = 300;
    // A press not handed out within this was taken by the toolkit itself; the keys behind it go on.
    static constexpr long long HandOutWaitMs = 200;
    // The most keys held at once; further keys go on to the blocked window.
    static constexpr std::size_t MaxHeld = 256;

    // A key event arrives at time now (ms). resent: it is one that Release gave out, back from the window system;
    // blocked: the window it would reach is blocked by a modal dialog. True when the key is held:
    // the caller keeps it from that window. A press passed on is awaited until the toolkit hands it out, since its
    // window may open a dialog then that blocks the keys behind it.
    bool Arrive(const Event& e, bool resent, bool blocked, long long now);
    // The toolkit hands out the press of this key code and time to a window.
    void HandedOut(unsigned code, std::uint32_t time);
    // The keys to send now, in their order, to the window that has the keyboard; none while that window is
    // blocked or keys sent earlier are still on their way back.
    std::vector<Event> Release(bool blocked, long long now);
    // Whether keys are held or on their way back.
    bool Waiting() const { return !held_.empty() || out_ > 0; }

private:
    struct KeyId {
        unsigned Code;
        std::uint32_t Time;
    };
    // The key events' layout: the type in the first byte (2 a press), the key code in the second, the time in
    // bytes 4 to 7.
    static bool IsPress(const Event& e);
    static KeyId IdOf(const Event& e);
    void Expire(long long now);
    bool PassOn(const Event& e, long long now);

    struct Held {
        Event Key;
        long long At;
    };
    std::deque<Held> held_;
    std::size_t out_ = 0;     // keys sent again and not yet back
    std::size_t reheld_ = 0;  // keys that came back still blocked, held again ahead of those typed later
    long long sentAt_ = 0;
    std::optional<KeyId> pending_;  // the last press passed on, until the toolkit hands it out
    long long pendingSince_ = 0;
};

// Holds the keys typed ahead into opening modal dialogs, where the program runs on an X display.
void InstallTypeAhead();
// A key press reaches a window of the program (its window system key code and time).
void KeyPressHandedOut(unsigned code, std::uint32_t time);

}  // namespace latticor::detail
