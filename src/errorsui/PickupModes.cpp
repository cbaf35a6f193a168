// The monitor and corrector option groups of the orbit-correction and statistics dialogs.
#include "errorsui/PickupModes.h"

#include <string>
#include <utility>

namespace latticor {

// The role changes only the texts; names and bounds come from layout. Controls are placed through
// g, so their positions count from the group box, not from the dialog. The three pointer
// references are filled for ShowPickupModes to use later.
void BuildPickupGroup(TFormBuilder& b, PuRole role, const TPickupGroupLayout& layout, TNotifyEvent onBackup,
                      TNotifyEvent onByType, TRadioButton*& backup, TRadioButton*& byType, TStaticText*& count) {
    const bool monitors = role == PuRole::Monitor;
    TFormBuilder g = b.Inside(b.GroupBox(layout.GroupName, monitors ? "MONITORS :" : "CORRECTORS :", layout.Bounds));
    backup = g.RadioButton(layout.BackupName,
                             monitors ? "Use entries to quadrupoles for positions (backup mode)"
                                      : "Use quadrupoles for positions (backup mode)",
                             {12, 20, 320, 22})
                   .OnClick(std::move(onBackup));
    byType = g.RadioButton(layout.ByTypeName,
                             monitors ? "Use elements of types HPU, VPU, HVPU" : "Use elements of types HCORR, VCORR, HVCOR",
                             {12, 44, 320, 22}, true)
                   .OnClick(std::move(onByType));
    g.Label(layout.LabelName, monitors ? "Total no. of monitors available" : "Total no. of correctors available",
            {12, layout.CountTop + 2, 230, 20});
    count = g.StaticText(layout.CountName, "0", {250, layout.CountTop, 70, 22});
    count->SetColor(TColor(0x80FFFF));  // RGB(255, 255, 128)
}

void ShowPickupModes(TPickupCorrectorLists& lists, const TPickupModeControls& monitors,
                     const TPickupModeControls& correctors) {
    const char plane = lists.Plane;
    for (auto [role, mode] : {std::pair{PuRole::Monitor, monitors}, std::pair{PuRole::Corrector, correctors}}) {
        // UseTypes yields a reference into the lists, so clearing the flag two lines on changes
        // the stored choice itself. The correction that follows then works with what the buttons
        // show.
        bool& useTypes = lists.UseTypes(plane, role);
        const bool present = lists.TypesPresent(plane, role);
        // This must come before the buttons and the count are set. With no such elements present,
        // by-type is greyed and unchecked, backup is checked, and the count is that of the backup
        // positions.
        if (!present) useTypes = false;
        mode.ByType->SetEnabled(present);
        mode.ByType->SetChecked(useTypes);
        mode.Backup->SetChecked(!useTypes);
        mode.Count->SetCaption(std::to_string(lists.Count(plane, role, useTypes)));
    }
}

}  // namespace latticor
