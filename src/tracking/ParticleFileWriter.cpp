// The writer of the particle coordinate file.
#include "tracking/ParticleFileWriter.h"

#include "core/Globals.h"
#include "core/ParticleFiles.h"
#include "core/NumberText.h"
#include "core/TextFileIO.h"

namespace latticor {

std::string ParticleFileText(int count) {
    std::string s = ParticleFileHeadLine(count) + "\r\n";
    s.reserve(s.size() + static_cast<std::size_t>(count) * 140);
    for (int i = 1; i <= count; ++i) {
        const double values[5] = {ParticleX[2 * i - 1], ParticleX[2 * i], ParticleZ[2 * i - 1], ParticleZ[2 * i],
                                  ParticleInfo[i].MomentumDeviation};
        for (double v : values) {
            s += PointFileReal(v);
            s += ',';
        }
        // A particle that cannot be tracked on is written as lost, which it is; any other keeps its colour.
        const int colour = ParticleInfo[i].Colour;
        s += std::to_string(WrittenAsLost(values, colour) ? LostParticleColour : colour);
        s += ",\r\n";
    }
    return s;
}

int WriteParticleFile(const std::string& fileName, int count) {
    return WriteFileReplacing(fileName, ParticleFileText(count));
}

}  // namespace latticor
