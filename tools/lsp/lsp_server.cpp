/*
 * Answers an editor's JSON-RPC messages about open documents and pushes diagnostics to it. The
 * loop in serve() reads one framed message at a time and hands it to Server::receive, which checks
 * its form and the server's state, then finds a handler in a table by method name. Handlers share
 * one Session, which holds the documents, the settings and what the client said it supports. A
 * change to a document is analysed and published at once, while the exploration of the program is
 * only given a due time and runs when a read times out. Requests need a successful initialize
 * first, and exit yields code 0 only after shutdown.
 */
#include "tools/lsp/lsp_server.hpp"

#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>

#include "settings/version.hpp"
#include "shell/context.hpp"
#include "tools/lsp/lsp_features.hpp"

namespace k2::lsp {

// The error codes of JSON-RPC and the protocol.
enum ErrorCode {
    parse_error = -32700,
    invalid_request = -32600,
    method_not_found = -32601,
    invalid_params = -32602,
    internal_error = -32603,
    server_not_initialized = -32002,
};

namespace {

// Thrown by handlers and helpers to refuse a message with a chosen code. It does not derive from
// std::exception, so receive() catches it separately on both of its paths; a request gets the code
// and text as its error, a notification leaves only the text in the log.
struct RequestError {
    int code;
    std::string message;
};

enum LogType { log_error = 1, log_warning = 2, log_info = 3 };

// The path of a file: URI, "%XX" decoded; none for another scheme.
std::optional<std::string> file_path(std::string_view uri) {
    constexpr std::string_view scheme = "file://";
    if (uri.substr(0, scheme.size()) != scheme) return std::nullopt;
    uri.remove_prefix(scheme.size());
    std::string path;
    for (size_t i = 0; i < uri.size(); ++i) {
        // An escape needs two hex digits after the sign; a cut or malformed one is copied as it
        // stands. "/a%20b" becomes "/a b", while "/a%2" stays "/a%2". The casts matter because
        // isxdigit is undefined for negative char values.
        if (uri[i] == '%' && i + 2 < uri.size() && std::isxdigit(static_cast<unsigned char>(uri[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(uri[i + 2]))) {
            // Both digits have been checked, so stoi cannot throw here.
            path += static_cast<char>(std::stoi(std::string(uri.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            path += uri[i];
        }
    }
    return path;
}

// An empty result means "auto", that is, detect per file, and is not a failure. An unknown name
// throws RequestError, and a value that is no string throws from the JSON library.
std::optional<GameEncoding> encoding_setting(const json& value) {
    const std::string name = value.get<std::string>();
    if (name == "shift_jis" || name == "shift-jis" || name == "cp932") return GameEncoding::shift_jis;
    if (name == "utf-8" || name == "utf8") return GameEncoding::utf8;
    if (name == "auto") return std::nullopt;
    throw RequestError{invalid_params, "encoding is one of auto, shift_jis and utf-8, not " + name};
}

// A missing or mistyped field throws a JSON exception, which receive() turns into invalid_params
// for a request. The numbers are not checked against the text here.
Position position_param(const json& p) { return {p.at("line").get<int32_t>(), p.at("character").get<int32_t>()}; }

}  // namespace

// The state behind a Server, passed to every handler. It keeps a reference to its owner because
// shutdown and exit change the server's state and exit code.
struct Server::Session {
    Session(Server& owner, Send sender, Explorer explore) : server(owner), send(std::move(sender)), explorer(std::move(explore)) {}

    Server& server;
    Send send;
    Explorer explorer;
    std::unique_ptr<Context> ctx = std::make_unique<Context>();   // the loader's record
    ServerSettings settings;
    // Stays UTF-16, the protocol's default, unless initialize finds a known name among the
    // client's offers. Every position that comes in or goes out is counted in this unit.
    PositionEncoding encoding = PositionEncoding::utf16;
    // This flag and the two refresh flags stay false until the client declares the support in
    // initialize.
    bool snippets = false;
    bool refresh_inlay_hints = false;
    bool refresh_code_lenses = false;
    // Keyed by URI. References to a map's elements survive the insertion and removal of others, so
    // a Document& holds until its own entry is erased.
    std::map<std::string, Document> documents;
    // At most one due time per URI, so a later change replaces the earlier time instead of
    // queueing a second run.
    std::map<std::string, Clock::time_point> explore_due;
    int64_t next_id = 1;

    // By default dump() throws on bytes that are not valid UTF-8; with replace they become U+FFFD
    // and the message still goes out.
    void write(const json& message) { send(message.dump(-1, ' ', false, json::error_handler_t::replace)); }
    void reply(const json& id, json result) { write({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}}); }
    void error(const json& id, int code, const std::string& message) {
        write({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
    }
    void notify(std::string_view method, json params) {
        write({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
    }
    // Sends a request of the server's own, without parameters. The id is a string such as
    // "korvel2-1", and receive() drops the client's reply, so nothing may wait for it.
    void request(std::string_view method) {
        write({{"jsonrpc", "2.0"}, {"id", "korvel2-" + std::to_string(next_id++)}, {"method", method}});
    }
    void log(LogType type, const std::string& message) { notify("window/logMessage", {{"type", type}, {"message", message}}); }

    // Finds the open document a message names. An unknown URI throws, so handlers never see a
    // missing document; the reference holds until didClose erases the entry.
    Document& document(const json& params) {
        const std::string uri = params.at("textDocument").at("uri").get<std::string>();
        const auto it = documents.find(uri);
        if (it == documents.end()) throw RequestError{invalid_params, "no open document " + uri};
        return it->second;
    }
    Mapper mapper(const Document& d) const { return Mapper(d, encoding); }

    // The configured encoding wins, then what is detected in the file on disk. The editor's copy
    // cannot tell, as JSON carries its text as Unicode whatever the file uses. An unsaved
    // document, another URI scheme or an undecided detection ends in the fallback.
    GameEncoding encoding_of(const std::string& uri) const {
        if (settings.encoding) return *settings.encoding;
        if (const auto path = file_path(uri)) {
            std::ifstream file(*path, std::ios::binary);
            if (file) {
                const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
                if (const auto found = detect_encoding(bytes)) return *found;
            }
        }
        return GameEncoding::shift_jis;   // the game's own
    }

    // Needs d.text and d.encoding to be up to date. Earlier exploration findings belong to the old
    // text and go first; an oversized document gets an empty analysis, so no results of its former
    // text linger.
    void analyse(Document& d) {
        d.explored_current = false;
        d.explored.clear();
        if (d.oversized()) {
            d.analysis = Analysis{};
            return;
        }
        d.analysis = lsp::analyse(*ctx, d.text.text(), d.encoding);
    }

    // The client replaces its whole list for the URI with this one, so the full set is sent each
    // time. The version tells it which text the list belongs to.
    void publish(const Document& d) {
        notify("textDocument/publishDiagnostics", {{"uri", d.uri}, {"version", d.version}, {"diagnostics", diagnostics_of(mapper(d))}});
    }

    // Follows each change of text or encoding. The quick diagnostics go out first and exploration
    // waits until `when`; with a delay of 300 ms, changes at 0 and 100 ms lead to one run, due at
    // 400 ms.
    void changed(Document& d, Clock::time_point when) {
        analyse(d);
        publish(d);
        explore_due[d.uri] = when;
    }

    // Runs a program the loader takes through exploration; the diagnostics published at the
    // change stand unless it finds something.
    void explore(Document& d) {
        const Analysis& a = d.analysis;
        d.explored.clear();
        // Set before the checks below, so a skipped or failed exploration also counts as done for
        // this text.
        d.explored_current = true;
        // Exploration needs a program that was analysed without a fault and is not too heavy; it
        // works on the encoded bytes in a.game, not on the editor's text.
        if (!explorer || d.oversized() || a.too_heavy || a.fault) return;
        try {
            d.explored = explorer(a.game.bytes);
        } catch (const std::exception& e) {
            // A failure is only logged: the server goes on, and the diagnostics already published
            // stay.
            log(log_error, std::string("exploration failed: ") + e.what());
        }
        if (!d.explored.empty()) publish(d);
    }

    void request_shutdown() { server.state_ = ServerState::shutdown_requested; }
    void exit_now() {
        // The state has to be read before the next line overwrites it, or the exit code would
        // always be 1.
        server.exit_code_ = server.state_ == ServerState::shutdown_requested ? 0 : 1;
        server.state_ = ServerState::exited;
    }

    // Keys that are absent keep their present value, so a client may send only what changed.
    // Anything but an object, null included, is ignored.
    void apply_settings(const json& s) {
        if (!s.is_object()) return;
        if (s.contains("lineWeights")) settings.line_weights = s.at("lineWeights").get<bool>();
        // A negative delay counts as none: -50 becomes 0.
        if (s.contains("exploreDelay")) settings.explore_delay_ms = std::max(0, s.at("exploreDelay").get<int>());
        if (s.contains("encoding")) settings.encoding = encoding_setting(s.at("encoding"));
    }
};

namespace {

using Session = Server::Session;
using Handler = json (*)(Session&, const json& params);

// Settles the session from the client's capabilities and answers with the server's own. An
// exception, for instance from an unknown encoding name in the options, leaves the server
// uninitialized, as receive() moves on to running only after this returns.
json initialize(Session& s, const json& params) {
    const json caps = params.value("capabilities", json::object());
    // The client's encodings in its order of preference: the protocol's, or clangd's older name.
    json offered = json::array();
    // On a const json, operator[] must not be given a missing key, hence the contains() tests
    // before each access.
    if (caps.contains("general") && caps["general"].contains("positionEncodings")) offered = caps["general"]["positionEncodings"];
    else if (caps.contains("offsetEncoding")) offered = caps["offsetEncoding"];
    // The first name the server knows wins, so the client's order decides; unknown names and
    // entries that are not strings are passed over.
    for (const json& name : offered) {
        if (!name.is_string()) continue;
        if (const auto e = encoding_from_name(name.get<std::string>())) {
            s.encoding = *e;
            break;
        }
    }
    const json none = json::object();
    const json& text = caps.value("textDocument", none);
    // A lookup by JSON pointer falls back to false when a step of the path is missing, which
    // spares a test for each level.
    s.snippets = text.value("/completion/completionItem/snippetSupport"_json_pointer, false);
    const json& workspace = caps.value("workspace", none);
    s.refresh_inlay_hints = workspace.value("/inlayHint/refreshSupport"_json_pointer, false);
    s.refresh_code_lenses = workspace.value("/codeLens/refreshSupport"_json_pointer, false);
    if (params.contains("initializationOptions")) s.apply_settings(params["initializationOptions"]);

    const std::string name(encoding_name(s.encoding));
    // Has to agree with kMethods: change 2 promises incremental edits, which did_change applies,
    // and semantic tokens are offered for the full document only, as there is no range method.
    json capabilities = {
        {"positionEncoding", name},
        {"textDocumentSync", {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}},
        {"hoverProvider", true},
        {"completionProvider", {{"resolveProvider", false}}},
        {"documentSymbolProvider", true},
        {"definitionProvider", true},
        {"referencesProvider", true},
        {"foldingRangeProvider", true},
        {"semanticTokensProvider", {{"legend", semantic_tokens_legend()}, {"full", true}, {"range", false}}},
        {"inlayHintProvider", true},
        {"codeLensProvider", {{"resolveProvider", false}}},
    };
    // The encoding's name is repeated at the top level for clients that use the older
    // offsetEncoding extension.
    return {{"capabilities", capabilities},
            {"serverInfo", {{"name", "korvel2_lsp"}, {"version", std::string(kVersion)}}},
            {"offsetEncoding", name}};
}

json initialized(Session&, const json&) { return nullptr; }
json ignored(Session&, const json&) { return nullptr; }

// Only marks the state; the null result is still sent as the reply, and the loop runs on until
// exit arrives.
json shutdown(Session& s, const json&) {
    s.request_shutdown();
    return nullptr;
}

json exit_notification(Session& s, const json&) {
    s.exit_now();
    return nullptr;
}

// Opening a URI that is already held reuses its entry. The encoding must be set before changed(),
// which analyses with it. Exploration is due at once, without the typing delay.
json did_open(Session& s, const json& params) {
    const json& item = params.at("textDocument");
    const std::string uri = item.at("uri").get<std::string>();
    Document& d = s.documents[uri];
    d.uri = uri;
    d.version = item.value("version", int64_t{0});
    d.text.assign(item.at("text").get<std::string>());
    d.encoding = s.encoding_of(uri);
    s.changed(d, Server::Clock::now());
    return nullptr;
}

json did_change(Session& s, const json& params) {
    Document& d = s.document(params);
    // The changes apply in order, each range counting in the text the previous ones left, so they
    // must not be reordered. A change without a range replaces the whole text. The analysis runs
    // once, after the last.
    for (const json& change : params.at("contentChanges")) {
        const std::string text = change.at("text").get<std::string>();
        if (change.contains("range")) {
            const json& range = change["range"];
            d.text.replace(position_param(range.at("start")), position_param(range.at("end")), text, s.encoding);
        } else {
            d.text.assign(text);
        }
    }
    // Without a version from the client, the held one goes up by one.
    d.version = params.at("textDocument").value("version", d.version + 1);
    s.changed(d, Server::Clock::now() + std::chrono::milliseconds(s.settings.explore_delay_ms));
    return nullptr;
}

// Saving can give the file another encoding without any edit, so only a difference here calls for
// a new analysis.
json did_save(Session& s, const json& params) {
    Document& d = s.document(params);
    // The file as kept is what tells its encoding.
    const GameEncoding kept = s.encoding_of(d.uri);
    if (kept != d.encoding) {
        d.encoding = kept;
        s.changed(d, Server::Clock::now());
    }
    return nullptr;
}

json did_close(Session& s, const json& params) {
    Document& d = s.document(params);
    // A copy, because d and its uri are destroyed by the erase below while the name is still
    // needed.
    const std::string uri = d.uri;
    // Diagnostics stay in the editor until replaced, so an empty list clears those of the closed
    // document.
    s.notify("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", json::array()}});
    s.explore_due.erase(uri);
    s.documents.erase(uri);
    return nullptr;
}

json did_change_configuration(Session& s, const json& params) {
    const json settings = params.value("settings", json::object());
    const std::optional<GameEncoding> before = s.settings.encoding;
    // Takes the settings nested under "kordal" or directly: {"kordal": {"lineWeights": true}} and
    // {"lineWeights": true} have the same effect.
    s.apply_settings(settings.contains("kordal") ? settings["kordal"] : settings);
    // Of the settings, only the encoding enters the analysis, so the other ones do not cause the
    // open documents to be analysed again. With "auto", each document's encoding is looked up
    // anew.
    if (s.settings.encoding != before) {
        for (auto& [uri, d] : s.documents) {
            d.encoding = s.encoding_of(uri);
            s.changed(d, Server::Clock::now());
        }
    }
    // The client fetches hints and lenses itself and would keep showing the old ones; this asks it
    // to fetch them again, if it said it can.
    if (s.refresh_inlay_hints) s.request("workspace/inlayHint/refresh");
    if (s.refresh_code_lenses) s.request("workspace/codeLens/refresh");
    return nullptr;
}

json hover(Session& s, const json& params) {
    const Document& d = s.document(params);
    if (d.oversized()) return nullptr;
    return hover_at(s.mapper(d), position_param(params.at("position")));
}

json completion(Session& s, const json& params) {
    const Document& d = s.document(params);
    return completion_at(s.mapper(d), position_param(params.at("position")), s.snippets);
}

json symbols(Session& s, const json& params) { return document_symbols(s.mapper(s.document(params))); }

json definition(Session& s, const json& params) {
    const Document& d = s.document(params);
    if (d.oversized()) return nullptr;
    return definition_at(s.mapper(d), position_param(params.at("position")));
}

json references(Session& s, const json& params) {
    const Document& d = s.document(params);
    if (d.oversized()) return nullptr;
    // A client that leaves the flag out gets the declarations as well.
    const bool declaration = params.value("/context/includeDeclaration"_json_pointer, true);
    return references_at(s.mapper(d), position_param(params.at("position")), declaration);
}

json folding(Session& s, const json& params) { return folding_ranges(s.mapper(s.document(params))); }
json tokens(Session& s, const json& params) { return semantic_tokens(s.mapper(s.document(params))); }

// The document is looked up before the setting is tested, so an unknown URI is an error even with
// line weights switched off. Only the lines of the range count; its characters are not read.
json inlay(Session& s, const json& params) {
    const Document& d = s.document(params);
    if (!s.settings.line_weights) return json::array();
    const json& range = params.at("range");
    return inlay_hints(s.mapper(d), range.at("start").at("line").get<int32_t>(), range.at("end").at("line").get<int32_t>());
}

json lenses(Session& s, const json& params) {
    const Document& d = s.document(params);
    if (d.oversized()) return json::array();
    return code_lenses(s.mapper(d));
}

// One row of the dispatch table. The request flag must match how the protocol sends the method:
// receive() drops a request that comes without an id and refuses a notification that comes with
// one.
struct Method {
    std::string_view name;
    bool request;   // else a notification, which gets no reply
    Handler run;
};

constexpr Method kMethods[] = {
    {"initialize", true, initialize},                                   // capabilities, encoding
    {"initialized", false, initialized},                                // nothing to do
    {"shutdown", true, shutdown},                                       // then only exit
    {"exit", false, exit_notification},                                 // ends serve()
    {"textDocument/didOpen", false, did_open},                          // analyse, publish
    {"textDocument/didChange", false, did_change},                      // apply, analyse, publish
    {"textDocument/didSave", false, did_save},                          // the kept file's encoding
    {"textDocument/didClose", false, did_close},                        // forget, clear diagnostics
    {"workspace/didChangeConfiguration", false, did_change_configuration},  // kordal.* settings
    {"textDocument/hover", true, hover},                                // variables, statements
    {"textDocument/completion", true, completion},                      // names and statement forms
    {"textDocument/documentSymbol", true, symbols},                     // selections and blocks
    {"textDocument/definition", true, definition},                      // a user variable's assignments
    {"textDocument/references", true, references},                      // a user variable's uses
    {"textDocument/foldingRange", true, folding},                       // selections and blocks
    {"textDocument/semanticTokens/full", true, tokens},                 // the colours
    {"textDocument/inlayHint", true, inlay},                            // each line's weight
    {"textDocument/codeLens", true, lenses},                            // the program's weight
    {"$/cancelRequest", false, ignored},                                // every request is answered at once
    {"$/setTrace", false, ignored},                                     // no trace is written
};

const Method* find_method(std::string_view name) {
    for (const Method& m : kMethods) {
        if (m.name == name) return &m;
    }
    return nullptr;
}

}  // namespace

// The session receives *this while the server is still being built, which works because its
// constructor only stores the reference.
Server::Server(Send send, Explorer explorer) : session_(std::make_unique<Session>(*this, std::move(send), std::move(explorer))) {}
// Defined here, where Session is complete, since unique_ptr needs the full type to delete it.
Server::~Server() = default;

// The id of an unreadable message is unknown, so the error carries null, as JSON-RPC asks.
void Server::bad_frame(std::string_view reason) {
    session_->error(nullptr, parse_error, "unreadable message: " + std::string(reason));
}

// Handles one message body. The form is checked first, then the method, then the state, and only
// then does the handler run; each check relies on those before it. Exceptions from parsing and
// from handlers end as an error reply or a log line, so a bad message does not stop the loop.
void Server::receive(std::string_view body) {
    Session& s = *session_;
    json message;
    try {
        message = json::parse(body);
    } catch (const json::parse_error& e) {
        s.error(nullptr, parse_error, std::string("the message is not JSON: ") + e.what());
        return;
    }
    if (!message.is_object() || message.value("jsonrpc", json()) != "2.0") {
        s.error(nullptr, invalid_request, "a message is a JSON-RPC 2.0 object");
        return;
    }
    // Null and fractional ids do not count: {"id": 1.5} is refused below instead of passing for a
    // notification.
    const bool has_id = message.contains("id") && (message["id"].is_number_integer() || message["id"].is_string());
    const json id = has_id ? message["id"] : json();
    if (!message.contains("method")) {
        if (has_id && (message.contains("result") || message.contains("error"))) return;   // a reply to a request of ours
        s.error(id, invalid_request, "a message without a method");
        return;
    }
    if (!message["method"].is_string() || (message.contains("id") && !has_id)) {
        s.error(id, invalid_request, "a method is a string, an id a number or a string");
        return;
    }
    const std::string method = message["method"].get<std::string>();
    const json params = message.value("params", json::object());
    const Method* m = find_method(method);
    // Unknown notifications, and request methods sent without an id, are dropped silently.
    if (!has_id) {
        // A notification: nothing is answered, a fault goes to the client's log.
        if (m == nullptr || m->request) return;
        if (state_ == ServerState::exited) return;
        // Exit is obeyed in any state, even before initialize; the other notifications act only
        // while the server is running.
        if (method != "exit" && state_ != ServerState::running) return;
        try {
            m->run(s, params);
        } catch (const RequestError& e) {
            s.log(log_error, method + ": " + e.message);
        } catch (const std::exception& e) {
            s.log(log_error, method + ": " + e.what());
        }
        return;
    }
    if (m == nullptr || !m->request) {
        s.error(id, method_not_found, "no method " + method);
        return;
    }
    // An unknown method has been refused by now, so it gets method_not_found even before
    // initialize.
    if (state_ == ServerState::uninitialized && method != "initialize") {
        s.error(id, server_not_initialized, "the server is not initialized yet");
        return;
    }
    // Stands before the shutdown check, so a second initialize gets this answer even after
    // shutdown.
    if (state_ != ServerState::uninitialized && method == "initialize") {
        s.error(id, invalid_request, "the server is initialized already");
        return;
    }
    if (state_ == ServerState::shutdown_requested || state_ == ServerState::exited) {
        s.error(id, invalid_request, "the server is shutting down");
        return;
    }
    try {
        json result = m->run(s, params);
        // Reached only if initialize did not throw, so after a failed attempt the client may try
        // again.
        if (method == "initialize") state_ = ServerState::running;
        s.reply(id, std::move(result));
    } catch (const RequestError& e) {
        // The order of the handlers matters: json::exception derives from std::exception and has
        // to be caught first, or bad parameters would be reported as an internal error.
        s.error(id, e.code, e.message);
    } catch (const json::exception& e) {
        s.error(id, invalid_params, std::string("parameters: ") + e.what());
    } catch (const std::exception& e) {
        s.error(id, internal_error, e.what());
    }
}

// Milliseconds until the earliest exploration: 0 if one is due already, -1 if none is waiting.
int Server::next_due_ms(Clock::time_point now) const {
    if (session_->explore_due.empty()) return -1;
    Clock::time_point first = Clock::time_point::max();
    for (const auto& [uri, due] : session_->explore_due) first = std::min(first, due);
    if (first <= now) return 0;
    // The cast cuts off fractions, so one is added to avoid waking too early: 2.7 ms gives 3.
    // Without it, 0.4 ms would give 0 and the loop would spin until the time came.
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(first - now).count()) + 1;
}

// Runs whatever is due by `now` and leaves the rest waiting.
void Server::run_explorations(Clock::time_point now) {
    Session& s = *session_;
    for (auto it = s.explore_due.begin(); it != s.explore_due.end();) {
        if (it->second > now) {
            ++it;
            continue;
        }
        // The document is looked up before the erase, which destroys the key, and erase() returns
        // the next entry to go on with. As the entry goes before the run, a failed exploration is
        // not repeated until the document changes again.
        const auto d = s.documents.find(it->first);
        it = s.explore_due.erase(it);
        if (d != s.documents.end()) s.explore(d->second);
    }
}

// No due time lies beyond the maximum, so everything waiting runs now, whatever its delay.
void Server::run_all_explorations() { run_explorations(Clock::time_point::max()); }

// Runs until exit arrives or the input ends. The server's send function holds a reference to
// `out`, which therefore has to outlive the call.
int serve(ByteSource& source, std::ostream& out, Explorer explorer) {
    Server server([&out](std::string_view body) { write_message(out, body); }, std::move(explorer));
    MessageReader reader(source);
    while (server.state() != ServerState::exited) {
        // The time limit is worked out anew each turn, because the message just handled may have
        // set, moved or removed a due time.
        const Incoming in = reader.read(server.next_due_ms(Server::Clock::now()));
        switch (in.kind) {
            case Incoming::Kind::message: server.receive(in.text); break;
            case Incoming::Kind::bad_frame: server.bad_frame(in.text); break;
            case Incoming::Kind::timeout: server.run_explorations(Server::Clock::now()); break;
            case Incoming::Kind::end: return 1;   // the client went without "exit"
        }
    }
    return server.exit_code();
}

}  // namespace k2::lsp
