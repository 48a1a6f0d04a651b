// wenlo.exe started as a user starts it, and read from this process through window texts and places, as
// screen readers and test tools read a program.
#include "core/layout.h"
#include "core/product.h"
#include "frontends/win32/scaling.h"
#include "frontends/win32/wenlo1.h"
#include "fixtures/must_run.h"
#include "win32/window_reading.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

using namespace wenlo;

namespace {

std::string windowText(HWND w) {
    // Copies up to 64 KiB of the window's text into a stack buffer. SendMessageTimeoutA gives up
    // after 30 seconds or when the window's thread does not answer, and then returns "(no answer)"
    // so that an assertion shows that text instead of hanging. Otherwise copied holds the count
    // WM_GETTEXT returned, so the string has exactly the characters copied.
    char text[1 << 16];
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutA(w, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 30000, &copied))
        return "(no answer)";
    return std::string(text, copied);
}

/// The program's screen resolution: HKCU\Control Panel\Desktop\LogPixels, read by each new process.
void setLogPixels(DWORD ppi) {
    // The error result is ignored. The window test sets this just before starting a program and
    // puts back 96 right after, so later processes start at 96 again.
    RegSetKeyValueA(HKEY_CURRENT_USER, "Control Panel\\Desktop", "LogPixels", REG_DWORD, &ppi, sizeof ppi);
}

/// A running wenlo.exe and its main window.
class Program {
public:
    /// Starts the program; showCommand: the start-up show command it is given, or -1 for none; exe: the
    /// file started.
    explicit Program(int showCommand = -1, const std::string& exe = WENLO_EXE) {
        // The structure is zeroed and cb set before use. With showCommand -1 no
        // STARTF_USESHOWWINDOW flag is given, so the program gets no show command of its own.
        STARTUPINFOA si{};
        si.cb = sizeof si;
        if (showCommand >= 0) {
            si.dwFlags = STARTF_USESHOWWINDOW;
            si.wShowWindow = static_cast<WORD>(showCommand);
        }
        // The path is quoted so that a folder with spaces stays one argument. command.data() gives
        // CreateProcessA a writable buffer.
        std::string command = "\"" + exe + "\"";
        // started_ records whether the process exists. The destructor does nothing without it, and
        // window_ then stays null for the tests to assert on.
        started_ = CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_);
        if (!started_)
            return;
        // The window exists once the program waits for input.
        WaitForInputIdle(pi_.hProcess, 60000);
        // Polls up to 6000 times with a 10 ms sleep after each miss, about 60 seconds in all, for
        // a visible window of the form's class owned by this process id. If none appears, window_
        // stays null.
        for (int i = 0; i < 6000 && !window_; ++i) {
            window_ = test::visibleWindowOf(pi_.dwProcessId, TForm3::ClassName);
            if (!window_)
                Sleep(10);
        }
    }
    // Posts WM_CLOSE only while a window is still held, because Close() clears it. It then waits
    // up to 60 seconds and kills the process with exit code 1 if it is still running. Both handles
    // are closed on every path that started a process.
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
        // The code stays 259 when the process has not ended within 60 seconds, so a test expecting
        // 0 fails instead of reading a stale value.
        DWORD code = 259;
        if (WaitForSingleObject(pi_.hProcess, 60000) == WAIT_OBJECT_0)
            GetExitCodeProcess(pi_.hProcess, &code);
        return code;
    }
    HWND window() const { return window_; }
    /// A control found the way any program finds it: by its parents' and its own child-window ids.
    HWND control(ControlId id) const {
        // The layout table is indexed by the id's numeric value, so its order must match the
        // ControlId values.
        const layout::Control& c = layout::Controls()[static_cast<std::size_t>(id)];
        // Recurses up the parent chain. For a control inside a panel, the panel is first found
        // under the main window, then the control under the panel. GetDlgItem gives null if any
        // step is missing.
        HWND parent = c.parent == ControlId::Form ? window_ : control(c.parent);
        return GetDlgItem(parent, TForm3::ChildId(id));
    }

private:
    bool started_ = false;
    PROCESS_INFORMATION pi_{};
    HWND window_ = nullptr;
};

