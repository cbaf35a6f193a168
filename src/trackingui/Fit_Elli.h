// The ellipse dialogs of the distribution and map windows: the choice of the fitted, matched and custom
// ellipse overlays with their parameters, and the statistics of the live particles inside the overlays.
#pragma once

#include <array>
#include <memory>

#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/Strings.h"
#include "tracking/EllipseStats.h"

namespace latticor {

class TFitEllipseDlg : public TForm {
public:
    explicit TFitEllipseDlg(TComponent* owner);

    TCheckBox *CheckBox1, *CheckBox2, *CheckBox3;
    // Edit[1..14]: sigma counts x, z; matched emittances x, z; custom betaX, betaZ, alphaX, alphaZ, emittances
    // x, z; custom origin x, x', z, z'.
    std::array<TEdit*, 15> Edit{};
    TStaticText *FitColourBox, *MatchColourBox, *CustColourBox;
    TButton *OKBtn, *CancelBtn;
    TColorDialog* ColorDialog1;
    TEllipseOverlays State;
    int Element = 1;

    void OnShow_Fit(TObject* sender);
    void OnClick_OK(TObject* sender);
    // The colour boxes: a double click chooses the overlay's colour in the colour dialog.
    void OnDblClick_Fit(TObject* sender);
    void OnDblClick_Match(TObject* sender);
    void OnDblClick_Cust(TObject* sender);

private:
    void ChooseColour(TStaticText* box, std::uint32_t& colour);
};

// Edits the overlay state (the fitted values excepted) at position element; state changes on result 1 only.
void ExecFitEllipseDlg(TComponent* owner, int element, int particles, TEllipseOverlays& state, int& result);

class TShowStats_Dlg : public TForm {
public:
    explicit TShowStats_Dlg(TComponent* owner);

    // Per kind (fitted, matched, custom) the caption and the 11 value lines, then the two centroid groups.
    std::array<TLabel*, 3> GroupTitle{};
    std::array<std::array<TLabel*, 11>, 3> ValueLabel{};
    std::array<std::array<TStaticText*, 11>, 3> Value{};
    std::array<TStaticText*, 3> ColourBox{};
    std::array<TLabel*, 2> CentroidTitle{};
    std::array<std::array<TLabel*, 4>, 2> CentroidLabel{};
    std::array<std::array<TStaticText*, 4>, 2> Centroid{};
    TButton *OKBtn, *Button2, *Button3;

    TEllipseOverlays State;
    int Stored = 0;
    double BetaX = 1, AlphaX = 0, BetaZ = 1, AlphaZ = 0;

    void OnShow_Stats(TObject* sender);
    void DialogStrings();
    const TStringList& TextBlock() const { return *textBlock_; }

private:
    std::unique_ptr<TStringList> textBlock_;
};

// Shows the overlays that are on with the share of the live particles 1..stored inside each; the lattice Twiss
// values are those of the current element.
void ExecShowStats_Dlg(TComponent* owner, const TEllipseOverlays& state, int stored, double betaX, double alphaX,
                       double betaZ, double alphaZ);

}  // namespace latticor
