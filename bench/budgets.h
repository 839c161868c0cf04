// The benchmarks' budgets: each case registered with one is held to it by its median
// wall-clock time, and the program exits non-zero when one is missed.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::bench {

struct Budget {
    std::string name;
    double nanoseconds;
};
// Every budget, in the order the cases were registered.
std::vector<Budget>& Budgets();

// Prints as usual and keeps the median wall-clock time of each case, in nanoseconds (a case
// run once keeps its one time).
class BudgetReporter : public benchmark::ConsoleReporter {
  public:
    BudgetReporter();
    void ReportRuns(const std::vector<Run>& runs) override;
    const std::map<std::string, double>& Medians() const { return medians_; }
    const std::map<std::string, std::string>& Failed() const { return failed_; }

  private:
    std::map<std::string, double> medians_;
    std::map<std::string, std::string> failed_;
};

// What a case that stopped with an error means: a fault, or a case this machine cannot run
// (its material is absent).
enum class StoppedCase { Fails, IsSkipped };

// Prints every budget against its median under `heading`; true when each case that ran is
// within its budget (and, where a stop fails, none stopped).
bool CheckBudgets(const BudgetReporter& reporter, std::string_view heading, StoppedCase stopped);

// Runs the registered cases with a BudgetReporter and checks the budgets: the exit status.
int RunWithBudgets(int argc, char** argv, std::string_view heading, StoppedCase stopped);

}  // namespace korvane::bench
