// The element data editor.
#include "editor/DlgElem2.h"

#include <cctype>
#include <cmath>
#include <functional>
#include <vector>

#include "core/Accessors.h"
#include "core/FaceFringe.h"
#include "core/AuxSets.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "core/LatticeHelpers.h"
#include "core/NumberText.h"
#include "core/SeriesPropagation.h"
#include "core/TextFileIO.h"
#include "datasheet/CellTexts.h"
#include "editor/AperturePictures.h"
#include "editor/InptData.h"
#include "frame/InputCheck.h"
#include "platform/FormBuilder.h"
#include "platform/MessageBox.h"

namespace latticor {

namespace {

// Edits one lattice unit in two stages. OnClick_Configure turns the typed type into a key and
// shows the rows that RowsOf lists for it, filled from another unit of the same name or else from
// the unit itself. OnClick_OK reads the fields through TInputCheck, stores them in the global
// tables once all have passed, and spreads them with SetUnitParameter. Configured joins the
// stages: going back to the name or type clears it, and OK without it only configures. The row
// numbers of RowsOf and OnClick_OK must agree.
constexpr TColor PaleYellow = 0x0080FFFF;  // red 255, green 255, blue 128

std::string Upper(std::string s) {
    // The detour over unsigned char is needed because toupper is undefined for negative values,
    // which a plain char can hold.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Removes blanks only, not tabs or line ends. Text made of blanks alone becomes empty, which the
// callers use as their test for no entry.
std::string Trim(const std::string& s) {
    const auto a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    const auto b = s.find_last_not_of(' ');
    return s.substr(a, b - a + 1);
}

// Looks for the parts anywhere in t, so a short part also hits longer words. OneOf below compares
// the whole text instead.
bool Contains(const std::string& t, std::initializer_list<const char*> parts) {
    for (const char* p : parts)
        if (t.find(p) != std::string::npos) return true;
    return false;
}

bool OneOf(const std::string& t, std::initializer_list<const char*> keys) {
    for (const char* k : keys)
        if (t == k) return true;
    return false;
}

bool IsDriftLike(const std::string& t) {
    return OneOf(t, {"DRIFT", "MARK", "HPU", "VPU", "HVPU", "HCORR", "VCORR", "HVCOR", "ROTPL"});
}

bool IsRF(const std::string& t) { return t == "RFCAV" || IsRfqCellKey(t); }

// Types whose parameters exist in a normalised and a field form.
bool HasDefinitions(const std::string& t) {
    // Each type named here has at least one row in RowsOf with a field label. A type added to one
    // of the two places needs the other as well, or the definition choice and the rows disagree.
    return OneOf(t, {"SBEND", "RBEND", "QUADR", "SEXTU", "THINQ", "MPOLE", "SKEWQ", "SOLEN", "MHELQ", "EBEND", "EDEFL",
                     "EQUAD", "EHELQ", "EPOLE"}) ||
           IsRF(t);
}

// Fixed notation right-aligned in 17 characters with the decimals that fit.
std::string Fmt(double v) { return FittedCell(v); }

// Shows v in e in the fixed form, holding v whole behind the text (TEdit::ShowValue).
void ShowFixed(TEdit* e, double v) { e->ShowValue(v, Fmt(v)); }

// One parameter row of a type: its row, labels of both definitions, values of both definitions.
struct TRow {
    // The number for RowLabel and RowEdit, 1 to 8. It is not the place in the list, which may have
    // gaps.
    int Row;
    const char* NormLabel;
    const char* FieldLabel;  // nullptr: the row does not depend on the definition
    // FieldValue is empty when FieldLabel is null. Calling it then would throw, so the label has
    // to be tested first.
    std::function<TRowValue(int)> NormValue, FieldValue;
};

// Delivers the value both as rounded text and in full, so that the edit field can keep the exact
// number behind what it shows.
std::function<TRowValue(int)> Real(double (*f)(int)) {
    return [f](int i) { return TRowValue{Fmt(f(i)), f(i)}; };
}
// Holds the table by reference. The rows therefore read the present contents when called, and the
// table must outlive them.
std::function<TRowValue(int)> Table(PosTable& t) {
    return [&t](int i) { return TRowValue{Fmt(t[i]), t[i]}; };
}
// Integers come without an exact value, as their text loses nothing; UseRow then sets plain text.
std::function<TRowValue(int)> Whole(PosIntTable& t, int width) {
    return [&t, width](int i) { return TRowValue{StrInt(t[i], width), std::nullopt}; };
}

// Lists the parameter rows of a type key with their labels and readers. An unlisted key gives an
// empty list, so the dialog shows just the general fields. The quadrupole and sextupole rows are
// built once because several types share them.
std::vector<TRow> RowsOf(const std::string& t) {
    const TRow p3Quad{3, "Norm. k-quad. [m-2] =", "Quad. gr. dBz/dx [T m-1] =", Real(QuadKOf), Real(QuadGradientOf)};
    const TRow p4Sext{4, "Norm. kk-sext. [m-3] =", "Sext. gr.d2Bz/dx2 [T m-2] =", Real(SextKOf), Real(SextGradientOf)};
    // The bends are the only types that use all eight rows.
    if (t == "SBEND" || t == "RBEND")
        return {{1, "Horiz. bend [rad] =", "Vert. field [T] =", Real(BendAngleXOf), Real(BendFieldXOf)},
                {2, "Vert. bend [rad] =", "Horiz. field [T] =", Real(BendAngleZOf), Real(BendFieldZOf)},
                p3Quad,
                p4Sext,
                {5, "Entry edge angle [rad] =", nullptr, Table(EdgeAngle1), {}},
                {6, "Exit edge angle [rad] =", nullptr, Table(EdgeAngle2), {}},
                {7, "Entry F int =", nullptr, Table(FringeInt), {}},
                {8, "Exit F int =", nullptr, Real(ExitFringeInt), {}}};
    if (t == "QUADR") return {p3Quad, p4Sext};
    if (t == "SEXTU") return {p4Sext};
    if (t == "THINQ")
        return {{3, "Int. norm. Lk-quad. [m-1] =", "Int. quad. gr. LdBz/dx [T] =", Real(ThinQuadKLOf),
                 Real(ThinQuadFieldOf)}};
    // Both multipoles have the same two rows; m selects the magnetic or the electric readers and
    // the label to go with them. The order has no second form.
    if (t == "MPOLE" || t == "EPOLE") {
        const bool m = t == "MPOLE";
        return {{3, "Int. Lk-multipole [m-(n-1)] =", m ? "Int. LdnBz/dxn [T m-(n-2)] =" : "Int. LdnEx/dxn [kV] =",
                 Real(m ? MultipoleKnLOf : EMultipoleKnLOf), Real(m ? MultipoleFieldOf : EMultipoleFieldOf)},
                {4, "Lens order, n =", nullptr, Whole(MultipoleOrder, 4), {}}};
    }
    if (t == "SKEWQ")
        return {{3, "Norm. ks-quad. [m-2] =", "Skew gr. dBx/dx [T m-1] =", Real(SkewQuadKOf), Real(SkewQuadGradientOf)}};
    if (t == "SOLEN")
        return {{1, "Axial field/Brho [m-1] =", "Axial field [T] =", Real(SolenoidKOf), Real(SolenoidFieldOf)},
                {5, "Entry end plate :", nullptr, Whole(SolenoidEnd1, 4), {}},
                {6, "Exit end plate :", nullptr, Whole(SolenoidEnd2, 4), {}}};
    if (t == "MHELQ") return {p3Quad};
    if (t == "EBEND" || t == "EDEFL")
        return {{1, "Horiz. bend [rad] =", "Horiz. field [kV/m] =", Real(EBendAngleXOf), Real(EBendFieldXOf)},
                {2, "Vert. bend [rad] =", "Vert. field [kV/m] =", Real(EBendAngleZOf), Real(EBendFieldZOf)}};
    if (t == "EQUAD" || t == "EHELQ")
        return {{3, "Norm. k-quad. [m-2] =", "Quad. grad. [kV] =", Real(EQuadKOf), Real(EQuadVoltageOf)}};
    // Row 2 holds the harmonic number or the frequency according to the definition. Row 3 depends
    // on the kind, cavity mode or vane modulation, and row 4 stays unused.
    if (IsRF(t))
        return {{1, "Peak RF voltage [kV] =", nullptr, Table(RFVoltage), {}},
                {2, "Harmonic number", "RF Freq. [MHz] =", Real(HarmonicNumberOf), Real(RFFrequencyOf)},
                t == "RFCAV" ? TRow{3, "Cavity mode [Pi] =", nullptr, Table(CavityMode), {}}
                             : TRow{3, "Vane modulation =", nullptr, Table(VaneModulation), {}},
                {5, "Synchronous phase [rad] =", nullptr, Table(SyncPhase), {}},
                {6, "Ramp momentum:", nullptr, Whole(UnitGroupCode, 3), {}}};
    return {};
}

// The multipole's description for the row beside its order.
std::string MultipoleDescription(int n) {
    // The pole count is twice the size of the order: 3 gives "Normal 6-pole" and -2 gives "Skew
    // 4-pole".
    return std::string(n > 0 ? "Normal " : "Skew ") + std::to_string(2 * std::abs(n)) + "-pole";
}

}  // namespace

TElementDlg2::TElementDlg2(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "ElementDlg2", "EDIT/ENTER  DATA FOR  SELECTED  ELEMENT", 620, 724);
    b.Colour(clSilver).Font("Times New Roman", -13, {fsBold});
    b.At(ScreenUnit200 + ScreenUnit100 - ScreenUnit4, 0);

