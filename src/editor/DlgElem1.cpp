// The element data summary.
#include "editor/DlgElem1.h"

#include <cstdlib>
#include <string>

#include "core/Accessors.h"
#include "core/AuxSets.h"
#include "core/FaceFringe.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "core/LatticeHelpers.h"
#include "core/NumberText.h"
#include "datasheet/CellTexts.h"
#include "editor/AperturePictures.h"
#include "platform/FormBuilder.h"

namespace latticor {

namespace {

// Fills a read-only summary of one lattice unit from the global tables. ExecElementDlg1 sets
// UnitIndex before it shows the form, and OnShow_Summary then reads that row, writes the general
// data and the aperture, and picks one branch by the type key to fill the grid through Set and
// Pair. Cells that the branch leaves alone keep the "Not used" and dash texts of the constructor.
// Pair prints the strength as it is stored and gives the converted form once BeamIonConfirmed is
// set.
std::string G(double x) { return FloatToStr(x); }
std::string I(long long n) { return std::to_string(n); }

// Translates a solenoid end code into words. The four codes named here are the same four that the
// element editor accepts; another number gives a dash instead of an error.
const char* EndPlate(int e) {
    switch (e) {
        case -999: return "Central region";
        case -1: return "Vertical slot";
        case 0: return "Round hole";
        case 1: return "Horizontal slot";
        default: return " - ";
    }
}

}  // namespace

TElementDlg1::TElementDlg1(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "ElementDlg1", "SUMMARY  OF  ELEMENT  DATA", 640, 560);
    b.Font("Times New Roman", -13).At(ScreenUnit200 + ScreenUnit100 - ScreenUnit4, 0);
    // The dash is the text of an unfilled cell. It stays on view wherever the unit's type supplies
    // no value.
    auto value = [&](const char* name, TBounds r) {
        return b.StaticText(name, " - ", r).Border(sbsSunken).Color(clWhite).FontColor(clMaroon);
    };
    StaticText23 = b.StaticText("StaticText23", "Element/line no.=", {12, 10, 200, 20});
    StaticText22 = b.StaticText("StaticText22", "", {330, 10, 300, 20}).FontColor(clRed);
    Label1 = b.Label("Label1", "Element name:", {12, 40, 100, 20});
    StaticText1 = value("StaticText1", {112, 38, 150, 22});
    Label2 = b.Label("Label2", "Alias name:", {280, 40, 90, 20});
    StaticText2 = value("StaticText2", {370, 38, 260, 22});
    Label3 = b.Label("Label3", "Type:", {12, 68, 100, 20});
    StaticText3 = value("StaticText3", {112, 66, 518, 22});
    Label4 = b.Label("Label4", "Length [m] =", {12, 96, 100, 20});
    StaticText4 = value("StaticText4", {112, 94, 150, 22});
    Label19 = b.Label("Label19", "Rotation round axis [rad] =", {280, 96, 180, 20});
    StaticText19 = value("StaticText19", {470, 94, 160, 22});
    // Row 0 is empty so that the grid rows can be counted from 1 here and in Set. The control
    // names do not run in step with the grid: row 5 pairs Label13 on the left with Label27 on the
    // right.
    static const char* const labelNames[7][2] = {{},
                                                  {"Label5", "Label6"},
                                                  {"Label7", "Label8"},
                                                  {"Label9", "Label10"},
                                                  {"Label11", "Label12"},
                                                  {"Label13", "Label27"},
                                                  {"Label14", "Label28"}};
    static const char* const valueNames[7][2] = {{},
                                                  {"StaticText5", "StaticText6"},
                                                  {"StaticText7", "StaticText8"},
                                                  {"StaticText9", "StaticText10"},
                                                  {"StaticText11", "StaticText12"},
                                                  {"StaticText13", "StaticText24"},
                                                  {"StaticText14", "StaticText25"}};
    for (int r = 1; r <= 6; ++r)
        for (int s = 0; s < 2; ++s) {
            // Rows are 28 apart and the right half starts at 326. For r = 3 and s = 1 this gives x
            // = 326 and y = 184, with the label at 186 and the value box at x = 494.
            const int x = s == 0 ? 12 : 326, y = 128 + (r - 1) * 28;
            GridLabel[r][s] = b.Label(labelNames[r][s], "Not used", {x, y + 2, 168, 20});
            GridValue[r][s] = value(valueNames[r][s], {x + 168, y, 138, 22});
        }
    Label21 = b.Label("Label21", "Form of aperture :", {12, 304, 130, 20});
    StaticText21 = value("StaticText21", {142, 302, 80, 22});
    Label15 = b.Label("Label15", "Left wall [m] =", {12, 332, 130, 20});
    StaticText15 = value("StaticText15", {142, 330, 130, 22});
    Label16 = b.Label("Label16", "Right wall [m] =", {12, 360, 130, 20});
    StaticText16 = value("StaticText16", {142, 358, 130, 22});
    Label17 = b.Label("Label17", "Lower wall [m] =", {12, 388, 130, 20});
    StaticText17 = value("StaticText17", {142, 386, 130, 22});
    Label18 = b.Label("Label18", "Upper wall [m] =", {12, 416, 130, 20});
    StaticText18 = value("StaticText18", {142, 414, 130, 22});
    Label20 = b.Label("Label20", "Half gap/inscr. rad. [m] =", {290, 304, 170, 20});
    StaticText20 = value("StaticText20", {460, 302, 130, 22});
    Label26 = b.Label("Label26", "R=rectangular (square), E=elliptical (circular), S=super-elliptical, D=diamond.",
                      {12, 446, 616, 20});
    Label24 = b.Label("Label24", "Upper", {413, 336, 40, 16});
    Label22 = b.Label("Label22", "Left", {366, 386, 32, 16});
    Label23 = b.Label("Label23", "Right", {470, 386, 40, 16});
    Label25 = b.Label("Label25", "Lower", {413, 424, 40, 16});
    MakeAperturePictures(*this, this, 400, 354, Images);
    // The texts "* See below" in the grid refer to this line, so it has to be visible whenever
    // Pair withholds a converted value.
    Label100 = b.Label("Label100", "*  To be calculated once reference ion and energy are known.", {12, 476, 500, 20});
    OKBtn = b.Button("OKBtn", "OK", {276, 516, 88, 28}, mrOk).Default();
    // The texts are filled on showing and not here, because UnitIndex is assigned after the
    // constructor has returned.
    OnShow = [this](TObject* s) { OnShow_Summary(s); };
}

