#include "voice/voice.h"

#include "voice/parameters.h"

namespace korvane {

PackedVoice PackVoice(const UnpackedVoice& voice) {
    PackedVoice out{};
    for (const Parameter& parameter : Parameters())
        WriteParameter(out, parameter, voice[parameter.unpackedOffset]);
    return out;
}

UnpackedVoice UnpackVoice(const PackedVoice& voice) {
    UnpackedVoice out{};
    for (const Parameter& parameter : Parameters())
        WriteParameter(out, parameter, ParameterBits(voice, parameter));
    return out;
}

}  // namespace korvane
