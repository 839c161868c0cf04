#include "library/fit_entries.h"

#include <gtest/gtest.h>

#include <string>

namespace korvane {
namespace {

struct LineCase {
    const char* name;
    FitReport report;
    std::string line;
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

FitReport SynLead() {
    FitReport r;
    r.outcome = FitOutcome::Fitted;
    r.dx7Algorithm = 18;
    r.dx9Algorithm = 3;
    r.kept = {{1, 1}, {3, 2}, {2, 3}, {5, 4}};
    r.dropped = {{4, 71}, {6, 47}};
    r.levelChanges = {{3, 80, 71}};
    r.transpose = FitTransposeMove{36, 24, 1, false};
    r.lossBefore = 0.614;
    r.lossAfter = 0.1449;
    return r;
}

FitReport Everything() {
    FitReport r;
    r.outcome = FitOutcome::Fitted;
    r.dx7Algorithm = 32;
    r.dx9Algorithm = 8;
    r.keptAsTheDx9PlaysIt = true;
    r.kept = {{3, 1}, {5, 3}};
    r.levelChanges = {{3, 90, 95}};
    r.frequencyMoves = {{5, 100000, false, 3, 27}, {6, 100, true, 0, 0}};
    r.feedback = FitFeedbackChange{7, 0};
    r.transpose = FitTransposeMove{48, 35, 0, true};
    r.outOfRange = {{14, 120, 99}};
    r.lossBefore = 1.0;
    r.lossAfter = 0.005;
    return r;
}

FitReport NearestRatios() {
    FitReport r = SynLead();
    r.transpose = FitTransposeMove{36, 24, 1, false, 5};
    return r;
}

FitReport NoCloserFit() {
    FitReport report;
    report.outcome = FitOutcome::NoCloserFit;
    report.lossBefore = report.lossAfter = 0.1234;
    return report;
}

const LineCase kLines[] = {
    {"TheIssuesExample", SynLead(),
     "[018] SYN-LEAD 1 : fitted: DX7 algorithm 18 → DX9 algorithm 3; kept operators 1, 3, 2, 5 "
     "as DX9 operators 1–4; dropped 4 (level 71), 6 (level 47); operator 3 level −9; transpose "
     "36 → 24; loss 0.61 → 0.14"},
    {"OctaveToNearestRatios", NearestRatios(),
     "[018] SYN-LEAD 1 : fitted: DX7 algorithm 18 → DX9 algorithm 3; kept operators 1, 3, 2, 5 "
     "as DX9 operators 1–4; dropped 4 (level 71), 6 (level 47); operator 3 level −9; transpose "
     "36 → 24 (ratios within 5 cents); loss 0.61 → 0.14"},
    {"NothingNeeded", FitReport{},
     "[018] SYN-LEAD 1 : needs no fit: the DX9 plays it as the DX7 does"},
    {"NoCloserFit", NoCloserFit(),
     "[018] SYN-LEAD 1 : needs no fit: no fit sounds closer than the DX9 plays it today; loss "
     "0.12"},
    {"EveryKindOfChange", Everything(),
     "[018] SYN-LEAD 1 : fitted: DX7 algorithm 32 → DX9 algorithm 8; kept operators 3, 5 as DX9 "
     "operators 1, 3; as the DX9 plays it today; operator 3 level +5; operator 5 fixed 1000.00 "
     "Hz → ratio 3.81; operator 6 fixed 1.00 Hz silenced: no ratio within a quarter semitone; "
     "feedback 7 → 0; transpose 48 → 35 (clamped); loss 1.00 → 0.01; out of range: byte 14 = "
     "120 read as 99"},
};

class FitLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(FitLineTest, SaysWhatTheFitDid) {
    EXPECT_EQ(FitLine("[018] SYN-LEAD 1", GetParam().report), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Reports, FitLineTest, ::testing::ValuesIn(kLines),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvane
