// korvane-cli library add|find|export|tag|favourite|hide ... [--library FILE]
// The voice library: whole collections in one database ("Korvane.library" in the current
// folder unless --library names another), searched by name and by what the DX9 makes of a
// voice, and voices taken from it into a patch file through the same save as `save`.
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/collection_reader.h"
#include "app/user_commands.h"
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "collection/background_work.h"
#include "collection/voice_library.h"
#include "library/patch_file.h"
#include "voice/dx9.h"

namespace korvane::cli {

namespace {

using collection::FoundVoice;
using collection::Query;
using collection::VoiceId;
using collection::VoiceLibrary;

const OptionSpec kLibraryOptions{
    {"--json", "--dx9-ready", "--favourite", "--with-hidden", "--off"},
    {"--library", "--name", "--max-loss", "--algorithm", "--category", "--tag", "--folder",
     "--fingerprint", "--sort", "--limit", "--offset", "--select", "-o", "--to", "--losses"}};

std::optional<double> ParseNumber(const std::string& text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The filters of find and export; the reason when one is malformed.
std::optional<Query> QueryOf(const ParsedArgs& options, std::string& error) {
    Query query;
    query.name = OptionValue(options, "--name").value_or("");
    query.dx9Ready = options.Has("--dx9-ready");
    query.favourite = options.Has("--favourite");
    query.withHidden = options.Has("--with-hidden");
    query.category = OptionValue(options, "--category").value_or("");
    query.tag = OptionValue(options, "--tag").value_or("");
    if (const auto folder = OptionValue(options, "--folder"))
        query.folder = AbsolutePath(*folder);
    if (const auto loss = OptionValue(options, "--max-loss")) {
        query.maxLoss = ParseNumber(*loss);
        if (!query.maxLoss) {
            error = "--max-loss takes a number";
            return std::nullopt;
        }
    }
    if (const auto algorithm = OptionValue(options, "--algorithm")) {
        query.algorithm = ParseInteger(*algorithm);
        if (!query.algorithm || *query.algorithm < 1 || *query.algorithm > 32) {
            error = "--algorithm takes 1-32";
            return std::nullopt;
        }
    }
    if (const auto fingerprint = OptionValue(options, "--fingerprint")) {
        std::uint64_t value = 0;
        const auto [end, failed] = std::from_chars(
            fingerprint->data(), fingerprint->data() + fingerprint->size(), value, 16);
        if (failed != std::errc() || end != fingerprint->data() + fingerprint->size()) {
            error = "--fingerprint takes 16 hexadecimal digits";
            return std::nullopt;
        }
        query.dx9Fingerprint = value;
    }
    if (const auto sort = OptionValue(options, "--sort")) {
        if (*sort == "name") {
            query.order = collection::SortOrder::Name;
        } else if (*sort == "loss") {
            query.order = collection::SortOrder::Loss;
        } else {
            error = "--sort takes name or loss";
            return std::nullopt;
        }
    }
    for (const auto& [option, target] :
         {std::pair{"--limit", &query.limit}, std::pair{"--offset", &query.offset}}) {
        if (const auto text = OptionValue(options, option)) {
            const std::optional<int> value = ParseInteger(*text);
            if (!value || *value < 0) {
                error = std::string(option) + " takes a whole number from 0";
                return std::nullopt;
            }
            *target = *value;
        }
    }
    return query;
}

// ["a","b"]
std::string JsonArray(const std::vector<std::string>& texts) {
    std::string json = "[";
    for (const std::string& text : texts) {
        if (json.size() > 1)
            json += ',';
        json += JsonString(text);
    }
    return json + "]";
}

std::string VoiceJson(const FoundVoice& voice) {
    std::vector<std::string> changes;
    for (unsigned bit = 0; bit < 32; ++bit) {
        if (voice.dx9Changes & (1u << bit))
            changes.emplace_back(Dx9ChangeText(static_cast<Dx9Change>(bit)));
    }
    std::string json = "{\"id\":" + std::to_string(voice.id) +
                       ",\"name\":" + JsonString(voice.name) +
                       ",\"names\":" + JsonArray(voice.names);
    json += ",\"files\":" + std::to_string(voice.files) +
            ",\"dx9Loads\":" + (voice.dx9Loads ? "true" : "false") +
            ",\"dx9Ready\":" + (voice.dx9Ready ? "true" : "false") +
            ",\"algorithm\":" + std::to_string(voice.algorithm) +
            ",\"changes\":" + JsonArray(changes);
    json += ",\"fingerprint\":" + JsonString(Dx9FingerprintText(voice.dx9Fingerprint)) +
            ",\"category\":" + JsonString(voice.category) +
            ",\"favourite\":" + (voice.favourite ? "true" : "false") +
            ",\"hidden\":" + (voice.hidden ? "true" : "false") +
            ",\"loss\":" + (voice.loss ? std::to_string(*voice.loss) : std::string("null")) +
            ",\"tags\":" + JsonArray(voice.tags);
    return json + "}";
}

// "#12  E.PIANO 1  (also: EPIANO)  3 files  DX9 ready  algorithm 5  Keys"
std::string VoiceLine(const FoundVoice& voice) {
    std::string line = "#" + std::to_string(voice.id) + "  " + voice.name;
    if (voice.names.size() > 1) {
        line += "  (also:";
        for (std::size_t i = 1; i < voice.names.size(); ++i) {
            line += (i > 1 ? ", " : " ");
            line += voice.names[i];
        }
        line += ")";
    }
    line += "  " + std::to_string(voice.files) + (voice.files == 1 ? " file" : " files");
    line += voice.dx9Ready ? "  DX9 ready" : voice.dx9Loads ? "  DX9 changes it" : "  DX9 refuses";
    line += "  algorithm " + std::to_string(voice.algorithm);
    if (voice.loss) {
        char loss[32];
        std::snprintf(loss, sizeof loss, "  loss %.3f", *voice.loss);
        line += loss;
    }
    if (!voice.category.empty())
        line += "  " + voice.category;
    if (voice.favourite)
        line += "  favourite";
    if (voice.hidden)
        line += "  hidden";
    for (const std::string& tag : voice.tags)
        line += "  #" + tag;
    return line;
}

int RunAdd(VoiceLibrary& library, const ParsedArgs& options, std::ostream& out) {
    std::vector<std::filesystem::path> paths;
    for (std::size_t i = 1; i < options.files.size(); ++i)
        paths.push_back(AbsolutePath(options.files[i]));
    const collection::AddSummary summary = library.Add(paths, ReadAsImportDoes);
    for (const collection::SkippedFile& skipped : summary.skipped)
        out << "skipped " << skipped.path << ": " << skipped.reason << '\n';
    out << summary.filesRead << " files read, " << summary.filesUnchanged << " unchanged, "
        << summary.filesRemoved << " removed, " << summary.skipped.size() << " skipped; "
        << summary.voicesFound << " voices found, " << summary.newVoices
        << " new; the library holds " << library.VoiceCount() << " voices from "
        << library.FileCount() << " files\n";
    if (!summary.error.empty()) {
        out << summary.error << '\n';
        return 1;
    }
    return 0;
}

int PrintVoices(const std::vector<FoundVoice>& found, bool json, std::ostream& out) {
    if (json) {
        out << "[";
        for (std::size_t i = 0; i < found.size(); ++i)
            out << (i ? "," : "") << VoiceJson(found[i]);
        out << "]\n";
    } else {
        for (const FoundVoice& voice : found)
            out << VoiceLine(voice) << '\n';
    }
    return 0;
}

// The voices named by --select (ids, as find shows them, in the order given), else those
// the filters find. A set takes at most 20, so ranges are read no further than one voice past
// that (a huge range is never expanded). `usageError` tells a malformed option from an id the
// library does not hold.
std::optional<std::vector<FoundVoice>> ChosenVoices(VoiceLibrary& library,
                                                    const ParsedArgs& options, std::string& error,
                                                    bool& usageError) {
    usageError = true;
    std::optional<Query> query = QueryOf(options, error);
    if (!query)
        return std::nullopt;
    const std::optional<std::string> select = OptionValue(options, "--select");
    if (!select)
        return library.Find(*query);
    const std::optional<std::vector<EntryRange>> ranges = ParseEntryList(*select);
    if (!ranges) {
        error = "--select takes voice numbers and ranges, e.g. 12,7,30-33";
        return std::nullopt;
    }
    usageError = false;
    std::vector<FoundVoice> chosen;
    for (const EntryRange& range : *ranges) {
        for (std::int64_t id = range.first;
             id <= range.last && chosen.size() <= static_cast<std::size_t>(kSetCapacity); ++id) {
            const auto record = library.Record(id);
            if (!record) {
                error = "there is no voice #" + std::to_string(id);
                return std::nullopt;
            }
            FoundVoice voice;
            voice.id = id;
            const std::vector<collection::Place> places = library.Places(id);
            voice.name = places.empty() ? "" : places.front().name;
            chosen.push_back(std::move(voice));
        }
    }
    return chosen;
}

int RunExport(VoiceLibrary& library, const ParsedArgs& options, std::ostream& out,
              std::ostream& err) {
    const std::optional<std::string> output = OptionValue(options, "-o");
    if (!output || output->empty())
        return UsageError(kLibraryCommand, err, "no output file given (-o OUT)");
    const std::filesystem::path target = AbsolutePath(*output);
    if (target.filename().empty())
        return UsageError(kLibraryCommand, err, "the output file " + *output + " has no file name");
    std::string error;
    bool usageError = false;
    const auto chosen = ChosenVoices(library, options, error, usageError);
    if (!chosen && usageError)
        return UsageError(kLibraryCommand, err, error);
    if (!chosen) {
        err << "korvane-cli library: " << error << '\n';
        return 1;
    }

    CliLibrary cli;
    PatchLibrary& lib = cli.Library();
    PatchStore& set = lib.SetStore();
    for (const FoundVoice& voice : *chosen) {
        if (set.Count() >= kSetCapacity) {
            lib.out.AppendOutput(SetFullText(set.Count()) + "\r\n");
            break;
        }
        Entry entry;
        entry.number = set.Count() + 1;
        entry.name = voice.name;
        entry.record = *library.Record(voice.id);
        set.Append(std::move(entry));
    }
    const std::u8string displayName = target.filename().u8string();
    lib.currentPatchFile = {target, std::string(displayName.begin(), displayName.end()), true};
    const bool saved = SavePatchFileTo(lib, target);
    out << PlainReport(cli.Transcript());
    for (int i = 0; i < cli.Set().Count(); ++i)
        out << cli.Set().Label(i) << '\n';
    return saved ? 0 : 1;
}

// work [--losses N]: signatures for every voice, then at most N fit losses (default none).
int RunWork(VoiceLibrary& library, const ParsedArgs& options, std::ostream& out,
            std::ostream& err) {
    std::int64_t losses = 0;
    if (const auto text = OptionValue(options, "--losses")) {
        const std::optional<int> value = ParseInteger(*text);
        if (!value || *value < 0)
            return UsageError(kLibraryCommand, err, "--losses takes a whole number from 0");
        losses = *value;
    }
    const collection::WorkSummary summary = collection::DoBackgroundWork(library, losses);
    out << summary.signatures << " signatures and " << summary.losses << " losses made\n";
    if (!summary.error.empty()) {
        out << summary.error << '\n';
        return 1;
    }
    return 0;
}

// similar --to FILE:N: the voices that sound nearest voice N of FILE (in the library or not).
int RunSimilar(VoiceLibrary& library, const ParsedArgs& options, std::ostream& out,
               std::ostream& err) {
    const std::string to = OptionValue(options, "--to").value_or("");
    const std::size_t colon = to.rfind(':');
    const std::optional<int> position =
        colon == std::string::npos ? std::nullopt : ParseInteger(to.substr(colon + 1));
    if (!position || *position < 1)
        return UsageError(kLibraryCommand, err, "similar takes --to FILE:N (N from 1)");
    const std::filesystem::path file = AbsolutePath(to.substr(0, colon));
    std::optional<collection::Signature> signature;
    VoiceId self = 0;
    if (const auto id = library.VoiceAt(file, *position)) {
        self = *id;
        signature = library.SignatureOfVoice(*id);
        if (!signature)
            signature = collection::ListenForSignature(*library.Record(*id));
    } else {
        const collection::FileRead read = ReadAsImportDoes(file);
        for (const collection::FileVoice& voice : read.voices) {
            if (voice.position == *position)
                signature = collection::ListenForSignature(voice.record);
        }
    }
    if (!signature) {
        err << "korvane-cli library: " << to << " holds no voice " << *position << '\n';
        return 1;
    }
    int limit = 10;
    if (const auto text = OptionValue(options, "--limit")) {
        const std::optional<int> value = ParseInteger(*text);
        if (!value || *value < 1)
            return UsageError(kLibraryCommand, err, "--limit takes a whole number from 1");
        limit = *value;
    }
    const collection::SimilarityIndex index = library.LoadSimilarityIndex();
    std::vector<FoundVoice> found;
    std::vector<int> distances;
    for (const auto& neighbour : index.Nearest(*signature, static_cast<std::size_t>(limit), self)) {
        const VoiceId ids[] = {neighbour.id};
        std::vector<FoundVoice> one = library.FindIds(ids);
        if (one.empty())
            continue;
        found.push_back(std::move(one.front()));
        distances.push_back(neighbour.distance);
    }
    if (options.Has("--json")) {
        out << "[";
        for (std::size_t i = 0; i < found.size(); ++i) {
            std::string json = VoiceJson(found[i]);
            json.insert(json.size() - 1, ",\"distance\":" + std::to_string(distances[i]));
            out << (i ? "," : "") << json;
        }
        out << "]\n";
    } else {
        for (std::size_t i = 0; i < found.size(); ++i)
            out << VoiceLine(found[i]) << "  distance " << distances[i] << '\n';
    }
    return 0;
}

// tag ID WORD [--off], favourite ID [--off], hide ID [--off]
int RunMark(VoiceLibrary& library, const ParsedArgs& options, std::ostream& err) {
    const std::string& what = options.files[0];
    const bool off = options.Has("--off");
    const std::size_t wanted = what == "tag" ? 3 : 2;
    if (options.files.size() != wanted)
        return UsageError(kLibraryCommand, err,
                          what + " takes a voice number" + (what == "tag" ? " and a word" : ""));
    const std::optional<int> id = ParseInteger(options.files[1]);
    if (!id)
        return UsageError(kLibraryCommand, err, "a voice number is a whole number");
    bool done = false;
    if (what == "tag") {
        done =
            off ? library.RemoveTag(*id, options.files[2]) : library.AddTag(*id, options.files[2]);
    } else if (what == "favourite") {
        done = library.SetFavourite(*id, !off);
    } else {
        done = library.SetHidden(*id, !off);
    }
    if (!done) {
        err << "korvane-cli library: there is no voice #" << *id << '\n';
        return 1;
    }
    return 0;
}

}  // namespace

const CommandSpec kLibraryCommand{
    "library",
    "usage: korvane-cli library add|find|similar|export|work|tag|favourite|hide ... "
    "[--library FILE]\n"
    "  library add PATH...          add files and folders (again: new, changed, removed files)\n"
    "  library find [FILTERS] [--json] [--sort name|loss] [--limit N] [--offset N]\n"
    "  library similar --to FILE:N [--limit N] [--json]   the voices that sound nearest\n"
    "  library export [--select IDS | FILTERS] -o OUT.syx   save up to 20 voices as `save` does\n"
    "  library work [--losses N]    sound signatures for every voice, then N fit losses\n"
    "  library tag ID WORD [--off], library favourite ID [--off], library hide ID [--off]\n"
    "  FILTERS: --name TEXT --dx9-ready --max-loss X --algorithm N --category C --tag WORD\n"
    "           --favourite --with-hidden --folder DIR --fingerprint HEX\n"
    "  --library FILE: the library (default: Korvane.library in the current folder)\n",
    kLibraryOptions, RunLibrary};

int RunLibrary(const Args& args, std::ostream& out, std::ostream& err) {
    const CommandLine line = ParseCommandLine(args, kLibraryCommand, out, err);
    if (!line.args)
        return line.exitStatus;
    const ParsedArgs& options = *line.args;
    if (options.files.empty())
        return UsageError(kLibraryCommand, err, "no action given");
    const std::string& action = options.files[0];
    const bool known = action == "add" || action == "find" || action == "export" ||
                       action == "similar" || action == "work" || action == "tag" ||
                       action == "favourite" || action == "hide";
    if (!known)
        return UsageError(kLibraryCommand, err, "unknown action " + action);
    if (action == "add" && options.files.size() < 2)
        return UsageError(kLibraryCommand, err, "no PATH given");
    if (action == "find") {
        std::string error;
        if (options.files.size() > 1 || !QueryOf(options, error))
            return UsageError(kLibraryCommand, err, error.empty() ? "find takes no PATH" : error);
    }

    const std::filesystem::path path = AbsolutePath(
        OptionValue(options, "--library").value_or(std::string(collection::kLibraryFileName)));
    std::string error;
    const std::unique_ptr<VoiceLibrary> library = VoiceLibrary::Open(path, error);
    if (!library) {
        err << "korvane-cli library: " << error << '\n';
        return 1;
    }
    int status = 0;
    if (action == "add") {
        status = RunAdd(*library, options, out);
    } else if (action == "find") {
        status = PrintVoices(library->Find(*QueryOf(options, error)), options.Has("--json"), out);
    } else if (action == "export") {
        status = RunExport(*library, options, out, err);
    } else if (action == "similar") {
        status = RunSimilar(*library, options, out, err);
    } else if (action == "work") {
        status = RunWork(*library, options, out, err);
    } else {
        status = RunMark(*library, options, err);
    }
    if (!out) {
        err << "korvane-cli library: the output could not be written\n";
        return 1;
    }
    return status;
}

}  // namespace korvane::cli
