// The line input dialog: the Twiss functions and dispersion at the entry of a chosen element, the beam kind,
// the one-sigma emittances, the momentum spread or longitudinal emittance and the numbers of sigma, with the
// copy of these values to the clipboard or the notebook and their reloading from a notebook block.
#pragma once

#include <memory>
#include <string>

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Strings.h"

namespace latticor {

class TInput_LineDlg : public TForm {
public:
    TInput_LineDlg(TComponent* owner, std::string caption);

    TGroupBox *GroupBox1, *GroupBox2, *GroupBox3;
    // Label1..Label10 and Label21..Label30 head Edit1..Edit10.
    TLabel* RowLabel[11] = {};
    TLabel* UnitLabel[11] = {};
    TEdit* TwissEdit[11] = {};
    TEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6, *Edit7, *Edit8, *Edit9, *Edit10;
    TEdit *Edit11, *Edit12, *Edit13, *Edit14, *Edit15, *Edit16, *Edit17, *Edit18;
    TLabel *Label11, *Label12, *Label13, *Label14, *Label15, *Label16, *Label17, *Label18, *Label19, *Label20;
    TLabel *Label31, *Label32, *Label33, *Label34, *Label35, *Label36, *Label37, *Label38, *Label39, *Label40,
        *Label41;
    TStaticText* StaticText1;
    TRadioButton *RadioButton1, *RadioButton2;
    TButton *Button1, *Button2, *Button3, *OKBtn, *CancelBtn;

    void OnCreate_Dlg(TObject* Sender);
    void OnShow_Dlg(TObject* Sender);
    void RB1_Click(TObject* Sender);
    void RB2_Click(TObject* Sender);
    void OnClick_OK(TObject* Sender);
    void Cancel_OnClick(TObject* Sender);
    void OnClick_CopyToClipboard(TObject* Sender);
    void OnClick_CopyToNotebook(TObject* Sender);
    void OnClick_LoadFromNotebook(TObject* Sender);
    void DialogStrings();

private:
    void ShowBunchedRows(bool bunched);
    std::string caption_;
    bool coupled_ = false, scattering_ = false;
    std::unique_ptr<TStringList> lines_;
};

// Result 1 OK, 2 Cancel.
void ExecInput_LineDlg(TComponent* owner, int& result, const std::string& caption);

}  // namespace latticor
