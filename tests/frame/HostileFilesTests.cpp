// Every reader of outside files fed hostile inputs: an empty file, a directory, one line of ten million
// characters, 50 MB of random bytes, NUL bytes, CR-only and LF-only line ends, a lattice announcing 5001 units
// and holding 6000, NaN and Inf in every numeric field, a MAD-X LINE that names itself and LINEs and
// expressions nested 100,000 brackets deep. Each input is refused, leaving every table as it was, or read
// with every table finite; no read holds more than 200 MB more memory. The big inputs are made here.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "core/Globals.h"
#include "core/KickFiles.h"
#include "core/LatticeFile.h"
#include "core/ParticleFiles.h"
#include "core/SettingsFile.h"
#include "core/ShellServices.h"
#include "core/TextFileIO.h"
#include "core/Startup.h"
#include "core/UnitRow.h"
#include "errors/McoFile.h"
#include "exchange/LoadMadX.h"
#include "exchange/LoadTr3D.h"
#include "exchange/WritMAD8.h"
#include "exchange/WritTr3D.h"
#include "frame/Notebook.h"
#include "platform/FileAccess.h"
#include "platform/MessageBox.h"
#include "platform/Strings.h"
#include "platform/Testing.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

namespace fs = std::filesystem;

// The texts of non-finite numbers a user or a file may hold.
const std::vector<std::string> NonFiniteTexts = {"nan", "NaN", "-nan", "inf", "-inf", "+INF", "infinity",
                                                 "Infinity", "-Infinity", "1e999", "-1E+400"};

void WriteAll(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string Joined(const std::vector<std::string>& lines, const char* end) {
    std::string s;
    for (const std::string& l : lines) s += l + end;
    return s;
}

// A digest of the values of every per-position table and the other state a reader writes. The particle store
// holds what its count says: a refused particle or map file must leave the count as it was.
struct TDigest {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    void Bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t k = 0; k < n; ++k) h = (h ^ b[k]) * 0x100000001b3ULL;
    }
    // n bytes taken eight at a time in eight lanes of their own, then joined: a change of any one word changes
    // its lane (each step is invertible), and with it the digest. The sanitizers' checks of each word read are
    // left out: the test reads whole tables of the program here, which they check where the program writes them.
    __attribute__((no_sanitize("address", "undefined"))) void Words(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        std::uint64_t lane[8] = {1, 2, 3, 4, 5, 6, 7, 8};  // no std::array: no call to inline here
        std::size_t k = 0;
        for (; k + 64 <= n; k += 64)
            for (std::size_t j = 0; j < 8; ++j) {
                std::uint64_t w;
                __builtin_memcpy(&w, b + k + 8 * j, 8);
                lane[j] = (lane[j] ^ w) * 0x100000001b3ULL;
            }
        for (std::uint64_t l : lane) h = (h ^ l) * 0x100000001b3ULL;
        Bytes(b + k, n - k);
        h = (h ^ n) * 0x100000001b3ULL;
    }
    template <class T>
    void Value(const T& v) {
        if constexpr (std::is_arithmetic_v<T>) {
            std::uint64_t w = 0;
            static_assert(sizeof(T) <= sizeof w);
            __builtin_memcpy(&w, &v, sizeof v);
            h = (h ^ w) * 0x100000001b3ULL;
        } else {
            Bytes(v.view().data(), v.view().size());
            h = (h ^ v.view().size()) * 0x100000001b3ULL;
        }
    }
};

std::uint64_t StateDigest() {
    TDigest d;
    ForEachRowTable([&](const auto& t, RowRole) {
        using E = std::remove_cvref_t<decltype(*t.begin())>;
        if constexpr (std::is_arithmetic_v<E>) {
            // A table of numbers is hashed as one run of words: the digest runs over every table twice for
            // each file read.
            d.Words(&*t.begin(), static_cast<std::size_t>(t.end() - t.begin()) * sizeof(E));
        } else {
            for (const auto& v : t) d.Value(v);
        }
    });
    d.Value(UnitCount);
    d.Value(LatticeName);
    d.Value(UserTitle);
    d.Value(RunDate);
    d.Value(TreatedAs);
    d.Value(FileFormat);
    for (bool f : StatusFlags) d.Value(f);
    for (const std::string& l : NotebookLines) d.Bytes(l.data(), l.size() + 1);
    return d.h;
}

