// The main window's import of a MAD-X or TRACE-3D lattice: the reading dialog (a launcher of the exchange
// dialogs) decodes the file into an empty lattice table, and the result is made current, or the lattice in memory
// comes back when nothing was decoded; and the export of the data in memory.
#include <string_view>

#include "core/BeamState.h"
#include "core/FiledLattice.h"
#include "core/Globals.h"
#include "core/HeldErrors.h"
#include "datasheet/SheetGeometry.h"
#include "core/Reset.h"
#include "core/ShellServices.h"
#include "core/WindowRegistry.h"
#include "frame/Wnd_Main.h"
#include "platform/MessageBox.h"

namespace latticor {

namespace {

constexpr std::string_view MadxImportInformation =
    "MADX files may not be fully decoded. Please check for:\r\n"
    "Expressions that could not be evaluated (999), Incorrect signs and Unsupported Elements.\r\n"
    "Variables that the file never defines are taken as 0, as MAD-X takes them;\r\n"
    "the messages name them first, with every element that holds one.\r\n"
    "If there is more than one LINE or SEQUENCE the user will have to construct the final lattice.\r\n"
    "IN ALL CASES, click \"Edit\" in the \"File Menu\" to go the Edit Window \r\n"
    "for checking and editing the decoded lattice.";

constexpr std::string_view Trace3DImportInformation =
    "Trace3D files may not always be fully decoded. Please check for:\r\n"
    "Incorrect signs, Unsupported Elements and Partially-defined RFQ cells.\r\n"
    "An element's value that is no number is taken as 0,\r\n"
    "a beam value that is no number is not used (the list names both),\r\n"
    "and an element's value that the file leaves out is 0.\r\n"
    "IN ALL CASES, click \"Edit\" in the \"File Menu\" to go the Edit Window \r\n"
    "for checking and editing the decoded lattice.";

}  // namespace

void TMain_Window::OpenMADX_Click(TObject*) { ImportLattice(MadxImportInformation, "ExecLoadMADXDlg"); }

void TMain_Window::OpenTrace_Click(TObject*) { ImportLattice(Trace3DImportInformation, "ExecTrace3DDlg"); }

void TMain_Window::WriteFile_Click(TObject*) {
    if (RunLauncher("ExecWriteData_Dlg", this) == 1) SetDisplayCode("WF");
}

void TMain_Window::ImportLattice(std::string_view information, const char* launcher) {
    if (!AskSaveFirst('O')) return;
    MessageBox(information, "IMPORTANT  INFORMATION", MB_OK | MB_ICONINFORMATION);
    // The decoding fills an empty lattice; the one in memory is given up only for a lattice decoded. The beam in
    // memory stays for the reading, which keeps it where the file gives none.
    const TBeamState beam = TBeamState::Keep();
    TLatticeHold held;
    beam.Restore();
    const int result = RunLauncher(launcher, this);
    const int beamItems = LauncherSecondResult();
    if (result == 2 || result < 0 || UnitCount == 0) {
        // Cancelled, or nothing decoded, or a lattice too large for the table was refused: nothing of the file
        // stays behind, and the lattice in memory is as it was.
        held.Restore();
        UpdateMenus();
        RefreshDisplay(false);
        return;
    }
    held.Release();
    // No lattice file holds the lattice decoded: nothing of it is saved yet. The kicks and misalignments it
    // brought are those of the file read.
    ForgetLatticeFiled();
    for (const TErrorMemory m : {TErrorMemory::Kicks, TErrorMemory::MomentumKicks, TErrorMemory::Misalignments})
        NoteErrorMemoryFiled(m);
    SetDisplayCode("O");
    StampRun();
    LatticeChecked = false;
    LatticeCompressed = false;
    if (beamItems == 2) BeamIonConfirmed = true;
    StatusFlags[LatticePresent] = true;
    // What the lattice holds and, for the beam the file gives whole, its energy profile, as the opening of a
    // lattice file leaves them: the table shows the RF voltages (RF on where the lattice has RF), the cavities'
    // frequencies in either form and the energy at every unit.
    ScanLatticeContents();
    if (BeamIonConfirmed) ProfileBeamEnergy();
    InvalidateResults(1);
    // A MAD-X file's placements may bring misalignments: their table is there to be shown.
    for (int i = 1; i <= UnitCount && !StatusFlags[MisalignmentsSet]; ++i)
        StatusFlags[MisalignmentsSet] = MisalignX[i] != 0 || MisalignZ[i] != 0 || MisalignXAngle[i] != 0 ||
                                        MisalignZAngle[i] != 0 || MisalignTilt[i] != 0;
    UpdateMenus();
    HomeSheetCursor(2);
    Elements->SetCaption(ReleasedCaption(Elements));
    ShowLatticeTable();
}

}  // namespace latticor
