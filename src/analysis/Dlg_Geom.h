// The survey-geometry dialog: the position and orientation of the lattice entrance in the global survey frame,
// from which the geometry of the whole lattice is laid out; with the reloadable text block of its six inputs.
#pragma once

#include <memory>

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Strings.h"

namespace latticor {

class TGeomDlg : public TForm {
public:
    explicit TGeomDlg(TComponent* owner);

    TGroupBox *GroupBox1, *GroupBox2;
    TLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label12, *Label13, *Label14, *Label15, *Label16,
        *Label17, *Label18;
    TEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6, *Edit7;
    TButton *OKBtn, *CancelBtn, *Button1, *Button2, *Button3;
    std::unique_ptr<TStringList> TextBlock;

    void OnClick_Compute(TObject* Sender);
    void OnClick_CopyToClipboard(TObject* Sender);
    void OnClick_CopyToNotebook(TObject* Sender);
    void OnClick_LoadFromNotebook(TObject* Sender);
    void DialogStrings();
};

// Shows the dialog; on Compute lays the geometry out from the entered start and keeps that start in Settings.
// result 1 done, 2 cancelled, otherwise the failed geometry's status.
void ExecGeomDlg(TComponent* mainWindow, int& result);

}  // namespace latticor
