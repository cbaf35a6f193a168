// The magnet gap tool of the edit window: sets the half gap (dipole gap half height or lens inscribed radius)
// of the units chosen by name, alias or type (wild card "?") in an index range that need gap data.
#pragma once

#include "editor/UnitSelection.h"

namespace latticor {

// Whether the unit at i is of a type that uses gap data (not a drift, monitor, marker, scatterer, thin lens or
// bracket line).
bool NeedsGapData(int i);

class TCustomGapDlg : public TCustomSelectDlg {
public:
    explicit TCustomGapDlg(TComponent* owner);

    TRadioGroup* RadioGroup1;
    TGroupBox *GroupBox1, *GroupBox0;
    TLabel *Label1, *Label2, *Label3, *Label4, *Label6, *Label14;
    TEdit* Edit1;
    TButton *ApplyBtn, *Button1, *OKBtn;

    double GapValue = 0.1;  // m; 0 means the gap is ignored

    void OnShow_Gap(TObject* Sender);
    // "Apply to all units found".
    void Click_Apply(TObject* Sender);
    // "Confirm one by one".
    void Click_OneByOne(TObject* Sender);

private:
    bool CheckData();
    // The summary after an update: found units selected, gapUnits of them needing gap data, updated set.
    static void Summary(int found, int gapUnits, int updated);
};

// Shows the tool for the range first..last of a lattice of unitCount units; modalResult 1 after "Quit".
void ExecCustomGapDlg(TComponent* owner, int first, int last, int& modalResult, int unitCount);

}  // namespace latticor
