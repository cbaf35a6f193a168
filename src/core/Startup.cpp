// Settings file, temporary directory and built-in defaults of the start-up, and the exit clean-up.
#include "core/Startup.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <system_error>
#include <vector>

#include "core/DebugWatches.h"
#include "core/DrawingDefaults.h"
#include "core/DrawingTools.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "core/Random.h"
#include "core/SettingsFile.h"
#include "core/SysColours.h"

namespace latticor {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view RunDirectoryPrefix = "latticor-";

// The text after the first "=" of a line (the whole line when it has none).
std::string ValueOfLine(const std::string& line) {
    const auto eq = line.find('=');
    return eq == std::string::npos ? line : line.substr(eq + 1);
}

using Setter = std::function<void(const std::string&)>;

Setter Real(double& v) {
    return [&v](const std::string& s) {
        double x = 0;
        int pos = 0;
        if (ValDouble(Trim(s), x, pos)) v = x;
    };
}
Setter Integer(int& v) {
    return [&v](const std::string& s) {
        long long x = 0;
        int pos = 0;
        if (ValInt(Trim(s), x, pos) && x >= -2147483648LL && x <= 2147483647LL) v = int(x);
    };
}
Setter Colour(std::uint32_t& v) {
    return [&v](const std::string& s) {
        long long x = 0;
        int pos = 0;
        if (ValInt(Trim(s), x, pos) && x >= 0 && x <= 0xFFFFFFFFLL) v = std::uint32_t(x);
    };
}

// Applies a section by position when it holds exactly as many lines as there are setters.
void ApplySection(std::string_view section, const std::vector<Setter>& setters) {
    TStringList lines;
    SettingsIni->ReadSectionLines(section, lines);
    if (lines.Count() != int(setters.size())) return;
    for (int k = 0; k < lines.Count(); ++k) setters[std::size_t(k)](ValueOfLine(lines[k]));
}

// The characters 3 to 8 of a temporary file's name are digits or the characters of a number text.
bool StemDigitsOk(const std::string& name) {
    if (name.size() < 8) return false;
    for (std::size_t i = 2; i < 8; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || c == '$' || c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e'))
            return false;
    }
    return true;
}

bool IsStemFile(const std::string& name) {
    return name.size() > 6 && name.compare(0, 2, "QN") == 0 && name.compare(name.size() - 4, 4, ".tmp") == 0;
}

// Days between today at 0:00 and the time t.
double DaysBeforeToday(fs::file_time_type t) {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto nowT = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&nowT, &local);
    local.tm_hour = local.tm_min = local.tm_sec = 0;
    const auto sinceMidnight = now - system_clock::from_time_t(std::mktime(&local));
    const auto midnight = fs::file_time_type::clock::now() - duration_cast<fs::file_time_type::duration>(sinceMidnight);
    return duration<double>(midnight - t).count() / 86400.0;
}

// Deletes the day-old files of the stem pattern in dir; true when dir is then empty.
bool DeleteDayOldFiles(const fs::path& dir) {
    std::error_code ec;
    bool empty = true;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code fe;
        if (it->is_regular_file(fe) && !it->is_symlink(fe) && IsStemFile(name) && StemDigitsOk(name) &&
            DaysBeforeToday(it->last_write_time(fe)) > 1.0 && !fe) {
            if (fs::remove(it->path(), fe)) continue;  // a file that cannot be deleted is passed over
        }
        empty = false;
    }
    return empty && !ec;
}

}  // namespace

std::string SettingsDirectory() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/Latticor";
    std::string home;
    if (const char* h = std::getenv("HOME"); h && h[0] == '/') home = h;
    else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    return home + "/.config/Latticor";
}

namespace {
std::string HomeFolder() {
    if (const char* h = std::getenv("HOME"); h && h[0] == '/') return h;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return {};
}

std::string DocumentsFolder() {
    std::error_code ec;
    const std::string home = HomeFolder();
    if (home.empty()) return fs::current_path(ec).string();
    const std::string documents = home + "/Documents";
    return fs::is_directory(documents, ec) ? documents : home;
}

bool Within(const std::string& dir, const std::string& root) {
    return !root.empty() && (dir == root || (dir.size() > root.size() && dir.compare(0, root.size(), root) == 0 &&
                                             dir[root.size()] == '/'));
}
}  // namespace

void SetProgramFolder(const std::string& programFile) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(programFile, ec), ec);
    if (fs::is_symlink(programFile, ec)) p = fs::read_symlink(programFile, ec);
    p = p.parent_path();
    // build/src/app/latticor, build/tests/frame/frame_tests: the tree above the build folder is the program's.
    for (fs::path q = p; q.has_parent_path() && q != q.parent_path(); q = q.parent_path())
        if (q.filename().string().rfind("build", 0) == 0) {
            p = q.parent_path();
            break;
        }
    ProgramFolder = p.string();
}

namespace {
// The folder of a file, made absolute and canonical as far as it exists.
std::string FolderOf(const std::string& file) {
    std::error_code ec;
    return fs::weakly_canonical(fs::absolute(file, ec), ec).parent_path().string();
}
// Whether a folder is one of the user's: neither the program's own folder nor this run's temporary folder.
bool UsersFolder(const std::string& dir) {
    const std::string run =
        Settings.TempFileStem.empty() ? std::string() : fs::path(Settings.TempFileStem).parent_path().string();
    return !dir.empty() && !Within(dir, ProgramFolder) && !Within(dir, run);
}
}  // namespace

void NoteLatticeFolder(const std::string& latticeFile) {
    const std::string dir = FolderOf(latticeFile);
    if (!UsersFolder(dir)) return;
    LatticeFolder = dir;
    if (!SettingsIni) return;
    try {
        SettingsIni->WriteString(FoldersSection, "Lattices", dir);
    } catch (const std::exception&) {
        // An unwritable settings file forgets the folder at the next start; this run keeps it.
    }
}

std::string FileDialogFolder(const std::string& lastFile) {
    if (lastFile.empty() || lastFile.find('*') != std::string::npos) return LatticeFolder;
    const std::string dir = FolderOf(lastFile);
    std::error_code ec;
    return UsersFolder(dir) && fs::is_directory(dir, ec) ? dir : LatticeFolder;
}

bool TempDirWritable(const std::string& dir) {
    const std::string name = dir + "/test.tmp";
    {
        std::ofstream f(name, std::ios::binary | std::ios::trunc);
        if (!f) return false;
        f << "Latticor: testing temporary file writing.\r\n";
        f.close();
        if (f.fail()) {
            std::error_code ec;
            fs::remove(name, ec);
            return false;
        }
    }
    std::error_code ec;
    return fs::remove(name, ec) && !ec;
}

std::string MakeRunDirectory() {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string templ = (base / (std::string(RunDirectoryPrefix) + "XXXXXX")).string();
    std::vector<char> buffer(templ.begin(), templ.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) return {};
    return std::string(buffer.data());
}

void ReadSettings(int& status) {
    std::error_code ec;
    Settings.CurrentDir = fs::current_path(ec).string();
    Settings.LatticePath = Settings.CurrentDir + "/*.lat";

    RecentFiles.Clear();
    const std::string settingsDir = SettingsDirectory();
    fs::create_directories(settingsDir, ec);
    SettingsIni = std::make_unique<TIniFile>(settingsDir + "/" + std::string(SettingsFileName));
    TStringList lines;
    SettingsIni->ReadSectionLines(RecentFilesSection, lines);
    for (int k = 0; k < lines.Count(); ++k) RecentFiles.Add(ValueOfLine(lines[k]));
    LatticeFolder = SettingsIni->ReadString(FoldersSection, "Lattices", "");
    if (LatticeFolder.empty() || !fs::is_directory(LatticeFolder, ec)) LatticeFolder = DocumentsFolder();

    status = 0;
    const std::string dir = MakeRunDirectory();
    if (dir.empty() || !TempDirWritable(dir)) {
        if (!dir.empty()) fs::remove(dir, ec);
        Settings.TempFileStem.clear();
        status = StatusNoTempDirectory;
        return;
    }

    RandomizeFromClock();
    long long k = Round(UniformRandom() * 1000.0);
    if (k < 100) k += 100;
    Settings.TempFileStem = dir + "/QN" + std::to_string(k).substr(0, 3);

    BlankName = std::string(12, ' ');
    BlankType = std::string(5, ' ');

    GraphLineWidth = 1;
    AxisLineWidth = 2;
    GridLineWidth = 1;
    WallLineWidth = 2;
    PointSize = 2;

    StatsPlane = ' ';
    GridLines = ScreenWidth >= 1000;
    for (int j = 1; j <= ColumnCount; ++j) ColumnOrder[j] = j;
    PageMarginLeft = PageMarginRight = PageMarginTop = PageMarginBottom = 20;
    MonochromeOutput = true;

    SetDefaultGraphColours();

    DebugFloat1 = DebugFloat2 = 99.9;
    DebugInteger1 = DebugInteger2 = 999;
    DebugString1 = DebugString2 = "*****";
    DebugFlag1 = DebugFlag2 = false;
}

void SetBeamDefaults() {
    TSettings fresh;
    fresh.CurrentDir = Settings.CurrentDir;
    fresh.LatticePath = Settings.LatticePath;
    fresh.TempFileStem = Settings.TempFileStem;
    Settings = fresh;

    SynchrotronRadiationOn = false;
    UserIonName1 = "User 1";
    UserIonName2 = "User 2";
    UserIonCharge1 = UserIonCharge2 = 1;
    UserIonNeutrons1 = UserIonNeutrons2 = 0;
    UserIonMass1 = UserIonMass2 = 0.938255;
    UserIonA1 = UserIonA2 = 1;
    Bump3Input = TBump3Input{};
    Bump4Input = TBump4Input{};
    Bump5Input = TBump5Input{};
    SteerInput = TSteerInput{};
    SliceLengthSkewSol = 0.05;
    SliceLengthAll = 0.1;
    SliceLengthCage = 0.15;
    SliceLengthDipole = 0.1;
    CageClearance = 0.02;
}

