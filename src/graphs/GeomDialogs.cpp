// The zoom and half-width dialogs of the geometry window.
#include "graphs/GeomDialogs.h"

#include "core/Globals.h"
#include "core/NumberText.h"
#include "graphs/GraphKit.h"
#include "platform/FormBuilder.h"
#include "platform/MessageBox.h"
#include "shell/InputCheck.h"

namespace latticor {

namespace {

// Runs two modal forms, one for the spacing, shift and lines of the drawn grid and one for nine
// element half-widths. In both, the Exec function copies the caller's values into the form's
// fields, the show handler writes them into the boxes, and OK_Click checks the boxes before it
// stores them and closes the form. The Exec function then copies the fields back whatever the
// result. The zoom form also has a reset check box that takes the zoom and position boxes out of
// use.
constexpr int CodeWidthRange = 610, CodeGridWidthRange = 611;
// Smallest field of view, taken as grid spacing times number of intervals; TZoomDlg::OK_Click
// derives the least spacing from it.
constexpr double MinimumField = 0.2;  // [m]

void DialogLook(TFormBuilder& b) { b.Colour(clSilver).Font("Times New Roman", 13); }

// The bold style is meant for the group captions; notes and labels that should be plain set an
// empty font style themselves.
TGroupBox* Group(TFormBuilder& b, const char* name, const char* caption, TBounds bounds) {
    return b.GroupBox(name, caption, bounds).FontStyle(fsBold);
}

// Adds the OK and Cancel buttons and hands them back through the two pointer references. OK
// carries mrNone, so a click just calls onOk and the form stays open until that handler sets a
// result. The lambda must hold its own copy of onOk, because the argument is a temporary that is
// gone by the time of a click.
void Buttons(TFormBuilder& b, TForm* form, TButton*& ok, TButton*& cancel, int x, int y,
             const std::function<void()>& onOk) {
    ok = b.Button("OKBtn", "OK", {x, y, 85, 28}, mrNone).Default().FontHeight(15).FontStyle(fsBold).OnClick(
        [onOk](TObject*) { onOk(); });
    cancel = b.Button("CancelBtn", "Cancel", {x + 95, y, 85, 28}, mrCancel).Cancel().FontHeight(15).FontStyle(fsBold);
    (void)form;
}

}  // namespace

// The groups, labels and boxes for zoom and position are kept in members so that CheckBox1_Click
// can switch them. Box numbers 4 and 6 are not used.
TZoomDlg::TZoomDlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "ZoomDlg", "ZOOM,  SCALE  AND  POSITION  GRAPH", 520, 560);
    DialogLook(b);
    ZoomGroup = Group(b, "GroupBox1", "ZOOM :", {10, 8, 500, 56});
    TFormBuilder z = b.Inside(ZoomGroup);
    ZoomLabel = z.Label("Label1", "Grid spacing upon which lattice to be drawn [m]", {10, 24, 340, 20});
    Edit1 = z.Edit("Edit1", {370, 20, 116, 24});
    PositionGroup = Group(b, "GroupBox2", "POSITION :", {10, 70, 500, 108});
    TFormBuilder p = b.Inside(PositionGroup);
    PositionLabels[0] = p.Label("Label2", "Shift grid in X-direction by [m]", {10, 24, 340, 20});
    Edit2 = p.Edit("Edit2", {370, 20, 116, 24});
    PositionLabels[1] = p.Label("Label3", "Shift grid in Y-direction by [m]", {10, 52, 340, 20});
    Edit3 = p.Edit("Edit3", {370, 48, 116, 24});
    PositionLabels[2] = p.Label("Label4", "NOTE: Shifts are w.r.t. default grid position", {10, 80, 470, 20});
    TGroupBox* lines = Group(b, "GroupBox3", "LINES :", {10, 184, 500, 120});
    TFormBuilder l = b.Inside(lines);
    l.Label("Label5", "Set 1 to 10 pixels for graph line(s) [dflt = 1]", {10, 24, 380, 20});
    Edit5 = l.Edit("Edit5", {440, 20, 46, 24}).MaxLength(2);
    l.Label("Label7", "Set 1 to 5 pixels for grid line thickness [dflt = 1]", {10, 52, 380, 20});
    Edit7 = l.Edit("Edit7", {440, 48, 46, 24}).MaxLength(1);
    l.Label("Label8", "Set number of intervals in graph grid  (same in both directions)", {10, 78, 400, 36});
    Edit8 = l.Edit("Edit8", {440, 80, 46, 24});
    TGroupBox* reset = Group(b, "GroupBox4", "RESET DEFAULTS :", {10, 310, 500, 52});
    CheckBox1 = b.Inside(reset)
                    .CheckBox("CheckBox1", "Reset lattice grid size and position (overrides Zoom and Position).",
                              {10, 22, 480, 22})
                    .FontStyle({})
                    .OnClick(this, &TZoomDlg::CheckBox1_Click);
    TGroupBox* notes = Group(b, "GroupBox5", "NOTES:", {10, 368, 500, 136});
    TFormBuilder n = b.Inside(notes);
    const char* texts[4] = {"- The printer and post script outputs are correspondingly scaled.",
                            "- Setting the # of grid intervals to unity produces a bounding box.",
                            "- Setting the # of grid intervals to zero removes the grid.",
                            "[If #=0, then effective grid size is that for #=1.]"};
    for (int k = 0; k < 4; ++k)
        n.Label("Note" + std::to_string(k + 1), texts[k], {10, 24 + 26 * k, 480, 20}).FontStyle({});
    Buttons(b, this, OKBtn, CancelBtn, 330, 518, [this] { OK_Click(nullptr); });
    OnShow = [this](TObject* s) { OnShow_Zoom(s); };
}

