#include "frontends/win32/controls.h"

#include "frontends/win32/accessible.h"
#include "frontends/win32/text.h"
#include "ui/colours.h"
#include "ui/readers.h"
#include "ui/errors.h"

#include <oleacc.h>

#include <algorithm>
#include <vector>

namespace wenlo {

// ---- TControl ----------------------------------------------------------------------------------------

std::string TControl::Text() const {
    const int length = GetWindowTextLengthA(handle_);
    if (length <= 0)
        return {};
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    const int copied = GetWindowTextA(handle_, buffer.data(), length + 1);
    return std::string(buffer.data(), static_cast<std::size_t>(copied > 0 ? copied : 0));
}

void TControl::SetText(const std::string& text) {
    SetWindowTextA(handle_, text.c_str());
}

bool TControl::Enabled() const {
    return IsWindowEnabled(handle_) != FALSE;
}

void TControl::SetEnabled(bool on) {
    EnableWindow(handle_, on ? TRUE : FALSE);
}

bool TControl::Visible() const {
    return (GetWindowLongPtrA(handle_, GWL_STYLE) & WS_VISIBLE) != 0;
}

void TControl::SetVisible(bool on) {
    ShowWindow(handle_, on ? SW_SHOW : SW_HIDE);
}

void TControl::SetTextColour(bool system, std::uint32_t argb) {
    systemColour_ = system;
    colour_ = argb;
    // A hidden control is drawn whole when it is shown (under wine each invalidation is a round trip to its
    // server: the window's creation sets the colour of every control).
    if (IsWindowVisible(handle_))
        InvalidateRect(handle_, nullptr, TRUE);
}

COLORREF TControl::TextColour() const {
    const auto rgb = [](COLORREF c) {
        return (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) | GetBValue(c);
    };
    const SchemeColours scheme{rgb(GetSysColor(COLOR_BTNFACE)), rgb(GetSysColor(COLOR_WINDOWTEXT)),
                               rgb(GetSysColor(COLOR_HOTLIGHT))};
    const std::uint32_t c = ReadableColour({systemColour_, colour_}, scheme);
    return RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
}

// ---- TPanel ------------------------------------------------------------------------------------------

namespace {

// A panel draws its face and the raised bevel, and passes its children's notifications (commands, their
// colours) on to the window that owns the panels, where the handlers are.
LRESULT CALLBACK PanelProc(HWND panel, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_DRAWITEM:
        return SendMessageA(GetAncestor(panel, GA_ROOT), message, wParam, lParam);
    case WM_SETFONT:
        SetPropA(panel, "WenloFont", reinterpret_cast<HANDLE>(wParam));
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(GetPropA(panel, "WenloFont"));
    case WM_GETOBJECT:
        if (const auto* name = static_cast<const char*>(GetPropA(panel, "WenloName"))) {
            win32::AccessibleFacts facts;
            facts.role = ROLE_SYSTEM_GROUPING;
            facts.name = name;
            if (const LRESULT answer = win32::AnswerGetObject(panel, wParam, lParam, facts))
                return answer;
        }
        return DefWindowProcA(panel, message, wParam, lParam);
    case WM_NCDESTROY:
        RemovePropA(panel, "WenloFont");
        RemovePropA(panel, "WenloName");
        return DefWindowProcA(panel, message, wParam, lParam);
    case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(panel, &r);
        FillRect(reinterpret_cast<HDC>(wParam), &r, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(panel, &ps);
        RECT r;
        GetClientRect(panel, &r);
        DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
        EndPaint(panel, &ps);
        return 0;
    }
    default:
        return DefWindowProcA(panel, message, wParam, lParam);
    }
}

} // namespace

const char* TPanel::ClassName(HINSTANCE instance) {
    static const char* const name = [instance] {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = PanelProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        wc.lpszClassName = "TPanel";
        RegisterClassExA(&wc);
        return "TPanel";
    }();
    return name;
}

void TPanel::SetAccessibleName(HWND panel, const char* name) {
    SetPropA(panel, "WenloName", const_cast<char*>(name));
}

// ---- TMemo -------------------------------------------------------------------------------------------