// An empty value changes the label alone and leaves the cell's text standing, normally the dash.
// It therefore cannot be used to blank a cell.
void TElementDlg1::Set(int row, int side, const std::string& label, const std::string& value) {
    GridLabel[row][side]->SetCaption(label);
    if (!value.empty()) GridValue[row][side]->SetCaption(value);
}

// Writes both forms of a strength into one row. NormalisedDef of the unit tells which form the
// table holds; that one is printed from stored, and the other from norm or field. The caller has
// computed both conversions before this runs, even without a confirmed beam; the result is then
// simply not shown. With stored = 0.5 in normalised form and no beam, the row reads "0.5" and "*
// See below".
void TElementDlg1::Pair(int row, const char* normLabel, const char* fieldLabel, double stored, double norm,
                        double field, bool normalisedLeft) {
    const bool storedNorm = NormalisedDef[UnitIndex];
    const auto converted = [&](double v) {
        if (BeamIonConfirmed) return G(v);
        // Zero strength is zero in both forms, so it can be shown without knowing the beam.
        return stored == 0 ? std::string("0") : std::string("* See below");
    };
    const std::string normText = storedNorm ? G(stored) : converted(norm);
    const std::string fieldText = storedNorm ? converted(field) : G(stored);
    // The two calls swap sides together when normalisedLeft is false, so a label stays with its
    // own value.
    Set(row, normalisedLeft ? 0 : 1, normLabel, normText);
    Set(row, normalisedLeft ? 1 : 0, fieldLabel, fieldText);
}

