// Rewriting a file of the program's directory whole without ever losing it: the new content goes
// to a file beside it, and only a complete, flushed write replaces the old file (by a rename,
// which the host makes indivisible). A write that fails midway leaves the old file as it was.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/dos/data_access.hpp"

namespace k2 {

struct HostFiles;

// A replacement being written: the stream of the new file and where it goes when committed.
struct FileReplacement {
    FileStream stream;        // null when the new file could not be created
    std::string new_path;     // host path of the file being written
    std::string final_path;   // host path of the file it replaces (found without regard to case)
};

// Creates the new file for `name` in the program's directory; its stream is null on failure.
FileReplacement begin_replacement(const HostFiles& files, std::string_view name);

// Closes the new file and puts it in the old one's place. False (and the new file removed, the
// old one untouched) when closing or renaming fails.
bool commit_replacement(FileReplacement& replacement);

// Gives the replacement up: the new file is removed, the old one stays.
void abandon_replacement(FileReplacement& replacement);

}  // namespace k2
