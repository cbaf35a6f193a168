// The dialogs of the plot windows' standard touches.
#include "graphs/GraphDialogs.h"

#include <cmath>
#include <memory>

#include "core/DrawingDefaults.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "frame/Pg_Setup.h"
#include "shell/InputCheck.h"
#include "graphs/GraphKit.h"
#include "platform/FormBuilder.h"
#include "platform/MessageBox.h"
#include "platform/Printer.h"

namespace latticor {

// ---- Scaling ---------------------------------------------------------------------------------------------------

namespace {
// The index is the contract here: entry i labels Edit[i] and Label[i]. Entries 0 to 3 are the
// maxima in the order first vertical, first horizontal, second vertical, second horizontal, and
// LayoutShows, OnShow_Scales and OK_Click rely on that same order. Entries 4 to 8 are widths and
// grid intervals, 9 is the wall and 10 the points, so moving a text means moving its field in
// those methods too.
const char* const ScaleLabels[11] = {
    "Vertical maximum for upper or left graph", "Horizontal maximum for left graph",
    "Vertical maximum for lower or right graph", "Horizontal maximum for right graph",
    "Set 1 to 10 pixels for graph line(s) [dflt = 1]", "Set 1 to 10 pixels for graph axes [dflt = 2]",
    "Set 1 to 5 pixels for grid line thickness [dflt = 1]", "Set number of intervals in graph grid horizontally",
    "Set number of intervals in graph grid vertically", "Set 1 to 10 pixels for chamber wall line [dflt=2]",
    "Set 1 to 10 pixels for graph point (s) [dflt = 2]"};
// Layout 1 shows all four maxima, layouts 0 and 2 the two vertical ones, layout 3 the first pair,
// and layout 4 everything but the first horizontal. From layout 5 on just field 0 remains. Filling
// and reading both ask this function, so a hidden field is neither written nor checked.
bool LayoutShows(int layout, int field) {  // field 0..3: first V, first H, second V, second H
    switch (field) {
        case 0: return true;
        case 1: return layout == 1 || layout == 3;
        case 2: return layout == 0 || layout == 1 || layout == 2 || layout == 4;
        default: return layout == 1 || layout == 4;
    }
}
}  // namespace

// The constructor builds the controls without values, because ExecScalesDlg sets the maxima and
// widths after the form exists. The two arguments are kept as members since both OnShow_Scales and
// OK_Click decide from them which rows take part.
TScalesDlg::TScalesDlg(TComponent* owner, bool pointSizeShown, int layout)
    : TForm(owner), pointSizeShown_(pointSizeShown), layout_(layout) {
    TFormBuilder b(*this, "ScalesDlg", "GRAPH  SCALING", 560, 520);
    auto scales = b.GroupBox("GroupBox1", "SCALES :", {10, 8, 540, 140});
    auto lines = b.GroupBox("GroupBox2", "LINES :", {10, 154, 540, 240});
    auto notes = b.GroupBox("GroupBox3", "NOTES:", {10, 400, 540, 76});
    auto gs = b.Inside(scales), gl = b.Inside(lines), gn = b.Inside(notes);
    for (int i = 0; i < 4; ++i) {
        Label[i] = gs.Label("Label" + std::to_string(i + 1), ScaleLabels[i], {10, 22 + 28 * i, 380, 22});
        Edit[i] = gs.Edit("Edit" + std::to_string(i + 1), {400, 20 + 28 * i, 120, 24}).MaxLength(i < 2 ? 12 : 0);
    }
    for (int i = 4; i < 11; ++i) {
        // Rows restart at the top of the second group while the array index runs on: item 4 lands
        // at height 22 and item 10 at 22 + 30 * 6 = 202, inside the group's height of 240.
        const int row = i - 4;
        Label[i] = gl.Label("Label" + std::to_string(i + 1), ScaleLabels[i], {10, 22 + 30 * row, 420, 22});
        // The lengths follow the limits OK_Click checks: two characters for a width up to 10, one
        // character for the grid thickness up to 5.
        Edit[i] = gl.Edit("Edit" + std::to_string(i + 1), {440, 20 + 30 * row, 60, 24})
                      .MaxLength(i == 4 || i == 5 ? 2 : i == 6 ? 1 : 0);
    }
    // Entry 13 is a second pointer to the point size label, and entries 11 and 12 stay null from
    // the array's initialiser. A loop over the whole of Label would therefore meet null pointers
    // and one label twice.
    Label[13] = Label[10];
    gn.Label("- The printer and post script outputs are correspondingly scaled.", 10, 18);
    gn.Label("- Setting the # of grid intervals to unity produces a bounding box.", 10, 36);
    gn.Label("- Setting the # of grid intervals to zero removes the grid.", 10, 54);
    OKBtn = b.Button("OKBtn", "OK", {360, 484, 85, 28}).Default().OnClick(this, &TScalesDlg::OK_Click);
    CancelBtn = b.Button("CancelBtn", "Cancel", {455, 484, 85, 28}, mrCancel).Cancel();
    // Filling waits for the show event because the members still hold their header defaults at
    // this point. Writing the fields here would display those instead of the caller's values.
    OnShow = [this](TObject* s) { OnShow_Scales(s); };
}

// Moves the members into the fields and hides the rows that the layout or the point size flag
// rules out. OK_Click repeats the same three tests, so a change to what is shown here has to be
// made there as well.
void TScalesDlg::OnShow_Scales(TObject*) {
    for (int i = 0; i < 4; ++i) {
        Label[i]->SetVisible(LayoutShows(layout_, i));
        Edit[i]->SetVisible(LayoutShows(layout_, i));
    }
    // Layout 3 shows a single pair of maxima, so the captions that tell upper from lower and left
    // from right give way to plain axis names.
    if (layout_ == 3) {
        Label[0]->SetCaption("Vertical axis");
        Label[1]->SetCaption("Horizontal axis");
    }
    const double maxima[4] = {FirstVMax, FirstHMax, SecondVMax, SecondHMax};
    for (int i = 0; i < 4; ++i)
        if (LayoutShows(layout_, i)) Edit[i]->ShowValue(maxima[i], StrFixedFit(maxima[i], 12, 4));
    // The five numbers stand in the order of Edit[4] to Edit[8], which is why the loops here and
    // in OK_Click add 4 to the index.
    const int ints[5] = {LineWidth, AxisWidth, GridWidth, HorzIntervals, VertIntervals};
    // The grid width field holds one character, so its number is written without the field's blank.
    for (int i = 0; i < 5; ++i) Edit[4 + i]->SetText(StrInt(ints[i], i == 2 ? 1 : 2));
    // Layouts from 5 on have no wall row. WallWidth then passes through the dialog unchanged,
    // because OK_Click starts from the member and skips the field.
    const bool wall = layout_ < 5;
    Label[9]->SetVisible(wall);
    Edit[9]->SetVisible(wall);
    if (wall) Edit[9]->SetText(StrInt(WallWidth, 2));
    Label[10]->SetVisible(pointSizeShown_);
    Edit[10]->SetVisible(pointSizeShown_);
    if (pointSizeShown_) Edit[10]->SetText(StrInt(PointSize, 2));
}

// Reads everything into locals first and writes the members once all checks have passed. After a
// rejected entry the modal result is not set, so the dialog stays open with its members still
// equal to the caller's values.
void TScalesDlg::OK_Click(TObject*) {
    TInputCheck in(*this);
    // Starting from the present maxima lets a hidden field keep its value. In layout 0, for
    // example, fields 1 and 3 are skipped and both horizontal maxima return as they came.
    double v[4] = {FirstVMax, FirstHMax, SecondVMax, SecondHMax};
    // Both vertical maxima are read before the horizontal ones, while v itself stays in field
    // order. A shown maximum must be greater than zero.
    for (int f : {0, 2, 1, 3})
        if (LayoutShows(layout_, f)) v[f] = in.Real(Edit[f]).Positive();
    int w[5];
    for (int i = 0; i < 5; ++i) w[i] = in.Integer(Edit[4 + i]);
    // Limits are inclusive: 1 and 10 pass for graph lines and axes, 0 and 11 fail. The grid
    // thickness below stops at 5, in step with its one-character field.
    in.Require(w[0] >= 1 && w[0] <= 10, "Scale factor must be in range 1 to 10", Edit[4]);
    in.Require(w[1] >= 1 && w[1] <= 10, "Scale factor must be in range 1 to 10", Edit[5]);
    in.Require(w[2] >= 1 && w[2] <= 5, "Scale factor must be in range 1 to 5", Edit[6]);
    // Zero is a valid number of intervals, as the dialog's own note uses it to remove the grid, so
    // the test turns away negative numbers alone.
    in.Require(w[3] >= 0, CodeNegative, Edit[7]);
    in.Require(w[4] >= 0, CodeNegative, Edit[8]);
    // These two begin with the current widths for the same reason as v: when the row is hidden,
    // the assignment at the end writes back the old number.
    int wall = WallWidth, point = PointSize;
    if (layout_ < 5) {
        wall = in.Integer(Edit[9]);
        in.Require(wall >= 1 && wall <= 10, "Scale factor must be in range 1 to 10", Edit[9]);
    }
    if (pointSizeShown_) {
        point = in.Integer(Edit[10]);
        in.Require(point >= 1 && point <= 10, "Scale factor must be in range 1 to 10", Edit[10]);
    }
    // This is the single gate between checking and storing. Any assignment to a member placed
    // above it would reach the caller even after Cancel, since ExecScalesDlg copies the members
    // back whatever the result.
    if (!in.Passed()) return;
    FirstVMax = v[0];
    FirstHMax = v[1];
    SecondVMax = v[2];
    SecondHMax = v[3];
    LineWidth = w[0];
    AxisWidth = w[1];
    GridWidth = w[2];
    HorzIntervals = w[3];
    VertIntervals = w[4];
    WallWidth = wall;
    PointSize = point;
    SetModalResult(mrOk);
}

int ExecScalesDlg(TComponent* owner, bool pointSizeShown, int layout, double& firstVMax, double& firstHMax,
                  double& secondVMax, double& secondHMax, int& lineWidth, int& axisWidth, int& gridWidth,
                  int& horzIntervals, int& vertIntervals, int& wallWidth, int& pointSize) {
    // Layout -1 ends here before a form is made, so the caller's variables are untouched and the
    // result reads like a cancelled dialog.
    if (layout == -1) return mrCancel;
    auto d = MakeForm<TScalesDlg>(owner, pointSizeShown, layout);
    // The members must be filled before ShowModal, because OnShow_Scales reads them when the
    // window appears.
    d->FirstVMax = firstVMax;
    d->FirstHMax = firstHMax;
    d->SecondVMax = secondVMax;
    d->SecondHMax = secondHMax;
    d->LineWidth = lineWidth;
    d->AxisWidth = axisWidth;
    d->GridWidth = gridWidth;
    d->HorzIntervals = horzIntervals;
    d->VertIntervals = vertIntervals;
    d->WallWidth = wallWidth;
    d->PointSize = pointSize;
    const int result = d->ShowModal();
    // The copy back needs no test of the result. OK_Click is the one handler that changes these
    // members, and it does so just before it sets mrOk, so after Cancel they still carry what was
    // copied in above.
    firstVMax = d->FirstVMax;
    firstHMax = d->FirstHMax;
    secondVMax = d->SecondVMax;
    secondHMax = d->SecondHMax;
    lineWidth = d->LineWidth;
    axisWidth = d->AxisWidth;
    gridWidth = d->GridWidth;
    horzIntervals = d->HorzIntervals;
    vertIntervals = d->VertIntervals;
    wallWidth = d->WallWidth;
    pointSize = d->PointSize;
    return result;
}

// ---- Range and clipping ----------------------------------------------------------------------------------------

TLatRangeDlg::TLatRangeDlg(TComponent* owner, bool clipping) : TForm(owner) {
    // One class serves both dialogs. The clipping flag picks the form name, title and label texts
    // and is not stored, so checking and results are the same for a range and a clip.
    TFormBuilder b(*this, clipping ? "ClippingDlg" : "LatRangeDlg",
                   clipping ? "CLIPPING  GRAPHS" : "LATTICE  RANGE  FOR  GRAPHS", 470, 250);
    b.Label("Label1", clipping ? "Index of first element of the 'clip' to be shown" : "Index of first element to be displayed",
            {16, 20, 320, 22});
    Edit1 = b.Edit("Edit1", {340, 18, 110, 24}).MaxLength(12);
    b.Label("Label2", clipping ? "Index of element at which the 'clip' ends" : "Index of last element to be displayed",
            {16, 52, 320, 22});
    Edit2 = b.Edit("Edit2", {340, 50, 110, 24}).MaxLength(12);
    Label5 = b.Label("Label5",
                     std::string(clipping ? "Total number of elements in lattice =" : "Number of elements in lattice =") +
                         StrInt(UnitCount, 5),
                     {16, 84, 430, 22});
    b.Bevel("Bevel1", {10, 112, 450, 2}, bsTopLine);
    b.Label("Label3", "NOTE:   Parameters for editing graphs", {16, 120, 430, 20});
    b.Label("Label4", "\"Range\" selects the part of the lattice to be displayed.", {16, 142, 430, 20});
    b.Label("Label6", "\"Clip\" selects the part of the graph shown within that range.", {16, 164, 430, 20});
    OKBtn = b.Button("OKBtn", "OK", {270, 208, 85, 28}).Default().OnClick(this, &TLatRangeDlg::OK_Click);
    CancelBtn = b.Button("CancelBtn", "Cancel", {365, 208, 85, 28}, mrCancel).Cancel();
    // First and Last are written by ExecIndexPair after construction, so the fields are filled
    // when the form is shown, not while it is built.
    OnShow = [this](TObject*) {
        Edit1->SetText(StrInt(First, 12));
        Edit2->SetText(StrInt(Last, 12));
    };
}

// Each index is checked alone against 1 to UnitCount, and the order of the two is not tested. A
// pair such as 20 and 5 passes and is turned round later in ExecIndexPair. With a UnitCount of 0
// no number can pass, which leaves Cancel as the way out.
void TLatRangeDlg::OK_Click(TObject*) {
    TInputCheck in(*this);
    const int first = in.Integer(Edit1, CodeBadValue);
    const int last = in.Integer(Edit2, CodeBadValue);
    in.Require(first >= 1 && first <= UnitCount, CodeOutOfRange, Edit1);
    in.Require(last >= 1 && last <= UnitCount, CodeOutOfRange, Edit2);
    if (!in.Passed()) return;
    First = first;
    Last = last;
    SetModalResult(mrOk);
}

namespace {
// Shared body of the range and clipping calls. The indices travel through First and Last, which
// OK_Click changes only after both have passed, so the copy back is harmless after Cancel.
int ExecIndexPair(TComponent* owner, bool clipping, int& first, int& last) {
    auto d = MakeForm<TLatRangeDlg>(owner, clipping);
    d->First = first;
    d->Last = last;
    const int result = d->ShowModal();
    first = d->First;
    last = d->Last;
    // Ordering happens whatever the result. The entries 20 and 5 come back as 5 and 20, and a pair
    // that was already inverted on entry is put in order even when the dialog is cancelled.
    if (last < first) std::swap(first, last);
    return result;
}
}  // namespace

int ExecLatRangeDlg(TComponent* owner, int& first, int& last) { return ExecIndexPair(owner, false, first, last); }
int ExecClippingDlg(TComponent* owner, int& first, int& last) { return ExecIndexPair(owner, true, first, last); }

// ---- Show / hide -----------------------------------------------------------------------------------------------

namespace {
// Entry i is the global switch behind CheckBox[i], so this list and the box texts in the
// constructor must keep the same order. Swapping two entries on one side would let a box control
// another element type.
bool* const ShowFlags[8] = {&ShowHMonitors,  &ShowVMonitors,  &ShowHCorrectors, &ShowVCorrectors,
                            &ShowSextupoles, &ShowMultipoles, &ShowSolenoids,   &ShowSkewQuads};
}

// The boxes take their ticks from the globals while the form is built. A form kept and shown again
// would not follow later changes of the flags, which is why ExecShowDlg makes a new one per call.
TShowDlg::TShowDlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "ShowDlg", "SHOW/HIDE  LATTICE  ELEMENTS", 860, 330);
    auto g1 = b.Inside(b.GroupBox("GroupBox1", "LINEAR  LATTICE :", {10, 8, 400, 270}));
    // This group is plain text with no switches behind it. It tells the user which elements the
    // boxes on the right cannot hide.
    g1.Label("THE FOLLOWING ARE  ALWAYS  SHOWN", 12, 22);
    const char* always[8] = {"Dipoles, electrostatic bends and deflectors", "Magnetic helical dipoles",
                             "Wigglers and undulators", "Quadrupoles and electrostatic quadrupoles",
                             "Magnetic and electrostatic helical quadrupoles", "Thin quadrupole lenses",
                             "RF cavities and RFQs", "Scatterers"};
    for (int i = 0; i < 8; ++i) g1.Label(always[i], 12, 50 + 27 * i);
    auto g2 = b.Inside(b.GroupBox("GroupBox2", "SHOW/HIDE  OTHER  ELEMENTS :", {420, 8, 430, 270}));
    const char* boxes[8] = {"Horizontal beam position monitors (Type=HPU, HVPU)",
                            "Vertical beam position monitors (Type=VPU, HVPU)",
                            "Horizontal corrector dipoles (Type=HCORR, HVCOR)",
                            "Vertical corrector dipoles (Type=VCORR, HVCOR)",
                            "Sextupoles (Type=SEXTU)",
                            "Multipole lenses (Type=MPOLE and EPOLE)",
                            "Solenoids (Type=SOLEN)",
                            "Skew quadrupoles (Type-SKEWQ)"};
    for (int i = 0; i < 8; ++i)
        CheckBox[i] = g2.CheckBox("CheckBox" + std::to_string(i + 1), boxes[i], {12, 22 + 30 * i, 410, 24},
                                  *ShowFlags[i]);
    OKBtn = b.Button("OKBtn", "OK", {660, 290, 85, 28}).Default().OnClick(this, &TShowDlg::OK_Click);
    CancelBtn = b.Button("CancelBtn", "Cancel", {755, 290, 85, 28}, mrCancel).Cancel();
}

