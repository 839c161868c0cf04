#include "library/fit_entries.h"

#include <cstdint>

#include "files/atomic_file.h"
#include "files/file_system.h"
#include "library/entry_label.h"
#include "library/patch_file.h"
#include "library/store_dump.h"
#include "report/output_sink.h"
#include "report/text.h"
#include "voice/dump_builder.h"

namespace korvane {

namespace {

constexpr std::string_view kArrow = " \u2192 ";
constexpr std::string_view kMinus = "\u2212";

// Hundredths as "0.61": rounded from the double once, so every system prints the same.
std::string Hundredths(long long hundredths) {
    std::string text = std::to_string(hundredths / 100);
    text += hundredths % 100 < 10 ? ".0" : ".";
    text += std::to_string(hundredths % 100);
    return text;
}

std::string LossText(double loss) {
    return Hundredths(static_cast<long long>(loss * 100.0 + 0.5));
}

std::string Signed(int value) {
    std::string text(value < 0 ? kMinus : std::string_view("+"));
    text += std::to_string(value < 0 ? -value : value);
    return text;
}

std::string RatioText(int coarse, int fine) {
    const long long base = coarse == 0 ? 50 : coarse * 100LL;
    return Hundredths((base * (100 + fine) + 50) / 100);
}

void Add(std::string& line, const std::string& item) {
    line += "; ";
    line += item;
}

std::string KeptText(const std::vector<FitKeptOperator>& kept) {
    std::string ops;
    std::string slots;
    bool inOrder = true;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) {
            ops += ", ";
            slots += ", ";
        }
        ops += std::to_string(kept[i].dx7Operator);
        slots += std::to_string(kept[i].dx9Operator);
        inOrder = inOrder && kept[i].dx9Operator == static_cast<int>(i) + 1;
    }
    if (inOrder && kept.size() > 1) {
        slots = Format("1\u2013%d", static_cast<int>(kept.size()));
    }
    std::string text(kept.size() == 1 ? "kept operator " : "kept operators ");
    text += ops;
    text += kept.size() == 1 ? " as DX9 operator " : " as DX9 operators ";
    text += slots;
    return text;
}

}  // namespace

std::string FitLine(std::string_view label, const FitReport& report) {
    std::string line = std::string(label) + " : ";
    if (report.outcome == FitOutcome::NothingNeeded) {
        line += "needs no fit: the DX9 plays it as the DX7 does";
    } else if (report.outcome == FitOutcome::NoCloserFit) {
        line += "needs no fit: no fit sounds closer than the DX9 plays it today";
        Add(line, "loss " + LossText(report.lossBefore));
    } else {
        line += "fitted: DX7 algorithm " + std::to_string(report.dx7Algorithm) +
                std::string(kArrow) + "DX9 algorithm " + std::to_string(report.dx9Algorithm);
        if (report.kept.empty())
            Add(line, "kept no operator");
        else
            Add(line, KeptText(report.kept));
        if (report.keptAsTheDx9PlaysIt)
            Add(line, "as the DX9 plays it today");
        if (!report.dropped.empty()) {
            std::string dropped = "dropped ";
            for (std::size_t i = 0; i < report.dropped.size(); ++i) {
                dropped += (i == 0 ? "" : ", ") + std::to_string(report.dropped[i].dx7Operator) +
                           " (level " + std::to_string(report.dropped[i].level) + ")";
            }
            Add(line, dropped);
        }
        for (const FitLevelChange& change : report.levelChanges) {
            Add(line, "operator " + std::to_string(change.dx7Operator) + " level " +
                          Signed(change.to - change.from));
        }
        for (const FitFrequencyMove& move : report.frequencyMoves) {
            std::string text = "operator " + std::to_string(move.dx7Operator) + " fixed " +
                               Hundredths(move.fixedCentiHz) + " Hz";
            if (move.silenced)
                text += " silenced: no ratio within a quarter semitone";
            else
                text += std::string(kArrow) + "ratio " + RatioText(move.coarse, move.fine);
            Add(line, text);
        }
        if (report.feedback) {
            Add(line, "feedback " + std::to_string(report.feedback->from) + std::string(kArrow) +
                          std::to_string(report.feedback->to));
        }
        if (report.transpose) {
            Add(line, "transpose " + std::to_string(report.transpose->from) + std::string(kArrow) +
                          std::to_string(report.transpose->to) +
                          (report.transpose->clamped ? " (clamped)" : "") +
                          (report.transpose->ratioErrorCents > 0
                               ? " (ratios within " +
                                     std::to_string(report.transpose->ratioErrorCents) + " cents)"
                               : ""));
        }
        if (report.searchMoves > 0)
            Add(line, "thorough search: " + std::to_string(report.searchMoves) + " moves");
        Add(line, "loss " + LossText(report.lossBefore) + std::string(kArrow) +
                      LossText(report.lossAfter));
    }
    if (!report.outOfRange.empty()) {
        std::string text = "out of range: ";
        for (std::size_t i = 0; i < report.outOfRange.size(); ++i) {
            const FitOutOfRangeByte& byte = report.outOfRange[i];
            text += (i == 0 ? "byte " : ", byte ") + std::to_string(byte.offset) + " = " +
                    std::to_string(byte.value) + " read as " + std::to_string(byte.readAs);
        }
        Add(line, text);
    }
    return line;
}

