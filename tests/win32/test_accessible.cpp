// What a screen reader meets on Windows beyond the names and roles of the behaviour table: the system
// object's other interfaces through the window's own accessible objects, the link's action once the window
// is gone, and the announcement of a line that changes while the focus is elsewhere.
#include "fixtures/fake_services.h"
#include "frontends/win32/accessible.h"
#include "frontends/win32/wenlo1.h"

#include <gtest/gtest.h>

#include <oleacc.h>
#include <oleidl.h>
#include <servprov.h>

#include <memory>
#include <string>
#include <vector>

using namespace wenlo;
using namespace wenlo::test;

namespace {

// Pointers returned for this id are compared below: two interfaces that give back equal pointers
// are taken as one object.
constexpr GUID kUnknownId = {0x00000000, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Initializes COM on this thread and uninitializes it on scope exit; each test declares it first
// so it is destroyed after every other local.
struct Com {
    Com() { CoInitialize(nullptr); }
    ~Com() { CoUninitialize(); }
};

// A VARIANT that names the object itself rather than a child, in the form get_accName and
// accDoDefaultAction take; as a VT_I4 value it needs no clearing.
VARIANT selfChild() {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = CHILDID_SELF;
    return v;
}

// The first call measures the name including its terminator, so the string is sized one less (a
// 5-character name reports 6); a failed call or a null name gives the text (none), so two unnamed
// objects compare equal.
std::string nameOf(IAccessible* a) {
    BSTR name = nullptr;
    if (FAILED(a->get_accName(selfChild(), &name)) || !name)
        return "(none)";
    const int size = WideCharToMultiByte(CP_UTF8, 0, name, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, name, -1, out.data(), size, nullptr, nullptr);
    SysFreeString(name);
    return out;
}

// Asks for the client area's object with the interface win32::AccessibleId; the result code is
// dropped and nullptr stays on failure, so callers check for null and otherwise own one reference.
IAccessible* accessibleOf(HWND w) {
    IAccessible* a = nullptr;
    AccessibleObjectFromWindow(w, static_cast<DWORD>(OBJID_CLIENT), win32::AccessibleId, reinterpret_cast<void**>(&a));
    return a;
}

// Drains this thread's queue so out-of-context window events reach onLiveRegion before the test
// reads liveChanges.
void pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

// Windows whose client object raised the live-region event, in order; filled by onLiveRegion and
// taken by the changes lambda.
std::vector<HWND> liveChanges;

// Keeps only the live-region event for a window's client object itself; events for other objects
// or for children are dropped.
void CALLBACK onLiveRegion(HWINEVENTHOOK, DWORD event, HWND w, LONG object, LONG child, DWORD, DWORD) {
    if (event == win32::EventLiveRegionChanged && object == OBJID_CLIENT && child == CHILDID_SELF)
        liveChanges.push_back(w);
}

} // namespace

TEST(Win32Accessible, TheWindowsObjectsPassTheSystemObjectsOtherInterfacesThrough) {
    Com com;
    FakeHost host;
    Recorder rec;
    TForm3 form(recordingServices(host, rec));
    // One check first, so the names compared below are those of a form that has shown a result.
    SendMessageA(form.BitBtn3->Handle(), BM_CLICK, 0, 0);
    for (ControlId id : {ControlId::Label4, ControlId::Label7, ControlId::MainPanel}) {
        SCOPED_TRACE(ControlName(id));
        HWND w = form.Control(id)->Handle();
        IAccessible* ours = accessibleOf(w);
        ASSERT_NE(ours, nullptr);
        IAccessible* system = nullptr;
        // The standard object the system makes for the same window is the reference for which
        // interfaces should exist.
        ASSERT_EQ(CreateStdAccessibleObject(w, OBJID_CLIENT, win32::AccessibleId, reinterpret_cast<void**>(&system)),
                  S_OK);
        const std::string name = nameOf(ours);
        IUnknown* identity = nullptr;
        ASSERT_EQ(ours->QueryInterface(kUnknownId, reinterpret_cast<void**>(&identity)), S_OK);
        int passed = 0;
        for (const GUID* iid : {&win32::EnumVariantId, &win32::OleWindowId, &win32::ServiceProviderId}) {
            IUnknown* theirs = nullptr;
            IUnknown* mine = nullptr;
            const bool systemHas = SUCCEEDED(system->QueryInterface(*iid, reinterpret_cast<void**>(&theirs)));
            const bool oursHas = SUCCEEDED(ours->QueryInterface(*iid, reinterpret_cast<void**>(&mine)));
            // Data1 of the interface id is printed only to tell the three cases apart in a failure
            // message.
            EXPECT_EQ(oursHas, systemHas) << "interface " << iid->Data1;
            if (theirs)
                theirs->Release();
            // When neither object offers the interface nothing more is checked; when only one
            // does, the expectation above has already failed.
            if (!mine)
                continue;
            ++passed;
            // Back from the interface to the object: the same object, with the window's own facts.
            IUnknown* back = nullptr;
            EXPECT_EQ(mine->QueryInterface(kUnknownId, reinterpret_cast<void**>(&back)), S_OK);
            EXPECT_EQ(back, identity) << "interface " << iid->Data1;
            if (back)
                back->Release();
            IAccessible* again = nullptr;
            ASSERT_EQ(mine->QueryInterface(win32::AccessibleId, reinterpret_cast<void**>(&again)), S_OK);
            EXPECT_EQ(nameOf(again), name);
            again->Release();
            if (*iid == win32::OleWindowId) {
                HWND shown = nullptr;
                // mine was asked for as IOleWindow, so it points at that interface despite its
                // IUnknown type; going through void* allows the cast between the unrelated pointer
                // types.
                EXPECT_EQ(static_cast<IOleWindow*>(static_cast<void*>(mine))->GetWindow(&shown), S_OK);
                EXPECT_EQ(shown, w);
            }
            mine->Release();
        }
        // The system's object has at least its window.
        EXPECT_GE(passed, 1);
        identity->Release();
        system->Release();
        ours->Release();
    }
}

TEST(Win32Accessible, TheLinksActionHoldsNothingThatGoesWithTheWindow) {
    Com com;
    FakeHost host;
    Recorder rec;
    // Held by a unique pointer so the form can be destroyed while the accessible object still
    // holds its reference.
    auto form = std::make_unique<TForm3>(recordingServices(host, rec));
    IAccessible* link = accessibleOf(form->Label7->Handle());
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->accDoDefaultAction(selfChild()), S_OK);
    EXPECT_EQ(rec.shellCalls.size(), 1u);
    // A screen reader may hold the object after the window is gone: its action then does nothing.
    form.reset();
    // Only a failing HRESULT is required, whichever one, and the shell must not be asked a second
    // time.
    EXPECT_TRUE(FAILED(link->accDoDefaultAction(selfChild())));
    EXPECT_EQ(rec.shellCalls.size(), 1u);
    link->Release();
}