// The first per-position table or particle holding Inf or NaN, or -1.
int FirstNonFinite() {
    int k = 0, bad = -1;
    ForEachRowTable([&](const auto& t, RowRole) {
        ++k;
        using E = std::remove_cvref_t<decltype(*t.begin())>;
        if constexpr (std::is_floating_point_v<E>)
            for (E v : t)
                if (bad < 0 && !std::isfinite(v)) bad = k;
    });
    for (double v : ParticleX)
        if (bad < 0 && !std::isfinite(v)) bad = 1000;
    for (double v : ParticleZ)
        if (bad < 0 && !std::isfinite(v)) bad = 1001;
    return bad;
}

// The real settings the settings file sets.
std::vector<double> RealSettings() {
    const TSettings& s = Settings;
    return {s.DefRestMass, s.DefBeamCurrent, s.DefKinEnergy, s.DefFormFactor, s.EntryBetaX, s.EntryAlphaX,
            s.EntryBetaZ, s.EntryAlphaZ, s.EntryBetaLong, s.EntryAlphaLong, s.EntryDispX, s.EntryDispPrimeX,
            s.EntryDispZ, s.EntryDispPrimeZ, s.EntryEmittanceX, s.EntryEmittanceZ, s.EntryEmittanceLong,
            s.EntrySigmasX, s.EntrySigmasZ, s.EntrySigmasLong, s.TrackStartX, s.TrackStartXP, s.TrackStartZ,
            s.TrackStartZP, s.TrackStartLag, s.TrackStartDpP, s.EntryMomentumOffset, s.EntryMomentumSpread,
            s.DefHalfWidthDipole, s.DefHalfWidthQuad, s.DefHalfWidthSext, s.DefHalfWidthThinLens,
            s.DefHalfWidthRF, s.DefHalfWidthSolenoid, s.DefHalfWidthMonitor, s.DefHalfWidthEBend,
            s.DefHalfWidthEQuad};
}

const bool Sanitized = SanitizerBuild();

// Whether the status of a kick, momentum kick or misalignment read says that it refused the file: any status but
// that of a newer format, whose values are read.
bool RefusedKickRead(int s) { return s != 0 && s != StatusNewerFormat; }

// One reader: a file of its kind, and its read of a path, true when it refused the file (every table must
// then be as before).
struct TReader {
    std::string Name;
    std::string Sample;
    std::function<bool(const std::string&)> Read;
    // The most a read may hold: a generous bound, the reads hold far less; the notebook takes any text up to its
    // own bound (MaxNotebookBytes), which fifty megabytes of bytes lie within.
    long HeldKb = 200L * 1024;
};

