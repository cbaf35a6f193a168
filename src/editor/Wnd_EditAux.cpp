// The edit window's auxiliary-data launchers.
#include "core/AuxSets.h"
#include "core/GroupCodes.h"
#include "editor/Aux_Cavi.h"
#include "editor/Aux_EBen.h"
#include "editor/Aux_Heli.h"
#include "editor/Aux_Matr.h"
#include "editor/Aux_Scat.h"
#include "editor/Aux_Wigg.h"
#include "editor/Aux__RFQ.h"
#include "editor/AuxUnitDlg.h"
#include "editor/SliceGroups.h"
#include "editor/Wnd_Edit.h"
#include "platform/MessageBox.h"

namespace latticor {

namespace {

// False after the "STOP" message when freeSet finds no free set.
bool HasFreeSet(int (*freeSet)(), const char* full, const char* second = nullptr) {
    // The finders answer with a set number from 1 upwards, so anything below 1 means that the
    // table is full.
    if (freeSet() >= 1) return true;
    ShowFullTable(full, second ? second : "", MB_ICONERROR);
    return false;
}

}  // namespace

// Called at the end of the constructor's menu set-up, after the items have been disabled there.
void TEdit_Window::ConnectAuxDataItems() {
    auto on = [this](TMenuItem* item, void (TEdit_Window::*handler)(TObject*)) {
        item->OnClick = [this, handler](TObject* s) { (this->*handler)(s); };
        item->SetEnabled(true);
    };
    on(Absorbers, &TEdit_Window::Scatterers_Click);
    on(Matrices, &TEdit_Window::Matrices_Click);
    on(RFCavity, &TEdit_Window::RFCavity_Click);
    on(RFQCell, &TEdit_Window::RFQCell_Click);
    on(HelicalDip, &TEdit_Window::HelicalB_Click);
    on(ElecBend, &TEdit_Window::ElecBend_Click);
    on(Helical, &TEdit_Window::HelicalQ_Click);
    on(Wiggler, &TEdit_Window::Wiggler_Click);
}

// The steps after the dialog run whatever result it gives. The groups are checked while all sets
// are still there, then the default-only sets are purged, and the element groups are marked last,
// so that the display shows the final state.
void TEdit_Window::Scatterers_Click(TObject*) {
    if (!HasFreeSet(FreeScatterSet, "Auxiliary scatterer memory is full. Max. number of data sets =")) return;
    int result = 0, status = 0;
    ExecAuxScatDlg(this, result);
    CheckScatterGroups(status);
    PurgeScatterSets();
    MarkElementGroups();
    RefreshDisplay(true);
}

// Has no group check and no marking step: after the dialog only the unused matrix sets are purged
// and the sheet is redrawn.
void TEdit_Window::Matrices_Click(TObject*) {
    if (!HasFreeSet(FreeMatrixSet, "Auxiliary matrix memory is full. Max. number of data sets =")) return;
    int result = 0;
    ExecAuxMatrDlg(this, result);
    PurgeMatrixSets();
    RefreshDisplay(true);
}

// Follows the same order as the scatterers. The second text of the full-table message tells the
// user what happens to cavities beyond the table.
void TEdit_Window::RFCavity_Click(TObject*) {
    if (!HasFreeSet(FreeCavitySet, "Auxiliary RF cavity memory is full. Max. number of data sets =",
                    "Additional cavities will be given default data."))
        return;
    int result = 0, status = 0;
    ExecAuxCavDlg(this, result);
    CheckCavityGroups(status);
    PurgeCavitySets();
    MarkElementGroups();
    RefreshDisplay(true);
}

void TEdit_Window::RFQCell_Click(TObject*) {
    // Taken before the dialog, which can change the slice number; CheckRFQGroups needs the old
    // value to compare with. This launcher asks for no free set and purges nothing.
    const int previous = AuxRFQData.Slices;
    int result = 0, status = 0;
    ExecAuxRFQDlg(this, result);
    CheckRFQGroups(status, previous);
    // Status 3 ends the command at once, without marking the groups or redrawing the sheet.
    if (status == 3) return;
    MarkElementGroups();
    RefreshDisplay(true);
}

// Checks the groups before the purge, like the scatterers, but does not mark the element groups
// afterwards.
void TEdit_Window::HelicalB_Click(TObject*) {
    if (!HasFreeSet(FreeHelDipoleSet,
                    "Auxiliary memory for helical magnetic dipoles is full. Max. number of data sets =",
                    "Additional units will be given default parameters."))
        return;
    int result = 0, status = 0;
    ExecHelicalBDlg(this, result);
    CheckHelDipoleGroups(status);
    PurgeHelDipoleSets();
    RefreshDisplay(true);
}

// Electrostatic bends need no group check, so the purge follows the dialog directly.
void TEdit_Window::ElecBend_Click(TObject*) {
    if (!HasFreeSet(FreeEBendSet, "Auxiliary memory for torroidal electrodes is full. Max. number of data sets =",
                    "Additional bends will be given default cyclindrical electrodes."))
        return;
    int result = 0;
    ExecElecBendDlg(this, result);
    PurgeEBendSets();
    RefreshDisplay(true);
}

// Runs the same steps as the helical dipoles, on the quadrupole table.
void TEdit_Window::HelicalQ_Click(TObject*) {
    if (!HasFreeSet(FreeHelQuadSet, "Auxiliary memory for helical quadrupoles is full. Max. number of data sets =",
                    "Additional units will be given default parameters."))
        return;
    int result = 0, status = 0;
    ExecHelicalQDlg(this, result);
    CheckHelQuadGroups(status);
    PurgeHelQuadSets();
    RefreshDisplay(true);
}

// Unlike the two helical launchers, this one also marks the element groups before the redraw.
void TEdit_Window::Wiggler_Click(TObject*) {
    if (!HasFreeSet(FreeWigglerSet, "Auxiliary memory for wiggler/undulators is full. Max. number of data sets =",
                    "Additional units will be given default parameters."))
        return;
    int result = 0, status = 0;
    ExecWigglerBDlg(this, result);
    CheckWigglerGroups(status);
    PurgeWigglerSets();
    MarkElementGroups();
    RefreshDisplay(true);
}

}  // namespace latticor