void TZoomDlg::OnShow_Zoom(TObject*) {
    Edit1->ShowValue(GridSpacing, FixedText(GridSpacing, 12, 4));
    Edit2->ShowValue(GridShiftX, FixedText(GridShiftX, 12, 4));
    Edit3->ShowValue(GridShiftY, FixedText(GridShiftY, 12, 4));
    Edit5->SetText(StrInt(LineWidthValue, 2));
    Edit7->SetText(StrInt(GridWidthValue, 1));
    Edit8->SetText(StrInt(GridIntervalsValue, 2));
    CheckBox1->SetChecked(false);
    // Called directly so that ResetDefaults and the enabled state match the cleared box even if
    // setting it raises no click.
    CheckBox1_Click(nullptr);
}

// Greys out what a reset overrides. The line widths and the interval count stay enabled, as they
// apply with a reset too.
void TZoomDlg::CheckBox1_Click(TObject*) {
    ResetDefaults = CheckBox1->Checked();
    const bool on = !ResetDefaults;
    for (TControl* c : std::initializer_list<TControl*>{ZoomGroup, PositionGroup, ZoomLabel, PositionLabels[0],
                                                        PositionLabels[1], PositionLabels[2], Edit1, Edit2, Edit3})
        c->SetEnabled(on);
}

void TZoomDlg::OK_Click(TObject*) {
    ResetDefaults = CheckBox1->Checked();
    TInputCheck in(*this);
    // With a reset these keep the present values and the three disabled boxes are not read, so bad
    // text left in them cannot block OK.
    double spacing = GridSpacing, shiftX = GridShiftX, shiftY = GridShiftY;
    if (!ResetDefaults) {
        spacing = in.Real(Edit1).NotNegative();
        shiftX = in.Real(Edit2);
        shiftY = in.Real(Edit3);
    }
    const int line = in.Integer(Edit5, CodeBadValue).Satisfies([](int v) { return v >= 1 && v <= 10; }, CodeWidthRange);
    const int grid =
        in.Integer(Edit7, CodeBadValue).Satisfies([](int v) { return v >= 1 && v <= 5; }, CodeGridWidthRange);
    const int intervals = in.Integer(Edit8, CodeBadValue).NotNegative();
    if (!in.Passed()) return;
    // The field of view never goes below 20 cm.
    const double least = intervals > 0 ? MinimumField / intervals : MinimumField;
    // With 10 intervals the least spacing is 0.2 / 10 = 0.02 m, so an entry of 0.01 m, a field of
    // 10 cm, is raised to 0.02 m. Zero intervals count as one, which avoids a division by zero and
    // gives 0.2 m.
    if (!ResetDefaults && spacing < least) {
        // The message only informs; the raised spacing is stored and the form closes as usual.
        MessageBox("Requested field size is below allowable minimum of 20 cm.\r\nGrid size will be adjusted to 20 cm "
                   "field of view.",
                   "MAXIMUM MAGNIFICATION", MB_OK | MB_ICONINFORMATION);
        spacing = least;
    }
    // A reset leaves the old spacing and shifts in the fields; the caller learns of it through the
    // reset flag.
    if (!ResetDefaults) {
        GridSpacing = spacing;
        GridShiftX = shiftX;
        GridShiftY = shiftY;
    }
    LineWidthValue = line;
    GridWidthValue = grid;
    GridIntervalsValue = intervals;
    SetModalResult(mrOk);
}

