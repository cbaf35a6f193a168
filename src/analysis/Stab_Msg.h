// The stability report of the ring analysis: the traces of the one-turn matrices with the verdict, when the
// ring has no periodic transverse (or, with RF on, longitudinal) solution.
#pragma once

#include <memory>

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Strings.h"

namespace latticor {

class TStabMessage : public TForm {
public:
    explicit TStabMessage(TComponent* owner);
    TLabel *Label1, *Label2, *Label3, *Label4, *Label5;
    TStaticText *StaticText1, *StaticText2, *StaticText3;
    TButton *OKBtn, *Button1, *Button2, *Button3;
    // The three traces shown (twice the half traces).
    double TraceX = 0, TraceZ = 0, TraceS = 0;

    void OnShow_Dlg(TObject* Sender);
    void DialogStrings();
    void OnClick_CopyToClipboard(TObject* Sender);
    void OnClick_CopyToNotebook(TObject* Sender);
    void OnClick_OK(TObject* Sender);
    const TStringList& Lines() const { return *lines_; }

private:
    std::unique_ptr<TStringList> lines_;
};

// Result 1 Continue, 3 Cancel, 2 the close box.
void ExecStabMessage(TComponent* owner, int& result, double halfTraceX, double halfTraceZ, double halfTraceS);

// The datasets a ring or line analysis could make, with YES or NO.
class TCalcStatus_Dlg : public TForm {
public:
    explicit TCalcStatus_Dlg(TComponent* owner);
    TLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label7;
    TStaticText *StaticText1, *StaticText2, *StaticText3, *StaticText4, *StaticText5;
    TButton *OKBtn, *CancelBtn;
    void OnCreate_Dlg(TObject* Sender);
};
void ExecCalcStatus_Dlg(TComponent* owner, int& result);

// A lattice whose matrices couple the longitudinal plane: only tracking is possible.
class TMatrixOnlyDlg : public TForm {
public:
    explicit TMatrixOnlyDlg(TComponent* owner);
    TGroupBox* GroupBox1;
    TLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8, *Label9;
    TStaticText *StaticText1, *StaticText2, *StaticText3, *StaticText4, *StaticText5;
    TButton *OKBtn, *CancelBtn;
    void OnCreate_Dlg(TObject* Sender);
};
void ExecMatrixOnlyDlg(TComponent* owner, int& result);

}  // namespace latticor
