/*
 * Both readers give one command line per call and nullopt at the end of input.
 */
#include "tools/lab/debug_line.hpp"

#include <cstdlib>
#include <istream>
#include <ostream>

#include <editline/readline.h>

namespace k2::lab {

std::optional<std::string> TerminalLineReader::read(const std::string& prompt) {
    char* line = readline(prompt.c_str());
    if (line == nullptr) return std::nullopt;
    std::string text(line);
    // The buffer from readline belongs to the caller, so it is copied into a string and freed.
    std::free(line);
    if (text.find_first_not_of(" \t") != std::string::npos) add_history(text.c_str());
    return text;
}

std::optional<std::string> StreamLineReader::read(const std::string& prompt) {
    std::string line;
    if (!std::getline(in_, line)) return std::nullopt;
    // A script with CRLF line ends keeps its '\r' after getline.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    echo_ << prompt << line << "\n";
    return line;
}

}  // namespace k2::lab
