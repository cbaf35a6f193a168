// The element data summary: a read-only view of one lattice unit with the parameters of its type in both their
// normalised and field form, the data of its auxiliary set and its aperture.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TElementDlg1 : public TForm {
public:
    explicit TElementDlg1(TComponent* owner);

    TLabel *Label1, *Label2, *Label3, *Label4, *Label19;
    TStaticText *StaticText1, *StaticText2, *StaticText3, *StaticText4, *StaticText19, *StaticText22, *StaticText23;
    // The parameter grid: rows A..F (1..6), left (0) and right (1) label and value.
    TLabel* GridLabel[7][2] = {};
    TStaticText* GridValue[7][2] = {};
    TLabel *Label21, *Label15, *Label16, *Label17, *Label18, *Label20, *Label26, *Label24, *Label25, *Label22, *Label23;
    TStaticText *StaticText21, *StaticText15, *StaticText16, *StaticText17, *StaticText18, *StaticText20;
    TImage* Images[17] = {};
    TLabel* Label100;
    TButton* OKBtn;
    int UnitIndex = 1;

    void OnShow_Summary(TObject* Sender);

private:
    void Set(int row, int side, const std::string& label, const std::string& value);
    // A strength pair: the stored form as stored, the other converted once the beam is confirmed.
    void Pair(int row, const char* normLabel, const char* fieldLabel, double stored, double norm, double field,
              bool normalisedLeft = true);
};

// Shows the summary of the unit at position (no owner).
void ExecElementDlg1(TComponent* owner, int position);

}  // namespace latticor
