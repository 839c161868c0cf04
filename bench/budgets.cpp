/*
 * Runs the registered benchmarks through a console reporter that also keeps each case's median or
 * error, then sets these against the budgets and turns the outcome into an exit status. Budgets
 * and results meet only by name, so a budget must carry its benchmark's function name exactly.
 * Budgets have to be in the shared list before the check walks it.
 */
#include "bench/budgets.h"

#include <cstdio>

#include <unistd.h>

#include "report/text.h"

namespace korvane::bench {

namespace {

std::string Readable(double nanoseconds) {
    if (nanoseconds >= 1e6)
        return Format("%.3f ms", nanoseconds / 1e6);
    if (nanoseconds >= 1e3)
        return Format("%.3f us", nanoseconds / 1e3);
    return Format("%.1f ns", nanoseconds);
}

}  // namespace

std::vector<Budget>& Budgets() {
    static std::vector<Budget> budgets;
    return budgets;
}

BudgetReporter::BudgetReporter()
    : ConsoleReporter(::isatty(::fileno(stdout)) != 0 ? OO_ColorTabular : OO_Tabular) {}

void BudgetReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        // Repeated cases deliver their median as an aggregate run; a case run once has no
        // aggregates, so its own iteration run counts.
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
        // Times arrive in the run's own unit and are stored as nanoseconds: 20 ms / 1e3 * 1e9 =
        // 2e7.
        if (run.error_occurred) {
            failed_[run.run_name.function_name] = run.error_message;
        } else if (median || single) {
            medians_[run.run_name.function_name] =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
        }
    }
}

bool CheckBudgets(const BudgetReporter& reporter, std::string_view heading, StoppedCase stopped) {
    bool allMet = true;
    std::printf("\n%.*s\n", static_cast<int>(heading.size()), heading.data());
    for (const Budget& budget : Budgets()) {
        const auto failed = reporter.Failed().find(budget.name);
        const auto measured = reporter.Medians().find(budget.name);
        std::string verdict;
        std::string figure = "-";
        // An error outranks a median recorded under the same name.
        if (failed != reporter.Failed().end()) {
            if (stopped == StoppedCase::Fails) {
                verdict = "FAILED: " + failed->second;
                allMet = false;
            } else {
                verdict = "skipped: " + failed->second;
            }
        } else if (measured == reporter.Medians().end()) {
            // Leaves allMet alone, so cases left out by a filter don't fail the program.
            verdict = "not run";
        } else {
            figure = Readable(measured->second);
            // A median equal to its budget still meets it.
            const bool met = measured->second <= budget.nanoseconds;
            verdict = met ? "met" : "MISSED";
            allMet = allMet && met;
        }
        std::printf("  %-48s %12s  budget %10s  %s\n", budget.name.c_str(), figure.c_str(),
                    Readable(budget.nanoseconds).c_str(), verdict.c_str());
    }
    return allMet;
}

// Returns 0 when the check passes, 1 when it doesn't, 2 for arguments left over after Initialize
// has taken its own.
int RunWithBudgets(int argc, char** argv, std::string_view heading, StoppedCase stopped) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    BudgetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return CheckBudgets(reporter, heading, stopped) ? 0 : 1;
}

}  // namespace korvane::bench
