// The ellipse overlay dialog and the ellipse statistics.
#include "trackingui/Fit_Elli.h"

#include <string>

#include "analysis/DialogText.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "platform/FormBuilder.h"
#include "shell/InputCheck.h"
#include "shell/NumberBoxes.h"

namespace latticor {

namespace {

// Edits the settings of the three kinds of ellipse overlay and reports their parameters with the
// share of particles inside them. The first dialog works on a copy of the overlay state, which its
// wrapper hands back only after OK. The second one only reads its copy: showing it fills the
// captions, and the two copy buttons build their text from these captions. Neither dialog computes
// ellipse axes; they use the ones found in the state.
constexpr const char* EditCaptions[15] = {"",
                                          "Horizontal # of sigma =",
                                          "Vertical # of sigma =",
                                          "Horiz. emittance [Pi mm mrad] =",
                                          "Vert. emittance [Pi mm mrad] =",
                                          "beta-x [m] =",
                                          "beta-z [m] =",
                                          "alpha-x =",
                                          "alpha-z =",
                                          "Ex [Pi mm mrad] =",
                                          "Ez [Pi mm mrad] =",
                                          "x-origin [m] =",
                                          "dx/ds-origin [rad] =",
                                          "z-origin [m] =",
                                          "dz/ds-origin [rad] ="};

// The order is that of the values array in OnShow_Stats: four horizontal rows, four vertical rows,
// then the three percentages. A row moved here must move there and in the decimals too.
constexpr const char* StatLabels[11] = {"beta-x [m] =",      "alpha-x =",         "Ex [Pi mm mrad] =",
                                        "# sigma-x =",       "beta-z [m] =",      "alpha-z =",
                                        "Ez [Pi mm mrad] =", "# sigma-z =",       "% in x-ellipse =",
                                        "% in z-ellipse =",  "% in both ellipses ="};
// Indexed by the same k as Shown, Colour and Centre of the overlay state, so the order fitted,
// matched, custom is fixed.
constexpr const char* GroupTitles[3] = {"FITTED ELLIPSES :", "MATCHED ELLIPSES :", "USER-CUSTOMISED ELLIPSES :"};
constexpr const char* CentroidTitles[2] = {"CENTROIDS OF FITTED AND MATCHED ELLIPSES :",
                                           "CENTROIDS OF USER ELLIPSES :"};
// Follows the order of the array that Centre returns: x, x', z, z'.
constexpr const char* CentroidLabels[4] = {"x-origin [m] =", "dx/ds-origin [rad] =", "z-origin [m] =",
                                           "dz/ds-origin [rad] ="};

}  // namespace

TFitEllipseDlg::TFitEllipseDlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "FitEllipseDlg", "FITTING  ELLIPSES", 640, 470);
    b.Font("Arial", -12);
    b.Label("Label0", "Any combination of the above.", {330, 14, 280, 18});
    CheckBox1 = b.CheckBox("CheckBox1", "FIT ELLIPSES TO PHASE-SPACE DISTRIBUTIONS ", {14, 40, 330, 20});
    CheckBox2 = b.CheckBox("CheckBox2", "DRAW MATCHED ELLIPSES", {14, 130, 330, 20});
    CheckBox3 = b.CheckBox("CheckBox3", "DRAW USER-CUSTOMISED ELLIPSES", {14, 220, 330, 20});
    b.Label("Label15", "Ellipse colour", {470, 40, 100, 18});
    FitColourBox = b.StaticText("FitColourBox", "", {580, 40, 40, 18}).Color(TColor(0x0000FF));
    MatchColourBox = b.StaticText("MatchColourBox", "", {580, 130, 40, 18}).Color(TColor(0x00FF00));
    CustColourBox = b.StaticText("CustColourBox", "", {580, 220, 40, 18}).Color(TColor(0xFFFF00));
    b.Label("Label16", "Number of sigma for all cases:", {14, 70, 300, 18});
    // The number k selects caption and box alike and starts at 1. Up to 10, the left column holds
    // the horizontal and the right column the vertical quantity; from 11 on, the left holds
    // positions and the right angles.
    struct Place {
        int k, x, y;
    } places[] = {{1, 14, 92},   {2, 330, 92},  {3, 14, 160},  {4, 330, 160}, {5, 14, 250},
                  {6, 330, 250}, {7, 14, 280},  {8, 330, 280}, {9, 14, 310},  {10, 330, 310},
                  {11, 14, 350}, {12, 330, 350}, {13, 14, 380}, {14, 330, 380}};
    for (const Place& p : places) {
        b.Label(std::string("Label") + std::to_string(p.k), EditCaptions[p.k], {p.x, p.y + 3, 200, 18});
        Edit[p.k] = b.Edit("Edit" + std::to_string(p.k), {p.x + 200, p.y, 96, 24});
    }
    OKBtn = b.Button("OKBtn", "OK", {420, 426, 90, 28}).Default().OnClick(this, &TFitEllipseDlg::OnClick_OK);
    CancelBtn = b.Button("CancelBtn", "Cancel", {526, 426, 90, 28}, mrCancel).Cancel();
    OnCreate = [this](TObject*) {
        SetPosition(poDesigned);
        SetTop(GraphUnit60);
        SetLeft(GraphUnit200 + ScreenUnit100 - GraphUnit10);
    };
    OnShow = [this](TObject* s) { OnShow_Fit(s); };
    ColorDialog1 = new TColorDialog(this);
    FitColourBox->OnDblClick = [this](TObject* s) { OnDblClick_Fit(s); };
    MatchColourBox->OnDblClick = [this](TObject* s) { OnDblClick_Match(s); };
    CustColourBox->OnDblClick = [this](TObject* s) { OnDblClick_Cust(s); };
}