// The globals are written here and nowhere earlier, so ticks changed before Cancel have no effect.
void TShowDlg::OK_Click(TObject*) {
    for (int i = 0; i < 8; ++i) *ShowFlags[i] = CheckBox[i]->Checked();
    SetModalResult(mrOk);
}

// The choice reaches the caller through the global flags. The modal result tells whether they were
// written, and thus whether a plot drawn with them may need repainting.
int ExecShowDlg(TComponent* owner) { return MakeForm<TShowDlg>(owner)->ShowModal(); }

// ---- Image files -----------------------------------------------------------------------------------------------

TWriteGrphDlg::TWriteGrphDlg(TComponent* owner, bool epsOffered) : TForm(owner), epsOffered_(epsOffered) {
    TFormBuilder b(*this, "WriteGrphDlg", "IMAGE FILES", 470, 250);
    // The position in this list is the value handed out as Option: 0 for black EPS, 1 for colour
    // EPS and 2 for the bitmap. Inserting an item in front would renumber the choices for callers
    // and break the fixed 2 used below.
    RadioGroup1 = b.RadioGroup("RadioGroup1", "CHOOSE OPTION :", {10, 8, 450, 120},
                               {"EPS file, - black on white background.", "EPS file, - colour on white background.",
                                "BMP file, - graph taken from screen in screen colours."},
                               0);
    auto g = b.Inside(b.GroupBox("GroupBox1", "NOTE :", {10, 134, 450, 62}));
    g.Label("Label1", "The thickness of the graph, axes and grid lines can be changed in 'Scale'.", {10, 20, 430, 36});
    OKBtn = b.Button("OKBtn", "OK", {270, 208, 85, 28}).Default().OnClick(this, &TWriteGrphDlg::OK_Click);
    CancelBtn = b.Button("CancelBtn", "Cancel", {365, 208, 85, 28}, mrCancel).Cancel();
    // Disabling the first two buttons is not enough, as one of them could still be the selected
    // item. The selection is therefore moved to the bitmap.
    if (!epsOffered_) {
        RadioGroup1->Buttons(0)->SetEnabled(false);
        RadioGroup1->Buttons(1)->SetEnabled(false);
        RadioGroup1->SetItemIndex(2);
    }
}

