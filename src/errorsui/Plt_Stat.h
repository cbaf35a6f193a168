// The statistics plot window: the outcome of a random-machine run as histograms of one or two columns of its
// statistics set with their maximum, mean and rms, or, for local coupling statistics, every machine's complex
// coupling coefficient as a vector with the vectors' average direction; printed or written as EPS.
#pragma once

#include <array>
#include <string>

#include "core/Globals.h"
#include "eps/EpsFile.h"
#include "graphs/Wnd_Grph.h"

namespace latticor {

class TStatsWnd : public TGraphWindow {
public:
    explicit TStatsWnd(TComponent* owner);

    // The run's code at creation ("TS", "MS", "CS", "CC", "ES", "BS", "JS").
    std::string Kind;
    bool GlobalStats = true;
    // Peak-to-peak (true) or largest-absolute columns; for "ES" and "BS" the horizontal (true) or vertical plane.
    bool PrimaryQuantity = true;
    PosTable SampleValues;
    Table<int, 1, MaxPositions> UpperBins, LowerBins;
    double UpperFullScale = 1, LowerFullScale = 1;
    int UpperPeakCount = 1, LowerPeakCount = 1;
    // Maximum, mean and rms (local coupling: maximum and mean modulus, average angle) of the upper [0] and lower
    // [1] histogram, kept for each quantity: [0] the primary quantity, [1] the other.
    struct TFigures {
        double Max = 0, Mean = 0, Rms = 0;
    };
    std::array<std::array<TFigures, 2>, 2> Figures{};
    int RejectedCount = 0;
    char PlaneChar = ' ';

    void OnCreate_Stats();
    void OnClose_Stats(TCloseAction& action);
    // Fills the bins of the current kind and quantity; with recompute also the figures and full scales.
    void FillBins(bool recompute);

    void HandleTouch1U() override {}
    void HandleTouch2U() override {}
    void HandleTouch2L() override {}
    void HandleTouch3L() override {}
    void HandleTouch8U() override {}
    void HandleTouch8L(bool) override {}
    void HandleTouch11U() override {}
    void HandleTouch11L() override {}
    void HandleTouch12U() override {}
    void HandleTouch3U() override;
    void HandleTouch4U() override;
    void HandleTouch6U() override;
    void HandleTouch6L() override;
    void HandleTouch7U() override;
    void HandleTouch7L() override;
    void HandleTouch14U() override;
    void HandleTouch14L() override;

    void PaintPlot() override;
    void PaintFooter() override;
    bool PrintGraph();
    // The whole EPS page (header, body, trailer) and the body alone.
    void WriteEpsPage(TEpsFile& file) const;
    void WritePostScript(TEpsFile& file) const;

    // Local coupling statistics: the vectors instead of histograms.
    bool LocalCoupling() const { return Kind == "JS" && StatPosition != 0; }
    // The lower histogram of "ES" and "BS" holds signed phase (or tune) shifts, binned over -X..X.
    bool SignedLower() const { return Kind == "ES" || Kind == "BS"; }
    // Tune shifts instead of phase shifts: a closed ring analysed in the ring window.
    static bool TuneShifts();

    // Texts of the page; style 0 screen, 1 printer, 2 EPS.
    std::string Title() const;
    std::string HistogramCaption(bool upper, int style) const;
    std::array<std::string, 3> SummaryLabels(bool upper, int style) const;
    std::string HeaderLine() const;
    // The count line under the header ("" when the kind has none).
    std::string ExtraCountLine() const;

private:
    struct TPage;
    void PaintPage(const TPage& p) const;
    const TFigures& Shown(bool upper) const { return Figures[PrimaryQuantity ? 0 : 1][upper ? 0 : 1]; }
    void SetTouch(int index, const std::string& text);
    int Column(bool upper) const;
};

inline TStatsWnd* StatsWnd = nullptr;

}  // namespace latticor
