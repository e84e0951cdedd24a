#include "tools/playground/playground_service.hpp"

#include <array>
#include <string_view>

#include "platform/host/ending.hpp"
#include "tools/common/program_output.hpp"
#include "tools/lab/lab_options.hpp"
#include "tools/playground/playground_check.hpp"
#include "tools/playground/playground_matches.hpp"
#include "tools/playground/playground_state.hpp"
#include "tools/playground/playground_viewer.hpp"

namespace k2::playground {
namespace {

struct OperationRow {
    std::string_view name;
    Operation run;
};

// Every operation of the engine, by the name a request gives in `op`.
constexpr std::array<OperationRow, 7> kOperations = {{
    {"info", info_operation},       // the names, the system variables and the weight budget
    {"check", check_operation},     // a program's diagnostics and weight
    {"run", run_operation},         // many seeded matches headless, a table by seat
    {"record", record_operation},   // one match, kept as a match file; the viewer's match
    {"open", open_operation},       // a kept match read, checked and played again; the viewer's
    {"frame", frame_operation},     // a tick of the viewer's match as the replay viewer draws it
    {"trace", trace_operation},     // chosen variables of the viewer's match, tick by tick
}};

// The longest request text taken (a program is at most 1 MiB, written with JSON's escapes).
constexpr size_t kRequestLimit = 8u << 20;

std::string kind_of(const json& value) {
    return value.is_string() ? "text" : value.is_number() ? "a number" : value.is_null() ? "nothing" : "another kind of value";
}

}  // namespace

std::string string_field(const json& body, const char* name) {
    const auto it = body.find(name);
    if (it == body.end()) throw RequestError(std::string("The request has no ") + name + ".");
    if (!it->is_string()) throw RequestError(std::string("The request's ") + name + " should be text, not " + kind_of(*it) + ".");
    return it->get<std::string>();
}

int64_t number_field(const json& body, const char* name, int64_t low, int64_t high) {
    const auto it = body.find(name);
    if (it == body.end()) throw RequestError(std::string("The request has no ") + name + ".");
    const std::string range = std::to_string(low) + " to " + std::to_string(high);
    if (!it->is_number_integer()) throw RequestError(std::string("The request's ") + name + " should be a whole number from " + range + ".");
    // A number beyond int64's range is read as unsigned.
    if (it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(high))
        throw RequestError(std::string("The request's ") + name + " should be from " + range + ".");
    const int64_t v = it->get<int64_t>();
    if (v < low || v > high) throw RequestError(std::string("The request's ") + name + " should be from " + range + ".");
    return v;
}

int64_t number_field(const json& body, const char* name, int64_t low, int64_t high, int64_t fallback) {
    return body.contains(name) ? number_field(body, name, low, high) : fallback;
}

Service::Service(ServiceSetup setup) : state_(std::make_unique<ServiceState>()) {
    state_->setup = std::move(setup);
    // What the programs print is kept in the match (prints), never written to a stream.
    tools::route_program_output(tools::ProgramOutputMode::quiet, 2);
}

Service::~Service() = default;

Reply Service::handle(const json& request, std::span<const uint8_t> bytes, const Progress& progress) {
    if (!request.is_object()) throw RequestError("A request is an object with an op.");
    const std::string op = string_field(request, "op");
    for (const OperationRow& row : kOperations) {
        if (row.name != op) continue;
        const Request r{request, bytes, progress};
        try {
            return row.run(*state_, r);
        } catch (const lab::LabError& e) {
            // The lab's own words, without the command's name in front.
            const size_t colon = e.message.find(": ");
            throw RequestError(colon != std::string::npos && colon < 12 ? e.message.substr(colon + 2) : e.message);
        } catch (const ProgramExit& e) {
            // Code 1: a program's error when a match is played again (a trace into the round it
            // ended); any other: the engine could not go on with what it was given.
            throw RequestError(e.code == 1 ? std::string("A program's error ended the match when it was played again.")
                                           : "The engine stopped with exit code " + std::to_string(e.code) + ".");
        } catch (const json::exception&) {
            throw RequestError("The request's fields are not of the kinds " + op + " takes.");
        }
    }
    throw RequestError("There is no operation " + json(op).dump() + ".");
}

std::string answer(Service& service, std::string_view request, std::span<const uint8_t> bytes, const Progress& progress,
                   std::vector<uint8_t>& bytes_out) {
    bytes_out.clear();
    json id = nullptr;
    json reply;
    try {
        if (request.size() > kRequestLimit) throw RequestError("The request is larger than 8 MiB.");
        const json body = json::parse(request, nullptr, false);
        if (body.is_discarded()) throw RequestError("The request is not JSON.");
        if (body.is_object() && body.contains("id")) id = body["id"];
        Reply r = service.handle(body, bytes, progress);
        reply = std::move(r.body);
        bytes_out = std::move(r.bytes);
    } catch (const RequestError& e) {
        reply = {{"error", e.what()}};
    } catch (const std::bad_alloc&) {
        reply = {{"error", "The request needs more memory than the page has."}};
    } catch (const std::exception& e) {
        reply = {{"error", std::string("The engine failed: ") + e.what()}};
    }
    reply["id"] = id;
    // Texts of the game that are not UTF-8 are shown with replacement characters, never dropped.
    return reply.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace k2::playground
