// wenlo.exe started as a user starts it, and read from this process through window texts and places, as
// screen readers and test tools read a program.
#include "core/layout.h"
#include "core/product.h"
#include "frontends/win32/scaling.h"
#include "frontends/win32/wenlo1.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace wenlo;

namespace {

std::string windowText(HWND w) {
    char text[1 << 16];
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutA(w, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 30000,
                             &copied))
        return "(no answer)";
    return std::string(text, copied);
}

/// The program's screen resolution: HKCU\Control Panel\Desktop\LogPixels, read by each new process.
void setLogPixels(DWORD ppi) {
    RegSetKeyValueA(HKEY_CURRENT_USER, "Control Panel\\Desktop", "LogPixels", REG_DWORD, &ppi, sizeof ppi);
}

/// A running wenlo.exe and its main window.
class Program {
public:
    /// Starts the program; showCommand: the start-up show command it is given, or -1 for none.
    explicit Program(int showCommand = -1) {
        STARTUPINFOA si{};
        si.cb = sizeof si;
        if (showCommand >= 0) {
            si.dwFlags = STARTF_USESHOWWINDOW;
            si.wShowWindow = static_cast<WORD>(showCommand);
        }
        std::string command = "\"" WENLO_EXE "\"";
        started_ = CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_);
        if (!started_)
            return;
        // The window exists once the program waits for input.
        WaitForInputIdle(pi_.hProcess, 60000);
        for (int i = 0; i < 6000 && !window_; ++i) {
            EnumWindows(
                [](HWND w, LPARAM self) -> BOOL {
                    auto* p = reinterpret_cast<Program*>(self);
                    DWORD pid = 0;
                    GetWindowThreadProcessId(w, &pid);
                    char cls[32] = {};
                    GetClassNameA(w, cls, sizeof cls);
                    if (pid == p->pi_.dwProcessId && std::string(cls) == TForm3::ClassName && IsWindowVisible(w)) {
                        p->window_ = w;
                        return FALSE;
                    }
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(this));
            if (!window_)
                Sleep(10);
        }
    }
    ~Program() {
        if (!started_)
            return;
        if (window_)
            PostMessageA(window_, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(pi_.hProcess, 60000) != WAIT_OBJECT_0)
            TerminateProcess(pi_.hProcess, 1);
        CloseHandle(pi_.hThread);
        CloseHandle(pi_.hProcess);
    }
    /// Closes the window as the user does and returns the program's exit code.
    DWORD Close() {
        PostMessageA(window_, WM_CLOSE, 0, 0);
        window_ = nullptr;
        DWORD code = 259;
        if (WaitForSingleObject(pi_.hProcess, 60000) == WAIT_OBJECT_0)
            GetExitCodeProcess(pi_.hProcess, &code);
        return code;
    }
    HWND window() const { return window_; }
    /// A control found the way any program finds it: by its parents' and its own child-window ids.
    HWND control(ControlId id) const {
        const layout::Control& c = layout::controls()[static_cast<std::size_t>(id)];
        HWND parent = c.parent == ControlId::Form ? window_ : control(c.parent);
        return GetDlgItem(parent, TForm3::ChildId(id));
    }

private:
    bool started_ = false;
    PROCESS_INFORMATION pi_{};
    HWND window_ = nullptr;
};

RECT placeOf(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    MapWindowPoints(HWND_DESKTOP, GetParent(w), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

} // namespace

TEST(Program, TheWindowFollowsTheScalingRuleOnScreensOf120And144PixelsPerInch) {
    struct Row {
        DWORD ppi;
        int textHeight; ///< 0: measured here for the rule's font height
    };
    const Row rows[] = {{120, 16}, {144, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.ppi);
        setLogPixels(row.ppi);
        Program program;
        setLogPixels(96);
        ASSERT_NE(program.window(), nullptr) << "wenlo.exe showed no window";
        const int textHeight = row.textHeight
                                   ? row.textHeight
                                   : win32::TextHeight("Tahoma", MulDiv(13, static_cast<int>(row.ppi), 120), false);
        auto scaled = [&](int v) { return MulDiv(v, textHeight, 16); };

        RECT client;
        GetClientRect(program.window(), &client);
        EXPECT_EQ(client.right, scaled(794));
        EXPECT_EQ(client.bottom, scaled(316));
        for (const layout::Control& c : layout::controls()) {
            if (!c.autoSize) {
                const RECT r = placeOf(program.control(c.id));
                EXPECT_EQ(r.left, scaled(c.box.left)) << ControlName(c.id);
                EXPECT_EQ(r.top, scaled(c.box.top)) << ControlName(c.id);
                EXPECT_EQ(r.right - r.left, scaled(c.box.width)) << ControlName(c.id);
                EXPECT_EQ(r.bottom - r.top, scaled(c.box.height)) << ControlName(c.id);
            }
        }
        EXPECT_EQ(program.Close(), 0u);
    }
}

TEST(Program, TheExecutableCarriesItsVersionAndIcon) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(WENLO_EXE, &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(WENLO_EXE, 0, size, info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(1, 1)); // 1.1 (from 1.01)
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
    char* text = nullptr;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\StringFileInfo\\040904E4\\ProductVersion",
                               reinterpret_cast<void**>(&text), &length));
    EXPECT_STREQ(text, "1.01");

    HMODULE image = LoadLibraryExA(WENLO_EXE, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(image, nullptr);
    EXPECT_NE(FindResourceA(image, "MAINICON", MAKEINTRESOURCEA(14)), nullptr);       // RT_GROUP_ICON
    HRSRC manifest = FindResourceA(image, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24)); // RT_MANIFEST
    ASSERT_NE(manifest, nullptr);
    const std::string xml(static_cast<const char*>(LockResource(LoadResource(image, manifest))),
                          SizeofResource(image, manifest));
    for (const char* part : {"name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
                             "level=\"asInvoker\" uiAccess=\"false\"", ">true</dpiAware>"})
        EXPECT_NE(xml.find(part), std::string::npos) << part;
    FreeLibrary(image);
}

