// The editor of the monitors and correctors of one plane: each unit of the plane's monitor and corrector
// families is a line with its position, name and status, and the buttons toggle the statuses (removed,
// zero-set, discounted and removed, discounted and used) that the closed-orbit correction reads.
#pragma once

#include "errors/PickupsCorrectors.h"
#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TEditPUCR_Dlg : public TForm {
public:
    explicit TEditPUCR_Dlg(TComponent* owner);

    TPickupCorrectorLists Lists;  // the working copy, given back on OK

    TListBox* ListBox1 = nullptr;  // monitors
    TListBox* ListBox2 = nullptr;  // correctors
    TLabel* Label1 = nullptr;      // "USING  QUADRUPOLE  POSITIONS  FOR  MONITORS"
    TLabel* Label2 = nullptr;      // "USING QUADRUPOLE  POSITIONS  FOR  CORRECTORS"
    TButton* Button1 = nullptr;    // monitors: "REMOVE"
    TButton* Button2 = nullptr;    // monitors: "ZERO-SET"
    TButton* Button3 = nullptr;    // correctors: "REMOVE"
    TButton* Button4 = nullptr;    // correctors: "DISCOUNT-REM"
    TButton* Button5 = nullptr;    // correctors: "DISCOUNT-USE"
    TButton* OKBtn = nullptr;
    TButton* CancelBtn = nullptr;

    void OnShow_Dlg(TObject* sender);
    void OnClick_Bttn1(TObject* sender);
    void OnClick_Bttn2(TObject* sender);
    void OnClick_Bttn3(TObject* sender);
    void OnClick_Bttn4(TObject* sender);
    void OnClick_Bttn5(TObject* sender);
    void OnClick_OK(TObject* sender);

private:
    // Reads one box back into its list: false (after the message) when more than 103 lines are not removed.
    bool WriteBack(TListBox& box, PuRole role, const char* tooMany);
};

// Runs the editor for lists.Plane; result is the modal result, and unless it is 2 (Cancel) the statuses and
// counts are copied back into lists.
void ExecEditPUCR_Dlg(TComponent* owner, int& result, TPickupCorrectorLists& lists);

}  // namespace latticor
