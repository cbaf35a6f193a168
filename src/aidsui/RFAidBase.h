// What the RF cavity and RFQ period aid dialogs share: the step table, the graph area with its buttons, the
// bitmap and clipboard copies of the graph and the comma-delimited data file.
#pragma once

#include <array>
#include <string>

#include "aids/RFGraph.h"
#include "aids/RFStepping.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/FormBuilder.h"
#include "platform/Grids.h"

namespace latticor {


class TRFAidBase : public TForm {
public:
    TRFAidBase(TComponent* owner, bool cavityAid);

    TStringGrid* StringGrid1;
    TPaintBox* Graph;
    TStaticText *StaticText8, *StaticText9, *StaticText3;  // title, unit label, note line
    TButton *SetupBtn, *PrintBtn, *BitmapBtn, *ClipbrdBtn, *WriteBtn;
    std::vector<std::pair<TButton*, TRFGraphKind>> GraphButtons;
    TSaveDialog* SaveFile;

    bool ResultsShown = false;
    bool CurveAsLine = true;
    double GraphMax = 0, GraphMin = 0;
    TRFGraphKind Shown = TRFGraphKind::Energy;
    TRFCurves Curves;
    double FieldIntegral = 0;

    // A graph button: the graph of kind, or the compute message without results.
    void ShowGraph(TRFGraphKind kind);
    void OnPaint_Graph(TObject* Sender);
    void OnClick_BitMap(TObject* Sender);
    void OnClick_ClipBoard(TObject* Sender);
    void OnClick_WriteData(TObject* Sender);
    void OnClick_Print(TObject* Sender);
    void OnClick_Setup(TObject* Sender);

    TButton* GraphButton(TRFGraphKind kind) const;

protected:
    // Builds the graph area at (left, top) and the table.
    void BuildGraphArea(TFormBuilder& b, int left, int top, TBounds table, int writeTop);
    // The table's shape and headers for the given column heads.
    void ResetTable(const std::vector<std::string>& heads);
    // Puts the curves (points 1 .. n + 1) into the table and shows the energy graph.
    void ShowResults();
    // Zeroes the curves, blanks the table and the graph texts.
    void ClearGraphResults();
    // The compute message of the aid under caption.
    void ComputeFirst(const char* caption) const;
    // Evaluates an edit's text as an expression (the evaluator shows its own message); false when it fails.
    static bool EvaluateField(TEdit* edit, double& value);
    // The entry-unit switch: converts the entry field's value (x 1000) to kinetic energy when item 0 is now
    // chosen, to momentum when item 1 is, and writes it back in width.decimals; a negative or unreadable value
    // is refused and the field selected.
    static void ConvertEntryField(TEdit* field, int itemIndex, int width, int decimals);
    bool cavityAid_;
};

}  // namespace latticor
