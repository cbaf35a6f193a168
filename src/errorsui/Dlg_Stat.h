// The statistics dialog of the random-machine runs: prepare new errors or use the stored ones, the number of
// machines, and global statistics or local statistics at one lattice position. Its texts follow the run named
// by DisplayCode.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "shell/InputCheck.h"

namespace latticor {

constexpr int StatsUseStored = 1;    // run the machines with the errors already stored
constexpr int StatsPrepare = 4;      // prepare new errors first

class TStatisticsDlg : public TForm {
public:
    explicit TStatisticsDlg(TComponent* owner);

    int Datasets = 10;
    int PositionIndex = 0;  // 0: global statistics

    TGroupBox* GroupBox1 = nullptr;
    TRadioButton* RadioButton1 = nullptr;  // prepare
    TRadioButton* RadioButton2 = nullptr;  // use existing
    TGroupBox* GroupBox2 = nullptr;
    TLabel* Label1 = nullptr;
    TEdit* Edit1 = nullptr;  // number of datasets
    TLabel* Label2 = nullptr;
    TRadioButton* RadioButton3 = nullptr;  // global
    TRadioButton* RadioButton4 = nullptr;  // local
    TEdit* Edit2 = nullptr;                // position index
    TLabel* Label3 = nullptr;
    TGroupBox* GroupBox3 = nullptr;
    TButton* OKBtn = nullptr;
    TButton* CancelBtn = nullptr;

    void RB3_OnClick(TObject* sender);
    void RB4_OnClick(TObject* sender);
    void OnClick_OK(TObject* sender);
};

// Shows the dialog for the run of DisplayCode; result 1 (use the stored errors), 4 (prepare) or 2 (cancel). On 1
// and 4 StatSetCount and StatPosition are set; on 4 the kind's errors are cleared; on 1 kicks of another kind
// refuse the run ("NO ACTION") and the result becomes 2.
void ExecStatisticsDlg(TComponent* owner, int& result);

// The checks shared by the statistics dialogs: the number of machines (1..1000, with the maximum's own message)
// and, for local statistics, the position (1..N+1). False after the first failure (message and focus given).
bool ReadStatisticsFields(TForm& dialog, TEdit* datasetsEdit, TEdit* positionEdit, bool local, int& datasets,
                          int& position);

}  // namespace latticor
