// The playground's engine: one request of the page's worker answered by the game's and the
// lab's own code (the check, matches played and kept, a kept match opened, its ticks drawn by
// the replay viewer and its variables traced). A request is a JSON object with an `op`, and
// binary data beside it (a match file); a reply is a JSON object and binary data beside it
// (a match file, a picture). The operations and their fields are listed at the top of
// playground_worker.js, which speaks for this engine to the page.
//
//   Service service({"/k2/examples"});
//   Reply reply = service.handle(json::parse(R"({"op":"check","name":"a.kdl","text":"@"})"), {}, nullptr);
//   reply.body["diagnostics"] ...
//
// Anything that cannot be answered throws RequestError with a message a player can read; the
// engine's own endings (a program's error that ends a match, a damaged match) are caught and
// said the same way.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace k2::playground {

using json = nlohmann::json;

// A request that cannot be answered: `what()` is for the player.
struct RequestError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Reply {
    json body = json::object();
    std::vector<uint8_t> bytes;   // the binary part: a match file or a 640 x 400 RGBA picture
};

// Called as a long request goes on: `done` of `total` steps (matches) are finished.
using Progress = std::function<void(int done, int total)>;

struct ServiceSetup {
    std::string examples_dir;   // the example programs ({example: 'keeper.kdl'}), *.kdl
};

struct ServiceState;

class Service {
   public:
    explicit Service(ServiceSetup setup);
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // Answers one request (its `id` is the caller's business). Throws RequestError.
    Reply handle(const json& request, std::span<const uint8_t> bytes, const Progress& progress);

   private:
    std::unique_ptr<ServiceState> state_;
};

// One request given as JSON text: the reply's JSON text with the request's `id`, either the
// answer or {id, error: "..."}; never throws. `bytes_out` gets the reply's binary part.
std::string answer(Service& service, std::string_view request, std::span<const uint8_t> bytes, const Progress& progress,
                   std::vector<uint8_t>& bytes_out);

}  // namespace k2::playground
