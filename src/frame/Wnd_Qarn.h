// The working-window base form: the data sheet (index and data panels with their headers), the status and
// title strips, the strip of panel buttons, the scroll bars and the progress panel, all placed from the screen
// layout units. Every working window derives from it.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/Strings.h"

namespace latticor {

class TQuarn_Window;

// Where the data-sheet interaction attaches: scrolling and keys, selection, column drag and copying, and the
// table and graph choice. Attach runs at the end of every working window's base creation and may set the
// mouse and key handlers of the sheet, the scroll-bar and timer handlers and the actions of the LayoutCycle,
// CurrentGraph, SelectAll, GoToTop and GoToEnd buttons (SetButtonAction).
struct TSheetHooks {
    std::function<void(TQuarn_Window&)> Attach;
};
TSheetHooks& SheetHooks();

class TQuarn_Window : public TForm {
public:
    explicit TQuarn_Window(TComponent* owner);
    ~TQuarn_Window() override;

    TPanel* Header1;
    TPaintBox* PaintHeader1;
    TBevel* ZoomBevel;
    TBevel *Bevel01, *Bevel02, *Bevel03, *Bevel04, *Bevel05, *Bevel09, *Bevel06, *Bevel07, *Bevel08, *Bevel10,
        *Bevel11, *Bevel12;
    TPanel* Header2;
    TPaintBox* PaintHeader2;
    TPanel* Title1;
    TPaintBox* PaintTitle1;
    TPanel* Title2;
    TPaintBox* PaintTitle2;
    TPanel* Data1;
    TPaintBox* PaintData1;
    TPanel* Data2;
    TPaintBox* PaintData2;
    TPanel* QuitQUARN;
    TPaintBox* PaintQuitQN;
    TPanel* AliasToggle;
    TPanel* Panel1;
    TPanel* GridToggle;
    TPanel* Panel2;
    TPanel* NormToggle;
    TPanel* Panel3;
    TPanel* LayoutCycle;
    TPanel* Panel4;
    TPanel* NotesToggle;
    TPanel* KeyAccess;
    TPanel* DebugWtch;
    TPanel* Serial_Ver;
    TPanel* Elements;
    TPanel* Disclaimer;
    TPanel* CurrentGraph;
    TPanel* SelectAll;
    TPanel* GoToTop;
    TPanel* GoToEnd;
    TScrollBar* HD_Scroll;
    TScrollBar* VD_Scroll;
    TSaveDialog* SaveAsLatDlg;
    TTimer* QNTimer1;
    TPanel* ProgressPanel;
    TProgressBar* ProgressBar;
    TLabel* Label1;
    TLabel* Label2;

