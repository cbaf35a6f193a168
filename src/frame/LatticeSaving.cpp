// Saving the lattice from any working window, the purge, and the questions asked before unsaved changes are
// lost (new, open, purge, quit and the close box): the lattice and notebook's, and the one before the kicks and
// misalignments that no file holds go with them.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/FileNames.h"
#include "core/FiledLattice.h"
#include "core/Globals.h"
#include "core/HeldErrors.h"
#include "core/LatticeFile.h"
#include "core/Reset.h"
#include "core/ShellServices.h"
#include "core/Startup.h"
#include "frame/Notebook.h"
#include "frame/Wnd_Qarn.h"
#include "platform/MessageBox.h"

namespace latticor {

namespace {

// The save dialog's filters in their order, with the format and value mode each one writes.
struct TSaveFilter {
    const char* Text;
    const char* Patterns;
    double Format;
    int ValueMode;  // 0 as stored, 1 all normalised, 2 all field values
};
constexpr TSaveFilter SaveFilters[] = {
    {"Version 4.0  standard lattice file (*.lat)", "*.lat;*.LAT", 4.0, 0},
    {"Version 4.0 with normalised values only (*.lat)", "*.lat;*.LAT", 4.0, 1},
    {"Version 4.0  with field values only (*.lat)", "*.lat;*.LAT", 4.0, 2},
    {"Version 3.5 lattice file (*.lat)", "*.lat;*.LAT", 3.5, 0},
    {"All files (*.*)", "*.*", 4.0, 0},
};

// "4.0", "4.1".
std::string FormatName(double format) {
    const long tenths = std::lround(format * 10);
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

// The question before a save in format that leaves out what left names; written is the version that keeps it all.
std::string OmissionQuestion(double format, bool omitAuxSets, const std::vector<std::string>& left,
                             const std::string& written) {
    const bool v35 = format == 3.5;
    std::string text = v35 ? "A version 3.5 lattice file has no place for what follows, which this lattice holds:"
                           : "This file leaves out what follows, which this lattice holds:";
    for (const std::string& l : left) text += "\r\n- " + l;
    // The sets are left out of a file of any version.
    const bool setsLeftOut = omitAuxSets && !SaveOmissions(4.0, true, 0).empty();
    if (setsLeftOut)
        text += "\r\nWhile eddy currents are on or an off-axis orbit is in force, Save As writes none of the "
                "auxiliary data sets.";
    text += "\r\nOpened again, the lattice lacks it, and its optics may differ.";
    if (v35 && !setsLeftOut) text += " A version " + written + " file keeps it all.";
    text += "\r\nUntil a file keeps it all, quitting or opening another file asks whether to save the lattice.";
    text += v35 ? "\r\nSave as version 3.5 all the same?" : "\r\nSave all the same?";
    return text;
}

void HideNotebook() {
    if (NotebookWnd && NotebookWnd->Visible()) NotebookWnd->Hide();
}

}  // namespace

void TQuarn_Window::SaveLattice() {
    const std::string& name = Settings.LatticePath;
    if (name.size() >= 5 && name[name.size() - 5] == '*') {
        int status = 0;
        std::string fileName;
        SaveLatticeAs(status, fileName);
        return;
    }
    SaveFormat = 4.0;
    int status = 0;
    WriteLatticeFile(name, status, false, 0);
    if (status != 0) {
        ShowFileError("ABORTING", status, name);
        return;
    }
    SetDisplayCode("S");
    NoteLatticeFiled();
}

void TQuarn_Window::SaveLatticeAs(int& status, std::string& fileName) {
    status = -1;
    TSaveDialog& d = *SaveAsLatDlg;
    d.Title = "Save Lattice File As";
    d.DefaultExt = "lat";
    // The filters name the format that the file is written in: 4.1 for a lattice whose blocks need it.
    const std::string written = FormatName(WrittenFormat(4.0));
    d.Filter.clear();
    for (const TSaveFilter& f : SaveFilters) {
        if (!d.Filter.empty()) d.Filter += "|";
        std::string text = f.Text;
        if (f.Format == 4.0 && text.starts_with("Version 4.0")) text.replace(text.find("4.0"), 3, written);
        d.Filter += text + "|" + f.Patterns;
    }
    // The dialog starts in the user's lattice folder, proposing the lattice's file name there.
    d.InitialDir = LatticeFolder;
    d.FileName = (std::filesystem::path(LatticeFolder) / std::filesystem::path(Settings.LatticePath).filename()).string();
    if (!d.Execute()) return;
    const bool omitEddy = EddyCurrentsActive || OffAxisOrbitOn;
    const int index = d.FilterIndex >= 1 && d.FilterIndex <= 5 ? d.FilterIndex : 1;
    const TSaveFilter& filter = SaveFilters[index - 1];
    if (filter.ValueMode != 0 && !BeamIonConfirmed) {
        ShowMessage("Cannot save this format until beam ion is selected!");
        return;
    }
    // A file that holds less than the lattice (version 3.5, the auxiliary sets left out while eddy currents are on
    // or an off-axis orbit is in force, one kind of value for every unit) is written only once the user has read
    // what it leaves out and agreed.
    const std::vector<std::string> left = SaveOmissions(filter.Format, omitEddy, filter.ValueMode);
    const bool leavesOut = !left.empty();
    if (leavesOut && MessageBox(OmissionQuestion(filter.Format, omitEddy, left, written), "WARNING",
                                MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
        return;
    SaveFormat = filter.Format;
    // The lattice takes the file's name, and the file says so in its header; a failed save keeps the old one.
    const auto oldName = LatticeName;
    LatticeName = LatticeNameOfFile(d.FileName);
    int writeStatus = 0;
    try {
        WriteLatticeFile(d.FileName, writeStatus, omitEddy, filter.ValueMode);
    } catch (...) {
        SaveFormat = 4.0;
        LatticeName = oldName;
        throw;
    }
    SaveFormat = 4.0;
    if (writeStatus != 0) {
        LatticeName = oldName;
        ShowFileError("ABORTING", writeStatus, d.FileName);
        status = writeStatus;
        return;
    }
    status = 0;
    fileName = d.FileName;
    Settings.LatticePath = fileName;
    NoteLatticeFolder(fileName);
    SetDisplayCode("S");
    // The lattice in memory is the one the user filed: a later change of it, and nothing else, brings the save
    // question back; a file that left part of it out holds it only in part, and the question stays.
    if (leavesOut)
        NoteLatticeFiledInPart();
    else
        NoteLatticeFiled();
    PaintHeader2->Repaint();
}

bool TQuarn_Window::MayLoseHeldErrors(std::string_view lead) { return MayDeleteUnfiledErrors(lead); }

bool TQuarn_Window::AskSaveFirst(char kind) {
    HideNotebook();
    // The kicks and misalignments go with the lattice, and no lattice file holds them.
    if (!MayLoseHeldErrors(kind == 'N'   ? "Beginning a new lattice"
                           : kind == 'O' ? "Opening another lattice"
                                         : "Purging the memory"))
        return false;
    // A lattice of no unit (a fresh one from New, a purged memory) has nothing a save would keep.
    if (StatusFlags[LatticePresent] && !NothingUnsaved(DisplayCode.view())) {
        const char* question = kind == 'N'   ? "Before creating a new file, would you like to save this lattice and Notebook?"
                               : kind == 'O' ? "Before opening a new file, would you like to save this lattice and Notebook?"
                                             : "Before purging the memory, would you like to save this lattice and Notebook?";
        const int answer = MessageBox(question, "SAVE FIRST?", MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL) return false;
        if (answer == IDYES) {
            int status = 0;
            std::string fileName;
            SaveLatticeAs(status, fileName);
            if (status != 0) {
                const char* anyway = kind == 'N' ? "Create new file anyway?"
                                     : kind == 'O' ? "Input new file anyway?"
                                                   : "Purge memory anyway?";
                if (MessageBox(anyway, "LATTICE NOT SAVED", MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES) return false;
            } else {
                SetDisplayCode("S");
            }
        }
    }
    // An open gives the lattice up only once its file has been taken (TLatticeHold).
    if (kind != 'O' && DisplayCode.view() != "X") {
        ResetLatticeData(0, false);
        ForgetLatticeFiled();
        TableId = -1;
        RefreshDisplay(false);
        SetDisplayCode("X");
    }
    return true;
}

void TQuarn_Window::PurgeLattice() {
    if (!AskSaveFirst('X')) return;
    NotebookLines.clear();
    if (NotebookWnd) NotebookWnd->SyncFromLines();
}

bool TQuarn_Window::SavedOrPurgedCode(std::string_view displayCode) { return displayCode == "S" || displayCode == "X"; }

bool TQuarn_Window::NothingUnsaved(std::string_view displayCode) {
    return LatticeFiledKnown() ? LatticeAsFiled() : SavedOrPurgedCode(displayCode);
}

bool TQuarn_Window::LatticeUnsaved() const {
    return StatusFlags[LatticePresent] && !NothingUnsaved(DisplayCode.view());
}

void TQuarn_Window::SaveBeforeClose(int& status) {
    std::string fileName;
    SaveLatticeAs(status, fileName);
}

bool TQuarn_Window::AskSaveBeforeClose() {
    HideNotebook();
    if (!MayLoseHeldErrors("Quitting Latticor")) return false;
    if (!LatticeUnsaved()) return true;
    const int answer = MessageBox("Before closing, would you like to save this lattice and Notebook?", "SAVE FIRST?",
                                  MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDNO) return true;
    if (answer != IDYES) return false;
    int status = 0;
    SaveBeforeClose(status);
    if (status == 0) return true;
    return MessageBox("Lattice was not saved. Quit anyway?", "SAVE NOT COMPLETED", MB_YESNOCANCEL | MB_ICONQUESTION) ==
           IDYES;
}

}  // namespace latticor
