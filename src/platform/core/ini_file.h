#pragma once

// Whole-file access for the INI store: read a file into memory, and replace a file atomically.

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrova::ini {

enum class ReadStatus { Ok, Missing, Failed, NotRegular, TooLarge };

// The largest file the store reads. A record the program writes takes about 300 bytes and at
// most 22 keys of 749-character values (about 17 KB), so a database of a few hundred elements
// is some hundred KB; 4 MiB holds more than ten thousand real records yet is read and parsed in
// a few milliseconds, well within what one turn of the event loop may take.
inline constexpr std::size_t kMaxFileBytes = std::size_t{4} << 20;

// What the path names after following links: Missing, Ok for a regular file within
// kMaxFileBytes, NotRegular (a folder, a device, a FIFO) or TooLarge. Never blocks.
ReadStatus checkFile(const std::string& path);
// A regular file of at most kMaxFileBytes read whole; anything else is refused with the status
// checkFile gives, without blocking on a FIFO or reading a device.
ReadStatus readWholeFile(const std::string& path, std::string& content);

// Writes content to a new temporary file ".<name>.tmp-XXXXXX" in the target's folder and renames
// it over the target, so a reader sees either the old file or the new one, never a part. On any
// failure the temporary file is removed, the target is left as it was and false comes back.
// A target that is a symbolic link has the file it points to replaced, and the link kept. The
// replacement keeps the target's permission bits (and owner and group where allowed); a target
// its user may not write is not replaced.
// A temporary left behind by a killed writer is never read, and no later write reuses its name.
// On failure `error` (when given) holds the system's error number.
bool writeFileAtomically(const std::string& path, std::string_view content, int* error = nullptr);

// Puts the file's current content and its folder entry on the disk (fsync of both), so that it
// survives a power cut. One call after a series of writes covers them all. False on failure.
bool flushToDisk(const std::string& path);

// Whether each replacement is flushed to the disk (fsync) before the rename. Off by default: see
// ini_file.cpp for the measurements. Exposed for the benchmark that compares the two.
void setSyncBeforeRename(bool on);
bool syncBeforeRename();

} // namespace kestrova::ini
