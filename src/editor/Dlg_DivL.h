// The sub-division offer before an element-by-element calculation: recommends a maximum element size for the
// calculation's class of units, shows the longest one present and can cut the lattice on the spot; the
// results are then recalculated for the cut lattice.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TDiv_LatticeDlg : public TForm {
public:
    explicit TDiv_LatticeDlg(TComponent* owner);

    TGroupBox *GroupBox1, *GroupBox2, *GroupBox3;
    TLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8, *Label9;
    TEdit* Edit1;
    TButton *Button1, *OKBtn, *CancelBtn;

    // 'A' all units (incoherent space charge), 'B' all units (coherent), 'C' skew quadrupoles and solenoids,
    // 'D' dipoles; another letter measures all units and cuts nothing.
    char SliceClass = 'A';
    double MaxSliceLength = 0.1;  // m, the limit accepted by "Exercise option to sub-divide"
    double LongestLength = 0;     // m, the longest unit of the class
    bool Subdivided = false;      // the lattice was cut while the dialog was open

    void OnCreate_DivL(TObject* Sender);
    void OnShow_DivL(TObject* Sender);
    void Click_Exercise(TObject* Sender);
    // "Continue": 4 after cutting, else 1.
    void Click_OK(TObject* Sender);
    // "Cancel (Undo)": 3 after cutting, else 2.
    void Click_Cancel(TObject* Sender);
};

// Offers the sub-division for the class letter. result: 1 continue without cutting, 2 cancel without cutting,
// 3 cut and cancelled (the lattice of before is restored) or cut and the recalculation failed, 4 cut and the
// valid results recalculated (the cut lattice becomes the one to recover).
void ExecDiv_LatticeDlg(TComponent* window, int& result, char classLetter);

// The lattice saved when the offer opened (store 190) replaces the present one, units beyond its end cleared;
// from the offer's store, the kicks and misalignments of the lattice cut by the offer go back to the rows its
// slices came from (the kicks of a unit's slices added up at its entrance). status 1, or 3 when the store cannot
// be read (the present lattice is kept).
void RestoreOfferedLattice(int& status, int fileNumber);

}  // namespace latticor
