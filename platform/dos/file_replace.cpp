#include "platform/dos/file_replace.hpp"

#include <unistd.h>

#include <cstdio>

#include "platform/dos/host_files.hpp"

namespace k2 {

namespace {

// Beside the file it replaces, so that the rename stays within one file system.
constexpr std::string_view kNewSuffix = ".new";

}  // namespace

FileReplacement begin_replacement(const HostFiles& files, std::string_view name) {
    FileReplacement r;
    r.final_path = program_dir_file(files, name);
    r.new_path = r.final_path + std::string(kNewSuffix);
    r.stream = FileStream(std::fopen(r.new_path.c_str(), "wb"));
    return r;
}

bool commit_replacement(FileReplacement& r) {
    if (!r.stream) return false;
    std::FILE* f = r.stream.release();
    bool ok = std::fflush(f) == 0 && ::fsync(::fileno(f)) == 0;
    ok = std::fclose(f) == 0 && ok;
    if (ok) ok = std::rename(r.new_path.c_str(), r.final_path.c_str()) == 0;
    if (!ok) std::remove(r.new_path.c_str());
    return ok;
}

void abandon_replacement(FileReplacement& r) {
    if (!r.stream) return;
    r.stream.reset();
    std::remove(r.new_path.c_str());
}

}  // namespace k2