void ReadIniDefaults() {
    if (!SettingsIni) return;
    TSettings& s = Settings;
    ApplySection(SectionBeam, {[](const std::string& v) { Settings.DefIonName = v; }, Integer(s.DefParticleIndex),
                               Integer(s.DefChargeState), Integer(s.DefNeutronCount), Integer(s.DefMassNumber),
                               Real(s.DefRestMass), Real(s.DefBeamCurrent), Real(s.DefKinEnergy),
                               Real(s.DefFormFactor)});
    ApplySection(SectionTwiss, {Real(s.EntryBetaX), Real(s.EntryAlphaX), Real(s.EntryBetaZ), Real(s.EntryAlphaZ),
                                Real(s.EntryBetaLong), Real(s.EntryAlphaLong), Real(s.EntryDispX),
                                Real(s.EntryDispPrimeX), Real(s.EntryDispZ), Real(s.EntryDispPrimeZ),
                                Real(s.EntryEmittanceX), Real(s.EntryEmittanceZ), Real(s.EntryEmittanceLong),
                                Real(s.EntrySigmasX), Real(s.EntrySigmasZ), Real(s.EntrySigmasLong)});
    ApplySection(SectionTracking, {Real(s.TrackStartX), Real(s.TrackStartXP), Real(s.TrackStartZ),
                                   Real(s.TrackStartZP), Real(s.TrackStartLag),
                                   [](const std::string& v) {
                                       Real(Settings.EntryMomentumOffset)(v);
                                       Real(Settings.TrackStartDpP)(v);
                                   },
                                   Real(s.EntryMomentumSpread)});
    ApplySection(SectionHalfWidths,
                 {Real(s.DefHalfWidthDipole), Real(s.DefHalfWidthQuad), Real(s.DefHalfWidthSext),
                  Real(s.DefHalfWidthThinLens), Real(s.DefHalfWidthRF), Real(s.DefHalfWidthSolenoid),
                  Real(s.DefHalfWidthMonitor), Real(s.DefHalfWidthEBend), Real(s.DefHalfWidthEQuad)});
    ApplySection(SectionLines, {Integer(GraphLineWidth), Integer(AxisLineWidth), Integer(GridLineWidth),
                                Integer(WallLineWidth), Integer(PointSize)});
    std::vector<Setter> screen, printer;
    for (int k = 0; k < ScreenColourItems; ++k) screen.push_back(Colour(*DefaultScreenColours()[k]));
    for (int k = 0; k < PrinterColourItems; ++k) printer.push_back(Colour(*DefaultPrinterColours()[k]));
    ApplySection(SectionScreenColours, screen);
    ApplySection(SectionPrintColours, printer);
}

void DeleteRunDirectory() {
    if (Settings.TempFileStem.empty()) return;
    const fs::path runDir = fs::path(Settings.TempFileStem).parent_path();
    const std::string ownStem = fs::path(Settings.TempFileStem).filename().string();
    std::error_code ec;
    // This run's files: the stem followed by a three-character number and ".tmp", and the write test's file.
    for (fs::directory_iterator it(runDir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code fe;
        const bool own = name.size() == ownStem.size() + 7 && name.compare(0, ownStem.size(), ownStem) == 0 &&
                         name.compare(name.size() - 4, 4, ".tmp") == 0;
        if ((own || name == "test.tmp") && !it->is_directory(fe)) fs::remove(it->path(), fe);
    }
    DeleteDayOldFiles(runDir);
    fs::remove(runDir, ec);  // only when empty

    // Run directories of earlier runs of this user: their day-old files, and the directory once empty.
    const fs::path base = runDir.parent_path();
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code fe;
        if (name.size() != RunDirectoryPrefix.size() + 6 || name.compare(0, RunDirectoryPrefix.size(), RunDirectoryPrefix) != 0)
            continue;
        if (it->path() == runDir || it->is_symlink(fe) || !it->is_directory(fe)) continue;
        struct stat st {};
        if (lstat(it->path().c_str(), &st) != 0 || st.st_uid != getuid()) continue;
        if (DaysBeforeToday(it->last_write_time(fe)) <= 1.0 || fe) continue;
        if (DeleteDayOldFiles(it->path())) fs::remove(it->path(), fe);
    }
}

void ExitCleanUp() {
    FreeDrawingTools();
    RestoreSysColours();
    if (SettingsIni) {
        try {
            SettingsIni->Update([] {
                SettingsIni->EraseSection(RecentFilesSection);
                for (int i = 0; i < RecentFiles.Count(); ++i)
                    SettingsIni->WriteString(RecentFilesSection, "File" + std::to_string(i), RecentFiles[i]);
            });
        } catch (const std::exception&) {
            // An unwritable settings file loses the list; the program is ending either way.
        }
    }
    RecentFiles.Clear();
    SettingsIni.reset();
}

}  // namespace latticor
