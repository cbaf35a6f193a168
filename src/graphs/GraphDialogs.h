// The dialogs of the plot windows' standard touches: scaling, lattice range, clipping, show/hide of lattice-bar
// elements, the image-file choice, the graph colours and the print-graph page settings.
#pragma once

#include <array>

#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"

namespace latticor {

class TScalesDlg : public TForm {
public:
    TScalesDlg(TComponent* owner, bool pointSizeShown, int layout);
    std::array<TEdit*, 11> Edit{};  // Edit1 .. Edit11
    std::array<TLabel*, 14> Label{};
    TButton *OKBtn, *CancelBtn;
    double FirstVMax = 0, FirstHMax = 0, SecondVMax = 0, SecondHMax = 0;
    int LineWidth = 1, AxisWidth = 2, GridWidth = 1, HorzIntervals = 10, VertIntervals = 4, WallWidth = 2,
        PointSize = 2;
    void OnShow_Scales(TObject*);
    void OK_Click(TObject*);

private:
    bool pointSizeShown_;
    int layout_;
};
// Edits the maxima and widths; returns the modal result (2 at once for layout -1). Cancel returns the inputs.
int ExecScalesDlg(TComponent* owner, bool pointSizeShown, int layout, double& firstVMax, double& firstHMax,
                  double& secondVMax, double& secondHMax, int& lineWidth, int& axisWidth, int& gridWidth,
                  int& horzIntervals, int& vertIntervals, int& wallWidth, int& pointSize);

// The lattice range dialog (clipping = false) and the clipping dialog.
class TLatRangeDlg : public TForm {
public:
    TLatRangeDlg(TComponent* owner, bool clipping);
    TEdit *Edit1, *Edit2;
    TLabel* Label5;
    TButton *OKBtn, *CancelBtn;
    int First = 1, Last = 1;
    void OK_Click(TObject*);
};
using TClippingDlg = TLatRangeDlg;
// Both put an inverted pair in order.
int ExecLatRangeDlg(TComponent* owner, int& first, int& last);
int ExecClippingDlg(TComponent* owner, int& first, int& last);

class TShowDlg : public TForm {
public:
    explicit TShowDlg(TComponent* owner);
    std::array<TCheckBox*, 8> CheckBox{};
    TButton *OKBtn, *CancelBtn;
    void OK_Click(TObject*);
};
int ExecShowDlg(TComponent* owner);

class TWriteGrphDlg : public TForm {
public:
    // epsOffered false: the two EPS options are disabled and the bitmap is chosen.
    explicit TWriteGrphDlg(TComponent* owner, bool epsOffered = true);
    TRadioGroup* RadioGroup1;
    TButton *OKBtn, *CancelBtn;
    int Option = 0;
    void OK_Click(TObject*);

private:
    bool epsOffered_;
};
// option: the chosen item (0 when OK was not pressed).
int ExecWriteGrphDlg(TComponent* owner, int& option, bool epsOffered = true);

class TColoursDlg : public TForm {
public:
    explicit TColoursDlg(TComponent* owner);
    TListBox *ListBox1, *ListBox2, *ListBox3;
    TPanel *Panel1, *Panel2, *Panel3;
    TButton *Button1, *Button2, *Button3, *OKBtn;
    TColorDialog* ColorDialog1;
    // Opens the colour dialog for the selected item of list 1, 2 or 3.
    void ChangeColour(int list);
    // Resets list 1, 2 or 3 to its defaults.
    void ResetDefaults(int list);
    void ShowSelected(int list);
};
int ExecColoursDlg(TComponent* owner);

class TGrphPrntDlg : public TForm {
public:
    explicit TGrphPrntDlg(TComponent* owner);
    TCheckBox *CB1, *CB2, *CB3, *CB4;
    TEdit *Edit1, *Edit2, *Edit3, *Edit4;
    TButton *Print, *Cancel, *PrntSetUp;
    void Print_OnClick(TObject*);
    void OnClick_Printer(TObject*);
};
int ExecGrphPrntDlg(TComponent* owner);

}  // namespace latticor
