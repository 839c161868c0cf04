/*
 * Opens a library file, fills a table with its functions and remembers the outcome under the file
 * name, failures included. Load and LoadFailureText both go through Find, so whichever is called
 * first does the loading and the other reads the same entry. A file that failed is not tried again
 * during the run.
 */
#include "midi/backends/alsa/alsa_library.h"

#include <dlfcn.h>

#include <map>
#include <memory>
#include <mutex>

#include "report/text.h"

namespace korvane::alsa {

namespace {

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

struct Loaded {
    std::unique_ptr<Library> library;  // null when it could not be loaded
    std::string failure;
};

std::mutex loadMutex;
std::map<std::string, Loaded>& LoadedFiles() {
    static std::map<std::string, Loaded> files;
    return files;
}

Loaded LoadFile(const std::string& file) {
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // Reading dlerror also clears it, so the text is fetched once and kept.
        const char* why = dlerror();
        return {nullptr, why != nullptr ? why : ""};
    }
    auto library = std::make_unique<Library>();
    std::string missing;
// For seq_open this looks up "snd_seq_open". Only the first missing name is kept for the message.
#define KORVANE_ALSA_LOOKUP(name)                                                           \
    library->name = reinterpret_cast<decltype(library->name)>(dlsym(handle, "snd_" #name)); \
    if (library->name == nullptr && missing.empty())                                        \
        missing = "snd_" #name;
    KORVANE_ALSA_FUNCTIONS(KORVANE_ALSA_LOOKUP)
#undef KORVANE_ALSA_LOOKUP
    if (!missing.empty()) {
        dlclose(handle);
        return {nullptr, Format("%s has no %s", file.c_str(), missing.c_str())};
    }
    // The handle stays open: the table points into the library until the program ends.
    library->lib_error_set_handler(IgnoreAlsaError);
    return {std::move(library), {}};
}

const Loaded& Find(const std::string& file) {
    // Held during loading too, so two threads cannot load the same file twice. The returned
    // reference outlives the lock because map entries stay in place when others are added, and
    // none is erased.
    std::lock_guard lock(loadMutex);
    auto& files = LoadedFiles();
    auto found = files.find(file);
    if (found == files.end())
        found = files.emplace(file, LoadFile(file)).first;
    return found->second;
}

}  // namespace

const Library* Load(const std::string& file) {
    return Find(file).library.get();
}

std::string LoadFailureText(const std::string& file) {
    const Loaded& loaded = Find(file);
    if (loaded.library)
        return {};
    return Format("MIDI is not available: the ALSA library could not be loaded (%s).",
                  loaded.failure.c_str());
}

}  // namespace korvane::alsa