void TWriteGrphDlg::OK_Click(TObject*) {
    Option = RadioGroup1->ItemIndex();
    // A plot without an EPS drawing writes its bitmap.
    if (!epsOffered_) Option = 2;
    SetModalResult(mrOk);
}

int ExecWriteGrphDlg(TComponent* owner, int& option, bool epsOffered) {
    auto d = MakeForm<TWriteGrphDlg>(owner, epsOffered);
    const int result = d->ShowModal();
    // After Cancel the option is 0, which is also the number of the first EPS choice. A caller has
    // to look at the returned result before it acts on option.
    option = result == mrOk ? d->Option : 0;
    return result;
}

// ---- Colours ---------------------------------------------------------------------------------------------------

namespace {
// Item 0 is the background, which the printer and EPS lists lack, so the same entry sits one place
// later here: the first graph line is item 1 on screen and item 0 in the others. The order must
// agree with ScreenPenOf and with the colour table that ColourOf indexes.
const char* const ScreenItems[17] = {
    "Screen background", "1st graph line/points;Tune points",
    "2nd graph line/points;Final C-vector;6th order res.;Custom ellipses",
    "3rd graph line/points;Initial C-vector;4th order res.;Histogram line", "4th graph line/points;7th order res.",
    "5th graph line/points;Stats trend line;Tune graph;5th order res;Matched ellipses",
    "6th graph line/points;Statistics graphs;1st+2nd+3rd order res;Stats. ellipses;Histogram",
    "7th graph line/points", "8th graph line/points;2nd order diff. res.",
    "Other graph lines/points;C-corrections;8-9th order res.", "Graph grid", "Graph axes", "Vacuum chamber wall",
    "Lattice bar 1", "Lattice bar 2", "Titles and labels", "Other text"};
const char* const PrinterItems[16] = {
    "1st graph line/points;Tune points;4th order res.",
    "2nd graph line/points;Statistics graphs;1st-3rd order res.;Histogram",
    "3rd graph line/points;Stats trend line;2nd order diff. res.", "4th graph line/points;Initial C-vector",
    "5th graph line/points;Tune graph line", "6th graph line/points;Final C-vector;6th order res.",
    "7th graph line/points;C-corrections;5th order res.", "8th graph line/points;7th order res.",
    "Other graph lines/points;8-9th order res.", "Graph grid lines", "Graph axes", "Vacuum chamber wall",
    "Lattice bar 1", "Lattice bar 2", "Titles and labels", "Other text"};
const char* const EpsItems[16] = {"1st graph line/points", "2nd graph line/points", "3rd graph line/points",
                                  "4th graph line/points", "5th graph line/points", "6th graph line/points",
                                  "7th graph line/points", "8th graph line/points", "Other graph lines/points",
                                  "Graph grid lines", "Graph axes", "Vacuum chamber wall", "Lattice bar 1",
                                  "Lattice bar 2", "Titles and labels", "Other text"};
// Items 0 to 12 are drawn with a pen that carries its own colour. The bars, titles and texts from
// 13 on have a colour but no pen, and null tells the caller there is nothing more to update. The
// item must not be negative.
TPenSpec* ScreenPenOf(int item) {
    TPenSpec* pens[13] = {&ScreenPenBackground, &ScreenPenLine1, &ScreenPenLine2, &ScreenPenLine3, &ScreenPenLine4,
                          &ScreenPenLine5, &ScreenPenLine6, &ScreenPenLine7, &ScreenPenLine8, &ScreenPenGeneral,
                          &ScreenPenGrid, &ScreenPenAxis, &ScreenPenWall};
    return item < 13 ? pens[item] : nullptr;
}
// Pens end at item 11 because this list has no background entry: item 12 is the chamber wall on
// screen but the first lattice bar here.
TPenSpec* PrinterPenOf(int item) {
    TPenSpec* pens[12] = {&PrinterPenLine1, &PrinterPenLine2, &PrinterPenLine3, &PrinterPenLine4,
                          &PrinterPenLine5, &PrinterPenLine6, &PrinterPenLine7, &PrinterPenLine8,
                          &PrinterPenGeneral, &PrinterPenGrid, &PrinterPenAxis, &PrinterPenWall};
    return item < 12 ? pens[item] : nullptr;
}
// Returns the address of the colour in use, so a write through it takes effect at once. A list
// number other than 1 or 2 means the EPS colours. The index is not checked, so callers rule out
// the -1 of an empty selection first.
std::uint32_t* ColourOf(int list, int item) {
    if (list == 1) return CurrentScreenColours()[item];
    if (list == 2) return CurrentPrinterColours()[item];
    return EpsColours()[item];
}
// EPS colours have no pens behind them, so list 3 gives null for any item.
TPenSpec* PenOf(int list, int item) {
    if (list == 1) return ScreenPenOf(item);
    if (list == 2) return PrinterPenOf(item);
    return nullptr;
}
int ItemCount(int list) { return list == 1 ? ScreenColourItems : PrinterColourItems; }
}  // namespace

