// The scaling dialog of the tune diagram window: the four limits of the chart shown, the largest |dp/p| of the
// momentum panels, the shared line widths and the grid counts.
#pragma once

#include <array>

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TTuneScaleDlg : public TForm {
public:
    explicit TTuneScaleDlg(TComponent* owner);
    // Edit[0] .. Edit[9] are Edit1 .. Edit10, Label[0] .. Label[9] are Label1 .. Label10.
    std::array<TEdit*, 10> Edit{};
    std::array<TLabel*, 10> Label{};
    TButton *Button1, *Button2;
    double DlgMaxQx = 0, DlgMinQx = 0, DlgMaxQz = 0, DlgMinQz = 0, DlgMaxDpP = 0;
    int DlgLineWidth = 1, DlgAxisWidth = 2, DlgGridWidth = 1, DlgHorzIntervals = 1, DlgVertIntervals = 1;
    // 1 tune diagram, 2 tunes versus dp/p, 3 phase diagram, 4 phases versus dp/p.
    int ScaleMode = 1;

    void OnShow_TScale(TObject*);
    void OnClick_OK(TObject*);
};

// Shows the dialog for mode 1..4 with the values given; on OK (result 1) the values come back as entered (the
// limit pairs put in order, the dp/p as its magnitude), else unchanged.
int ExecTuneScaleDlg(TComponent* owner, int mode, double& maxQx, double& minQx, double& maxQz, double& minQz,
                     double& maxDpP, int& lineWidth, int& axisWidth, int& gridWidth, int& horzIntervals,
                     int& vertIntervals);

}  // namespace latticor
