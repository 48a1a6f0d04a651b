#include "frontends/win32/wenlo1.h"

#include "frontends/win32/application.h"
#include "inspect/adapters.h"
#include "inspect/address.h"
#include "inspect/tracking.h"
#include "ui/about.h"
#include "ui/panels.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace wenlo {

namespace {

using enum ControlId;

HINSTANCE instance() {
    return GetModuleHandleA(nullptr);
}

// Which handler a click on each button runs.
struct ClickBinding {
    ControlId control;
    void (TForm3::*handler)();
};
constexpr ClickBinding kClickBindings[] = {
    {BitBtn3, &TForm3::BitBtn3Click}, {BitBtn2, &TForm3::BitBtn2Click},       {BitBtn4, &TForm3::BitBtn4Click},
    {BitBtn1, &TForm3::BitBtn1Click}, {AboutOkBtn, &TForm3::AboutOkBtnClick},
};
// The control whose mouse-down (any button) runs Label7MouseDown: the About panel's link.
constexpr ControlId kLinkControl = Label7;

/// Resource name of a picture key: the key in capitals ("start" -> START).
std::string resourceName(const char* key) {
    std::string name(key);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
    return name;
}

/// The colour that stands for "transparent" in the pictures' colour tables.
constexpr COLORREF kTransparentKey = RGB(255, 0, 255);

/// A picture strip from the resources, its transparent colour replaced by the button face.
HBITMAP loadStrip(const char* key) {
    auto* strip = static_cast<HBITMAP>(
        LoadImageA(instance(), resourceName(key).c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (!strip)
        return nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, strip);
    RGBQUAD table[256];
    const UINT entries = GetDIBColorTable(dc, 0, 256, table);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    for (UINT i = 0; i < entries; ++i) {
        if (RGB(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue) == kTransparentKey)
            table[i] = RGBQUAD{GetBValue(face), GetGValue(face), GetRValue(face), 0};
    }
    SetDIBColorTable(dc, 0, entries, table);
    SelectObject(dc, old);
    DeleteDC(dc);
    return strip;
}

/// The picture at index of a strip of square pictures of side size.
HBITMAP cutPicture(HBITMAP strip, int index, int size) {
    HDC screen = GetDC(nullptr);
    HDC from = CreateCompatibleDC(screen);
    HDC to = CreateCompatibleDC(screen);
    HBITMAP picture = CreateCompatibleBitmap(screen, size, size);
    HGDIOBJ oldFrom = SelectObject(from, strip);
    HGDIOBJ oldTo = SelectObject(to, picture);
    BitBlt(to, 0, 0, size, size, from, index * size, 0, SRCCOPY);
    SelectObject(to, oldTo);
    SelectObject(from, oldFrom);
    DeleteDC(to);
    DeleteDC(from);
    ReleaseDC(nullptr, screen);
    return picture;
}

/// The size of a caption in a font: its text extent, one text height high.
SIZE captionSize(HWND control, HFONT font, const std::string& caption) {
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{0, 0};
    if (!caption.empty())
        GetTextExtentPoint32A(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    size.cy = metrics.tmHeight;
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return size;
}

template <class T> void makeControl(std::unique_ptr<T>& slot, HWND w, const layout::Control&) {
    slot = std::make_unique<T>(w);
}

// A button takes its pictures: one, or the normal and the disabled one of a strip of two.
void makeControl(std::unique_ptr<TBitBtn>& slot, HWND w, const layout::Control& c) {
    HBITMAP strip = c.picture.key ? loadStrip(c.picture.key) : nullptr;
    HBITMAP normal = strip;
    HBITMAP disabled = nullptr;
    if (strip && c.picture.count > 1) {
        normal = cutPicture(strip, 0, c.picture.side);
        disabled = cutPicture(strip, 1, c.picture.side);
        DeleteObject(strip);
    }
    slot = std::make_unique<TBitBtn>(w, normal, disabled);
}

bool sameFont(const layout::Font& a, const layout::Font& b) {
    return std::string_view(a.family) == b.family && a.points == b.points && a.bold == b.bold &&
           a.underline == b.underline;
}

} // namespace

TForm3::TForm3(Services services, TTimer::Api timerApi) : services_(std::move(services)) {
    regional_ = services_.RegionalSettings ? services_.RegionalSettings() : platform::RegionalSettings{};

    const layout::FormRow& f = layout::form();
    const std::string icon = std::string(f.icon) == "wenlo" ? "MAINICON" : resourceName(f.icon);
    icon_ = static_cast<HICON>(
        LoadImageA(instance(), icon.c_str(), IMAGE_ICON, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
    smallIcon_ = static_cast<HICON>(LoadImageA(instance(), icon.c_str(), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), 0));
    static const bool registered = [&icon] {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = windowProc;
        wc.hInstance = instance();
        wc.hIcon = LoadIconA(instance(), icon.c_str());
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        wc.lpszClassName = ClassName;
        return RegisterClassExA(&wc) != 0;
    }();
    (void)registered;

    scale_ = win32::ScreenScale(f.font.family, f.font.points);
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    const DWORD exStyle = WS_EX_CONTROLPARENT;
    RECT frame{0, 0, scale_(f.clientWidth), scale_(f.clientHeight)};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    handle_ = CreateWindowExA(exStyle, ClassName, f.caption, style, CW_USEDEFAULT, CW_USEDEFAULT,
                              frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance(), this);
    if (!handle_)
        throw std::runtime_error("The main window cannot be created");
    SendMessageA(handle_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    SendMessageA(handle_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));

    applyLayout();
    Timer1 = std::make_unique<TTimer>(
        handle_, [this] { invoke(&TForm3::Timer1Timer); }, std::move(timerApi));
    Timer1->SetInterval(5000);
    Timer1->SetEnabled(false);

    FormCreate();
}

TForm3::~TForm3() {
    try {
        FormDestroy();
    } catch (...) {
        Application().HandleException();
    }
    Timer1.reset();
    SetWindowLongPtrA(handle_, GWLP_USERDATA, 0);
    DestroyWindow(handle_);
    for (const auto& [key, made] : fonts_)
        DeleteObject(made);
    if (icon_)
        DestroyIcon(icon_);
    if (smallIcon_)
        DestroyIcon(smallIcon_);
}

Window TForm3::window() {
    return {ScanState, services_, regional_, *this, *this};
}

int TForm3::ChildId(ControlId id) {
    return FirstControlId + static_cast<int>(id);
}

TControl* TForm3::control(ControlId id) const {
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

HFONT TForm3::font(const layout::Font& f) {
    for (const auto& [key, made] : fonts_) {
        if (sameFont(key, f))
            return made;
    }
    HFONT created = CreateFontA(-scale_.FontHeight(f.points), 0, 0, 0, f.bold ? FW_BOLD : FW_NORMAL, FALSE,
                                f.underline ? TRUE : FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, f.family);
    fonts_.emplace_back(f, created);
    return created;
}

void TForm3::createControl(const layout::Control& c) {
    const layout::Kind kind = layout::KindOf(c.id);
    HWND parent = c.parent == Form ? handle_ : control(c.parent)->Handle();
    DWORD style = WS_CHILD | (c.visible ? WS_VISIBLE : 0) | (c.enabled ? 0 : WS_DISABLED);
    DWORD exStyle = 0;
    const char* windowClass = "STATIC";
    switch (kind) {
    case layout::Kind::Panel:
        windowClass = TPanel::ClassName(instance());
        style |= WS_CLIPSIBLINGS;
        exStyle |= WS_EX_CONTROLPARENT;
        break;
    case layout::Kind::Label:
        style |= SS_LEFTNOWORDWRAP | SS_NOPREFIX | (c.id == kLinkControl ? SS_NOTIFY : 0);
        break;
    case layout::Kind::StaticText:
        style |= SS_NOPREFIX | (c.autoSize ? SS_LEFTNOWORDWRAP : SS_LEFT);
        break;
    case layout::Kind::Memo:
        windowClass = "EDIT";
        style |= WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN |
                 ES_NOHIDESEL;
        exStyle |= WS_EX_CLIENTEDGE;
        break;
    case layout::Kind::BitBtn:
        windowClass = "BUTTON";
        style |= WS_TABSTOP | BS_PUSHBUTTON;
        break;
    case layout::Kind::CheckBox:
        windowClass = "BUTTON";
        style |= WS_TABSTOP | BS_AUTOCHECKBOX;
        break;
    }

    const std::string caption = c.caption ? c.caption : "";
    HWND w = CreateWindowExA(exStyle, windowClass, caption.c_str(), style, scale_(c.box.left), scale_(c.box.top),
                             scale_(c.box.width), scale_(c.box.height), parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(ChildId(c.id))), instance(), nullptr);
    if (!w)
        throw std::runtime_error(std::string("The control ") + ControlName(c.id) + " cannot be created");
    HFONT controlFont = font(c.font);
    SendMessageA(w, WM_SETFONT, reinterpret_cast<WPARAM>(controlFont), FALSE);
    if (c.parent == Form)
        SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE); // later siblings lie above

    if ((kind == layout::Kind::Label || kind == layout::Kind::StaticText) && c.autoSize) {
        const SIZE size = captionSize(w, controlFont, caption);
        SetWindowPos(w, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    switch (c.id) {
#define WENLO_MAKE_CONTROL(name, kindName)                                                                             \
    case ControlId::name:                                                                                              \
        makeControl(name, w, c);                                                                                       \
        break;
        WENLO_CONTROLS(WENLO_MAKE_CONTROL)
#undef WENLO_MAKE_CONTROL
    case ControlId::Form:
        break;
    }
    control(c.id)->SetTextColour(c.font.colour.system, c.font.colour.argb);

    if (kind == layout::Kind::Memo)
        SendMessageA(w, EM_LIMITTEXT, 0, 0); // as much text as the system allows
    if (c.id == kLinkControl)
        SetPropA(w, "WenloBaseProc",
                 reinterpret_cast<HANDLE>(
                     SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TForm3::linkProc))));
}

void TForm3::applyLayout() {
    for (const layout::Control& c : layout::controls())
        createControl(c);
    orderTabStops();
}

// Dialog-style keyboard handling moves through the children of a panel in their z-order: put the controls
// that take the focus first, in the order of their TabOrder.
void TForm3::orderTabStops() {
    for (const layout::Control& panel : layout::controls()) {
        if (layout::KindOf(panel.id) != layout::Kind::Panel)
            continue;
        std::vector<const layout::Control*> children;
        for (const layout::Control& c : layout::controls()) {
            if (c.parent == panel.id)
                children.push_back(&c);
        }
        std::stable_sort(children.begin(), children.end(), [](const layout::Control* a, const layout::Control* b) {
            const int ka = a->tabOrder < 0 ? 1 << 20 : a->tabOrder;
            const int kb = b->tabOrder < 0 ? 1 << 20 : b->tabOrder;
            return ka < kb;
        });
        HWND after = HWND_TOP;
        for (const layout::Control* c : children) {
            HWND w = control(c->id)->Handle();
            SetWindowPos(w, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            after = w;
        }
    }
}

// ---- Messages ----------------------------------------------------------------------------------------

LRESULT CALLBACK TForm3::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        auto* form = static_cast<TForm3*>(create->lpCreateParams);
        form->handle_ = window;
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<TForm3*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!form)
        return DefWindowProcA(window, message, wParam, lParam);
    return form->handle(message, wParam, lParam);
}

LRESULT CALLBACK TForm3::linkProc(HWND link, UINT message, WPARAM wParam, LPARAM lParam) {
    auto base = reinterpret_cast<WNDPROC>(GetPropA(link, "WenloBaseProc"));
    auto* form = reinterpret_cast<TForm3*>(GetWindowLongPtrA(GetAncestor(link, GA_ROOT), GWLP_USERDATA));
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_XBUTTONDOWN:
    case WM_XBUTTONDBLCLK:
        if (form)
            form->invoke(&TForm3::Label7MouseDown);
        return message == WM_XBUTTONDOWN || message == WM_XBUTTONDBLCLK ? TRUE : 0;
    case WM_SETCURSOR:
        SetCursor(LoadCursor(nullptr, IDC_HAND));
        return TRUE;
    case WM_NCDESTROY:
        SetWindowLongPtrA(link, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(base));
        RemovePropA(link, "WenloBaseProc");
        break;
    default:
        break;
    }
    return CallWindowProcA(base, link, message, wParam, lParam);
}

