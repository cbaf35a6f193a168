// The beam ion dialog.
#include "beamui/Particle.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "beam/Kinematics.h"
#include "beam/NuclideMasses.h"
#include "beamui/Ion_Defn.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "platform/FormBuilder.h"
#include "shell/InputCheck.h"
#include "shell/NumberBoxes.h"

namespace latticor {

namespace {

// Lets the user pick a species, charge state and neutron number, and derives the ion's name and
// mass from them. Species is a code from 1 to 102, one more than the list index: 1 to 8 are named
// particles, 9 and 10 the user ions, and above that the atomic number is the code less 10.
// GetChargeLimits comes first after a new selection, since the mass and name depend on the charge
// it sets. The choice stays in the dialog until ExecParticleDlg stores it after mrOk, whereas an
// accepted user ion definition goes to its globals at once.
constexpr int CodeZero = 1011;  // "Parameter cannot be zero."

// Gives five characters, 7 becoming "007  "; the code that takes a name with substr(5) relies on
// that width. The code may have at most three digits, since 3 - s.size() is unsigned and would
// wrap round.
std::string CodeText(int code) {
    std::string s = std::to_string(code);
    return std::string(3 - s.size(), '0') + s + "  ";
}

// Text without a number gives 0, which OnClick_OKBtn refuses as a charge state.
int ShownInteger(const TStaticText* st) { return std::atoi(st->Caption().c_str()); }

}  // namespace

TParticleDlg::TParticleDlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "ParticleDlg", "SELECT  BEAM  ION", 460, 330);
    b.At(ScreenUnit200 + ScreenUnit100 - 2 * ScreenUnit4, ScreenUnit60);
    ListBox1 = b.ListBox("ListBox1", {12, 12, 160, 306}).Hint("Select beam ion.");
    ChargeLabel = b.Label("Set charge state", 190, 14);
    ST1 = b.StaticText("ST1", "", {190, 36, 70, 24}).Border(sbsSunken);
    UpDown1 = new TUpDown(this, this);
    UpDown1->SetName("UpDown1");
    UpDown1->SetBounds(262, 36, 18, 24);
    NeutronLabel = b.Label("Set no. of neutrons", 320, 14);
    ST2 = b.StaticText("ST2", "", {320, 36, 70, 24}).Border(sbsSunken);
    UpDown2 = new TUpDown(this, this);
    UpDown2->SetName("UpDown2");
    UpDown2->SetBounds(392, 36, 18, 24);
    IonLabel = b.Label("Selected ion", 190, 74);
    ST3 = b.StaticText("ST3", "", {190, 96, 150, 24}).Border(sbsSunken);
    MassLabel = b.Label("Equiv. mass [GeV]", 190, 132);
    ST4 = b.StaticText("ST4", "", {190, 154, 120, 24}).Border(sbsSunken);
    ST5 = b.StaticText("ST5", "", {320, 154, 128, 24});
    NoteLabel1 = b.Label("[ NOTE:", 190, 190);
    NoteLabel2 = b.Label("Electron binding energies are neglected.]", 190, 208);
    User1 = b.Button("User1", "Define 'User 1'", {190, 238, 125, 28})
                .Hint("User can define properties of an ion. ")
                .OnClick(this, &TParticleDlg::OnClick_User1);
    User2 = b.Button("User2", "Define 'User 2'", {323, 238, 125, 28})
                .Hint("User can define properties of a second ion.")
                .OnClick(this, &TParticleDlg::OnClick_User2);
    OKBtn = b.Button("OKBtn", "OK Set new data ", {190, 288, 125, 30}, mrOk)
                .Default()
                .OnClick(this, &TParticleDlg::OnClick_OKBtn);
    // Needs no handler: the beam values are written only after mrOk, so there is nothing to take
    // back.
    CancelBtn = b.Button("CancelBtn", "Cancel and Reset", {323, 288, 125, 30}, mrCancel).Cancel();
    ListBox1->OnClick = [this](TObject* s) { OnClick_ListBox(s); };
    UpDown1->OnClick = [this](TObject* s, TUDBtnType k) { OnClick_UpDown1(s, k); };
    UpDown2->OnClick = [this](TObject* s, TUDBtnType k) { OnClick_UpDown2(s, k); };
    OnCreate = [this](TObject* s) { OnCreate_ParticleDlg(s); };
}