    // Creation of the base: the first step of every working window's creation.
    void QuarnCreate();
    void FormResize(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void LayoutPanels();
    void RefreshDisplay(bool onlyData);
    // The vertical scroll bar's range and page from the table shown.
    void SetVerticalRange();
    void WMRefreshDisplay(TMessage& msg);

    void OnPaint_Header1(TObject* Sender);
    void OnPaint_Header2(TObject* Sender);
    void OnPaint_Title1(TObject* Sender);
    void OnPaint_Title2(TObject* Sender);
    // The grey box holding the number of screen data column j (1..7) in the column titles, at the column's right
    // edge; the last column's box ends with the titles where rounding of the screen units puts the column past them.
    TRect ColumnNumberBox(int j) const;
    void OnPaint_Data1(TObject* Sender);
    void OnPaint_Data2(TObject* Sender);
    void OnPaint_QuitQn(TObject* Sender);
    // The double click on a data cell: opens what belongs to the cell of the current table and window. The ring
    // and line windows override it to recalculate after a direct edit.
    virtual void OnDblClick_Data2(TObject* Sender);
    // A right-button press on data cell (row, logical column) of the current table; nothing here.
    virtual void OnRightPress_Data2(int /*row*/, int /*column*/) {}
    void OnMouseDown_Header2(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

    void ShowHelpContents();
    void ShowReferences();
    void ExecAboutQN();

    // Sets what releasing a panel button does (its pressed look is the base's).
    void SetButtonAction(TPanel* button, std::function<void()> action);
    // Enabled look (yellow on maroon) or disabled look (silver on silver, ignoring the mouse).
    static void SetButtonLook(TPanel* button, bool enabled);
    // The caption a released button shows.
    std::string ReleasedCaption(TPanel* button) const;

    // The selection text block of copying; made at creation, freed at close.
    TStringList* SelectionLines() const { return selectionLines_.get(); }

    // Leaves for the working window name: quit with "quit" (no previous name kept), else SetWorkingWindow;
    // then the switch message to the main form, then this window closes.
    void SwitchTo(const std::string& name, bool keepPrevious);

    // Scrolling, keys and go-to.
    void OnChangeHD_Scroll(TObject* Sender);
    void OnChangeVD_Scroll(TObject* Sender);
    void GoToTopAction();
    void GoToEndAction();
    void OnKeyDown_Sheet(TObject* Sender, WORD& Key, TShiftState Shift);
    void ScrollByKey(TObject* Sender, WORD Key, TShiftState Shift);
    void MoveCursorByKey(TObject* Sender, WORD Key);
    void ExtendRowSelectionByKey(WORD Key);
    void SelectColumnByKey(TObject* Sender, WORD Key);
    void ExtendBlockByKey(WORD Key);
    void MoveCursor(int dColumn, int dRow);
    void OnTimer_Scroll(TObject* Sender);
    // The mouse wheel: three rows a notch, with Shift one column a notch.
    void OnMouseWheel_Sheet(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled);
    // Brings table row row into view; column a display place 1..44 puts the cursor there, 0 selects the row.
    // A row outside 1..5003 asks for the row with the go-to dialog.
    void ScrollToLine(int row, int column);

    // Saving the lattice and asking before it is lost.
    // Saves to the current lattice file, or asks for one while the name is still the pattern "*.lat".
    void SaveLattice();
    // Asks for a file and format and writes the lattice; status 0 written (fileName then names the file).
    void SaveLatticeAs(int& status, std::string& fileName);
    // Asks to save, then clears the lattice and the notebook.
    void PurgeLattice();
    // kind 'N' new, 'O' open, 'X' purge: false when the user cancelled; true to go on, the lattice in memory
    // then cleared.
    bool AskSaveFirst(char kind);
    // True when the window may close: nothing unsaved, or the user's answer allows it.
    bool AskSaveBeforeClose();
    // True for the display codes after a save ("S") or a purge ("X").
    static bool SavedOrPurgedCode(std::string_view displayCode);
    // True when giving up the lattice in memory loses nothing: for a lattice opened from or saved to a file, when
    // a save would write what the file holds (core/FiledLattice.h), whatever the display code says; for any
    // other, when displayCode is the code of a save or a purge.
    static bool NothingUnsaved(std::string_view displayCode);

    // Find, inventory and go-to.
    // Asks for a name, alias or type (wild cards "?") and selects each matching unit in turn.
    void FindAndCount();
    // Shows the inventory of named units and brings the unit chosen there into view.
    void ShowInventory();

    // The detail dialog of the row's index cells (the data cells: OnDblClick_Data2).
    void OnDblClick_Data1(TObject* Sender);

    // Selection with the mouse, column drag and copying.
    void OnMouseDown_Title1(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void OnMouseMove_Title1(TObject* Sender, TShiftState Shift, int X, int Y);
    void OnMouseUp_Title1(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void OnMouseDown_Title2(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void OnMouseMove_Title2(TObject* Sender, TShiftState Shift, int X, int Y);
    void OnMouseUp_Title2(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void OnMouseDown_Data1(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void OnMouseMove_Data1(TObject* Sender, TShiftState Shift, int X, int Y);
    void OnMouseUp_Data1(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void OnMouseDown_Data2(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void OnMouseMove_Data2(TObject* Sender, TShiftState Shift, int X, int Y);
    void OnMouseUp_Data2(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void SelectAllAction();
    // Repaints screen cells rows rowFrom..rowTo, columns columnFrom..columnTo, highlighted or plain.
    void PaintCells(int rowFrom, int rowTo, bool underline, bool highlight, int columnFrom, int columnTo);
    void ExtendBlockTo(int screenRow, int screenColumn);
    void ExtendRowSelectionTo(int screenRow);
    void ExtendColumnSelectionTo(int screenColumn);
    void RepaintColumnSelection(int placeFrom, int screenColumnTo, int& placeTo);
    void UnmarkSelection();
    void BuildSelectionText();
    void CopySelectionToClipboard();
    void CopySelectionToNotebook();

    // Table choice.
    void ShowLatticeTable();
    void ShowMatrixTable();
    void ShowTwissTable();
    void ShowGeometryTable();
    void ShowTrackingTable();
    void ShowDipoleKickTable();
    void ShowClosedOrbitTable();
    void ShowBetaModulationTable();
    void ShowQuadKickTable();
    void ShowEnvelopeTable();
    void ShowCondensedMatrixTable();
    void ShowCondensedTwissTable();
    void ShowOrbitTable();
    void ShowMisalignmentTable();
    void ShowLossTable();
    void ShowChromaticTable();
    void ShowResonanceTable();
    void ShowSeparatrixTable();
    void ShowSkewKickTable();
    void ShowMagnetTable();
    void ShowDrivingTermTable();
    void ShowRadiationTable();
    void ShowSigmaTable();
    void ShowLongTwissTable();
    void ShowBunchedTwissTable();
    void ShowNormDispersionTable();
    void ShowMomentumKickTable();
    void ShowTengEdwardsTable();
    // Graph choice: each opens its plot window when the graph windows have registered it (RegisterGraphWindow).
    void ShowGeometry2DGraph();
    void ShowGeometry3DGraph();
    void ShowTwissGraph();
    void ShowLongTwissGraph();
    void ShowBunchedTwissGraph();
    void ShowDispersionGraph();
    void ShowTengEdwardsGraph();
    void ShowTrackingGraph();
    void ShowLongTrackingGraph();
    void ShowClosedOrbitGraph();
    void ShowTrackGeometryGraph();
    void ShowEnvelopeGraph();
    void ShowLongEnvelopeGraph();
    void ShowCouplingGraph();
    void ShowTuneDiagram();
    void ShowWVectorGraph();
    void LayoutCycleAction();
    void CurrentGraphAction();

    bool ColumnDragActive = false;
    bool QuitPressed = false;
    bool IndexDragActive = false;
    bool DataDragActive = false;
    bool IndexHeaderDragActive = false;
    bool DataHeaderDragActive = false;
    bool SkipNextMouseDown = false;
    int DragStartRow = 0;
    int DragStartColumn = 0;
    int AutoScrollRows = 0;
    int AutoScrollColumns = 0;
    int DraggedColumnPlace = 0;

protected:
    // Set up the button's pressed look and its release action.
    void MakeButton(TPanel* button, std::function<void()> action);
    // Ends the program after the save prompt, which can cancel it.
    void LeaveForQuit();
    // Whether closing would lose lattice changes: a lattice present of which NothingUnsaved is false. The editor,
    // which clears the present flag while the lattice is typed, counts the rows typed and compares the units up to
    // the last; the error windows, whose display code speaks of their own file, take the code the lattice had when
    // they opened for a lattice that no file holds.
    virtual bool LatticeUnsaved() const;
    // The save of the close prompt: SaveLatticeAs here; status 0 written.
    virtual void SaveBeforeClose(int& status);
    // The question before the kicks, momentum kicks and misalignments that no file holds go with the lattice
    // (MayDeleteUnfiledErrors; lead names the command); true when nothing of them is lost or the user agreed. The
    // error windows, which ask about their own memory first, leave it out.
    virtual bool MayLoseHeldErrors(std::string_view lead);
    // A working window's message procedure: the minimise box minimises the program, the close box runs close
    // (the window's quit command) in place of closing the window.
    void WorkingWndProc(TMessage& msg, const std::function<void()>& close);

private:
    // The sheet's mouse, key, scroll-bar, timer and button handlers.
    void AttachSheetInteraction();
    // Which screen cells are highlighted and where the cursor-row underline is, for repainting only the cells
    // whose look a selection change alters.
    struct TSheetMarks {
        std::array<std::array<bool, 11>, 49> Cells{};
        int UnderlineRow = 0, UnderlineColumn = 0;
    };
    TSheetMarks CurrentMarks() const;
    void RepaintChangedCells(const TSheetMarks& before);
    // Screen cell and auto-scroll step for a pointer during a drag (panel 1 index, 2 data).
    void DragCell(int panel, int x, int y, int& row, int& column);
    void HeaderDragColumn(int panel, int x, int& column);
    void EndDrag();
    // True for the press that comes with the second click of a double click (flagged double), which the sheet's
    // mouse-down handlers ignore; any press clears the mark, so a plain click always moves the cursor.
    bool SkipPress(TShiftState shift);
    // The start of a press on a sheet cell: records it as the drag start, drops the selection and puts the cursor
    // on screen cell (row, column). Returns the marks from before the cursor moved, for the handler's repaint.
    TSheetMarks PressCell(int row, int column);
    // At the release of a block drag: a block of one cell turns back into the cursor cell; a larger block drops
    // the cursor.
    void SettleReleasedBlock();
    void MoveColumnEnd(WORD key);
    void SetSummaryBoxSelected(bool selected);
    void ChooseTable(int id);
    void OpenGraph(const char* windowClass, const char* code);
    // What a panel button shows while it is held.
    std::string HeldCaption(TPanel* button) const;
    void QuitDown();
    void QuitUp();
    void ToggleGrid();
    void ToggleAlias();
    void ToggleNorm();
    void ToggleNotes();
    void OpenDebugWatches();
    TFormsToRelease plots_;  // the plot windows opened from this window, released once closed
    int wheelRest_ = 0;     // wheel turn short of a notch, kept for the next turn
    bool created_ = false;  // resizes before the base creation has placed the window change no layout
    std::unique_ptr<TStringList> selectionLines_;
    struct Button {
        TPanel* Panel;
        std::function<void()> Action;
    };
    std::vector<Button> buttons_;
    Button* FindButton(TPanel* p);
};

// The version shown by Serial_Ver, and the release code shown while it is held.
constexpr double ProgramVersion = 4.0;
inline constexpr const char* ReleaseCode = "L334";

}  // namespace latticor
