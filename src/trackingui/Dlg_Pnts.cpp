// The points dialog.
#include "trackingui/Dlg_Pnts.h"

#include <string>

#include "core/Globals.h"
#include "core/Layout.h"
#include "platform/FormBuilder.h"
#include "platform/MessageBox.h"
#include "shell/InputCheck.h"

namespace latticor {

// Lets the user pick one of three sources of particles and returns the pick as the modal result
// itself. The OK handler maps the checked radio button to one of the Points codes; the map choice
// must first pass a check of the dp/p box, whose value goes out through MapDpP.
TPoints_Dlg::TPoints_Dlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "Points_Dlg", "ENTRY  OF  PARTICLE  COORDINATES", 560, 330);
    auto g = b.Inside(b.GroupBox("GroupBox1", "TYPE OF INPUT:", {10, 8, 540, 110}));
    RadioButton1 = g.RadioButton("RadioButton1", "Enter a single particle manually.", {10, 20, 520, 22}, true);
    RadioButton2 = g.RadioButton("RadioButton2",
                                 "Import Latticor point file (*.PNT) or text file with format shown below.",
                                 {10, 46, 520, 22});
    RadioButton3 = g.RadioButton("RadioButton3", "Import Latticor map file (*.MAP).  See Help.", {10, 72, 300, 22});
    g.Label("dp/p =", 320, 76);
    Edit1 = g.Edit("Edit1", {380, 72, 100, 24}, "**");
    b.Label("Note1", "Max. number of particles  = " + std::to_string(MaxParticles), {10, 126, 540, 20});
    b.Panel("Panel1", "x,dx/ds,z,dz/ds,dp/p,RGBcolour Carriage return", {10, 152, 540, 34}).Color(0xCCFFFF);
    b.Panel("Panel2", "x,dx/ds,z,dz/ds,xn,dxn/dmu,zn,dzn/dmu,HInv,VInv,Carriage return", {10, 196, 540, 34})
        .Color(0xCCFFFF);
    OKBtn = b.Button("OKBtn", "OK", {350, 290, 90, 28}).Default().OnClick(this, &TPoints_Dlg::OnClick_OK);
    CancelBtn = b.Button("CancelBtn", "Cancel", {456, 290, 90, 28}, mrCancel).Cancel();
    b.At(GraphUnit200 + GraphUnit80, GraphUnit100);
}

void TPoints_Dlg::OnClick_OK(TObject*) {
    if (RadioButton1->Checked()) {
        SetModalResult(PointsSingle);
        return;
    }
    if (RadioButton2->Checked()) {
        SetModalResult(PointsParticleFile);
        return;
    }
    if (!RadioButton3->Checked()) return;
    // The box still holds the placeholder set by the constructor, which is not a number, so the
    // user is asked for a value before any parsing is tried.
    if (Edit1->Text() == "**") {
        MessageBox("Enter momentum deviation to be used with map.", "", MB_OK);
        return;
    }
    TInputCheck in(*this);
    // A deviation beyond the program's range (-1 and below has no momentum at all) is refused like any dp/p.
    const double dpp = in.Real(Edit1).MomentumDeviation();
    if (!in.Passed()) return;
    MapDpP = dpp;
    SetModalResult(PointsMapFile);
}

void ExecPoints_Dlg(TComponent* owner, int& choice, double& mapDpP) {
    auto d = MakeForm<TPoints_Dlg>(owner);
    choice = d->ShowModal();
    // This copy is made however the form closes. MapDpP stays at 999.0 unless the map choice was
    // accepted, so the value has a meaning only when choice is PointsMapFile.
    mapDpP = d->MapDpP;
}

}  // namespace latticor