LRESULT TForm3::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (HIWORD(wParam) == BN_CLICKED) {
            for (const ClickBinding& b : kClickBindings) {
                if (id == ChildId(b.control)) {
                    invoke(b.handler);
                    return 0;
                }
            }
        }
        break;
    }
    case WM_CTLCOLORSTATIC: {
        const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) - FirstControlId;
        auto* dc = reinterpret_cast<HDC>(wParam);
        if (id >= 0 && id < ControlCount) {
            SetTextColor(dc, control(static_cast<ControlId>(id))->TextColour());
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
        break;
    }
    case WM_TIMER:
        if (Timer1 && Timer1->HandleTimerMessage(wParam))
            return 0;
        break;
    case WM_ACTIVATE:
        // As a dialog does: the focus goes back to the control that had it, or to the first tab stop.
        if (LOWORD(wParam) != WA_INACTIVE) {
            HWND focus = GetFocus();
            if (!focus || !IsChild(handle_, focus)) {
                HWND first = GetNextDlgTabItem(handle_, nullptr, FALSE);
                if (first)
                    SetFocus(first);
            }
            return 0;
        }
        break;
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

void TForm3::invoke(void (TForm3::*handler)()) {
    try {
        (this->*handler)();
    } catch (...) {
        Application().HandleException();
    }
}

