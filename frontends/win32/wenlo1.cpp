#include "frontends/win32/wenlo1.h"

#include "frontends/win32/accessible.h"
#include "frontends/win32/application.h"
#include "frontends/win32/commoncontrols.h"
#include "frontends/win32/formlayout.h"
#include "frontends/win32/lines.h"
#include "frontends/win32/pictures.h"
#include "frontends/win32/text.h"
#include "inspect/adapters.h"
#include "ui/about.h"
#include "ui/panels.h"
#include "ui/readers.h"
#include "ui/errors.h"

#include <commctrl.h>
#include <oleacc.h>

#include <algorithm>
#include <optional>
#include <cctype>
#include <cstring>
#include <type_traits>
#include <vector>

namespace wenlo {

namespace {

using enum ControlId;

HINSTANCE Instance() {
    return GetModuleHandleA(nullptr);
}

template <class T> void MakeControl(std::unique_ptr<T>& slot, HWND w) {
    slot = std::make_unique<T>(w);
}

} // namespace

void win32::detail::DestroyFormWindow(HWND window) {
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
}

TForm3::CreateChild TForm3::SystemCreateChild() {
    return [](ControlId, DWORD exStyle, const char* windowClass, const char* caption, DWORD style, HWND parent,
              int childId) {
        return CreateWindowExA(exStyle, windowClass, caption, style, 0, 0, 0, 0, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(childId)), Instance(), nullptr);
    };
}

TForm3::TForm3(Services services, TTimer::Api timerApi, CreateChild createChild)
    : TFormBase(std::move(services)), createChild_(std::move(createChild)) {

    const layout::FormRow& f = layout::Form();
    const std::string icon = win32::IconResource();
    static const bool registered = [&icon] {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = WindowProc;
        wc.hInstance = Instance();
        wc.hIcon = LoadIconA(Instance(), icon.c_str());
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        wc.lpszClassName = ClassName;
        return RegisterClassExA(&wc) != 0;
    }();
    (void)registered;

    // Made at the system's scale, then laid out at the scale of the screen it opened on.
    const win32::Scale guess = win32::ScreenScale(f.font.family, f.font.points);
    const SIZE guessed = FrameSize(guess);
    CreateWindowExA(win32::FormExStyle, ClassName, f.caption, win32::FormStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                    guessed.cx, guessed.cy, nullptr, nullptr, Instance(), this);
    if (!handle_)
        throw Failure("The main window cannot be created");

    for (const layout::Control& c : layout::Controls())
        CreateControl(c);
    OrderTabStops();
    LayOut(win32::WindowPixelsPerInch(handle_));
    const SIZE size = FrameSize(scale_);
    SetWindowPos(handle_, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    LineControl(HostLineControl).AddTip(handle_, scale_.pixelsPerInch);
    static_cast<TLink&>(*Label7).AddTip(handle_, scale_.pixelsPerInch, MakerPageAddress);
    Timer1 = std::make_unique<TTimer>(handle_, std::move(timerApi));
    Timer1->SetInterval(layout::Timer1().interval);
    Timer1->SetEnabled(false);
    BindEvents();

    FormCreate();
}

TForm3::~TForm3() {
    try {
        FormDestroy();
    } catch (...) {
        Application().HandleException();
    }
    Timer1.reset();
    window_.reset();
    handle_ = nullptr;
}

SIZE TForm3::FrameSize(const win32::Scale& scale) const {
    return win32::FormFrameSize(scale);
}

int TForm3::ChildId(ControlId id) {
    return FirstControlId + static_cast<int>(id);
}

TControl* TForm3::Control(ControlId id) const {
    switch (id) {
#define WENLO_CONTROL_OF(name, kind)                                                                                   \
    case ControlId::name:                                                                                              \
        return name.get();
        WENLO_CONTROLS(WENLO_CONTROL_OF)
#undef WENLO_CONTROL_OF
    case ControlId::Form:
        break;
    }
    return nullptr;
}

void TForm3::CreateControl(const layout::Control& c) {
    const layout::Kind kind = layout::KindOf(c.id);
    HWND parent = c.parent == Form ? handle_ : Control(c.parent)->Handle();
    const win32::ChildWindow made = win32::ChildWindowFor(c, Instance());
    const std::string caption = c.caption ? c.caption : "";
    HWND w = createChild_(c.id, made.exStyle, made.windowClass, caption.c_str(), made.style, parent, ChildId(c.id));
    if (!w)
        throw Failure(std::string("The control ") + ControlName(c.id) + " cannot be created");
    if (c.parent == Form)
        SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE); // later siblings lie above

    // The link and the two lines own their messages; the other controls are their handles.
    if (c.id == LinkControl)
        Label7 = std::make_unique<TLink>(w);
    else if (c.id == HostLineControl)
        Label4 = std::make_unique<THostLine>(w, c.id);
    else if (c.id == CommentControl)
        Label5 = std::make_unique<THostLine>(w, c.id);
    else {
        switch (c.id) {
#define WENLO_MAKE_CONTROL(name, kindName)                                                                             \
    case ControlId::name:                                                                                              \
        MakeControl(name, w);                                                                                          \
        break;
            WENLO_CONTROLS(WENLO_MAKE_CONTROL)
#undef WENLO_MAKE_CONTROL
        case ControlId::Form:
            break;
        }
    }
    Control(c.id)->SetTextColour(c.font.colour.system, c.font.colour.argb);

    if (kind == layout::Kind::Memo)
        SendMessageA(w, EM_LIMITTEXT, 0, 0); // as much text as the system allows
    if (kind == layout::Kind::Panel)
        TPanel::SetAccessibleName(w, PanelName(c.id));
}

