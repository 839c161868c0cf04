#include "app/platform/qt/font_warm_up.h"

#if defined(__unix__) && !defined(__APPLE__)
#include <dlfcn.h>
#endif

namespace korvane::qt {

namespace {

#if defined(__unix__) && !defined(__APPLE__)
// fontconfig's FcInit, from the copy already loaded, or null when there is none: the program
// does not link fontconfig itself, and must not load it where Qt does not use it.
using FcInitFunction = int (*)();

FcInitFunction LoadedFcInit() {
    void* library = dlopen("libfontconfig.so.1", RTLD_LAZY | RTLD_NOLOAD);
    if (library == nullptr)
        return nullptr;
    auto* function = reinterpret_cast<FcInitFunction>(dlsym(library, "FcInit"));
    // Qt keeps the library loaded for the life of the process; this reference is not needed.
    dlclose(library);
    return function;
}
#endif

}  // namespace

FontConfigWarmUp::FontConfigWarmUp() {
#if defined(__unix__) && !defined(__APPLE__)
    if (const FcInitFunction fcInit = LoadedFcInit())
        thread_ = std::thread([fcInit] { fcInit(); });
#endif
}

FontConfigWarmUp::~FontConfigWarmUp() {
    Wait();
}

void FontConfigWarmUp::Wait() {
    if (thread_.joinable())
        thread_.join();
}

}  // namespace korvane::qt
