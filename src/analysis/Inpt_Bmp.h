// The input dialogs of the orbit bumps (3, 4 or 5 kicks) and of the 2-magnet steering: kick and reference
// positions checked against the lattice and beam order, the plane and whether the new kicks are added to the
// kicks in memory; their values travel as a reloadable text block through the clipboard and the notebook.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Strings.h"

namespace latticor {

// The values of one bump kind (or of the steering) as the dialog edits them. Positions are lattice positions at
// whose entrance the kicks act; amplitudes [m], slope [rad]; plane 'H' or 'V'.
struct TBumpRecord {
    std::array<int, 5> Kick{1, 2, 3, 4, 5};
    int Ref1 = 2, Ref2 = 4;
    double Amplitude1 = 0, Amplitude2 = 0, Slope = 0;
    char Plane = 'H';
};
// The input record kept between uses of a kind (2 the steering, 3 to 5 the bumps), and its update.
TBumpRecord LoadBumpRecord(int magnets);
void StoreBumpRecord(int magnets, const TBumpRecord& r);

class TBumpInput : public TForm {
public:
    // kind 3, 4 or 5 for the bumps, 2 for the steering ("2-MAGNET STEERING").
    TBumpInput(TComponent* owner, int kind);

    int Kind;
    TBumpRecord Values;
    bool AddToKicks = false;
    std::unique_ptr<TStringList> NotebookBlock;

    TGroupBox *EnvGroup, *PlaneGroup, *DataGroup, *NotesGroup;
    TRadioButton *DeleteRadio, *AddRadio, *HorizontalRadio, *VerticalRadio;
    std::array<TEdit*, 5> KickEdit{};
    std::array<TLabel*, 5> KickLabel{};
    TLabel *RefLabel, *RefPosLabel, *AmpLabel, *SlopeLabel, *Ref2Label, *Ref2PosLabel, *Amp2Label, *StarNote;
    TEdit *RefEdit, *AmpEdit, *SlopeEdit, *Ref2Edit, *Amp2Edit, *StampEdit;
    TButton *OKBtn, *CancelBtn, *LoadBtn, *ClipBtn, *NoteBtn;

    void OnShow_Bump(TObject* Sender);
    void OnClick_OK(TObject* Sender);
    void OnClick_CopyToClipboard(TObject* Sender);
    void OnClick_CopyToNotebook(TObject* Sender);
    void OnClick_LoadFromNotebook(TObject* Sender);
    void BuildNotebookBlock();
};

// Copies the record and flag in, shows the dialog (kind 3 to 5) modally and copies them back unless the result
// is 2 (Cancel).
void ExecBumpInput(TComponent* window, int& result, int kind, TBumpRecord& values, bool& addToKicks);
// The same for the 2-magnet steering.
void ExecSteeringWnd(TComponent* window, int& result, TBumpRecord& values, bool& addToKicks);

}  // namespace latticor
