#pragma once
// Collects the benchmark results of one run and prints each figure against its baseline at the end.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace wenlo::bench {

/// Console output as usual, and the real time per iteration (seconds) of every finished benchmark.
class ResultRecorder : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const std::string name = run.benchmark_name();
            if (run.error_occurred)
                errors_[name] = run.error_message;
            else if (run.run_type == Run::RT_Iteration)
                seconds_[name] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    bool has(const std::string& name) const { return seconds_.count(name) != 0; }
    double seconds(const std::string& name) const { return seconds_.at(name); }
    /// Why a benchmark gave no figure ("not run" when it was filtered out).
    std::string whyMissing(const std::string& name) const {
        auto it = errors_.find(name);
        return it == errors_.end() ? "not run" : it->second;
    }

private:
    std::map<std::string, double> seconds_;
    std::map<std::string, std::string> errors_;
};

inline std::string humanTime(double seconds) {
    char text[32];
    if (seconds >= 1e-3)
        std::snprintf(text, sizeof text, "%.3f ms", seconds * 1e3);
    else
        std::snprintf(text, sizeof text, "%.2f us", seconds * 1e6);
    return text;
}

/// Lines of the final summary, printed after all benchmarks ran.
class Summary {
public:
    explicit Summary(const ResultRecorder& results) : results_(results) {}

    /// figure / baseline, which should be at most maxRatio.
    void ratio(const std::string& what, const std::string& figure, const std::string& baseline, double maxRatio) {
        if (!results_.has(figure) || !results_.has(baseline)) {
            const std::string& missing = results_.has(figure) ? baseline : figure;
            add(what + ": skipped (" + results_.whyMissing(missing) + ")");
            return;
        }
        const double a = results_.seconds(figure), b = results_.seconds(baseline);
        char text[256];
        std::snprintf(text, sizeof text, "%s: %s vs %s, ratio %.2f (goal <= %.2f) %s", what.c_str(),
                      humanTime(a).c_str(), humanTime(b).c_str(), a / b, maxRatio,
                      a / b <= maxRatio ? "met" : "MISSED");
        add(text);
    }

    /// The figure's time, which should be under limitSeconds.
    void under(const std::string& what, const std::string& figure, double limitSeconds) {
        if (!results_.has(figure)) {
            add(what + ": skipped (" + results_.whyMissing(figure) + ")");
            return;
        }
        const double a = results_.seconds(figure);
        add(what + ": " + humanTime(a) + " (goal < " + humanTime(limitSeconds) + ") " +
            (a < limitSeconds ? "met" : "MISSED"));
    }

    /// Any other figure.
    void note(const std::string& text) { add(text); }

    void print() const {
        std::printf("\nSummary\n");
        for (const std::string& line : lines_)
            std::printf("  %s\n", line.c_str());
        std::fflush(stdout);
    }

private:
    void add(std::string line) { lines_.push_back(std::move(line)); }
    const ResultRecorder& results_;
    std::vector<std::string> lines_;
};

} // namespace wenlo::bench