// Fills the table for codes 1 to 10, each at index code - 1. DefineUserIon must renew its entry
// when a user ion changes.
void TParticleDlg::SetAtomicData() {
    for (int code = 1; code <= 8; ++code) {
        const TSpecies& s = NamedSpecies(code);
        named_[code - 1] = {s.ChargeState, s.RestMass, s.Neutrons};
    }
    named_[8] = {UserIonCharge1, UserIonMass1, UserIonNeutrons1};
    named_[9] = {UserIonCharge2, UserIonMass2, UserIonNeutrons2};
}

// The items must be added in the order of their codes, without gaps, because the list index plus 1
// is used as the code.
void TParticleDlg::SetListBoxStrings() {
    TStrings& items = ListBox1->Items();
    items.BeginUpdate();
    items.Clear();
    for (int code = 1; code <= 8; ++code) items.Add(CodeText(code) + std::string(NamedSpecies(code).Name));
    items.Add((CodeText(9) + UserIonName1.str()).substr(0, 14));
    items.Add((CodeText(10) + UserIonName2.str()).substr(0, 14));
    // Code 102 is the element of atomic number 92.
    for (int code = FirstElementCode; code <= 102; ++code) items.Add(CodeText(code) + std::string(ElementSymbol(code)));
    items.EndUpdate();
}

void TParticleDlg::OnCreate_ParticleDlg(TObject*) {
    // An index outside the list falls back to the first species.
    Species = ParticleIndex >= 1 && ParticleIndex <= 102 ? ParticleIndex : 1;
    Charge = ChargeState;
    Neutrons = NeutronCount;
    // The beam's own mass is kept at opening; GetIonMass replaces it only after a selection or a
    // step.
    Mass = RestMass;
    ST1->SetCaption(std::to_string(ChargeState));
    ST2->SetCaption(std::to_string(NeutronCount));
    ST3->SetCaption(IonName.str());
    ShowNumber(ST4, RestMass, StrFixedFit(RestMass, 10, 7));
    ST5->SetCaption("");
    SetListBoxStrings();
    SetAtomicData();
    ListBox1->SetItemIndex(Species - 1);
    // This also overwrites Charge. For a carbon beam of charge 4 (code 16) it sets the limits to
    // -1 and 6 and Charge to 6, and the check below puts the 4 back.
    GetChargeLimits();
    // The up-down starts at the beam's own charge state where the species takes it.
    if (ChargeState >= LowestCharge && ChargeState <= HighestCharge && ChargeState != 0) Charge = ChargeState;
    // The limits go in before the position, which the control keeps within them.
    UpDown1->SetMin(LowestCharge);
    UpDown1->SetMax(HighestCharge);
    UpDown1->SetPosition(Charge);
    UpDown2->SetMin(LowestNeutrons);
    UpDown2->SetMax(HighestNeutrons);
    UpDown2->SetPosition(Neutrons);
    // A neutron number from a file outside the element's range would leave the nuclide table.
    Neutrons = UpDown2->Position();
}