TColoursDlg::TColoursDlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "ColoursDlg", "GRAPH  COLOURS  SELECTOR", 900, 470);
    b.At(GraphUnit200 + GraphUnit100 - 2 * GraphUnit4, GraphUnit100 + GraphUnit40 - 2 * GraphUnit4);
    b.Label("SELECT item to be changed from the list boxes.", 12, 8);
    b.Label("EITHER double-click selected item OR double-click its sample-colour panel on the right hand side to change a colour.",
            12, 28);
    b.Label("EXIT dialogue box to see final effect of colour choices.", 12, 48);
    const char* titles[3] = {"Screen colours:", "Printer colours", "EPS file colours"};
    // Addresses of the members let one loop create and wire three identical rows. The loop counts
    // from 0, while the handlers and the helper functions above number the lists from 1.
    TListBox** lists[3] = {&ListBox1, &ListBox2, &ListBox3};
    TPanel** panels[3] = {&Panel1, &Panel2, &Panel3};
    TButton** buttons[3] = {&Button1, &Button2, &Button3};
    for (int l = 0; l < 3; ++l) {
        const int top = 76 + 124 * l;
        b.Label(titles[l], 12, top);
        *lists[l] = b.ListBox("ListBox" + std::to_string(l + 1), {12, top + 20, 640, 96});
        *panels[l] = b.Panel("Panel" + std::to_string(l + 1), "", {666, top + 20, 90, 60});
        *buttons[l] = b.Button("Button" + std::to_string(l + 1), "Reset defaults", {666, top + 84, 120, 28});
        // The handlers run long after the loop has ended, so they capture this constant by value.
        // Each row's four handlers thus keep their own list number.
        const int list = l + 1;
        (*lists[l])->OnClick = [this, list](TObject*) { ShowSelected(list); };
        (*lists[l])->OnDblClick = [this, list](TObject*) { ChangeColour(list); };
        (*panels[l])->OnDblClick = [this, list](TObject*) { ChangeColour(list); };
        (*buttons[l])->OnClick = [this, list](TObject*) { ResetDefaults(list); };
        const char* const* names = l == 0 ? ScreenItems : l == 1 ? PrinterItems : EpsItems;
        // ItemCount limits the walk over the name array, so names, count and colour table have to
        // grow together. The EPS list takes the same count as the printer list.
        for (int i = 0; i < ItemCount(list); ++i) (*lists[l])->Items().Add(names[i]);
        (*lists[l])->SetItemIndex(0);
        // Called directly so that the sample panel starts with the colour of item 0. It has to
        // follow the creation of both the list box and the panel, which it reads through the
        // members.
        ShowSelected(list);
    }
    // The button closes the form by its modal result and needs no handler: ChangeColour and
    // ResetDefaults have already written each change to the live colours. For the same reason the
    // form has no Cancel button.
    OKBtn = b.Button("OKBtn", "OK", {800, 430, 85, 28}, mrOk).Default();
    ColorDialog1 = new TColorDialog(this);
}

