// The "dx9" object korvane-cli adds to each entry of its JSON output: what the DX9 makes of
// the entry's voice.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "library/patch_store.h"
#include "voice/voice.h"

namespace korvane::cli {

// {"loads":bool,"algorithm":1-32,"dx9Algorithm":1-8 or null,"changes":[texts],
//  "fingerprint":"<16 hex digits>"}
std::string Dx9Json(const PackedVoice& record);

// StoreJson with a "dx9" key added to every entry, followed by what `moreKeys` gives for the
// entry's position (nothing, or keys each led by a comma); every other byte is as StoreJson
// writes it.
std::string StoreJsonWithDx9(const PatchStore& store,
                             const std::function<std::string(int)>& moreKeys = {});

}  // namespace korvane::cli
