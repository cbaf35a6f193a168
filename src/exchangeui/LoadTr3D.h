// The dialog that loads a TRACE-3D file: the two convention panels, the file, and the list of the problems
// met. The decoding itself is exchange/LoadTr3D.
#pragma once

#include <memory>

#include "exchangeui/ExchangeDialogs.h"
#include "exchangeui/Trace3DConventions.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"

namespace latticor {

class TTrace3DDlg : public TForm {
public:
    explicit TTrace3DDlg(TComponent* owner);

    TTrace3DConventionBoxes Boxes;
    TButton *ContinueBtn, *OKSaveBtn, *Cancel;
    TLabel* ProblemsLabel;
    TListBox* ListBox1;
    std::unique_ptr<TMessageLines> Messages;  // the lines ListBox1 shows
    TOpenDialog* OpenDialog1;

    int ResultCode = 2;  // 2 until a file is decoded (or after an empty name), 3 after a cancelled choice, 1

    bool Purged = false;  // "Cancel" was pressed

    void OnCreate_Load(TObject* Sender);
    void OnClick_Load(TObject* Sender);
    void OnClick_Cancel(TObject* Sender);
};

// Shows the dialog modally with the given owner. result: 2 when "Cancel" closed it or it closed before a file was
// decoded, otherwise ResultCode.
void ExecTrace3DDlg(TComponent* owner, int& result);

}  // namespace latticor
