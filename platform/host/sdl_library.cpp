/*
 * Loads SDL at run time instead of linking to it, and fills a table of function pointers that the
 * rest of the program calls through. The first call of sdl_library opens the library and looks up
 * each name; later calls return the same table, or null again if that one attempt failed.
 */
#include "platform/host/sdl_library.hpp"

#include <dlfcn.h>

namespace k2 {
namespace {

// The library's name as the dynamic linker knows it (its soname).
constexpr const char* kSdlSoname = "libSDL2-2.0.so.0";

// F is deduced from the field passed in, so the cast takes that field's type. The compiler cannot
// check the name against the field: a mismatched pair builds and then calls through the wrong
// signature.
template <typename F>
bool find(void* handle, const char* name, F& function) {
    function = reinterpret_cast<F>(::dlsym(handle, name));
    return function != nullptr;
}

bool open_library(SdlLibrary& sdl) {
    // RTLD_NOW binds the library's undefined functions here, so one that cannot be resolved gives
    // null now instead of failing at a later call.
    void* handle = ::dlopen(kSdlSoname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return false;
    // The chain stops at the first name not found, leaving the later pointers null. A field added
    // to SdlLibrary needs its pair here, or it stays null while the library still counts as open.
    return find(handle, "SDL_Init", sdl.Init) && find(handle, "SDL_InitSubSystem", sdl.InitSubSystem) &&
           find(handle, "SDL_SetHint", sdl.SetHint) && find(handle, "SDL_getenv", sdl.getenv) &&
           find(handle, "SDL_GetCurrentVideoDriver", sdl.GetCurrentVideoDriver) && find(handle, "SDL_CreateWindow", sdl.CreateWindow) &&
           find(handle, "SDL_DestroyWindow", sdl.DestroyWindow) && find(handle, "SDL_GetWindowFlags", sdl.GetWindowFlags) &&
           find(handle, "SDL_SetWindowFullscreen", sdl.SetWindowFullscreen) && find(handle, "SDL_SetWindowSize", sdl.SetWindowSize) &&
           find(handle, "SDL_SetWindowPosition", sdl.SetWindowPosition) && find(handle, "SDL_ShowWindow", sdl.ShowWindow) &&
           find(handle, "SDL_SetWindowTitle", sdl.SetWindowTitle) &&
           find(handle, "SDL_GetWindowBordersSize", sdl.GetWindowBordersSize) &&
           find(handle, "SDL_GetWindowDisplayIndex", sdl.GetWindowDisplayIndex) &&
           find(handle, "SDL_GetDisplayUsableBounds", sdl.GetDisplayUsableBounds) &&
           find(handle, "SDL_GetDisplayBounds", sdl.GetDisplayBounds) && find(handle, "SDL_GetError", sdl.GetError) &&
           find(handle, "SDL_CreateRenderer", sdl.CreateRenderer) && find(handle, "SDL_DestroyRenderer", sdl.DestroyRenderer) &&
           find(handle, "SDL_GetRendererOutputSize", sdl.GetRendererOutputSize) &&
           find(handle, "SDL_SetRenderDrawColor", sdl.SetRenderDrawColor) && find(handle, "SDL_RenderClear", sdl.RenderClear) &&
           find(handle, "SDL_RenderSetViewport", sdl.RenderSetViewport) &&
           find(handle, "SDL_RenderCopy", sdl.RenderCopy) && find(handle, "SDL_RenderPresent", sdl.RenderPresent) &&
           find(handle, "SDL_RenderReadPixels", sdl.RenderReadPixels) && find(handle, "SDL_CreateTexture", sdl.CreateTexture) &&
           find(handle, "SDL_DestroyTexture", sdl.DestroyTexture) && find(handle, "SDL_UpdateTexture", sdl.UpdateTexture) &&
           find(handle, "SDL_OpenAudioDevice", sdl.OpenAudioDevice) && find(handle, "SDL_PauseAudioDevice", sdl.PauseAudioDevice) &&
           find(handle, "SDL_CloseAudioDevice", sdl.CloseAudioDevice) && find(handle, "SDL_PollEvent", sdl.PollEvent) &&
           find(handle, "SDL_PumpEvents", sdl.PumpEvents) && find(handle, "SDL_Delay", sdl.Delay);
}

}  // namespace

const SdlLibrary* sdl_library() {
    static SdlLibrary sdl{};
    // Initialised once, even with several threads calling, and after sdl, which it fills.
    static const bool opened = open_library(sdl);
    return opened ? &sdl : nullptr;
}

}  // namespace k2
