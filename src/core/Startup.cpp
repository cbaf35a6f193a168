// Settings file, temporary directory and built-in defaults of the start-up, and the exit clean-up.
#include "core/Startup.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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
#include "core/ParticleCatalogue.h"
#include "core/PhysicalConstants.h"
#include "core/Random.h"
#include "core/SettingRanges.h"
#include "core/SettingsFile.h"
#include "core/ShellServices.h"
#include "core/SysColours.h"
#include "platform/FileAccess.h"
#include "platform/MessageBox.h"

namespace latticor {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view RunDirectoryPrefix = "latticor-";

// The text after the first "=" of a line (the whole line when it has none).
std::string ValueOfLine(const std::string& line) {
    const auto eq = line.find('=');
    return eq == std::string::npos ? line : line.substr(eq + 1);
}

// What a line of a section sets: it takes the value text and tells why it refused it, if it did.
struct TSetter {
    std::function<TValueFault(const std::string&)> Take;
    TSettingRange Range{0, 0};          // the values it accepts, written out only for a note
    const char* FixedRange = nullptr;  // or these words for them
    std::string RangeText() const { return FixedRange ? FixedRange : Range.Text(); }
};

TSetter Text(TIonName& v) {
    return {[&v](const std::string& s) {
                v = s;
                return TValueFault::None;
            },
            {0, 0},
            ""};
}
TSetter Real(double& v, const TSettingRange& r) {
    return {[&v, r](const std::string& s) { return RealFault(s, r, v); }, r};
}
// Two settings read from one line.
TSetter Real(double& v, double& w, const TSettingRange& r) {
    TSetter one = Real(v, r);
    return {[one, &v, &w](const std::string& s) {
                const TValueFault f = one.Take(s);
                if (f == TValueFault::None) w = v;
                return f;
            },
            one.Range};
}
TSetter Integer(int& v, const TSettingRange& r) {
    return {[&v, r](const std::string& s) { return IntegerFault(s, r, v); }, r};
}
TSetter Colour(std::uint32_t& v) {
    return {[&v](const std::string& s) {
                long long x = 0;
                int pos = 0;
                if (!ValInt(Trim(s), x, pos)) return TValueFault::Unreadable;
                if (x < 0 || x > 0xFFFFFF) return TValueFault::OutOfRange;
                v = std::uint32_t(x);
                return TValueFault::None;
            },
            {0, 0},
            "a colour from 0 to 16777215"};
}

// The line as a note shows it: trimmed, and cut when it is long.
std::string NoteLine(const std::string& line) {
    std::string t = Trim(line);
    if (t.size() > 60) {
        t.resize(57);
        t += "...";
    }
    return t;
}

// Applies a section by position when it holds exactly as many lines as there are setters; a section of
// another number of lines is noted and not applied. A value that does not read as a number, or lies outside its
// range, leaves its setting at the built-in default and is noted.
void ApplySection(std::string_view section, const std::vector<TSetter>& setters) {
    TStringList lines;
    SettingsIni->ReadSectionLines(section, lines);
    const std::string head = "[" + std::string(section) + "]";
    if (lines.Count() != int(setters.size())) {
        if (lines.Count() > 0)
            SettingsFileNotes.push_back(head + ": " + std::to_string(lines.Count()) +
                                        (lines.Count() == 1 ? " line where " : " lines where ") +
                                        std::to_string(setters.size()) + " are read: none of them is used.");
        return;
    }
    for (int k = 0; k < lines.Count(); ++k) {
        const TSetter& set = setters[std::size_t(k)];
        switch (set.Take(ValueOfLine(lines[k]))) {
            case TValueFault::None: break;
            case TValueFault::Unreadable:
                SettingsFileNotes.push_back(head + " " + NoteLine(lines[k]) + ": not a number.");
                break;
            case TValueFault::OutOfRange:
                SettingsFileNotes.push_back(head + " " + NoteLine(lines[k]) + ": must be " + set.RangeText() + ".");
                break;
            case TValueFault::TooSmall:
                SettingsFileNotes.push_back(head + " " + NoteLine(lines[k]) +
                                            ": too close to 0 to compute with.");
                break;
        }
    }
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

// Notes why the settings file was not read, when it was not.
void NoteUnreadSettingsFile() {
    const int status = SettingsIni->LoadStatus();
    if (status == 0) return;
    const std::string& name = SettingsIni->FileName();
    std::string why;
    if (status == StatusFileTooLarge) {
        std::error_code ec;
        why = "It holds " + std::to_string(fs::file_size(name, ec)) + " bytes, far more than the program writes (" +
              std::to_string(TIniFile::DefaultMaxBytes) + " bytes are the most it reads).";
    } else {
        why = ErrorCodeText(status);
    }
    SettingsFileNotes.push_back("The settings file " + name + " has not been read. " + why +
                                "\r\nThe program starts with its built-in defaults and keeps the file as it is: "
                                "changes to the defaults are not saved in this run.");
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
    SettingsFileNotes.clear();
    NoteUnreadSettingsFile();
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
    SpChFormFactor = Settings.DefFormFactor;
    UserIonName1 = "User 1";
    UserIonName2 = "User 2";
    UserIonCharge1 = UserIonCharge2 = 1;
    UserIonNeutrons1 = UserIonNeutrons2 = 0;
    UserIonMass1 = UserIonMass2 = ProtonMass;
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

namespace {
// The notes the last ReadIniDefaults added, which a later one replaces while they are not yet shown.
std::vector<std::string> IniDefaultsNotes;
}  // namespace

void ReadIniDefaults() {
    if (!SettingsIni) return;
    // A read notes what this file cannot give; the notes of an earlier read, still at the end of the notes, go.
    const std::size_t kept = IniDefaultsNotes.size();
    if (kept > 0 && SettingsFileNotes.size() >= kept &&
        std::equal(IniDefaultsNotes.begin(), IniDefaultsNotes.end(), SettingsFileNotes.end() - std::ptrdiff_t(kept)))
        SettingsFileNotes.resize(SettingsFileNotes.size() - kept);
    const std::size_t notesBefore = SettingsFileNotes.size();
    TSettings& s = Settings;
    // The ranges (core/SettingRanges.h) keep every later calculation defined: a charged beam of positive mass and
    // energy, positive beta functions and sigma numbers, momentum deviations above -1, line widths the scale
    // dialog allows. The writers write nothing else.
    ApplySection(SectionBeam,
                 {Text(s.DefIonName), Integer(s.DefParticleIndex, ParticleIndexRange),
                  Integer(s.DefChargeState, ChargeStateRange), Integer(s.DefNeutronCount, NeutronCountRange),
                  Integer(s.DefMassNumber, MassNumberRange), Real(s.DefRestMass, RestMassRange),
                  Real(s.DefBeamCurrent, BeamCurrentRange), Real(s.DefKinEnergy, KinEnergyRange),
                  Real(s.DefFormFactor, FormFactorRange)});
    s.DefRestMass = SpeciesRestMass(s.DefParticleIndex, s.DefRestMass);
    // The beam's distribution until a space-charge dialog or a lattice file gives one.
    SpChFormFactor = s.DefFormFactor;

    ApplySection(SectionTwiss, {Real(s.EntryBetaX, BetaRange), Real(s.EntryAlphaX, AlphaRange),
                                Real(s.EntryBetaZ, BetaRange), Real(s.EntryAlphaZ, AlphaRange),
                                Real(s.EntryBetaLong, BetaRange), Real(s.EntryAlphaLong, AlphaRange),
                                Real(s.EntryDispX, DispersionRange), Real(s.EntryDispPrimeX, DispersionSlopeRange),
                                Real(s.EntryDispZ, DispersionRange), Real(s.EntryDispPrimeZ, DispersionSlopeRange),
                                Real(s.EntryEmittanceX, EmittanceRange), Real(s.EntryEmittanceZ, EmittanceRange),
                                Real(s.EntryEmittanceLong, LongEmittanceRange), Real(s.EntrySigmasX, SigmaCountRange),
                                Real(s.EntrySigmasZ, SigmaCountRange), Real(s.EntrySigmasLong, SigmaCountRange)});
    ApplySection(SectionTracking, {Real(s.TrackStartX, TrackOffsetRange), Real(s.TrackStartXP, TrackAngleRange),
                                   Real(s.TrackStartZ, TrackOffsetRange), Real(s.TrackStartZP, TrackAngleRange),
                                   Real(s.TrackStartLag, TrackLagRange),
                                   Real(s.EntryMomentumOffset, s.TrackStartDpP, MomentumDeviationRange),
                                   Real(s.EntryMomentumSpread, MomentumWidthRange)});
    ApplySection(SectionHalfWidths,
                 {Real(s.DefHalfWidthDipole, HalfWidthRange), Real(s.DefHalfWidthQuad, HalfWidthRange),
                  Real(s.DefHalfWidthSext, HalfWidthRange), Real(s.DefHalfWidthThinLens, HalfWidthRange),
                  Real(s.DefHalfWidthRF, HalfWidthRange), Real(s.DefHalfWidthSolenoid, HalfWidthRange),
                  Real(s.DefHalfWidthMonitor, HalfWidthRange), Real(s.DefHalfWidthEBend, HalfWidthRange),
                  Real(s.DefHalfWidthEQuad, HalfWidthRange)});
    ApplySection(SectionLines, {Integer(GraphLineWidth, LineWidthRange), Integer(AxisLineWidth, LineWidthRange),
                                Integer(GridLineWidth, GridWidthRange), Integer(WallLineWidth, LineWidthRange),
                                Integer(PointSize, LineWidthRange)});
    std::vector<TSetter> screen, printer;
    for (int k = 0; k < ScreenColourItems; ++k) screen.push_back(Colour(*DefaultScreenColours()[k]));
    for (int k = 0; k < PrinterColourItems; ++k) printer.push_back(Colour(*DefaultPrinterColours()[k]));
    ApplySection(SectionScreenColours, screen);
    ApplySection(SectionPrintColours, printer);
    if (!SettingsIni->OpenLastLine().empty())
        SettingsFileNotes.push_back("\"" + NoteLine(SettingsIni->OpenLastLine()) +
                                    "\": the last line has no line end and may have been cut short: it is not used.");
    if (SettingsFileNotes.size() > notesBefore)
        SettingsFileNotes.insert(SettingsFileNotes.begin() + std::ptrdiff_t(notesBefore),
                                 "These lines of the settings file " + SettingsIni->FileName() +
                                     " cannot be used: their settings keep the built-in defaults.");
    IniDefaultsNotes.assign(SettingsFileNotes.begin() + std::ptrdiff_t(notesBefore), SettingsFileNotes.end());
}

void ShowSettingsFileNotes() {
    if (SettingsFileNotes.empty()) return;
    std::string text;
    for (const std::string& note : SettingsFileNotes) text += (text.empty() ? "" : "\r\n") + note;
    SettingsFileNotes.clear();
    MessageBox(text, "SETTINGS FILE", MB_OK | MB_ICONWARNING);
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