void TElementDlg1::OnShow_Summary(TObject*) {
    const int i = UnitIndex;
    // The branches below compare whole keys of up to five letters, hence the cut.
    const std::string t = UnitType[i].str().substr(0, 5);
    // This object lives until the method returns, so it spans all the conversions below. In an
    // inner block it would end too early.
    TBeamScalarsKeeper keep;
    StaticText23->SetCaption("Element/line no.=" + I(i));
    StaticText1->SetCaption(UnitName[i].str());
    StaticText2->SetCaption(UnitAlias[i].str());
    StaticText4->SetCaption(G(UnitLength[i]));
    StaticText19->SetCaption(G(RollAngle[i]));
    StaticText22->SetVisible(false);
    // There is one warning line, so a later match would overwrite an earlier one. It is hidden
    // first and appears only when a test succeeds.
    auto warn = [&](const char* text) {
        StaticText22->SetCaption(text);
        StaticText22->SetVisible(true);
    };
    if (t == "RFCAV" && !RFOn) warn("Cavity is switched off");
    if (IsRfqCellKey(t) && !RFOn) warn("RFQ is switched off");
    if (t == "SCATR" && !ScatterersOn) warn("Scatterer is switched off");
    if (t == "ROTPL" && !RotationPlanesOn) warn("Rotation plane switched off");
    if ((t == "SKEWQ" || t == "SOLEN") && !CouplingElementsOn) warn("Coupling elements switched off");
    // This has to come before the type branches, because driftLike hides the note again.
    Label100->SetVisible(!BeamIonConfirmed);

    // The array has no terminating zero. It must be passed on with its length of 4, as is done for
    // the caption below.
    const char letters[4] = {ChamberShape1[i], ChamberShape2[i], ChamberShape3[i], ChamberShape4[i]};
    ShowAperturePictures(Images, letters);
    // A half gap of zero means that none is given, so it is shown as words and not as a
    // measurement.
    StaticText20->SetCaption(HalfGap[i] == 0 ? std::string("Not available") : G(HalfGap[i]));
    StaticText21->SetCaption(std::string(letters, 4));
    // The wall tables hold two entries per unit, the lower side first: unit 3 has its left wall at
    // index 5 and its right wall at index 6. WallsZ is laid out the same way.
    StaticText15->SetCaption(G(WallsX[2 * i - 1]));
    StaticText16->SetCaption(G(WallsX[2 * i]));
    StaticText17->SetCaption(G(WallsZ[2 * i - 1]));
    StaticText18->SetCaption(G(WallsZ[2 * i]));

    std::string description;
    // A type of this group has no strength to convert, so the note about the reference ion would
    // refer to nothing.
    auto driftLike = [&](const char* d) {
        description = d;
        Label100->SetVisible(false);
    };
    auto quad = [&] {
        Pair(3, "Norm. k-quad. [m-2] =", "Quad. gr. dBz/dx [T m-1] =", QuadK[i], QuadKOf(i), QuadGradientOf(i));
    };
    // The sextupole row is filled only when the vertical bend is zero; otherwise row 4 keeps "Not
    // used". The test applies to each type that calls this, not just to the bends.
    auto sext = [&] {
        if (BendAngleZ[i] == 0)
            Pair(4, "Norm. kk-sext. [m-3] =", "Sext. gr.d2Bz/dx2 [T m-2] =", SextK[i], SextKOf(i), SextGradientOf(i));
    };
    // The sign of the order separates normal from skew and its size gives the poles. An order of
    // -3 is shown as order 3, 6 poles, skew multipole.
    auto order = [&] {
        const int n = MultipoleOrder[i];
        Set(4, 0, "Lens order, n =", I(std::abs(n)));
        Set(4, 1, "No. of poles, 2n =", I(2 * std::abs(n)));
        Set(5, 0, "Normal or skew :", n > 0 ? "Normal multipole" : "Skew multipole");
    };
    // Only the lowest bit of the group code decides the text, so other bits in it would not change
    // what is shown.
    auto ramp = [&] {
        Set(1, 1, "Ramp function:", (UnitGroupCode[i] & 1) ? "Lattice will be adapted" : "dp/p will be created");
    };
    // A stored phase of exactly 999.0 is not shown as a number but refers to the note at the foot
    // of the form.
    auto phase = [&](int row, int side, const char* label) {
        Set(row, side, label, SyncPhase[i] == 999.0 ? std::string("* See below") : G(SyncPhase[i]));
    };
    // Serves the helical quadrupoles, whose Value is the period. In the dipole sets Value is the
    // field and TotalLength the period, so MHELB fills its rows itself. Without a set the row
    // texts are the defaults: period 1.0, clockwise, one slice.
    auto helix = [&](const THelixSet* s) {
        Set(1, 0, "Period of helix [m] =", s ? G(s->Value) : "1.0");
        Set(1, 1, "Sense of rotation =", !s || s->Sense > 0 ? "Clockwise" : "Anti-Clockwise");
        Set(4, 1, "Slices for viewing =", s ? I(s->Slices) : "1");
    };
    if (t == "DRIFT") driftLike("  (field-free drift space)");
    else if (t == "MARK") driftLike("  (zero-length marker)");
    else if (t == "HPU") driftLike("  (horizontal pickup - drift space)");
    else if (t == "VPU") driftLike("  (vertical pickup - drift space)");
    else if (t == "HVPU") driftLike("  (hor + vert. pickup - drift space)");
    else if (t == "HCORR") driftLike("  (horiz. corrector - drift space)");
    else if (t == "VCORR") driftLike("  (vert. corrector - drift space)");
    else if (t == "HVCOR") driftLike("  (h + v corrector - drift space)");
    else if (t == "ROTPL") driftLike("  (marker for a rotation plane)");
    else if (t == "SBEND" || t == "RBEND") {
        description = t == "SBEND" ? "  (general magnetic dipole)" : "  (rectangular magnetic dipole)";
        // A horizontal bend needs a vertical magnetic field and the reverse, which is why the
        // plane names cross over between the two labels.
        Pair(1, "Horiz. bend [rad] =", "Vert. field [T] =", BendAngleX[i], BendAngleXOf(i), BendFieldXOf(i));
        Pair(2, "Vert. bend [rad] =", "Horiz. field [T] =", BendAngleZ[i], BendAngleZOf(i), BendFieldZOf(i));
        Set(5, 0, "Entry edge angle [rad] =", G(EdgeAngle1[i]));
        Set(5, 1, "Entry F int =", G(FringeInt[i]));
        Set(6, 0, "Exit edge angle [rad] =", G(EdgeAngle2[i]));
        // The exit value is asked from ExitFringeInt and not read from a table, while the entry
        // value stands in FringeInt itself.
        Set(6, 1, "Exit F int =", G(ExitFringeInt(i)));
        quad();
        sext();
    } else if (t == "QUADR") {
        description = "  (magnetic quadrupole)";
        quad();
        sext();
    } else if (t == "SEXTU") {
        description = "  (magnetic sextupole)";
        sext();
    } else if (t == "SKEWQ") {
        description = "  (magnetic skew quadrupole)";
        Pair(3, "Norm. ks-quad. [m-2] =", "Skew gr. dBx/dx [T m-1] =", SkewQuadK[i], SkewQuadKOf(i),
             SkewQuadGradientOf(i));
    } else if (t == "THINQ") {
        description = "  (magnetic thin-lens quad.)";
        // A thin lens has no length of its own to multiply by, so its strength is already the
        // integrated one and the units lose one power of the metre.
        Pair(3, "Int. norm. Lk-quad. [m-1] =", "Int. quad. gr. LdBz/dx [T] =", ThinQuadKL[i], ThinQuadKLOf(i),
             ThinQuadFieldOf(i));
    } else if (t == "MPOLE") {
        description = "  (magnetic, multipole thin lens)";
        Pair(3, "Int. Lk-multipole [m-(n-1)] =", "Int. LdnBz/dxn [T m-(n-2)] =", MultipoleKnL[i], MultipoleKnLOf(i),
             MultipoleFieldOf(i));
        order();
    } else if (t == "SOLEN") {
        description = "  (magnetic solenoid)";
        Pair(1, "Axial field/Brho [m-1] =", "Axial field [T] =", SolenoidK[i], SolenoidKOf(i), SolenoidFieldOf(i));
        Set(5, 0, "Entry end plate :", EndPlate(SolenoidEnd1[i]));
        Set(6, 0, "Exit end plate :", EndPlate(SolenoidEnd2[i]));
    } else if (t == "SCATR") {
        description = "  (scatterer or absorber)";
        // Sets are counted from 1; a smaller result means that the unit has no set of its own. The
        // scatterer is then shown as vacuum and its value cell keeps the dash.
        const int k = ScatterSetOfUnit(i);
        if (k < 1) {
            Set(1, 0, "Scatterer set to vacuum", "");
        } else {
            const TScatterSet& s = AuxScatterSets[k];
            Set(1, 0, "Density [g/cm3] =", G(s.Density));
            Set(2, 0, "Radiation lgth [g/cm2] =", G(s.RadiationLength));
            Set(3, 0, "Nucl.coll.lgth [g/cm2] =", G(s.NuclearCollisionLength));
            Set(4, 0, "Inel.nucl.coll.lgth [g/cm2] =", G(s.NuclearInelasticLength));
            Set(5, 0, "Material :", s.Material.str());
            Set(1, 1, "Integration steps =", I(s.Steps));
            Set(2, 1, "Slices for viewing =", I(s.Slices));
        }
    } else if (t == "RFCAV") {
        description = "  (rf cavity)";
        Set(1, 0, "Peak RF voltage [kV] =", G(RFVoltage[i]));
        ramp();
        // The last argument puts the frequency on the left and the harmonic number on the right.
        // In the normalised definition RFFrequency holds the harmonic number, not megahertz.
        Pair(2, "RF Harmonic no.=", "RF Freq. [MHz] =", RFFrequency[i], HarmonicNumberOf(i), RFFrequencyOf(i), false);
        Set(3, 0, "Cavity mode [Pi] =", G(CavityMode[i]));
        phase(3, 1, "Synch. phase [rad] =");
        const int k = CavitySetOfUnit(i);
        if (k > 0) {
            const TCavitySet& s = AuxCavitySets[k];
            Set(4, 0, "Integration steps =", I(s.Steps));
            Set(4, 1, "Slices for viewing =", I(s.Slices));
            // The harmonics are the odd ones, stored without gaps: index k holds order 2k - 1, so
            // index 3 is A5. The wiggler's B1 to B11 below are laid out the same way in indices 1
            // to 6.
            Set(5, 0, "Harmonic A1 =", G(s.Harmonics[1]));
            Set(5, 1, "Harmonic A3 =", G(s.Harmonics[2]));
            Set(6, 0, "Harmonic A5 =", G(s.Harmonics[3]));
            Set(6, 1, "Harmonics above A5", "See Aux. data/Edit Window");
        } else {
            // A cavity without a set shows these fixed defaults, a pure first harmonic with 12
            // integration steps.
            Set(4, 0, "Integration steps =", "12");
            Set(4, 1, "Slices for viewing =", "1");
            Set(5, 0, "Harmonic A1 =", "1.0");
            Set(5, 1, "Harmonics above A1 =", "0.0");
        }
    } else if (IsRfqCellKey(t)) {
        description = "  (RFQ cell)";
        Set(1, 0, "Peak RF voltage [kV] =", G(RFVoltage[i]));
        ramp();
        // This is the rule of Pair for a single cell, as the harmonic number of an RFQ cell is not
        // shown. A stored frequency is printed as it is; a stored harmonic number needs the
        // confirmed beam, except that zero stays "0".
        const std::string freq = !NormalisedDef[i]   ? G(RFFrequency[i])
                                 : BeamIonConfirmed ? G(RFFrequencyOf(i))
                                 : RFFrequency[i] == 0 ? std::string("0")
                                                       : std::string("* See below");
        Set(2, 0, "RF Freq. [MHz] =", freq);
        // The period is derived from the unit's length and the slice count of AuxRFQData: 4 slices
        // of 0.05 m give 0.2 m. That record is not looked up by unit, so its steps and slices are
        // the same for any RFQ cell.
        Set(3, 0, "Period of vanes [m] =", G(AuxRFQData.Slices * UnitLength[i]));
        Set(3, 1, "Vane modulation=", G(VaneModulation[i]));
        phase(4, 0, "Synchronous phase [rad] =");
        Set(5, 0, "Integration steps =", I(AuxRFQData.Steps));
        Set(5, 1, "Slices for viewing =", I(AuxRFQData.Slices));
    } else if (t == "EBEND" || t == "EDEFL") {
        description = t == "EBEND" ? "  (general electric bend)" : "  (straight electric deflector)";
        // An electric field bends along its own direction, so the plane names agree here, unlike
        // those of the magnetic bends.
        Pair(1, "Horiz. bend [rad] =", "Horiz. field [kV/m] =", EBendAngleX[i], EBendAngleXOf(i), EBendFieldXOf(i));
        Pair(2, "Vert. bend [rad] =", "Vert. field [kV/m] =", EBendAngleZ[i], EBendAngleZOf(i), EBendFieldZOf(i));
        if (t == "EBEND") {
            const int k = EBendSetOfUnit(i);
            Set(3, 0, "Trans. curvature [1/m] =", k > 0 ? G(AuxEBendSets[k].TransverseCurvature) : "0.0");
        }
    } else if (t == "EQUAD") {
        description = "  (electric quadrupole)";
        Pair(3, "Norm. k-quad. [m-2] =", "Quad. grad. [kV] =", EQuadK[i], EQuadKOf(i), EQuadVoltageOf(i));
    } else if (t == "EPOLE") {
        description = "  (electric, multipole thin lens)";
        Pair(3, "Int. Lk-multipole [m-(n-1)] =", "Int. LdnEx/dxn [kV] =", EMultipoleKnL[i], EMultipoleKnLOf(i),
             EMultipoleFieldOf(i));
        order();
    } else if (t == "MHELB") {
        description = "  (magnetic helical dipole)";
        const int k = HelDipoleSetOfUnit(i);
        // A null pointer stands for a missing set. The period then falls back on the unit's length
        // and the field on 1.0.
        const THelixSet* s = k > 0 ? &AuxHelDipoleSets[k] : nullptr;
        Set(2, 1, "Magnetic field [T] =", s ? G(s->Value) : "1.0");
        Set(1, 0, "Period of helix [m] =", G(s ? s->TotalLength : UnitLength[i]));
        Set(1, 1, "Sense of rotation =", !s || s->Sense > 0 ? "Clockwise" : "Anti-Clockwise");
        Set(4, 1, "Slices for viewing =", s ? I(s->Slices) : "1");
    } else if (t == "MHELQ" || t == "EHELQ") {
        description = t == "MHELQ" ? "  (magnetic helical quadrupole)" : "  (electric helical quadrupole)";
        if (t == "MHELQ") quad();
        else Pair(3, "Norm. k-quad. [m-2] =", "Quad. grad. [kV] =", EQuadK[i], EQuadKOf(i), EQuadVoltageOf(i));
        const int k = HelQuadSetOfUnit(i);
        helix(k > 0 ? &AuxHelQuadSets[k] : nullptr);
    } else if (t == "DWIGG") {
        description = "  (dipole wiggler/undulator)";
        const int k = WigglerSetOfUnit(i);
        Set(2, 1, "Pole gap/period =", "");
        if (k > 0) {
            const TWigglerSet& s = AuxWigglerSets[k];
            Set(1, 0, "Period [m] =", G(s.TotalLength));
            // A sign of exactly 1 reads as left; any other value reads as right.
            Set(1, 1, "Initial bend =", s.EntryBendSign == 1 ? "Left" : "Right");
            Set(2, 0, "Pole length/Period =", G(s.PoleRatio));
            Set(3, 0, "B1 =", G(s.Harmonics[1]));
            Set(3, 1, "B3 =", G(s.Harmonics[2]));
            Set(4, 0, "B5 =", G(s.Harmonics[3]));
            Set(4, 1, "B7 =", G(s.Harmonics[4]));
            Set(5, 0, "B9 =", G(s.Harmonics[5]));
            Set(5, 1, "B11 =", G(s.Harmonics[6]));
            Set(6, 0, "No. of slices for viewing =", I(s.Slices));
            Set(6, 1, "Max. field on axis =", G(s.MaxField));
        } else {
            // Without a set the whole unit counts as one period, with a quarter of it as pole
            // length and the first harmonic alone.
            Set(1, 0, "Period [m] =", G(UnitLength[i]));
            Set(1, 1, "Initial bend =", "Left");
            Set(2, 0, "Pole length/Period =", "0.25");
            Set(3, 0, "B1 =", "1.0");
            Set(3, 1, "Harmonics above B1 =", "0.0");
            Set(6, 0, "No. of slices for viewing =", "1");
            Set(6, 1, "Max. field on axis =", "1.0");
        }
    } else if (t == "MATRX") {
        description = "  (user defined matrix)";
        const int k = MatrixSetOfUnit(i);
        const TMatrixSet* m = k > 0 ? &AuxMatrixSets[k] : nullptr;
        Set(1, 0, "C.O. shift in x [m] =", m ? G(m->ShiftX) : "0.0");
        // Without a set the matrix is the unit matrix, and the orbit just advances by the unit's
        // length. That is why this shift does not default to zero like the others.
        Set(1, 1, "C.O. shift in s [m] =", m ? G(m->ShiftS) : G(UnitLength[i]));
        Set(2, 0, "C.O. shift in z [m] =", m ? G(m->ShiftZ) : "0.0");
        Set(2, 1, "Shift in horiz. angle [rad] =", m ? G(m->ShiftAngleX) : "0.0");
        Set(3, 0, "Shift in roll angle [rad] =", m ? G(m->ShiftRoll) : "0.0");
        Set(3, 1, "Shift in elevation [rad] =", m ? G(m->ShiftElevation) : "0.0");
        Set(4, 0, "Dp/p of synch. particle =", m ? G(m->MomentumGain) : "0.0");
        Set(4, 1, "Matrix coeficients", m ? "See Aux. data/Edit Window" : "Default of 1:1");
    }
    // An empty description means that no branch recognised the type. The type text itself is then
    // left out.
    StaticText3->SetCaption(description.empty() ? std::string("Unknown") : t + description);
}

void ExecElementDlg1(TComponent* owner, int position) {
    auto dialog = MakeForm<TElementDlg1>(owner);
    dialog->UnitIndex = position;
    dialog->ShowModal();
}

}  // namespace latticor