/// The DLLs an executable imports, as its import table names them (in lower case).
std::vector<std::string> importedDlls(const char* file) {
    // Every failure (unreadable file, short header, no import table) returns what was gathered so
    // far, which may be empty.
    std::vector<std::string> names;
    std::FILE* f = std::fopen(file, "rb");
    if (!f)
        return names;
    std::vector<unsigned char> image;
    unsigned char buffer[65536];
    // Reads the whole file into memory in 64 KiB chunks.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        image.insert(image.end(), buffer, buffer + n);
    std::fclose(f);
    // True only when the size bytes at offset lie inside the file. Each header read below is
    // checked with it first.
    auto at = [&](std::size_t offset, std::size_t size) { return offset + size <= image.size(); };
    if (!at(0, sizeof(IMAGE_DOS_HEADER)))
        return names;
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image.data());
    if (!at(static_cast<std::size_t>(dos->e_lfanew), sizeof(IMAGE_NT_HEADERS)))
        return names;
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image.data() + dos->e_lfanew);
    const auto* sections = IMAGE_FIRST_SECTION(nt);
    // A relative virtual address as an offset in the file, through the section that holds it.
    auto offsetOf = [&](DWORD rva) -> std::size_t {
        for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
            const IMAGE_SECTION_HEADER& s = sections[i];
            if (rva >= s.VirtualAddress && rva < s.VirtualAddress + std::max(s.Misc.VirtualSize, s.SizeOfRawData))
                return rva - s.VirtualAddress + s.PointerToRawData;
        }
        return image.size();
    };
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // Walks the import descriptor array until a descriptor with Name 0 ends it or the next one
    // would run past the file. A missing import directory has address 0, which falls outside every
    // section, so the loop does not run.
    for (std::size_t d = offsetOf(imports.VirtualAddress); at(d, sizeof(IMAGE_IMPORT_DESCRIPTOR));
         d += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        const auto* descriptor = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(image.data() + d);
        if (descriptor->Name == 0)
            break;
        const std::size_t name = offsetOf(descriptor->Name);
        std::string dll;
        // Copies the name up to its terminating zero or the end of the file, lower-casing it for
        // comparison with the known list.
        for (std::size_t i = name; i < image.size() && image[i]; ++i)
            dll += static_cast<char>(std::tolower(image[i]));
        names.push_back(dll);
    }
    return names;
}

/// The address of the wine session's network namespace, or null (the test is then skipped or failed).
const char* namespaceAddress() {
    const char* address = std::getenv("WENLO_WINE_ADDRESS");
    // An empty value counts as unset.
    return address && *address ? address : nullptr;
}

} // namespace

