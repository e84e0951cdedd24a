#include <emscripten.h>

#include <cerrno>

#include "platform/host/host_fsync.hpp"

namespace k2 {

namespace {

// Whether the files are the page's, kept by its saves (module_page.js). Under Node they are the
// host's own (NODERAWFS), written through at once: nothing to wait for, and no sleep.
EM_JS(int, k2_web_page_saves, (), { return Module.korvel2Save ? 1 : 0; });
// The page's save of its files: 1 once saved, 0 when it failed.
EM_ASYNC_JS(int, k2_web_save_files, (), { return (await Module.korvel2Save()) ? 1 : 0; });

}  // namespace

int host_fsync(int /*fd: the page saves every file at once*/) {
    if (k2_web_page_saves() == 0 || k2_web_save_files() != 0) return 0;
    errno = EIO;
    return -1;
}

}  // namespace k2