// Copies the selected item's live colour to the sample panel. Without a selection the index is
// negative and the panel keeps its colour.
void TColoursDlg::ShowSelected(int list) {
    TListBox* box = list == 1 ? ListBox1 : list == 2 ? ListBox2 : ListBox3;
    TPanel* panel = list == 1 ? Panel1 : list == 2 ? Panel2 : Panel3;
    const int item = box->ItemIndex();
    if (item >= 0) panel->SetColor(*ColourOf(list, item));
}

// Reached by a double click on either the list or its panel. The new colour goes to the colour
// table, to the matching pen if there is one, and to the panel, so all three agree when the method
// returns.
void TColoursDlg::ChangeColour(int list) {
    TListBox* box = list == 1 ? ListBox1 : list == 2 ? ListBox2 : ListBox3;
    TPanel* panel = list == 1 ? Panel1 : list == 2 ? Panel2 : Panel3;
    const int item = box->ItemIndex();
    // The dialog opens on the item's present colour, or on the panel's colour when nothing is
    // selected. In the second case the dialog still runs, but its answer is dropped by the next
    // test.
    ColorDialog1->Color = item >= 0 ? TColor(*ColourOf(list, item)) : panel->Color();
    if (!ColorDialog1->Execute() || item < 0) return;
    const std::uint32_t chosen = ColorDialog1->Color;
    if (chosen == *ColourOf(list, item)) return;
    *ColourOf(list, item) = chosen;
    // A pen holds a copy of its colour, so changing the table alone would leave lines drawn in the
    // old one.
    if (TPenSpec* pen = PenOf(list, item)) pen->Color = chosen;
    panel->SetColor(chosen);
}

