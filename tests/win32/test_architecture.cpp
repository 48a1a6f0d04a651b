// What differs between the 32-bit and the 64-bit program, read while they run: the width of a pointer, the
// processor the running image is built for, whether Windows runs it through WOW64, and the size of the
// adapter records the system's IP Helper hands back (which the program walks with its own record layout).
// The expected row is chosen by the build's target processor (WENLO_TARGET_PROCESSOR, from the toolchain),
// not by the code under test.
#include "fixtures/must_run.h"
#include "inspect/adapters.h"
#include "platform/iphlpapi.h"
#include "platform/modules.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <iphlpapi.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Target {
    const char* processor; // CMAKE_SYSTEM_PROCESSOR of the toolchain
    std::size_t pointerBytes;
    WORD imageMachine;
    bool wow64OnA64BitSystem;
    std::uint32_t adapterRecordBytes;
    std::uint32_t addressStringBytes; // IP_ADDR_STRING, the records' address lists
};

constexpr Target Targets[] = {
    {"x86", 4, IMAGE_FILE_MACHINE_I386, true, 640, 40},
    {"AMD64", 8, IMAGE_FILE_MACHINE_AMD64, false, 704, 48},
};

const Target& target() {
    const auto* row = std::find_if(std::begin(Targets), std::end(Targets),
                                   [](const Target& t) { return std::string(t.processor) == WENLO_TARGET_PROCESSOR; });
    if (row == std::end(Targets)) {
        ADD_FAILURE() << "no row for the target processor " << WENLO_TARGET_PROCESSOR;
        return Targets[0];
    }
    return *row;
}

/// The machine a loaded image was built for, from its headers in memory.
WORD imageMachine(const void* image) {
    const auto* dos = static_cast<const IMAGE_DOS_HEADER*>(image);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(static_cast<const char*>(image) + dos->e_lfanew);
    return nt->FileHeader.Machine;
}

/// The process's own machine and the system's, as IsWow64Process2 tells them (Windows 10 1511 and later;
/// looked up, as older systems lack it): the process's is IMAGE_FILE_MACHINE_UNKNOWN when it runs
/// without WOW64.
bool wow64Machines(HANDLE process, USHORT& processMachine, USHORT& nativeMachine) {
    using Fn = BOOL(WINAPI*)(HANDLE, USHORT*, USHORT*);
    const auto fn = reinterpret_cast<Fn>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "IsWow64Process2")));
    return fn && fn(process, &processMachine, &nativeMachine);
}

bool isWow64(HANDLE process) {
    BOOL wow64 = FALSE;
    EXPECT_TRUE(IsWow64Process(process, &wow64));
    return wow64 != FALSE;
}

/// The tests run on a 64-bit system (the wine session's prefix is a 64-bit one).
void expectA64BitSystem() {
    SYSTEM_INFO native{};
    GetNativeSystemInfo(&native);
    ASSERT_EQ(native.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64) << "not a 64-bit system";
}

} // namespace

TEST(Architecture, ThisProcessRunsAsTheBuildsTarget) {
    expectA64BitSystem();
    const Target& t = target();
    EXPECT_EQ(sizeof(void*), t.pointerBytes);
    EXPECT_EQ(imageMachine(GetModuleHandleA(nullptr)), t.imageMachine);
    EXPECT_EQ(isWow64(GetCurrentProcess()), t.wow64OnA64BitSystem);
    USHORT processMachine = 0, nativeMachine = 0;
    if (wow64Machines(GetCurrentProcess(), processMachine, nativeMachine)) {
        EXPECT_EQ(nativeMachine, IMAGE_FILE_MACHINE_AMD64);
        EXPECT_EQ(processMachine, t.wow64OnA64BitSystem ? t.imageMachine : IMAGE_FILE_MACHINE_UNKNOWN);
    }
}

