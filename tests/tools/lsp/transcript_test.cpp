// The server driven by transcripts, one file per feature in transcripts/: every message sent
// goes through the transport as framed bytes, and every message the server writes must be
// expected, in order.
//
//   # ...                a comment
//   --> JSON             a message sent (it may go on over the lines that follow)
//   --> raw TEXT         bytes sent as they are, with \r, \n and \\ as in C
//   <-- JSON             the next message written holds at least this: every member given, with
//                        "@any" for any value and "@has:TEXT" for a string holding TEXT
//   pause                the pause in typing: every waiting exploration runs
//   exit N               the server has exited with code N
//
// In a message sent, "@repeat:N:TEXT" stands for TEXT N times and "@file:PATH" for the text of
// a file of the sources.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/file_text.hpp"
#include "tools/lsp/lsp_server.hpp"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

const fs::path kTranscripts = fs::path(KORVEL2_SOURCE_DIR) / "tests/tools/lsp/transcripts";

using k2test::read_file;

std::string unescape(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char c = s[++i];
        out += c == 'r' ? '\r' : c == 'n' ? '\n' : c == 't' ? '\t' : c;
    }
    return out;
}

void expand(json& value) {
    if (value.is_string()) {
        const std::string s = value.get<std::string>();
        if (s.rfind("@repeat:", 0) == 0) {
            const size_t colon = s.find(':', 8);
            const size_t n = std::stoul(s.substr(8, colon - 8));
            const std::string piece = s.substr(colon + 1);
            std::string text;
            text.reserve(piece.size() * n);
            for (size_t i = 0; i < n; ++i) text += piece;
            value = text;
        } else if (s.rfind("@file:", 0) == 0) {
            value = read_file(fs::path(KORVEL2_SOURCE_DIR) / s.substr(6));
        }
    } else if (value.is_structured()) {
        for (json& v : value) expand(v);
    }
}

// Where `actual` fails to hold `expected`, or empty.
std::string mismatch(const json& expected, const json& actual, const std::string& path = "") {
    if (expected.is_string()) {
        const std::string e = expected.get<std::string>();
        if (e == "@any") return {};
        if (e.rfind("@has:", 0) == 0) {
            if (actual.is_string() && actual.get<std::string>().find(e.substr(5)) != std::string::npos) return {};
            return path + ": " + actual.dump() + " does not hold " + e.substr(5);
        }
    }
    if (expected.is_object()) {
        if (!actual.is_object()) return path + ": " + actual.dump() + " is no object";
        for (const auto& [key, value] : expected.items()) {
            if (!actual.contains(key)) return path + "/" + key + ": missing in " + actual.dump().substr(0, 300);
            std::string m = mismatch(value, actual[key], path + "/" + key);
            if (!m.empty()) return m;
        }
        return {};
    }
    if (expected.is_array()) {
        if (!actual.is_array() || actual.size() != expected.size()) return path + ": " + actual.dump().substr(0, 600) + " is not " + expected.dump();
        for (size_t i = 0; i < expected.size(); ++i) {
            std::string m = mismatch(expected[i], actual[i], path + "/" + std::to_string(i));
            if (!m.empty()) return m;
        }
        return {};
    }
    if (expected != actual) return path + ": " + actual.dump().substr(0, 300) + " is not " + expected.dump();
    return {};
}

struct Step {
    int line;
    std::string kind;   // "-->", "raw", "<--", "pause", "exit"
    std::string text;
};

std::vector<Step> read_steps(const std::string& text) {
    std::vector<Step> steps;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("--> raw ", 0) == 0) steps.push_back({number, "raw", unescape(line.substr(8))});
        else if (line.rfind("--> ", 0) == 0) steps.push_back({number, "-->", line.substr(4)});
        else if (line.rfind("<-- ", 0) == 0) steps.push_back({number, "<--", line.substr(4)});
        else if (line == "pause") steps.push_back({number, "pause", ""});
        else if (line.rfind("exit ", 0) == 0) steps.push_back({number, "exit", line.substr(5)});
        else if (!steps.empty() && (steps.back().kind == "-->" || steps.back().kind == "<--")) steps.back().text += "\n" + line;
        else ADD_FAILURE() << "line " << number << ": " << line;
    }
    return steps;
}

void run_transcript(const fs::path& file) {
    std::deque<std::string> written;
    // Exploration in match states only: the findings do not hang on the data file.
    static const k2::lsp::Explorer explorer = k2::lsp::check_explorer(false);
    k2::lsp::Server server([&](std::string_view body) { written.emplace_back(body); }, explorer);
    const auto send = [&](const std::string& bytes) {
        std::istringstream in(bytes);
        k2::lsp::StreamSource source(in);
        k2::lsp::MessageReader reader(source);
        for (;;) {
            const k2::lsp::Incoming got = reader.read();
            if (got.kind == k2::lsp::Incoming::Kind::message) server.receive(got.text);
            else if (got.kind == k2::lsp::Incoming::Kind::bad_frame) server.bad_frame(got.text);
            else break;
        }
    };
    for (const Step& step : read_steps(read_file(file))) {
        SCOPED_TRACE(file.filename().string() + ":" + std::to_string(step.line));
        if (step.kind == "-->") {
            json message = json::parse(step.text);
            expand(message);
            const std::string body = message.dump();
            send("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
        } else if (step.kind == "raw") {
            send(step.text);
        } else if (step.kind == "<--") {
            ASSERT_FALSE(written.empty()) << "nothing written; expected " << step.text;
            const json actual = json::parse(written.front());
            written.pop_front();
            const std::string m = mismatch(json::parse(step.text), actual);
            EXPECT_TRUE(m.empty()) << m;
        } else if (step.kind == "pause") {
            server.run_all_explorations();
        } else if (step.kind == "exit") {
            EXPECT_EQ(server.state(), k2::lsp::ServerState::exited);
            EXPECT_EQ(server.exit_code(), std::stoi(step.text));
        }
    }
    for (const std::string& extra : written) ADD_FAILURE() << file.filename().string() << ": not expected: " << extra.substr(0, 400);
}

class Transcript : public testing::TestWithParam<std::string> {};

TEST_P(Transcript, RepliesAsWritten) { run_transcript(kTranscripts / GetParam()); }

std::vector<std::string> transcript_names() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(kTranscripts)) {
        if (entry.path().extension() == ".test") names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

INSTANTIATE_TEST_SUITE_P(Lsp, Transcript, testing::ValuesIn(transcript_names()), [](const testing::TestParamInfo<std::string>& param_info) {
    std::string name = param_info.param.substr(0, param_info.param.size() - 5);
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
});

}  // namespace