// Restores the whole list, not just the selected item, then selects item 0 and refreshes the
// panel, which would otherwise still show the colour from before the reset.
void TColoursDlg::ResetDefaults(int list) {
    for (int i = 0; i < ItemCount(list); ++i) {
        // Lists 2 and 3 share the printer defaults, which works because their items stand in the
        // same order.
        const std::uint32_t d = list == 1 ? *DefaultScreenColours()[i] : *DefaultPrinterColours()[i];
        *ColourOf(list, i) = d;
        if (TPenSpec* pen = PenOf(list, i)) pen->Color = d;
    }
    (list == 1 ? ListBox1 : list == 2 ? ListBox2 : ListBox3)->SetItemIndex(0);
    ShowSelected(list);
}

int ExecColoursDlg(TComponent* owner) { return MakeForm<TColoursDlg>(owner)->ShowModal(); }

// ---- Print graph -----------------------------------------------------------------------------------------------

TGrphPrntDlg::TGrphPrntDlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "GrphPrntDlg", "PRINT GRAPH", 470, 360);
    auto g1 = b.Inside(b.GroupBox("GroupBox1", "1. Paper orientation and margins :", {10, 8, 450, 210}));
    CB1 = g1.CheckBox("CB1", "Portrait", {12, 22, 120, 24});
    CB2 = g1.CheckBox("CB2", "Landscape", {150, 22, 120, 24});
    const char* labels[4] = {"Lefhand margin [cm] = ", "Righthand margin [cm] = ", "Top margin [cm] = ",
                             "Bottom margin [cm] = "};
    TEdit** edits[4] = {&Edit1, &Edit2, &Edit3, &Edit4};
    // Margins are whole tenths of a centimetre, so 25 is shown as 2.5. The divisor 10.0 keeps the
    // fraction, where an integer division would show 2. The order left, right, top, bottom is also
    // the order in which Print_OnClick hands over the edits.
    const int margins[4] = {PageMarginLeft, PageMarginRight, PageMarginTop, PageMarginBottom};
    for (int i = 0; i < 4; ++i) {
        g1.Label("Label" + std::to_string(i + 1), labels[i], {12, 56 + 28 * i, 200, 22});
        *edits[i] = g1.Edit("Edit" + std::to_string(i + 1), {220, 54 + 28 * i, 80, 24}, FloatToStr(margins[i] / 10.0));
    }
    g1.Label("Margins refer to the selected orientation.", 12, 170);
    g1.Label("Printing will be scaled to fit within margins.", 12, 188);
    auto g2 = b.Inside(b.GroupBox("GroupBox2", "2. Printout will be designed as :", {10, 224, 450, 84}));
    CB3 = g2.CheckBox("CB3", "Colour or Grey scales", {12, 22, 200, 24});
    CB4 = g2.CheckBox("CB4", "Black and white", {12, 50, 200, 24});
    g2.Label("drawing on white backround.", 230, 38);
    Print = b.Button("Print", "Print", {180, 320, 85, 28}).Default().OnClick(this, &TGrphPrntDlg::Print_OnClick);
    Cancel = b.Button("Cancel", "Cancel", {275, 320, 85, 28}, mrCancel).Cancel();
    PrntSetUp = b.Button("PrntSetUp", "Choose printer", {10, 320, 140, 28}).OnClick(this, &TGrphPrntDlg::OnClick_Printer);
    // Linking comes last because it takes all four check boxes, and the second pair is created
    // just above.
    LinkPrintChoices(CB1, CB2, CB3, CB4);
}

// Of each pair just the first box is passed on, portrait and colour, so the other box counts as
// its opposite. If the choices are not accepted, no modal result is set and the dialog stays open.
void TGrphPrntDlg::Print_OnClick(TObject*) {
    if (ApplyPrintChoices(*this, {Edit1, Edit2, Edit3, Edit4}, CB1, CB3)) SetModalResult(mrOk);
}

// The setup dialog's answer is not used here. Either way the user returns to this form and still
// has to press Print.
void TGrphPrntDlg::OnClick_Printer(TObject*) {
    TPrinterSetupDialog setup(this);
    setup.Execute();
}

int ExecGrphPrntDlg(TComponent* owner) { return MakeForm<TGrphPrntDlg>(owner)->ShowModal(); }

}  // namespace latticor
