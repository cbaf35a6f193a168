// The start of the ring and line tests: the whole program with its main form, the frame and analysis windows
// registered, at a screen of 1024 x 1024 in a private directory; lattices from the examples or built from the
// MAD-X reference cases; reading back the cells the data sheet painted.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Canvas.h"
#include "platform/Testing.h"
#include "support/TestSupport.h"

namespace latticor::testing {

// One element of a MAD-X reference case: its keyword, length, angle, k1 l and pole-face angles.
struct TRefElement {
    std::string Name, Keyword;
    double L = 0, Angle = 0, K1L = 0, E1 = 0, E2 = 0;
};
struct TRefCase {
    double Mass = 0, Pc = 0, Energy = 0;
    std::vector<TRefElement> Elements;  // markers left out
};
// tests/data/madx/<name>.txt.
TRefCase ReadRefCase(const std::string& name);

// MAD-X's optics at the exit of each element (tests/data/madx_<name>.txt): per row betx alfx bety alfy dx dpx
// (per PT) mux muy (2 pi).
struct TRefOptics {
    double Q1 = 0, Q2 = 0;
    std::vector<std::array<double, 8>> Rows;
    std::string EntryLine;  // the first data line of a line case: its entry values
};
TRefOptics ReadRefOptics(const std::string& name);
// Fills the lattice table with the case and sets a proton beam at its energy (the beam confirmed).
void BuildRefLattice(const TRefCase& c);

// A radio button hit on its indicator, where a click always lands on the button.
void Pick(TRadioButton& r);
// Saves the window as build/screenshots/<name> for a person to look at.
void Screenshot(TForm& f, const std::string& name);

class AnalysisTest : public LatticorTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Deletes the program's main form, and with it its windows, and forgets them (a run the program's Quit ended).
    static void EndProgram();
    // Ends the program's run: its main form, its run directory and the exit clean-up.
    static void EndRun();
    // Starts the program, with a lattice file when given; a run started before is ended first.
    bool Start(const std::string& latticeFile = {});
    // Fills the lattice table with the case (a proton beam at its energy), checked and present, and brings the
    // main window's menus up to date.
    void LoadRefCase(const TRefCase& c);
    // What reading a lattice leaves once a test has changed its units: the units counted, the lattice's contents
    // scanned, the energy along it and the main window's menus.
    void AfterLatticeChange();
    // Quits through the working window's quit item.
    void QuitFrom(class TForm& window, class TMenuItem& quit);

    // The text painted into data cell (screen column c, screen row r) of a working window's data panel.
    static std::string PaintedCell(const TCanvas& canvas, int column, int row);
    // The fitted text of table row `row`, logical column n (10 decimals where they fit).
    static std::string CellValueText(int row, int n);
    static double CellValue(int row, int n);

    std::unique_ptr<Session> session_;
    std::filesystem::path oldDir_, dir_;
    std::optional<ScopedConfigHome> config_;
};

}  // namespace latticor::testing
