// The compound chamber dialog: one shape letter per quadrant (R rectangular, D diamond, E elliptical,
// S super-elliptical), each shown by its quarter picture.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TVacFormDlg : public TForm {
public:
    explicit TVacFormDlg(TComponent* owner);

    TRadioGroup *RadioGroup1, *RadioGroup2, *RadioGroup3, *RadioGroup4;
    TImage* Images[17] = {};  // Image1 .. Image16, four per quadrant in the order R, D, E, S
    TLabel *Label5, *Label6, *Label7, *Label8;
    TGroupBox* GroupBox1;
    TButton *OKBtn, *CancelBtn;

    int SourceIndex = 0;  // lattice position whose letters are shown, 0 for none
    char Shape1 = 'R', Shape2 = 'R', Shape3 = 'R', Shape4 = 'R';

    void OnShow_VacForm(TObject* Sender);
    // A quadrant's choice shows its picture.
    void Click_Quadrant(TObject* Sender);
    // "Apply": the letters of the chosen items (a quadrant without a choice keeps its letter), modal result 1.
    void Click_Apply(TObject* Sender);

private:
    TRadioGroup* Group(int q) const;
    char& Letter(int q);
    void ShowPictures();
};

// Shows the dialog for position (0: the letters given); on modal result 1 the four letters come back.
void ExecVacFormDlg(TComponent* owner, int position, char& shape1, char& shape2, char& shape3, char& shape4,
                    int& modalResult);

}  // namespace latticor
