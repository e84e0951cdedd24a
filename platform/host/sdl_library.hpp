// The SDL library, opened when the first window opens. A headless process (KORVEL2_VIDEO=none)
// never maps it, nor the window system's libraries it brings along: mapping them took about a
// third of the CPU time of a one-match run.
#pragma once

#include <SDL2/SDL.h>

namespace k2 {

// The SDL functions the window backend calls.
struct SdlLibrary {
    decltype(&::SDL_Init) Init;
    decltype(&::SDL_InitSubSystem) InitSubSystem;
    decltype(&::SDL_SetHint) SetHint;
    decltype(&::SDL_getenv) getenv;
    decltype(&::SDL_GetCurrentVideoDriver) GetCurrentVideoDriver;
    decltype(&::SDL_CreateWindow) CreateWindow;
    decltype(&::SDL_DestroyWindow) DestroyWindow;
    decltype(&::SDL_GetWindowFlags) GetWindowFlags;
    decltype(&::SDL_SetWindowFullscreen) SetWindowFullscreen;
    decltype(&::SDL_SetWindowSize) SetWindowSize;
    decltype(&::SDL_SetWindowPosition) SetWindowPosition;
    decltype(&::SDL_ShowWindow) ShowWindow;
    decltype(&::SDL_SetWindowTitle) SetWindowTitle;
    decltype(&::SDL_GetWindowBordersSize) GetWindowBordersSize;
    decltype(&::SDL_GetWindowDisplayIndex) GetWindowDisplayIndex;
    decltype(&::SDL_GetDisplayUsableBounds) GetDisplayUsableBounds;
    decltype(&::SDL_GetDisplayBounds) GetDisplayBounds;
    decltype(&::SDL_GetError) GetError;
    decltype(&::SDL_CreateRenderer) CreateRenderer;
    decltype(&::SDL_DestroyRenderer) DestroyRenderer;
    decltype(&::SDL_GetRendererOutputSize) GetRendererOutputSize;
    decltype(&::SDL_SetRenderDrawColor) SetRenderDrawColor;
    decltype(&::SDL_RenderClear) RenderClear;
    decltype(&::SDL_RenderSetViewport) RenderSetViewport;
    decltype(&::SDL_RenderCopy) RenderCopy;
    decltype(&::SDL_RenderPresent) RenderPresent;
    decltype(&::SDL_RenderReadPixels) RenderReadPixels;
    decltype(&::SDL_CreateTexture) CreateTexture;
    decltype(&::SDL_DestroyTexture) DestroyTexture;
    decltype(&::SDL_UpdateTexture) UpdateTexture;
    decltype(&::SDL_OpenAudioDevice) OpenAudioDevice;
    decltype(&::SDL_PauseAudioDevice) PauseAudioDevice;
    decltype(&::SDL_CloseAudioDevice) CloseAudioDevice;
    decltype(&::SDL_PollEvent) PollEvent;
    decltype(&::SDL_PumpEvents) PumpEvents;
    decltype(&::SDL_Delay) Delay;
};

// The library with every function found, opened on the first call; null when it cannot be
// opened or lacks a function (then no window opens). It stays open until the process ends.
const SdlLibrary* sdl_library();

}  // namespace k2
