// The window's costs: one whole address check with its adapter report, the log's cost per entry as it
// grows, the start-up of the window, and the peak memory of the program after start-up.

#include "bench/summary.h"
#include "fixtures/core_fixture.h"
#include "fixtures/fakes/fake_iphlpapi.h"
#include "fixtures/form_fixture.h"
#include "frontends/qt/application.h"
#include "frontends/qt/wenlo1.h"
#include "inspect/adapters.h"
#include "inspect/address.h"
#include "log/eventlog.h"
#include "platform/iphlpapi.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QWidget>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace wenlo;
using platform::IP_ADAPTER_INFO;

constexpr int kBareChildren = 22;

/// A window on the fake IP Helper module, as the tests make it, shown.
struct BenchWindow : test::FormFixture {
    BenchWindow() {
        openForm(FAKE_MODULE);
        QCoreApplication::processEvents();
    }

    /// Makes the module list count adapters, DHCP on, no WINS: eleven lines in each block.
    bool serve(int count) { return test::fakeServeAdapters(form->ScanState.IpHelperModule, count); }
};

// ---- One address check -------------------------------------------------------------------------

void Check(benchmark::State& state) {
    BenchWindow window;
    const int adapters = static_cast<int>(state.range(0));
    if (!window.serve(adapters)) {
        state.SkipWithError("the fake IP Helper module could not be loaded");
        return;
    }
    for (auto _ : state) {
        CheckAddress(window.form->MakeContext());
        // The check's lines reach the view before the next event; that belongs to the check.
        window.form->Memo1->Flush();
    }
    state.counters["log_lines"] = window.form->Memo1->LineCount();
}
BENCHMARK(Check)->Name("check/adapters")->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

// The baseline of a check: a bare text widget of the log's size, font and settings that holds the log's lines
// as a check finds them and takes the lines of the check in one step.
void CheckBare(benchmark::State& state) {
    BenchWindow window;
    const int adapters = static_cast<int>(state.range(0));
    if (!window.serve(adapters)) {
        state.SkipWithError("the fake IP Helper module could not be loaded");
        return;
    }
    TMemo& log = *window.form->Memo1;
    for (int i = 0; i < 3; ++i) {
        CheckAddress(window.form->MakeContext());
        log.Flush();
    }
    const QString before = log.toPlainText();
    // The lines one check adds, as the log view is handed them.
    test::MemoryLog added;
    test::MemoryAddress address;
    const Context context = window.form->MakeContext();
    CheckAddress({context.state, context.services, context.regional, address, added});
    QStringList lines;
    for (const std::string& line : added.lines)
        lines.append(QString::fromStdString(line));
    const QString text = QLatin1Char('\n') + lines.join(QLatin1Char('\n'));

    QPlainTextEdit bare;
    bare.setFont(log.font());
    bare.setLineWrapMode(QPlainTextEdit::NoWrap);
    bare.setUndoRedoEnabled(false);
    bare.resize(log.size());
    bare.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        bare.setPlainText(before);
        bare.verticalScrollBar()->setValue(bare.verticalScrollBar()->maximum());
        state.ResumeTiming();
        QTextCursor cursor(bare.document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text);
        bare.verticalScrollBar()->setValue(bare.verticalScrollBar()->maximum());
    }
    state.counters["lines_added"] = static_cast<double>(added.lines.size());
}
BENCHMARK(CheckBare)->Name("check/bare")->Arg(32)->Unit(benchmark::kMicrosecond);

// ---- The log's cost ---------------------------------------------------------------------------------

const std::string kBlock[] = {"------------------------------",
                              "Adapter Number: 0",
                              "Adapter Desc: eth0 - Intel Corporation 82540EM Gigabit",
                              "Adapter Addr:  82-84-0-18-52-86",
                              "IP Address: 192.168.1.20",
                              "IP Mask: 255.255.255.0",
                              "Gateway: 192.168.1.1",
                              "DHCP Enabled: Yes",
                              "DHCP Server: 192.168.1.1",
                              "Lease Obtained:1273741507"};

void fillLog(BenchWindow& window, int lines) {
    while (window.form->Memo1->LineCount() < lines)
        window.form->Memo1->AddLine(QStringLiteral("Primary Wins Server: 192.168.1.2"));
    window.form->Memo1->Flush();
}

// One entry and a block of ten plain lines on the log at its bound: from 81 lines the entry trims eleven,
// then the entry and its block add eleven again.
void LogBlock(benchmark::State& state) {
    BenchWindow window;
    const int lines = static_cast<int>(state.range(0));
    fillLog(window, lines);
    for (auto _ : state) {
        LogEvent(window.form->MakeContext(), "ADAPTERS INFO:  ");
        for (const std::string& line : kBlock)
            LogLine(*window.form, line);
    }
    state.counters["log_lines"] = window.form->Memo1->LineCount();
    if (window.form->Memo1->LineCount() != lines)
        state.SkipWithError("the log's length changed during the run");
}
BENCHMARK(LogBlock)->Name("log/lines")->Arg(81)->Unit(benchmark::kMicrosecond);

