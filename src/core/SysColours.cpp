// Recording, applying and restoring the program's system-colour scheme.
#include "core/SysColours.h"

#include "platform/Graphics.h"

namespace latticor {

// Entry k of each colour table belongs to entry k of the element list built here, so the two must
// keep the same order. Recording reads the current colours through that list, while applying and
// restoring both go through SetAll with a different table. RecordSysColours has to run before the
// scheme is first applied, or the restore would bring back the scheme itself. The caption lookup
// only returns a colour and leaves SysColourScheme unchanged.
const Table<int, 1, SysColourCount>& SysColourElements() {
    static const Table<int, 1, SysColourCount> elements = [] {
        // The position here fixes the table index: COLOR_ACTIVECAPTION is e[1] and so lands in
        // t[2], the entry rewritten for each working window.
        constexpr int e[SysColourCount] = {
            COLOR_ACTIVEBORDER, COLOR_ACTIVECAPTION, COLOR_APPWORKSPACE, COLOR_BTNFACE, COLOR_BTNSHADOW,
            COLOR_BTNTEXT, COLOR_CAPTIONTEXT, COLOR_GRAYTEXT, COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT,
            COLOR_INACTIVEBORDER, COLOR_INACTIVECAPTION, COLOR_MENU, COLOR_MENUTEXT, COLOR_SCROLLBAR, COLOR_WINDOW,
            COLOR_WINDOWFRAME, COLOR_WINDOWTEXT};
        Table<int, 1, SysColourCount> t;
        for (int k = 1; k <= SysColourCount; ++k) t[k] = e[k - 1];
        return t;
    }();
    return elements;
}

Table<std::uint32_t, 1, SysColourCount> DefaultSysColourScheme() {
    // Same order as the element list: v[1] = 0x800000 becomes t[2], a dark blue active caption
    // (blue 0x80, green and red 0).
    constexpr std::uint32_t v[SysColourCount] = {0x808080, 0x800000, 0xC0C0C0, 0xC0C0C0, 0x808080, 0x000000,
                                                 0xFFFFFF, 0x808080, 0x000000, 0xFFFFFF, 0x808080, 0x808080,
                                                 0xE0E0E0, 0x000000, 0xE0E0E0, 0xFFFFFF, 0x000000, 0x000000};
    Table<std::uint32_t, 1, SysColourCount> t;
    for (int k = 1; k <= SysColourCount; ++k) t[k] = v[k - 1];
    return t;
}

Table<std::uint32_t, 1, SysColourCount> SysColourScheme = DefaultSysColourScheme();

namespace {
void SetAll(const Table<std::uint32_t, 1, SysColourCount>& values) {
    int elements[SysColourCount];
    TColor colours[SysColourCount];
    for (int k = 1; k <= SysColourCount; ++k) {
        // The call takes parallel zero-based arrays, hence the shift from table index k to k - 1.
        elements[k - 1] = SysColourElements()[k];
        colours[k - 1] = values[k];
    }
    SetSysColors(SysColourCount, elements, colours);
}
}  // namespace

void RecordSysColours() {
    for (int k = 1; k <= SysColourCount; ++k) SavedSysColours[k] = GetSysColor(SysColourElements()[k]);
}

void ApplySysColourScheme() { SetAll(SysColourScheme); }

void RestoreSysColours() { SetAll(SavedSysColours); }

bool WorkingWindowCaptionColour(std::string_view name, std::uint32_t& colour) {
    struct Entry {
        std::string_view Name;
        std::uint32_t Colour;
    };
    static constexpr Entry entries[] = {{"main", 0x800080}, {"edit", 0x008080}, {"ring", 0x000080},
                                        {"line", 0x800000}, {"kick", 0x008000}, {"algn", 0x000000},
                                        {"anal", 0x808000}};
    for (const Entry& e : entries)
        if (e.Name == name) {
            colour = e.Colour;
            return true;
        }
    // No exact, case-sensitive match: colour is left untouched, so the caller's value stands.
    return false;
}

}  // namespace latticor
