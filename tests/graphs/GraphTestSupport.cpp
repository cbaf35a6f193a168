// Helpers of the plot-window tests.
#include "graphs/GraphTestSupport.h"

#include <cstdio>
#include <cstdlib>

#include "beam/EnergyProfile.h"
#include "beam/Kinematics.h"
#include "core/DrawingDefaults.h"
#include "core/DrawingTools.h"
#include "core/Layout.h"
#include "datasheet/SheetGeometry.h"
#include "core/WindowRegistry.h"
#include "eps/EpsWriter.h"
#include "graphs/GraphWindows.h"
#include "optics/ElementMatrices.h"
#include "optics/TwissPropagation.h"
#include "platform/Printer.h"

namespace latticor::testing {

// The session and the 1024 x 1024 screen come first, because the scaling and drawing tools after
// them build on that size. Each test gets a fresh session and an empty printer file name.
void GraphWindowTest::SetUp() {
    FileTest::SetUp();
    session_ = std::make_unique<Session>();
    SetScreenSize(1024, 1024);
    ScaleToScreen();
    CreateDrawingTools();
    LayoutCells(1);
    StartingUp = false;
    TableId = -2;
    RegisterGraphWindows();
    SetGraphEpsWriter(&WriteGraphEps);
    Printer()->OutputFileName.clear();
    Printer()->SetOrientation(poPortrait);
}

// The owner window goes while the session still exists, and the pending events are handled before
// the session ends. Main_Window is cleared so that the global does not point at the deleted form.
void GraphWindowTest::TearDown() {
    owner_.reset();
    Main_Window = nullptr;
    ProcessEvents();
    session_.reset();
    SetGraphEpsWriter(nullptr);
    ClearWindowRegistry();
    FileTest::TearDown();
}

// Created on first use and reused until TearDown. A test whose globals the creation would reset
// calls this before setting them.
TMain_Window& GraphWindowTest::Owner() {
    if (!owner_) {
        owner_ = MakeForm<TMain_Window>(nullptr);
        owner_->Show();
        ProcessEvents();
    }
    return *owner_;
}

// A failed ASSERT leaves just this helper, so the calling test still runs on. Success is 0 for
// reading, ProfileDone for the energy profile and 1 for the propagation.
void GraphWindowTest::AnalyseExampleRing() {
    int status = 0;
    ReadLatticeFile(std::string(LATTICOR_EXAMPLES) + "/fodo-ring.lat", status, false);
    ASSERT_EQ(status, 0);
    RestMass = Settings.DefRestMass;
    ChargeState = Settings.DefChargeState;
    ParticleIndex = Settings.DefParticleIndex;
    IonName = Settings.DefIonName;
    KinEnergy[1] = Settings.DefKinEnergy;
    ParticleKinematics(KinEnergy[1], Momentum[1], true);
    ScanLatticeContents();
    EnergyProfile(status, true);
    ASSERT_EQ(status, ProfileDone);
    ElemMatrices(false);
    ClosedRing = true;
    double cosX = 0, cosZ = 0;
    PeriodicTwiss(cosX, cosZ);
    ASSERT_TRUE(PeriodicSolution);
    PropagateTwiss(1, UnitCount, status);
    ASSERT_EQ(status, 1);
}

void GraphWindowTest::PressTouch(TGraphWindow& w, int index) {
    Click(*w.Touch[index]);
    ProcessEvents();
}

void GraphWindowTest::Repaint(TGraphWindow& w) {
    w.Graph->Canvas().ClearTextLog();
    w.Graph->Canvas().ClearDrawLog();
    w.GraphFooter->Canvas().ClearTextLog();
    w.PaintPlot();
}

// A filled rectangle is matched by its brush colour, other kinds by their pen colour.
std::vector<TDrawLogEntry> GraphWindowTest::Calls(const TCanvas& c, TDrawKind kind, TColor pen) {
    std::vector<TDrawLogEntry> out;
    for (const auto& e : c.DrawLog())
        if (e.Kind == kind && (kind == dkFillRect ? e.BrushColor : e.PenColor) == pen) out.push_back(e);
    return out;
}

std::vector<TPoint> GraphWindowTest::LineEnds(const TCanvas& c, TColor pen) {
    std::vector<TPoint> out;
    for (const auto& e : Calls(c, dkLine, pen)) out.push_back(e.Points.back());
    return out;
}

// The whole text must match, padding blanks included. The pointer leads into the canvas's log, so
// use it before the next Repaint clears that log.
const TTextLogEntry* GraphWindowTest::FindText(const TCanvas& c, const std::string& text) {
    for (const auto& e : c.TextLog())
        if (e.Text == text) return &e;
    return nullptr;
}

bool GraphWindowTest::PdfToTextPresent() { return std::system("pdftotext -v >/dev/null 2>&1") == 0; }

std::vector<std::string> GraphWindowTest::PdfPages(const std::string& pdf) {
    const std::string txt = pdf + ".txt";
    const std::string cmd = "pdftotext -layout '" + pdf + "' '" + txt + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) return {};
    std::string all = ReadAll(txt);
    std::vector<std::string> pages;
    std::string::size_type start = 0, ff;
    // A form feed closes a page: "A\fB\f" gives "A" and "B".
    while ((ff = all.find('\f', start)) != std::string::npos) {
        pages.push_back(all.substr(start, ff - start));
        start = ff + 1;
    }
    // Text after the last form feed still counts as a page; when the file ends with one, start
    // equals the size and no empty page is added.
    if (start < all.size()) pages.push_back(all.substr(start));
    return pages;
}

}  // namespace latticor::testing
