// The behaviour table (tests/behaviour) on the Win32 window: keys go through the message loop's dialog
// manager as the keyboard delivers them, and the window is read as a screen reader reads it (Active
// Accessibility, window events) and as it paints (the colours it hands to its controls).
#include "behaviour/behaviour.h"
#include "fixtures/fake_services.h"
#include "frontends/win32/wenlo1.h"
#include "win32/window_reading.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <oleacc.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace wenlo;
using namespace wenlo::test;

namespace {

// Takes ownership of the BSTR and frees it; null gives an empty string, and the size again counts
// the terminator, so the string is one shorter than the reported size.
std::string narrow(BSTR text) {
    if (!text)
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    SysFreeString(text);
    return out;
}

// IAccessible's interface id (the import library's IID_IAccessible is a symbol of oleacc.dll, not the id).
constexpr GUID kAccessibleId = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// The texts of name changes that a screen reader hears, in order.
std::vector<HWND> announcing;
// Filled by onWinEvent with the window's text at the time the event is handled, not with anything
// the event carries; read and cleared by Heard.
std::vector<std::string> announced;

// Keeps only name changes of a client object itself, and only for the windows listed in
// announcing; the event arrives when a pump dispatches it.
void CALLBACK onWinEvent(HWINEVENTHOOK, DWORD event, HWND w, LONG object, LONG child, DWORD, DWORD) {
    if (event != EVENT_OBJECT_NAMECHANGE || object != OBJID_CLIENT || child != CHILDID_SELF)
        return;
    for (HWND a : announcing) {
        if (a == w)
            announced.push_back(windowText(w));
    }
}

// The application's message boxes as the person meets them: each is read when it becomes active and its OK
// pressed (the box's own loop takes the press).
std::vector<std::string> errorBoxesRead;

// On each activation of a dialog-class window it records the caption and the text, then lets the
// activation go on by passing the event along.
LRESULT CALLBACK onActivation(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
        HWND w = reinterpret_cast<HWND>(wParam);
        char name[64] = {};
        GetClassNameA(w, name, sizeof name);
        if (lstrcmpA(name, "#32770") == 0) {
            char text[512] = {};
            GetDlgItemTextA(w, 0xFFFF, text, sizeof text); // the message box's text
            errorBoxesRead.push_back(windowText(w) + ": " + text);
            // Posted rather than sent, so the box's own loop takes the press once the activation
            // is done and the code that raised the box goes on.
            PostMessageA(w, WM_COMMAND, IDOK, 0);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Carries out the behaviour table's actions on a real form in this thread and reads back what a
// person sees or hears; the constructor installs the hooks and saves the colours that the
// destructor puts back.
class Win32Person : public Person {
public:
    Win32Person() {
        CoInitialize(nullptr);
        services = recordingServices(host, rec, "no-such-module.dll");
        // Each pause is recorded in milliseconds unless FailNextPause armed a message; that pause
        // then throws it and clears it, so only one pause fails.
        services.Sleep = [this](unsigned milliseconds) {
            if (!pauseFailure.empty())
                throw std::runtime_error(std::exchange(pauseFailure, {}));
            rec.sleeps.push_back(milliseconds);
        };
        // errorBoxesRead is shared with the hook, so it is emptied before the hook starts
        // recording.
        errorBoxesRead.clear();
        activationHook = SetWindowsHookExA(WH_CBT, onActivation, nullptr, GetCurrentThreadId());
        // The timer functions create no system timer: the set call gives back the id it was given
        // and the kill call succeeds, so the timer fires only when Tick sends WM_TIMER.
        TTimer::Api api{[](HWND, UINT_PTR id, UINT) { return id; }, [](HWND, UINT_PTR) { return TRUE; }};
        form = std::make_unique<TForm3>(services, api);
        // Shown and activated so that focus and key messages reach the form as they would for a
        // user.
        ShowWindow(form->Handle(), SW_SHOWNORMAL);
        SetForegroundWindow(form->Handle());
        SetActiveWindow(form->Handle());
        // Saved before any change, for restoreScheme; these are the colours SetScheme may alter.
        for (int index : {COLOR_BTNFACE, COLOR_WINDOWTEXT, COLOR_BTNTEXT, COLOR_HOTLIGHT})
            saved.push_back({index, GetSysColor(index)});
        // h needs the form, so this list can only be filled after the form exists.
        announcing = {h(ControlId::Label4), h(ControlId::Label5)};
        announced.clear();
        hook = SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_NAMECHANGE, nullptr, onWinEvent,
                               GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
        pump();
    }
    // Unhooks before the form is destroyed, so its destruction is not recorded, and puts the
    // colours back while the form still exists; COM ends last.
    ~Win32Person() override {
        if (activationHook)
            UnhookWindowsHookEx(activationHook);
        if (hook)
            UnhookWinEvent(hook);
        restoreScheme();
        form.reset();
        CoUninitialize();
    }

    HWND h(ControlId id) const { return form->Control(id)->Handle(); }
    /// The message loop, as the program runs it, until nothing is left.
    void pump() {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (IsDialogMessageA(form->Handle(), &m))
                continue;
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    // Puts back every saved colour in one call and pumps so the windows repaint; it also serves as
    // the light scheme.
    void restoreScheme() {
        std::vector<int> indexes;
        std::vector<COLORREF> colours;
        for (const auto& [index, colour] : saved) {
            indexes.push_back(index);
            colours.push_back(colour);
        }
        SetSysColors(static_cast<int>(indexes.size()), indexes.data(), colours.data());
        pump();
    }

    FakeHost& Host() override { return host; }
    void Click(ControlId id) override {
        SendMessageA(h(id), BM_CLICK, 0, 0);
        pump();
    }
    // Any key other than Enter, Space or Escape is Tab; BackTab also holds Shift in the thread's
    // keyboard state until the key-up has been handled.
    void Press(Key key) override {
        HWND target = GetFocus();
        const WPARAM vk = key == Key::Enter    ? VK_RETURN
                          : key == Key::Space  ? VK_SPACE
                          : key == Key::Escape ? VK_ESCAPE
                                               : VK_TAB;
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        if (key == Key::BackTab) {
            keys[VK_SHIFT] = 0x80;
            SetKeyboardState(keys);
        }
        // Scan code in bits 16 to 23 and a repeat count of one; the key-up also sets bit 30 (key
        // was down) and bit 31 (released).
        const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyA(static_cast<UINT>(vk), MAPVK_VK_TO_VSC)) << 16;
        PostMessageA(target, WM_KEYDOWN, vk, scan | 1);
        pump();
        // The key-up goes to whichever window has the focus after the key-down, since the key-down
        // may have moved it.
        PostMessageA(GetFocus(), WM_KEYUP, vk, scan | 1 | (1u << 30) | (1u << 31));
        pump();
        if (key == Key::BackTab) {
            keys[VK_SHIFT] = 0;
            SetKeyboardState(keys);
        }
    }
    void Tick() override {
        // Sent only while the timer is enabled, since the faked timer functions leave no system
        // timer to stop it.
        if (form->Timer1->Enabled())
            SendMessageA(form->Handle(), WM_TIMER, form->Timer1->Id(), 0);
        pump();
    }
    void SetScheme(Scheme scheme) override {
        if (scheme == Scheme::Light) {
            restoreScheme();
            return;
        }
        // The scheme holds 0xRRGGBB values, while COLORREF keeps red lowest: 0x102030 becomes
        // RGB(0x10, 0x20, 0x30); the text colour is used for both window and button text.
        const auto colour = [](std::uint32_t rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); };
        const int indexes[] = {COLOR_BTNFACE, COLOR_WINDOWTEXT, COLOR_BTNTEXT, COLOR_HOTLIGHT};
        const COLORREF colours[] = {colour(kDarkScheme.face), colour(kDarkScheme.text), colour(kDarkScheme.text),
                                    colour(kDarkScheme.link)};
        SetSysColors(4, indexes, colours);
        pump();
    }
    // A visible window of this thread takes the foreground, then the form takes it back, so the
    // form is deactivated and reactivated once.
    void SwitchAwayAndBack() override {
        HWND other = CreateWindowExA(0, "STATIC", "another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                                     nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        SetForegroundWindow(other);
        SetActiveWindow(other);
        pump();
        SetForegroundWindow(form->Handle());
        SetActiveWindow(form->Handle());
        pump();
        DestroyWindow(other);
        pump();
    }
    void ScrollLogTo(int line) override {
        HWND memo = h(ControlId::Memo1);
        const auto first = static_cast<int>(SendMessageA(memo, EM_GETFIRSTVISIBLELINE, 0, 0));
        SendMessageA(memo, EM_LINESCROLL, 0, line - first);
        pump();
    }
    // Selects the first occurrence of part at or after the line's first character; a part that is
    // not found stops the action with a failure.
    void SelectInLog(int line, const std::string& part) override {
        HWND memo = h(ControlId::Memo1);
        const auto start = SendMessageA(memo, EM_LINEINDEX, static_cast<WPARAM>(line), 0);
        const std::string text = windowText(memo);
        const std::size_t at = text.find(part, static_cast<std::size_t>(start));
        ASSERT_NE(at, std::string::npos);
        SendMessageA(memo, EM_SETSEL, at, static_cast<LPARAM>(at + part.size()));
        pump();
    }
    void CopyAllOf(ControlId id) override {
        // Emptied first, so a copy that does not happen leaves nothing rather than older text.
        if (OpenClipboard(form->Handle())) {
            EmptyClipboard();
            CloseClipboard();
        }
        SetFocus(h(id));
        // The range 0 to -1 selects all the text.
        SendMessageA(h(id), EM_SETSEL, 0, -1);
        SendMessageA(h(id), WM_COPY, 0, 0);
        pump();
    }

    // Checks each control in id order; when no control has the focus the answer is Form.
    ControlId Focused() override {
        for (int i = 0; i < ControlCount; ++i) {
            if (h(ControlId(i)) == GetFocus())
                return ControlId(i);
        }
        return ControlId::Form;
    }
    // The first of the three panels that is both visible and enabled, or Form when none is.
    ControlId ShownPanel() override {
        for (ControlId id : {ControlId::MainPanel, ControlId::OptionsPanel, ControlId::AboutPanel}) {
            if (IsWindowVisible(h(id)) && IsWindowEnabled(h(id)))
                return id;
        }
        return ControlId::Form;
    }
    std::string ShownText(ControlId id) override {
        const int length = GetWindowTextLengthW(h(id));
        // A BSTR of the reported length has room for the terminator GetWindowTextW writes; narrow
        // then converts and frees it.
        BSTR text = SysAllocStringLen(nullptr, static_cast<UINT>(length));
        GetWindowTextW(h(id), text, length + 1);
        return narrow(text);
    }
    std::string Tooltip(ControlId id) override {
        // The person points at the control first.
        SendMessageA(h(id), WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
        pump();
        std::string tip;
        // The tooltip windows of this thread that know the control as a tool.
        struct Search {
            HWND control;
            std::string* tip;
        } search{h(id), &tip};
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND w, LPARAM p) CALLBACK -> BOOL {
                auto* s = reinterpret_cast<Search*>(p);
                char name[64] = {};
                GetClassNameA(w, name, sizeof name);
                if (lstrcmpiA(name, TOOLTIPS_CLASSA) != 0)
                    return TRUE;
                char text[1024] = {};
                TOOLINFOA info{};
                info.cbSize = sizeof info;
                info.hwnd = GetParent(s->control);
                info.uId = reinterpret_cast<UINT_PTR>(s->control);
                info.lpszText = text;
                if (SendMessageA(w, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&info))) {
                    SendMessageA(w, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&info));
                    *s->tip = text;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return tip;
    }
    std::string Clipboard() override { return clipboardText<char>(form->Handle(), CF_TEXT, ""); }
    /// The control as Active Accessibility gives it to a screen reader.
    IAccessible* accessible(ControlId id) {
        IAccessible* a = nullptr;
        // lastResult keeps the failure code for the text AccessibleName and AccessibleRole give
        // when no object comes back.
        lastResult = AccessibleObjectFromWindow(h(id), static_cast<DWORD>(OBJID_CLIENT), kAccessibleId,
                                                reinterpret_cast<void**>(&a));
        return a;
    }
    std::string AccessibleName(ControlId id) override {
        IAccessible* a = accessible(id);
        if (!a)
            return "(no accessible object: " + std::to_string(static_cast<unsigned long>(lastResult)) + ")";
        VARIANT self;
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        BSTR name = nullptr;
        // A failed call leaves name null, which narrow turns into an empty string.
        a->get_accName(self, &name);
        a->Release();
        return narrow(name);
    }
    std::string AccessibleRole(ControlId id) override {
        IAccessible* a = accessible(id);
        if (!a)
            return "(no accessible object: " + std::to_string(static_cast<unsigned long>(lastResult)) + ")";
        VARIANT self, role;
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        VariantInit(&role);
        a->get_accRole(self, &role);
        a->Release();
        // A role that is not a number (for example a string role) is reported as other.
        if (role.vt != VT_I4)
            return "other";
        switch (role.lVal) {
        case ROLE_SYSTEM_LINK:
            return "link";
        case ROLE_SYSTEM_GROUPING:
            return "grouping";
        case ROLE_SYSTEM_STATICTEXT:
            return "text";
        case ROLE_SYSTEM_PUSHBUTTON:
            return "button";
        default:
            return "other (" + std::to_string(role.lVal) + ")";
        }
    }
    // A screen reader names a control that has no name of its own by the label just before it in the tab
    // order (the order of the siblings).
    std::string LabelledBy(ControlId id) override {
        // Only a Static-class sibling just before the control counts; any other window, or none,
        // gives an empty text.
        HWND before = GetWindow(h(id), GW_HWNDPREV);
        char name[64] = {};
        if (before)
            GetClassNameA(before, name, sizeof name);
        return before && lstrcmpiA(name, "Static") == 0 ? windowText(before) : std::string();
    }
    /// The control's pixels as the screen shows them.
    std::vector<COLORREF> picture(HWND w) {
        // Forces a full repaint including children, then reads every client pixel row by row; two
        // pictures differ if any single pixel does.
        RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        pump();
        RECT r;
        GetClientRect(w, &r);
        HDC dc = GetDC(w);
        std::vector<COLORREF> pixels;
        for (int y = 0; y < r.bottom; ++y) {
            for (int x = 0; x < r.right; ++x)
                pixels.push_back(GetPixel(dc, x, y));
        }
        ReleaseDC(w, dc);
        return pixels;
    }
    bool ShowsFocusCue(ControlId id) override {
        // Paints with the focus, removes it, paints again, then gives the focus back; any pixel
        // difference counts as a focus cue.
        const std::vector<COLORREF> focused = picture(h(id));
        SetFocus(nullptr);
        const std::vector<COLORREF> plain = picture(h(id));
        SetFocus(h(id));
        pump();
        return focused != plain;
    }
    std::vector<std::string> Heard() override {
        // Pumps first so that queued name changes are delivered before the list is taken.
        pump();
        return std::exchange(announced, {});
    }
    std::string LogTopLine() override {
        HWND memo = h(ControlId::Memo1);
        const auto first = SendMessageA(memo, EM_GETFIRSTVISIBLELINE, 0, 0);
        char line[1024] = {};
        *reinterpret_cast<WORD*>(line) = sizeof line - 1;
        const auto copied = SendMessageA(memo, EM_GETLINE, static_cast<WPARAM>(first), reinterpret_cast<LPARAM>(line));
        return std::string(line, static_cast<std::size_t>(copied));
    }
    std::string LogSelection() override {
        DWORD from = 0, to = 0;
        SendMessageA(h(ControlId::Memo1), EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
        // The positions index the control's text: a selection from 4 to 9 gives the five
        // characters starting at 4.
        return windowText(h(ControlId::Memo1)).substr(from, to - from);
    }
    bool LogShowsSelection() override {
        // Any pixel in the system highlight colour counts as a shown selection.
        const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
        for (COLORREF c : picture(h(ControlId::Memo1))) {
            if (c == highlight)
                return true;
        }
        return false;
    }
    /// What the window tells the control to paint with: its answer to WM_CTLCOLORSTATIC.
    std::pair<COLORREF, COLORREF> paintColours(ControlId id) {
        // Sends the message the parent answers before a static control paints, with a memory DC,
        // and reads the text and background colours the handler set on it; the returned brush is
        // not used.
        HDC dc = CreateCompatibleDC(nullptr);
        SendMessageA(GetParent(h(id)), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                     reinterpret_cast<LPARAM>(h(id)));
        const std::pair<COLORREF, COLORREF> colours{GetTextColor(dc), GetBkColor(dc)};
        DeleteDC(dc);
        return colours;
    }
    // Turns a COLORREF back into the table's 0xRRGGBB order: RGB(1, 2, 3) gives 0x010203.
    static std::uint32_t rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }
    std::uint32_t TextColour(ControlId id) override { return rgb(paintColours(id).first); }
    std::uint32_t FaceColour(ControlId id) override { return rgb(paintColours(id).second); }
    std::vector<std::string> Opened() override {
        std::vector<std::string> files;
        for (const auto& call : rec.shellCalls)
            files.push_back(call.file);
        return files;
    }
    int Beeps() override {
        pump();
        // Reports only beeps since the last call: beepsHeard keeps the total already reported, so
        // totals of 3 and then 5 give 3 and then 2.
        return rec.beeps - std::exchange(beepsHeard, rec.beeps);
    }
    std::vector<std::string> LogLines() override {
        pump();
        // The control's text, line by line; a final line break ends the last line.
        const std::string text = windowText(h(ControlId::Memo1));
        std::vector<std::string> lines;
        // Splits on CRLF: a\r\nb\r\n and a\r\nb both give a and b, a\r\n\r\nb gives an empty
        // middle line, and an empty text gives none.
        for (std::size_t from = 0; from < text.size();) {
            const std::size_t end = std::min(text.find("\r\n", from), text.size());
            lines.push_back(text.substr(from, end - from));
            from = end + 2;
        }
        return lines;
    }
    std::string StartProgram(const std::vector<std::string>& arguments) override {
        // The executable and each argument are quoted, so arguments with spaces arrive whole.
        std::string command = "\"" WENLO_EXE "\"";
        for (const std::string& a : arguments)
            command += " \"" + a + "\"";
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
            return {};
        // Its window, visible, or its end, whichever comes first (the wait only bounds a hang).
        HWND window = nullptr;
        const ULONGLONG patience = GetTickCount64() + 600000;
        // Checks in 20 ms steps until a visible window of the form's class appears, the process
        // ends, or the ten minutes are up.
        while (!window && WaitForSingleObject(pi.hProcess, 20) == WAIT_TIMEOUT && GetTickCount64() < patience)
            window = visibleWindowOf(pi.dwProcessId, TForm3::ClassName);
        std::string caption;
        if (window) {
            caption = windowText(window);
            PostMessageA(window, WM_CLOSE, 0, 0);
        }
        // Closed as a user closes it; a process still running after a minute is terminated.
        if (WaitForSingleObject(pi.hProcess, 60000) != WAIT_OBJECT_0)
            TerminateProcess(pi.hProcess, 1);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        return caption;
    }

    // Armed here and consumed by the next call to the Sleep service.
    void FailNextPause(const std::string& message) override { pauseFailure = message; }
    bool Ticked(ControlId id) override { return SendMessageA(h(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    // Pumps first so that boxes raised by queued messages are activated, read and closed.
    std::vector<std::string> ErrorBoxes() override {
        pump();
        return std::exchange(errorBoxesRead, {});
    }

    FakeHost host;
    Recorder rec;
    Services services;
    std::string pauseFailure;
    HHOOK activationHook = nullptr;
    std::unique_ptr<TForm3> form;
    std::vector<std::pair<int, COLORREF>> saved;
    HWINEVENTHOOK hook = nullptr;
    // The result of the last AccessibleObjectFromWindow call, kept for the failure text.
    HRESULT lastResult = S_OK;
    // Total of beeps already reported by Beeps.
    int beepsHeard = 0;
};

// Parameterized by the index of a row in BehaviourRows.
class Behaviour : public ::testing::TestWithParam<std::size_t> {};

} // namespace

TEST_P(Behaviour, Row) {
    const Row& row = BehaviourRows()[GetParam()];
    SCOPED_TRACE(row.name);
    // A fresh person for each row, so hooks, form and recorded lists start empty.
    Win32Person person;
    // Each fault that RunRow returns is reported as its own failure without stopping the rest.
    for (const std::string& fault : RunRow(row, person))
        ADD_FAILURE() << fault;
}

// One test for each row index; each test's name is the first character of its row's name.
INSTANTIATE_TEST_SUITE_P(Table, Behaviour, ::testing::Range<std::size_t>(0, BehaviourRows().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return std::string(1, BehaviourRows()[info.param].name[0]);
                         });
