// The standard touch actions of the plot windows: scales, range, clipping, the show dialog, the graph store's
// stepping, saving and erasing, the view toggles, print, write, help, colours and back.
#include <algorithm>
#include <cmath>

#include "core/DrawingDefaults.h"
#include "core/DrawingTools.h"
#include "core/EpsResults.h"
#include "core/LatticeHelpers.h"
#include "core/Layout.h"
#include "core/ShellServices.h"
#include "core/Startup.h"
#include "graphs/GraphDialogs.h"
#include "graphs/Wnd_Grph.h"
#include "platform/HelpWindow.h"
#include "platform/MessageBox.h"
#include "platform/Printer.h"

namespace latticor {

// Responds to touches on a plot window by changing its view state, the stored graphs' settings or
// the shared line widths, and by starting output. Handlers that change the picture mostly end
// alike: they call OnClick_Hide if IdentBox is visible, then RepaintPlot. The toggles for
// RealSpaceView, NormalisedView and ShowWall change only a flag and a caption, leaving the repaint
// to others. HandleTouch14U and HandleTouch14L record the user's choice in OutputConfirmed, while
// PrintGraph and WriteEps produce output from the current ranges and scales.
void TGraphWindow::HandleTouch1U() {
    if (Busy || ScaleLayout < 0 || ScaleLayout > 9) return;
    double s1 = 0, s2 = 0, s3 = 0, s4 = 0;
    switch (ScaleLayout) {
        case 0: case 2: s1 = UpperVMax; s3 = LowerVMax; break;
        case 1: s1 = UpperVMax; s2 = UpperHMax; s3 = LowerVMax; s4 = LowerHMax; break;
        case 3: s1 = LowerVMax; s2 = UpperVMax; break;
        case 4: s1 = UpperVMax; s3 = LowerVMax; s4 = LowerHMax; break;
        default: s1 = UpperVMax; break;
    }
    const std::string_view code = DisplayCode.view();
    const bool pointShown = code == "D1" || code == "D2" || code == "D3" || code == "PO" || code == "PM" ||
                            code == "PN";
    // The dialog edits copies, so cancelling leaves the scales, widths and grid as they were.
    int line = GraphLineWidth, axis = AxisLineWidth, grid = GridLineWidth, wall = WallLineWidth, point = PointSize;
    int h = HorzGridIntervals, v = VertGridIntervals;
    if (ExecScalesDlg(this, pointShown, ScaleLayout, s1, s2, s3, s4, line, axis, grid, h, v, wall, point) != 1)
        return;
    // This mapping has to mirror the switch that filled s1 to s4. In layout 3, for instance, s1 is
    // the lower scale and s2 the upper one.
    switch (ScaleLayout) {
        case 0: case 2: UpperVMax = s1; LowerVMax = s3; break;
        case 1: UpperVMax = s1; UpperHMax = s2; LowerVMax = s3; LowerHMax = s4; break;
        case 3: LowerVMax = s1; UpperVMax = s2; break;
        case 4: UpperVMax = s1; LowerVMax = s3; LowerHMax = s4; break;
        default: UpperVMax = s1; break;
    }
    PointSize = point;
    // SetLineWidths compares with the global widths to find changes, so those must still hold the
    // old values here.
    SetLineWidths(line, axis, grid);
    if (wall != WallLineWidth) ScreenPenWall.Width = WallLineWidth = wall;
    HorzGridIntervals = h;
    VertGridIntervals = v;
    // Normalised and plain views remember their scales separately, so editing one does not
    // overwrite the other's.
    if (NormalisedView) {
        if (ScaleLayout == 1) NormScaleMemory = {UpperHMax, UpperVMax, LowerHMax, LowerVMax};
        else if (ScaleLayout <= 3) {
            NormScaleMemory[0] = UpperVMax;
            NormScaleMemory[2] = LowerVMax;
        } else {
            return;
        }
    } else if (ScaleLayout == 1) {
        // Layout 1 fills the slots in the order upper horizontal, upper vertical, lower
        // horizontal, lower vertical. Layouts 0, 2 and 3 have no horizontal scale to edit and put
        // their vertical maxima in slots 0 and 2.
        ScaleMemory[0] = UpperHMax;
        ScaleMemory[1] = UpperVMax;
        ScaleMemory[2] = LowerHMax;
        ScaleMemory[3] = LowerVMax;
    } else if (ScaleLayout <= 3) {
        ScaleMemory[0] = UpperVMax;
        ScaleMemory[2] = LowerVMax;
    } else if (ScaleLayout == 4) {
        ScaleMemory[1] = UpperVMax;
        ScaleMemory[2] = LowerHMax;
        ScaleMemory[3] = LowerVMax;
    } else {
        // Layouts 5 to 9 use slots 1 to 5, so ScaleMemory needs at least six entries.
        ScaleMemory[ScaleLayout - 4] = UpperVMax;
    }
    if (IdentBox->Visible()) OnClick_Hide();
    if (ScaleLayout != 4) RepaintPlot();
}

void TGraphWindow::HandleTouch2U() {
    if (GraphCount == 0) {
        ShowErrorCode("NO ACTION", 1013);
        return;
    }
    // The dialog works on the RangeEdit pair, and the real range changes only after it is
    // confirmed.
    RangeEditFirst = RangeFirst;
    RangeEditLast = RangeLast;
    if (ExecLatRangeDlg(this, RangeEditFirst, RangeEditLast) != 1) return;
    RangeFirst = RangeEditFirst;
    RangeLast = RangeEditLast;
    CurrentElement = RangeFirst;
    UpperHMin = LowerHMin = PathLengthBetween(1, RangeFirst);
    // Passing RangeLast + 1 includes the last element's own length. With element lengths 2, 3 and
    // 5, the range 2 to 3 runs from 2 to 10.
    UpperHMax = LowerHMax = UpperHMin + PathLengthBetween(RangeFirst, RangeLast + 1);
    if (IdentBox->Visible()) OnClick_Hide();
    RepaintPlot();
}

void TGraphWindow::HandleTouch2L() {
    if (GraphCount == 0) {
        ShowErrorCode("NO ACTION", 1013);
        return;
    }
    // Clip limits are saved with one graph, CurrentGraph, so a view of all graphs offers no single
    // target.
    if (AllGraphs) {
        MessageBox("Select the graphs individually for clipping. Press \"Single\" and restart.", "NO ACTION", MB_OK);
        return;
    }
    int first = ClipFirst, last = ClipLast;
    if (ExecClippingDlg(this, first, last) != 1) return;
    // The tables hold the last painted graph, which need not be the current one; read the current one first.
    if (!LoadShownGraph(CurrentGraph)) return;
    // The limits are set between loading and SaveGraph, so that they are stored with the graph
    // just read. If the load fails, the old limits remain.
    ClipFirst = first;
    ClipLast = last;
    CurrentElement = ClipFirst;
    SaveGraph(CurrentGraph);
    if (IdentBox->Visible()) OnClick_Hide();
    RepaintPlot();
}

void TGraphWindow::HandleTouch3L() {
    if (ExecShowDlg(this) != 1) return;
    if (IdentBox->Visible()) OnClick_Hide();
    RepaintPlot();
}

void TGraphWindow::HandleTouch6U() {
    AllGraphs = !AllGraphs;
    // The caption names the view that the next touch switches to, not the one now shown. Each
    // touch has two neighbouring captions, the second with a leading blank.
    TouchCaption[2 * TouchU(6)] = AllGraphs ? "Single" : "All";
    TouchCaption[2 * TouchU(6) + 1] = AllGraphs ? " Single" : " All";
    if (IdentBox->Visible()) OnClick_Hide();
    RepaintPlot();
}

void TGraphWindow::HandleTouch7U() { StepGraph(1); }

void TGraphWindow::HandleTouch7L() { StepGraph(-1); }

void TGraphWindow::StepGraph(int step) {
    if (GraphCount == 0) {
        MessageBox("There is no graph left in the memory.", "NO ACTION", MB_OK);
        return;
    }
    // Stepping needs the single view, so it is switched on first; the same touch then also moves
    // on, from graph 2 to graph 3 for example.
    if (AllGraphs) {
        AllGraphs = false;
        TouchCaption[2 * TouchU(6)] = "All";
        TouchCaption[2 * TouchU(6) + 1] = " All";
        RefreshTouch(TouchU(6));
    }
    // The number stops at 1 and at GraphCount instead of wrapping round.
    if (step > 0 && CurrentGraph < GraphCount) ++CurrentGraph;
    if (step < 0 && CurrentGraph > 1) --CurrentGraph;
    if (IdentBox->Visible()) OnClick_Hide();
    RepaintPlot();
}

// Changes each global width together with its screen pens, so that the two stay equal; the caller
// does the repainting. SetPrinterLayout derives the printer pens from the same globals.
void TGraphWindow::SetLineWidths(int line, int axis, int grid) {
    if (line != GraphLineWidth) {
        GraphLineWidth = line;
        for (TPenSpec* p : {&ScreenPenLine1, &ScreenPenLine2, &ScreenPenLine3, &ScreenPenLine4, &ScreenPenLine5,
                            &ScreenPenLine6, &ScreenPenLine7, &ScreenPenLine8, &ScreenPenGeneral})
            p->Width = line;
    }
    if (axis != AxisLineWidth) ScreenPenAxis.Width = AxisLineWidth = axis;
    if (grid != GridLineWidth) ScreenPenGrid.Width = GridLineWidth = grid;
}

void TGraphWindow::HandleTouch8U() {
    if (GraphCount == 0) {
        MessageBox("There is no graph left in the memory to save.", "NO ACTION", MB_OK);
        return;
    }
    // Only the flag is set here, and the footer is invalidated so that it gets redrawn; nothing is
    // written to a file.
    GraphSaved = true;
    GraphFooter->Invalidate();
}

void TGraphWindow::HandleTouch11U() {
    RealSpaceView = !RealSpaceView;
    TouchCaption[2 * TouchU(11)] = RealSpaceView ? "Phase Sp." : "Real Sp.";
    TouchCaption[2 * TouchU(11) + 1] = " " + TouchCaption[2 * TouchU(11)];
}

void TGraphWindow::HandleTouch11L() {
    // The flag also decides which scale memory HandleTouch1U updates.
    NormalisedView = !NormalisedView;
    TouchCaption[2 * TouchL(11)] = NormalisedView ? "Unnorm." : "Norm.";
    TouchCaption[2 * TouchL(11) + 1] = " " + TouchCaption[2 * TouchL(11)];
}

void TGraphWindow::HandleTouch12U() {
    ShowWall = !ShowWall;
    TouchCaption[2 * TouchU(12)] = ShowWall ? "NoWall" : "Wall";
    TouchCaption[2 * TouchU(12) + 1] = " " + TouchCaption[2 * TouchU(12)];
}

void TGraphWindow::HandleTouch14U() {
    // Cleared before the early returns, so that a refused or cancelled request cannot leave an
    // earlier confirmation standing.
    OutputConfirmed = false;
    if (Busy) return;
    if (GraphCount == 0) {
        MessageBox("There is no graph in the memory to print.", "NO ACTION", MB_OK);
        return;
    }
    OutputConfirmed = ExecGrphPrntDlg(this) == 1;
}

void TGraphWindow::HandleTouch14L() {
    OutputConfirmed = false;
    if (Busy) return;
    if (GraphCount == 0) {
        MessageBox("There is no graph left in the memory to write.", "NO ACTION", MB_OK);
        return;
    }
    int option = -1;
    const int result = ExecWriteGrphDlg(this, option, EpsOffered);
    // A cancelled dialog is stored as -1, the same value as no choice, whatever option it left
    // behind.
    ImageOption = result == 1 ? option : -1;
    if (result != 1 || ImageOption == -1) return;
    if (ImageOption == 0 || ImageOption == 1) {
        // Option 0 is EPS in monochrome and option 1 EPS in colour; the remaining options write a
        // bitmap. DrawPlaneLegend reads this flag to choose its line samples.
        MonochromeOutput = ImageOption == 0;
        SaveFile->InitialDir = FileDialogFolder(Settings.EpsPath);
        SaveFile->FileName = Settings.EpsPath;
        SaveFile->Title = "WRITE GRAPH IMAGE (EPS  FILE)";
        SaveFile->DefaultExt = "eps";
        SaveFile->Filter = "Encapsulated postscript files (*.eps)|*.EPS|All files (*.*)|*.*";
        // For EPS, only the path and the confirmation are recorded here, whereas the bitmap branch
        // below writes its file at once.
        if (SaveFile->Execute()) {
            Settings.EpsPath = SaveFile->FileName;
            OutputConfirmed = true;
        }
        return;
    }
    MonochromeOutput = false;
    TBitmap bitmap(GraphWidth, GraphAreaHeight);
    const int w = GraphWidth - GraphUnit10;
    // The picture is copied from the screen canvas before the file dialog opens. The first row and
    // column and a strip of GraphUnit10 at the right are left out.
    bitmap.Canvas().CopyRect({1, 1, w, GraphAreaHeight}, Graph->Canvas(), {1, 1, w, GraphAreaHeight});
    SaveFile->Title = "WRITE GRAPH IMAGE (BPM  FILE)";
    SaveFile->InitialDir = FileDialogFolder(Settings.BitmapPath);
    SaveFile->FileName = Settings.BitmapPath;
    SaveFile->DefaultExt = "bmp";
    SaveFile->Filter = "Bitmap files (*.bmp)|*.BMP|All files (*.*)|*.*";
    if (SaveFile->Execute()) {
        try {
            // The path is remembered and the output confirmed only after the save succeeds; an
            // exception skips both.
            bitmap.SaveToFile(SaveFile->FileName);
            Settings.BitmapPath = SaveFile->FileName;
            OutputConfirmed = true;
        } catch (const std::exception& e) {
            // The file and the reason.
            MessageBox(e.what(), "ERROR", MB_OK);
        }
    }
}

void TGraphWindow::HandleTouch15U() {
    if (Busy) return;
    ShowHelpPage(HelpPageHere(), this);
}

void TGraphWindow::HandleTouch15L() {
    if (Busy) return;
    ExecColoursDlg(this);
    // The dialog's result is not checked, so background and plot are refreshed after a cancel too.
    SetColor(ScreenColourBackground);
    RepaintPlot();
}

void TGraphWindow::HandleTouch16U() {
    if (Busy) return;
    Close();
}

void TGraphWindow::CyclePlanes(int index, const std::string (&captions)[3]) {
    // The cycle runs from both planes to upper only, lower only and back to both, so at least one
    // plane stays shown. The captions are indexed by the state being entered: 0 for both, 1 for
    // upper and 2 for lower.
    if (ShowUpper && ShowLower) {
        ShowLower = false;
        SetTouch(index, captions[1]);
    } else if (ShowUpper) {
        ShowUpper = false;
        ShowLower = true;
        SetTouch(index, captions[2]);
    } else {
        ShowUpper = ShowLower = true;
        SetTouch(index, captions[0]);
    }
    if (IdentBox->Visible()) OnClick_Hide();
    RepaintPlot();
}

bool TGraphWindow::PrintGraph() {
    if (!StartGraphPrint()) return false;
    const TPlotPage p = PrinterPage();
    const bool ok = DrawPage(p);
    if (ok) FinishPrintedPage(p);
    // EndDoc also runs when DrawPage fails, so that a started print job is not left open; only the
    // finishing step is skipped.
    Printer()->EndDoc();
    return ok;
}

int TGraphWindow::WriteEps(bool wall, bool dispersion) {
    // The result stays 3 if no writer is set, and ReportEps shows a message for any value but 1.
    // The writer receives GraphCount when all graphs are shown, otherwise the number of the
    // current graph.
    int result = 3;
    if (const TGraphEpsWriter& write = GraphEpsWriter())
        write(result, RangeFirst, RangeLast, UpperVMax, LowerVMax, 0, 0, UpperHMax, LowerHMax, UpperHMin, LowerHMin,
              AllGraphs ? GraphCount : CurrentGraph, PlotPositions, AllGraphs, wall, Settings.EpsPath,
              NormalisedView, ShowUpper, ShowLower, dispersion, HorzGridIntervals, VertGridIntervals);
    return result;
}

void TGraphWindow::ReportEps(int result) {
    if (result != 1) MessageBox(EpsResultText(result), "ERROR", MB_OK | MB_ICONERROR);
}

}  // namespace latticor