std::vector<FitReport> FitEntries(PatchStore& store, std::span<const int> positions,
                                  OutputSink& out, FitDepth depth) {
    std::vector<FitReport> reports;
    FitOptions options;
    options.lossReport = FitLossReport::FullMeasure;
    options.thorough = depth == FitDepth::Thorough;
    for (const int position : positions) {
        Entry entry = store[position];
        FitResult result = FitToDx9(entry.record, options);
        out.AppendOutput(FitLine(EntryLabel(entry), result.report) + "\r\n");
        if (result.voice != entry.record) {
            if (!entry.original)
                entry.original = OriginalVoice{entry.record, entry.name};
            entry.record = result.voice;
            entry.fit = result.report;
            store.Replace(position, std::move(entry));
        }
        reports.push_back(std::move(result.report));
    }
    return reports;
}

bool WriteEntriesFile(PatchStore& store, std::span<const int> positions,
                      const std::filesystem::path& dumpPath, OutputSink& out) {
    const std::filesystem::path nameFilePath = DeriveNameFilePath(dumpPath);
    out.AppendOutput(Format("Patch Filename: %s\r\n", files::PathText(nameFilePath).c_str()));
    const int count = static_cast<int>(positions.size());
    if (count == 0 || count > kMaxFittedEntriesPerFile)
        return false;
    if (NamesSameFile(nameFilePath, dumpPath, files::SystemTrailingDotsAndBlanks())) {
        out.AppendOutput(Format(
            "**** Patch file %s would be overwritten by its own name file, choose another name\r\n",
            files::PathText(dumpPath).c_str()));
        return false;
    }
    std::vector<NumberedName> names;
    for (int k = 0; k < count; ++k) {
        const int position = positions[static_cast<std::size_t>(k)];
        names.push_back({k + 1, position < store.Count() ? store[position].name : std::string()});
    }
    std::vector<std::uint8_t> dump(kDumpBufferSize);
    const BuiltDump built = BuildStoreDump(store, count, positions, MidiChannel{}, dump);
    if (built.result != DumpBuild::Built) {
        out.AppendOutput(Format("**** Unable to build the dump of the patch set for %s\r\n",
                                files::PathText(dumpPath).c_str()));
        return false;
    }
    const std::span<const std::uint8_t> bytes = std::span(dump).first(built.length);
    return WritePatchPair(out, dumpPath, bytes, nameFilePath,
                          MakeNameFileText(names, dumpPath, nameFilePath, bytes));
}

}  // namespace korvane