class HostileFilesTest : public LatticorTest {
protected:
    void SetUp() override {
        LatticorTest::SetUp();
        session_ = std::make_unique<Session>();
        std::string templ = (fs::temp_directory_path() / "latticor-hostile-XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        dir_ = templ;
    }
    void TearDown() override {
        notebook_.reset();
        session_.reset();
        fs::remove_all(dir_);
    }

    // The example ring in the tables, as every read starts from; every message box is answered as a user who
    // accepts every question does, and its text kept.
    void LoadRing() {
        ResetAllTables();
        SetMessageBoxHandler([this](std::string_view text, std::string_view, unsigned flags) -> int {
            shown_.emplace_back(text);
            switch (flags & 0xF) {
                case MB_YESNO:
                case MB_YESNOCANCEL: return IDYES;
                case MB_RETRYCANCEL: return IDCANCEL;
                default: return IDOK;
            }
        });
        int status = 0;
        ReadLatticeFile(std::string(LATTICOR_EXAMPLES "/fodo-ring.lat"), status, true);
        ASSERT_EQ(status, 0);
        HoldKicksAs(TKickKind::Quad);
    }

    std::vector<TReader> Readers() {
        // The lattice sample: the example line of 11 units as the program saves it, so that every field of
        // its units is reached.
        const std::string lat = (dir_ / "s.lat").string();
        {
            ResetAllTables();
            int status = 0;
            ReadLatticeFile(std::string(LATTICOR_EXAMPLES "/bend-line.lat"), status, true);
            EXPECT_EQ(status, 0);
            const double format = SaveFormat;
            SaveFormat = 4.0;
            WriteLatticeFile(lat, status, false, 0);
            SaveFormat = format;
            EXPECT_EQ(status, 0);
            EXPECT_GT(fs::file_size(lat), 4000u) << "the lattice sample holds its units";
        }
        LoadRing();
        for (int i = 1; i <= UnitCount; ++i) {
            KickMemory[2 * i - 1] = 1e-4 * (i % 3);
            MomentumKickMemory[i] = 1e-3;
            MisalignX[i] = 1e-3 * (i % 2);
        }
        const std::string kick = (dir_ / "s.kck").string(), dpk = (dir_ / "s.dpk").string(),
                          mis = (dir_ / "s.mis").string();
        int status = 0;
        WriteKickFile(kick, status);
        WriteMomentumKickFile(dpk, status);
        WriteMisalignFile(mis, status);
        TMadxFileResult madx;
        MADFile(false, "12:00:00", madx);
        TTrace3DFileResult t3d;
        Trace3DFile("12:00:00", t3d);
        auto read = [](const std::string& p) {
            std::ifstream in(p, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        notebook_ = MakeForm<TNotebookWnd>(nullptr);
        std::vector<TReader> r;
        r.push_back({"lattice", read(lat), [](const std::string& p) {
                         int s = 0;
                         ReadLatticeFile(p, s, true);
                         return s != 0;
                     }});
        r.push_back({"import", read(lat), [](const std::string& p) {
                         int s = 0;
                         ImportLatticeFile(p, s, 3, true);
                         return s != 0;
                     }});
        auto kickLike = [](void (*f)(const std::string&, int&, int&)) {
            return [f](const std::string& p) {
                int s = 0, kind = 0;
                f(p, s, kind);
                return RefusedKickRead(s);
            };
        };
        r.push_back({"kick", read(kick), kickLike(ReadKickFile)});
        r.push_back({"momentum kick", read(dpk), kickLike(ReadMomentumKickFile)});
        r.push_back({"misalignment", read(mis), [](const std::string& p) {
                         int s = 0;
                         ReadMisalignFile(p, s);
                         return RefusedKickRead(s);
                     }});
        r.push_back({"particle", "1e-3 0 -2e-3 1e-4 0 255\n0 0 0 0 1e-3 65280\n", [](const std::string& p) {
                         int count = 0, live = 0, s = 0;
                         ReadParticleFile(p, count, live, s);
                         if (s != 0) {
                             EXPECT_EQ(count, 0) << "a refused file changed the particle count";
                         }
                         return s != 0;
                     }});
        r.push_back({"map", "1e-3 0 2e-3 0 0 0 0 0 0 0\n-1e-3 1e-4 0 -2e-4 1 2 3 4 5 6\n",
                     [](const std::string& p) {
                         int count = 0, live = 0, s = 0;
                         ReadMapFile(p, count, live, 0.0, s);
                         if (s != 0) {
                             EXPECT_EQ(count, 0) << "a refused file changed the point count";
                         }
                         return s != 0;
                     }});
        r.push_back({"mco", "0.001 -0.002 0.0005 0.001\r\n", [](const std::string& p) {
                         int outcome = 0;
                         ReadMcoFile(outcome, p, true);
                         return outcome == McoFileError;
                     }});
        r.push_back({"MAD-X", Joined(madx.FileLines, "\r\n"), [](const std::string& p) {
                         TMadxDecodeResult result;
                         const int s = LoadMadxFile(p, false, result);
                         return s != 0 || result.Refused;
                     }});
        r.push_back({"TRACE-3D", Joined(t3d.FileLines, "\r\n"), [](const std::string& p) {
                         TTrace3DDecodeResult result;
                         const int s = LoadTrace3DFile(p, result);
                         return s != 0 || result.Refused;
                     }});
        r.push_back({"notebook", "Notes 1.5\r\nK = -0.25\r\n",
                     [this](const std::string& p) {
                         const std::vector<std::string> before = NotebookLines;
                         session_->AnswerFileDialog(p);
                         testing::ClickMenu(*notebook_->OpenFile);
                         return NotebookLines == before && !shown_.empty();
                     },
                     static_cast<long>(MaxNotebookBytes >> 10)});
        r.push_back({"settings",
                     "[Default beam]\r\nIon=proton\r\nIon index no.=1\r\nCharge no.=1\r\nNeutron no.=0\r\n"
                     "Mass no.=1\r\nRest mass [GeV]=0.938\r\nBeam current [A]=1\r\nK.E.[GeV/u]=1.5\r\n"
                     "Distribution factor=1\r\n",
                     [](const std::string& p) {
                         SetBeamDefaults();
                         const std::vector<double> defaults = RealSettings();
                         SettingsIni = std::make_unique<TIniFile>(p);
                         ReadIniDefaults();
                         SettingsIni.reset();
                         for (double v : RealSettings()) EXPECT_TRUE(std::isfinite(v)) << "a real setting";
                         return RealSettings() == defaults;
                     }});
        return r;
    }

    // Reads path with every reader, from the example ring each time.
    void Feed(const std::vector<TReader>& readers, const std::string& what, const fs::path& path) {
        for (const TReader& r : readers) Feed(r, what, path);
    }
    void Feed(const TReader& r, const std::string& what, const fs::path& path) {
        SCOPED_TRACE(r.Name + ": " + what);
        LoadRing();
        NotebookLines = {"kept"};
        shown_.clear();
        const std::uint64_t before = StateDigest();
        ResetPeakMemory();
        const long memoryBefore = CurrentMemoryKb();
        const bool refused = r.Read(path.string());
        if (refused) {
            EXPECT_EQ(StateDigest(), before) << "a refused file changed the tables";
        } else {
            EXPECT_EQ(FirstNonFinite(), -1) << "a file read left Inf or NaN in a table";
        }
        // Not under the sanitizers, whose shadow memory counts too.
        if (!Sanitized) {
            EXPECT_LT(PeakMemoryKb() - memoryBefore, r.HeldKb) << "the read held more than " << (r.HeldKb >> 10)
                                                               << " MB";
        }
    }

    std::unique_ptr<Session> session_;
    fs::path dir_;
    std::unique_ptr<TNotebookWnd> notebook_;
    std::vector<std::string> shown_;
};

TEST_F(HostileFilesTest, EveryReaderRefusesOrReadsHostileFilesWithinBounds) {
    const std::vector<TReader> readers = Readers();
    const fs::path file = dir_ / "hostile";

    WriteAll(file, "");
    Feed(readers, "an empty file", file);
    Feed(readers, "a directory", dir_);
    WriteAll(file, std::string(10'000'000, '7'));
    Feed(readers, "one line of ten million digits", file);
    WriteAll(file, std::string(10'000'000, 'x') + "\r\n");
    Feed(readers, "one line of ten million letters", file);
    {
        std::mt19937_64 random(48);
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        std::vector<std::uint64_t> block(1 << 13);
        // 50 MB in blocks of 64 kB; a tenth of it in the sanitizer build, where every read is many times slower.
        for (int k = 0; k < (Sanitized ? 5 : 50) * 16; ++k) {
            for (auto& w : block) w = random();
            out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
        }
    }
    ASSERT_EQ(fs::file_size(file), (Sanitized ? 5u : 50u) << 20);
    Feed(readers, "50 MB of random bytes", file);
    WriteAll(file, std::string(1 << 20, '\0'));
    Feed(readers, "a megabyte of NUL bytes", file);
    for (const TReader& r : readers) {
        std::string withNul = r.Sample;
        for (std::size_t k = 3; k < withNul.size(); k += 17) withNul[k] = '\0';
        WriteAll(file, withNul);
        Feed(r, "its own file with NUL bytes", file);
        std::string lf, cr;
        for (std::size_t k = 0; k < r.Sample.size(); ++k) {
            if (r.Sample.compare(k, 2, "\r\n") == 0) {
                lf += '\n';
                cr += '\r';
                ++k;
            } else {
                lf += r.Sample[k];
                cr += r.Sample[k];
            }
        }
        WriteAll(file, lf);
        Feed(r, "its own file with LF line ends", file);
        WriteAll(file, cr);
        Feed(r, "its own file with CR line ends", file);
    }
    // The example ring's file, announcing 5001 units and holding 6000 (its first unit's record repeated).
    {
        std::vector<std::string> lines;
        std::ifstream in(std::string(LATTICOR_EXAMPLES "/fodo-ring.lat"), std::ios::binary);
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        ASSERT_GT(lines.size(), 20u);
        std::string text;
        for (int k = 0; k < 4; ++k) text += lines[static_cast<std::size_t>(k)] + "\n";
        text += lines[4] + "\n5001\r\n";
        std::string unit;
        for (std::size_t k = 6; k < lines.size() && k < 60; ++k) unit += lines[k] + "\n";
        for (int u = 0; u < 6000; ++u) text += unit;
        WriteAll(file, text);
        Feed(readers, "a lattice announcing 5001 units and holding 6000", file);
    }
    // MAD-X: a LINE naming itself, a LINE and an expression nested 100,000 brackets deep.
    const std::string deep(100'000, '('), shut(100'000, ')');
    WriteAll(file, "q: quadrupole, l=1, k1=0.1;\nring: line=(q, ring);\n");
    Feed(readers, "a LINE naming itself", file);
    WriteAll(file, "q: quadrupole, l=1, k1=0.1;\nring: line=(" + deep + "q" + shut + ");\n");
    Feed(readers, "a LINE nested 100,000 brackets deep", file);
    WriteAll(file, "x = " + deep + "1" + shut + ";\nq: quadrupole, l=x, k1=0.1;\nring: line=(q);\n");
    Feed(readers, "an expression nested 100,000 brackets deep", file);
    // A statement of a million braces, each asked whether it opens a block: behind as many blanks, and after
    // "MACRO=" (a tenth of them in the sanitizer build). Asked of a copy of the whole statement at every brace,
    // the reads took time as the square of the braces: minutes here.
    const std::size_t many = Sanitized ? 100'000 : 1'000'000;
    WriteAll(file, "q: quadrupole, l=1, k1=0.1;\n" + std::string(many, ' ') + "x = " + std::string(many, '{') +
                       ";\nring: line=(q);\n");
    Feed(readers, "a statement of a million braces behind a million blanks", file);
    std::string macros = "q: quadrupole, l=1, k1=0.1;\n";
    for (std::size_t k = 0; k < many / 4; ++k) macros += "macro = {";
    WriteAll(file, macros + ";\nring: line=(q);\n");
    Feed(readers, "a statement of 250,000 MACRO={", file);
}

// A device, a FIFO that no process writes and a directory are refused by every reader at once, before it reads:
// no read waits on the FIFO (the FIFO counts the readers it has to release) or reads the endless device (such a
// read would never return), and no table changes.
TEST_F(HostileFilesTest, EveryReaderRefusesWhatIsNoRegularFile) {
    const std::vector<TReader> readers = Readers();
    // A grace far beyond the test's run: only a reader that waits in its open is still there to be released.
    const FifoWithoutWriter fifo((dir_ / "fifo").string(), 60000);
    for (const std::string& path : {std::string("/dev/zero"), fifo.Path(), dir_.string()}) {
        for (const TReader& r : readers) {
            SCOPED_TRACE(r.Name + ": " + path);
            LoadRing();
            NotebookLines = {"kept"};
            shown_.clear();
            const std::uint64_t before = StateDigest();
            const int released = fifo.ReadersReleased();
            EXPECT_TRUE(r.Read(path)) << "not refused";
            EXPECT_EQ(fifo.ReadersReleased(), released) << "the read waited on the FIFO";
            EXPECT_EQ(StateDigest(), before) << "a refused file changed the tables";
        }
    }
}

// Every reader's own file with CR LF, LF or CR line ends is read, and to the same tables and settings.
TEST_F(HostileFilesTest, EveryTextReaderTakesLfCrLfAndCrAlike) {
    const std::vector<TReader> readers = Readers();
    const fs::path file = dir_ / "ends";
    for (const TReader& r : readers) {
        std::vector<std::string> lines;
        std::size_t at = 0;
        for (std::size_t e; (e = r.Sample.find('\n', at)) != std::string::npos; at = e + 1)
            lines.push_back(r.Sample.substr(at, e - at - (e > at && r.Sample[e - 1] == '\r')));
        ASSERT_EQ(at, r.Sample.size()) << r.Name << ": the sample ends its last line";
        std::vector<std::uint64_t> digests;
        for (const char* end : {"\r\n", "\n", "\r"}) {
            SCOPED_TRACE(r.Name + ": line ends " + (end[0] == '\n' ? "LF" : end[1] ? "CR LF" : "CR"));
            LoadRing();
            NotebookLines = {"kept"};
            shown_.clear();
            WriteAll(file, Joined(lines, end));
            const bool refused = r.Read(file.string());
            EXPECT_FALSE(refused) << "refused";
            TDigest d;
            d.Value(StateDigest());
            for (double v : RealSettings()) d.Value(v);
            digests.push_back(d.h);
        }
        EXPECT_EQ(digests[1], digests[0]) << r.Name << ": LF read otherwise than CR LF";
        EXPECT_EQ(digests[2], digests[0]) << r.Name << ": CR read otherwise than CR LF";
    }
}

// A file of a kind whose writer ends every line, cut by 1 to 40 bytes: refused with every table as it was, or,
// when only line ends went, read as the whole file is. Never read with what a cut number left of itself (the last
// kick 1.00000000000000E-0003 read as 1).
TEST_F(HostileFilesTest, EveryReaderOfLineEndedFilesRefusesAFileCutInsideItsLastLine) {
    const std::vector<TReader> readers = Readers();
    const fs::path file = dir_ / "tail";
    for (const TReader& r : readers) {
        // Settings, notebooks and readings files are often typed by hand without a last line end (a MAD-X file is
        // whole once its last statement ends with ";", a TRACE-3D file once its namelist ends, with or without a
        // line end after it).
        if (r.Name == "settings" || r.Name == "notebook" || r.Name == "mco") continue;
        LoadRing();
        NotebookLines = {"kept"};
        WriteAll(file, r.Sample);
        ASSERT_FALSE(r.Read(file.string())) << r.Name;
        const std::uint64_t whole = StateDigest();
        int refusals = 0;
        for (std::size_t cut = 1; cut <= 40 && cut < r.Sample.size(); ++cut) {
            SCOPED_TRACE(r.Name + " cut by " + std::to_string(cut));
            LoadRing();
            NotebookLines = {"kept"};
            const std::uint64_t before = StateDigest();
            WriteAll(file, r.Sample.substr(0, r.Sample.size() - cut));
            if (r.Read(file.string())) {
                ++refusals;
                EXPECT_EQ(StateDigest(), before) << "a refused file changed the tables";
            } else {
                EXPECT_EQ(StateDigest(), whole) << "read with other values than the whole file";
            }
        }
        EXPECT_GT(refusals, 30) << r.Name;
    }
}

// Every number of a reader's own file replaced, one at a time, by the texts of non-finite numbers: the file is
// refused, or read with no Inf or NaN in any table.
TEST_F(HostileFilesTest, NonFiniteNumbersInEveryNumericFieldAreRefused) {
    const std::vector<TReader> readers = Readers();
    const fs::path file = dir_ / "nonfinite";
    for (const TReader& r : readers) {
        const std::string& s = r.Sample;
        int field = 0;
        for (std::size_t k = 0; k < s.size();) {
            const bool starts = (std::isdigit(static_cast<unsigned char>(s[k])) ||
                                 ((s[k] == '-' || s[k] == '.') && k + 1 < s.size() &&
                                  std::isdigit(static_cast<unsigned char>(s[k + 1])))) &&
                                (k == 0 || !std::isalnum(static_cast<unsigned char>(s[k - 1])));
            if (!starts) {
                ++k;
                continue;
            }
            std::size_t e = k + 1;
            while (e < s.size() && (std::isalnum(static_cast<unsigned char>(s[e])) || s[e] == '.' ||
                                    ((s[e] == '-' || s[e] == '+') && (s[e - 1] == 'E' || s[e - 1] == 'e'))))
                ++e;
            const std::string& text = NonFiniteTexts[static_cast<std::size_t>(field++) % NonFiniteTexts.size()];
            WriteAll(file, s.substr(0, k) + text + s.substr(e));
            Feed(r, "field " + std::to_string(field) + " as " + text, file);
            k = e;
        }
        EXPECT_GT(field, 0) << r.Name << ": the sample holds numbers";
    }
}

// The file that CutToAThird cuts, once it has been opened by the program's file routine.
std::string& CutPath() {
    static std::string path;
    return path;
}
void CutToAThird(const std::string& path) {
    if (path == CutPath()) fs::resize_file(path, fs::file_size(path) / 3);
}

// Another program cuts a file short while a reader has it open: its own file as it is (read into memory) and
// grown past 64 KiB with empty lines (mapped, its pages read during the decoding). Every reader refuses the file
// and leaves every table as it was; none ends the program.
TEST_F(HostileFilesTest, EveryReaderRefusesAFileCutShortWhileItIsRead) {
    const std::vector<TReader> readers = Readers();
    const fs::path file = dir_ / "cut";
    CutPath() = file.string();
    const FileOpenedHook previous = SetFileOpenedHook(&CutToAThird);
    for (const TReader& r : readers) {
        // These read through a stream of their own or the editor, with nothing of the file mapped.
        if (r.Name == "notebook" || r.Name == "settings" || r.Name == "mco") continue;
        std::string grown = r.Sample;
        while (grown.size() < (std::size_t(1) << 17)) grown += "\r\n";
        for (const std::string* content : {&r.Sample, static_cast<const std::string*>(&grown)}) {
            SCOPED_TRACE(r.Name + (content == &grown ? ", mapped" : ", read"));
            LoadRing();
            NotebookLines = {"kept"};
            shown_.clear();
            WriteAll(file, *content);
            const std::uint64_t before = StateDigest();
            EXPECT_TRUE(r.Read(file.string())) << "not refused";
            EXPECT_EQ(StateDigest(), before) << "a file cut short changed the tables";
        }
    }
    SetFileOpenedHook(previous);
}

// The readers of foreign lattices refuse a file above their limit at once, before anything is read (a sparse file
// just above it, which would otherwise be decoded as that many NUL bytes).
TEST_F(HostileFilesTest, ForeignLatticeReadersRefuseFilesAboveTheirLimit) {
    const struct {
        const char* name;
        std::size_t limit;
        std::function<int(const std::string&)> read;
    } cases[] = {{"MAD-X", MaxMadxFileBytes,
                  [](const std::string& p) {
                      TMadxDecodeResult result;
                      return LoadMadxFile(p, false, result);
                  }},
                 {"TRACE-3D", MaxTrace3DFileBytes, [](const std::string& p) {
                      TTrace3DDecodeResult result;
                      return LoadTrace3DFile(p, result);
                  }}};
    const fs::path file = dir_ / "huge";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadRing();
        WriteAll(file, "q: quadrupole, l=1, k1=0.1;\nring: line=(q);\n");
        fs::resize_file(file, c.limit + 1);
        const std::uint64_t before = StateDigest();
        EXPECT_EQ(c.read(file.string()), StatusFileTooLarge);
        EXPECT_EQ(StateDigest(), before);
    }
}

// What the notebook says of a file it does not take.
std::string NotebookTooLargeText(const fs::path& file) {
    return "File too large for the notebook: \"" + file.string() + "\" would take more than " +
           std::to_string(MaxNotebookBytes >> 20) + " MB of memory (five bytes a character and some 500 a line).";
}

// The notebook opens a file of ten thousand lines in one change of its text, not one a line (each of which copied
// the whole text: time as the square of the lines); it opens a line as long as it lays out as it is, and a longer
// one as lines of that length, the last the rest.
TEST_F(HostileFilesTest, TheNotebookOpensAFileInOneChangeUpToItsLimit) {
    LoadRing();
    notebook_ = MakeForm<TNotebookWnd>(nullptr);
    int changes = 0;
    const TNotifyEvent handler = notebook_->RichEdit1->OnChange;
    notebook_->RichEdit1->OnChange = [&changes, handler](TObject* sender) {
        ++changes;
        handler(sender);
    };
    const fs::path file = dir_ / "notes.txt";
    std::string text;
    for (int k = 0; k < 10'000; ++k) text += "line " + std::to_string(k) + "\r\n";
    WriteAll(file, text);
    session_->AnswerFileDialog(file.string());
    ASSERT_TRUE(ClickMenu(*notebook_->OpenFile));
    EXPECT_LE(changes, 2);
    ASSERT_EQ(NotebookLines.size(), 10'000u);
    EXPECT_EQ(NotebookLines.back(), "line 9999");
    EXPECT_EQ(notebook_->RichEdit1->Lines().Count(), 10'000);
    EXPECT_TRUE(shown_.empty());

    const struct {
        std::size_t size;
        std::vector<std::size_t> lines;
    } sizes[] = {{MaxNotebookLineLength, {MaxNotebookLineLength}},
                 {MaxNotebookLineLength + 1, {MaxNotebookLineLength, 1}},
                 {2 * MaxNotebookLineLength + 5, {MaxNotebookLineLength, MaxNotebookLineLength, 5}}};
    for (const auto& c : sizes) {
        SCOPED_TRACE(c.size);
        NotebookLines = {"kept"};
        notebook_->SyncFromLines();
        shown_.clear();
        WriteAll(file, std::string(c.size, 'n') + "\r\n");
        session_->AnswerFileDialog(file.string());
        ASSERT_TRUE(ClickMenu(*notebook_->OpenFile));
        EXPECT_TRUE(shown_.empty());
        std::vector<std::size_t> lines;
        for (const std::string& l : NotebookLines) lines.push_back(l.size());
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(notebook_->RichEdit1->Lines().ToVector(), NotebookLines);
    }
    // A longer line typed or pasted in, its Save does not write.
    NotebookLines = {"kept", std::string(MaxNotebookLineLength + 1, 'n')};
    notebook_->SyncFromLines();
    shown_.clear();
    const fs::path saved = dir_ / "saved.txt";
    session_->AnswerFileDialog(saved.string());
    ASSERT_TRUE(ClickMenu(*notebook_->SaveAsFile));
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0], ErrorCodeText(StatusNotebookTooLarge) + "\r\nFile: " + saved.string());
    EXPECT_FALSE(fs::exists(saved));
    NotebookLines.pop_back();
    notebook_->SyncFromLines();
    session_->AnswerFileDialog(saved.string());
    ASSERT_TRUE(ClickMenu(*notebook_->SaveAsFile));
    std::ifstream in(saved, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept\r\n");
}

// The notebook text follows the editor key by key, taking the lines each change replaced: typed keys, line breaks,
// joins, a paste over lines, undo; and a line longer than the editor lays out at a key's pace (16384 characters)
// opens as lines it lays out.
TEST_F(HostileFilesTest, TheNotebookTextFollowsTheEditorKeyByKey) {
    LoadRing();
    notebook_ = MakeForm<TNotebookWnd>(nullptr);
    NotebookLines = {"first", "second", "third", "fourth"};
    notebook_->Show();
    ProcessEvents();
    TRichEdit& e = *notebook_->RichEdit1;
    const auto at = [&e](int line, int column) {
        int p = 0;
        for (int k = 0; k < line; ++k) p += static_cast<int>(e.Lines()[k].size()) + 1;
        e.SetSelStart(p + column);
        e.SetSelLength(0);
    };
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"keys", [&] { at(1, 6); PressKey(e, 'A'); PressKey(e, 'B'); }},
        {"a line break", [&] { at(0, 2); PressKey(e, VK_RETURN); }},
        {"a join", [&] { at(2, 0); PressKey(e, VK_BACK); }},
        {"a paste over two lines", [&] { at(1, 1); e.SetSelLength(6); e.SetSelText("x\r\ny\r\nz"); }},
        {"undo", [&] { PressKey(e, 'Z', {ssCtrl}); }},
    };
    for (const auto& [what, act] : steps) {
        SCOPED_TRACE(what);
        act();
        ProcessEvents();
        ASSERT_EQ(NotebookLines, e.Lines().ToVector());
    }
    EXPECT_EQ(NotebookLines, std::vector<std::string>({"fi", "rstsecondab", "third", "fourth"}));

    const fs::path file = dir_ / "long-line.txt";
    WriteAll(file, "short\r\n" + std::string(20000, 'n') + "\r\n");
    shown_.clear();
    session_->AnswerFileDialog(file.string());
    ASSERT_TRUE(ClickMenu(*notebook_->OpenFile));
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(NotebookLines, (std::vector<std::string>{"short", std::string(MaxNotebookLineLength, 'n'),
                                                        std::string(20000 - MaxNotebookLineLength, 'n')}));
    EXPECT_EQ(e.Lines().ToVector(), NotebookLines);
}

// A text file that begins with a UTF-8 byte-order mark opens without it.
TEST_F(HostileFilesTest, TheNotebookOpensAFileWithAByteOrderMarkWithoutIt) {
    LoadRing();
    notebook_ = MakeForm<TNotebookWnd>(nullptr);
    const fs::path file = dir_ / "marked.txt";
    WriteAll(file, "\xEF\xBB\xBF" "first\r\nsecond\r\n");
    session_->AnswerFileDialog(file.string());
    ASSERT_TRUE(ClickMenu(*notebook_->OpenFile));
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(NotebookLines, std::vector<std::string>({"first", "second"}));
}

// A notebook of empty lines costs the editor its memory by the line: one line end more than fit (1.3 million, some
// 640 MB to hold) is refused with its name, a hundred thousand lines open in one change and some ten megabytes. Lines
// handed back to the editor keep an empty last line.
TEST_F(HostileFilesTest, TheNotebookOpensNoMoreLinesThanItsEditorHolds) {
    LoadRing();
    notebook_ = MakeForm<TNotebookWnd>(nullptr);
    notebook_->Show();
    ProcessEvents();
    const fs::path file = dir_ / "empty-lines.txt";
    WriteAll(file, std::string(MaxNotebookBytes / NotebookLineCost + 1, '\n'));
    NotebookLines = {"kept"};
    notebook_->SyncFromLines();
    shown_.clear();
    session_->AnswerFileDialog(file.string());
    ASSERT_TRUE(ClickMenu(*notebook_->OpenFile));
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0], NotebookTooLargeText(file));
    EXPECT_EQ(NotebookLines, std::vector<std::string>{"kept"});

    WriteAll(file, std::string(100000, '\n'));
    shown_.clear();
    ResetPeakMemory();
    const long memoryBefore = CurrentMemoryKb();
    session_->AnswerFileDialog(file.string());
    ASSERT_TRUE(ClickMenu(*notebook_->OpenFile));
    ProcessEvents();
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(NotebookLines.size(), 100000u);
    EXPECT_EQ(notebook_->RichEdit1->Lines().Count(), 100000);
    // Some 250 bytes a line in the editor and the lines' own copy; not under the sanitizers' shadow memory.
    if (!Sanitized) {
        EXPECT_LT(PeakMemoryKb() - memoryBefore, 60L * 1024);
    }

    for (const std::vector<std::string>& lines :
         {std::vector<std::string>{"a", ""}, std::vector<std::string>{""}, std::vector<std::string>{}}) {
        NotebookLines = lines;
        notebook_->SyncFromLines();
        EXPECT_EQ(notebook_->RichEdit1->Lines().ToVector(), lines);
        EXPECT_EQ(notebook_->RichEdit1->Lines().Count(), static_cast<int>(lines.size()));
    }
}

}  // namespace
}  // namespace latticor::testing