TEST(Program, TheWindowFollowsTheScalingRuleOnScreensOf96To192PixelsPerInch) {
    struct Row {
        DWORD ppi;
        // 120 ppi uses a fixed 16, so the layout there is the unscaled one.
        int textHeight; ///< 0: measured here for the rule's font height
    };
    const Row rows[] = {{96, 0}, {120, 16}, {144, 0}, {192, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.ppi);
        setLogPixels(row.ppi);
        // The program reads LogPixels as it starts, so the value must be in place before the
        // process is created.
        Program program;
        setLogPixels(96);
        ASSERT_NE(program.window(), nullptr) << "wenlo.exe showed no window";
        // For the other rows the height is measured for Tahoma at 13 points scaled from 120: 96
        // ppi gives MulDiv(13, 96, 120) = 10, 144 gives 16, 192 gives 21.
        const int textHeight = row.textHeight
                                   ? row.textHeight
                                   : win32::TextHeight("Tahoma", MulDiv(13, static_cast<int>(row.ppi), 120), false);
        // Scales a layout value by the text height over 16. At 120 ppi a 794-wide client stays
        // 794; with a measured height of 20 it would be 993.
        auto scaled = [&](int v) { return MulDiv(v, textHeight, 16); };

        RECT client;
        GetClientRect(program.window(), &client);
        EXPECT_EQ(client.right, scaled(794));
        EXPECT_EQ(client.bottom, scaled(316));
        for (const layout::Control& c : layout::Controls()) {
            SCOPED_TRACE(ControlName(c.id));
            const RECT r = test::placeOf(program.control(c.id));
            RECT parent;
            GetClientRect(GetParent(program.control(c.id)), &parent);
            // Every control, auto-sized or not, must lie within its parent's client area.
            EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= parent.right && r.bottom <= parent.bottom)
                << "inside its parent";
            // Auto-sized controls take their own size, so only the containment check applies to
            // them.
            if (c.autoSize)
                continue;
            EXPECT_EQ(r.left, scaled(c.box.left));
            EXPECT_EQ(r.top, scaled(c.box.top));
            EXPECT_EQ(r.right - r.left, scaled(c.box.width));
            const layout::Kind kind = layout::KindOf(c.id);
            // Labels, static texts and check boxes may grow taller than their box but never
            // shorter; every other kind must match the scaled height exactly.
            if (kind == layout::Kind::Label || kind == layout::Kind::StaticText || kind == layout::Kind::CheckBox)
                EXPECT_GE(r.bottom - r.top, scaled(c.box.height)) << "one line at least";
            else
                EXPECT_EQ(r.bottom - r.top, scaled(c.box.height));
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
    // Each pair is looked up in the same string table. text is reset first so that a failed lookup
    // compares as an empty string instead of the previous value.
    for (const auto& [name, expected] : {std::pair{"CompanyName", "The Wenlo developers"},
                                         std::pair{"LegalCopyright", "Copyright (C) The Wenlo developers"}}) {
        text = nullptr;
        EXPECT_TRUE(VerQueryValueA(info.data(), (std::string("\\StringFileInfo\\040904E4\\") + name).c_str(),
                                   reinterpret_cast<void**>(&text), &length))
            << name;
        EXPECT_STREQ(text ? text : "", expected) << name;
    }

    // Loaded only as data and resources, so none of the program's code runs.
    HMODULE image = LoadLibraryExA(WENLO_EXE, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(image, nullptr);
    EXPECT_NE(FindResourceA(image, "MAINICON", MAKEINTRESOURCEA(14)), nullptr);       // RT_GROUP_ICON
    HRSRC manifest = FindResourceA(image, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24)); // RT_MANIFEST
    ASSERT_NE(manifest, nullptr);
    // The resource is not zero-terminated, so the text is built from its size.
    const std::string xml(static_cast<const char*>(LockResource(LoadResource(image, manifest))),
                          SizeofResource(image, manifest));
    // Each part is found as an exact substring, so attribute order, quoting and spacing in the
    // manifest must match these strings.
    for (const char* part :
         {"name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"", "level=\"asInvoker\" uiAccess=\"false\"",
          ">true/pm</dpiAware>", ">PerMonitorV2, system</dpiAwareness>", ">UTF-8</activeCodePage>"})
        EXPECT_NE(xml.find(part), std::string::npos) << part;
    FreeLibrary(image);
}

TEST(Program, TheReleaseFileIsStrippedAndAtMost400KB) {
    std::FILE* f = std::fopen(WENLO_EXE, "rb");
    ASSERT_NE(f, nullptr);
    // Reads at most 1 MiB; a larger file still fails the 400 KiB check, since the buffer keeps 1
    // MiB.
    std::vector<char> image(1 << 20);
    image.resize(std::fread(image.data(), 1, image.size(), f));
    std::fclose(f);
    EXPECT_LE(image.size(), 400u * 1024u);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image.data());
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image.data() + dos->e_lfanew);
    EXPECT_NE(nt->FileHeader.Characteristics & IMAGE_FILE_DEBUG_STRIPPED, 0) << "symbols";
    EXPECT_EQ(nt->FileHeader.PointerToSymbolTable, 0u) << "a symbol table";
    const IMAGE_SECTION_HEADER* sections = IMAGE_FIRST_SECTION(nt);
    // Section names fill 8 bytes and have no terminating zero when full, hence strnlen.
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
        // Long section names (.debug_info and the like) are "/<offset>" into the symbols' string table.
        const std::string name(reinterpret_cast<const char*>(sections[i].Name),
                               strnlen(reinterpret_cast<const char*>(sections[i].Name), IMAGE_SIZEOF_SHORT_NAME));
        EXPECT_FALSE(name.starts_with(".debug") || name.starts_with("/")) << name;
    }
}

