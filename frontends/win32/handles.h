#pragma once
// Owners of the window system's handles: each frees its handle once, when it goes (also when a constructor
// throws half-way), and can be moved but not copied.

#include <windows.h>

#include <utility>

namespace wenlo::win32 {

/// Owns a handle of type Handle, freed by Free.
template <class Handle, void (*Free)(Handle)> class Owned {
public:
    Owned() = default;
    explicit Owned(Handle handle) : handle_(handle) {}
    Owned(Owned&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Owned& operator=(Owned&& other) noexcept {
        if (this != &other)
            reset(std::exchange(other.handle_, nullptr));
        return *this;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() { reset(); }

    Handle get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    /// Frees the handle held and takes another (or none).
    void reset(Handle handle = nullptr) {
        if (handle_)
            Free(handle_);
        handle_ = handle;
    }
    /// Gives the handle up without freeing it.
    Handle release() { return std::exchange(handle_, nullptr); }

private:
    Handle handle_ = nullptr;
};

namespace detail {
template <class Object> void FreeGdiObject(Object object) {
    DeleteObject(object);
}
inline void FreeIcon(HICON icon) {
    DestroyIcon(icon);
}
inline void FreeDC(HDC dc) {
    DeleteDC(dc);
}
} // namespace detail

using FontHandle = Owned<HFONT, detail::FreeGdiObject<HFONT>>;
using BitmapHandle = Owned<HBITMAP, detail::FreeGdiObject<HBITMAP>>;
using IconHandle = Owned<HICON, detail::FreeIcon>;
using MemoryDC = Owned<HDC, detail::FreeDC>;

/// A window's device context for drawing or measuring (GetDC), released when it goes.
class WindowDC {
public:
    explicit WindowDC(HWND window) : window_(window), dc_(GetDC(window)) {}
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    ~WindowDC() {
        if (dc_)
            ReleaseDC(window_, dc_);
    }
    HDC get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

/// An object selected into a device context, the one before it selected again when it goes.
class Selection {
public:
    Selection(HDC dc, HGDIOBJ object) : dc_(dc), old_(dc && object ? SelectObject(dc, object) : nullptr) {}
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;
    ~Selection() {
        if (old_)
            SelectObject(dc_, old_);
    }

private:
    HDC dc_;
    HGDIOBJ old_;
};

} // namespace wenlo::win32