// Sets the limits, the default neutron number and, as a side effect, Charge for the current
// Species; Neutrons is left to the caller.
void TParticleDlg::GetChargeLimits() {
    if (Species <= 10) {
        const TNamedData& d = named_[Species - 1];
        HighestCharge = LowestCharge = d.Charge;
        // The proton and the electron step to their antiparticles.
        if (Species < FirstUserIonCode && NamedSpeciesHasAntiparticle(Species)) LowestCharge = -1, HighestCharge = 1;
        LowestNeutrons = HighestNeutrons = DefaultNeutrons = d.Neutrons;
        // The species' own charge is the start, also where the limits were widened to -1 and 1.
        Charge = d.Charge;
        return;
    } else {
        // The highest state is the bare nucleus. A noble gas gets no negative state, so helium
        // (code 12) runs from 1 to 2, while other elements may hold one extra electron.
        HighestCharge = Species - 10;
        LowestCharge = NobleGasElement(Species) ? 1 : -1;
        const TNeutronRange& r = ElementNeutronRange(Species);
        LowestNeutrons = r.Lowest;
        HighestNeutrons = r.Highest;
        DefaultNeutrons = r.Default;
    }
    Charge = HighestCharge;
}

// Species, Neutrons and Charge must be set before the call. For codes up to 10 the mass does not
// depend on the charge, so a particle and its antiparticle share it.
void TParticleDlg::GetIonMass() {
    if (Species <= 10) {
        Mass = named_[Species - 1].Mass;
        Estimated = false;
        return;
    }
    Mass = ElementIonMass(Species, Neutrons, Charge, Estimated);
}

void TParticleDlg::GetIonName() {
    std::string name = ListBox1->Items()[Species - 1].substr(5);
    // The middle argument is the mass number, protons plus neutrons: code 16 with 6 neutrons gives
    // 12. A user ion keeps its list text without the code.
    if (Species > 10) name = ElementIonName(Species, Species - 10 + Neutrons, Charge);
    else if (Species < FirstUserIonCode) name = NamedSpeciesName(Species, Charge);
    ST3->SetCaption(name);
}

void TParticleDlg::ShowMass() {
    const double m = double(Mass);
    ShowNumber(ST4, m, StrFixedFit(m, 10, 6));
}

void TParticleDlg::OnClick_ListBox(TObject*) {
    // An index below 0 means that nothing is selected.
    if (ListBox1->ItemIndex() < 0) return;
    Species = ListBox1->ItemIndex() + 1;
    GetChargeLimits();
    UpDown1->SetMin(LowestCharge);
    UpDown1->SetMax(HighestCharge);
    UpDown1->SetPosition(Charge);
    UpDown2->SetMin(LowestNeutrons);
    UpDown2->SetMax(HighestNeutrons);
    UpDown2->SetPosition(DefaultNeutrons);
    Neutrons = DefaultNeutrons;
    // Mass and name come after the charge and neutron number, from which they are worked out.
    GetIonMass();
    GetIonName();
    ST1->SetCaption(std::to_string(Charge));
    ST2->SetCaption(std::to_string(Neutrons));
    ShowMass();
    ST5->SetCaption(Species == 9 || Species == 10 ? "User definable" : "");
}

void TParticleDlg::OnClick_UpDown1(TObject*, TUDBtnType button) {
    // A single charge state leaves nothing to step.
    if (Species <= 10 && LowestCharge == HighestCharge) return;
    // The position has already moved: from 1 the down button gives 0, which becomes -1 below, and
    // from -1 the up button leads to 1. Ranges that contain 0 also contain both neighbours.
    int q = UpDown1->Position();
    if (q == 0) {
        // No charge state 0: the step goes on to the other side.
        q = button == btPrev ? -1 : 1;
        UpDown1->SetPosition(q);
    }
    Charge = q;
    ST1->SetCaption(std::to_string(Charge));
    GetIonName();
    GetIonMass();
    ShowMass();
    ST5->SetCaption(Estimated ? "(Estimated)" : "");
}

void TParticleDlg::OnClick_UpDown2(TObject*, TUDBtnType) {
    // Named and user ions have a fixed neutron number.
    if (Species <= 10) return;
    Neutrons = UpDown2->Position();
    ST2->SetCaption(std::to_string(Neutrons));
    GetIonName();
    GetIonMass();
    ShowMass();
    ST5->SetCaption(Estimated ? "(Estimated)" : "");
}

