// The table of the stored equilibrium orbits (the central one and up to eight off-axis orbits), from which the
// user picks the orbit to be set again; with the text block of the table for the clipboard and the notebook.
#pragma once

#include <array>
#include <memory>

#include "core/Globals.h"
#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Strings.h"

namespace latticor {

class TSelectOffAxisDlg : public TForm {
public:
    explicit TSelectOffAxisDlg(TComponent* owner);

    TGroupBox* GroupBox1;
    // RadioButton[k] is RadioButton<k>, k = 1..9.
    std::array<TRadioButton*, MaxOffAxisOrbits + 1> RadioButton{};
    // Cell[k][c]: row k (orbit record), column c = 1..11.
    std::array<std::array<TStaticText*, 12>, MaxOffAxisOrbits + 1> Cell{};
    std::array<TLabel*, 14> Label{};  // Label1 .. Label13
    TStaticText* StaticText100;
    TButton *OKBtn, *CancelBtn, *Button1, *Button2;
    int OrbitIndex = 1;
    std::unique_ptr<TStringList> TextBlock;

    void OnShow_Dlg(TObject* Sender);
    void OnClick_OK(TObject* Sender);
    void OnClick_Cancel(TObject* Sender);
    void OnClick_CopyToClipboard(TObject* Sender);
    void OnClick_CopyToNotebook(TObject* Sender);
    void DialogStrings();

private:
    void ShowPosition(int record);
};

// index in: the orbit in use; out: the record chosen, 1..9, or -1 after Cancel or OK with no button checked.
void ExecSelectOffAxisDlg(TComponent* window, int& index);

}  // namespace latticor
