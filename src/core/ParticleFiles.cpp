// Particle coordinate and map file readers.
#include "core/ParticleFiles.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/TextFileIO.h"
#include "platform/FileAccess.h"

namespace latticor {

namespace {

constexpr int LostMarkColour = LostParticleColour;  // navy: written for a lost particle
constexpr int MapPointColour = 65535;

bool IsLineEndByte(char c) { return c == '\r' || c == '\n'; }

// Bytes that belong to a token: those of numbers, and letters, so that a word such as "nan" is refused as a
// number instead of being passed over. NUL bytes, which a file cut under the reader reads as, belong too.
bool IsTokenByte(char c) {
    const auto u = static_cast<unsigned char>(c);
    return c == '\0' || c == '$' || c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9') ||
           (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || u >= 0x80;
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

// A particle or map point as read, before it goes into the store.
struct TPointRead {
    double Coords[4] = {};  // x, x', z, z'
    TParticleInfo Info;
    int MomentumLine = 0;  // the line of its dp/p
};

// The count of a head line at the start of bytes (one of the heads, an optional "-", digits, ":"); at moves past
// the line. False when bytes begin with neither head, count then -1. A head with a count gives true and the count,
// which may lie outside 0..MaxParticles (-1 or MaxParticles + 1 standing for any beyond); one without a
// readable count gives true and status IoInvalidNumber.
bool ReadHeadLine(std::string_view bytes, const std::array<const char*, 2>& heads, std::size_t& at, int& count,
                  int& status) {
    count = -1;
    status = 0;
    std::size_t k = 0;
    for (const char* head : heads) {
        const std::string_view h = head;
        if (bytes.starts_with(h)) k = h.size();
        // A file that ends inside a head is one of the program's cut short in its first line.
        if (bytes.size() < h.size() && h.starts_with(bytes) && !bytes.empty()) {
            status = StatusLastLineOpen;
            at = bytes.size();
            return true;
        }
    }
    if (k == 0) return false;
    const bool negative = k < bytes.size() && bytes[k] == '-';
    if (negative) ++k;
    long long n = 0;
    const std::size_t digits = k;
    for (; k < bytes.size() && bytes[k] >= '0' && bytes[k] <= '9'; ++k)
        n = std::min<long long>(n * 10 + (bytes[k] - '0'), MaxParticles + 1);
    if (k > digits && k < bytes.size() && bytes[k] == ':')
        count = negative ? (n == 0 ? 0 : -1) : static_cast<int>(n);
    else
        status = IoInvalidNumber;
    std::string_view line;
    at = 0;
    NextTextLine(bytes, at, line);
    return true;
}

// Reads numbers groupwise into the particle store. mapFile: ten numbers per point, else six per particle. The
// points are stored only once the whole file has been read: a refused file leaves the store as it was.
void ReadPoints(const std::string& fileName, int& particleCount, int& liveCount, bool mapFile, double pointMomentum,
                int& status, int& stopLine) {
    stopLine = 0;
    std::shared_ptr<const FileBytes> file;
    status = MapFileBytes(fileName, file, MaxParticleFileBytes);
    if (status != 0) return;
    const std::string_view bytes = WithoutByteOrderMark(file->View());
    int line = 1;
    // Every refusal names the line where reading stopped; a file that changed while it was read is refused as
    // such, whatever the bytes it lost made of it.
    const auto refuse = [&](int code, int at) {
        status = file->Changed() != 0 ? file->Changed() : code;
        stopLine = status == code ? at : 0;
    };
    if (particleCount < 0 || particleCount >= MaxParticles) {
        refuse(StatusParticleStoreFull, 0);
        return;
    }
    // The program's own files give their count on their first line.
    std::size_t from = 0;
    int announced = -1, headStatus = 0;
    const std::array<const char*, 2> heads = {mapFile ? MapFileHead : ParticleFileHead,
                                              mapFile ? OldMapFileHead : OldParticleFileHead};
    if (ReadHeadLine(bytes, heads, from, announced, headStatus)) {
        if (headStatus != 0 || announced < 0 || announced > MaxParticles) {
            // A head's first line cut short, a count that is no number, or one outside the store.
            refuse(headStatus != 0 ? headStatus : StatusPointCountOutOfRange, 1);
            return;
        }
        if (!IsLineEndByte(bytes[from - 1])) {
            refuse(StatusLastLineOpen, 1);
            return;
        }
        line = 2;
    }
    const int groupSize = mapFile ? 10 : 6;
    int k = 0;
    int field = 0;
    int tokenLine = 0;
    std::string token;
    std::vector<TPointRead> points;
    TPointRead point;
    for (std::size_t at = from; at < bytes.size(); ++at) {
        const char c = bytes[at];
        if (IsTokenByte(c)) {
            if (token.empty()) tokenLine = line;
            token += c;
            if (static_cast<int>(token.size()) > NumberTokenLength) {
                refuse(NumberTokenLength + 1, tokenLine);
                return;
            }
            continue;
        }
        if (c == '\n' || (c == '\r' && (at + 1 == bytes.size() || bytes[at + 1] != '\n'))) ++line;
        if (token.empty()) continue;
        if (field == 0 && announced >= 0 && k == announced) {
            refuse(StatusMorePoints, tokenLine);
            return;
        }
        ++field;
        double x = 0;
        int bad = 0;
        if (field == 6 && !mapFile) {
            int colour = 0;
            bad = ConvertInt(token, colour);
            if (bad == 0) point.Info.Colour = colour;
        } else {
            bad = ConvertReal(token, x);
        }
        token.clear();
        if (bad != 0) {
            refuse(bad, tokenLine);
            return;
        }
        switch (field) {
            case 1:
            case 2:
            case 3:
            case 4: point.Coords[field - 1] = x; break;
            case 5:
                point.Info.MomentumDeviation = mapFile ? pointMomentum : x;
                point.MomentumLine = tokenLine;
                break;
            case 6:
                if (mapFile) point.Info.Colour = MapPointColour;
                break;
            default: break;
        }
        if (field == groupSize) {
            field = 0;
            // A particle that goes on being tracked needs a momentum; a lost one keeps what it had.
            const auto colour = static_cast<std::uint32_t>(point.Info.Colour);
            const bool lost = point.Info.Colour == LostMarkColour || colour == ScreenColourBackground;
            if (!lost && !(1.0 + point.Info.MomentumDeviation > 0.0)) {
                refuse(StatusNoMomentum, point.MomentumLine);
                return;
            }
            // The store may be filled to its last entry: a full store that was saved reads back.
            if (particleCount + k + 1 > MaxParticles) {
                refuse(StatusParticleStoreFull, 0);
                return;
            }
            points.push_back(point);
            ++k;
        }
    }
    // The writers end every number with a separator and every group with its line: a file that ends inside a
    // number or a group, or before the count of its first line, has been cut short.
    if (!token.empty()) {
        refuse(StatusLastLineOpen, tokenLine);
        return;
    }
    if (field != 0 || (announced >= 0 && k < announced)) {
        refuse(StatusFileEndsEarly, line);
        return;
    }
    if (const int e = file->Changed(); e != 0) {
        status = e;
        return;
    }
    int lost = 0;
    for (int q = 1; q <= k; ++q) {
        TPointRead& r = points[static_cast<std::size_t>(q - 1)];
        if (r.Info.Colour == LostMarkColour) {
            r.Info.Colour = static_cast<int>(ScreenColourBackground);
        }
        if (static_cast<std::uint32_t>(r.Info.Colour) == ScreenColourBackground) ++lost;
        const int p = particleCount + q;
        ParticleX[2 * p - 1] = r.Coords[0];
        ParticleX[2 * p] = r.Coords[1];
        ParticleZ[2 * p - 1] = r.Coords[2];
        ParticleZ[2 * p] = r.Coords[3];
        ParticleInfo[p] = r.Info;
    }
    particleCount += k;
    liveCount += k - lost;
    (mapFile ? Settings.MapPath : Settings.ParticlePath) = fileName;
}

}  // namespace

std::string PointFileReal(double v) { return Real23(std::isfinite(v) ? v : 0.0); }

bool WrittenAsLost(const double (&values)[5], int colour) {
    if (colour == LostMarkColour || static_cast<std::uint32_t>(colour) == ScreenColourBackground) return true;
    for (double v : values)
        if (!std::isfinite(v)) return true;
    return !(1.0 + values[4] > 0.0);
}

std::string ParticleFileHeadLine(int count) {
    return ParticleFileHead + std::to_string(count) + ": x [m], x' [rad], z [m], z' [rad], dp/p, colour (RGB)";
}

std::string MapFileHeadLine(int count) {
    return MapFileHead + std::to_string(count) +
           ": x [m], x' [rad], z [m], z' [rad], normalised x, x', z, z' [m^1/2], x^2 + x'^2, z^2 + z'^2 [m]";
}

void ReadParticleFile(const std::string& fileName, int& particleCount, int& liveCount, int& status) {
    int stopLine = 0;
    ReadParticleFile(fileName, particleCount, liveCount, status, stopLine);
}

void ReadParticleFile(const std::string& fileName, int& particleCount, int& liveCount, int& status, int& stopLine) {
    ReadPoints(fileName, particleCount, liveCount, false, 0.0, status, stopLine);
}

void ReadMapFile(const std::string& fileName, int& particleCount, int& liveCount, double pointMomentum, int& status) {
    int stopLine = 0;
    ReadMapFile(fileName, particleCount, liveCount, pointMomentum, status, stopLine);
}

void ReadMapFile(const std::string& fileName, int& particleCount, int& liveCount, double pointMomentum, int& status,
                 int& stopLine) {
    ReadPoints(fileName, particleCount, liveCount, true, pointMomentum, status, stopLine);
}

}  // namespace latticor