namespace {

LRESULT Send(HWND w, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendMessageA(w, message, wParam, lParam);
}

// Where the focus finds the log, the caret stands at the reader's place: the reader's selection as it is,
// or, with none, a caret out of view goes to the start of the first line in view.
void CaretToReadersPlace(HWND memo) {
    DWORD anchor = 0, caret = 0;
    Send(memo, EM_GETSEL, reinterpret_cast<WPARAM>(&anchor), reinterpret_cast<LPARAM>(&caret));
    if (anchor != caret)
        return;
    RECT client;
    GetClientRect(memo, &client);
    const auto line = static_cast<int>(Send(memo, EM_LINEFROMCHAR, caret));
    const auto first = static_cast<int>(Send(memo, EM_GETFIRSTVISIBLELINE));
    const LRESULT bottom = Send(memo, EM_CHARFROMPOS, 0, MAKELPARAM(1, std::max<LONG>(0, client.bottom - 1)));
    const int last = std::max<int>(first, HIWORD(bottom));
    if (line >= first && line <= last)
        return;
    const LRESULT start = Send(memo, EM_LINEINDEX, static_cast<WPARAM>(first));
    if (start >= 0)
        Send(memo, EM_SETSEL, static_cast<WPARAM>(start), start);
}

// The log takes Enter but not Tab: Tab moves the focus on, as from any other control, and Escape goes to the
// window, which does nothing with it (a multi-line edit would close its parent, the panel, with it). Tabbing into it
// selects nothing (no DLGC_HASSETSEL, with which the dialog manager would select the whole log).
LRESULT CALLBACK MemoProc(HWND memo, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    // The log's pending edit reaches the control before any message is handled, its own included.
    if (auto* log = reinterpret_cast<TMemo*>(data); log && message != WM_DESTROY && message != WM_NCDESTROY)
        log->Flush();
    if (message == TMemo::FlushMessage)
        return 0;
    if (message == WM_SETFOCUS)
        CaretToReadersPlace(memo);
    const LRESULT result = win32::DefSubclass(memo, message, wParam, lParam);
    if (message == WM_GETDLGCODE) {
        const auto* key = reinterpret_cast<const MSG*>(lParam);
        if (key && key->message == WM_KEYDOWN && (key->wParam == VK_TAB || key->wParam == VK_ESCAPE))
            return result & ~(DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_WANTMESSAGE | DLGC_HASSETSEL);
        return result & ~DLGC_HASSETSEL;
    }
    return result;
}

} // namespace

TMemo::TMemo(HWND handle) : TControl(handle) {
    win32::Subclass(handle, MemoProc, reinterpret_cast<DWORD_PTR>(this));
}

int TMemo::ControlLineCount() const {
    auto count = static_cast<int>(Send(Handle(), EM_GETLINECOUNT));
    // The control counts the empty line after a final line break; the log does not.
    if (count > 0 && Send(Handle(), EM_LINELENGTH, static_cast<WPARAM>(Send(Handle(), EM_LINEINDEX, count - 1))) == 0)
        --count;
    return count;
}

std::string TMemo::Line(int index) const {
    // Reading puts the held edit into the control first, so that what is read is what it holds.
    const_cast<TMemo*>(this)->Flush();
    if (index < 0 || index >= LineCount())
        return {};
    const LRESULT start = Send(Handle(), EM_LINEINDEX, static_cast<WPARAM>(index));
    if (start < 0)
        return {};
    // The length counts characters (UTF-16 units); in UTF-8 each takes up to three bytes.
    const auto length = static_cast<std::size_t>(Send(Handle(), EM_LINELENGTH, static_cast<WPARAM>(start)));
    // EM_GETLINE reads the buffer's size from its first word.
    std::vector<char> buffer(std::max<std::size_t>(3 * length + 1, sizeof(WORD)));
    *reinterpret_cast<WORD*>(buffer.data()) = static_cast<WORD>(std::min<std::size_t>(buffer.size(), 0xFFFF));
    const auto copied = static_cast<std::size_t>(
        Send(Handle(), EM_GETLINE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data())));
    return std::string(buffer.data(), std::min(copied, buffer.size()));
}

void TMemo::PostFlush() {
    PostMessageA(Handle(), FlushMessage, 0, 0);
}

