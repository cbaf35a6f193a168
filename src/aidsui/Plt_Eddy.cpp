// The eddy-current field-error plot window and its Options dialog.
#include "aidsui/Plt_Eddy.h"

#include <algorithm>
#include <cmath>

#include "aidsui/AidBlocks.h"
#include "core/DrawingDefaults.h"
#include "core/DrawingTools.h"
#include "core/EpsResults.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "core/ShellServices.h"
#include "eps/EpsPrimitives.h"
#include "graphs/GraphKit.h"
#include "graphs/GraphPrinter.h"
#include "optics/ArrayStatistics.h"
#include "platform/FormBuilder.h"
#include "platform/MessageBox.h"
#include "platform/Printer.h"
#include "shell/InputCheck.h"

namespace latticor {

namespace {

// Plots the axially integrated field error of eddy currents across the pole for up to 25 time
// steps, beside the linear ramp with a marker for each step. Showing the window loads one entry of
// AuxEddySets, sets the axis scales and computes step 1; the step buttons then add curves, and the
// Options dialog changes the ramp and restarts the series. Each step passes through
// ComputeEddyStep, which fills ErrorProfiles[StepNo] from StepTimes[StepNo]. Screen and printer
// share PaintPage through a TPage of coordinates and pens, while the EPS output draws the same
// stored arrays in its own units.
constexpr int CodeUnreadable = 1004;
constexpr TColor MarkerColour = TColor(0x00FFFF);

// Rounds to the nearest pixel with halves away from zero, so 2.5 gives 3 and -2.5 gives -3, and
// offsets either side of an axis stay symmetric.
int Pixel(double x) { return static_cast<int>(std::lround(x)); }
std::string Num(double x) { return FixedText(x, 8, 4); }
std::string General(double x) { return FloatToStr(x); }

}  // namespace

// ---- Options -----------------------------------------------------------------------------------------------------

TEddyReset_Dlg::TEddyReset_Dlg(TComponent* owner, int setNumber) : TForm(owner), SetNumber(setNumber) {
    // Edit3 serves both ramp choices: RadioButton7 makes it a rate in T/s and RadioButton8 a
    // duration in s. OnClick_OK decides by the button checked at that moment.
    TFormBuilder b(*this, "EddyReset_Dlg", "RESET/CUSTOMISATION  OF  EDDY  CURRENT  PARAMETERS", 560, 530);
    b.Colour(clSilver)
        .Font("Times New Roman", 13, fsBold)
        .Position(poDesigned)
        .At(GraphUnit200 + GraphUnit100 - 2 * GraphUnit4, GraphUnit60);
    GroupBox1 = b.GroupBox("GroupBox1", "RAMP PARAMETERS :", {8, 8, 544, 136});
    auto g1 = b.Inside(GroupBox1);
    g1.Label("Label1", "Field on pole at start of ramp [T] =", {10, 24, 300, 18});
    Edit1 = g1.Edit("Edit1", {330, 20, 130, 24});
    g1.Label("Label2", "Field on pole at end of ramp [T] =", {10, 52, 300, 18});
    Edit2 = g1.Edit("Edit2", {330, 48, 130, 24});
    g1.Label("Label3", "Either", {10, 80, 50, 18});
    RadioButton7 = g1.RadioButton("RadioButton7", "Field ramp rate [T/s] =", {64, 78, 220, 20});
    g1.Label("Label4", "Or", {10, 106, 50, 18});
    RadioButton8 = g1.RadioButton("RadioButton8", "Ramp duration [s] =", {64, 104, 220, 20}, true);
    Edit3 = g1.Edit("Edit3", {330, 90, 130, 24});
    GroupBox2 = b.GroupBox("GroupBox2", "REMOVE/ADD EDDY CURRENT SOURCES :", {8, 150, 544, 92});
    auto g2 = b.Inside(GroupBox2);
    RadioButton1 = g2.RadioButton("RadioButton1", "Vacuum chamber ON and Yoke ON.", {10, 20, 400, 20}, true);
    RadioButton2 = g2.RadioButton("RadioButton2", "Vacuum chamber OFF and Yoke ON.", {10, 42, 400, 20});
    RadioButton3 = g2.RadioButton("RadioButton3", "Vacuum chamber ON and Yoke OFF.", {10, 64, 400, 20});
    GroupBox3 = b.GroupBox("GroupBox3", "START AND FREQUENCY OF CALCULATED POINTS :", {8, 248, 544, 80});
    auto g3 = b.Inside(GroupBox3);
    g3.Label("Label5", "Time after start of ramp [s] =", {10, 24, 300, 18});
    Edit4 = g3.Edit("Edit4", {330, 20, 130, 24});
    g3.Label("Label6", "Time step between field calculations [s] =", {10, 52, 300, 18});
    Edit5 = g3.Edit("Edit5", {330, 48, 130, 24});
    GroupBox4 = b.GroupBox("GroupBox4", "NOTES :", {8, 334, 544, 110});
    auto g4 = b.Inside(GroupBox4);
    g4.Label("Label7", "- A linear ramp is applied.", {10, 18, 524, 16});
    g4.Label("Label8",
             "- The start and end fields of the ramp are quoted on the pole so that dipoles and quadrupoles can be "
             "defined in the same way.",
             {10, 36, 524, 32})
        ->SetWordWrap(true);
    g4.Label("Label9", "- The start of the ramp is defined at time=0.", {10, 70, 524, 16});
    g4.Label("Label10", "- The field distortions can be stored for 25 consecutive steps.", {10, 88, 524, 16});
    b.Label("Label12",
            "In Graph Window click either \"Step+1\" to step through slowly or \"Step+25\" to calculate 24 "
            "intervals.",
            {8, 450, 544, 32})
        ->SetWordWrap(true);
    // OK has no modal result of its own; the dialog closes through it only when OnClick_OK has
    // accepted the values and sets mrOk.
    OKBtn = b.Button("OKBtn", "OK", {150, 488, 110, 32}).Default().OnClick(this, &TEddyReset_Dlg::OnClick_OK);
    CancelBtn = b.Button("CancelBtn", "Cancel", {300, 488, 110, 32}, mrCancel).Cancel();
    OnShow = [this](TObject* s) { OnShow_Dlg(s); };
}

// Ramp values come from the shared set, while the times and the two source flags come from the
// members that ExecEddyReset_Dlg filled before showing.
void TEddyReset_Dlg::OnShow_Dlg(TObject*) {
    const TEddySet& s = AuxEddySets[SetNumber];
    // Switching a source off is offered only when the set contains both chamber and yoke; with
    // just one of them there is no choice to make.
    GroupBox2->SetVisible(s.ChamberIncluded && s.YokeIncluded);
    if (ChamberOn && YokeOn) RadioButton1->SetChecked(true);
    else if (YokeOn) RadioButton2->SetChecked(true);
    else RadioButton3->SetChecked(true);
    Edit1->ShowValue(s.RampStartField, StrFixed(s.RampStartField, 12, 8));
    Edit2->ShowValue(s.RampEndField, StrFixed(s.RampEndField, 12, 8));
    Edit3->ShowValue(s.RampDuration, StrFixed(s.RampDuration, 12, 8));
    Edit4->ShowValue(StartTime, StrFixed(StartTime, 12, 8));
    Edit5->ShowValue(TimeStep, StrFixed(TimeStep, 12, 8));
    // Edit3 has just been filled with a duration, so the duration button must be the checked one;
    // otherwise OK would read that number as a rate.
    RadioButton8->SetChecked(true);
}

// Checks everything before storing anything, so a rejected entry leaves both the shared set and
// the dialog's members untouched and the dialog open.
void TEddyReset_Dlg::OnClick_OK(TObject*) {
    TEdit* fields[5] = {Edit1, Edit2, Edit3, Edit4, Edit5};
    double v[5] = {};
    for (int k = 0; k < 5; ++k)
        if (!ReadPlainNumber(*fields[k], v[k])) {
            ShowUnreadableField("PLEASE RE-EDIT", CodeUnreadable, fields[k]);
            FocusAndSelect(fields[k]);
            return;
        }
    // A ramp of no duration or no rate, and a time step of 0, leave the plot without a time scale.
    const bool byRate = RadioButton7->Checked();
    // A rate is converted to the duration that is stored: 0.2 T to 1.4 T at 2 T/s gives 1.2 / 2 =
    // 0.6 s. A rate of 0 yields duration 0 and is refused below instead of dividing by zero.
    const double duration = byRate ? (v[2] != 0 ? std::abs(v[1] - v[0]) / std::abs(v[2]) : 0) : std::abs(v[2]);
    // Written as a negated comparison so that a NaN is refused as well as 0.
    if (!(duration > 0)) {
        ShowErrorCode("PLEASE RE-EDIT", CodeNotPositive);
        // With a nonzero rate, a zero duration means that the start and end fields are equal, so
        // the end field gets the focus; otherwise the rate or duration itself is at fault.
        FocusAndSelect(byRate && v[2] != 0 ? Edit2 : Edit3);
        return;
    }
    if (!(v[4] > 0)) {
        ShowErrorCode("PLEASE RE-EDIT", CodeNotPositive);
        FocusAndSelect(Edit5);
        return;
    }
    // This message and the next only inform; the values are stored all the same.
    if (std::abs(v[0]) > 3 || std::abs(v[1]) > 3)
        MessageBox("Field high for a conventional magnet. Is relative permeability correct? Continuing", "WARNING",
                   MB_OK | MB_ICONINFORMATION);
    // The sign is dropped, since duration was formed from the absolute value: -0.5 s is stored as
    // 0.5 s.
    if (v[2] < 0)
        MessageBox("Ramp rate and ramp time are always positive. Ramp direction is given by end points.", "WARNING",
                   MB_OK | MB_ICONINFORMATION);
    // The ramp goes straight into the shared set, from which the window reads it back after the
    // dialog closes.
    TEddySet& s = AuxEddySets[SetNumber];
    s.RampStartField = v[0];
    s.RampEndField = v[1];
    s.RampDuration = duration;
    // While the group is hidden its buttons say nothing about the set, so the flags keep the
    // values they came with. When it is visible, at most one source can be off.
    if (GroupBox2->Visible()) {
        ChamberOn = !RadioButton2->Checked();
        YokeOn = !RadioButton3->Checked();
    }
    StartTime = v[3];
    TimeStep = v[4];
    SetModalResult(mrOk);
}

int ExecEddyReset_Dlg(TComponent* owner, double& startTime, double& timeStep, bool& chamberOn, bool& yokeOn,
                      int setNumber) {
    // Times and flags travel through the reference arguments and change only with mrOk; the ramp
    // itself is not among them, because OnClick_OK writes it to AuxEddySets[setNumber].
    auto dialog = MakeForm<TEddyReset_Dlg>(owner, setNumber);
    dialog->StartTime = startTime;
    dialog->TimeStep = timeStep;
    dialog->ChamberOn = chamberOn;
    dialog->YokeOn = yokeOn;
    const int result = dialog->ShowModal();
    if (result == mrOk) {
        startTime = dialog->StartTime;
        timeStep = dialog->TimeStep;
        chamberOn = dialog->ChamberOn;
        yokeOn = dialog->YokeOn;
    }
    return result;
}

// ---- The window --------------------------------------------------------------------------------------------------

struct TEddy_Window::TPage {
    // One page holds all that differs between screen and printer: canvas, positions in device
    // units, font, colours and pens. The pointers are borrowed and must be set before PaintPage,
    // which dereferences them unchecked.
    TCanvas* Canvas = nullptr;
    bool OnScreen = true;
    // The two centres and Axis locate the middles of the frames, and HalfSide is half the width
    // and height of each.
    int LeftCentre = 0, RightCentre = 0, Axis = 0, HalfSide = 0;
    int Unit = 10, LabelWidth = 100, PointSize = 3;
    const TFont* Font = nullptr;
    TColor TitleColour = 0, MarkerColour = 0;
    const TPenSpec *Grid = nullptr, *AxisPen = nullptr, *Curve = nullptr, *Ramp = nullptr;
};

TEddy_Window::TEddy_Window(TComponent* owner) : TGraphWindow(owner) {
    SetHelpPage("plot-eddy.html");
    // Builds the fixed parts of the window once. No set is read here, because Position and
    // SetNumber are assigned only after construction; that work waits for OnShow.
    OnCreate = [this](TObject*) {
        StoreBase = 0;
        GraphCount = -1;
        GraphWindowCreate();
        SetCaption("FIELD  DISTORTION  DUE  TO  EDDY  CURRENTS");
        SetTouch(TouchU(3), "Options");
        SetTouch(TouchU(6), "Step +1");
        SetTouch(TouchU(7), "Step+24");
        ClearTouches({TouchU(2), TouchL(2), TouchL(3), TouchL(7), TouchU(8), TouchL(8), TouchU(11), TouchL(11),
                      TouchU(12)});
        const char* names1[5] = {"Name:", "Type:", "Index:", "Vacuum pipe:", "Magnet yoke:"};
        const char* names2[5] = {"Start time [s]:", "Time interval [s]:", "Last curve [s]:", "No. of last curve:",
                                 "Ramp [T/s]:"};
        for (int r = 0; r < 5; ++r) {
            for (int panel = 0; panel < 2; ++panel) {
                TPanel* host = panel == 0 ? Panel1 : Panel2;
                auto* name = new TLabel(this, host);
                name->SetCaption(panel == 0 ? names1[r] : names2[r]);
                name->SetBounds(GraphUnit4, GraphUnit4 + r * 16, GraphUnit100 + GraphUnit10, 16);
                auto* value = new TLabel(this, host);
                // Only the value labels are kept, in Info1 and Info2, since ShowInfo rewrites them
                // at each step; the name labels never change.
                value->SetBounds(GraphUnit100 + GraphUnit10 + GraphUnit4, GraphUnit4 + r * 16, GraphUnit80, 16);
                (panel == 0 ? Info1 : Info2)[r] = value;
            }
        }
        LayoutGraphWindow();
        Panel1->SetVisible(true);
        Panel2->SetVisible(true);
        SetDisplayCode("EC");
    };
    OnShow = [this](TObject*) { OnShow_Eddy(); };
}

// Leaves the errors at time t in ErrorNow, overwriting the previous ones. A nonzero status gives a
// flat zero curve and no message.
void TEddy_Window::ComputeErrors(double t) {
    int status = 0;
    EddyFieldErrors(ErrorNow, SampleX, Position, SetNumber, PoleWidth, t, IsDipole, ChamberOn, YokeOn, SolidYoke,
                    status);
    if (status != 0) ErrorNow.Fill(0.0);
}

void TEddy_Window::SetScales() {
    // The vertical scale is taken from the errors at mid-ramp, so curves at other times may exceed
    // it. This call overwrites ErrorNow, and ComputeEddyStep has to follow to put the current step
    // there.
    ComputeErrors(0.5 * RampDuration);
    // Dipoles are scaled by sample 11, the one that also shifts the ramp markers, and other
    // magnets by the first sample.
    UpperVMax = NiceAxisStep(std::abs(IsDipole ? ErrorNow[11] : ErrorNow[1]));
    // The time axis reaches a fifth of the ramp beyond either end: a 2 s ramp is drawn from -0.4 s
    // to 2.4 s. The step handlers use the same two limits to refuse a time.
    LowerHMin = -0.2 * RampDuration;
    LowerHMax = 1.2 * RampDuration;
    LowerVMax = NiceAxisStep(std::max(std::abs(StartField), std::abs(EndField)));
}

void TEddy_Window::OnShow_Eddy() {
    // StepNo is 0 only before the first series, so it doubles as the mark that the window has not
    // been set up yet.
    if (StepNo != 0) return;  // shown again after "Back F9": the curves stay
    const TEddySet& s = AuxEddySets[SetNumber];
    const int p = Position;
    IsDipole = UnitType[p] == "SBEND" || UnitType[p] == "RBEND";
    ChamberOn = s.ChamberIncluded;
    YokeOn = s.YokeIncluded;
    SolidYoke = s.SolidYoke;
    PoleWidth = s.PoleWidth;
    SampleStep = 0.05 * PoleWidth;
    // A missing duration is replaced by 1 s, as the time step, the scales and the displayed rate
    // all depend on it.
    RampDuration = s.RampDuration > 0 ? s.RampDuration : 1.0;
    StepNo = 1;
    StartTime = 0;
    // The factor is 1/24, so the 25 steps span the ramp exactly: step 1 is at 0 and step 25 at
    // 24/24 of the duration.
    TimeStep = 0.041666666666666664 * RampDuration;
    StartField = s.RampStartField;
    EndField = s.RampEndField;
    // End points closer than 0.01 T give no visible ramp, so 0.5 T to 1.5 T is shown instead. The
    // shared set is not changed by this.
    if (std::abs(EndField - StartField) < 0.01) {
        StartField = 0.5;
        EndField = 1.5;
    }
    SampleX = EddySamplePositions(PoleWidth);
    // Step numbers and all arrays of steps count from 1; index 0 is not a step.
    for (int k = 1; k <= EddyStepCount; ++k) StepTimes[k] = (k - 1) * TimeStep;
    for (TEddySamples& e : ErrorProfiles) e.Fill(0.0);
    HorzGridIntervals = VertGridIntervals = 10;
    ScaleLayout = 1;
    UpperHMax = 0.5 * s.PoleWidth;
    UpperHMin = -UpperHMax;
    // The scales need the ramp, the sample positions and the source flags, so they come after all
    // of these and before the first step is drawn.
    SetScales();
    ComputeEddyStep();
}

// Gives the height of a step's marker on the ramp plot, or false when it is not to be drawn. B is
// meaningful only when the result is true. Both PaintPage and BuildEddyEps use it, so screen,
// print and EPS show the same markers.
bool TEddy_Window::MarkerField(double t, double e, double& B) const {
    if (t < LowerHMin || t > LowerHMax) return false;
    // Up to the start of the ramp the marker lies on the start field and e is ignored.
    if (t <= 0) {
        B = StartField;
        return true;
    }
    if (t <= RampDuration) {
        // Linear interpolation plus the error: from 0.5 T to 1.5 T in 1 s, t = 0.25 gives 0.75 +
        // e. A result beyond the axis range is left out.
        B = (EndField - StartField) * t / RampDuration + StartField + e;
        return std::abs(B) <= LowerVMax;
    }
    B = EndField + e;
    return true;
}

// Needs StepNo between 1 and 25 and its time already in StepTimes. The profile is stored before
// the repaint, because drawing reads ErrorProfiles up to StepNo.
void TEddy_Window::ComputeEddyStep() {
    ComputeErrors(StepTimes[StepNo]);
    ErrorProfiles[StepNo] = ErrorNow;
    ShowInfo();
    RepaintPlot();
}

void TEddy_Window::ShowInfo() {
    // The times in general format need a wider second panel than the frame lays out.
    const int valueLeft = GraphUnit100 + GraphUnit10 + GraphUnit4;
    Panel2->SetWidth(InfoPanelWidth + GraphUnit60);
    for (TLabel* l : Info2) l->SetWidth(Panel2->Width() - valueLeft - GraphUnit4);
    Info1[0]->SetCaption(std::string(UnitName[Position].view()));
    Info1[1]->SetCaption(std::string(UnitType[Position].view()));
    Info1[2]->SetCaption(StrInt(Position));
    Info1[3]->SetCaption(ChamberOn ? "Included" : "Not incl.");
    Info1[4]->SetCaption(!YokeOn ? "Not incl." : (SolidYoke ? "Solid" : "Laminated"));
    Info2[0]->SetCaption(General(StartTime));
    Info2[1]->SetCaption(General(TimeStep));
    Info2[2]->SetCaption(General(StepTimes[std::max(StepNo, 1)]));
    Info2[3]->SetCaption(StrInt(StepNo));
    Info2[4]->SetCaption(General((EndField - StartField) / RampDuration));
}

// Works on local copies and commits them only once the new time is accepted, so a refusal leaves
// StepNo, StepTimes and StartTime as they were. HandleTouch7U relies on that.
void TEddy_Window::HandleTouch6U() {
    // The next step, or a new series after the 25th; a time too far outside the ramp changes nothing.
    int next = StepNo + 1;
    std::array<double, EddyStepCount + 1> times = StepTimes;
    double start = StartTime;
    if (StepNo >= EddyStepCount) {
        next = 1;
        start = StepTimes[EddyStepCount];
        // The new series begins one interval after the old one ended: with the last curve at 1.0 s
        // and a step of 0.05 s, step 1 is at 1.05 s. StartTime becomes 1.0 s.
        for (int k = 1; k <= EddyStepCount; ++k) times[k] = start + k * TimeStep;
    }
    const double t = times[next];
    if (t < -0.2 * RampDuration || t > 1.2 * RampDuration) {
        MessageBox("Time is too far outside the ramp. Use \"Options\" to re-position time of calculation.",
                   "NO ACTION", MB_OK | MB_ICONINFORMATION);
        return;
    }
    StepNo = next;
    StepTimes = times;
    StartTime = start;
    ComputeEddyStep();
}

// Starts a full series at the time of the last curve, so its first step repeats that time, and
// then lets HandleTouch6U compute the steps one by one.
void TEddy_Window::HandleTouch7U() {
    const double start = StepTimes[std::max(StepNo, 1)];
    if (start < -0.2 * RampDuration || start > 1.2 * RampDuration) {
        MessageBox("Time is too far outside the ramp. Use \"Options\" to re-position time of calculation.",
                   "NO ACTION", MB_OK | MB_ICONINFORMATION);
        return;
    }
    StartTime = start;
    for (int k = 1; k <= EddyStepCount; ++k) StepTimes[k] = StartTime + (k - 1) * TimeStep;
    // HandleTouch6U increments first, so 0 makes it begin with step 1. That step cannot be
    // refused, as its time was checked above, and StepNo therefore does not remain 0.
    StepNo = 0;
    // The series stops at its first step outside the ramp, with one message.
    for (int k = 1; k <= EddyStepCount; ++k) {
        const int before = StepNo;
        HandleTouch6U();
        // An unchanged StepNo is the sign that the step was refused; going on would show the same
        // message again for each remaining step.
        if (StepNo == before) break;
    }
}

void TEddy_Window::HandleTouch3U() {
    ExecEddyReset_Dlg(this, StartTime, TimeStep, ChamberOn, YokeOn, SetNumber);
    // Times are rebuilt from the start time and interval the dialog hands back, and the series
    // begins again at step 1. Older profiles stay in the array but are not drawn, since drawing
    // stops at StepNo.
    for (int k = 1; k <= EddyStepCount; ++k) StepTimes[k] = StartTime + (k - 1) * TimeStep;
    StepNo = 1;
    const TEddySet& s = AuxEddySets[SetNumber];
    StartField = s.RampStartField;
    EndField = s.RampEndField;
    RampDuration = s.RampDuration;
    // A new ramp changes both time and field ranges, so the scales are renewed before the step is
    // computed and painted.
    SetScales();
    ComputeEddyStep();
}

void TEddy_Window::HandleTouch14U() {
    // The base handler has to run first, because OutputConfirmed is tested right after it.
    TGraphWindow::HandleTouch14U();
    if (OutputConfirmed) PrintEddyGraph();
}

void TEddy_Window::HandleTouch14L() {
    TGraphWindow::HandleTouch14L();
    // Only image options 0 and 1 lead to an EPS file here; any other choice ends after the base
    // handler.
    if (!OutputConfirmed || (ImageOption != 0 && ImageOption != 1)) return;
    int status = 0;
    WriteEddyEps(status, Settings.EpsPath);
    if (status != EpsWritten) MessageBox(EpsResultText(status), "ERROR", MB_OK | MB_ICONERROR);
}

// Draws both frames from the stored arrays without computing any errors, so a repaint or a print
// shows exactly the steps already taken.
void TEddy_Window::PaintPage(const TPage& p) {
    TCanvas& c = *p.Canvas;
    const int H = p.HalfSide, a = p.Unit, b = p.LabelWidth;
    // The right-hand axis stands 0.6 H left of the frame's centre. With 0.4 H to its left and 1.6
    // H to its right, the frame still runs from RightCentre - H to RightCentre + H.
    const int rightAxisX = p.RightCentre - Pixel(0.6 * H);
    DrawGraphGrid(c, *p.Grid, *p.AxisPen, false, false, p.LeftCentre, p.Axis, H, H, H, H, HorzGridIntervals,
                  VertGridIntervals);
    DrawGraphGrid(c, *p.Grid, *p.AxisPen, false, false, rightAxisX, p.Axis, Pixel(0.4 * H),
                  Pixel(1.6 * H), H, H, HorzGridIntervals, VertGridIntervals);
    const bool up = EndField >= StartField;
    if (p.OnScreen) {
        const int y = MainAxisY - PanelHalfSide - GraphUnit30;
        DrawTitleBox(c, GraphFontBold, "Axially integrated", "field error", up ? "UP RAMP" : "DOWN RAMP", LeftPanelX, y, 2);
        DrawTitleBox(c, GraphFontBold, "Linear ramp", "Field on pole", "", RightPanelX, y, 2);
    } else {
        DrawPrinterTitles(*this, c, PrintFont30, std::string("Axially integrated field error. ") + (up ? "UP RAMP" : "DOWN RAMP"),
                          "Linear ramp. Field on pole", p.LeftCentre, p.Axis, H, p.RightCentre, p.Axis, H);
    }
    DrawHorizontalAxisLabels(c, p.OnScreen, *p.Font, p.TitleColour, "x [m]", Num(UpperHMax), Num(-UpperHMax),
                             "Time [s]", Num(LowerHMax), "", p.LeftCentre, p.Axis, H, H, p.RightCentre, p.Axis, H, H,
                             b, a);
    DrawVerticalAxisLabels(c, p.OnScreen, *p.Font, p.TitleColour, "d(BL) [Tm]", Num(UpperVMax), Num(-UpperVMax),
                           "Bpole [T]", Num(LowerVMax), Num(-LowerVMax), p.LeftCentre, p.Axis, H, H, rightAxisX,
                           p.Axis, H, H, b, a);
    // Maps the time range onto the frame's full width 2H. For a 1 s ramp the range is -0.2 to 1.2,
    // so t = 0.5 gives 0.7 * 2H / 1.4 = H and lands on RightCentre.
    auto timeX = [&](double t) { return p.RightCentre - H + Pixel((t - LowerHMin) * 2 * H / (LowerHMax - LowerHMin)); };
    // Subtracted because device y grows downwards while the field grows upwards.
    auto fieldY = [&](double B) { return p.Axis - Pixel(H * B / LowerVMax); };
    const TPlotFrame left{p.LeftCentre, p.Axis, H, H, H, H}, right{rightAxisX, p.Axis, Pixel(0.4 * H), Pixel(1.6 * H),
                                                                   H, H};
    // The ramp is drawn flat up to time 0, sloping to the end of the ramp and flat again to the
    // right edge.
    DrawInFrame(c, right, [&] {
        SelectPen(c, *p.Ramp);
        c.MoveTo(p.RightCentre - H, fieldY(StartField));
        c.LineTo(timeX(0), fieldY(StartField));
        c.LineTo(timeX(RampDuration), fieldY(EndField));
        c.LineTo(p.RightCentre + H, fieldY(EndField));
    });
    DrawInFrame(c, left, [&] {
        SelectPen(c, *p.Curve);
        for (int s = 1; s <= StepNo; ++s) {
            const TEddySamples& e = ErrorProfiles[s];
            for (int k = 1; k <= EddySampleCount; ++k) {
                const int x = p.LeftCentre + Pixel(H * SampleX[k] / UpperHMax);
                // The ratio is limited to four half-heights, well outside the frame, so that an
                // extreme error still gives a usable pixel number.
                const int y = p.Axis - Pixel(H * std::clamp(e[k] / UpperVMax, -4.0, 4.0));
                if (k == 1) c.MoveTo(x, y);
                else c.LineTo(x, y);
            }
        }
    });
    DrawInFrame(c, right, [&] {
        for (int s = 1; s <= StepNo; ++s) {
            double B = 0;
            // Sample 11 of the step's profile is the error added to the pole field.
            if (MarkerField(StepTimes[s], ErrorProfiles[s][11], B))
                DrawGraphPoint(c, p.PointSize, timeX(StepTimes[s]), fieldY(B), p.MarkerColour);
        }
    });
}

void TEddy_Window::PaintPlot() {
    ClearBox(*Graph, ScreenColourBackground);
    TPage p;
    p.Canvas = &Graph->Canvas();
    p.LeftCentre = LeftPanelX;
    p.RightCentre = RightPanelX;
    p.Axis = MainAxisY;
    p.HalfSide = PanelHalfSide;
    p.Unit = GraphUnit10;
    p.LabelWidth = GraphUnit100;
    p.PointSize = 3;
    p.Font = &GraphFontBold;
    p.TitleColour = ScreenColourTitles;
    p.MarkerColour = MarkerColour;
    p.Grid = &ScreenPenGrid;
    p.AxisPen = &ScreenPenAxis;
    p.Curve = &ScreenPenLine1;
    p.Ramp = &ScreenPenLine2;
    PaintPage(p);
    PaintFooter();
}

void TEddy_Window::PaintFooter() { ClearBox(*GraphFooter, ScreenColourBackground); }

bool TEddy_Window::PrintEddyGraph() {
    // If the print job does not start, nothing is drawn and EndDoc is not called.
    if (!StartGraphPrint()) return false;
    TPrinter& printer = *Printer();
    TPage p;
    p.Canvas = &printer.Canvas();
    p.OnScreen = false;
    p.LeftCentre = PrntX24;
    p.RightCentre = PrntX76;
    p.Axis = PrntY37;
    p.HalfSide = PrntLen24;
    p.Unit = PrntLen1;
    // Printer pages use their own lengths and fonts; only these settings differ from PaintPlot,
    // and the drawing order is that of PaintPage.
    p.LabelWidth = 2 * PrntLen10;
    p.PointSize = 5 * PointSize;
    p.Font = &PrintFont20;
    p.TitleColour = PrinterColourTitles;
    p.MarkerColour = MonochromeOutput ? clBlack : TColor(0xFF0000);
    p.Grid = &PrinterPenGrid;
    p.AxisPen = &PrinterPenAxis;
    p.Curve = MonochromeOutput ? &PrinterBlackPen : &PrinterPenLine1;
    p.Ramp = MonochromeOutput ? &PrinterBlackPen : &PrinterPenLine2;
    p.Canvas->SetBkMode(TRANSPARENT);
    PaintPage(p);
    printer.EndDoc();
    return true;
}

// Fills f in memory only. Coordinates are in units of 0.2 point from an origin at (70, 400), so
// the right edge 2205 lies at 70 + 441 = 511 points, inside the bounding box.
void TEddy_Window::BuildEddyEps(TEpsFile& f) const {
    for (const char* s : {"%!PS-Adobe-2.0 EPSF-2.0", "%%BoundingBox:  60 390 520 630",
                          "%%Title: LATTICOR Lattice Design"})
        f.Line(s);
    f.Line("%%Version: " + StrFixed(4, 0, 2));
    f.Line("%%CreationDate: " + EpsCommentText(RunDate.view()));
    for (const char* s : {"%%EndComments", "%%EndProlog", "newpath", "70 400 translate", "0.2 0.2 scale",
                          "4 setlinewidth", "/Helvetica findfont 50 scalefont setfont"})
        f.Line(s);
    // The left frame covers 0 to 1050 both ways. The right one has its axis at 1365 with 210 to
    // the left and 840 to the right, hence 1155 to 2205.
    EpsGraphGrid(f, false, 525, 525, 525, 525, 525, 525, HorzGridIntervals, VertGridIntervals);
    EpsGraphGrid(f, false, 1365, 525, 210, 840, 525, 525, HorzGridIntervals, VertGridIntervals);
    // Axis numbers and titles of the two frames, inside the bounding box.
    auto text = [&f](int x, int y, const std::string& s) {
        f.MoveTo(x, y);
        f.Show(s);
    };
    text(10, 470, EpsLabel(-UpperHMax, 4));
    text(850, 470, EpsLabel(UpperHMax, 4));
    text(850, 545, "x [m]");
    text(10, 1000, EpsLabel(UpperVMax, 4));
    text(10, 10, EpsLabel(-UpperVMax, 4));
    text(10, 940, "d(BL) [Tm]");
    text(1165, 470, EpsLabel(LowerHMin, 4));
    text(2000, 470, EpsLabel(LowerHMax, 4));
    text(2000, 545, "Time [s]");
    text(1375, 1000, EpsLabel(LowerVMax, 4));
    text(1375, 10, EpsLabel(-LowerVMax, 4));
    text(1375, 940, "Bpole [T]");
    // Each gsave is paired with a grestore; the second pair, opened after the titles, encloses
    // colour and line width for all curves and markers and ends in the last lines.
    f.Line("gsave");
    f.Line("/Helvetica findfont 50 scalefont setfont");
    text(1310, 1100, "Linear ramp. Field on pole [T]");
    text(155, 1100, "Axially integrated field error [Tm]");
    f.Line("grestore");
    f.Line("gsave");
    f.Line(MonochromeOutput ? " 0 setgray" : "1 0 0 setrgbcolor");
    f.LineWidth(4 * GraphLineWidth);
    // Factors from data to drawing units: 525 is half a frame and 1050 its full width.
    const double sx = 525 / UpperHMax, sy = 525 / UpperVMax, sT = 1050 / (LowerHMax - LowerHMin),
                 sB = 525 / LowerVMax;
    // The 0.2 repeats the left limit set in SetScales, and both must change together. For a 2 s
    // ramp sT is 1050 / 2.8 = 375, so X(0) = 150 + 1155 = 1305 and X(2) = 2055.
    auto X = [&](double t) { return std::lround((t + 0.2 * RampDuration) * sT) + 1155; };
    auto Y = [&](double B) { return std::lround(B * sB) + 525; };
    const long long y0 = Y(StartField), y1 = Y(EndField), x1 = X(0), x2 = X(RampDuration);
    f.MoveTo(1155, y0);
    f.LineToStroke(x1, y0);
    f.MoveTo(x1, y0);
    f.LineToStroke(x2, y1);
    f.MoveTo(x2, y1);
    f.LineToStroke(2205, y1);
    for (int s = 1; s <= StepNo; ++s) {
        const TEddySamples& e = ErrorProfiles[s];
        for (int k = 1; k <= EddySampleCount; ++k) {
            const long long x = std::lround(SampleX[k] * sx) + 525;
            // The limit keeps the rounded value within integer range even for huge errors.
            const long long y = std::lround(std::clamp(e[k] * sy, -1e6, 1e6)) + 525;
            if (k == 1) {
                f.MoveTo(x, y);
            } else {
                f.LineToStroke(x, y);
                // In PostScript a stroke clears the current path, so each segment has to set its
                // start point again.
                f.MoveTo(x, y);
            }
        }
    }
    f.Line(MonochromeOutput ? " 0 setgray" : "0 0 1 setrgbcolor");
    for (int s = 1; s <= StepNo; ++s) {
        double B = 0;
        if (!MarkerField(StepTimes[s], ErrorProfiles[s][11], B)) continue;
        const long long x = X(StepTimes[s]), y = Y(B);
        // The marker is a filled square of 12 units, or 2.4 points, centred on the point; a fresh
        // path keeps earlier lines out of the fill.
        f.Line(" newpath ");
        f.MoveTo(x - 6, y - 6);
        f.LineTo(x - 6, y + 6);
        f.LineTo(x + 6, y + 6);
        f.LineTo(x + 6, y - 6);
        f.Line("closepath fill");
    }
    for (const char* s : {"grestore", "showpage", "%%EOF"}) f.Line(s);
}

// The whole text is built before the file is written, and a nonzero code from WriteTo is turned
// into the status that HandleTouch14L reports.
void TEddy_Window::WriteEddyEps(int& status, const std::string& fileName) {
    TEpsFile file;
    BuildEddyEps(file);
    const int e = file.WriteTo(fileName);
    status = e == 0 ? EpsWritten : EpsFileFailure(e);
}

TEddy_Window* ShowEddyWindow(TForm* owner, int position, int k) {
    auto* w = NewForm<TEddy_Window>(owner);
    // Position and SetNumber must be set before Show, because OnShow_Eddy uses them to pick the
    // magnet and its set.
    w->Position = position;
    w->SetNumber = k;
    w->SetPopupParent(owner);
    w->KeepPointerIn(Eddy_Window);
    w->Show();
    return w;
}

}  // namespace latticor
