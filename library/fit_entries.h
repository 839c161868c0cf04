// Fitting entries of a list to the DX9 (convert/fit.h), the one line that tells what was done
// to each, and writing fitted entries as a patch file of up to 32 voices. The window's Fit to
// DX9 and korvane-cli fit report with the same lines.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "convert/fit.h"
#include "library/patch_library.h"

namespace korvane {

// The most entries one dump holds.
inline constexpr int kMaxFittedEntriesPerFile = 32;

// "<label> : fitted: DX7 algorithm 18 → DX9 algorithm 3; kept operators 1, 3, 2, 5 as DX9
// operators 1–4; dropped 4 (level 71), 6 (level 47); operator 3 level −9; transpose 36 → 24;
// loss 0.61 → 0.14", or "<label> : needs no fit: the DX9 plays it as the DX7 does". UTF-8,
// no line end.
std::string FitLine(std::string_view label, const FitReport& report);

// The fast fit, or the thorough one (FitOptions::thorough: up to about a second a voice).
enum class FitDepth { Fast, Thorough };

// Fits the entries at `positions` (0-based) of `store` in place, labels unchanged, and
// reports each one's line. An entry the fit changed keeps its original record (the first one,
// when it was fitted or edited before) and the fit's report. Gives the reports in the order of
// `positions`.
std::vector<FitReport> FitEntries(PatchStore& store, std::span<const int> positions,
                                  OutputSink& out, FitDepth depth = FitDepth::Fast);

// Writes the entries at `positions` of `store` (1 to kMaxFittedEntriesPerFile, in that order)
// to `dumpPath` as File > Save writes a set, and their names to the name file beside it.
// Reports as WritePatchFile does; false when nothing or not everything was written.
bool WriteEntriesFile(PatchStore& store, std::span<const int> positions,
                      const std::filesystem::path& dumpPath, OutputSink& out);

}  // namespace korvane