// The references pick the globals of user ion 1 or 2, whose list codes are 9 and 10. They are
// written only after mrOk, as the definition's members are not valid before.
void TParticleDlg::DefineUserIon(int which) {
    TIonName& name = which == 1 ? UserIonName1 : UserIonName2;
    double& mass = which == 1 ? UserIonMass1 : UserIonMass2;
    int& charge = which == 1 ? UserIonCharge1 : UserIonCharge2;
    int& neutrons = which == 1 ? UserIonNeutrons1 : UserIonNeutrons2;
    int& massNumber = which == 1 ? UserIonA1 : UserIonA2;
    const int code = 8 + which;
    auto dialog = MakeForm<TIonDefn>(Owner());
    dialog->Edit1->SetText(ListBox1->Items()[code - 1].substr(5));
    dialog->Edit2->ShowValue(mass, FloatToStr(mass));
    dialog->Edit3->SetText(std::to_string(charge));
    dialog->Edit4->SetText(std::to_string(neutrons));
    dialog->Edit5->SetText(std::to_string(massNumber));
    if (dialog->ShowModal() == mrOk) {
        name = dialog->IonName;
        mass = dialog->Mass;
        charge = dialog->Charge;
        neutrons = dialog->Neutrons;
        massNumber = dialog->MassNumber;
        // The list text and the table entry follow the globals, since the name and mass are later
        // read from these two.
        ListBox1->Items().Put(code - 1, (CodeText(code) + name.str()).substr(0, 14));
        named_[code - 1] = {charge, mass, neutrons};
    }
    // Defining an ion does not select it: the selection goes back to Species. If that is the ion
    // just defined, the click handler is run to show its new data.
    ListBox1->SetItemIndex(Species - 1);
    if (Species == code) OnClick_ListBox(ListBox1);
}

void TParticleDlg::OnClick_User1(TObject*) { DefineUserIon(1); }
void TParticleDlg::OnClick_User2(TObject*) { DefineUserIon(2); }

// Sets no modal result itself, as the button carries mrOk; the checks run before ExecParticleDlg
// stores anything.
void TParticleDlg::OnClick_OKBtn(TObject*) {
    // A charge state of 0 (a user ion read from an old file) leaves the rigidities undefined.
    TInputCheck in(*this);
    in.Require(ShownInteger(ST1) != 0, CodeZero, ListBox1);
    // The entry energy must keep finite kinematics for the chosen particle (a user ion of a tiny mass).
    const int code = ListBox1->ItemIndex() + 1;
    // Charge and neutron number are read from the same boxes that ExecParticleDlg reads, so the
    // values checked are the values stored.
    const std::string refusal = KinematicsRefusal(KinEnergy[1], true, MassNumberOfSpecies(code, ShownInteger(ST2)),
                                                  double(Mass), ShownInteger(ST1));
    in.Require(refusal.empty(), refusal, ListBox1);
}

void ExecParticleDlg(TComponent* owner, int& result) {
    auto dialog = MakeForm<TParticleDlg>(owner);
    result = dialog->ShowModal();
    // After any other result the beam stays as it was.
    if (result != mrOk) return;
    ChargeState = ShownInteger(dialog->ST1);
    NeutronCount = ShownInteger(dialog->ST2);
    IonName = dialog->ST3->Caption().substr(0, 14);
    // The mass the dialog holds, not its shown digits: the box shows an electron's 0.00051099895 as 0.000511.
    RestMass = double(dialog->Mass);
    ParticleIndex = dialog->ListBox1->ItemIndex() + 1;
    // Comes after the new ion is stored: the kinetic energy at entry is kept and the momentum is
    // worked out again from it.
    ParticleKinematics(KinEnergy[1], Momentum[1], true);
    ChargeSign = ChargeState < 0 ? -1 : 1;
}

}  // namespace latticor
