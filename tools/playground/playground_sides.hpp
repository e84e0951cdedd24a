// The sides of a playground match as the page names them: a program of an editor
// ({text, name}), a built-in opponent ({builtin: 'hard_5'}) or an example ({example:
// 'keeper.kdl'}), turned into what the lab's play takes (a program file or "@:name").
#pragma once

#include <string>
#include <vector>

#include "tools/playground/playground_state.hpp"

namespace k2::playground {

// The example programs of the folder (*.kdl), by name.
std::vector<std::string> example_names(const std::string& examples_dir);

// A file name for an editor's program: the name's letters, digits, "_", "-" and "." (any other
// byte becomes "_", no leading "."), at most 64 bytes, ending in ".kdl"; "bot.kdl" for none.
std::string program_file_name(const std::string& name);

// The program files of one request's editor sides, in a folder of their own that is removed
// with this.
class SideFiles {
   public:
    SideFiles();
    ~SideFiles();
    SideFiles(const SideFiles&) = delete;
    SideFiles& operator=(const SideFiles&) = delete;

    // What the lab's play takes for side `side` of the request (its field "left" or "right").
    std::string argument(const ServiceState& state, const json& side, const char* seat);

   private:
    std::string folder_;
    int written_ = 0;
};

}  // namespace k2::playground
