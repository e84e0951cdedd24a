// What the playground's engine keeps between requests, and the form every operation takes.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "match/match_record.hpp"
#include "tools/playground/playground_service.hpp"

namespace k2::playground {

class RoundPicture;   // playground_viewer.hpp

struct ServiceState {
    ServiceState();
    ~ServiceState();

    ServiceSetup setup;
    // The built-ins the check plays against, read from the data file at the first check.
    std::optional<std::vector<SideRecord>> check_opponents;
    // The match the viewer shows: the last one recorded or opened (frame and trace read it).
    std::optional<MatchRecord> match;
    // Its round last drawn, played to its end on the match screen (frame).
    std::unique_ptr<RoundPicture> picture;
};

// One request: its JSON body, its binary part and where a long one reports.
struct Request {
    const json& body;
    std::span<const uint8_t> bytes;
    const Progress& progress;
};

using Operation = Reply (*)(ServiceState&, const Request&);

// The request's field `name` as a string (an error naming it when missing or of another kind).
std::string string_field(const json& body, const char* name);
// The request's field `name` as a whole number from `low` to `high`.
int64_t number_field(const json& body, const char* name, int64_t low, int64_t high);
// The same, `fallback` when the field is absent.
int64_t number_field(const json& body, const char* name, int64_t low, int64_t high, int64_t fallback);

}  // namespace k2::playground
