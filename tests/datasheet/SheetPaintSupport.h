// A small lattice for the data-sheet painting tests, and the reading of painted cell texts from a canvas's
// text log.
#pragma once

#include <string>

#include "platform/Canvas.h"
#include "support/TestSupport.h"
#include "platform/Testing.h"

namespace latticor::testing {

// Four units (drift, normalised focusing quadrupole, bend, field-defined quadrupole) and the exit, shown as
// table 1 at a screen width of 1024 with 24 rows; the canvas log is on while the fixture lives.
class SheetPaintTest : public LatticorTest {
protected:
    void SetUp() override;
    void ShowTable(int id);
    // Confirms a 1 GeV/u proton beam: energies and momenta along the lattice.
    void ConfirmProtonBeam();

    // The text last drawn into exactly this rectangle; "<none>" when nothing was.
    static std::string TextIn(const TCanvas& canvas, const TRect& r);
    // The text drawn in data cell (screen column c, screen row r).
    static std::string CellAt(const TCanvas& canvas, int c, int r);
    static const TTextLogEntry* EntryIn(const TCanvas& canvas, const TRect& r);

    Session session_;
};

}  // namespace latticor::testing