TEST(Win32Accessible, AChangedLineIsAnnouncedWhereverTheFocusIs) {
    Com com;
    // The notifications are found at run time where System32's UI Automation has them (Windows 10 1709 on;
    // wine 8 has none): then they carry the announcement, else a polite live region does.
    const HMODULE uia = LoadLibraryExA("uiautomationcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    // An independent lookup of the exported function, against which the program's own detection is
    // checked.
    const bool systemHas = uia && GetProcAddress(uia, "UiaRaiseNotificationEvent");
    EXPECT_EQ(win32::HasNotifications(), systemHas);
    if (uia)
        FreeLibrary(uia);

    FakeHost host;
    Recorder rec;
    TForm3 form(recordingServices(host, rec));
    form.ScanState.BeepOn = false;
    HWND line = form.Label4->Handle(), comment = form.Label5->Handle();
    liveChanges.clear();
    // Out of context, the events come through this thread's queue, which pump drains; only this
    // process's live-region event is asked for.
    HWINEVENTHOOK hook = SetWinEventHook(win32::EventLiveRegionChanged, win32::EventLiveRegionChanged, nullptr,
                                         onLiveRegion, GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(hook, nullptr);
    // The focus is put on a button, so any announcement comes from the labels while they do not
    // have the focus.
    SetFocus(form.BitBtn1->Handle());
    // Takes and clears the recorded windows after pumping, so each check sees only its own events.
    const auto changes = [] {
        pump();
        return std::exchange(liveChanges, {});
    };
    const std::vector<HWND> none;
    // With the system's notifications no live-region event is expected; without them the first
    // check is expected to raise it for the line, then the comment.
    const std::vector<HWND> both = systemHas ? none : std::vector<HWND>{line, comment};
    const std::vector<HWND> first = systemHas ? none : std::vector<HWND>{line};
    SendMessageA(form.BitBtn3->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(changes(), both) << "the first check";
    SendMessageA(form.BitBtn3->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(changes(), none) << "the same address again";
    // A different address makes only the line change, so only the line is expected.
    host.addresses = {{192, 168, 1, 30}};
    SendMessageA(form.BitBtn3->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(changes(), first) << "another address of the same kind";
    UnhookWinEvent(hook);
}
