// The Win32 window's cost of one whole check with 32 adapters (START pressed, the log's trimming and entries,
// the report's lines, the window painted again), against a bare edit box of the log's size, style and font
// that holds the same lines before and takes the check's lines in one step, painted again. Google Benchmark
// is not built for MinGW here: this small program times both with the performance counter and prints the
// medians and their ratio (goal: at most 1.5).
//   scripts/wine-session.sh build-windows-x64 /usr/lib/wine/wine64 build-windows-x64/bench/win32/bench_check.exe
//   [rounds]
#include "fixtures/core_fixture.h"
#include "fixtures/fake_services.h"
#include "fixtures/fakes/fake_iphlpapi.h"
#include "frontends/win32/wenlo1.h"
#include "inspect/address.h"
#include "platform/iphlpapi.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace wenlo;
using platform::IP_ADAPTER_INFO;

namespace {

constexpr int Adapters = 32;
constexpr double Goal = 1.5;

void pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

/// The time one run of step takes, in seconds.
double timed(const std::function<void()>& step) {
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    step();
    QueryPerformanceCounter(&end);
    return static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

/// The first (1), second (2, the median) or third (3) quartile of values.
double quartile(std::vector<double> values, int which) {
    std::sort(values.begin(), values.end());
    return values[(values.size() - 1) * static_cast<std::size_t>(which) / 4];
}

double median(const std::vector<double>& values) {
    return quartile(values, 2);
}

void paintNow(HWND window) {
    RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

std::string textOf(HWND w) {
    std::string text(static_cast<std::size_t>(GetWindowTextLengthA(w)) + 1, '\0');
    text.resize(static_cast<std::size_t>(GetWindowTextA(w, text.data(), static_cast<int>(text.size()))));
    return text;
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    test::FakeHost host;
    test::Recorder rec;
    const Services services = test::recordingServices(host, rec, FAKE_MODULE);
    TForm3 form(services, {[](HWND, UINT_PTR id, UINT) { return id; }, [](HWND, UINT_PTR) { return TRUE; }});
    ShowWindow(form.Handle(), SW_SHOWNORMAL);
    pump();
    if (!test::fakeServeAdapters(form.ScanState.IpHelperModule, Adapters)) {
        std::fprintf(stderr, "the stand-in IP Helper module %s could not be loaded\n", FAKE_MODULE);
        return 1;
    }
    HWND memo = form.Memo1->Handle();
    HWND start = form.BitBtn3->Handle();

    // The lines one check adds, as the log view is handed them.
    test::MemoryLog added;
    test::MemoryAddress address;
    const platform::RegionalSettings regional = services.regionalSettings();
    CheckAddress({form.ScanState, services, regional, address, added});
    std::string addedText;
    for (const std::string& line : added.lines)
        addedText += line + "\r\n";

    // The log as every later check finds it: at its bound after a check of 32 adapters.
    for (int i = 0; i < 3; ++i)
        SendMessageA(start, BM_CLICK, 0, 0);
    pump();
    const std::string before = textOf(memo);

    const int lines = [&] {
        SendMessageA(start, BM_CLICK, 0, 0);
        pump();
        return form.LineCount();
    }();

    // The bare edit box: the log's size, style and font, in a plain window of the main window's size.
    RECT frame, box;
    GetWindowRect(form.Handle(), &frame);
    GetWindowRect(memo, &box);
    MapWindowPoints(HWND_DESKTOP, form.Handle(), reinterpret_cast<POINT*>(&box), 2);
    HWND plain = CreateWindowExA(0, "STATIC", "bare", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, frame.left,
                                 frame.top, frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    const auto style = static_cast<DWORD>(GetWindowLongPtrA(memo, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(GetWindowLongPtrA(memo, GWL_EXSTYLE));
    HWND bare =
        CreateWindowExA(exStyle, "EDIT", "", (style & ~WS_DISABLED) | WS_VISIBLE, box.left, box.top,
                        box.right - box.left, box.bottom - box.top, plain, nullptr, GetModuleHandleA(nullptr), nullptr);
    SendMessageA(bare, WM_SETFONT, SendMessageA(memo, WM_GETFONT, 0, 0), FALSE);
    SendMessageA(bare, EM_LIMITTEXT, 0, 0);

    // Round by round, the window and then the bare box, each on top in turn, so that both meet the same load
    // of a shared machine; the ratio is the median of the rounds' ratios.
    std::vector<double> ours, baseline, ratios;
    for (int round = 0; round < rounds; ++round) {
        SetWindowPos(form.Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SetWindowTextA(memo, before.c_str());
        SendMessageA(memo, EM_LINESCROLL, 0, 100000);
        pump();
        ours.push_back(timed([&] {
            SendMessageA(start, BM_CLICK, 0, 0);
            pump();
            paintNow(form.Handle());
        }));
        SetWindowPos(plain, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SetWindowTextA(bare, before.c_str());
        SendMessageA(bare, EM_LINESCROLL, 0, 100000);
        pump();
        baseline.push_back(timed([&] {
            const auto end = static_cast<WPARAM>(GetWindowTextLengthA(bare));
            SendMessageA(bare, EM_SETSEL, end, static_cast<LPARAM>(end));
            SendMessageA(bare, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(addedText.c_str()));
            pump();
            paintNow(plain);
        }));
        ratios.push_back(ours.back() / baseline.back());
    }
    DestroyWindow(plain);

    const double ratio = median(ratios);
    std::printf("check with %d adapters (%zu lines added, the log at %d lines): %.2f ms\n", Adapters,
                added.lines.size(), lines, median(ours) * 1e3);
    std::printf("bare edit box taking the same lines in one step: %.2f ms\n", median(baseline) * 1e3);
    std::printf("ratio %.2f (goal <= %.2f) %s, median of %d rounds' ratios (quartiles %.2f-%.2f)\n", ratio, Goal,
                ratio <= Goal ? "met" : "MISSED", rounds, quartile(ratios, 1), quartile(ratios, 3));
    return 0;
}