// The walk over a lying module's buffer of N bytes whose records overlap every 8 bytes, each linked to the
// next: it stops at the records that fit side by side, in time linear in them.
void OverlappingRecords(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    std::vector<std::uint64_t> storage(bytes / 8);
    auto* base = reinterpret_cast<unsigned char*>(storage.data());
    for (std::size_t at = 0; at + sizeof(platform::IP_ADAPTER_INFO) + 8 <= bytes; at += 8) {
        void* next = base + at + 8;
        std::memcpy(base + at + offsetof(platform::IP_ADAPTER_INFO, Next), &next, sizeof next);
    }
    std::size_t lines = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteAdapterBlocks(base, bytes, [&lines](const std::string&) { ++lines; }));
    state.counters["lines"] = static_cast<double>(lines) / static_cast<double>(state.iterations());
}
BENCHMARK(OverlappingRecords)->Name("report/overlapping")->Arg(256 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

// The first entry after the user pasted N lines into the log: it trims the log back to at most 70 lines.
void LogPasted(benchmark::State& state) {
    BenchWindow window;
    const int lines = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        fillLog(window, lines);
        state.ResumeTiming();
        LogEvent(window.form->MakeContext(), "ADAPTERS INFO:  ");
        window.form->Memo1->Flush();
    }
    state.counters["log_lines"] = window.form->Memo1->LineCount();
    if (window.form->Memo1->LineCount() > LogTrimThreshold + 1)
        state.SkipWithError("the entry did not trim the log");
}
BENCHMARK(LogPasted)->Name("log/pasted")->Arg(1000)->Arg(100000)->Iterations(10)->Unit(benchmark::kMicrosecond);

// ---- Start-up ------------------------------------------------------------------------------------

void StartupWindow(benchmark::State& state) {
    test::FakeHost host;
    test::Recorder recorder;
    for (auto _ : state) {
        auto form = std::make_unique<TForm3>(test::recordingServices(host, recorder, WENLO_IPHLPAPI_MODULE));
        form->show();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(StartupWindow)->Name("startup/window")->Unit(benchmark::kMicrosecond);

/// A bare window with as many plain child widgets as the main window has controls.
void showBareWindow(QWidget& window) {
    window.resize(460, 371);
    for (int i = 0; i < kBareChildren; ++i)
        (new QWidget(&window))->setGeometry(8 + i * 4, 8 + i * 4, 80, 24);
    window.show();
    QCoreApplication::processEvents();
}

void StartupBare(benchmark::State& state) {
    for (auto _ : state) {
        QWidget window;
        showBareWindow(window);
    }
}
BENCHMARK(StartupBare)->Name("startup/bare")->Unit(benchmark::kMicrosecond);

// ---- Peak memory after start-up ------------------------------------------------------------------

long peakKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmHWM:") {
            status >> value;
            return value;
        }
        status.ignore(1 << 12, '\n');
    }
    return -1;
}

/// Starts argv offscreen and reads its peak memory once it has stayed the same for a second
/// (start-up over), then ends it. -1 when it could not be measured.
long peakAfterStartup(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto steadySince = start;
    long peak = -1;
    while (Clock::now() - start < std::chrono::seconds(20)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return -1; // ended on its own: no window stayed up
        const long now = peakKilobytes(pid);
        if (now != peak) {
            peak = now;
            steadySince = Clock::now();
        } else if (Clock::now() - steadySince > std::chrono::seconds(1)) {
            break;
        }
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return peak;
}

/// The baseline process for the peak memory: a plain application with the bare window.
int bareWindowProcess(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    showBareWindow(window);
    return app.exec();
}

} // namespace

int main(int argc, char** argv) {
    // Benchmarks are not the program: they choose their own platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 1 && std::strcmp(argv[1], "--bare-window") == 0)
        return bareWindowProcess(argc, argv);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TApplication app(argc, argv);

    bench::ResultRecorder results;
    benchmark::RunSpecifiedBenchmarks(&results);
    benchmark::Shutdown();

    bench::Summary summary(results);
    summary.under("check with 1 adapter", "check/adapters/1", 1e-3);
    summary.under("check with 8 adapters", "check/adapters/8", 1e-3);
    summary.under("check with 32 adapters", "check/adapters/32", 1e-3);
    summary.ratio("check with 32 adapters vs a bare text widget taking its lines in one step", "check/adapters/32",
                  "check/bare/32", 1.5);
    summary.under("log entry and block at the log's bound", "log/lines/81", 1e-3);
    summary.under("first entry on a pasted log of 100,000 lines", "log/pasted/100000/iterations:10", 0.1);
    summary.under("walk over 1 MB of records overlapping every 8 bytes", "report/overlapping/1048576", 1e-2);
    summary.ratio("start-up, window vs bare window", "startup/window", "startup/bare", 1.3);

    const long program = peakAfterStartup({WENLO_PROGRAM});
    const long bare = peakAfterStartup({argv[0], "--bare-window"});
    if (program > 0 && bare > 0) {
        char text[160];
        const double ratio = static_cast<double>(program) / static_cast<double>(bare);
        std::snprintf(
            text, sizeof text,
            "peak memory after start-up, wenlo vs bare window: %ld kB vs %ld kB, ratio %.2f (goal <= 1.30) %s", program,
            bare, ratio, ratio <= 1.3 ? "met" : "MISSED");
        summary.note(text);
    } else {
        summary.note("peak memory after start-up: could not be measured");
    }
    summary.print();
    return 0;
}
