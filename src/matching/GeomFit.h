// What the two geometry-fit dialogs share: the staged fit with its stage box (candidate list, index and step
// fields, "(Re) -COMPUTE", "NEXT routine", "PRIOR routine" and the result rows), the strategy and notes boxes,
// and the reset copies of the lengths, bends and edge angles that "RESET - QUIT" reads back. The end-point fit
// and the ring-closing fit differ only where `RingClosing` says.
#pragma once

#include "matching/GeomFitSteps.h"
#include "platform/Controls.h"
#include "platform/FormBuilder.h"
#include "platform/Forms.h"

namespace latticor {

class TGeomFitDlg : public TForm {
public:
    // Strategy box with the lines of the four stages.
    TGroupBox *GroupBox3, *GroupBox4, *GroupBox5;
    TLabel *Label26, *Label27, *Label28, *Label29;
    // Stage box.
    TButton *SkipBwrdBtn, *SkipFwrdBtn, *ComputeBtn;
    TListBox* ListBox1;
    TEdit *Edit14, *Edit15, *Edit16, *Edit17;
    TLabel *Label40, *Label41, *HintLabel;
    TLabel* RowLabels[3] = {};
    // The ring-closing fit's note on the horizontal angle (nullptr in the end-point fit).
    TLabel* AngleNote = nullptr;
    // StaticText[1..8]: headings and values of the result rows (index 0 unused).
    TStaticText* StaticText[9] = {};
    TButton *OKBtn, *CancelBtn;

    int FitStage = 0;  // 0 not started, 1..4 stages A..D
    double TargetX = 0, TargetY = 0, TargetZ = 0, TargetHorAngle = 0, TargetElevAngle = 0;
    int FirstPick = -1, SecondPick = -1;
    bool PickFirstNext = true;
    // The entry point every survey of the fit starts from.
    TSurveyEntry FitEntry;
    // Set when a reset copy could not be written: the dialog is not shown.
    bool CannotContinue = false;

    void OnClick_Compute(TObject* Sender);
    void OnClick_ListBox(TObject* Sender);
    void OnClick_SkipFwrd(TObject* Sender);
    void OnClick_SkipBwrd(TObject* Sender);
    void OnClick_Reset(TObject* Sender);
    // Sets up the stage box for FitStage, undoing the marks of the stage left (0 at the start).
    void ShowStage(int left);
    void FitElevationAngle();
    void FitHorizontalAngle();
    void FitHeight();
    void FitXYPosition();

protected:
    TGeomFitDlg(TComponent* owner, bool ringClosing);
    // The strategy box with its stage lines (labelB: the caption of the line of stage B).
    void BuildStrategy(TFormBuilder& b, const char* caption, TBounds bounds, const char* labelB);
    // The stage box; the ring-closing fit's has no residual row.
    void BuildStageBox(TFormBuilder& b, const char* caption, TBounds bounds);
    void BuildNotes(TFormBuilder& b, TBounds bounds);
    // Saves the reset copies; on a failure shows "CANNOT CONTINUE", erases what was written and sets
    // CannotContinue.
    void SaveResetCopies();
    // At every close: a result 2 that did not come through "RESET - QUIT" (the close box) resets as it does;
    // then the reset copies are erased.
    void CloseFit();
    // Writes the result rows of the stage in FitStage.
    void ShowResults();
    const bool RingClosing;

private:
    TLabel* StageLine(int stage) const;
    void FillCandidates();
    bool AskDipoleOffsets(int unit, int stage);
    void ShowRefusal(int outcome, int stage);
    bool resetDone_ = false;
};

// The launcher of either dialog: creates it with the owner, shows it modally unless it could not save its reset
// copies (result 2 then), and frees it.
template <class D>
void ExecGeomFitDlg(TComponent* owner, int& result) {
    auto d = MakeForm<D>(owner);
    result = d->CannotContinue ? mrCancel : d->ShowModal();
}

}  // namespace latticor