// The chosen colour goes into State at once, through the reference, and not only at OK. It is
// still lost on a cancel of the dialog, since the wrapper then drops State; on OK it travels along
// in the copy that the handler makes of State.
void TFitEllipseDlg::ChooseColour(TStaticText* box, std::uint32_t& colour) {
    ColorDialog1->Color = TColor(colour);
    if (!ColorDialog1->Execute()) return;
    colour = ColorDialog1->Color;
    box->SetColor(TColor(colour));
}

void TFitEllipseDlg::OnDblClick_Fit(TObject*) { ChooseColour(FitColourBox, State.FittedEllipseColour); }
void TFitEllipseDlg::OnDblClick_Match(TObject*) { ChooseColour(MatchColourBox, State.MatchedEllipseColour); }
void TFitEllipseDlg::OnDblClick_Cust(TObject*) { ChooseColour(CustColourBox, State.CustomEllipseColour); }

// Element must be a valid index of the lattice emittances before the form is shown. Matched
// emittances entered at an earlier opening are replaced here, but only in the dialog's own State,
// so a cancel leaves the caller's values as they were.
void TFitEllipseDlg::OnShow_Fit(TObject*) {
    CheckBox1->SetChecked(State.FittedEllipsesShown);
    CheckBox2->SetChecked(State.MatchedEllipsesShown);
    CheckBox3->SetChecked(State.CustomEllipsesShown);
    Edit[1]->ShowValue(State.EllipseSigmasX, StrFixed(State.EllipseSigmasX, 8, 3));
    Edit[2]->ShowValue(State.EllipseSigmasZ, StrFixed(State.EllipseSigmasZ, 8, 3));
    // The matched emittances restart from the lattice's at the element.
    State.MatchedEmittanceX = EmittanceX[Element];
    State.MatchedEmittanceZ = EmittanceZ[Element];
    Edit[3]->ShowValue(State.MatchedEmittanceX, StrFixed(State.MatchedEmittanceX, 12, 4));
    Edit[4]->ShowValue(State.MatchedEmittanceZ, StrFixed(State.MatchedEmittanceZ, 12, 4));
    const auto& t = State.CustomTwiss;
    // CustomTwiss holds beta, alpha and emittance of x at 0 to 2 and of z at 3 to 5, while the
    // boxes alternate between the planes. Hence the interleaved indices: k = 3 puts t[4], alpha-z,
    // into Edit[8].
    const double custom[10] = {t[0], t[3], t[1], t[4], t[2], t[5], State.CustomCentre[0], State.CustomCentre[1],
                               State.CustomCentre[2], State.CustomCentre[3]};
    for (int k = 0; k < 10; ++k) Edit[5 + k]->ShowValue(custom[k], StrFixed(custom[k], 12, 4));
}

