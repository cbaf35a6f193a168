// The field-error plot of one magnet's eddy currents: the axially integrated error across the pole, step by
// step in time, beside the linear ramp of the field on the pole with a marker for each step; its Options
// dialog, printing and its own EPS file.
#pragma once

#include <array>
#include <string>

#include "aids/CalcLat6.h"
#include "eps/EpsFile.h"
#include "graphs/Wnd_Grph.h"
#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

constexpr int EddyStepCount = 25;

class TEddyReset_Dlg : public TForm {
public:
    TEddyReset_Dlg(TComponent* owner, int setNumber);

    const int SetNumber;
    TGroupBox *GroupBox1, *GroupBox2, *GroupBox3, *GroupBox4;
    TEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5;
    TRadioButton *RadioButton1, *RadioButton2, *RadioButton3, *RadioButton7, *RadioButton8;
    TButton *OKBtn, *CancelBtn;
    double StartTime = 0, TimeStep = 0;
    bool ChamberOn = false, YokeOn = false;

    void OnShow_Dlg(TObject* Sender);
    void OnClick_OK(TObject* Sender);
};

// Shows the Options dialog; with result 1 the four values are copied back (and the set's ramp was written).
int ExecEddyReset_Dlg(TComponent* owner, double& startTime, double& timeStep, bool& chamberOn, bool& yokeOn,
                      int setNumber);

class TEddy_Window : public TGraphWindow {
public:
    explicit TEddy_Window(TComponent* owner);

    int Position = 0, SetNumber = 0;
    double StartField = 0, EndField = 0, RampDuration = 1;
    bool IsDipole = true, ChamberOn = false, YokeOn = false, SolidYoke = false;
    double PoleWidth = 0, SampleStep = 0;
    int StepNo = 0;
    double TimeStep = 0, StartTime = 0;
    TEddySamples SampleX, ErrorNow;
    std::array<double, EddyStepCount + 1> StepTimes{};            // [1..25]
    std::array<TEddySamples, EddyStepCount + 1> ErrorProfiles{};  // [1..25]
    std::array<TLabel*, 5> Info1{}, Info2{};                      // the values of the two information panels

    void OnShow_Eddy();
    // Computes the errors of the current step, draws its curve and marker and keeps the curve.
    void ComputeEddyStep();
    bool PrintEddyGraph();
    // Writes the EPS file of the plot; status EpsWritten (1), or EpsFileFailure of the file's status.
    void WriteEddyEps(int& status, const std::string& fileName);
    // The EPS text of the plot (MonochromeOutput chooses black or colour).
    void BuildEddyEps(TEpsFile& file) const;
    // The field on the pole that a step at time t with centre error e marks on the ramp; false when no marker
    // is drawn (t outside the right frame, or the field beyond its scale during the ramp).
    bool MarkerField(double t, double e, double& B) const;

    void HandleTouch3U() override;
    void HandleTouch6U() override;
    void HandleTouch7U() override;
    void HandleTouch14U() override;
    void HandleTouch14L() override;
    void PaintPlot() override;
    void PaintFooter() override;

private:
    void ComputeErrors(double t);
    void SetScales();
    void ShowInfo();
    struct TPage;
    void PaintPage(const TPage& p);
};

inline TEddy_Window* Eddy_Window = nullptr;

// Creates the plot of set k of the unit at position as a window of owner (a top-level window that the owner's
// modality does not block), shows it without waiting and returns it.
TEddy_Window* ShowEddyWindow(TForm* owner, int position, int k);

}  // namespace latticor
