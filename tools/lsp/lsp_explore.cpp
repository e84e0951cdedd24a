// The exploration the server runs after a pause in typing.
#include "tools/lsp/lsp_server.hpp"

namespace k2::lsp {

std::vector<Finding> explore_program(std::span<const uint8_t>) { return {}; }

}  // namespace k2::lsp
