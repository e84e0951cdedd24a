// Everything the game calls on the machine, in one include.
#pragma once

#include "platform/host/backend.hpp"
#include "platform/machine/console.hpp"
#include "platform/machine/graphics.hpp"
#include "platform/machine/keyboard.hpp"
#include "platform/machine/machine.hpp"
#include "platform/machine/palette.hpp"
#include "platform/machine/sound.hpp"
#include "platform/machine/text_layer.hpp"
#include "platform/machine/timer.hpp"