void TForm3::BindEvents() {
    for (const EventBinding& b : EventBindings()) {
        switch (b.event) {
        case FormEvent::Click:
            clicks_[static_cast<std::size_t>(b.control)] = b.handler;
            break;
        case FormEvent::Timer:
            Timer1->SetOnTimer([this, handler = b.handler] { Invoke(handler); });
            break;
        case FormEvent::MouseDown:
            static_cast<TLink*>(Control(b.control))->SetOnPress([this, handler = b.handler] { Invoke(handler); });
            break;
        }
    }
}

void TForm3::LayOut(int pixelsPerInch) {
    const layout::FormRow& f = layout::Form();
    scale_ = win32::ScaleFor(pixelsPerInch, f.font.family, f.font.points);
    // The fonts of the scale before go once every control has its new one.
    const win32::FormFonts previous = std::exchange(fonts_, win32::FormFonts{});
    win32::PlaceControls(scale_, fonts_, [this](ControlId id) { return Control(id); });
    LineControl(HostLineControl).Refit(pixelsPerInch);
    static_cast<TLink&>(*Label7).Refit(pixelsPerInch);
    MakeIcons(pixelsPerInch);
    // Not yet shown (at the window's creation), the window is drawn whole when it is.
    if (IsWindowVisible(handle_))
        RedrawWindow(handle_, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
}

// The window's icons in the sizes the system asks for at the resolution; the ones before go once the window
// shows the new ones.
void TForm3::MakeIcons(int pixelsPerInch) {
    const std::string icon = win32::IconResource();
    const auto load = [&](int width, int height) {
        return win32::IconHandle(static_cast<HICON>(LoadImageA(Instance(), icon.c_str(), IMAGE_ICON,
                                                               win32::SystemMetric(width, pixelsPerInch),
                                                               win32::SystemMetric(height, pixelsPerInch), 0)));
    };
    win32::IconHandle big = load(SM_CXICON, SM_CYICON);
    win32::IconHandle small = load(SM_CXSMICON, SM_CYSMICON);
    SendMessageA(handle_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big.get()));
    SendMessageA(handle_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small.get()));
    icon_ = std::move(big);
    smallIcon_ = std::move(small);
}

