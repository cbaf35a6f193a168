// The two-dimensional space-charge dialogs of a coasting beam: the incoherent self forces (unit Incoh_2D) with a
// choice of distribution and optional images, and the coherent image forces (unit Coher_2D). Both take the beam
// current or the number of particles, the entry emittances and the RF cage, and copy and reload their data as a
// text block of the notebook.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Strings.h"

namespace latticor {

// What both dialogs hold: status, current, emittances, RF cage and the text-block buttons.
class TSpChDlgBase : public TForm {
public:
    explicit TSpChDlgBase(TComponent* owner);

    TGroupBox *GroupBox1, *GroupBox3, *GroupBox4, *GroupBox6, *GroupBox9;
    TLabel *Label1, *Label2, *Label3, *Label4, *Label6, *Label7, *Label8, *Label9, *Label10, *Label11, *Label12,
        *Label13, *Label14, *Label15, *Label16;
    TStaticText *StaticText1, *StaticText2, *StaticText3;
    TRadioButton *RadioButton7, *RadioButton8, *RadioButton9, *RadioButton10, *RadioButton11, *RadioButton12;
    TEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit10;
    TButton *OKBtn, *CancelBtn, *Button1, *Button2, *Button3;

    double NumberOfParticles = 0, Current = 0, Beta = 0, Gamma = 0;

    void OnClick_RadioBtn(TObject* Sender);
    void OnExit_Edit1(TObject* Sender);
    virtual void OnClick_NoCage(TObject* Sender);
    virtual void OnClick_YesCage(TObject* Sender);
    void OnClick_Const(TObject* Sender);
    void OnClick_Scaled(TObject* Sender);
    virtual void OnClick_Continue(TObject* Sender) = 0;
    // Fills the text block; an unmade choice empties it (its box shown, modal result 0).
    virtual void DialogStrings() = 0;
    virtual void OnClick_LoadFromNotebook(TObject* Sender) = 0;
    void OnClick_CopyToClipboard(TObject* Sender);
    void OnClick_CopyToNotebook(TObject* Sender);

    const TStringList& Lines() const { return *lines_; }

protected:
    // Status texts, the current from the settings and the entry values; places the form.
    void FillCommon();
    // The current line of the block: the chosen button's caption and Edit1.
    std::string CurrentLine() const;
    // Reads a current line of a block into the buttons, the dialog's current and particle number and Edit1.
    void LoadCurrentLine(const std::string& line);
    // An unmade choice while the block is made: its box, the focus, modal result 0 and an empty block.
    void RefuseBlock(const char* text, TWinControl* focus);
    // The lines of the block of the title from the time stamp in Edit10 when it holds a line `last`
    // (LoadNotebookBlock); false after the "CANNOT LOAD INPUT" box.
    bool FindBlock(std::string_view title, std::size_t last, std::vector<std::string>& block);
    // Stores the entry emittances and momentum spread into the settings and position 1, the offset 0.
    void StoreEntryValues(double ex, double ez, double dp);
    std::unique_ptr<TStringList> lines_;
};

class TIncohSpCh_Dlg : public TSpChDlgBase {
public:
    explicit TIncohSpCh_Dlg(TComponent* owner);

    TGroupBox *GroupBox2, *GroupBox5;
    TRadioButton *RadioButton1, *RadioButton2, *RadioButton3, *RadioButton4, *RadioButton5, *RadioButton6;
    TLabel* Label5;

    void OnCreate_Dlg(TObject* Sender);
    void OnClick_Images(TObject* Sender);
    void OnClick_NoImages(TObject* Sender);
    void OnClick_Continue(TObject* Sender) override;
    void DialogStrings() override;
    void OnClick_LoadFromNotebook(TObject* Sender) override;
};

class TCohSpCh_Dlg : public TSpChDlgBase {
public:
    explicit TCohSpCh_Dlg(TComponent* owner);

    void OnCreate_Dlg(TObject* Sender);
    void OnClick_NoCage(TObject* Sender) override;
    void OnClick_YesCage(TObject* Sender) override;
    void OnClick_Continue(TObject* Sender) override;
    void DialogStrings() override;
    void OnClick_LoadFromNotebook(TObject* Sender) override;
};

// Keep the lattice as the copy to recover (when the central lattice is in memory), then run the dialog. Result
// 1 Continue, 2 Cancel.
void ExecIncohSpCh_Dlg(TComponent* owner, int& result);
void ExecCohSpCh_Dlg(TComponent* owner, int& result);

}  // namespace latticor
