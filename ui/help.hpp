// The four pages of key help in the list window.
#pragma once

namespace k2 {

struct Context;

// Shows the pages from the first; returns after the last page or at ESC on any page.
void show_help(Context& ctx);

}  // namespace k2
