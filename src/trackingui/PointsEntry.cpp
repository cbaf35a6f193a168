// The "Points" touch of the particle windows (see PointsEntry.h).
#include "trackingui/PointsEntry.h"

#include <cstdint>

#include <unistd.h>

#include "core/Globals.h"
#include "core/ParticleFiles.h"
#include "core/ShellServices.h"
#include "core/TextFileIO.h"
#include "optics/ArrayStatistics.h"
#include "platform/Dialogs.h"
#include "platform/FileAccess.h"
#include "platform/MessageBox.h"
#include "trackingui/DlgCoord.h"
#include "trackingui/Dlg_Pnts.h"

namespace latticor {

bool AddPointsThroughDialogs(TComponent* owner, bool normalised, int position, int& stored, int& live) {
    int choice = 0;
    double mapDpP = 999.0;
    ExecPoints_Dlg(owner, choice, mapDpP);
    if (choice == PointsSingle) {
        double x = 0, z = 0, xp = 0, zp = 0, dpp = 0;
        std::uint32_t colour = 0;
        int result = 0;
        ExecSinglePCoord_Dlg(owner, x, z, xp, zp, dpp, colour, result);
        if (result != mrOk) return false;
        if (normalised) DenormaliseCoords(x, xp, z, zp, position, 0);
        const int i = ++stored;
        ++live;
        ParticleX[2 * i - 1] = x, ParticleX[2 * i] = xp, ParticleZ[2 * i - 1] = z, ParticleZ[2 * i] = zp;
        ParticleInfo[i] = TParticleInfo{dpp, static_cast<int>(colour)};
        return true;
    }
    if (choice != PointsMapFile && choice != PointsParticleFile) return false;
    TOpenDialog open(owner);
    const bool map = choice == PointsMapFile;
    open.FileName = map ? Settings.MapPath : Settings.ParticlePath;
    open.InitialDir = Settings.CurrentDir;
    open.Filter = map ? "Particle coordinates (*.map)|*.MAP|All files (*.*)"
                      : "Particle coordinates (*.pnt)|*.PNT|All files (*.*)";
    if (!open.Execute()) return false;
    // A malformed number's status is its position (1 to 33), which shares its values with the system's reasons
    // for a file that cannot be opened (a file its user may not read, too): the file is opened first.
    int fd = -1;
    if (const int e = OpenRegularFile(open.FileName, fd); e != 0) {
        ShowFileError("STOP", e, open.FileName);
        return false;
    }
    ::close(fd);
    int status = 0, stopLine = 0;
    if (map) ReadMapFile(open.FileName, stored, live, mapDpP, status, stopLine);
    else ReadParticleFile(open.FileName, stored, live, status, stopLine);
    if (status != 0) {
        MessageBox(FileErrorTextAt(status <= NumberTokenLength + 1 ? IoInvalidNumber : status, open.FileName,
                                   stopLine, MaxParticleFileBytes),
                   "STOP", MB_OK);
        return false;
    }
    return true;
}

}  // namespace latticor
