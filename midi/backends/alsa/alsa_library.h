// alsa-lib, loaded when the MIDI system is first used rather than when the program starts:
// linking it would have the dynamic loader map and relocate it at every start, before the
// window shows, in a program that may never touch MIDI. The backends call alsa-lib only
// through this table; its types and constants still come from <alsa/asoundlib.h>.
#pragma once

#include <alsa/asoundlib.h>

#include <cstddef>
#include <string>
#include <vector>

namespace korvane::alsa {

// Every alsa-lib function the backends call, by its name without the "snd_" prefix.
#define KORVANE_ALSA_FUNCTIONS(X)     \
    X(lib_error_set_handler)          \
    X(strerror)                       \
    X(midi_event_new)                 \
    X(midi_event_free)                \
    X(midi_event_encode)              \
    X(midi_event_decode)              \
    X(midi_event_no_status)           \
    X(midi_event_reset_encode)        \
    X(rawmidi_open)                   \
    X(rawmidi_close)                  \
    X(rawmidi_read)                   \
    X(rawmidi_poll_descriptors)       \
    X(rawmidi_poll_descriptors_count) \
    X(seq_open)                       \
    X(seq_close)                      \
    X(seq_client_id)                  \
    X(seq_set_client_name)            \
    X(seq_create_simple_port)         \
    X(seq_connect_from)               \
    X(seq_subscribe_port)             \
    X(seq_get_port_subscription)      \
    X(seq_get_any_port_info)          \
    X(seq_query_next_client)          \
    X(seq_query_next_port)            \
    X(seq_event_output)               \
    X(seq_event_input)                \
    X(seq_drain_output)               \
    X(seq_drop_output)                \
    X(seq_sync_output_queue)          \
    X(seq_poll_descriptors)           \
    X(seq_poll_descriptors_count)     \
    X(seq_client_info_malloc)         \
    X(seq_client_info_free)           \
    X(seq_client_info_set_client)     \
    X(seq_client_info_get_client)     \
    X(seq_client_info_get_name)       \
    X(seq_client_info_get_type)       \
    X(seq_client_info_get_card)       \
    X(seq_port_info_sizeof)           \
    X(seq_port_info_malloc)           \
    X(seq_port_info_free)             \
    X(seq_port_info_set_client)       \
    X(seq_port_info_set_port)         \
    X(seq_port_info_get_port)         \
    X(seq_port_info_get_name)         \
    X(seq_port_info_get_type)         \
    X(seq_port_info_get_capability)   \
    X(seq_port_subscribe_sizeof)      \
    X(seq_port_subscribe_set_sender)  \
    X(seq_port_subscribe_set_dest)    \
    X(seq_port_subscribe_set_exclusive)

struct Library {
#define KORVANE_ALSA_POINTER(name) decltype(&::snd_##name) name = nullptr;
    KORVANE_ALSA_FUNCTIONS(KORVANE_ALSA_POINTER)
#undef KORVANE_ALSA_POINTER
};

// Zeroed storage for one of alsa-lib's opaque records of `size` bytes (its *_sizeof()), in
// place of its *_alloca macros, which would call alsa-lib directly.
class Record {
  public:
    explicit Record(std::size_t size)
        : storage_((size + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t)) {}
    template <typename T>
    T* As() {
        return reinterpret_cast<T*>(storage_.data());
    }

  private:
    std::vector<std::max_align_t> storage_;
};

// The file the system backends load.
inline constexpr const char* kLibraryFile = "libasound.so.2";

// The library in `file` with all its functions, loaded on the first call for that file and
// kept for the rest of the run (its error printing to stderr turned off: a missing sequencer
// is an ordinary state here); nullptr when it cannot be loaded or lacks one of them, which the
// backends treat as a system without a sequencer. Safe to call from any thread.
const Library* Load(const std::string& file = kLibraryFile);

// Why the library in `file` could not be loaded, as the backends report it; the program's
// text, without a line end.
std::string LoadFailureText(const std::string& file = kLibraryFile);

}  // namespace korvane::alsa
