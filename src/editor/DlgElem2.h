// The element data editor: every datum of one lattice line in one modal dialog, laid out for the line's element
// type, checked in a fixed order on OK and stored (with the series of the same name) only when every field
// has passed.
#pragma once

#include <optional>
#include <string>

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

// What a parameter row's field shows: its text and, for a real value, the value it stands for.
struct TRowValue {
    std::string Text;
    std::optional<double> Value;
};

class TElementDlg2 : public TForm {
public:
    explicit TElementDlg2(TComponent* owner);

    TGroupBox* GroupBox1;
    TStaticText* StaticText24;
    TLabel *Label1, *Label3, *Label30, *Label31;
    TEdit *Edit1, *Edit3;
    TButton* Button1;
    TGroupBox* GroupBox2;
    TLabel *Label2, *Label32, *Label4, *Label19, *Label8;
    TEdit *Edit2, *Edit4, *Edit19, *Edit8;
    TLabel *Label5, *Label7, *Label9, *Label11, *Label13, *Label14, *Label34;
    TEdit *Edit5, *Edit7, *Edit9, *Edit11, *Edit13, *Edit14, *Edit6;
    // The eighth parameter row, shown for a bend only (its exit face's fringe integral).
    TLabel* Label35;
    TEdit* Edit10;
    TLabel *Label27, *Label28, *Label29;
    TRadioGroup* RadioGroup1;
    TLabel* Label6;
    TRadioGroup* RadioGroup2;
    TLabel *Label12, *Label33;
    TGroupBox* GroupBox3;
    TLabel *Label21, *Label26, *Label15, *Label16, *Label17, *Label18, *Label10, *Label20;
    TEdit *Edit21, *Edit15, *Edit16, *Edit17, *Edit18;
    TRadioGroup* RadioGroup3;
    TLabel *Label24, *Label25, *Label22, *Label23;
    TImage* Images[17] = {};
    TButton* OKBtn;
    TButton* CancelBtn;

    int UnitIndex = 1;
    int FoundIndex = -1;
    bool ShownDefinition = true;  // the parameter rows show normalised values
    bool Configured = false;

    void OnShow_Element(TObject* Sender);
    void OnClick_Configure(TObject* Sender);
    void OnChange_nDefn(TObject* Sender);
    void OnChange_Form(TObject* Sender);
    void OnClick_OK(TObject* Sender);
    void OnEnter_Edit1(TObject* Sender);

    // The check code of a typed element type (1 accepted, 2 bad repeat number, 4 no type, 7 unrecognised);
    // text becomes the key when it is accepted.
    static int NormaliseElementType(std::string& text);

private:
    int FindOtherUnitOfName(const std::string& name, int position) const;
    void ConfigureParameters();
    void ConfigureAperture();
    void ResetParameterRows();
    void Unconfigure();
    // Parameter row k (1..7): its label and field.
    TLabel* RowLabel(int k) const;
    TEdit* RowEdit(int k) const;
    // Row k shows shown's text; a real value behind it stays held (TEdit::ShowValue) while the text is as shown.
    void UseRow(int k, const std::string& caption, const TRowValue& shown, bool enabled = true);
    void LabelRowsForDefinition(bool clearValues);
    std::string TypeKey() const;
};

// Shows the element data editor for the line at position (no owner).
void ExecElementDlg2(TComponent* owner, int position);

}  // namespace latticor
