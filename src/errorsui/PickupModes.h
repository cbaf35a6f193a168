// The monitor and corrector choices that the orbit-correction and statistics dialogs share: the two option
// groups (quadrupoles as backup or elements by type, with the count in use) and their refresh from the lists.
#pragma once

#include "errors/PickupsCorrectors.h"
#include "platform/Controls.h"
#include "platform/FormBuilder.h"

namespace latticor {

// One option group: the backup button, the by-type button and the count of positions in use.
struct TPickupModeControls {
    TRadioButton* Backup = nullptr;
    TRadioButton* ByType = nullptr;
    TStaticText* Count = nullptr;
};

// The names and place of one option group on its dialog; the count stands at countTop inside the group.
struct TPickupGroupLayout {
    const char* GroupName;
    TBounds Bounds;
    const char* BackupName;
    const char* ByTypeName;
    const char* LabelName;
    const char* CountName;
    int CountTop;
};

// Builds the "MONITORS :" or "CORRECTORS :" group of role on b into backup, byType (checked) and count.
void BuildPickupGroup(TFormBuilder& b, PuRole role, const TPickupGroupLayout& layout, TNotifyEvent onBackup,
                      TNotifyEvent onByType, TRadioButton*& backup, TRadioButton*& byType, TStaticText*& count);

// Shows the lists' choices for their plane: by type only where such elements are present (else the backup
// is forced), and the count of positions each choice gives.
void ShowPickupModes(TPickupCorrectorLists& lists, const TPickupModeControls& monitors,
                     const TPickupModeControls& correctors);

}  // namespace latticor