// ---- The two views -----------------------------------------------------------------------------------

void TForm3::SetCaption(const std::string& caption) {
    SetWindowTextA(handle_, caption.c_str());
}

void TForm3::SetHostLine(const std::string& text) {
    Label4->SetText(text);
}

void TForm3::SetComment(const std::string& text) {
    Label5->SetText(text);
}

int TForm3::LineCount() const {
    return Memo1->LineCount();
}

std::string TForm3::Line(int index) const {
    return Memo1->Line(index);
}

void TForm3::AddLine(const std::string& text) {
    std::string line = text;
    std::replace(line.begin(), line.end(), '\r', ' ');
    std::replace(line.begin(), line.end(), '\n', ' ');
    Memo1->AddLine(line);
}

void TForm3::DeleteLines(int first, int count) {
    Memo1->DeleteLines(first, count);
}

void TForm3::Reveal() {
    Memo1->SetEnabled(true);
    Memo1->SetVisible(true);
}

// ---- Handlers ----------------------------------------------------------------------------------------

void TForm3::FormCreate() {
    OpenSession(ScanState, services_);
    CheckBox1->SetChecked(false);
}

void TForm3::FormDestroy() {
    CloseSession(ScanState);
}

void TForm3::BitBtn3Click() {
    const StartDecision d = DecideStart(ScanState.TrackingOn, Timer1->Enabled());
    if (d.timer != TimerChange::Leave)
        Timer1->SetEnabled(d.timer == TimerChange::Start);
    if (d.caption)
        BitBtn3->SetText(d.caption);
    if (d.check)
        CheckAddress(window());
}