void TForm3::OrderTabStops() {
    // The dialog manager tabs, and screen readers read, in the order of the windows: each panel's children in
    // its TabSequence, and the window's own (the two lines, each after its label) after the panels, so that
    // Tab goes from START to them and then round to the log.
    for (ControlId moved : TabSequence(Form))
        SetWindowPos(Control(moved)->Handle(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    for (ControlId line : {HostLineControl, CommentControl})
        LineControl(line).UpdateStop();
    for (const layout::Control& panel : layout::Controls()) {
        if (layout::KindOf(panel.id) != layout::Kind::Panel)
            continue;
        HWND after = HWND_TOP;
        for (ControlId id : TabSequence(panel.id)) {
            HWND w = Control(id)->Handle();
            SetWindowPos(w, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            after = w;
        }
    }
}

// ---- Messages ----------------------------------------------------------------------------------------

LRESULT CALLBACK TForm3::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        auto* form = static_cast<TForm3*>(create->lpCreateParams);
        form->handle_ = window;
        form->window_.reset(window);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<TForm3*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!form)
        return DefWindowProcA(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // Destroyed by the system (not by its owner): the object lets go of it.
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        form->window_.release();
        form->handle_ = nullptr;
        return DefWindowProcA(window, message, wParam, lParam);
    }
    return form->HandleMessage(message, wParam, lParam);
}

LRESULT TForm3::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id == IDOK && lParam == 0) {
            // Enter, from the dialog manager, where no button is the default one: it presses the focused
            // button or link, also where the program put the focus.
            PressFocused();
            return 0;
        }
        if (id == IDCANCEL && lParam == 0)
            return 0; // Escape, from the dialog manager: each panel is left only through its own button
        if (HIWORD(wParam) == BN_CLICKED && id >= FirstControlId && id < FirstControlId + ControlCount) {
            if (const auto handler = clicks_[static_cast<std::size_t>(id - FirstControlId)]) {
                Invoke(handler);
                return 0;
            }
        }
        break;
    }
    case WM_CTLCOLORSTATIC: {
        const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) - FirstControlId;
        auto* dc = reinterpret_cast<HDC>(wParam);
        if (id >= 0 && id < ControlCount) {
            SetTextColor(dc, Control(static_cast<ControlId>(id))->TextColour());
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
        break;
    }
    case WM_TIMER:
        if (Timer1 && Timer1->HandleTimerMessage(wParam))
            return 0;
        break;
    case WM_GETDPISCALEDSIZE: {
        // The layout's rule is no simple ratio of the resolutions: the window's own size at the new scale.
        const layout::FormRow& f = layout::Form();
        *reinterpret_cast<SIZE*>(lParam) =
            FrameSize(win32::ScaleFor(static_cast<int>(wParam), f.font.family, f.font.points));
        return TRUE;
    }
    case WM_DPICHANGED: {
        // Moved to a screen of another resolution (or its resolution changed): every control again from
        // the layout table at the new scale, in the rectangle the system suggests.
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        LayOut(HIWORD(wParam));
        SetWindowPos(handle_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_SETTINGCHANGE:
        // The regional settings changed (the Control Panel broadcasts "intl"): the next entries follow them.
        if (lParam && lstrcmpiA(reinterpret_cast<const char*>(lParam), "intl") == 0)
            ReadRegionalSettings();
        break;
    case WM_SYSCOLORCHANGE:
        // Another colour scheme: the common controls learn of it from their parent, and every control is
        // drawn again in the colours it now takes.
        for (const layout::Control& c : layout::Controls())
            SendMessageA(Control(c.id)->Handle(), WM_SYSCOLORCHANGE, wParam, lParam);
        RedrawWindow(handle_, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
        return 0;
    case WM_THEMECHANGED:
        // Another visual style (or none): the buttons place their pictures for it again.
        for (const layout::Control& c : layout::Controls()) {
            if (layout::KindOf(c.id) == layout::Kind::BitBtn)
                static_cast<TBitBtn*>(Control(c.id))->ShowPictures();
        }
        RedrawWindow(handle_, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
        break;
    case WM_ACTIVATE:
        // As a dialog does: the focus goes back to the control that had it, or to the first tab stop.
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            lastFocus_ = focus && IsChild(handle_, focus) ? focus : nullptr;
            break;
        } else {
            HWND focus = GetFocus();
            if (!focus || !IsChild(handle_, focus)) {
                HWND back = lastFocus_ && IsWindowVisible(lastFocus_) && IsWindowEnabled(lastFocus_)
                                ? lastFocus_
                                : GetNextDlgTabItem(handle_, nullptr, FALSE);
                if (back)
                    SetFocus(back);
            }
            return 0;
        }
    case WM_CLOSE:
        // Closing ends the message loop; FormDestroy runs when the window is destroyed, with every
        // control still there.
        ShowWindow(handle_, SW_HIDE);
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(handle_, message, wParam, lParam);
}

void TForm3::Invoke(void (TFormBase::*handler)()) {
    try {
        (this->*handler)();
        // What the handler wrote into the log reaches the control as one edit, before the handler returns.
        if (Memo1)
            Memo1->Flush();
    } catch (...) {
        Application().HandleException(handle_);
    }
}

// ---- The two views -----------------------------------------------------------------------------------

void TForm3::SetCaption(const std::string& caption) {
    SetWindowTextA(handle_, caption.c_str());
}

void TForm3::SetHostLine(const std::string& text) {
    LineControl(HostLineControl).SetLine(text);
}

void TForm3::SetComment(const std::string& text) {
    LineControl(CommentControl).SetLine(text);
}

THostLine& TForm3::LineControl(ControlId line) const {
    return static_cast<THostLine&>(*Control(line));
}

void TForm3::PressFocused() {
    HWND focus = GetFocus();
    if (!focus)
        return;
    // The focused button's click, or the focused link's press.
    if (focus == Control(LinkControl)->Handle()) {
        if (TLink::PressedBy(VK_RETURN))
            static_cast<const TLink*>(Control(LinkControl))->Press();
        return;
    }
    const int id = GetDlgCtrlID(focus) - FirstControlId;
    if (id >= 0 && id < ControlCount && IsWindowEnabled(focus)) {
        if (const auto handler = clicks_[static_cast<std::size_t>(id)])
            Invoke(handler);
    }
}

int TForm3::LineCount() const {
    return Memo1->LineCount();
}

std::string TForm3::Line(int index) const {
    return Memo1->Line(index);
}

void TForm3::AddLine(const std::string& text) {
    Memo1->AddLine(text);
}

void TForm3::AddLines(const std::vector<std::string>& texts) {
    Memo1->AddLines(texts);
}

void TForm3::DeleteLines(int first, int count) {
    Memo1->DeleteLines(first, count);
}

void TForm3::Reveal() {
    Memo1->SetEnabled(true);
    Memo1->SetVisible(true);
}

// ---- FrontEnd ----------------------------------------------------------------------------------------

void TForm3::ShowPanel(ControlId panel, bool shown) {
    Control(panel)->SetEnabled(shown);
    Control(panel)->SetVisible(shown);
}

bool TForm3::TimerRunning() const {
    return Timer1->Enabled();
}

void TForm3::SetTimerRunning(bool on) {
    Timer1->SetEnabled(on);
}

bool TForm3::BoxChecked(ControlId box) const {
    return static_cast<TCheckBox*>(Control(box))->Checked();
}

void TForm3::SetBoxChecked(ControlId box, bool checked) {
    static_cast<TCheckBox*>(Control(box))->SetChecked(checked);
}

void TForm3::SetStartCaption(const char* caption) {
    BitBtn3->SetText(caption);
}

void TForm3::Focus(ControlId id) {
    SetFocus(Control(id)->Handle());
}

void* TForm3::NativeHandle() const {
    return handle_;
}

void TForm3::SetColour(ControlId id, layout::FontColour colour) {
    Control(id)->SetTextColour(colour.system, colour.argb);
}

} // namespace wenlo
