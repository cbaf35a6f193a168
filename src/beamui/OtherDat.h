// The "other basic data" dialog: over a stretch of the lattice chosen by two element indices, the averages and
// extremes of the beta functions and dispersions, the length of the beam path and the time of flight, copied
// as a text block to the clipboard or the notebook.
#pragma once

#include <string>

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Strings.h"

namespace latticor {

class TOtherDataDlg : public TForm {
public:
    explicit TOtherDataDlg(TComponent* owner);

    TLabel *Label1, *Label2;
    TEdit *Edit1, *Edit2;
    TStaticText* StaticText17;
    TRadioGroup* RadioGroup1;
    TButton *ComputeBtn, *ClipboardBtn, *NotebookBtn, *QuitBtn;
    TGroupBox* NotesBox;
    // The sixteen result lines: name label, unit label, result text.
    TLabel* NameLabels[16];
    TLabel* UnitLabels[16];
    TStaticText* ResultTexts[16];

    bool Analytic = true;
    int From = 1, To = 1;
    TStringList DataLines;

    void OnCreate(TObject* Sender);
    void OnClick_RG1(TObject* Sender);
    void OnChange_Edit1(TObject* Sender);
    void OnChange_Edit2(TObject* Sender);
    void OnClick_Compute(TObject* Sender);
    void OnClick_QuitBtn(TObject* Sender);
    void OnClick_CopyToClipboard(TObject* Sender);
    void OnClick_CopyToNotebook(TObject* Sender);
    void ClearResults();
    void BuildDataLines();

private:
    // The index in edit: a whole number of 1..N, else message 1004 or 1003 under "PLEASE RE-EDIT" with the focus
    // back in the field, and false.
    bool ReadIndex(TEdit* edit, int& index);
    // Set while the dialog writes an index field itself, so that its change is not checked as typing.
    bool writing_ = false;
};

// Shows the dialog with owner as its owner; the display code is "SO" afterwards, also after a failure.
void ExecOtherDataDlg(TComponent* owner);

}  // namespace latticor
