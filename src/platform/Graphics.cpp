// System-colour table and colour resolution of the form framework.
#include "platform/Graphics.h"

#include <array>
#include <cmath>

namespace latticor {

namespace {
// The classic desktop scheme, 0x00BBGGRR.
std::array<TColor, SysColorCount>& SysColors() {
    // A function-local static is built on first use, so the table is ready even for a call made
    // during static initialisation elsewhere.
    static std::array<TColor, SysColorCount> c = {
        0xC8D0D4, 0xA56E3A, 0x6A240A, 0x808080, 0xC8D0D4, 0xFFFFFF, 0x000000, 0x000000,
        0x000000, 0xFFFFFF, 0xC8D0D4, 0xC8D0D4, 0x808080, 0x6A240A, 0xFFFFFF, 0xC8D0D4,
        0x808080, 0x808080, 0x000000, 0xC8D0D4, 0xFFFFFF, 0x404040, 0xC8D0D4, 0x000000,
        0xE1FFFF, 0xB5B5B5, 0x800000, 0xF0CAA6, 0xC0C0C0, 0x6A240A, 0xC8D0D4};
    return c;
}
std::function<void()>& Listener() {
    static std::function<void()> l;
    return l;
}
}  // namespace

TColor GetSysColor(int index) {
    // An index outside 0..30 yields 0, which is black.
    if (index < 0 || index >= SysColorCount) return 0;
    return SysColors()[std::size_t(index)];
}

void SetSysColors(int count, const int* elements, const TColor* values) {
    // Bad indices are skipped. The mask drops the top byte, so an entry never holds a
    // system-colour flag and ColorToRGB needs one lookup.
    for (int k = 0; k < count; ++k)
        if (elements[k] >= 0 && elements[k] < SysColorCount) SysColors()[std::size_t(elements[k])] = values[k] & 0xFFFFFF;
    // Runs once per batch, after all entries are stored.
    if (Listener()) Listener()();
}

void SetSysColorListener(std::function<void()> listener) { Listener() = std::move(listener); }

TColor ColorToRGB(TColor color) {
    // Must precede the mask below, which would turn clNone into 0xFFFFFF, white.
    if (color == clNone || color == clDefault) return clBlack;
    if (color & clSysColor) return GetSysColor(int(color & 0xFF));
    return color & 0xFFFFFF;
}

int TFont::Size() const { return int(std::lround(std::abs(height_) * 72.0 / ppi_)); }

void TFont::SetSize(int points) {
    // 8 points at 96 ppi gives 10.67, stored as -11; Size() turns that into 8.25 and returns 8.
    height_ = -int(std::lround(points * ppi_ / 72.0));
    Changed();
}

}  // namespace latticor