// The incoming value of reset is ignored. CheckBox1_Click writes ResetDefaults at once, so reset
// reports the state of the box after Cancel as well, and the caller must look at the result first.
// The other values change through OK_Click alone.
int ExecZoomDlg(TComponent* owner, bool& reset, double& spacing, double& shiftX, double& shiftY, int& lineWidth,
                int& gridWidth, int& intervals) {
    auto d = MakeForm<TZoomDlg>(owner);
    d->GridSpacing = spacing;
    d->GridShiftX = shiftX;
    d->GridShiftY = shiftY;
    d->LineWidthValue = lineWidth;
    d->GridWidthValue = gridWidth;
    d->GridIntervalsValue = intervals;
    d->ResetDefaults = false;
    const int result = d->ShowModal();
    spacing = d->GridSpacing;
    shiftX = d->GridShiftX;
    shiftY = d->GridShiftY;
    lineWidth = d->LineWidthValue;
    gridWidth = d->GridWidthValue;
    intervals = d->GridIntervalsValue;
    reset = d->ResetDefaults;
    return result;
}

TWidth_Dlg::TWidth_Dlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "Width_Dlg", "ELEMENT  HALF  WIDTHS", 600, 420);
    DialogLook(b);
    TGroupBox* widths = Group(b, "GroupBox1", "HALF WIDTHS OF:", {10, 8, 580, 270});
    TFormBuilder w = b.Inside(widths);
    const char* labels[9] = {"Magnetic dipoles (straight and helical) [m]",
                             "Magnetic quads (straight and helical) [m]",
                             "Magnetic sextupoles and skew quads [m]",
                             "Cavities and RFQ elements [m]",
                             "Solenoids [m]",
                             "Thin lenses and correctors [m]",
                             "Beam position monitors [m]",
                             "Electrostatic bends and deflectors [m]",
                             "Electrostatic quads (straight and helical) [m]"};
    // Row k belongs to HalfWidthValues[k] and to the k-th pointer given to ExecWidth_Dlg, so the
    // labels must stay in that order.
    for (int k = 0; k < 9; ++k) {
        w.Label("Label" + std::to_string(k + 1), labels[k], {10, 24 + 27 * k, 440, 20}).FontStyle({});
        Edit[static_cast<std::size_t>(k)] = w.Edit("Edit" + std::to_string(k + 1), {470, 20 + 27 * k, 96, 24});
    }
    TGroupBox* notes = Group(b, "GroupBox2", "NOTES :", {10, 284, 580, 90});
    TFormBuilder n = b.Inside(notes);
    const char* texts[3] = {"- Elements are represented as simple cuboids whose end faces are centred on the beam track. ",
                            "- Elements with a strong curvature are better represented by subdivision into short lengths.",
                            "- A zero  half width  leaves only the beam track."};
    for (int k = 0; k < 3; ++k)
        n.Label("Note" + std::to_string(k + 1), texts[k], {10, 22 + 22 * k, 560, 20}).FontStyle({});
    Buttons(b, this, OKBtn, CancelBtn, 410, 382, [this] { OK_Click(nullptr); });
    OnShow = [this](TObject* s) { OnShow_Width(s); };
}

void TWidth_Dlg::OnShow_Width(TObject*) {
    for (std::size_t k = 0; k < 9; ++k) Edit[k]->ShowValue(HalfWidthValues[k], FixedText(HalfWidthValues[k], 8, 4));
}

void TWidth_Dlg::OK_Click(TObject*) {
    TInputCheck in(*this);
    std::array<double, 9> v{};
    // Within the range in which the settings file keeps them as defaults.
    for (std::size_t k = 0; k < 9; ++k) v[k] = in.Real(Edit[k]).NotNegative().Within(HalfWidthRange);
    if (!in.Passed()) return;
    // The nine values are gathered in v and stored together, so one bad entry leaves the whole
    // earlier set in place.
    HalfWidthValues = v;
    SetModalResult(mrOk);
}

// The nine pointers are read and written without a test, so none may be null. After Cancel the
// same numbers are written back.
int ExecWidth_Dlg(TComponent* owner, std::array<double*, 9> halfWidths) {
    auto d = MakeForm<TWidth_Dlg>(owner);
    for (std::size_t k = 0; k < 9; ++k) d->HalfWidthValues[k] = *halfWidths[k];
    const int result = d->ShowModal();
    for (std::size_t k = 0; k < 9; ++k) *halfWidths[k] = d->HalfWidthValues[k];
    return result;
}

}  // namespace latticor
