// The import of a lattice file's units at an insertion point of the lattice being edited.
#include "core/LatticeFile.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "core/Accessors.h"
#include "core/AuxSets.h"
#include "core/FaceFringe.h"
#include "core/Globals.h"
#include "core/MagnetSlices.h"
#include "core/LatticeHelpers.h"
#include "core/NumberText.h"
#include "core/OrbitAxis.h"
#include "core/SeriesPropagation.h"
#include "core/TextFileIO.h"
#include "core/LatticeRecords.h"
#include "core/UnitRow.h"
#include "platform/MessageBox.h"

namespace latticor {

void ImportLatticeFile(const std::string& fileName, int& status, int insertionIndex, bool acceptNewer) {
    int stopLine = 0;
    ImportLatticeFile(fileName, status, insertionIndex, acceptNewer, stopLine);
}

void ImportLatticeFile(const std::string& fileName, int& status, int insertionIndex, bool acceptNewer,
                       int& stopLine, std::vector<std::string>* renamed) {
    stopLine = 0;
    if (renamed) renamed->clear();
    const int n0 = CountUnits();
    std::shared_ptr<const FileBytes> bytes;
    status = MapFileBytes(fileName, bytes);
    if (status != 0) return;
    LineReader r(std::move(bytes));
    for (int k = 0; k < 4; ++k) r.Text(255);
    const int code = r.Int();
    int m = r.Int();
    if (r.Status() != 0) {
        status = r.Status();
        stopLine = r.StatusLine();
        return;
    }
    if (m < 0 || m > MaxUnits || insertionIndex < 1 || insertionIndex > n0 + 1) {
        status = StatusOutOfRange;
        return;
    }
    const int layout = LayoutOf(code);
    if (layout == 0) {
        status = IoInvalidNumber;
        return;
    }
    // The file must hold the m records it announces: they are read once into the spare last row, before any
    // warning is shown or any row moves.
    {
        LineReader probe = r;
        const TSavedRow spare(MaxPositions);
        const int read =
            ReadUnitRecords(probe, m, layout, [&probe, layout](int) { ReadUnitRecord(probe, MaxPositions, layout); });
        spare.Put(MaxPositions);
        if (read != 0) {
            status = read;
            if (read == probe.Status()) stopLine = probe.StatusLine();
            return;
        }
    }
    // Only the units are taken, but of a file that is whole: one cut after them, or not a lattice file past them,
    // is refused as the Open refuses it. The whole file is read once and every table put back.
    // The file's units take with them the orbit paths it keeps for them, which that read gives.
    std::vector<std::array<double, 14>> paths(static_cast<std::size_t>(m));
    // And the fringe integrals of their exit faces, none of their own where the read gives none.
    std::vector<std::pair<bool, double>> exits(static_cast<std::size_t>(m), {false, 0.0});
    // And which of them are slices of the magnet before them in the file.
    std::vector<char> slices(static_cast<std::size_t>(m), 0);
    {
        int whole = 0, line = 0;
        constexpr int Read = -1;
        ReadLatticeFile(fileName, whole, true, line, [&paths, &exits, &slices, m] {
            for (int k = 1; k <= m; ++k) {
                std::array<double, 14>& p = paths[static_cast<std::size_t>(k - 1)];
                for (std::size_t v = 0; v < 9; ++v) p[v] = *AxisPathSlots(k)[v];
                for (std::size_t v = 0; v < 5; ++v) p[9 + v] = *AxisAcrossSlots(k)[v];
                exits[static_cast<std::size_t>(k - 1)] = {ExitFringeOwn[k], FringeIntExit[k]};
                slices[static_cast<std::size_t>(k - 1)] = SliceOfPrevious[k];
            }
            return Read;
        });
        if (whole != Read && whole != StatusShortLength && whole != StatusLongLength) {
            status = whole;
            stopLine = line;
            return;
        }
    }
    // The lattice holds at most MaxUnits units: the warnings say when units of either lattice will be lost.
    if (MaxUnits - n0 < m &&
        MessageBox("Insufficent space for both lattices. If import is continued some units will be lost.",
                   "WARNING", MB_OKCANCEL | MB_ICONERROR) != IDOK) {
        status = StatusImportCancelled1;
        return;
    }
    if (MaxUnits - insertionIndex + 1 < m) {
        if (MessageBox("Insufficent space for imported lattice after insertion point. If import is continued some "
                       "units will be lost.",
                       "WARNING", MB_OKCANCEL | MB_ICONERROR) != IDOK) {
            status = StatusImportCancelled2;
            return;
        }
    }
    if (layout == 40 && code >= FirstNewerVersionCode && !acceptNewer) {
        status = StatusNewerFormat;
        return;
    }
    // Units beyond the lattice's capacity are dropped: first those of the file that would not fit after the
    // insertion point, then the moved units at the lattice's end.
    const int taken = std::min(m, MaxUnits - insertionIndex + 1);
    // The move and the read write rows insertionIndex..MaxUnits at most, and none beyond the moved block's end.
    TStateBackup backup;
    backup.KeepRowTables(std::max(n0, insertionIndex) + taken + 1);
    // The moved units take their kicks and misalignments with them; the new rows start without any.
    MoveRowBlock(insertionIndex, std::min(n0, MaxUnits - taken), taken, true);
    for (int j = insertionIndex; j < insertionIndex + taken; ++j) {
        ClearUnitAndInput(j);
        ReadUnitRecord(r, j, layout);
    }
    status = r.Status();
    if (status == 0) status = r.FileChanged();
    if (status != 0) {
        backup.Restore();
        return;
    }
    for (int j = insertionIndex; j < insertionIndex + taken; ++j) {
        ConvertUnit(j, layout);
        const std::array<double, 14>& p = paths[static_cast<std::size_t>(j - insertionIndex)];
        for (std::size_t v = 0; v < 9; ++v) *AxisPathSlots(j)[v] = p[v];
        for (std::size_t v = 0; v < 5; ++v) *AxisAcrossSlots(j)[v] = p[9 + v];
        TieAxisPathToRow(j);
        const auto& [own, exit] = exits[static_cast<std::size_t>(j - insertionIndex)];
        if (own) SetFaceFringeInts(j, FringeInt[j], exit);
        SliceOfPrevious[j] = j > insertionIndex && slices[static_cast<std::size_t>(j - insertionIndex)];
    }
    // The imported units part a magnet they are put inside.
    StartMagnetAt(insertionIndex + taken);
    // An imported unit joins a series of the lattice only where it holds that series' data.
    const std::vector<std::string> lines = SeriesRenameLines(
        SeparateUnequalSeries(insertionIndex, insertionIndex + taken - 1, std::min(n0 + taken, MaxUnits), false));
    if (renamed) *renamed = lines;
}

}  // namespace latticor
