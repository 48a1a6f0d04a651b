#include "frontends/win32/lines.h"

#include "frontends/win32/accessible.h"
#include "frontends/win32/commoncontrols.h"
#include "frontends/win32/pictures.h"
#include "frontends/win32/scaling.h"
#include "frontends/win32/text.h"
#include "ui/readers.h"

#include <commctrl.h>
#include <oleacc.h>
#include <windowsx.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace wenlo {

namespace {

// The link's object, found from its window as long as both are there.
constexpr const char* LinkProperty = "WenloLink";

// Shows a host line ("name: address") in the control so that it fits (FitHostLine). A text fits when its
// measured extent does and, with the allowance the labels get for bold text that wine paints a little wider
// than it measures, its painting does not run past the box. The box is the edit's own text rectangle, and the
// caret after the last character stays in it, so that the line does not scroll when it takes the focus.
void ShowFittedHostLine(HWND control, const std::string& line) {
    RECT box;
    GetClientRect(control, &box);
    RECT text = box;
    SendMessageA(control, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&text));
    win32::WindowDC dc(control);
    win32::Selection selected(dc.get(), reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
    // The last column the text may paint in, and the room it may measure from the text rectangle's left.
    const int lastColumn = std::min(box.right, text.right) - 1;
    const int room = lastColumn - std::max(0L, text.left);
    const auto measure = [&](const std::string& candidate) {
        const std::wstring characters = win32::Wide(candidate);
        SIZE size{0, 0};
        GetTextExtentPoint32W(dc.get(), characters.c_str(), static_cast<int>(characters.size()), &size);
        const int measured = static_cast<int>(size.cx);
        if (measured > room)
            return measured;
        SetWindowTextW(control, characters.c_str());
        return PaintedWidth(control, measured, box.bottom) > lastColumn ? room + 1 : measured;
    };
    SetWindowTextW(control, win32::Wide(FitHostLine(line, room, measure)).c_str());
}

} // namespace

int PaintedWidth(HWND control, int measuredWidth, int height) {
    if (measuredWidth <= 0 || height <= 0)
        return 0;
    const int width = 2 * measuredWidth + 16;
    RECT place;
    GetWindowRect(control, &place);
    MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&place), 2);
    SetWindowPos(control, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    const BITMAPINFO format = win32::TopDown32(width, height);
    void* bits = nullptr;
    win32::MemoryDC dc(CreateCompatibleDC(nullptr));
    win32::BitmapHandle canvas(CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0));
    int painted = 0;
    if (dc && canvas && bits) {
        win32::Selection selected(dc.get(), canvas.get());
        SendMessageA(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.get()), PRF_CLIENT | PRF_ERASEBKGND);
        GdiFlush();
        const auto* pixels = static_cast<const std::uint32_t*>(bits);
        const std::uint32_t background = pixels[width - 1];
        for (int y = 0; y < height; ++y) {
            for (int x = width - 1; x >= painted; --x) {
                if (pixels[y * width + x] != background) {
                    painted = x + 1;
                    break;
                }
            }
        }
    }
    SetWindowPos(control, nullptr, 0, 0, place.right - place.left, place.bottom - place.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    return painted;
}

// ---- TTip --------------------------------------------------------------------------------------------

void TTip::Attach(HWND control, HWND form, int pixelsPerInch) {
    control_ = control;
    form_ = form;
    pixelsPerInch_ = pixelsPerInch;
}