    GroupBox1 = b.GroupBox("GroupBox1", "1. GENERAL DATA :", {8, 4, 604, 128});
    auto g1 = b.Inside(GroupBox1);
    StaticText24 = g1.StaticText("StaticText24", "Element/line no.=", {12, 22, 180, 22}).Border(sbsSunken);
    Label3 = g1.Label("Label3", "Element Type =", {200, 24, 110, 20});
    // Type and name share one handler, since a change to either can make the configured rows
    // wrong.
    Edit3 = g1.Edit("Edit3", {310, 22, 90, 22}).MaxLength(5).OnEnter([this](TObject* s) { OnEnter_Edit1(s); });
    Label1 = g1.Label("Label1", "Element name =", {410, 24, 110, 20});
    Edit1 = g1.Edit("Edit1", {500, 22, 96, 22}).MaxLength(12).OnEnter([this](TObject* s) { OnEnter_Edit1(s); });
    Button1 = g1.Button("Button1", "Configure dialog for element type", {12, 54, 250, 28})
                  .OnClick(this, &TElementDlg2::OnClick_Configure);
    Label30 = g1.Label("Label30", "The element type is needed in order to configure the Dialog Box.", {272, 50, 324, 36});
    Label31 = g1.Label("Label31",
                       "Entering a name of an element already in the lattice can provide the type or the type must be "
                       "entered directly.",
                       {12, 88, 584, 36});
    StaticText24->SetColor(PaleYellow);
    Edit1->SetColor(PaleYellow);
    Edit3->SetColor(PaleYellow);