TextRun TMemo::Replace(int first, int count, const std::vector<std::string>& added) {
    const int lines = ControlLineCount();
    const auto textLength = static_cast<LRESULT>(GetWindowTextLengthW(Handle()));
    // After the last line's break (or in the empty control), or the last line has none (the user typed it).
    const bool endsWithBreak = Send(Handle(), EM_LINEINDEX, static_cast<WPARAM>(lines)) >= 0;
    // The lines taken: from the start of the first to the start of the first line kept, or to the end.
    LRESULT start = textLength, end = textLength;
    if (count > 0) {
        start = Send(Handle(), EM_LINEINDEX, static_cast<WPARAM>(first));
        end = first + count < lines ? Send(Handle(), EM_LINEINDEX, static_cast<WPARAM>(first + count)) : textLength;
    }
    std::wstring text;
    // A deletion up to the end leaves the text after a break (or empty).
    const bool afterBreak = endsWithBreak || (count > 0 && end >= textLength);
    for (const std::string& line : added)
        text += afterBreak ? win32::Wide(line) + L"\r\n" : L"\r\n" + win32::Wide(line);
    if (count > 0 && !text.empty()) {
        // One replacement: from the first line taken to the end, the lines kept after them and the new ones.
        std::wstring whole(static_cast<std::size_t>(textLength) + 1, L'\0');
        whole.resize(
            static_cast<std::size_t>(GetWindowTextW(Handle(), whole.data(), static_cast<int>(textLength) + 1)));
        text = whole.substr(std::min<std::size_t>(static_cast<std::size_t>(end), whole.size())) + text;
        Send(Handle(), EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(whole.size()));
    } else {
        Send(Handle(), EM_SETSEL, static_cast<WPARAM>(start), end);
    }
    if (count > 0 || !text.empty())
        SendMessageW(Handle(), EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    return {static_cast<int>(start), static_cast<int>(end - start)};
}

ReaderPlace TMemo::ReadPlace() const {
    SCROLLINFO bar{};
    bar.cbSize = sizeof bar;
    bar.fMask = SIF_ALL;
    const bool scrolls = GetScrollInfo(Handle(), SB_VERT, &bar) && bar.nMax > 0;
    const bool atEnd = !scrolls || bar.nPos + static_cast<int>(bar.nPage) > bar.nMax;
    DWORD anchor = 0, caret = 0;
    Send(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&anchor), reinterpret_cast<LPARAM>(&caret));
    return {atEnd, static_cast<int>(Send(Handle(), EM_GETFIRSTVISIBLELINE)), static_cast<int>(anchor),
            static_cast<int>(caret)};
}

void TMemo::PutPlace(const ReaderPlace& place) {
    // The reader's selection, and a caret they see (the log has the focus). A caret out of their sight
    // stays where the edit left it: moving it scrolls wine's edit there and back, and the focus puts it at
    // the reader's place anyway (CaretToReadersPlace).
    if (place.anchor != place.caret || GetFocus() == Handle())
        Send(Handle(), EM_SETSEL, static_cast<WPARAM>(place.anchor), static_cast<LPARAM>(place.caret));
    const int top = place.following ? LineCount() : place.top;
    if (const int by = top - static_cast<int>(Send(Handle(), EM_GETFIRSTVISIBLELINE)); by != 0)
        Send(Handle(), EM_LINESCROLL, 0, by);
}

// ---- TBitBtn -----------------------------------------------------------------------------------------

void TBitBtn::SetEnabled(bool on) {
    TControl::SetEnabled(on);
    ShowPictures();
}

void TBitBtn::SetPictures(win32::ImageListHandle normal, win32::ImageListHandle disabled, int margin) {
    normal_ = std::move(normal);
    disabled_ = std::move(disabled);
    margin_ = margin;
    ShowPictures();
}

HIMAGELIST TBitBtn::Pictures() const {
    return Enabled() || !disabled_ ? normal_.get() : disabled_.get();
}

void TBitBtn::ShowPictures() {
    BUTTON_IMAGELIST shown{};
    shown.himl = Pictures();
    shown.margin = RECT{margin_, 0, margin_, 0};
    shown.uAlign = BUTTON_IMAGELIST_ALIGN_LEFT;
    SendMessageA(Handle(), BCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&shown));
}

// ---- TCheckBox ---------------------------------------------------------------------------------------

bool TCheckBox::Checked() const {
    return SendMessageA(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TCheckBox::SetChecked(bool on) {
    SendMessageA(Handle(), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

// ---- TTimer ------------------------------------------------------------------------------------------

TTimer::Api TTimer::SystemApi() {
    return {[](HWND w, UINT_PTR id, UINT ms) { return ::SetTimer(w, id, ms, nullptr); },
            [](HWND w, UINT_PTR id) { return ::KillTimer(w, id); }};
}

TTimer::TTimer(HWND owner, Api api) : owner_(owner), api_(std::move(api)) {}

TTimer::~TTimer() {
    Stop();
}

void TTimer::SetEnabled(bool on) {
    if (on == enabled_)
        return;
    if (on)
        Start();
    else
        Stop();
}

void TTimer::SetInterval(unsigned milliseconds) {
    interval_ = milliseconds;
    if (enabled_) {
        Stop();
        Start();
    }
}

void TTimer::Start() {
    id_ = nextId_++;
    enabled_ = api_.SetTimer(owner_, id_, interval_) != 0;
    if (!enabled_)
        throw Failure(NoTimerLeftText);
}

void TTimer::Stop() {
    if (enabled_)
        api_.KillTimer(owner_, id_);
    enabled_ = false;
}

bool TTimer::HandleTimerMessage(WPARAM id) {
    if (id < FirstId || id >= nextId_)
        return false;
    if (enabled_ && id == id_ && onTimer_)
        onTimer_();
    return true;
}

} // namespace wenlo
