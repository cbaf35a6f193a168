// The kick environment dialog shown before a calculation that needs kicks of one kind: edit or prepare kicks,
// calculate with the existing ones, or calculate without kicks. Kicks of a kind the calculation cannot use are
// removed before it closes.
#pragma once

#include <string>

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

// Modal results beyond Cancel (2).
enum : int { KickEnvironEdit = 4, KickEnvironWithKicks = 6, KickEnvironWithoutKicks = 7 };

class TKickEnvironDlg : public TForm {
public:
    explicit TKickEnvironDlg(TComponent* owner);

    int KickEnvironMode = 3;  // 2: "Calculate without kicks" is disabled; 3: all three choices

    TGroupBox* GroupBox1 = nullptr;
    TRadioButton* RadioButton1 = nullptr;  // "Edit or prepare new kick data"
    TRadioButton* RadioButton2 = nullptr;  // "Calculate with existing kicks"
    TRadioButton* RadioButton3 = nullptr;  // "Calculate without kicks"
    TButton* OKBtn = nullptr;
    TButton* CancelBtn = nullptr;
    TGroupBox* GroupBox2 = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;

    void OnShow_KickEnvironDlg(TObject* sender);
    void OnClick_Continue(TObject* sender);
};

// Runs the dialog with the caption that names the calculation and the mode; result 2, 4, 6 or 7.
void ExecKickEnvironDlg(TComponent* window, const std::string& caption, int mode, int& result);

}  // namespace latticor
