// Everything the game calls on the machine, in one include.
#pragma once

#include "platform/backend.hpp"
#include "platform/console.hpp"
#include "platform/graphics.hpp"
#include "platform/keyboard.hpp"
#include "platform/machine.hpp"
#include "platform/palette.hpp"
#include "platform/sound.hpp"
#include "platform/text_layer.hpp"
#include "platform/timer.hpp"
