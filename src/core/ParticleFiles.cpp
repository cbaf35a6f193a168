// Particle coordinate and map file readers.
#include "core/ParticleFiles.h"

#include <cstdint>
#include <string_view>

#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/TextFileIO.h"

namespace latticor {

namespace {

constexpr int LostMarkColour = 0x800000;  // navy: written for a lost particle
constexpr int MapPointColour = 65535;

bool IsNumberByte(char c) {
    return c == '\0' || c == '$' || c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 'E' ||
           c == 'e';
}

// The text of a token as the conversion sees it: up to its first NUL.
std::string_view TokenText(std::string_view token) {
    const std::size_t z = token.find('\0');
    return z == std::string_view::npos ? token : token.substr(0, z);
}

// Converts a real; 0 or the 1-based position of the first bad character.
int ConvertReal(std::string_view token, double& v) {
    int pos = 0;
    if (!ValDouble(TokenText(token), v, pos)) return pos > 0 ? pos : 1;
    return 0;
}

// Converts an integer, decimal or hexadecimal after "$"; 0 or the position of the first bad character.
int ConvertInt(std::string_view token, int& v) {
    const std::string_view t = TokenText(token);
    std::size_t k = 0;
    bool negative = false;
    if (k < t.size() && (t[k] == '+' || t[k] == '-')) negative = t[k++] == '-';
    if (k < t.size() && t[k] == '$') {
        ++k;
        if (k == t.size()) return static_cast<int>(k) + 1;
        unsigned long long x = 0;
        for (; k < t.size(); ++k) {
            const char c = t[k];
            int d = -1;
            if (c >= '0' && c <= '9') d = c - '0';
            if (c == 'E' || c == 'e') d = 14;
            if (d < 0 || x > 0xFFFFFFFull) return static_cast<int>(k) + 1;
            x = x * 16 + static_cast<unsigned>(d);
        }
        const auto u = static_cast<std::uint32_t>(negative ? 0 - x : x);
        v = static_cast<int>(u);
        return 0;
    }
    long long x = 0;
    int pos = 0;
    if (!ValInt(t, x, pos)) return pos > 0 ? pos : 1;
    if (x < INT32_MIN || x > INT32_MAX) return static_cast<int>(t.size());
    v = static_cast<int>(x);
    return 0;
}

// Reads numbers groupwise into the particle store. mapFile: ten numbers per point, else six per particle.
void ReadPoints(const std::string& fileName, int& particleCount, int& liveCount, bool mapFile, double pointMomentum,
                int& status) {
    std::shared_ptr<const FileBytes> file;
    status = MapFileBytes(fileName, file, MaxParticleFileBytes);
    if (status != 0) return;
    const std::string_view bytes = file->View();
    if (particleCount < 0 || particleCount >= MaxParticles) {
        status = StatusParticleStoreFull;
        return;
    }
    const int groupSize = mapFile ? 10 : 6;
    int k = 0;
    int field = 0;
    std::string token;
    for (char c : bytes) {
        if (IsNumberByte(c)) {
            token += c;
            if (static_cast<int>(token.size()) > NumberTokenLength) {
                status = NumberTokenLength + 1;
                return;
            }
            continue;
        }
        if (token.empty()) continue;
        ++field;
        const int p = particleCount + 1 + k;
        double x = 0;
        int bad = 0;
        if (field == 6 && !mapFile) {
            int colour = 0;
            bad = ConvertInt(token, colour);
            if (bad == 0) ParticleInfo[p].Colour = colour;
        } else {
            bad = ConvertReal(token, x);
        }
        token.clear();
        if (bad != 0) {
            status = bad;
            return;
        }
        switch (field) {
            case 1: ParticleX[2 * p - 1] = x; break;
            case 2: ParticleX[2 * p] = x; break;
            case 3: ParticleZ[2 * p - 1] = x; break;
            case 4: ParticleZ[2 * p] = x; break;
            case 5:
                // A momentum deviation of -1 or below leaves no momentum to scale the element strengths by.
                if (!mapFile && x <= -1.0) {
                    status = StatusMomentumOutOfRange;
                    return;
                }
                ParticleInfo[p].MomentumDeviation = mapFile ? pointMomentum : x;
                break;
            case 6:
                if (mapFile) ParticleInfo[p].Colour = MapPointColour;
                break;
            default: break;
        }
        if (field == groupSize) {
            field = 0;
            ++k;
            if (particleCount + k + 1 > MaxParticles) {
                status = StatusParticleStoreFull;
                return;
            }
        }
    }
    // Nothing is kept of a file that another program changed while it was read.
    if (const int e = file->Changed(); e != 0) {
        status = e;
        return;
    }
    int lost = 0;
    for (int p = particleCount + 1; p <= particleCount + k; ++p) {
        if (ParticleInfo[p].Colour == LostMarkColour) {
            ParticleInfo[p].Colour = static_cast<int>(ScreenColourBackground);
            ++lost;
        }
    }
    particleCount += k;
    liveCount += k - lost;
    (mapFile ? Settings.MapPath : Settings.ParticlePath) = fileName;
}

}  // namespace

void ReadParticleFile(const std::string& fileName, int& particleCount, int& liveCount, int& status) {
    ReadPoints(fileName, particleCount, liveCount, false, 0.0, status);
}

void ReadMapFile(const std::string& fileName, int& particleCount, int& liveCount, double pointMomentum, int& status) {
    ReadPoints(fileName, particleCount, liveCount, true, pointMomentum, status);
}

}  // namespace latticor