void TFitEllipseDlg::OnClick_OK(TObject*) {
    TInputCheck in(*this);
    // The input goes into a copy, so State stays unchanged if Commit fails. Starting from State
    // also keeps the colours and the values of groups that are not read below.
    TEllipseOverlays s = State;
    in.Real(Edit[1]).Positive().Into(s.EllipseSigmasX);
    in.Real(Edit[2]).Positive().Into(s.EllipseSigmasZ);
    // Boxes of an unticked group are not read, so unusable text in them cannot block OK. The
    // numbers of sigma above are read in any case because they serve all three kinds.
    if (CheckBox2->Checked()) {
        in.Real(Edit[3]).Positive().Into(s.MatchedEmittanceX);
        in.Real(Edit[4]).Positive().Into(s.MatchedEmittanceZ);
    }
    if (CheckBox3->Checked()) {
        in.Real(Edit[5]).Positive().Into(s.CustomTwiss[0]);
        in.Real(Edit[6]).Positive().Into(s.CustomTwiss[3]);
        in.Real(Edit[7]).Into(s.CustomTwiss[1]);
        in.Real(Edit[8]).Into(s.CustomTwiss[4]);
        in.Real(Edit[9]).Positive().Into(s.CustomTwiss[2]);
        in.Real(Edit[10]).Positive().Into(s.CustomTwiss[5]);
        // Origins and angles may have either sign or be zero, so they carry no Positive check, and
        // neither do the alphas above.
        for (int k = 0; k < 4; ++k) in.Real(Edit[11 + k]).Into(s.CustomCentre[k]);
    }
    if (!in.Commit()) return;
    s.FittedEllipsesShown = CheckBox1->Checked();
    s.MatchedEllipsesShown = CheckBox2->Checked();
    s.CustomEllipsesShown = CheckBox3->Checked();
    State = s;
    SetModalResult(mrOk);
}

void ExecFitEllipseDlg(TComponent* owner, int element, int, TEllipseOverlays& state, int& result) {
    auto d = MakeForm<TFitEllipseDlg>(owner);
    d->Element = element;
    d->State = state;
    result = d->ShowModal();
    if (result == mrOk) {
        // The dialog's copy was taken before it opened; for these two members, what the caller's
        // state holds now takes precedence. The axes therefore do not yet reflect newly entered
        // sigmas or emittances.
        d->State.FittedTwiss = state.FittedTwiss;
        d->State.Axes = state.Axes;
        state = d->State;
    }
}

TShowStats_Dlg::TShowStats_Dlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "ShowStats_Dlg", "ELLIPSE  STATISTICS", 900, 420);
    b.Font("Arial", -12);
    // Three columns, 296 pixels apart, start at x = 10, 306 and 602. The last of the 11 rows lies
    // at y = 34 + 20 * 10 = 234 and ends at 252, above the centroid titles at 272.
    for (int k = 0; k < 3; ++k) {
        const int x = 10 + 296 * k;
        GroupTitle[k] = b.Label("Title" + std::to_string(k), GroupTitles[k], {x, 10, 230, 18}).FontStyle(fsBold);
        ColourBox[k] = b.StaticText("StaticText" + std::to_string(12 + 20 * k), "", {x + 236, 10, 40, 16});
        for (int i = 0; i < 11; ++i) {
            const int y = 34 + 20 * i;
            ValueLabel[k][i] = b.Label("Label" + std::to_string(k) + "_" + std::to_string(i), StatLabels[i],
                                       {x, y, 160, 18});
            Value[k][i] = b.StaticText("Value" + std::to_string(k) + "_" + std::to_string(i), "", {x + 160, y, 116, 18})
                              .FontName("Courier New")
                              .Alignment(taRightJustify);
        }
    }
    for (int g = 0; g < 2; ++g) {
        const int x = 10 + 444 * g;
        CentroidTitle[g] = b.Label("CentroidTitle" + std::to_string(g), CentroidTitles[g], {x, 272, 420, 18})
                               .FontStyle(fsBold);
        for (int i = 0; i < 4; ++i) {
            const int y = 294 + 20 * i;
            CentroidLabel[g][i] = b.Label("CentroidLabel" + std::to_string(g) + std::to_string(i), CentroidLabels[i],
                                          {x, y, 170, 18});
            Centroid[g][i] = b.StaticText("Centroid" + std::to_string(g) + std::to_string(i), "", {x + 170, y, 116, 18})
                                 .FontName("Courier New")
                                 .Alignment(taRightJustify);
        }
    }
    OKBtn = b.Button("OKBtn", "OK", {10, 382, 80, 28}, mrOk).Default();
    // The text is rebuilt at each click, so it matches the captions on display. The handler
    // reaches textBlock_ through this, so it does not matter that the list is created further
    // down.
    Button2 = b.Button("Button2", "Copy to clipboard", {110, 382, 150, 28}).OnClick([this](TObject*) {
        DialogStrings();
        CopyBlockToClipboard(*textBlock_);
    });
    Button3 = b.Button("Button3", "Copy to notebook", {270, 382, 150, 28}).OnClick([this](TObject*) {
        DialogStrings();
        CopyBlockToNotebook(*textBlock_);
    });
    textBlock_ = std::make_unique<TStringList>();
    OnCreate = [this](TObject*) {
        SetPosition(poDesigned);
        SetTop(GraphUnit200 - 2 * GraphUnit4);
        SetLeft(GraphUnit200 + GraphUnit100 - 2 * GraphUnit4);
    };
    OnShow = [this](TObject* s) { OnShow_Stats(s); };
}

