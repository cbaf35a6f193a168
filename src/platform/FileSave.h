// The one routine through which the program writes a file: the new content goes to a file of a unique name
// beside the target, is flushed to the disk and renamed over the target, so that a reader sees the old file or
// the new one and a failed save leaves the old file as it was. Qt-free: core and the layer both use it.
#pragma once

#include <string>
#include <string_view>

namespace latticor {

// Writes content to path through a new file in the same directory that is flushed, synchronised and renamed
// over path. An existing file keeps its permission bits; a new file gets those an ordinary creation gives. A
// path that is a symbolic link writes the file it points to. A read-only file, a directory or a device at path
// is refused before anything is written (the statuses of CheckReplaceable, platform/FileAccess.h). Returns 0,
// or that status, or the system's error number of the step that failed (EIO when the system names none);
// every failure removes the new file and leaves the old one intact. writeFailed (when given) tells whether the failure came while writing the content rather than while
// creating or renaming the file.
int SaveFileReplacing(const std::string& path, std::string_view content, bool* writeFailed = nullptr);

// SaveFileReplacing that throws std::runtime_error ("Cannot write file ...: " and the reason) on failure.
void SaveFileReplacingOrThrow(const std::string& path, std::string_view content);

}  // namespace latticor