void TTip::SetText(const std::string& text) {
    text_ = text;
    if (tooltip_) {
        TOOLINFOA tool = Tool();
        SendMessageA(tooltip_, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

void TTip::Make() {
    if (tooltip_ || !form_)
        return;
    INITCOMMONCONTROLSEX classes{sizeof classes, ICC_WIN95_CLASSES};
    win32::Comctl().InitCommonControlsEx(&classes);
    tooltip_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, form_, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    if (!tooltip_)
        return;
    TOOLINFOA tool = Tool();
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    SendMessageA(tooltip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    // In the system's tooltip font at the window's resolution (the tooltip would take the system's).
    font_ = win32::TooltipFont(pixelsPerInch_);
    if (font_)
        SendMessageA(tooltip_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
}

void TTip::MouseMoved(UINT message, WPARAM wParam, LPARAM lParam) {
    // Later moves reach the tip through its own subclass of the control.
    if (tooltip_ || !form_)
        return;
    Make();
    if (tooltip_) {
        MSG move{control_, message, wParam, lParam, static_cast<DWORD>(GetMessageTime()), {}};
        const DWORD at = GetMessagePos();
        move.pt = POINT{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
        SendMessageA(tooltip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&move));
    }
}

void TTip::Refit(int pixelsPerInch) {
    pixelsPerInch_ = pixelsPerInch;
    if (tooltip_) {
        win32::FontHandle font = win32::TooltipFont(pixelsPerInch);
        if (font) {
            SendMessageA(tooltip_, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), FALSE);
            font_ = std::move(font);
        }
    }
}

TOOLINFOA TTip::Tool() {
    TOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = form_;
    tool.uId = reinterpret_cast<UINT_PTR>(control_);
    tool.hinst = GetModuleHandleA(nullptr);
    tool.lpszText = text_.data();
    return tool;
}

// ---- TLink -------------------------------------------------------------------------------------------

TLink::TLink(HWND handle) : TLabel(handle) {
    SetPropA(handle, LinkProperty, this);
    win32::Subclass(handle, &TLink::Proc, reinterpret_cast<DWORD_PTR>(this));
}

TLink::~TLink() {
    if (IsWindow(Handle()))
        RemovePropA(Handle(), LinkProperty);
}

void TLink::Press() const {
    if (press_)
        press_();
}

bool TLink::PressedBy(WPARAM key) {
    const LinkKey pressed = key == VK_RETURN ? LinkKey::Enter : key == VK_SPACE ? LinkKey::Space : LinkKey::Other;
    return PressesLink(pressed, GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0);
}

void TLink::AddTip(HWND form, int pixelsPerInch, const std::string& address) {
    tip_.Attach(Handle(), form, pixelsPerInch);
    tip_.SetText(address);
}

LRESULT CALLBACK TLink::Proc(HWND link, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    auto* self = reinterpret_cast<TLink*>(data);
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_XBUTTONDOWN:
    case WM_XBUTTONDBLCLK:
        self->Press();
        return message == WM_XBUTTONDOWN || message == WM_XBUTTONDBLCLK ? TRUE : 0;
    case WM_SETCURSOR:
        SetCursor(LoadCursor(nullptr, IDC_HAND));
        return TRUE;
    case WM_MOUSEMOVE:
        self->tip_.MouseMoved(message, wParam, lParam);
        break;
    case WM_KEYDOWN: {
        // Enter reaches the window as the dialog manager's IDOK; Space comes here.
        if (PressedBy(wParam)) {
            self->Press();
            return 0;
        }
        break;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(link, nullptr, TRUE);
        break;
    case WM_PAINT: {
        const LRESULT painted = win32::DefSubclass(link, message, wParam, lParam);
        if (GetFocus() == link) {
            RECT r;
            GetClientRect(link, &r);
            const win32::WindowDC dc(link);
            DrawFocusRect(dc.get(), &r);
        }
        return painted;
    }
    case WM_GETOBJECT: {
        win32::AccessibleFacts facts;
        facts.role = ROLE_SYSTEM_LINK;
        facts.action = "Jump";
        // The object may outlive the window: the action finds the link's object through the link's window,
        // if both are still there.
        facts.press = [link] {
            auto* owner = IsWindow(link) ? static_cast<TLink*>(GetPropA(link, LinkProperty)) : nullptr;
            if (owner)
                owner->Press();
            return owner != nullptr;
        };
        if (const LRESULT answer = win32::AnswerGetObject(link, wParam, lParam, facts))
            return answer;
        break;
    }
    case WM_NCDESTROY:
        RemovePropA(link, LinkProperty);
        break;
    default:
        break;
    }
    return win32::DefSubclass(link, message, wParam, lParam);
}

// ---- THostLine ---------------------------------------------------------------------------------------

THostLine::THostLine(HWND handle, ControlId id) : TLabel(handle), id_(id), whole_(Text()) {
    SendMessageA(handle, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    win32::Subclass(handle, &THostLine::Proc, reinterpret_cast<DWORD_PTR>(this));
    win32::MakeAnnounced(handle);
}

bool THostLine::SetLine(const std::string& text) {
    if (!AnnouncesChange(id_, whole_, text))
        return false;
    whole_ = text;
    Show();
    UpdateStop();
    tip_.SetText(whole_);
    tip_.Make();
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, Handle(), OBJID_CLIENT, CHILDID_SELF);
    win32::Announce(Handle(), text);
    return true;
}

// The host line as it fits its box in the font and size in force; the kind as it is.
void THostLine::Show() {
    if (id_ == HostLineControl)
        ShowFittedHostLine(Handle(), whole_);
    else
        SetWindowTextA(Handle(), whole_.c_str());
}

void THostLine::UpdateStop() {
    const LONG_PTR style = GetWindowLongPtrA(Handle(), GWL_STYLE);
    const bool stop = IsTabStopLine(id_, GetWindowTextLengthW(Handle()) == 0);
    if (((style & WS_TABSTOP) != 0) != stop)
        SetWindowLongPtrA(Handle(), GWL_STYLE, stop ? style | WS_TABSTOP : style & ~static_cast<LONG_PTR>(WS_TABSTOP));
}

void THostLine::AddTip(HWND form, int pixelsPerInch) {
    tip_.Attach(Handle(), form, pixelsPerInch);
    tip_.SetText(whole_);
}

void THostLine::Refit(int pixelsPerInch) {
    // The box and the font changed together, but text does not scale exactly with them.
    if (!whole_.empty())
        Show();
    tip_.Refit(pixelsPerInch);
}

// A screen reader and the clipboard get the whole line, also when it is shortened.
LRESULT CALLBACK THostLine::Proc(HWND line, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    auto* self = reinterpret_cast<THostLine*>(data);
    switch (message) {
    case WM_COPY: {
        DWORD from = 0, to = 0;
        SendMessageA(line, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
        const std::optional<std::string> instead = CopiedInstead(self->id_, self->whole_, static_cast<int>(from),
                                                                 static_cast<int>(to), GetWindowTextLengthW(line));
        if (instead && OpenClipboard(line)) {
            EmptyClipboard();
            // As the edit controls copy: UTF-16, which every reader takes whatever its code page.
            const std::wstring characters = win32::Wide(*instead);
            const std::size_t bytes = (characters.size() + 1) * sizeof(wchar_t);
            if (HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
                std::memcpy(GlobalLock(data), characters.c_str(), bytes);
                GlobalUnlock(data);
                if (!SetClipboardData(CF_UNICODETEXT, data))
                    GlobalFree(data);
            }
            CloseClipboard();
            return 0;
        }
        break;
    }
    case WM_MOUSEMOVE:
        self->tip_.MouseMoved(message, wParam, lParam);
        break;
    case WM_DESTROY:
        win32::ForgetAnnounced(line);
        break;
    case WM_GETOBJECT: {
        win32::AccessibleFacts facts;
        facts.role = ROLE_SYSTEM_STATICTEXT;
        facts.name = self->whole_;
        if (const LRESULT answer = win32::AnswerGetObject(line, wParam, lParam, facts))
            return answer;
        break;
    }
    default:
        break;
    }
    return win32::DefSubclass(line, message, wParam, lParam);
}

} // namespace wenlo
