// The ring and line test fixture.
#include "AnalysisFixture.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "analysis/AnalysisWindows.h"
#include "analysis/Wnd_Line.h"
#include "analysis/Wnd_Ring.h"
#include "beam/BeamServices.h"
#include "beam/EnergyProfile.h"
#include "beam/Kinematics.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "core/Startup.h"
#include "core/WindowRegistry.h"
#include "datasheet/CellTexts.h"
#include "datasheet/SheetGeometry.h"
#include "frame/FrameWindows.h"
#include "frame/Notebook.h"
#include "frame/Wnd_Main.h"
#include "shell/MainForm.h"
#include "shell/Program.h"
#include "support/ProgramRun.h"

namespace latticor::testing {

namespace fs = std::filesystem;

// Reads reference cases from text files, runs the program for a test in a temporary directory and
// reads back what its data sheet painted. SetUp prepares the directory, configuration and window
// registry; Start launches the program, LoadRefCase puts a case into the global lattice and beam
// tables, and PaintedCell and CellValue look at the cells. Windows are reached through global
// pointers, which are cleared when a run ends so that the next one does not meet dangling
// pointers.
TRefCase ReadRefCase(const std::string& name) {
    TRefCase c;
    std::ifstream in(LATTICOR_TEST_DATA "/madx/" + name + ".txt");
    EXPECT_TRUE(in.good()) << name;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        std::string head;
        s >> head;
        // The first word decides the kind of line, so an element cannot be called beam or columns.
        // Numbers missing at the end of an element line stay 0.
        if (head == "beam") {
            s >> c.Mass >> c.Pc >> c.Energy;
        } else if (head != "columns") {
            TRefElement e;
            e.Name = head;
            s >> e.Keyword >> e.L >> e.Angle >> e.K1L >> e.E1 >> e.E2;
            if (e.Keyword != "MARKER") c.Elements.push_back(e);
        }
    }
    return c;
}

TRefOptics ReadRefOptics(const std::string& name) {
    TRefOptics r;
    std::ifstream in(LATTICOR_TEST_DATA "/madx_" + name + ".txt");
    EXPECT_TRUE(in.good()) << name;
    std::string line;
    bool summary = false;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        if (line[0] == '#') {
            // Each # line sets the flag afresh; when it mentions a summary, the next data line
            // holds the two tunes and not an element.
            summary = line.find("summary") != std::string::npos;
            continue;
        }
        std::istringstream s(line);
        if (summary) {
            s >> r.Q1 >> r.Q2;
            summary = false;
            continue;
        }
        std::string keyword;
        s >> keyword;
        std::array<double, 8> row{};
        for (double& v : row) s >> v;
        // A line without eight numbers after its first word is no element row; the first such line
        // is kept as the entry values.
        if (s.fail()) {
            if (r.EntryLine.empty()) r.EntryLine = line;
            continue;
        }
        r.Rows.push_back(row);
    }
    return r;
}

void AnalysisTest::SetUp() {
    LatticorTest::SetUp();
    session_ = std::make_unique<Session>();
    oldDir_ = fs::current_path();
    // A writable array, because mkdtemp replaces the six X's in place.
    char templ[] = "/tmp/latticor-ring-XXXXXX";
    dir_ = mkdtemp(templ);
    fs::current_path(dir_);
    config_.emplace(dir_.string());
    ClearWindowRegistry();
    RegisterFrameWindows();
    RegisterAnalysisWindows();
    InstallBeamServices();
    SetScreenSize(1024, 1024);
}

void AnalysisTest::EndProgram() {
    delete Main_Form;
    Main_Form = nullptr;
    Main_Window = nullptr;
    Ring_Window = nullptr;
    Line_Window = nullptr;
    NotebookWnd = nullptr;
}

void AnalysisTest::EndRun() {
    EndProgramRun();
    Ring_Window = nullptr;
    Line_Window = nullptr;
}

void AnalysisTest::TearDown() {
    EndRun();
    ClearWindowRegistry();
    session_.reset();
    config_.reset();
    // Leaves the directory before it is removed, so the process keeps a valid working directory.
    fs::current_path(oldDir_);
    fs::remove_all(dir_);
}

