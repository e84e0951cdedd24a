// The playground's engine as a WebAssembly module for a Web Worker (playground_worker.js): one
// call answers one request. The module's own files (the data file, the font, the examples) are
// embedded below /k2; the programs of a request are written below /tmp and removed after it.
#include <emscripten.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/playground/playground_service.hpp"

namespace {

// Module.onProgress(done, total), when the worker set one.
EM_JS(void, k2pg_report_progress, (int done, int total), {
    if (Module.onProgress) Module.onProgress(done, total);
});

struct Engine {
    k2::playground::Service service{k2::playground::ServiceSetup{"/k2/examples"}};
    std::string reply;
    std::vector<uint8_t> bytes;
};

Engine& engine() {
    static Engine e;
    return e;
}

}  // namespace

extern "C" {

// Answers the JSON request (UTF-8, NUL-ended) with `size` bytes of binary data beside it; the
// reply's JSON text stays valid until the next call, its binary part is k2pg_bytes().
EMSCRIPTEN_KEEPALIVE const char* k2pg_answer(const char* request, const uint8_t* bytes, int size) {
    Engine& e = engine();
    const std::span<const uint8_t> data(bytes, size > 0 ? static_cast<size_t>(size) : 0);
    e.reply = k2::playground::answer(e.service, request, data, k2pg_report_progress, e.bytes);
    return e.reply.c_str();
}

EMSCRIPTEN_KEEPALIVE const uint8_t* k2pg_bytes() { return engine().bytes.data(); }
EMSCRIPTEN_KEEPALIVE int k2pg_bytes_size() { return static_cast<int>(engine().bytes.size()); }

}
