#pragma once
// Collects the benchmark results of one run and prints each figure against its baseline at the end.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace wenlo::bench {

/// Console output as usual, and the real and processor time per iteration (seconds) of every finished
/// benchmark.
class ResultRecorder : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Under its whole name and under the name without settings such as min_time.
            const std::string name = run.benchmark_name();
            std::string shortName = run.run_name.function_name;
            if (!run.run_name.args.empty())
                shortName += "/" + run.run_name.args;
            if (shortName != name && run.run_type == Run::RT_Iteration && !run.error_occurred) {
                seconds_[shortName] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
                cpuSeconds_[shortName] = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            }
            if (run.error_occurred)
                errors_[name] = run.error_message;
            else if (run.run_type == Run::RT_Iteration) {
                seconds_[name] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
                cpuSeconds_[name] = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    bool has(const std::string& name) const { return seconds_.count(name) != 0; }
    double seconds(const std::string& name) const { return seconds_.at(name); }
    double cpuSeconds(const std::string& name) const { return cpuSeconds_.at(name); }
    /// Why a benchmark gave no figure ("not run" when it was filtered out).
    std::string whyMissing(const std::string& name) const {
        auto it = errors_.find(name);
        return it == errors_.end() ? "not run" : it->second;
    }

private:
    std::map<std::string, double> seconds_;
    std::map<std::string, double> cpuSeconds_;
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

    /// Pairs run one after the other (figure/<round>, baseline/<round> for round 1..rounds), compared by
    /// processor time, which a busy machine's other work disturbs less than real time: the median of the
    /// pairs' ratios, which should be at most maxRatio, with its quartiles and the median times.
    void pairs(const std::string& what, const std::string& figure, const std::string& baseline, int rounds,
               double maxRatio) {
        std::vector<double> ratios, ours, theirs;
        std::string missing;
        for (int round = 1; round <= rounds; ++round) {
            const std::string a = figure + "/" + std::to_string(round), b = baseline + "/" + std::to_string(round);
            if (!results_.has(a) || !results_.has(b)) {
                missing = results_.whyMissing(results_.has(a) ? b : a);
                continue;
            }
            ours.push_back(results_.cpuSeconds(a));
            theirs.push_back(results_.cpuSeconds(b));
            ratios.push_back(ours.back() / theirs.back());
        }
        if (ratios.empty()) {
            add(what + ": skipped (" + missing + ")");
            return;
        }
        const double median = Quantile(ratios, 0.5);
        char text[320];
        std::snprintf(text, sizeof text,
                      "%s: %s vs %s processor time, median ratio of %zu pairs %.2f (quartiles %.2f-%.2f; goal <= "
                      "%.2f) %s",
                      what.c_str(), humanTime(Quantile(ours, 0.5)).c_str(), humanTime(Quantile(theirs, 0.5)).c_str(),
                      ratios.size(), median, Quantile(ratios, 0.25), Quantile(ratios, 0.75), maxRatio,
                      median <= maxRatio ? "met" : "MISSED");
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
    /// The q-quantile of values, interpolated between the two nearest.
    static double Quantile(std::vector<double> values, double q) {
        std::sort(values.begin(), values.end());
        const double at = q * static_cast<double>(values.size() - 1);
        const auto low = static_cast<std::size_t>(at);
        const std::size_t high = std::min(low + 1, values.size() - 1);
        return values[low] + (values[high] - values[low]) * (at - static_cast<double>(low));
    }

    void add(std::string line) { lines_.push_back(std::move(line)); }
    const ResultRecorder& results_;
    std::vector<std::string> lines_;
};

} // namespace wenlo::bench
