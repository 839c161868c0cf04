#include "audio/backends/alsa/alsa_pcm_library.h"

#include <dlfcn.h>

#include <map>
#include <memory>
#include <mutex>

namespace korvane::alsa_pcm {

namespace {

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

struct Loaded {
    std::unique_ptr<Library> library;  // null when it could not be loaded
    std::string failure;
};

Loaded LoadFile(const std::string& file) {
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        return {nullptr, why != nullptr ? why : file + " could not be loaded"};
    }
    auto library = std::make_unique<Library>();
    std::string missing;
#define KORVANE_ALSA_PCM_LOOKUP(name)                                                       \
    library->name = reinterpret_cast<decltype(library->name)>(dlsym(handle, "snd_" #name)); \
    if (library->name == nullptr && missing.empty())                                        \
        missing = "snd_" #name;
    KORVANE_ALSA_PCM_FUNCTIONS(KORVANE_ALSA_PCM_LOOKUP)
#undef KORVANE_ALSA_PCM_LOOKUP
    if (!missing.empty()) {
        dlclose(handle);
        return {nullptr, file + " has no " + missing};
    }
    // The handle stays open: the table points into the library until the program ends.
    library->lib_error_set_handler(IgnoreAlsaError);
    return {std::move(library), {}};
}

const Loaded& Find(const std::string& file) {
    static std::mutex mutex;
    static std::map<std::string, Loaded> files;
    std::lock_guard lock(mutex);
    auto found = files.find(file);
    if (found == files.end())
        found = files.emplace(file, LoadFile(file)).first;
    return found->second;
}

}  // namespace

const Library* Load(const std::string& file) {
    return Find(file).library.get();
}

std::string LoadFailure(const std::string& file) {
    return Find(file).failure;
}

}  // namespace korvane::alsa_pcm
