#include "frontends/win32/commoncontrols.h"

#include "platform/modules.h"
#include "ui/errors.h"

#include <memory>
#include <string>

namespace wenlo::win32 {

namespace {

// An export by name, or by its documented ordinal where the library exports it by number alone.
template <class F> void Resolve(platform::HMODULE module, F& entry, const char* name, WORD ordinal = 0) {
    platform::FARPROC found = platform::GetProcAddress(module, name);
    if (!found && ordinal)
        found = platform::GetProcAddress(module, MAKEINTRESOURCEA(ordinal));
    if (!found)
        throw Failure(std::string("The common controls library has no ") + name);
    entry = reinterpret_cast<F>(found);
}

CommonControls LoadCommonControls() {
    platform::HMODULE module = platform::LoadLibraryA("comctl32.dll");
    if (!module)
        throw Failure("The common controls library cannot be loaded");
    CommonControls c{};
    Resolve(module, c.SetWindowSubclass, "SetWindowSubclass", 410);
    Resolve(module, c.RemoveWindowSubclass, "RemoveWindowSubclass", 412);
    Resolve(module, c.DefSubclassProc, "DefSubclassProc", 413);
    Resolve(module, c.ImageList_Create, "ImageList_Create");
    Resolve(module, c.ImageList_Add, "ImageList_Add");
    Resolve(module, c.ImageList_Destroy, "ImageList_Destroy");
    Resolve(module, c.InitCommonControlsEx, "InitCommonControlsEx");
    return c;
}

// The one subclass each window gets: the handler with its data; at WM_NCDESTROY, after the handler, the
// subclass removes itself.
struct Hook {
    SUBCLASSPROC handler;
    DWORD_PTR data;
};

LRESULT CALLBACK HookProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR ref) {
    auto* hook = reinterpret_cast<Hook*>(ref);
    if (message != WM_NCDESTROY)
        return hook->handler(window, message, wParam, lParam, id, hook->data);
    const std::unique_ptr<Hook> owned(hook);
    const LRESULT result = hook->handler(window, message, wParam, lParam, id, hook->data);
    Comctl().RemoveWindowSubclass(window, HookProc, id);
    return result;
}

} // namespace

const CommonControls& Comctl() {
    static const CommonControls controls = LoadCommonControls();
    return controls;
}

void Subclass(HWND window, SUBCLASSPROC handler, DWORD_PTR data) {
    // The window's subclass owns the hook from here on; it lets go of it at WM_NCDESTROY.
    auto hook = std::make_unique<Hook>(Hook{handler, data});
    if (!Comctl().SetWindowSubclass(window, HookProc, 1, reinterpret_cast<DWORD_PTR>(hook.get())))
        throw Failure("A control cannot be subclassed");
    hook.release();
}

} // namespace wenlo::win32
