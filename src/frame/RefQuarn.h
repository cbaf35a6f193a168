// The references list: literature on accelerator optics and the physics and file formats the program uses,
// which the user can copy to the clipboard or the notebook.
#pragma once

#include <memory>

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Strings.h"

namespace latticor {

class TReferenceQN : public TForm {
public:
    explicit TReferenceQN(TComponent* owner);
    TListBox* ListBox1;
    TButton *CopyClipButton, *CopyNoteButton, *FinishedButton;
    void OnCreate(TObject* Sender);
    void OnClickOK_RefQN(TObject* Sender);
    void OnClick_CopyToClipBoard(TObject* Sender);
    void OnClick_CopyToNotebook(TObject* Sender);
    // Builds the text block: "Selected References", the selected lines in order, an empty line.
    void ReferenceStrings();
    TStringList* Block() const { return block_.get(); }

private:
    std::unique_ptr<TStringList> block_;
};

void ExecReferenceQN(TComponent* owner);

}  // namespace latticor
