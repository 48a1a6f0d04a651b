#include "frontends/win32/commoncontrols.h"

#include "platform/modules.h"
#include "ui/errors.h"

#include <string>
#include <vector>

namespace wenlo::win32 {

namespace {

template <class F> void Resolve(platform::HMODULE module, F& entry, const char* name) {
    const platform::FARPROC found = platform::GetProcAddress(module, name);
    if (!found)
        throw Failure(std::string("The common controls library has no ") + name);
    entry = reinterpret_cast<F>(found);
}

CommonControls LoadCommonControls() {
    platform::HMODULE module = platform::LoadLibraryA("comctl32.dll");
    if (!module)
        throw Failure("The common controls library cannot be loaded");
    CommonControls c{};
    Resolve(module, c.ImageList_Create, "ImageList_Create");
    Resolve(module, c.ImageList_Add, "ImageList_Add");
    Resolve(module, c.ImageList_Destroy, "ImageList_Destroy");
    Resolve(module, c.InitCommonControlsEx, "InitCommonControlsEx");
    return c;
}

// The one subclass each window gets: the handler with its data, and the window's procedure before it. The
// few subclassed windows all belong to the GUI thread.
struct Hook {
    HWND window;
    SUBCLASSPROC handler;
    DWORD_PTR data;
    WNDPROC original;
};

std::vector<Hook>& Hooks() {
    static std::vector<Hook> hooks;
    return hooks;
}

const Hook* HookOf(HWND window) {
    for (const Hook& hook : Hooks()) {
        if (hook.window == window)
            return &hook;
    }
    return nullptr;
}

// At WM_NCDESTROY, after the handler, the subclass removes itself: the window's procedure goes back to the
// one before it, unless a later subclass (a tooltip's) is still in front of it.
LRESULT CALLBACK HookProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const Hook* hook = HookOf(window);
    if (!hook)
        return DefWindowProcW(window, message, wParam, lParam);
    const Hook copy = *hook;
    const LRESULT result = copy.handler(window, message, wParam, lParam, 1, copy.data);
    if (message == WM_NCDESTROY) {
        if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC)) == HookProc)
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(copy.original));
        std::erase_if(Hooks(), [window](const Hook& h) { return h.window == window; });
    }
    return result;
}

} // namespace

const CommonControls& Comctl() {
    static const CommonControls controls = LoadCommonControls();
    return controls;
}

void Subclass(HWND window, SUBCLASSPROC handler, DWORD_PTR data) {
    const auto current = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
    if (!current || current == HookProc)
        throw Failure("A control cannot be subclassed");
    // An entry left by an earlier window of the same handle goes; the new one is in the table before the
    // procedure is in place, which may be called at once.
    std::erase_if(Hooks(), [window](const Hook& h) { return h.window == window; });
    Hooks().push_back(Hook{window, handler, data, current});
    if (!SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(HookProc))) {
        Hooks().pop_back();
        throw Failure("A control cannot be subclassed");
    }
}

LRESULT DefSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const Hook* hook = HookOf(window);
    if (!hook || !hook->original)
        return DefWindowProcW(window, message, wParam, lParam);
    return CallWindowProcW(hook->original, window, message, wParam, lParam);
}

} // namespace wenlo::win32