TEST(Architecture, TheProgramRunsAsTheBuildsTarget) {
    expectA64BitSystem();
    const Target& t = target();
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::string command = "\"" WENLO_EXE "\"";
    ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    // Its window exists once it waits for input.
    EXPECT_EQ(WaitForInputIdle(pi.hProcess, 600000), 0u);

    EXPECT_EQ(isWow64(pi.hProcess), t.wow64OnA64BitSystem);
    USHORT processMachine = 0, nativeMachine = 0;
    if (wow64Machines(pi.hProcess, processMachine, nativeMachine)) {
        EXPECT_EQ(processMachine, t.wow64OnA64BitSystem ? t.imageMachine : IMAGE_FILE_MACHINE_UNKNOWN);
    }

    // Its main window (wine may answer WaitForInputIdle before the window is shown), closed as the user
    // closes it.
    struct Search {
        DWORD processId;
        HWND window;
    } search{pi.dwProcessId, nullptr};
    for (int i = 0; i < 60000 && !search.window; ++i) {
        EnumWindows(
            [](HWND w, LPARAM p) CALLBACK -> BOOL {
                auto* s = reinterpret_cast<Search*>(p);
                DWORD pid = 0;
                GetWindowThreadProcessId(w, &pid);
                if (pid != s->processId || !IsWindowVisible(w) || GetWindow(w, GW_OWNER))
                    return TRUE;
                s->window = w;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&search));
        if (!search.window)
            Sleep(10);
    }
    EXPECT_NE(search.window, nullptr) << "wenlo.exe showed no window";
    DWORD code = 259;
    if (search.window) {
        PostMessageA(search.window, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(pi.hProcess, 600000) == WAIT_OBJECT_0)
            GetExitCodeProcess(pi.hProcess, &code);
    }
    if (code == 259)
        TerminateProcess(pi.hProcess, 1);
    EXPECT_EQ(code, 0u);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

// In the wine session's network namespace the system has one adapter besides loopback, wenlo0
// (02:00:00:77:00:05, 10.77.0.5/24, gateway 10.77.0.1): the IP Helper hands back one record, which ends
// where the program's record ends and which the program's own layout and walk read whole.
TEST(Architecture, TheIpHelperHandsBackRecordsOfTheBuildsSize) {
    const char* address = std::getenv("WENLO_WINE_ADDRESS");
    if (!address || !*address)
        WENLO_CANNOT_RUN("not in the wine session's network namespace (scripts/wine-session.sh as root)");
    ASSERT_STREQ(address, "10.77.0.5");
    const Target& t = target();
    using Record = wenlo::platform::IP_ADAPTER_INFO;
    EXPECT_EQ(sizeof(::IP_ADAPTER_INFO), t.adapterRecordBytes) << "the SDK's record";
    EXPECT_EQ(sizeof(Record), t.adapterRecordBytes) << "the program's record";
    EXPECT_EQ(sizeof(wenlo::platform::IP_ADDR_STRING), t.addressStringBytes);

    // The system's module, loaded as the program loads it.
    wenlo::platform::HMODULE module = wenlo::platform::LoadLibraryA("Iphlpapi.dll");
    ASSERT_NE(module, nullptr) << wenlo::platform::ModuleLoadFailure();
    const auto getAdaptersInfo = reinterpret_cast<wenlo::platform::GetAdaptersInfoFn>(
        wenlo::platform::GetProcAddress(module, "GetAdaptersInfo"));
    ASSERT_NE(getAdaptersInfo, nullptr);

    // The room asked for: one record, and room for address strings beyond the records' own (Windows asks
    // for those an adapter's further addresses need; wine for one for each IPv4 address of the system).
    std::uint32_t size = 0;
    EXPECT_EQ(getAdaptersInfo(nullptr, &size), wenlo::platform::ErrorBufferOverflow);
    ASSERT_GE(size, t.adapterRecordBytes);
    EXPECT_EQ((size - t.adapterRecordBytes) % t.addressStringBytes, 0u) << size << " bytes asked for";

    // Given exactly that room, marked, the module writes the record up to its last field (the lease's end
    // time) and nothing after it: the one adapter has one address, so no further address string is used.
    constexpr unsigned char Unwritten = 0xA5;
    std::vector<Record> records(size / sizeof(Record) + 1);
    auto* bytes = reinterpret_cast<unsigned char*>(records.data());
    std::fill(bytes, bytes + size, Unwritten);
    std::uint32_t room = size;
    ASSERT_EQ(getAdaptersInfo(records.data(), &room), wenlo::platform::NoError);
    const std::size_t leaseEnd = offsetof(Record, LeaseExpires);
    EXPECT_EQ(leaseEnd + sizeof(Record::LeaseExpires), t.adapterRecordBytes);
    EXPECT_FALSE(std::all_of(bytes + leaseEnd, bytes + t.adapterRecordBytes, [](unsigned char b) {
        return b == Unwritten;
    })) << "the record's last field was not written";
    EXPECT_TRUE(std::all_of(bytes + t.adapterRecordBytes, bytes + size, [](unsigned char b) { return b == Unwritten; }))
        << "the module wrote beyond the record";

    // The fields before, between and after the record's pointers, read through the program's layout.
    const wenlo::platform::IP_ADAPTER_INFO& a = records[0];
    EXPECT_EQ(a.Next, nullptr);
    EXPECT_EQ(a.AddressLength, 6u);
    EXPECT_EQ(wenlo::MacTextOf(a.Address, a.AddressLength), "2-0-0-119-0-5");
    EXPECT_STREQ(a.IpAddressList.IpAddress.String, "10.77.0.5");
    EXPECT_STREQ(a.IpAddressList.IpMask.String, "255.255.255.0");
    EXPECT_EQ(a.GatewayList.Next, nullptr);
    EXPECT_STREQ(a.GatewayList.IpAddress.String, "10.77.0.1");

    // The program's report of that buffer.
    std::vector<std::string> lines;
    EXPECT_EQ(wenlo::WriteAdapterBlocks(records.data(), size, [&](const std::string& l) { lines.push_back(l); }), 1u);
    for (const char* line :
         {"Adapter Addr:  2-0-0-119-0-5", "IP Address: 10.77.0.5", "IP Mask: 255.255.255.0", "Gateway: 10.77.0.1"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    wenlo::platform::FreeLibrary(module);
}
