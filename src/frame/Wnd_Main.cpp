// The main working window.
#include "frame/Wnd_Main.h"

#include "frame/DataPrnt.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <string>
#include <utility>

#include "beam/EnergyProfile.h"
#include "beam/Kinematics.h"
#include "beamui/ConfirmI.h"
#include "core/Accessors.h"
#include "core/AuxSets.h"
#include "core/FileNames.h"
#include "core/FiledLattice.h"
#include "core/Globals.h"
#include "core/SurveyEntry.h"
#include "core/LatticeFile.h"
#include "core/LatticeHelpers.h"
#include "core/NumberText.h"
#include "core/Reset.h"
#include "core/ShellServices.h"
#include "core/Startup.h"
#include "core/WindowRegistry.h"
#include "frame/TableChoice.h"
#include "datasheet/SheetGeometry.h"
#include "datasheet/StatusBoxes.h"
#include "frame/MainAnalysis.h"
#include "frame/Notebook.h"

namespace latticor {

// Builds the menu bar of the main window, decides which items are live, clears old results on
// return from another working window and takes lattice files into memory. The constructor gathers
// in PendingItems the commands that have nothing to open, and UpdateMenus combines that set with
// the lattice flags; dialogs and windows must therefore be registered before this window is
// constructed. MainCreate runs at creation and branches on the window the user came from.
// LoadLattice reads a file while the old lattice is held, and gives the old one back if the file
// is refused. Both end their changes of state with UpdateMenus, because the menus do not follow
// the flags by themselves.
constexpr int StatusNewerFormatFile = 1001;
constexpr int StatusEntryRefused = 2004;  // the file's beam has undefined kinematics: it is not taken

// The outcome comes back through status; a beam that stops inside the lattice is the one case
// reported to the user here.
void ProfileBeamEnergy() {
    int status = ProfileDone;
    EnergyProfile(status, true);
    if (status == ProfileStopped)
        MessageBox("Beam has stopped before end of lattice. Energy<1 MeV/n (i.e. a few mm in solids)", "INFORMATION",
                   MB_OK | MB_ICONINFORMATION);
}

void StampRun() {
    // Time and date are both formatted from this one reading, so they cannot disagree when
    // midnight falls between two calls.
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    // Large enough for the formats below: the time takes 8 characters and the date 10 with a
    // four-digit year, each plus a terminating zero.
    char time[16], date[16];
    std::strftime(time, sizeof time, "%H:%M:%S", &t);
    std::strftime(date, sizeof date, "%d/%m/%Y", &t);
    RunTime = time;
    RunDate = date;
}

namespace {
// The aid items and the launchers that open their dialogs.
std::array<std::pair<TMenuItem*, const char*>, 4> AidLaunchers(TMain_Window& w) {
    // The constructor attaches the handlers and UpdateMenus sets the enabled state from this same
    // list, so an item and its launcher stay paired. It copies the item pointers, so it may be
    // called only after the menu items have been created.
    return {{{w.MagCostAid, "ExecMgntCostWnd"},
             {w.CoilAid, "ExecCoilDsgnDlg"},
             {w.VacuumAid, "ExecVacuumDsgnDlg"},
             {w.MisMCalc, "ExecEmBlowUpDlg"}}};
}
}  // namespace

// The order matters: items are created first, then given handlers, then entered in PendingItems,
// and at last taken out again where their dialog or window is registered. A new command needs a
// step in each part that applies to it, and a place in UpdateMenus.
TMain_Window::TMain_Window(TComponent* owner) : TQuarn_Window(owner) {
    SetHelpPage("main.html");
    SetName("Main_Window");
    SetCaption("MAIN WINDOW");
    SetColor(clPurple);
    Font().SetName("Times New Roman");
    Font().SetHeight(-16);

    MainWndMenu = new TMainMenu(this);
    // Gives the items without a key the scNone default; the empty argument stands where a handler
    // could go, as handlers are attached further down.
    auto add = [](TMenuItem* menu, const char* caption, TShortCut shortCut = scNone) {
        return TMainMenu::AddItem(menu, caption, {}, shortCut);
    };
    auto ctrl = [](char key) { return ShortCut(WORD(key), ssCtrl); };
    Options = MainWndMenu->AddMenu("Options");
    SetPartKEM = add(Options, "Set/change beam particle and energy...");
    ChromForm = add(Options, "Chromaticity formula...");
    FringeCorr = add(Options, "Fringe field correction for quadrupoles...");
    N1 = add(Options, "-");
    Quit_QUARN = add(Options, "&Quit Latticor", ctrl('Q'));
    FileM = MainWndMenu->AddMenu("File");
    NewFile = add(FileM, "&New...", ctrl('N'));
    OpenFile = add(FileM, "&Open a Latticor lattice file...", ctrl('O'));
    EditFile = add(FileM, "&Edit...", ctrl('E'));
    N2 = add(FileM, "-");
    SaveFile = add(FileM, "&Save", ctrl('S'));
    SaveAsFile = add(FileM, "Save&As...", ctrl('A'));
    XpurgeMem = add(FileM, "&X-purge", ctrl('X'));
    N3 = add(FileM, "-");
    EditEnterKck = add(FileM, "Edit and enter kicks");
    DipKick = add(EditEnterKck, "Dipole...");
    QuadKick = add(EditEnterKck, "Quadrupole...");
    SkewQuad = add(EditEnterKck, "Skew quadrupole...");
    MomKick = add(EditEnterKck, "Momentum...");
    MisAlign = add(FileM, "Edit and enter misalignments...");
    N9 = add(FileM, "-");
    OpenMADX = add(FileM, "Open a MADX file...");
    OpenTrace = add(FileM, "Open a TRACE-3D file...");
    OpenTranspt = add(FileM, "Open a TRANSPORT file...");
    N11 = add(FileM, "-");
    // These captions are placeholders; SetFileName replaces them with file names and hides the
    // entries that have none.
    for (int k = 0; k < 5; ++k) ROF[k] = add(FileM, ("&" + std::to_string(k + 1) + ". Recently opened file").c_str());
    Calculation = MainWndMenu->AddMenu("Calculations");
    RingCalc = add(Calculation, "&Ring or matched section", ctrl('R'));
    LineCalc = add(Calculation, "Transfer &Line...", ctrl('L'));
    N4 = add(Calculation, "-");
    MatrixCalc = add(Calculation, "&Matrices", ctrl('M'));
    GeomCalc = add(Calculation, "&Geometry..", ctrl('G'));
    GeomFit1 = add(Calculation, "Fit geometry to an end point...");
    GeomFit2 = add(Calculation, "Fit geometry to close a ring...");
    N5 = add(Calculation, "-");
    SynPhaseDefn = add(Calculation, "Optimise synchronous phase at centre of cavity...");
    Aids = MainWndMenu->AddMenu("Aids");
    MagnetAid = add(Aids, "Conventional magnet design aid");
    MagCostAid = add(Aids, "Conventional magnet cost aid");
    CoilAid = add(Aids, "Water-cooled coil design aid...");
    VacuumAid = add(Aids, "Vacuum design aid...");
    EddyCalc = add(Aids, "Eddy current calculator...");
    RFperf = add(Aids, "RF cavity performance aid...");
    RFQperf = add(Aids, "RFQ period performance aid...");
    MisMCalc = add(Aids, "Emittance growth calculator...");
    RelatData = add(Aids, "Relativisitic data calculator...");
    N6 = add(Aids, "-");
    AnalCalc = add(Aids, "Analytic matching...");
    Table = MainWndMenu->AddMenu("Tables");
    LattTable = add(Table, "Lattice elements");
    MatrixTable = add(Table, "Matrices");
    GeomTable = add(Table, "Geometry");
    N7 = add(Table, "-");
    Kicks = add(Table, "Kicks");
    DKckTable = add(Kicks, "Dipole kicks");
    QKckTable = add(Kicks, "Quadrupole kicks");
    SkKckTable = add(Kicks, "Skew quadrupole kicks");
    MomKckTable = add(Kicks, "Momentum kicks");
    MisAlignTble = add(Table, "Element misalignments");
    N8 = add(Table, "-");
    Inventory = add(Table, "Inventories...");
    GoToLIne = add(Table, "Go to line...", ShortCut(VK_F3, {}));
    FindCount = add(Table, "Find and count...");
    Graph = MainWndMenu->AddMenu("Graphs");
    Geom2D = add(Graph, "2D Geometry (X,Y);(Z,X);(Y,Z)", ctrl('Y'));
    Geom3D = add(Graph, "3D Geometry");
    TuneDiag = add(Graph, "Blank tune diagrams and resonance pattern");
    Output = MainWndMenu->AddMenu("Output");
    PrintDsply = add(Output, "&Print display...", ctrl('P'));
    N10 = add(Output, "-");
    WriteFile = add(Output, "&Write export file...", ctrl('W'));
    N12 = add(Output, "-");
    CopyClip = add(Output, "&Copy selection to clipboard", ctrl('C'));
    KopyNote = add(Output, "&Kopy selection to notebook", ctrl('K'));
    Help = MainWndMenu->AddMenu("Help");
    Content = add(Help, "Contents", ShortCut(VK_F1, {}));
    Refs = add(Help, "References");
    AboutQUARN = add(Help, "About Latticor");
    SetMenu(MainWndMenu);

    OpenLatDlg = new TOpenDialog(this);
    OpenLatDlg->SetName("OpenLatDlg");

    Quit_QUARN->OnClick = [this](TObject* s) { QuitQN_Click(s); };
    AnalCalc->OnClick = [this](TObject* s) { AnalCalc_Click(s); };
    Content->OnClick = [this](TObject* s) { Contents_Click(s); };
    Refs->OnClick = [this](TObject* s) { Refs_Click(s); };
    AboutQUARN->OnClick = [this](TObject* s) { AboutQUARN_Click(s); };
    LattTable->OnClick = [this](TObject* s) { LattTable_Click(s); };
    MatrixTable->OnClick = [this](TObject* s) { MtrxTable_Click(s); };
    DKckTable->OnClick = [this](TObject* s) { DKckTable_Click(s); };
    QKckTable->OnClick = [this](TObject* s) { QuKckTable_Click(s); };
    SkKckTable->OnClick = [this](TObject* s) { SkKckTable_Click(s); };
    MomKckTable->OnClick = [this](TObject* s) { MomKckTable_Click(s); };
    MisAlignTble->OnClick = [this](TObject* s) { MisAlignTble_Click(s); };
    GeomTable->OnClick = [this](TObject* s) { GeomTable_Click(s); };
    GoToLIne->OnClick = [this](TObject* s) { GoToLine_Click(s); };
    CopyClip->OnClick = [this](TObject* s) { CopyClip_Click(s); };
    KopyNote->OnClick = [this](TObject* s) { KopyNote_Click(s); };
    RelatData->OnClick = [this](TObject* s) { RelatData_Click(s); };
    MagnetAid->OnClick = [this](TObject* s) { MagnetAid_Click(s); };
    RingCalc->OnClick = [this](TObject* s) { RingCalc_Click(s); };
    LineCalc->OnClick = [this](TObject* s) { LineCalc_Click(s); };
    MatrixCalc->OnClick = [this](TObject* s) { MatrixCalc_Click(s); };
    GeomCalc->OnClick = [this](TObject* s) { GeomCalc_Click(s); };
    GeomFit1->OnClick = [this](TObject* s) { GeomFit1_Click(s); };
    GeomFit2->OnClick = [this](TObject* s) { GeomFit2_Click(s); };
    SynPhaseDefn->OnClick = [this](TObject* s) { SynPhDefn_Click(s); };
    ChromForm->OnClick = [this](TObject* s) { ChromForm_Click(s); };
    FringeCorr->OnClick = [this](TObject* s) { FringeCorr_Click(s); };
    NewFile->OnClick = [this](TObject* s) { NewFile_Click(s); };
    OpenFile->OnClick = [this](TObject* s) { OpenFile_Click(s); };
    EditFile->OnClick = [this](TObject* s) { EditFile_Click(s); };
    SaveFile->OnClick = [this](TObject* s) { SaveFile_Click(s); };
    SaveAsFile->OnClick = [this](TObject* s) { SaveAsFile_Click(s); };
    XpurgeMem->OnClick = [this](TObject* s) { Xpurge_Click(s); };
    OpenTranspt->OnClick = [this](TObject* s) { OpenTranspt_Click(s); };
    // The five entries share one handler, so the sender is what tells them apart.
    for (TMenuItem* item : ROF) item->OnClick = [this](TObject* s) { OnClick_RUF(s); };
    SetPartKEM->OnClick = [this](TObject* s) { SetPartKEM_Click(s); };
    RFperf->OnClick = [this](TObject* s) { RFperf_Click(s); };
    RFQperf->OnClick = [this](TObject* s) { RFQperf_Click(s); };
    Inventory->OnClick = [this](TObject* s) { Inventory_Click(s); };
    FindCount->OnClick = [this](TObject* s) { FindCount_Click(s); };
    PrintDsply->OnClick = [this](TObject* s) { PrintDisp_Click(s); };
    OpenMADX->OnClick = [this](TObject* s) { OpenMADX_Click(s); };
    DipKick->OnClick = [this](TObject* s) { DipKick_Click(s); };
    QuadKick->OnClick = [this](TObject* s) { QuadKick_Click(s); };
    SkewQuad->OnClick = [this](TObject* s) { SkQuKick_Click(s); };
    MomKick->OnClick = [this](TObject* s) { MomKick_Click(s); };
    OpenTrace->OnClick = [this](TObject* s) { OpenTrace_Click(s); };
    WriteFile->OnClick = [this](TObject* s) { WriteFile_Click(s); };
    MisAlign->OnClick = [this](TObject* s) { MisAlign_Click(s); };
    // The design aids live above the frame and open through their launchers.
    for (auto [item, launcher] : AidLaunchers(*this))
        item->OnClick = [launcher = launcher](TObject*) { RunLauncher(launcher, Application->MainForm()); };
    EddyCalc->OnClick = [this](TObject*) { RunLauncher("ExecEddyCurrentDlg", this); };

    // The commands of these items belong to the kick, misalignment, exchange, analysis, table, graph, aid and
    // export code.
    for (TMenuItem* item :
         {ChromForm, FringeCorr, DipKick, QuadKick, SkewQuad, MomKick, MisAlign, OpenMADX, OpenTrace, RingCalc,
          LineCalc, MatrixCalc, GeomCalc, GeomFit1, GeomFit2, SynPhaseDefn, MagnetAid,
          RelatData, Geom2D, Geom3D, TuneDiag, WriteFile})
        PendingItems.insert(item);
    // The callback holds a pointer to this window; MainCreate tests that it is set before calling
    // it.
    BeamLimitsCheck = [this](int& result) { CheckBeamLimits(result); };
    // The analysis commands are live when the analysis windows have installed their dialogs.
    const TAnalysisDialogs& dialogs = AnalysisDialogs();
    // A ring run needs its input dialog and its working window; with only one of them the command
    // stays pending. The transfer line follows the same rule.
    if (dialogs.InputRing1 && WorkingWindowRegistered("ring")) PendingItems.erase(RingCalc);
    if (dialogs.InputLine && WorkingWindowRegistered("line")) PendingItems.erase(LineCalc);
    // Taken out without a test, so the matrix command depends only on a lattice being present.
    PendingItems.erase(MatrixCalc);
    if (LauncherRegistered("ExecGeomDlg")) PendingItems.erase(GeomCalc);
    if (LauncherRegistered("ExecGeomFit1Dlg")) PendingItems.erase(GeomFit1);
    if (LauncherRegistered("ExecGeomFit2Dlg")) PendingItems.erase(GeomFit2);
    if (PositionLauncherRegistered("ExecSynPhaseDlg")) PendingItems.erase(SynPhaseDefn);
    if (GraphWindowRegistered("TGeomWnd")) PendingItems.erase(Geom2D);
    // The handler is attached whether or not the window is registered; a pending item is kept
    // disabled, and OpenGraph tests the registration again.
    Geom2D->OnClick = [this](TObject*) { ShowGeometry2DGraph(); };
    if (GraphWindowRegistered("TTuneWindow")) PendingItems.erase(TuneDiag);
    TuneDiag->OnClick = [this](TObject*) { ShowTuneDiagram(); };
    if (GraphWindowRegistered("TGeomWnd3D")) PendingItems.erase(Geom3D);
    Geom3D->OnClick = [this](TObject*) { ShowGeometry3DGraph(); };
    if (dialogs.ChromForm) PendingItems.erase(ChromForm);
    if (dialogs.Fringe) PendingItems.erase(FringeCorr);
    if (LauncherRegistered("ExecLoadMADXDlg")) PendingItems.erase(OpenMADX);
    // The four kick commands depend on one working window, so they become available together.
    if (WorkingWindowRegistered("kick"))
        for (TMenuItem* item : {DipKick, QuadKick, SkewQuad, MomKick}) PendingItems.erase(item);
    if (LauncherRegistered("ExecTrace3DDlg")) PendingItems.erase(OpenTrace);
    if (LauncherRegistered("ExecWriteData_Dlg")) PendingItems.erase(WriteFile);
    if (WorkingWindowRegistered("algn")) PendingItems.erase(MisAlign);
    // The aids that this build holds.
    for (TMenuItem* item : {RelatData, MagnetAid}) PendingItems.erase(item);

    // The base window's creation step runs first. MainCreate ends in UpdateMenus, which paints on
    // the canvas of PaintHeader1, so that header has to exist by then.
    OnCreate = [this](TObject*) {
        QuarnCreate();
        MainCreate();
    };
}

TMain_Window::~TMain_Window() = default;

namespace {

// Back to the on-axis orbit of a single pass without space charge.
void SwitchOffOrbitsAndSpaceCharge() {
    // MainCreate and LoadLattice both use this, so a returning window and a new file start from
    // the same conditions.
    OffAxisOrbitOn = DistortedOrbitOn = MultiTurn = false;
    IncoherentSpaceChargeOn = SpaceChargeRFCage = SpaceChargeImages = CoherentSpaceChargeOn = false;
    SpChKx = SpChKz = 0;
    OffAxisCount = 0;
}

}  // namespace

// At most one of three branches runs: back from a ring or line analysis, back from the editor with
// a checked lattice, or the first start of the program. Coming back from the editor with an
// unchecked lattice matches neither of the first two, so its flags are not cleared here.
void TMain_Window::MainCreate() {
    KeepPointerIn(Main_Window);
    SetFileName("Empty");
    const std::string_view prev = PrevWorkingWindow.view();
    if (prev == "ring" || prev == "line") {
        DeleteTempFiles(true, true, true, true, true, true, false);
        // Together with the next line this clears flag 2 and flags 4 to 39. Flags 1 and 3 are left
        // to the steps below; UpdateMenus reads them for the matrix and geometry items.
        for (int k = 4; k <= 39; ++k) StatusFlags[k] = false;
        StatusFlags[2] = false;
        // Matrices built on an off-axis or distorted orbit take that orbit's offsets; the lattice kept here is
        // the central one of the next analysis, whose matrices are built without them.
        if (OffAxisOrbitOn || DistortedOrbitOn) StatusFlags[MatricesValid] = false;
        // Worked out afresh after the clearing loop: false when FreeEddySet gives 1, true for any
        // other value.
        StatusFlags[EddyDataPresent] = FreeEddySet() != 1;
        InvalidateResults(3);
        LatticeCompressed = false;
    } else if (prev == "edit" && LatticeChecked) {
        bool fieldDefined = false;
        // Stops at the first element that is not defined in normalised form. One such element is
        // enough to ask for the beam ion; a lattice with none, or with no elements, skips the
        // question.
        for (int i = 1; i <= UnitCount && !fieldDefined; ++i) fieldDefined = !NormalisedDef[i];
        if (fieldDefined) {
            int result = 0;
            ConfirmBeamIon(this, result);
            // A refusal leaves the beam unconfirmed; the beam-limit check runs only on a confirmation.
            BeamIonConfirmed = false;
            // Without an installed check the beam stays unconfirmed, even if the user accepted it.
            if (result != mrCancel && BeamLimitsCheck) {
                // Only the value 2 counts as a refusal, so a check that leaves the 0 untouched
                // confirms the beam.
                int limits = 0;
                BeamLimitsCheck(limits);
                BeamIonConfirmed = limits != 2;
            }
        }
        // An edited lattice makes the earlier results stale, so this loop starts at 1 and spares
        // no flag up to 39, unlike the return from an analysis.
        for (int k = 1; k <= 39; ++k) StatusFlags[k] = false;
        InvalidateResults(1);
        StatusFlags[EddyDataPresent] = FreeEddySet() != 1;
    } else if (StartingUp) {
        // Cleared before the file is opened, so the command line is acted on once and not each
        // time the main window is created.
        StartingUp = false;
        OpenCommandLineFile();
    }
    // This must come after the branches: the ring and line case reads OffAxisOrbitOn and
    // DistortedOrbitOn to decide whether the matrices are still valid, and clearing them sooner
    // would keep matrices built on a displaced orbit.
    SwitchOffOrbitsAndSpaceCharge();
    UpdateMenus();
}

void TMain_Window::OpenCommandLineFile() {
    if (Application->ParamCount() < 1) return;
    const std::string param = Application->ParamStr(1);
    // Compares the last three characters without regard to case: "ring.lat" gives "LAT". A shorter
    // argument is taken whole, which keeps the start position of substr from going below zero.
    const std::string ext = UpperCase(param.size() >= 3 ? param.substr(param.size() - 3) : param);
    if (ext != "LAT") {
        const int answer = MessageBox("Command-line argument= " + param + "  Does not have expected extension \"LAT\".",
                                      "CONTINUE?", MB_YESNO | MB_ICONQUESTION);
        // Any answer but Yes leaves the program without a lattice from the command line; Yes lets
        // the reader judge the content.
        if (answer != IDYES) return;
    }
    int result = 0;
    LoadLattice(result, param);
    if (result != 1) {
        // A file that could not be loaded is dropped from the recent list. "Empty" adds no entry,
        // so the call that follows merely brings the menu captions up to date.
        const int k = RecentFiles.IndexOf(param);
        if (k >= 0) RecentFiles.Delete(k);
        SetFileName("Empty");
        return;
    }
    SetFileName(param);
    StampRun();
    // Shown as a lattice opened from the menu is, from its first row: the sheet, its scroll bars and buttons
    // take the table's rows.
    TopRow = 0;
    ShowLatticeTable();
}

namespace {

// Settings' defaults for the entry values and the beam that a lattice file leaves at zero.
void ApplyEntryDefaults() {
    // A zero in the file counts as "not given", and each value is filled in independently. Index 1
    // is the entry of the lattice.
    const TSettings& s = Settings;
    if (BetaX[1] == 0) BetaX[1] = s.EntryBetaX;
    if (BetaZ[1] == 0) BetaZ[1] = s.EntryBetaZ;
    if (BetaLong[1] == 0) BetaLong[1] = s.EntryBetaLong;
    if (KinEnergy[1] == 0) KinEnergy[1] = s.DefKinEnergy;
    if (EmittanceX[1] == 0) EmittanceX[1] = s.EntryEmittanceX;
    if (SigmasX == 0) SigmasX = s.EntrySigmasX;
    if (EmittanceZ[1] == 0) EmittanceZ[1] = s.EntryEmittanceZ;
    if (SigmasZ == 0) SigmasZ = s.EntrySigmasZ;
    if (EmittanceLong[1] == 0) EmittanceLong[1] = s.EntryEmittanceLong;
    if (SigmasLong == 0) SigmasLong = s.EntrySigmasLong;
    if (SpChFormFactor == 0) SpChFormFactor = s.DefFormFactor;
    // The particle is replaced as a whole. If the mass or charge is zero, or the index lies
    // outside 1 to 102, all five values come from the settings, so that mass, charge, neutron
    // count, name and index describe the same particle.
    if (RestMass == 0 || ChargeState == 0 || ParticleIndex < 1 || ParticleIndex > 102) {
        RestMass = s.DefRestMass;
        ChargeState = s.DefChargeState;
        NeutronCount = s.DefNeutronCount;
        IonName = s.DefIonName;
        ParticleIndex = s.DefParticleIndex;
    }
}

}  // namespace

// Sets result to 1 when the file has been taken and to 2 when it was refused or the user declined;
// callers need no other test. The file is read straight into the global lattice, which is why the
// old one is held meanwhile.
void TMain_Window::LoadLattice(int& result, const std::string& fileName) {
    // The lattice in memory is given up only for a file that has been taken: a refused one leaves it as it was.
    TLatticeHold held;
    int status = 0, stopLine = 0;
    // The file's entry values, defaults where it has none; a beam whose kinematics are undefined, or an emittance
    // below 0 or above the largest the dialogs take, refuses the file.
    std::string refusal;
    int refusedLine = 0;  // where the file gives the value refused
    // Handed to the reader, which gets 0 for an acceptable beam or StatusEntryRefused. The reason
    // and its line are kept in the variables captured by reference, because the status alone
    // cannot carry them to the message below.
    const auto accept = [&refusal, &refusedLine] {
        ApplyEntryDefaults();
        // The defaults come first, so the values judged are the ones that would be used, including
        // those from the settings.
        refusal = KinematicsRefusal(KinEnergy[1], true);
        if (!refusal.empty()) refusedLine = EntryValueLine(TEntryValue::KinEnergy);
        const std::pair<double, TEntryValue> emittances[] = {{EmittanceX[1], TEntryValue::EmittanceX},
                                                             {EmittanceZ[1], TEntryValue::EmittanceZ},
                                                             {EmittanceLong[1], TEntryValue::EmittanceLong}};
        // The first refusal wins: once the text is set, the remaining emittances are skipped and
        // the line number stays with the value the message names.
        for (const auto& [e, value] : emittances)
            if (refusal.empty()) {
                refusal = EmittanceRefusal(e);
                if (!refusal.empty()) refusedLine = EntryValueLine(value);
            }
        return refusal.empty() ? 0 : StatusEntryRefused;
    };
    // The first reading passes false, and a file of a newer format comes back with its own status.
    // If the user agrees, the second reading passes true and goes through the same acceptance
    // test.
    ReadLatticeFile(fileName, status, false, stopLine, accept);
    if (status == StatusNewerFormatFile) {
        const int answer = MessageBox("WARNING - File was made by a more recent version  and may not execute correctly.",
                                      "CONTINUE?", MB_OKCANCEL | MB_ICONQUESTION);
        if (answer != IDOK) {
            // No further message is needed here, as the user has just declined the file.
            held.Restore();
            result = 2;
            return;
        }
        ReadLatticeFile(fileName, status, true, stopLine, accept);
    }
    if (status == StatusShortLength) refusal = ShortUnitLengthText;
    if (status == StatusLongLength) refusal = LongUnitLengthText;
    if (status != 0) {
        // Restored before the message and the refresh, so the sheet is drawn again from the old
        // lattice and not from a half-read one.
        held.Restore();
        // A file cut short or not a lattice file: the message says which file and where reading stopped.
        MessageBox(status == StatusEntryRefused || status == StatusShortLength || status == StatusLongLength
                       ? FileRefusalText(refusal, fileName, status == StatusEntryRefused ? refusedLine : 0)
                       : FileErrorTextAt(status, fileName, stopLine),
                   "ABORTING", MB_OK);
        RefreshDisplay(false);
        result = 2;
        return;
    }
    // From here on the new lattice is kept: none of the steps below turns back, so a test that
    // could refuse the file belongs above this line.
    held.Release();
    StoreSurveyEntry();
    // Derives the entry momentum from the kinetic energy just accepted. It stands before the
    // energy profile, which follows the beam from its entry values.
    ParticleKinematics(KinEnergy[1], Momentum[1], true);
    ScanLatticeContents();
    // A lattice saved before its check comes as one the editor hands back: its beam ion is to be confirmed
    // again once it has passed the check, and no energy profile runs through it before.
    if (!LatticeChecked) BeamIonConfirmed = false;
    if (BeamIonConfirmed) ProfileBeamEnergy();
    // A charge state of zero would count as positive, but ApplyEntryDefaults has already replaced
    // it.
    ChargeSign = ChargeState < 0 ? -1 : 1;
    Settings.LatticePath = fileName;
    LatticeName = LatticeNameOfFile(fileName);
    // The slot after the last element holds the path length from 1 to UnitCount + 1, so the array
    // needs one entry more than there are elements. With 10 elements it is entry 11.
    if (LatticeChecked) UnitLength[UnitCount + 1] = PathLengthBetween(1, UnitCount + 1);
    SetDisplayCode("O");
    SwitchOffOrbitsAndSpaceCharge();
    // Set before UpdateMenus, which would otherwise leave saving, the kicks and the tables
    // disabled for the new file.
    StatusFlags[LatticePresent] = true;
    InvalidateResults(1);
    UpdateMenus();
    LayoutCycle->SetCaption(ReleasedCaption(LayoutCycle));
    const int mode = DefinitionModeSummary();
    // Modes 0, 1 and 3 show the normalised values; every other mode, such as 2, shows the rest.
    ShowNormalised = mode == 0 || mode == 1 || mode == 3;
    NormToggle->SetCaption(ReleasedCaption(NormToggle));
    // No valid row, so the next ChooseTable cannot keep the scroll position of the former lattice.
    TopRow = -1;
    Elements->SetCaption(ReleasedCaption(Elements));
    ArrangeColumns(0, 0, 0);
    // The notebook window may not exist; when it does, its text has to follow the lines that came
    // with the file.
    if (NotebookWnd) NotebookWnd->SyncFromLines();
    NoteLatticeFiled();
    result = 1;
}

// The name "Empty" stands for no file and never enters the recent list; the call then serves only
// to refresh the menu.
void TMain_Window::SetFileName(const std::string& name) {
    if (name != "Empty") {
        // Found before the insertion, which moves every entry down by one, hence the deletion at
        // last + 1. With A, B, C and the name B, last is 1; inserting gives B, A, B, C, and
        // deleting index 2 leaves B, A, C. If the name is new, last stays -1 and nothing is
        // deleted but the surplus over seven.
        int last = -1;
        for (int k = 0; k < RecentFiles.Count(); ++k)
            if (RecentFiles[k] == name) last = k;
        RecentFiles.Insert(0, name);
        if (last >= 0) RecentFiles.Delete(last + 1);
        while (RecentFiles.Count() > 7) RecentFiles.Delete(RecentFiles.Count() - 1);
    }
    // The list itself is kept up to date under any working window; the captions are touched only
    // while the main one is active.
    if (WorkingWindow.view() != "main") return;
    for (int k = 0; k < 5; ++k) {
        const bool shown = k < RecentFiles.Count();
        // The list holds up to seven names but the menu has five places, so the last two wait
        // until entries above them are removed.
        ROF[k]->SetVisible(shown);
        if (shown) ROF[k]->SetCaption(RecentFiles[k]);
    }
}

// Must be called after each change to the lattice flags it reads, since nothing else here enables
// or disables the items.
void TMain_Window::UpdateMenus() {
    const bool present = StatusFlags[LatticePresent];
    // A pending item stays disabled whatever the lattice allows, so the conditions below need not
    // repeat the registration tests.
    auto set = [this](TMenuItem* item, bool enabled) { item->SetEnabled(enabled && !PendingItems.count(item)); };
    for (TMenuItem* item : {SaveFile, SaveAsFile, DipKick, QuadKick, SkewQuad, MomKick, MisAlign, RingCalc, LineCalc,
                            MatrixCalc, GeomCalc, GeomFit1, GeomFit2, LattTable, DKckTable, QKckTable, SkKckTable,
                            MomKckTable, MisAlignTble, Inventory, GoToLIne, FindCount, PrintDsply, CopyClip, KopyNote})
        set(item, present);
    // These need a lattice that has passed its check, not merely one that is loaded.
    for (TMenuItem* item : {RFperf, RFQperf, SynPhaseDefn, SetPartKEM, MagnetAid, EddyCalc, WriteFile})
        set(item, present && LatticeChecked);
    set(MatrixTable, StatusFlags[1] || StatusFlags[2] || StatusFlags[3]);
    // All three depend on flag 3, so the geometry table and its plots become available together.
    for (TMenuItem* item : {GeomTable, Geom2D, Geom3D}) set(item, StatusFlags[3]);
    // New and Edit hand the lattice to the edit window, which they need.
    for (TMenuItem* item : {NewFile, EditFile}) set(item, WorkingWindowRegistered("edit"));
    for (TMenuItem* item : {OpenFile, XpurgeMem, OpenMADX, OpenTrace, OpenTranspt, ChromForm,
                            FringeCorr, RelatData, TuneDiag, ROF[0], ROF[1],
                            ROF[2], ROF[3], ROF[4], Quit_QUARN, AnalCalc, Content, Refs, AboutQUARN})
        set(item, true);
    // An aid whose dialog is not registered has nothing to open.
    for (auto [item, launcher] : AidLaunchers(*this)) set(item, LauncherRegistered(launcher));
    // Only ever switches the item off, so the demand above for a checked lattice stands when the
    // dialog is registered. Setting it to true here would override that.
    if (!LauncherRegistered("ExecEddyCurrentDlg")) set(EddyCalc, false);
    PaintStatus(PaintHeader1->Canvas());
}

void TMain_Window::QuitQN_Click(TObject*) { LeaveForQuit(); }

void TMain_Window::WndProc(TMessage& msg) {
    // Closing by window message and the Quit command both end in LeaveForQuit, so leaving takes
    // the same steps either way.
    WorkingWndProc(msg, [this] { LeaveForQuit(); });
}

void TMain_Window::AnalCalc_Click(TObject*) { ShowMessage("Not included in this version. Please download Version 3.5"); }

void TMain_Window::Contents_Click(TObject*) { ShowHelpContents(); }
void TMain_Window::Refs_Click(TObject*) { ShowReferences(); }
void TMain_Window::AboutQUARN_Click(TObject*) { ExecAboutQN(); }
// Shown without the readiness check used for the lattice tables; the enabled state from
// UpdateMenus is what guards this command and the geometry table.
void TMain_Window::MtrxTable_Click(TObject*) { ShowMatrixTable(); }

// A lattice table is shown only for a lattice that is checked and not compressed.
void TMain_Window::ShowCheckedLatticeTable(void (TQuarn_Window::*show)()) {
    // Starts at 2, so the table appears only if CheckLatticeReady explicitly answers 1.
    int ready = 2;
    CheckLatticeReady(ready);
    // Calls the chosen method through a member pointer, which lets the six handlers below share
    // one test: the dipole item passes ShowDipoleKickTable, which chooses table 6.
    if (ready == 1) (this->*show)();
}
void TMain_Window::LattTable_Click(TObject*) { ShowCheckedLatticeTable(&TQuarn_Window::ShowLatticeTable); }
void TMain_Window::DKckTable_Click(TObject*) { ShowCheckedLatticeTable(&TQuarn_Window::ShowDipoleKickTable); }
void TMain_Window::QuKckTable_Click(TObject*) { ShowCheckedLatticeTable(&TQuarn_Window::ShowQuadKickTable); }
void TMain_Window::SkKckTable_Click(TObject*) { ShowCheckedLatticeTable(&TQuarn_Window::ShowSkewKickTable); }
void TMain_Window::MomKckTable_Click(TObject*) { ShowCheckedLatticeTable(&TQuarn_Window::ShowMomentumKickTable); }
void TMain_Window::MisAlignTble_Click(TObject*) { ShowCheckedLatticeTable(&TQuarn_Window::ShowMisalignmentTable); }
void TMain_Window::GeomTable_Click(TObject*) { ShowGeometryTable(); }
void TMain_Window::GoToLine_Click(TObject*) { ScrollToLine(0, 0); }
void TMain_Window::CopyClip_Click(TObject*) { CopySelectionToClipboard(); }
void TMain_Window::KopyNote_Click(TObject*) { CopySelectionToNotebook(); }

}  // namespace latticor
