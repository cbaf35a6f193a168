// The dialog that loads a MAD-X lattice file: the choice of normal or strict signs, the file, and the list of
// the decoder's messages and result. The decoding itself is exchange/LoadMadX.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "exchangeui/ExchangeDialogs.h"
#include "exchangeui/MadxConventions.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"

namespace latticor {

class TLoadMADXDlg : public TForm {
public:
    explicit TLoadMADXDlg(TComponent* owner);

    TMadxConventionBoxes Boxes;
    TButton *NormBtn, *StrictBtn, *CancelBtn, *OKLoadBtn;
    TLabel* MessagesLabel;
    TListBox* ListBox1;
    std::unique_ptr<TMessageLines> Messages;  // the lines ListBox1 shows
    TOpenDialog* OpenDialog1;

    bool StrictSigns = false;
    std::vector<std::string> MessageList;  // the decoder's messages
    int ResultCode = 2;                    // 2 until a file is decoded, then 1, 4 or 7
    int BeamItems = 0;                     // what the BEAM statement supplied, 0 to 2
    bool Purged = false;                   // "Purge and Quit" was pressed

    void OnCreate_Load(TObject* Sender);
    void OnClick_Normal(TObject* Sender);
    void OnClick_Strict(TObject* Sender);
    void OnClick_Cancel(TObject* Sender);

private:
    // 1 a file was chosen (its path in path), 2 an empty name, 3 the open dialog was cancelled.
    int ChooseMadxFile(std::string& path);
    void Load(bool strict);
};

// Shows the dialog modally with the given owner. result: 2 when "Purge and Quit" closed it or it closed before a
// file was decoded, otherwise the decoder's result code; beamItems: the beam items the file supplied.
void ExecLoadMADXDlg(TComponent* owner, int& result, int& beamItems);

}  // namespace latticor
