// The dialog that fits the survey geometry of a lattice to a typed end point by the staged geometry fit, and
// its launcher.
#pragma once

#include <memory>

#include "matching/GeomFit.h"
#include "platform/Strings.h"

namespace latticor {

class TGeomFit1Dlg : public TGeomFitDlg {
public:
    explicit TGeomFit1Dlg(TComponent* owner);
    TGroupBox *GroupBox1, *GroupBox2;
    // Entry point: Edit1 X, Edit2 Y, Edit3 Z, Edit4 horizontal angle, Edit5 roll, Edit6 elevation.
    TEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6;
    // End point: Edit7 X, Edit8 Y, Edit9 Z, Edit10 horizontal angle, Edit12 elevation.
    TEdit *Edit7, *Edit8, *Edit9, *Edit10, *Edit12;
    TEdit* Edit13;  // the time stamp of the block to load
    TButton *StartBtn, *Button1, *Button2, *Button3;
    std::unique_ptr<TStringList> NotebookBlock;

    void OnClick_Start(TObject* Sender);
    void OnClick_Finished(TObject* Sender);
    void DialogStrings();
    void OnClick_CopyToClipboard(TObject* Sender);
    void OnClick_CopyToNotebook(TObject* Sender);
    void OnClick_LoadFromNotebook(TObject* Sender);

private:
    TEdit* EntryEdits[6] = {};
    TEdit* EndEdits[5] = {};
    TLabel* EntryNames[6] = {};
    TLabel* EntryUnits[6] = {};
    TLabel* EndNames[5] = {};
    TLabel* EndUnits[5] = {};
};

// Result 1 after "FINISHED", 2 after "RESET - QUIT" (or the close box, which resets as it does).
void ExecGeomFit1Dlg(TComponent* owner, int& result);

}  // namespace latticor
