#include "cli/dx9_json.h"

#include <algorithm>
#include <vector>

#include "cli/cli_common.h"
#include "report/text.h"
#include "voice/dx9.h"

namespace korvane::cli {

std::string Dx9Json(const PackedVoice& record) {
    const Dx9Facts facts = Dx9FactsOf(record);
    std::string json = std::string("{\"loads\":") + (facts.verdict.loads ? "true" : "false") +
                       ",\"algorithm\":" + Format("%d", facts.verdict.algorithm) +
                       ",\"dx9Algorithm\":" +
                       (facts.verdict.dx9Algorithm ? Format("%d", *facts.verdict.dx9Algorithm)
                                                   : std::string("null")) +
                       ",\"changes\":[";
    for (std::size_t i = 0; i < facts.changes.size(); ++i) {
        if (i > 0)
            json += ',';
        json += JsonString(Dx9ChangeText(facts.changes[i]));
    }
    json += "],\"fingerprint\":\"" + Dx9FingerprintText(facts.fingerprint) + "\"}";
    return json;
}

std::string StoreJsonWithDx9(const PatchStore& store,
                             const std::function<std::string(int)>& moreKeys) {
    const std::vector<int> selected = store.list.SelectedPositions();
    std::string json = "[";
    for (int i = 0; i < store.Count(); ++i) {
        const PackedVoice& record = store.Record(i);
        std::string entry = EntryJson(
            EntryLabel(store[i]), std::binary_search(selected.begin(), selected.end(), i), record);
        entry.pop_back();  // its closing brace: the dx9 key and any more go last
        if (i > 0)
            json += ',';
        json += entry + ",\"dx9\":" + Dx9Json(record) + (moreKeys ? moreKeys(i) : "") + "}";
    }
    json += ']';
    return json;
}

}  // namespace korvane::cli
