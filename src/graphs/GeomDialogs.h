// The two dialogs of the geometry window: the zoom, scale and position of the view with its grid and line
// widths, and the half-widths with which the element solids are drawn.
#pragma once

#include <array>

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TZoomDlg : public TForm {
public:
    explicit TZoomDlg(TComponent* owner);
    TEdit *Edit1, *Edit2, *Edit3, *Edit5, *Edit7, *Edit8;
    TCheckBox* CheckBox1;
    TGroupBox *ZoomGroup, *PositionGroup;
    std::array<TLabel*, 3> PositionLabels{};
    TLabel* ZoomLabel;
    TButton *OKBtn, *CancelBtn;
    int LineWidthValue = 1, GridWidthValue = 1, GridIntervalsValue = 10;
    double GridSpacing = 1, GridShiftX = 0, GridShiftY = 0;
    bool ResetDefaults = false;
    void OnShow_Zoom(TObject*);
    void OK_Click(TObject*);
    void CheckBox1_Click(TObject*);
};
// Copies the values in, shows the dialog modally and copies every field back whatever the result; returns
// the modal result (1 OK).
int ExecZoomDlg(TComponent* owner, bool& reset, double& spacing, double& shiftX, double& shiftY, int& lineWidth,
                int& gridWidth, int& intervals);

class TWidth_Dlg : public TForm {
public:
    explicit TWidth_Dlg(TComponent* owner);
    std::array<TEdit*, 9> Edit{};  // Edit1 .. Edit9
    TButton *OKBtn, *CancelBtn;
    std::array<double, 9> HalfWidthValues{};
    void OnShow_Width(TObject*);
    void OK_Click(TObject*);
};
// The nine half-widths in the order dipole, quad, sextupole, RF, solenoid, thin lens, monitor, electric bend,
// electric quad [m]; returns the modal result.
int ExecWidth_Dlg(TComponent* owner, std::array<double*, 9> halfWidths);

}  // namespace latticor