TEST(Program, TheWindowOpensAsTheStartUpShowCommandAsks) {
    struct Row {
        int showCommand;
        bool maximised, minimised;
    };
    // Only SW_SHOWMINNOACTIVE must leave the window minimised; SW_SHOWMINIMIZED, like -1 and
    // SW_SHOWNORMAL, must leave it neither minimised nor maximised.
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
    // The variable names the file the recording xdg-open writes. Without it the test cannot run.
    const char* opened = std::getenv("WENLO_WINE_OPENED");
    if (!opened || !*opened)
        WENLO_CANNOT_RUN("no recording xdg-open (run the tests through scripts/wine-session.sh)");
    Program program;
    ASSERT_NE(program.window(), nullptr);
    // Each message is sent and waited for, up to 60 seconds. The right-button press lands at
    // client point (2, 2) of Label7.
    SendMessageTimeoutA(program.control(ControlId::BitBtn1), BM_CLICK, 0, 0, SMTO_NORMAL, 60000, nullptr);
    SendMessageTimeoutA(program.control(ControlId::Label7), WM_RBUTTONDOWN, 0, MAKELPARAM(2, 2), SMTO_NORMAL, 60000,
                        nullptr);
    // Wine's shell hands the address to xdg-open in a process of its own: wait for the recording.
    std::string recorded;
    // Rereads the recording whole up to 3000 times, sleeping 10 ms between misses, about 30
    // seconds, until the maker's page address appears. assign keeps only the latest read's first 4
    // KiB.
    for (int i = 0; i < 3000 && recorded.find(wenlo::ProductMakerPage) == std::string::npos; ++i) {
        if (std::FILE* f = std::fopen(opened, "rb")) {
            char buffer[4096];
            const std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
            std::fclose(f);
            recorded.assign(buffer, n);
        }
        if (recorded.find(wenlo::ProductMakerPage) == std::string::npos)
            Sleep(10);
    }
    EXPECT_NE(recorded.find(wenlo::ProductMakerPage), std::string::npos) << "xdg-open got: " << recorded;
    EXPECT_EQ(program.Close(), 0u);
}

/// START on the real IP Helper in the session's namespace: the caption, the labels and the report of the
/// one adapter.
void expectStartReportsTheNamespacesAdapter(const Program& program) {
    ASSERT_NE(program.window(), nullptr) << "wenlo.exe showed no window";
    EXPECT_EQ(windowText(program.window()), "Wenlo1");
    // Before START the label holds its default text, with two spaces.
    EXPECT_EQ(windowText(program.control(ControlId::Label4)), "Not  Defined");
    // The click is sent, not posted, so the caption, labels and log read below show the finished
    // scan.
    SendMessageTimeoutA(program.control(ControlId::BitBtn3), BM_CLICK, 0, 0, SMTO_NORMAL, 60000, nullptr);

    EXPECT_EQ(windowText(program.window()), "[10.77.0.5] Wenlo 1.01");
    const std::string hostLine = windowText(program.control(ControlId::Label4));
    EXPECT_TRUE(hostLine.size() > 12 && hostLine.ends_with(": 10.77.0.5")) << hostLine;
    if (const char* name = std::getenv("WENLO_WINE_HOSTNAME"); name && *name) {
        // The session's computer name, "büro-pc" (UTF-8 on Linux), reaches the label whole (read here as
        // UTF-16).
        wchar_t wide[64] = {};
        SendMessageTimeoutW(program.control(ControlId::Label4), WM_GETTEXT, 64, reinterpret_cast<LPARAM>(wide),
                            SMTO_NORMAL, 30000, nullptr);
        EXPECT_EQ(std::wstring(wide), L"b\u00FCro-pc: 10.77.0.5");
        // Copied whole, it reaches the clipboard as UTF-16, whatever the clipboard's code page.
        SendMessageTimeoutA(program.control(ControlId::Label4), EM_SETSEL, 0, -1, SMTO_NORMAL, 30000, nullptr);
        SendMessageTimeoutA(program.control(ControlId::Label4), WM_COPY, 0, 0, SMTO_NORMAL, 30000, nullptr);
        const std::wstring copied = test::clipboardText<wchar_t>(nullptr, CF_UNICODETEXT, L"(none)");
        EXPECT_EQ(copied, L"b\u00FCro-pc: 10.77.0.5");
    }
    EXPECT_EQ(windowText(program.control(ControlId::Label5)), "Probably Grey (LAN)");

    const std::string log = windowText(program.control(ControlId::Memo1));
    std::vector<std::string> lines;
    // Splits on CRLF. Text after the last CRLF is not taken as a line, so the final separator
    // counts only if the log ends with CRLF.
    for (std::size_t start = 0, br; (br = log.find("\r\n", start)) != std::string::npos; start = br + 2)
        lines.push_back(log.substr(start, br - start));
    // Three fixed lines come first: the host line, the adapters heading and the GetInfo result.
    // The adapter report follows them.
    ASSERT_GE(lines.size(), 4u) << log;
    EXPECT_TRUE(lines[0].ends_with(": " + hostLine)) << lines[0];
    EXPECT_TRUE(lines[1].ends_with(": ADAPTERS INFO:  ")) << lines[1];
    EXPECT_TRUE(lines[2].ends_with(": GetInfo  OK")) << lines[2];
    const std::vector<std::string> report(lines.begin() + 3, lines.end());
    auto has = [&](const std::string& line) { return std::find(report.begin(), report.end(), line) != report.end(); };
    EXPECT_TRUE(has("Adapter Number: 0")) << log;
    // With loopback left out, the namespace has exactly one adapter, numbered 0.
    EXPECT_FALSE(has("Adapter Number: 1")) << "one adapter, loopback left out:\n" << log;
    EXPECT_TRUE(has("Adapter Addr:  2-0-0-119-0-5")) << log;
    EXPECT_TRUE(has("IP Address: 10.77.0.5")) << log;
    EXPECT_TRUE(has("IP Mask: 255.255.255.0")) << log;
    EXPECT_TRUE(has("Gateway: 10.77.0.1")) << log;
    // The report must end with the separator line.
    EXPECT_EQ(report.back(), "==========================================");
}

