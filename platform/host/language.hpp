// The language of the texts a player reads: the game's own Japanese, or the English edition
// (KORVEL2_LANG=en): help pages, usage screen, key help, fatal and kordal error messages.
// Read from the environment at every ask, so it holds no state; only error and help paths ask.
#pragma once

namespace k2 {

// Whether KORVEL2_LANG asks for the English edition ("en"; anything else is the Japanese).
bool english_edition();

}  // namespace k2