    GroupBox2 = b.GroupBox("GroupBox2", "2. SPECIFIC PARAMETERS :", {8, 136, 604, 346});
    auto g2 = b.Inside(GroupBox2);
    // Makes a label and its field at height y and assigns them to the members passed by reference.
    // The rows are 26 apart.
    auto row = [&](const char* name, const char* caption, const char* edit, int y, TLabel*& l, TEdit*& e) {
        l = g2.Label(name, caption, {12, y + 2, 228, 20});
        e = g2.Edit(edit, {240, y, 150, 22});
    };
    Label2 = g2.Label("Label2", "Alias name =", {12, 24, 100, 20});
    Edit2 = g2.Edit("Edit2", {112, 22, 278, 22}).MaxLength(30);
    Label32 = g2.Label("Label32", "[Alias applies to  selected unit only]", {400, 24, 196, 20});
    row("Label4", "Length [m] =", "Edit4", 50, Label4, Edit4);
    row("Label19", "Roll around beam axis [rad] = ", "Edit19", 76, Label19, Edit19);
    row("Label8", "Half gap/Inscribed rad. [m] =", "Edit8", 102, Label8, Edit8);
    row("Label5", "Not used", "Edit5", 128, Label5, Edit5);
    row("Label7", "Not used", "Edit7", 154, Label7, Edit7);
    row("Label9", "Not used", "Edit9", 180, Label9, Edit9);
    row("Label11", "Not used", "Edit11", 206, Label11, Edit11);
    row("Label13", "Not used", "Edit13", 232, Label13, Edit13);
    row("Label14", "Not used", "Edit14", 258, Label14, Edit14);
    // From here on label and field names differ: row 7 is Label34 with Edit6 and row 8 is Label35
    // with Edit10. RowLabel and RowEdit hide this from the other methods.
    row("Label34", "Not used", "Edit6", 284, Label34, Edit6);
    row("Label35", "Not used", "Edit10", 310, Label35, Edit10);
    Label27 = g2.Label("Label27", "*", {394, 182, 10, 20});
    Label28 = g2.Label("Label28", "*", {394, 234, 10, 20});
    Label29 = g2.Label("Label29", "*", {394, 260, 10, 20});
    RadioGroup1 = g2.RadioGroup("RadioGroup1", "DEFINITIONS :", {410, 50, 186, 62},
                                {"Normalised defintions.", "Field definitions."}, 0);
    RadioGroup1->OnClick = [this](TObject* s) { OnChange_nDefn(s); };
    Label6 = g2.Label("Label6",
                      "[If the definition is changed  then those parameters already defined are set to zero.  Not all "
                      "parameters are affected.]",
                      {410, 114, 186, 66});
    RadioGroup2 = g2.RadioGroup("RadioGroup2", "* APPLY DATA TO :", {410, 182, 186, 62},
                                {"All units of same name.", "ONLY to selected unit."}, 0);
    Label12 = g2.Label("Label12",
                       "[Data with an asterisk is normally applied to all units of the same name, but it can be made "
                       "unique to each elment.]",
                       {410, 246, 186, 66});
    Label33 = g2.Label("Label33", "This element also uses auxiliary data. See the Auxiliary_Data Menu in the Edit Window",
                       {12, 316, 584, 20});

    GroupBox3 = b.GroupBox("GroupBox3", "3. APERTURE PARAMETERS :", {8, 486, 604, 196});
    auto g3 = b.Inside(GroupBox3);
    Label21 = g3.Label("Label21", "Form of aperture :", {12, 24, 120, 20});
    Edit21 = g3.Edit("Edit21", {132, 22, 60, 22}).MaxLength(4).OnChange([this](TObject* s) { OnChange_Form(s); });
    Label26 = g3.Label("Label26", "[e.g. RRSS]", {195, 24, 74, 20});
    Label15 = g3.Label("Label15", "Left wall [m] =", {12, 52, 120, 20});
    Edit15 = g3.Edit("Edit15", {132, 50, 130, 22});
    Label16 = g3.Label("Label16", "Right wall [m] =", {12, 78, 120, 20});
    Edit16 = g3.Edit("Edit16", {132, 76, 130, 22});
    Label17 = g3.Label("Label17", "Lower wall [m] =", {12, 104, 120, 20});
    Edit17 = g3.Edit("Edit17", {132, 102, 130, 22});
    Label18 = g3.Label("Label18", "Upper wall [m] =", {12, 130, 120, 20});
    Edit18 = g3.Edit("Edit18", {132, 128, 130, 22});
    RadioGroup3 = g3.RadioGroup("RadioGroup3", "APPLY DATA TO :", {270, 18, 180, 60},
                                {"All units of same name.", "ONLY selected unit."}, 0);
    Label10 = g3.Label("Label10",
                       "[Aperture data is normally applied to all units of the same name, but it can be made unique "
                       "to each elment.]",
                       {270, 82, 180, 76});
    Label20 = g3.Label("Label20", "[R=rectangular (square), E=elliptical (circular), S=super-elliptical, D=diamond.]",
                       {12, 164, 584, 22});
    Label24 = g3.Label("Label24", "Upper", {506, 10, 40, 16});
    Label22 = g3.Label("Label22", "Left", {456, 60, 30, 16});
    Label23 = g3.Label("Label23", "Right", {558, 60, 40, 16});
    Label25 = g3.Label("Label25", "Lower", {506, 112, 40, 16});
    MakeAperturePictures(*this, GroupBox3, 488, 28, Images);

