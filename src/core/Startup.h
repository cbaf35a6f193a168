// Start-up and exit of the program's data side: the settings file "Latticor.ini" (read by position) in the
// user's configuration directory, the recent-file list, the private temporary directory of the run, the built-in defaults, and the clean-up of the
// run's temporary directory at quit.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/IniFile.h"
#include "platform/Strings.h"

namespace latticor {

// Status of the start-up: 0, or 1000 when no writable temporary directory was found.
inline int StartupStatus = 0;
constexpr int StatusNoTempDirectory = 1000;

// The settings file, open from ReadSettings to the exit clean-up.
inline std::unique_ptr<TIniFile> SettingsIni;
// What the start-up found wrong with the settings file, one note each: a file that was not read and why, values
// that did not read as numbers or lay outside their ranges. Filled by ReadSettings and ReadIniDefaults, shown and
// cleared by ShowSettingsFileNotes.
inline std::vector<std::string> SettingsFileNotes;
// Shows the notes in one message box captioned "SETTINGS FILE", when there are any.
void ShowSettingsFileNotes();

// Lattice-file paths shown by the recent-file menu; read at start-up and written back at exit.
inline TStringList RecentFiles;

inline constexpr std::string_view SettingsFileName = "Latticor.ini";
inline constexpr std::string_view RecentFilesSection = "Recently-used files";

// The directory of the settings file: "Latticor" in $XDG_CONFIG_HOME when that is an absolute path, else in
// ~/.config.
std::string SettingsDirectory();

// The folder where the user's own lattice files are, where the lattice file dialogs start: the last folder a
// lattice was opened from or saved to outside the program's own folders (kept in the settings file, section
// "Folders", key "Lattices"), else the user's documents folder ($HOME/Documents, else $HOME).
inline std::string LatticeFolder;
inline constexpr std::string_view FoldersSection = "Folders";
// The program's own folder tree (its examples among them): the folder of the program file, and above it the
// build and source folders it lies in. Lattices there leave LatticeFolder as it is.
inline std::string ProgramFolder;
// Sets ProgramFolder from the path of the program file.
void SetProgramFolder(const std::string& programFile);
// Notes the folder of a lattice file just opened or saved (see LatticeFolder) and writes it to the settings file.
void NoteLatticeFolder(const std::string& latticeFile);
// Where three save dialogs start, each with the last file of its own kind as lastFile: a plot's picture (EPS or
// bitmap file), an RF aid's bitmap and the MAD-X lattice file. That is the folder of lastFile when it names a file
// in a folder that exists and is, as for LatticeFolder, neither the program's own folder nor the run's temporary
// one, else LatticeFolder. The other file dialogs set their own start (most Settings.CurrentDir).
std::string FileDialogFolder(const std::string& lastFile);

// True when a file "test.tmp" can be created, written, closed and erased in dir.
bool TempDirWritable(const std::string& dir);
// Makes the run's private directory under the system temporary directory; empty when none can be made.
std::string MakeRunDirectory();

// Sets CurrentDir and LatticePath, opens the settings file in SettingsDirectory (making the directory when it
// is missing; a file that is no regular file, cannot be read or is far larger than any the program writes is
// not read, and that is noted in SettingsFileNotes), reads RecentFiles, makes the run's temporary
// directory and TempFileStem, then sets the drawing and layout defaults. status: 0, or 1000 when no writable
// temporary directory exists (nothing after the directory search is then done).
void ReadSettings(int& status);
// The built-in defaults of Settings (but CurrentDir, LatticePath and TempFileStem) and of the other remembered
// inputs.
void SetBeamDefaults();
// Applies the sections "Default beam" to "Print colours" of the settings file, each only when it holds exactly
// its number of lines, line k setting variable k. A value that is no number, or one outside the range of its
// setting (a charge state of 0, a negative energy, a line width of thousands of pixels), leaves the setting at
// its built-in default and is noted in SettingsFileNotes; the notes of an earlier call not yet shown are replaced,
// so that reading the settings again and again keeps no more of them than one read makes.
void ReadIniDefaults();

// Deletes the run's temporary files and directory, and the program's files older than a day in the run
// directories that earlier runs left behind (removing such a directory when that empties it).
void DeleteRunDirectory();
// Exit: drawing tools freed, system colours restored, the recent-file list written back, the settings file
// closed.
void ExitCleanUp();

}  // namespace latticor