bool AnalysisTest::Start(const std::string& latticeFile) {
    // A test that starts the program for each of its cases ends the run it started before.
    EndRun();
    std::vector<std::string> args{"latticor"};
    if (!latticeFile.empty()) args.push_back(latticeFile);
    // These pointers refer into the strings of args, which must not change or grow until
    // StartProgram returns.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    TStartOptions options;
    options.LayoutCells = &LayoutCells;
    options.SplashMilliseconds = 0;
    const bool ok = StartProgram(int(argv.size()), argv.data(), options);
    ProcessEvents();
    return ok;
}

void BuildRefLattice(const TRefCase& c) {
    int i = 0;
    for (const TRefElement& e : c.Elements) {
        ++i;
        CopyUnitRow(i, 0);
        UnitName[i] = e.Name.substr(0, 12);
        UnitLength[i] = e.L;
        if (e.Keyword == "QUADRUPOLE") {
            UnitType[i] = "QUADR";
            // K1L is the strength times the length: 0.3 over a length of 0.5 gives -0.6. The
            // length must not be 0.
            QuadK[i] = -e.K1L / e.L;  // focusing quadrupoles have negative k here
        } else if (e.Keyword == "SBEND") {
            UnitType[i] = "SBEND";
            BendAngleX[i] = e.Angle;
            EdgeAngle1[i] = e.E1;
            EdgeAngle2[i] = e.E2;
        } else {
            // Other keywords keep their length and lose any field, so a case has to be made of
            // quadrupoles, sector bends and drifts to match its reference.
            UnitType[i] = "DRIFT";
        }
    }
    UnitCount = i;
    CountUnits();
    RestMass = c.Mass;
    MassNumber = 1;
    ChargeState = 1;
    ChargeSign = 1;
    IonName = "proton";
    // The case gives the total energy: 2.0 with a mass of 0.938272 leaves a kinetic energy of
    // 1.061728. The momentum is then derived from this, not taken from Pc.
    KinEnergy[1] = c.Energy - c.Mass;
    BeamIonConfirmed = true;
    ParticleKinematics(KinEnergy[1], Momentum[1], true);
    ScanLatticeContents();
}

// Needs a started program, as it goes through Main_Window.
void AnalysisTest::LoadRefCase(const TRefCase& c) {
    BuildRefLattice(c);
    StatusFlags[LatticePresent] = true;
    for (int k = 1; k <= 39; ++k) StatusFlags[k] = false;
    LatticeChecked = true;
    LatticeCompressed = false;
    TreatedAs = "";  // never analysed: neither road asks to confirm a change of kind
    ArrangeColumns(0, 0, 0);
    Main_Window->UpdateMenus();
    Main_Window->ShowLatticeTable();
}

void AnalysisTest::AfterLatticeChange() {
    CountUnits();
    ScanLatticeContents();
    int status = 1;
    EnergyProfile(status, true);
    ASSERT_EQ(status, 1);
    Main_Window->UpdateMenus();
}

void Pick(TRadioButton& r) { Click(r, 6, r.Height() / 2); }

void Screenshot(TForm& f, const std::string& name) {
    fs::create_directories(LATTICOR_SCREENSHOT_DIR);
    ProcessEvents();
    SaveWindowPng(f, LATTICOR_SCREENSHOT_DIR "/" + name);
}

std::string AnalysisTest::PaintedCell(const TCanvas& canvas, int column, int row) {
    const TRect r = CellRects[column][row];
    // The marker tells a cell without a logged text from one painted with an empty text. A text
    // counts when its rectangle lies within the cell, and the last match wins, since later
    // painting covers earlier.
    std::string found = "<none>";
    for (const TTextLogEntry& e : canvas.TextLog())
        if (e.InRect && e.Rect.Left >= r.Left && e.Rect.Right <= r.Right && e.Rect.Top >= r.Top &&
            e.Rect.Bottom <= r.Bottom)
            found = e.Text;
    return found;
}

// CellText leaves its result in a shared buffer, so the text is returned as a copy.
std::string AnalysisTest::CellValueText(int row, int n) {
    CellText(row, ColumnOrder[n], true);
    return CellTextBuffer;
}

// std::stod throws when the cell's text does not start with a number, which fails the test.
double AnalysisTest::CellValue(int row, int n) { return std::stod(CellValueText(row, n)); }

}  // namespace latticor::testing
