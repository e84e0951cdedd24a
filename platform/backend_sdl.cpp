/*
 * Returns a null backend for any context, creating no object.
 */
#include <memory>

#include "platform/backend.hpp"

namespace k2 {

std::shared_ptr<Backend> make_sdl_backend(Context&) { return nullptr; }

}  // namespace k2
