// The survey-geometry dialog: the position and orientation of the lattice entrance in the global survey frame,
// from which the geometry of the whole lattice is laid out; with the reloadable text block of its six inputs.
#pragma once

#include <memory>

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Strings.h"

namespace latticor {

class TInputCheck;

// The angles of a survey entry or end point as typed: a value within 1e-5 beyond an end of its range is taken
// as that end, then the range is checked, bounds included: horizontal 0..2 pi (1007 under "PLEASE RE-EDIT HORIZ.
// ANGLE"), roll -pi..pi (1008, "PLEASE RE-EDIT ROLL ANGLE", skipped when roll is nullptr), elevation -pi/2..pi/2
// (1009, "PLEASE RE-EDIT ELEVATION"). The check's caption is "PLEASE RE-EDIT" again afterwards.
void CheckSurveyAngles(TInputCheck& in, double& horizontal, TEdit* horizontalEdit, double* roll, TEdit* rollEdit,
                       double& elevation, TEdit* elevationEdit);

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