// Reports that the test cannot run when no address is set. Otherwise it asserts the exact address
// the expectations above are written for; the assertion returns from the calling test.
#define WENLO_REQUIRE_NAMESPACE()                                                                                      \
    do {                                                                                                               \
        if (!namespaceAddress())                                                                                       \
            WENLO_CANNOT_RUN("not in the wine session's network namespace (scripts/wine-session.sh as root)");         \
        ASSERT_STREQ(namespaceAddress(), "10.77.0.5");                                                                 \
    } while (false)

TEST(Program, StartOnTheRealIpHelperShowsTheNamespacesOneAdapter) {
    WENLO_REQUIRE_NAMESPACE();
    Program program;
    expectStartReportsTheNamespacesAdapter(program);
    EXPECT_EQ(program.Close(), 0u);
}

TEST(Program, ImportsOnlyDllsThatWindowsLoadsFromSystem32) {
    // Windows 10's known DLLs (HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs): the
    // loader takes these from System32 whatever lies beside the program. The program's other modules are
    // loaded at run time from System32 by name.
    const std::vector<std::string> known = {
        "advapi32.dll", "clbcatq.dll",  "combase.dll", "comdlg32.dll", "gdi32.dll",    "gdiplus.dll", "imagehlp.dll",
        "imm32.dll",    "kernel32.dll", "msctf.dll",   "msvcrt.dll",   "normaliz.dll", "nsi.dll",     "ole32.dll",
        "oleaut32.dll", "psapi.dll",    "rpcrt4.dll",  "sechost.dll",  "setupapi.dll", "shcore.dll",  "shell32.dll",
        "shlwapi.dll",  "user32.dll",   "wldap32.dll", "ws2_32.dll"};
    // Names come back lower-cased, matching the list's spelling.
    const std::vector<std::string> imported = importedDlls(WENLO_EXE);
    // An empty result means the file could not be read or has no import table.
    ASSERT_FALSE(imported.empty()) << "no import table read from " << WENLO_EXE;
    for (const std::string& dll : imported)
        EXPECT_NE(std::find(known.begin(), known.end(), dll), known.end()) << dll << " is no known DLL";
    // The network functions must reach the program through the import of ws2_32.dll.
    EXPECT_NE(std::find(imported.begin(), imported.end(), "ws2_32.dll"), imported.end());
}

