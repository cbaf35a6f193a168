// The global renaming dialog of the edit window: takes the present name of a series and its new name and
// checks both; the edit window renames the units after modal result 1.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TGlobRenamDlg : public TForm {
public:
    explicit TGlobRenamDlg(TComponent* owner);

    TLabel *Label1, *Label2, *Label3, *Label4, *Label5;
    TEdit *Edit1, *Edit2;
    TButton *Button1, *CancelBtn;
    TGroupBox* GroupBox1;

    // Both edits show the name of the first selected line, or of the cursor line.
    void OnCreate_Renam(TObject* Sender);
    // "Re-Name": closes with modal result 1 when the present name exists and the new one does not (an empty
    // new name, confirmed, becomes 12 blanks).
    void Click_ReName(TObject* Sender);
};

}  // namespace latticor
