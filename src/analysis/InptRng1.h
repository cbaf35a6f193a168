// The ring input dialogs: the survey closing errors and the closing verdict, the RF choice, the one-sigma
// emittances, the momentum spread or longitudinal emittance and the numbers of sigma of the envelopes;
// TInput_RingDlg2 adds the choice between the perturbation and the exact treatment of coupling.
#pragma once

#include <memory>

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Strings.h"

namespace latticor {

class TInput_RingDlg1 : public TForm {
public:
    explicit TInput_RingDlg1(TComponent* owner, bool coupledForm = false);

    TGroupBox *GroupBox1, *GroupBox3, *GroupBox4, *GroupBox5 = nullptr;
    TLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8, *Label9;
    TStaticText *StaticText1, *StaticText2, *StaticText3, *StaticText4, *StaticText5;
    TLabel* Label11;
    TRadioGroup* RadioGroup1;
    TLabel *Label12, *Label13, *Label14, *Label15, *Label31, *Label32, *Label33, *Label35, *Label36, *Label37;
    TEdit *Edit11, *Edit12, *Edit13, *Edit14, *Edit15, *Edit17;
    TLabel *Label16 = nullptr, *Label17 = nullptr, *Label18 = nullptr, *Label19 = nullptr;
    TRadioGroup* RadioGroup2 = nullptr;
    TButton *OKBtn, *CancelBtn, *Button2, *Button3;

    void OnCreate_Dlg(TObject* Sender);
    void OnClick_RadioGroup1(TObject* Sender);
    void OnClick_RadioGroup2(TObject* Sender);
    void OnClick_OK(TObject* Sender);
    void OnClick_Cancel(TObject* Sender);
    void OnClick_CopyToClipboard(TObject* Sender);
    void OnClick_CopyToNotebook(TObject* Sender);
    void DialogStrings();

    // The coupled-analysis choice of the coupled form (EXACT chosen at OK).
    bool CoupledChoice = false;

private:
    bool coupled_;
    std::unique_ptr<TStringList> lines_;
    int rfStatus_ = 1;
    bool bunched_ = false;  // the beam the dialog shows bunched; the program's only after an OK
};

// The coupled form: the same dialog with the coupling group.
class TInput_RingDlg2 : public TInput_RingDlg1 {
public:
    explicit TInput_RingDlg2(TComponent* owner) : TInput_RingDlg1(owner, true) {}
};

// Launchers: result 1 OK, 2 Cancel, 3 OK with RF on that could not be adjusted, 4 OK with the RF adjusted.
void ExecInput_RingDlg1(TComponent* owner, int& result);
void ExecInput_RingDlg2(TComponent* owner, int& result, bool& coupled);

}  // namespace latticor
