/*
 * Finds shipped files from the executable's directory and the player's folders from the
 * environment. Directories are passed as strings ending in a slash, so names are appended
 * directly. The lookups create nothing; make_user_dir is the separate step that does.
 */
#include "platform/host/install_layout.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/host/program_path.hpp"

namespace k2 {
namespace {

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// $VARIABLE/korvel2/ when it is an absolute path, else $HOME/fallback/korvel2/.
std::optional<std::string> xdg_dir(const char* variable, std::string_view fallback) {
    const char* base = std::getenv(variable);
    if (base != nullptr && base[0] == '/') return std::string(base) + "/" + std::string(kUserFolder);
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return std::nullopt;
    return std::string(home) + "/" + std::string(fallback) + "/" + std::string(kUserFolder);
}

}  // namespace

std::string executable_dir() {
    const std::string exe = program_path();
    if (exe.empty()) return {};
    // Without a slash, rfind gives npos and adding 1 wraps to 0, so the result is empty, which
    // shipped_dir treats as unknown.
    return exe.substr(0, exe.rfind('/') + 1);
}

std::optional<std::string> shipped_dir(const std::string& exe_dir, std::string_view name) {
    if (exe_dir.empty()) return std::nullopt;
    if (exists(exe_dir + std::string(name))) return exe_dir;
    const std::string installed = exe_dir + std::string(kInstalledDataDir);
    if (exists(installed + std::string(name))) return installed;
    return std::nullopt;
}

std::optional<std::string> user_config_dir() { return xdg_dir("XDG_CONFIG_HOME", ".config"); }

std::optional<std::string> user_data_dir() { return xdg_dir("XDG_DATA_HOME", ".local/share"); }

bool make_user_dir(const std::string& dir) {
    // Starting at 1 skips the root slash: /home/u/x/ tries /home, /home/u, then /home/u/x.
    for (size_t slash = dir.find('/', 1); slash != std::string::npos; slash = dir.find('/', slash + 1)) {
        const std::string part = dir.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    // A plain file of that name also gives EEXIST, so the stat decides whether a directory is
    // there.
    struct stat st {};
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace k2