TEST(Program, TheWindowOpensAsTheStartUpShowCommandAsks) {
    struct Row {
        int showCommand;
        bool maximised, minimised;
    };
    const Row rows[] = {
        {-1, false, false},
        {SW_SHOWMAXIMIZED, true, false},
        {SW_SHOWMINNOACTIVE, false, true},
        {SW_SHOWMINIMIZED, false, false},
        {SW_SHOWNORMAL, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.showCommand);
        Program program(row.showCommand);
        ASSERT_NE(program.window(), nullptr);
        EXPECT_EQ(IsZoomed(program.window()) != FALSE, row.maximised);
        EXPECT_EQ(IsIconic(program.window()) != FALSE, row.minimised);
        EXPECT_EQ(program.Close(), 0u);
    }
}

TEST(Program, TheLinkOpensTheMakersPageWithTheSystemsHandler) {
    const char* opened = std::getenv("WENLO_WINE_OPENED");
    if (!opened || !*opened)
        GTEST_SKIP() << "no recording xdg-open (run the tests through scripts/wine-session.sh)";
    Program program;
    ASSERT_NE(program.window(), nullptr);
    SendMessageTimeoutA(program.control(ControlId::BitBtn1), BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 60000, nullptr);
    SendMessageTimeoutA(program.control(ControlId::Label7), WM_RBUTTONDOWN, 0, MAKELPARAM(2, 2), SMTO_ABORTIFHUNG,
                        60000, nullptr);
    // Wine's shell hands the address to xdg-open in a process of its own: wait for the recording.
    std::string recorded;
    for (int i = 0; i < 3000 && recorded.find(EXPECTED_MAKER_PAGE) == std::string::npos; ++i) {
        if (std::FILE* f = std::fopen(opened, "rb")) {
            char buffer[4096];
            const std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
            std::fclose(f);
            recorded.assign(buffer, n);
        }
        if (recorded.find(EXPECTED_MAKER_PAGE) == std::string::npos)
            Sleep(10);
    }
    EXPECT_NE(recorded.find(EXPECTED_MAKER_PAGE), std::string::npos) << "xdg-open got: " << recorded;
    EXPECT_EQ(program.Close(), 0u);
}

TEST(Program, StartOnTheRealIpHelperShowsTheNamespacesOneAdapter) {
    const char* address = std::getenv("WENLO_WINE_ADDRESS");
    if (!address || !*address) {
        const char* required = std::getenv("WENLO_REQUIRE_NETNS");
        if (required && std::string(required) == "1")
            FAIL() << "WENLO_REQUIRE_NETNS=1 but the wine session has no network namespace (scripts/wine-session.sh as "
                      "root)";
        GTEST_SKIP() << "not in the wine session's network namespace (scripts/wine-session.sh as root)";
    }
    ASSERT_STREQ(address, "10.77.0.5");

    Program program;
    ASSERT_NE(program.window(), nullptr) << "wenlo.exe showed no window";
    EXPECT_EQ(windowText(program.window()), "Wenlo1");
    EXPECT_EQ(windowText(program.control(ControlId::Label4)), "Not  Defined");
    SendMessageTimeoutA(program.control(ControlId::BitBtn3), BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 60000, nullptr);

    EXPECT_EQ(windowText(program.window()), "[10.77.0.5] Wenlo 1.01");
    const std::string hostLine = windowText(program.control(ControlId::Label4));
    EXPECT_TRUE(hostLine.size() > 12 && hostLine.ends_with(": 10.77.0.5")) << hostLine;
    EXPECT_EQ(windowText(program.control(ControlId::Label5)), "Probably Grey (LAN)");

    const std::string log = windowText(program.control(ControlId::Memo1));
    std::vector<std::string> lines;
    for (std::size_t start = 0, br; (br = log.find("\r\n", start)) != std::string::npos; start = br + 2)
        lines.push_back(log.substr(start, br - start));
    ASSERT_GE(lines.size(), 4u) << log;
    EXPECT_TRUE(lines[0].ends_with(": " + hostLine)) << lines[0];
    EXPECT_TRUE(lines[1].ends_with(": ADAPTERS INFO:  ")) << lines[1];
    EXPECT_TRUE(lines[2].ends_with(": GetInfo  OK")) << lines[2];
    const std::vector<std::string> report(lines.begin() + 3, lines.end());
    auto has = [&](const std::string& line) { return std::find(report.begin(), report.end(), line) != report.end(); };
    EXPECT_TRUE(has("Adapter Number: 0")) << log;
    EXPECT_FALSE(has("Adapter Number: 1")) << "one adapter, loopback left out:\n" << log;
    EXPECT_TRUE(has("Adapter Addr:  2-0-0-119-0-5")) << log;
    EXPECT_TRUE(has("IP Address: 10.77.0.5")) << log;
    EXPECT_TRUE(has("IP Mask: 255.255.255.0")) << log;
    EXPECT_TRUE(has("Gateway: 10.77.0.1")) << log;
    EXPECT_EQ(report.back(), "==========================================");
    EXPECT_EQ(program.Close(), 0u);
}