    OKBtn = b.Button("OKBtn", "OK", {420, 690, 88, 28}).Default().OnClick(this, &TElementDlg2::OnClick_OK);
    CancelBtn = b.Button("CancelBtn", "Cancel", {520, 690, 88, 28}, mrCancel).Cancel();
    for (TLabel* l : {Label5, Label7, Label9, Label11, Label13, Label14, Label34}) l->SetEnabled(false);
    for (TEdit* e : {Edit5, Edit7, Edit9, Edit11, Edit13, Edit14}) e->SetEnabled(false);
    // Filling waits for the showing because UnitIndex is set after construction.
    OnShow = [this](TObject* s) { OnShow_Element(s); };
}

// Maps row number k to its label. k must lie in 1 to 8; it is not checked, and another value would
// read outside the array.
TLabel* TElementDlg2::RowLabel(int k) const {
    TLabel* const l[] = {Label5, Label7, Label9, Label11, Label13, Label14, Label34, Label35};
    return l[k - 1];
}

// Has to keep the same order as RowLabel, otherwise captions and values of different rows would be
// paired.
TEdit* TElementDlg2::RowEdit(int k) const {
    TEdit* const e[] = {Edit5, Edit7, Edit9, Edit11, Edit13, Edit14, Edit6, Edit10};
    return e[k - 1];
}

// Puts a row into use. A value that comes with its exact number goes through ShowValue, so an
// untouched field later gives back that number and not the rounded text. Visibility is set as well
// because the eighth row is hidden by ResetParameterRows.
void TElementDlg2::UseRow(int k, const std::string& caption, const TRowValue& shown, bool enabled) {
    RowLabel(k)->SetCaption(caption);
    RowLabel(k)->SetEnabled(true);
    if (shown.Value) RowEdit(k)->ShowValue(*shown.Value, shown.Text);
    else RowEdit(k)->SetText(shown.Text);
    RowEdit(k)->SetEnabled(enabled);
    RowLabel(k)->SetVisible(true);
    RowEdit(k)->SetVisible(true);
}

// Takes the key from the field, not from the stored type, so it is meaningful after
// OnClick_Configure has written the recognised key there.
std::string TElementDlg2::TypeKey() const { return Upper(Edit3->Text().substr(0, 5)); }

// Replaces free text by a type key and returns 1; otherwise it returns 4 for blank text, 2 for a
// bad repeat number and 7 for an unknown type. The first match wins, so the order of the tests is
// part of the rule. "quad1" contains QU and becomes QUADR, but "EQUAD" contains QU too and is kept
// electric only because EQ is tested before it.
int TElementDlg2::NormaliseElementType(std::string& text) {
    // Filling up to five characters lets short and empty entries be compared with the blank key.
    if (text.size() < 5) text.resize(5, ' ');
    if (text.substr(0, 5) == "     ") return 4;
    const std::string u = Upper(text.substr(0, 5));
    auto key = [&text](const std::string& k) {
        text = k;
        return 1;
    };
    if (Contains(u, {"EQ"})) return key("EQUAD");
    if (Contains(u, {"QU", "QF", "QD"})) return key("QUADR");
    if (Contains(u, {"DR", "SS"})) return key("DRIFT");
    if (Contains(u, {"RB"})) return key("RBEND");
    if (Contains(u, {"SB"})) return key("SBEND");
    if (Contains(u, {"SE", "SX", "XT"})) return key("SEXTU");
    if (Contains(u, {"SK", "SQ", "EW"})) return key("SKEWQ");
    if (Contains(u, {"SO", "OI"})) return key("SOLEN");
    if (Contains(u, {"TL", "TH"})) return key("THINQ");
    if (Contains(u, {"MU", "MP", "NL", "NO"})) return key("MPOLE");
    if (Contains(u, {"HELB", "HELD"})) return key("MHELB");
    if (Contains(u, {"WIG", "MOD"})) return key("DWIGG");
    if (u == "MHELQ") return key("MHELQ");
    if (Contains(u, {"EB"})) return key("EBEND");
    if (Contains(u, {"ED"})) return key("EDEFL");
    if (Contains(u, {"EP"})) return key("EPOLE");
    if (u == "EHELQ") return key("EHELQ");
    if (Contains(u, {"CAV", "GAP"})) return key("RFCAV");
    // An RFQ cell keeps its own letters, in capitals, instead of being reduced to one fixed key.
    if (IsRfqCellKey(u)) return key(u);
    // The double pickups must come before the single ones: "HVPU" contains VP and would otherwise
    // end as VPU. For the same reason the HVC line stands before HC and VC.
    if (Contains(u, {"HVP", "PHV", "VHP", "PVH"})) return key("HVPU");
    if (Contains(u, {"HP", "PH", "PUH"})) return key("HPU");
    if (Contains(u, {"VP", "PV", "PUV"})) return key("VPU");
    if (Contains(u, {"HVC", "CHV", "VHC", "CVH"})) return key("HVCOR");
    if (Contains(u, {"HC", "CH"})) return key("HCORR");
    if (Contains(u, {"VC", "CV"})) return key("VCORR");
    if (Contains(u, {"SC", "AB"})) return key("SCATR");
    if (Contains(u, {"MAT", "IX"})) return key("MATRX");
    if (Contains(u, {"RO", "PL"})) return key("ROTPL");
    if (Contains(u, {"MAR", "RK"})) return key("MARK");
    if (Contains(u, {"(("})) return key("((   ");
    // The end of a repeated block carries its count. The brackets are dropped wherever they stand
    // and the rest must be a whole number from -2 to 99: "))12" leaves 12 and is accepted, while
    // "))" alone or "))100" returns 2. The key is built anew with the count in a width of 3.
    if (Contains(u, {")"})) {
        std::string rest;
        for (char c : u)
            if (c != ')') rest += c;
        const std::string t = Trim(rest);
        int count = 0;
        if (t.empty() || !ParseInt(t, count) || count < -2 || count > 99) return 2;
        return key("))" + StrInt(count, 3));
    }
    return 7;
}

// Gives the first unit with this name other than position itself, or -1 if there is none. The
// search is bounded by the table size as well as by UnitCount.
int TElementDlg2::FindOtherUnitOfName(const std::string& name, int position) const {
    for (int j = 1; j <= UnitCount && j <= MaxPositions; ++j)
        if (j != position && UnitName[j] == name) return j;
    return -1;
}

void TElementDlg2::OnShow_Element(TObject*) {
    Configured = false;
    FoundIndex = -1;
    StaticText24->SetCaption("Element/line no.=" + std::to_string(UnitIndex));
    Edit1->SetText(UnitName[UnitIndex].view());
    // The placeholder marks a missing type. OnClick_Configure treats text that begins with OBLIG
    // as no entry.
    Edit3->SetText(UnitType[UnitIndex] == BlankType ? std::string("OBLIGATORY") : UnitType[UnitIndex].str());
    for (TControl* c : std::initializer_list<TControl*>{GroupBox2, GroupBox3, Label33, Label6, Label12, Label27, Label28,
                                                        Label29, RadioGroup1, RadioGroup2})
        c->SetVisible(false);
    RadioGroup1->SetItemIndex(0);
    RadioGroup2->SetItemIndex(0);
    // Must agree with the first radio button selected above, because OnChange_nDefn compares the
    // two to tell whether the definition changed.
    ShownDefinition = true;
    RadioGroup3->SetItemIndex(0);
    for (TEdit* e : {Edit4, Edit19, Edit8, Edit5, Edit7, Edit9, Edit11, Edit13, Edit14, Edit6, Edit10}) e->SetText("");
    SetActiveControl(Edit3);
}

// Returns to the first stage. Name and type stay, while the two parameter boxes are hidden and
// their values cleared, since they belonged to the previous type.
void TElementDlg2::Unconfigure() {
    Configured = false;
    for (TControl* c : std::initializer_list<TControl*>{GroupBox2, GroupBox3, Label6, Label12, Label27, Label28, Label29})
        c->SetVisible(false);
    for (TEdit* e : {Edit4, Edit19, Edit8, Edit5, Edit7, Edit9, Edit11, Edit13, Edit14, Edit10}) e->SetText("");
}

void TElementDlg2::OnEnter_Edit1(TObject*) {
    if (Configured) Unconfigure();
}

// Brings the rows to a neutral state before a type is applied, so that captions of an earlier
// configuration do not remain. The gap and roll rows are restored too, because RF and drift-like
// types rename and disable them.
void TElementDlg2::ResetParameterRows() {
    for (int k = 1; k <= 7; ++k) {
        RowLabel(k)->SetCaption("Not used");
        RowLabel(k)->SetEnabled(false);
        RowEdit(k)->SetEnabled(k == 7);
    }
    // The eighth row stands where the note on auxiliary data does, and only a bend uses it.
    Label35->SetVisible(false);
    Edit10->SetVisible(false);
    Label8->SetCaption("Half gap/Inscribed rad. [m] =");
    Label19->SetCaption("Roll around beam axis [rad] = ");
    for (TControl* c : std::initializer_list<TControl*>{Label8, Edit8, Label19, Edit19}) c->SetEnabled(true);
    Label33->SetVisible(false);
}

// Checks name and type, then builds the second stage. On an unrecognised type it returns with the
// focus on the type field and Configured untouched. The steps depend on their order: the key must
// be in Edit3 before the rows are chosen, and the reset must come before the filling.
void TElementDlg2::OnClick_Configure(TObject*) {
    std::string name = Trim(Edit1->Text());
    CleanUnitName(name);
    Edit1->SetText(name);
    const std::string typed = Trim(Edit3->Text());
    const bool noType = typed.empty() || Upper(typed).rfind("OBLIG", 0) == 0;
    // CleanUnitName leaves a blank name as twelve blanks. Such a name does not identify a series,
    // so no other unit is looked up for it.
    if (name != std::string(12, ' ')) {
        FoundIndex = FindOtherUnitOfName(name, UnitIndex);
        // A type that was typed in takes precedence; the unit found supplies it only when it is
        // missing.
        if (noType && FoundIndex != -1) Edit3->SetText(UnitType[FoundIndex].view());
    }
    std::string text = Trim(Edit3->Text());
    // Five blanks make NormaliseElementType answer 4, which leads to the message asking for a
    // type.
    if (text.empty() || Upper(text).rfind("OBLIG", 0) == 0) text = "     ";
    const int code = NormaliseElementType(text);
    if (code != 1) {
        MessageBox(code == 2 ? "Error in repeat number."
                   : code == 4 ? "Need to enter element \"TYPE\""
                               : "\"TYPE\" is unrecognisable",
                   "Latticor", MB_OK);
        Edit3->SetFocus();
        return;
    }
    Edit3->SetText(text);
    ResetParameterRows();
    GroupBox2->SetVisible(true);
    ConfigureParameters();
    GroupBox3->SetVisible(true);
    ConfigureAperture();
    Configured = true;
}

void TElementDlg2::ConfigureParameters() {
    // A unit of the same name takes precedence as the source, so a new member of a series starts
    // with the data of the series, alias included.
    const int s = FoundIndex != -1 ? FoundIndex : UnitIndex;
    const std::string t = TypeKey();
    Edit2->SetText(UnitAlias[s].view());
    ShowFixed(Edit4, UnitLength[s]);
    ShowFixed(Edit19, RollAngle[s]);
    ShowFixed(Edit8, HalfGap[s]);
    const bool defs = HasDefinitions(t);
    RadioGroup1->SetVisible(defs);
    Label6->SetVisible(defs);
    if (defs) {
        // Set before the radio group, so that OnChange_nDefn finds no difference if it is called
        // by the change of index. Otherwise it would put zeros into the rows.
        ShownDefinition = NormalisedDef[s];
        RadioGroup1->SetItemIndex(ShownDefinition ? 0 : 1);
    }
    for (const TRow& r : RowsOf(t)) {
        // A row without a field label shows its normalised entry under both definitions.
        const bool field = r.FieldLabel && !ShownDefinition;
        UseRow(r.Row, field ? r.FieldLabel : r.NormLabel, field ? r.FieldValue(s) : r.NormValue(s));
    }
    // Row 5 serves as a read-only remark beside the order in row 4.
    if (t == "MPOLE" || t == "EPOLE") UseRow(5, MultipoleDescription(MultipoleOrder[s]), {}, false);
    // These types have no gap. OnClick_OK uses the same condition and does not read the field, so
    // the blank in it raises no error.
    if (IsDriftLike(t) || t == "SCATR") {
        Label8->SetCaption("Not used");
        Edit8->SetText(" ");
        Label8->SetEnabled(false);
        Edit8->SetEnabled(false);
    }
    // The note stands where row 8 does. None of the types listed uses that row, so the two do not
    // collide.
    if (OneOf(t, {"MHELB", "DWIGG", "MHELQ", "SCATR", "MATRX", "EQUAD", "EHELQ", "EPOLE"}) || IsRF(t))
        Label33->SetVisible(true);
    if (IsRF(t)) {
        for (TLabel* l : {Label8, Label19}) l->SetCaption("Not used");
        for (TEdit* e : {Edit8, Edit19}) e->SetText("0.0");
        for (TControl* c : std::initializer_list<TControl*>{Label8, Edit8, Label19, Edit19}) c->SetEnabled(false);
        RadioGroup2->SetVisible(true);
        RadioGroup2->SetItemIndex(0);
        for (TControl* c : std::initializer_list<TControl*>{Label12, Label27, Label28, Label29}) c->SetVisible(true);
    }
}

// Uses the same source unit as ConfigureParameters, so parameters and aperture come from one
// place.
void TElementDlg2::ConfigureAperture() {
    const int s = FoundIndex != -1 ? FoundIndex : UnitIndex;
    const char letters[4] = {ChamberShape1[s], ChamberShape2[s], ChamberShape3[s], ChamberShape4[s]};
    Edit21->SetText(std::string(letters, 4));
    ShowFixed(Edit15, WallsX[2 * s - 1]);
    ShowFixed(Edit16, WallsX[2 * s]);
    ShowFixed(Edit17, WallsZ[2 * s - 1]);
    ShowFixed(Edit18, WallsZ[2 * s]);
    // Called directly so that the pictures are drawn even when setting the text changed nothing.
    OnChange_Form(Edit21);
}

void TElementDlg2::OnChange_Form(TObject*) {
    std::string t = Edit21->Text().substr(0, std::min<std::size_t>(4, Edit21->Text().size()));
    if (Trim(t).empty()) t = "????";
    const std::string u = Upper(t);
    // Setting the text can call this handler again. The comparison ends that at once, as the
    // second call finds the text already in capitals.
    if (u != Edit21->Text()) Edit21->SetText(u);
    char letters[4] = {' ', ' ', ' ', ' '};
    for (std::size_t k = 0; k < u.size() && k < 4; ++k) letters[k] = u[k];
    ShowAperturePictures(Images, letters);
}

// Touches only rows that have two definitions. Edge angles, fringe integrals, lens order and the
// like keep label and value.
void TElementDlg2::LabelRowsForDefinition(bool clearValues) {
    const std::string t = TypeKey();
    for (const TRow& r : RowsOf(t)) {
        if (!r.FieldLabel) continue;
        RowLabel(r.Row)->SetCaption(ShownDefinition ? r.NormLabel : r.FieldLabel);
        if (clearValues) RowEdit(r.Row)->SetText("0.00");
    }
}

// Switching the definition clears the affected rows instead of converting them, because a number
// entered in one form has another meaning in the other. A click on the current choice returns
// early and clears nothing.
void TElementDlg2::OnChange_nDefn(TObject*) {
    const bool normalised = RadioGroup1->ItemIndex() == 0;
    if (normalised == ShownDefinition) return;
    ShownDefinition = normalised;
    LabelRowsForDefinition(true);
}

// Checks the whole dialog, then stores it. The result is reset to mrNone first and becomes mrOk on
// the last line, so a return in between keeps the dialog open with the entries in place.
void TElementDlg2::OnClick_OK(TObject*) {
    SetModalResult(mrNone);
    // Without a configured type there are no rows to read. This click configures the dialog, and a
    // further OK is needed to store.
    if (!Configured) {
        MessageBox("Please check all data before updating.", "PLEASE CHECK", MB_OK);
        OnClick_Configure(OKBtn);
        return;
    }
    const int i = UnitIndex;
    const std::string t = TypeKey();
    const bool rf = IsRF(t);
    const bool hasGap = !(rf || t == "SCATR" || IsDriftLike(t));

    // Every field is read and checked first, in the order of the dialog; nothing is stored before all passed.
    TInputCheck in(*this);
    const double length = in.Real(Edit4).NotNegative();
    in.Require(!UnitLengthTooShort(length), ShortUnitLengthText, Edit4);
    in.Require(!UnitLengthTooLong(length), LongUnitLengthText, Edit4);
    // The roll field of a cavity shows a fixed 0.0, so the stored roll is kept instead of being
    // overwritten with it.
    const double roll = t == "RFCAV" ? RollAngle[i] : in.Real(Edit19).Value();
    const double left = in.Real(Edit15), right = in.Real(Edit16), lower = in.Real(Edit17), upper = in.Real(Edit18);
    // The comparison is strict: walls at the same place are refused like crossed ones.
    in.Require(right - left > 0, "Horizontal aperture is negative or zero.", Edit16, "PLEASE RE-EDIT");
    in.Require(upper - lower > 0, "Vertical aperture is negative or zero.", Edit18, "PLEASE RE-EDIT");
    // Where the type has no gap, the stored one is carried along unread.
    const double gap = hasGap ? in.Real(Edit8).Value() : HalfGap[i];
    if (hasGap) in.Require(gap >= 0, "Gap cannot be negative. Note: Zero means ignore gap.", Edit8, "PLEASE RE-EDIT");
    const std::string form = Edit21->Text();
    static const char* const quadrantText[4] = {"1st quadrant contains illegal character.",
                                                "2nd quadrant contains illegal character.",
                                                "3rd quadrant contains illegal character.",
                                                "4th quadrant contains illegal character."};
    // Stops at the first failure, so one message appears at a time. A missing letter counts as a
    // blank and is refused; this guarantees four characters for the indexing of form further down.
    for (std::size_t k = 0; k < 4 && in.Passed(); ++k) {
        const char c = k < form.size() ? form[k] : ' ';
        in.Require(c == 'R' || c == 'D' || c == 'E' || c == 'S', quadrantText[k], Edit21,
                   "PLEASE RE-EDIT USING \"R\",\"D\",\"E\" or \"S\"");
    }
    const bool normalised = RadioGroup1->ItemIndex() == 0;

    // The type's own fields, in their order, with the logical column each is stored under.
    struct TStore {
        // One of three ways is used per entry: Real set, Int set, or Faces true with both pointers
        // null. The storing loop relies on this.
        PosTable* Real = nullptr;
        PosIntTable* Int = nullptr;
        // A logical column number, which spread translates through ColumnOrder.
        int Column = 0;
        double Value = 0;
        bool Faces = false;  // Value and Exit: the fringe integrals of the entry and the exit face
        double Exit = 0;
    };
    // Collects the type's values without touching the tables. A type that has no branch below
    // leaves it empty, and only the general data is stored.
    std::vector<TStore> stores;
    // A field left as it was shown gives its exact value (TEdit::ShowValue), not its rounded text.
    auto real = [&](int row, PosTable& table, int column) {
        const double v = in.Real(RowEdit(row));
        stores.push_back({&table, nullptr, column, v});
        return v;
    };
    auto integer = [&](int row, PosIntTable& table, int column) {
        const int v = in.Integer(RowEdit(row));
        // An int passes through double and back without loss, so one Value field serves both kinds
        // of table.
        stores.push_back({nullptr, &table, column, static_cast<double>(v)});
        return v;
    };
    if (t == "SBEND" || t == "RBEND") {
        const double bx = real(1, BendAngleX, 5), bz = real(2, BendAngleZ, 6);
        real(5, EdgeAngle1, 7);
        real(6, EdgeAngle2, 8);
        const double entry = in.Real(RowEdit(7)), exit = in.Real(RowEdit(8));
        // The two integrals travel in one entry because SetFaceFringeInts takes them together.
        stores.push_back({nullptr, nullptr, 31, entry, true, exit});
        // At least one of the two angles has to be zero; both zero is allowed.
        in.Require(!(bx != 0 && bz != 0), "Cannot bend in both planes at the same time.", Edit5, "PLEASE RE-EDIT");
        real(3, QuadK, 9);
        real(4, SextK, 10);
    } else if (t == "QUADR") {
        real(3, QuadK, 9);
        real(4, SextK, 10);
    } else if (t == "SEXTU") {
        real(4, SextK, 10);
    } else if (t == "THINQ") {
        real(3, ThinQuadKL, 11);
    } else if (t == "MPOLE" || t == "EPOLE") {
        real(3, t == "MPOLE" ? MultipoleKnL : EMultipoleKnL, t == "MPOLE" ? 12 : 21);
        const int n = integer(4, MultipoleOrder, 13);
        // Both signs are accepted, as the sign selects normal or skew: -5 passes and 6 does not.
        in.Require(std::abs(n) <= 5, "Lens order must be in range: -6<n<6", Edit11, "PLEASE RE-EDIT");
    } else if (t == "SKEWQ") {
        real(3, SkewQuadK, 14);
    } else if (t == "SOLEN") {
        real(1, SolenoidK, 15);
        const int e1 = integer(5, SolenoidEnd1, 16);
        const auto endOk = [](int e) { return e == 0 || e == 1 || e == -1 || e == -999; };
        in.Require(endOk(e1), "Solenoid end must = 0 or -1 or 1 or -999.", Edit13, "PLEASE RE-EDIT");
        const int e2 = integer(6, SolenoidEnd2, 17);
        in.Require(endOk(e2), "Solenoid end must = 0 or -1 or 1 or -999.", Edit14, "PLEASE RE-EDIT");
    } else if (t == "MHELQ") {
        real(3, QuadK, 9);
    } else if (t == "EBEND" || t == "EDEFL") {
        const double bx = real(1, EBendAngleX, 18), bz = real(2, EBendAngleZ, 19);
        in.Require(!(bx != 0 && bz != 0), "Cannot bend in both planes at the same time.", Edit5, "PLEASE RE-EDIT");
    } else if (t == "EQUAD" || t == "EHELQ") {
        real(3, EQuadK, 20);
    } else if (rf) {
        real(1, RFVoltage, 23);
        real(2, RFFrequency, 24);
        if (t == "RFCAV") real(3, CavityMode, 26);
        else real(3, VaneModulation, 28);
        real(5, SyncPhase, 25);
        const int ramp = integer(6, UnitGroupCode, 27);
        in.Require(ramp == 0 || ramp == 1, "Ramp must be either zero or one.", Edit14, "PLEASE RE-EDIT");
    }
    // Up to here the tables are unchanged, so a failed check leaves the unit as it was.
    if (!in.Passed()) return;

    // Every field passed: the unit and its series take the values.
    const bool series = RadioGroup3->ItemIndex() == 0;
    // Passes the row and column but no value, so row i must hold the new value before this is
    // called.
    const auto spread = [i](int column, bool perUnit) { SetUnitParameter(i, ColumnOrder[column], UnitCount, false, perUnit); };
    // The alias is stored for this unit alone and not spread.
    UnitAlias[i] = Edit2->Text().substr(0, std::min<std::size_t>(30, Edit2->Text().size()));
    UnitName[i] = Edit1->Text();
    UnitType[i] = Edit3->Text();
    // The sets of a sliced element hold its length too: they take the new one.
    if (length != UnitLength[i]) FollowSliceLength(i, length);
    UnitLength[i] = length;
    spread(4, false);
    if (t != "RFCAV") {
        RollAngle[i] = roll;
        spread(32, true);
    }
    WallsX[2 * i - 1] = left;
    WallsX[2 * i] = right;
    WallsZ[2 * i - 1] = lower;
    WallsZ[2 * i] = upper;
    if (hasGap) HalfGap[i] = gap;
    ChamberShape1[i] = form[0];
    ChamberShape2[i] = form[1];
    ChamberShape3[i] = form[2];
    ChamberShape4[i] = form[3];
    if (series) {
        for (int c : {34, 35, 36, 37}) spread(c, true);
        if (hasGap) spread(30, true);
        spread(33, true);
    }
    // Set before the strengths are stored and spread, so that the numbers and the form they are
    // given in agree from the start.
    NormalisedDef[i] = normalised;
    // Each value is written into row i first and then spread, one column at a time.
    for (const TStore& s : stores) {
        if (s.Faces) SetFaceFringeInts(i, s.Value, s.Exit);
        else if (s.Real) (*s.Real)[i] = s.Value;
        else (*s.Int)[i] = static_cast<int>(s.Value);
        spread(s.Column, true);
    }
    SetModalResult(mrOk);
}

void ExecElementDlg2(TComponent* owner, int position) {
    auto dialog = MakeForm<TElementDlg2>(owner);
    // The row must be set before the dialog is shown, since OnShow_Element reads it.
    dialog->UnitIndex = position;
    dialog->ShowModal();
}

}  // namespace latticor
