// The PCM part of alsa-lib, loaded on the first Play rather than linked: linking would have
// the dynamic loader map it at every start, in a program that may never play a sound. The
// MIDI layer loads its own table of the sequencer's functions; the two layers stand side by
// side, and the dynamic loader maps the library once for both. Types and constants still
// come from <alsa/asoundlib.h>.
#pragma once

#include <alsa/asoundlib.h>

#include <string>

namespace korvane::alsa_pcm {

// Every alsa-lib function the PCM backend calls, by its name without the "snd_" prefix.
#define KORVANE_ALSA_PCM_FUNCTIONS(X)    \
    X(lib_error_set_handler)             \
    X(strerror)                          \
    X(pcm_open)                          \
    X(pcm_close)                         \
    X(pcm_set_params)                    \
    X(pcm_get_params)                    \
    X(pcm_sw_params_sizeof)              \
    X(pcm_sw_params_current)             \
    X(pcm_sw_params_set_start_threshold) \
    X(pcm_sw_params)                     \
    X(pcm_writei)                        \
    X(pcm_wait)                          \
    X(pcm_recover)                       \
    X(pcm_drain)                         \
    X(pcm_drop)                          \
    X(pcm_state)                         \
    X(pcm_delay)

struct Library {
#define KORVANE_ALSA_PCM_POINTER(name) decltype(&::snd_##name) name = nullptr;
    KORVANE_ALSA_PCM_FUNCTIONS(KORVANE_ALSA_PCM_POINTER)
#undef KORVANE_ALSA_PCM_POINTER
};

inline constexpr const char* kLibraryFile = "libasound.so.2";

// The library in `file` with all its functions, loaded on the first call for that file and
// kept for the rest of the run (its printing to stderr turned off: a missing device is an
// ordinary state here); nullptr when it cannot be loaded or lacks one of them. Safe to call
// from any thread.
const Library* Load(const std::string& file = kLibraryFile);

// Why the library in `file` could not be loaded, in the loader's words; empty once loaded.
std::string LoadFailure(const std::string& file = kLibraryFile);

}  // namespace korvane::alsa_pcm