// State, Stored and the four optics values must be set before the form is shown, as everything
// displayed is derived from them here.
void TShowStats_Dlg::OnShow_Stats(TObject*) {
    const TEllipseOverlays& s = State;
    for (int k = 0; k < 3; ++k) {
        ColourBox[k]->SetColor(TColor(s.Colour(k)));
        if (!s.Shown(k)) {
            // Placeholders mark a group that is switched off; its parameters and axes are not
            // evaluated at all.
            for (TStaticText* v : Value[k]) v->SetCaption("****");
            continue;
        }
        // Brought to one order for the three kinds: beta, alpha and emittance of x, then the same
        // of z.
        double tw[6];
        if (k == EllipseFitted)
            for (int i = 0; i < 6; ++i) tw[i] = s.FittedTwiss[i];
        else if (k == EllipseMatched) {
            // Matched ellipses take beta and alpha from the optics passed by the caller; only the
            // emittances come from the overlay state.
            const double m[6] = {BetaX, AlphaX, s.MatchedEmittanceX, BetaZ, AlphaZ, s.MatchedEmittanceZ};
            for (int i = 0; i < 6; ++i) tw[i] = m[i];
        } else
            for (int i = 0; i < 6; ++i) tw[i] = s.CustomTwiss[i];
        const auto c = s.Centre(k);
        // The shares depend on the axes in State, not on tw. Axes that were not updated after a
        // change of the settings would give percentages that do not belong to the parameters
        // listed beside them.
        const TEllipseShares in = EllipseShares(Stored, s.Axes[k][0], s.Axes[k][1], c[0], c[1], c[2], c[3]);
        const double values[11] = {tw[0], tw[1], tw[2], s.EllipseSigmasX, tw[3],    tw[4],
                                   tw[5], s.EllipseSigmasZ, in.InX,  in.InZ, in.InBoth};
        const int decimals[11] = {4, 5, 4, 3, 4, 5, 4, 3, 4, 4, 4};
        for (int i = 0; i < 11; ++i) ShowNumber(Value[k][i], values[i], StrFixed(values[i], 12, decimals[i]));
    }
    // Fitted and matched ellipses share one set of centroids, so the first block is filled when
    // either is on and reads the centre of the fitted kind for both.
    const bool shown[2] = {s.FittedEllipsesShown || s.MatchedEllipsesShown, s.CustomEllipsesShown};
    for (int g = 0; g < 2; ++g) {
        const auto c = s.Centre(g == 0 ? EllipseFitted : EllipseCustom);
        // Odd i are the angles, shown with six decimals; the positions get five.
        for (int i = 0; i < 4; ++i) {
            if (shown[g])
                ShowNumber(Centroid[g][i], c[i], StrFixed(c[i], 12, i % 2 ? 6 : 5));
            else
                Centroid[g][i]->SetCaption("****");
        }
    }
}

// Works from the captions rather than from the numbers, so OnShow_Stats must have run before. The
// text starts with the time and the window title.
void TShowStats_Dlg::DialogStrings() {
    TStringList& l = *textBlock_;
    l.Clear();
    l.Add(TimeOfDayText());
    l.Add(Caption());
    // Generic parameters let one lambda serve the blocks of 11 parameters and those of 4 centroid
    // values; the row count comes from the label array.
    auto group = [&l](const std::string& title, auto& labels, auto& values) {
        l.Add(title);
        for (std::size_t i = 0; i < labels.size(); ++i) l.Add(labels[i]->Caption() + " " + values[i]->Caption());
        l.Add("\r\n");
    };
    // The conditions repeat those of OnShow_Stats, so groups that show placeholders are left out
    // of the copied text.
    if (State.FittedEllipsesShown) group(GroupTitles[0], ValueLabel[0], Value[0]);
    if (State.MatchedEllipsesShown) group(GroupTitles[1], ValueLabel[1], Value[1]);
    if (State.FittedEllipsesShown || State.MatchedEllipsesShown)
        group(CentroidTitles[0], CentroidLabel[0], Centroid[0]);
    if (State.CustomEllipsesShown) {
        group(GroupTitles[2], ValueLabel[2], Value[2]);
        group(CentroidTitles[1], CentroidLabel[1], Centroid[1]);
    }
}

// Nothing is returned: the dialog gets copies of the state and the optics, and its modal result is
// not used.
void ExecShowStats_Dlg(TComponent* owner, const TEllipseOverlays& state, int stored, double betaX, double alphaX,
                       double betaZ, double alphaZ) {
    auto d = MakeForm<TShowStats_Dlg>(owner);
    d->State = state;
    d->Stored = stored;
    d->BetaX = betaX, d->AlphaX = alphaX, d->BetaZ = betaZ, d->AlphaZ = alphaZ;
    d->ShowModal();
}

}  // namespace latticor
