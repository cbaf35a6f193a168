// What the RF cavity and RFQ period aid dialogs share: the choice of the lattice unit and the entry values, the
// command row, the step table, the graph area with its buttons, the bitmap and clipboard copies of the graph and
// the comma-delimited data file.
#pragma once

#include <array>
#include <string>
#include <string_view>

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

    TListBox* ListBox1 = nullptr;         // the aid's units of the lattice
    TRadioGroup* RadioGroup1 = nullptr;   // entry value as kinetic energy or momentum
    TEdit* Edit1 = nullptr;               // the entry value
    TButton *ComputeBtn = nullptr, *QuitBtn = nullptr;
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
    // An edited value: the shown results no longer belong to the inputs.
    void OnChange_Edit(TObject* Sender);
    virtual void OnClick_Compute(TObject* Sender) = 0;
    virtual void OnMouseUp_ListBox1(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) = 0;

protected:
    // Builds group 1 (the unit list under its head line) and group 2 of editHeight with the entry-unit choice
    // and Edit1; returns the builder inside group 2 for the aid's own fields.
    TFormBuilder BuildEntryArea(TFormBuilder& b, const char* selectCaption, const char* listHead,
                                const char* editCaption, int editHeight);
    // The note on quitting and the COMPUTE and QUIT buttons below the entry groups.
    void BuildCommandRow(TFormBuilder& b);
    // One line of the other results on g at y: its caption (after a Symbol-font letter when rest is given) and
    // its value field of valueHeight.
    static TStaticText* ResultRow(TFormBuilder& g, const char* name, const char* caption, int y, int valueHeight,
                                  const char* rest = nullptr);
    // Lists the aid's units (or none under noText), blanks the graph texts, the entry choice and the table
    // with heads; true when the lattice holds such a unit.
    bool ResetAid(const std::vector<std::string>& heads, const char* noText);
    // The unit picked by a left click in the list, or 0 (after its message when the beam ion is not chosen or
    // the list shows noText); the shown results are cleared first.
    int PickedUnit(TMouseButton button, const char* noText, const char* noMessage);
    // True when unit i is one the aid steps through (a cavity, or an RFQ cell).
    bool IsAidUnit(int i) const;
    // Blanks the table, the graph and the aid's other results.
    virtual void ClearResults() = 0;
    bool filling_ = false;  // the fields are being filled by the dialog itself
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
    // error, when given, receives the evaluator's code (0 for a value).
    static bool EvaluateField(TEdit* edit, double& value, int* error = nullptr);
    // A field that could not be read: one box with the message of code (and, for an expression, the evaluator's
    // reason and the field's name), then the field takes the focus with its text selected.
    static void ShowUnreadField(TEdit* field, int evaluatorError, int code);
    // The entry-unit switch: converts the entry field's value (x 1000) to kinetic energy when item 0 is now
    // chosen, to momentum when item 1 is, and writes it back in width.decimals; a negative or unreadable value
    // is refused and the field selected.
    static void ConvertEntryField(TEdit* field, int itemIndex, int width, int decimals);
    bool cavityAid_;
};

// True for the unit types of RFQ cells, RFQC1 to RFQC8.
bool IsRfqCellType(std::string_view type);

}  // namespace latticor