TEST(Program, TheExecutableIsMarkedTerminalServerAware) {
    // Without the mark, a Remote Desktop server runs the program with per-user INI and registry shims.
    std::FILE* f = std::fopen(WENLO_EXE, "rb");
    ASSERT_NE(f, nullptr);
    // The headers lie in the first 4 KiB, so only that much is read; both reads are bounds-checked
    // before use.
    std::vector<char> image(4096);
    image.resize(std::fread(image.data(), 1, image.size(), f));
    std::fclose(f);
    ASSERT_GE(image.size(), sizeof(IMAGE_DOS_HEADER));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image.data());
    ASSERT_LE(static_cast<std::size_t>(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS), image.size());
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image.data() + dos->e_lfanew);
    EXPECT_NE(nt->OptionalHeader.DllCharacteristics & IMAGE_DLLCHARACTERISTICS_TERMINAL_SERVER_AWARE, 0)
        << "DllCharacteristics " << std::hex << nt->OptionalHeader.DllCharacteristics;
}

TEST(Program, DllsPlantedBesideTheProgramAreNotLoaded) {
    WENLO_REQUIRE_NAMESPACE();
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    // The folder is named by this process's id, so concurrent runs do not share planted files.
    const std::string folder = std::string(temp) + "wenlo-planted-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string exe = folder + "\\wenlo.exe";
    // FALSE lets each copy overwrite a file left by an earlier run.
    ASSERT_TRUE(CopyFileA(WENLO_EXE, exe.c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(PLANTED_IPHLPAPI, (folder + "\\Iphlpapi.dll").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(PLANTED_WSOCK32, (folder + "\\WSOCK32.dll").c_str(), FALSE));
    // Lists the names of every "*.loaded" marker in the folder.
    auto markers = [&] {
        std::vector<std::string> found;
        WIN32_FIND_DATAA entry;
        HANDLE search = FindFirstFileA((folder + "\\*.loaded").c_str(), &entry);
        if (search != INVALID_HANDLE_VALUE) {
            do
                found.emplace_back(entry.cFileName);
            while (FindNextFileA(search, &entry));
            FindClose(search);
        }
        return found;
    };
    // A planted DLL that is loaded leaves its marker (shown here on a copy under a name of its own).
    const std::string probe = folder + "\\probe.dll";
    // Proves a planted DLL leaves "<name>.loaded" when loaded. Without this, the empty marker list
    // at the end could pass even if markers were never written.
    ASSERT_TRUE(CopyFileA(PLANTED_WSOCK32, probe.c_str(), FALSE));
    HMODULE loaded = LoadLibraryA(probe.c_str());
    ASSERT_NE(loaded, nullptr);
    FreeLibrary(loaded);
    EXPECT_EQ(markers(), std::vector<std::string>{"probe.dll.loaded"});
    DeleteFileA((probe + ".loaded").c_str());
    DeleteFileA(probe.c_str());

    // Under wine, the test is run with wine told to take these DLLs from the program's folder before its own,
    // as Windows does (WENLO_WINE_DLL_OVERRIDES in the test's registration).
    if (GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version")) {
        // The override must put native DLLs from the program's folder first for iphlpapi and
        // wsock32; otherwise wine's built-ins would load and the test would prove nothing.
        char overrides[1024] = {};
        GetEnvironmentVariableA("WINEDLLOVERRIDES", overrides, sizeof overrides);
        ASSERT_NE(std::string(overrides).find("iphlpapi,wsock32=n,b"), std::string::npos)
            << "wine is not told to search the program's folder first: " << overrides;
    }
    {
        // The scope ends the program and closes its handles before the markers are listed.
        Program program(-1, exe);
        expectStartReportsTheNamespacesAdapter(program);
        EXPECT_EQ(program.Close(), 0u);
    }
    // No marker means neither planted DLL was loaded, although the scan ran and reported the
    // adapter.
    EXPECT_EQ(markers(), std::vector<std::string>{});

    // The probe and its marker were already deleted; the folder can only be removed once it is
    // empty.
    for (const char* file : {"wenlo.exe", "Iphlpapi.dll", "WSOCK32.dll", "Iphlpapi.dll.loaded", "WSOCK32.dll.loaded"})
        DeleteFileA((folder + "\\" + file).c_str());
    RemoveDirectoryA(folder.c_str());
}