void TForm3::Timer1Timer() {
    if (DecideTick(ScanState.TrackingOn))
        CheckAddress(window());
}

void TForm3::BitBtn2Click() {
    run(OpenOptionsSteps());
}

void TForm3::BitBtn4Click() {
    run(CloseOptionsSteps());
}

void TForm3::BitBtn1Click() {
    run(OpenAboutSteps());
}

void TForm3::AboutOkBtnClick() {
    run(CloseAboutSteps());
}

void TForm3::Label7MouseDown() {
    Label7->SetTextColour(false, layout::clFuchsia.argb);
    FollowMakerLink(window(), handle_);
}

void TForm3::run(std::span<const PanelStep> steps) {
    for (const PanelStep& step : steps) {
        switch (step.action) {
        case PanelAction::StopTimer:
            Timer1->SetEnabled(false);
            break;
        case PanelAction::StartTimer:
            Timer1->SetEnabled(true);
            break;
        case PanelAction::Pause:
            services_.Sleep(PanelPauseMilliseconds);
            break;
        case PanelAction::Leave:
            control(step.control)->SetEnabled(false);
            control(step.control)->SetVisible(false);
            break;
        case PanelAction::Enter:
            control(step.control)->SetEnabled(true);
            control(step.control)->SetVisible(true);
            break;
        case PanelAction::LoadOptions:
            CheckBox1->SetChecked(ScanState.TrackingOn);
            CheckBox2->SetChecked(ScanState.BeepOn);
            break;
        case PanelAction::StoreOptions: {
            const OptionsDecision d = DecideOptions(CheckBox1->Checked(), CheckBox2->Checked());
            ScanState.TrackingOn = d.trackingOn;
            BitBtn3->SetText(d.caption);
            ScanState.BeepOn = d.beepOn;
            break;
        }
        case PanelAction::Focus:
            SetFocus(control(step.control)->Handle());
            break;
        }
    }
}

} // namespace wenlo
