// Appending a piece of text (a line, a block of lines) to a file that other processes may be
// appending to at the same time, as a parallel league's runs do with one result file. The piece
// goes out in one write on a file opened for appending, under an exclusive advisory lock (flock)
// held for the write, so pieces of different processes never mix and none is cut. A write that
// fails (full disk, I/O error) leaves the file as it was before the piece: whatever stood in it
// stays whole.
#pragma once

#include <string>
#include <string_view>

namespace k2 {

struct AppendResult {
    bool opened = false;   // the file could be opened (or created) for appending
    int error = 0;         // 0 when the piece was written whole; else the errno of the failure
};

AppendResult append_whole(const std::string& host_path, std::string_view piece);

}  // namespace k2
