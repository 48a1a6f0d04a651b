// The Win32 window in this process, read back the way a screen reader or another program reads it: window
// texts, classes, places, fonts and the dialog manager's tab order.
#include "core/layout.h"
#include "core/product.h"
#include "fixtures/adapter_record.h"
#include "fixtures/fake_services.h"
#include "fixtures/fakes/fake_iphlpapi.h"
#include "frontends/win32/application.h"
#include "frontends/win32/pictures.h"
#include "frontends/win32/scaling.h"
#include "frontends/win32/text.h"
#include "frontends/win32/wenlo1.h"
#include "inspect/address.h"
#include "log/eventlog.h"
#include "ui/readers.h"
#include "win32/window_reading.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace wenlo;
using namespace wenlo::test;

namespace {

/// A text's extent and the text height in the font a control uses.
SIZE extentIn(HWND w, const std::string& text) {
    HDC dc = GetDC(w);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(w, WM_GETFONT, 0, 0)));
    SIZE size{0, 0};
    // Measured as the characters the control shows: GDI's A calls would read UTF-8 in the font's code page.
    const std::wstring wide = win32::Wide(text);
    if (!wide.empty())
        GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    size.cy = tm.tmHeight;
    SelectObject(dc, old);
    ReleaseDC(w, dc);
    return size;
}

/// The lines of an edit control's text (each ended by a line break, the last perhaps not).
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t br; (br = text.find("\r\n", start)) != std::string::npos; start = br + 2)
        lines.push_back(text.substr(start, br - start));
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

/// A control whose box is at least one line of its font high (labels, static texts, check boxes), where
/// the layout's box at a scale would cut its caption.
bool holdsOneLine(const layout::Control& c) {
    const layout::Kind kind = layout::KindOf(c.id);
    return kind == layout::Kind::Label || kind == layout::Kind::StaticText || kind == layout::Kind::CheckBox;
}

/// The last column in which a label draws its caption when it has room to spare (50 px more, for the
/// painting only), or -1 for none: a caption drawn whole ends left of the label's own width.
int paintedRight(HWND label) {
    RECT r;
    GetClientRect(label, &r);
    const int width = r.right + 50, height = r.bottom;
    SetWindowPos(label, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP canvas = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, canvas);
    SendMessageA(label, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
    const COLORREF background = GetPixel(dc, width - 1, 0);
    int last = -1;
    for (int y = 0; y < height; ++y)
        for (int x = last + 1; x < width; ++x)
            if (GetPixel(dc, x, y) != background)
                last = x;
    SelectObject(dc, old);
    DeleteObject(canvas);
    DeleteDC(dc);
    SetWindowPos(label, nullptr, 0, 0, r.right, r.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    return last;
}

/// The image list a button shows (BCM_GETIMAGELIST).
HIMAGELIST shownPictures(HWND button) {
    BUTTON_IMAGELIST shown{};
    SendMessageA(button, BCM_GETIMAGELIST, 0, reinterpret_cast<LPARAM>(&shown));
    return shown.himl;
}

/// The side of a button's picture at a scale: the layout's side scaled, within the button's height less
/// an edge of 2 px (scaled) above and below.
int pictureSide(const win32::Scale& scale, const layout::Control& c) {
    const int edge = std::max(2, scale(2));
    return std::min(scale(c.picture.side), scale(c.box.height) - 2 * edge);
}

/// The colour at x, y of an image list's picture drawn on a square of colour under.
COLORREF drawnOn(HIMAGELIST list, COLORREF under, int x, int y) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP canvas = CreateCompatibleBitmap(screen, 64, 64);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, canvas);
    RECT all{0, 0, 64, 64};
    HBRUSH brush = CreateSolidBrush(under);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    ImageList_Draw(list, 0, dc, 0, 0, ILD_NORMAL);
    const COLORREF c = GetPixel(dc, x, y);
    SelectObject(dc, old);
    DeleteObject(canvas);
    DeleteDC(dc);
    return c;
}

/// Every pixel of a control as it paints itself (WM_PRINT).
void forEachPrintedPixel(HWND w, const std::function<void(COLORREF)>& visit) {
    RECT r;
    GetWindowRect(w, &r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP canvas = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, canvas);
    SendMessageA(w, WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_NONCLIENT | PRF_ERASEBKGND);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            visit(GetPixel(dc, x, y));
    SelectObject(dc, old);
    DeleteObject(canvas);
    DeleteDC(dc);
}

/// The width of the icon a window shows (WM_GETICON), 0 for none.
int iconWidth(HWND window, WPARAM which) {
    auto* icon = reinterpret_cast<HICON>(SendMessageA(window, WM_GETICON, which, 0));
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info))
        return 0;
    BITMAP bitmap{};
    GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    if (info.hbmMask)
        DeleteObject(info.hbmMask);
    return bitmap.bmWidth;
}

struct TooltipSearch {
    HWND owner, tip;
};

/// EnumThreadWindows's callback (a CALLBACK function: the 32-bit build's calling convention is not a
/// lambda's).
BOOL CALLBACK findTooltip(HWND w, LPARAM p) {
    auto* s = reinterpret_cast<TooltipSearch*>(p);
    char name[64] = {};
    GetClassNameA(w, name, sizeof name);
    if (lstrcmpiA(name, TOOLTIPS_CLASSA) == 0 && GetWindow(w, GW_OWNER) == s->owner)
        s->tip = w;
    return s->tip == nullptr;
}

/// The character height of the font of the tooltip that a window owns, 0 for none.
int tooltipFontHeight(HWND owner) {
    TooltipSearch search{owner, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), findTooltip, reinterpret_cast<LPARAM>(&search));
    LOGFONTA font{};
    if (!search.tip ||
        !GetObjectA(reinterpret_cast<HFONT>(SendMessageA(search.tip, WM_GETFONT, 0, 0)), sizeof font, &font))
        return 0;
    return std::abs(static_cast<int>(font.lfHeight));
}

/// The office PC's wired adapter, without DHCP or WINS.
platform::IP_ADAPTER_INFO adapterRecord() {
    return record({.name = "{4D36E972-E325-11CE-BFC1-08002BE10318}", .type = platform::IfTypeEthernet, .wins = false});
}

} // namespace

class Win32Window : public ::testing::Test {
protected:
    void SetUp() override {
        services = recordingServices(host, rec, FAKE_MODULE);
        TTimer::Api api{[this](HWND, UINT_PTR id, UINT ms) {
                            started.push_back({id, ms});
                            return id;
                        },
                        [this](HWND, UINT_PTR id) {
                            killed.push_back(id);
                            return TRUE;
                        }};
        form = std::make_unique<TForm3>(services, api);
        ShowWindow(form->Handle(), SW_SHOWNORMAL);
    }

    HWND h(ControlId id) const { return form->Control(id)->Handle(); }
    void click(ControlId id) { SendMessageA(h(id), BM_CLICK, 0, 0); }
    /// A tick of the timer with that id, as the message loop hands it over.
    void tick(UINT_PTR id) { SendMessageA(form->Handle(), WM_TIMER, id, 0); }
    std::vector<std::string> logLines() { return linesOf(windowText(h(ControlId::Memo1))); }
    bool shown(ControlId id) { return IsWindowVisible(h(id)) && IsWindowEnabled(h(id)); }
    /// Serves one adapter from the stand-in module.
    void serveOneAdapter() {
        auto configure = fakeConfigure(form->ScanState.IpHelperModule);
        ASSERT_NE(configure, nullptr) << "the stand-in module is not loaded";
        const platform::IP_ADAPTER_INFO record = adapterRecord();
        const int next = -1;
        configure(&record, &next, 1, 0);
    }

    FakeHost host;
    Recorder rec;
    Services services;
    std::vector<std::pair<UINT_PTR, UINT>> started;
    std::vector<UINT_PTR> killed;
    std::unique_ptr<TForm3> form;
};

TEST_F(Win32Window, EveryControlOfTheTableAtItsPlaceInItsFontAtTheScaleInForce) {
    // The rule, worked out here from the screen: the window font's height scaled by ppi/120, then every
    // place and size by that font's text height over 16.
    const int ppi = win32::ScreenPixelsPerInch();
    const int textHeight = win32::TextHeight("Tahoma", MulDiv(13, ppi, 120), false);
    auto scaled = [&](int v) { return MulDiv(v, textHeight, 16); };
    if (ppi == 120) {
        ASSERT_EQ(textHeight, 16);
    }

    RECT client;
    GetClientRect(form->Handle(), &client);
    EXPECT_EQ(client.right, scaled(794));
    EXPECT_EQ(client.bottom, scaled(316));
    EXPECT_EQ(windowText(form->Handle()), "Wenlo1");
    EXPECT_EQ(className(form->Handle()), "TForm3");
    EXPECT_NE(SendMessageA(form->Handle(), WM_GETICON, ICON_BIG, 0), 0);

    for (const layout::Control& c : layout::Controls()) {
        SCOPED_TRACE(ControlName(c.id));
        HWND w = h(c.id);
        const HWND parent = c.parent == ControlId::Form ? form->Handle() : h(c.parent);
        EXPECT_EQ(GetParent(w), parent);
        EXPECT_EQ(GetDlgItem(parent, TForm3::ChildId(c.id)), w); // found by id, as assistive tools do
        const char* expectedClass = "STATIC";
        switch (layout::KindOf(c.id)) {
        case layout::Kind::Panel:
            expectedClass = "TPanel";
            break;
        case layout::Kind::Memo:
            expectedClass = "Edit";
            break;
        case layout::Kind::BitBtn:
        case layout::Kind::CheckBox:
            expectedClass = "Button";
            break;
        default:
            expectedClass = IsSelectableLine(c.id) ? "Edit" : "Static"; // the two lines that can be copied
            break;
        }
        EXPECT_EQ(_stricmp(className(w).c_str(), expectedClass), 0) << className(w);
        EXPECT_EQ(windowText(w), c.caption ? c.caption : "");
        EXPECT_EQ((GetWindowLongPtrA(w, GWL_STYLE) & WS_VISIBLE) != 0, c.visible);
        EXPECT_EQ(IsWindowEnabled(w) != FALSE, c.enabled);

        const RECT r = placeOf(w);
        EXPECT_EQ(r.left, scaled(c.box.left));
        EXPECT_EQ(r.top, scaled(c.box.top));
        const bool sizesToCaption = c.autoSize && (layout::KindOf(c.id) == layout::Kind::Label ||
                                                   layout::KindOf(c.id) == layout::Kind::StaticText);
        SIZE expected = sizesToCaption ? extentIn(w, c.caption) : SIZE{scaled(c.box.width), scaled(c.box.height)};
        if (holdsOneLine(c))
            expected.cy = std::max(expected.cy, extentIn(w, "").cy);
        if (sizesToCaption) {
            EXPECT_GE(r.right - r.left, expected.cx);
            EXPECT_LT(paintedRight(w), r.right - r.left) << "the caption drawn whole";
        } else {
            EXPECT_EQ(r.right - r.left, expected.cx);
        }
        EXPECT_EQ(r.bottom - r.top, expected.cy);

        LOGFONTA font{};
        GetObjectA(reinterpret_cast<HFONT>(SendMessageA(w, WM_GETFONT, 0, 0)), sizeof font, &font);
        EXPECT_STREQ(font.lfFaceName, c.font.family);
        EXPECT_EQ(font.lfHeight, -MulDiv(MulDiv(c.font.points, 120, 72), ppi, 120));
        EXPECT_EQ(font.lfWeight, c.font.bold ? FW_BOLD : FW_NORMAL);
        EXPECT_EQ(font.lfUnderline != 0, c.font.underline);
        const COLORREF colour = c.font.colour.system ? GetSysColor(COLOR_WINDOWTEXT)
                                                     : RGB((c.font.colour.argb >> 16) & 0xFF,
                                                           (c.font.colour.argb >> 8) & 0xFF, c.font.colour.argb & 0xFF);
        EXPECT_EQ(form->Control(c.id)->TextColour(), colour);
    }
    // The log: editable, both scroll bars, no word wrap.
    const LONG_PTR memoStyle = GetWindowLongPtrA(h(ControlId::Memo1), GWL_STYLE);
    EXPECT_EQ(memoStyle & (ES_MULTILINE | WS_HSCROLL | WS_VSCROLL | ES_AUTOHSCROLL | ES_READONLY),
              ES_MULTILINE | WS_HSCROLL | WS_VSCROLL | ES_AUTOHSCROLL);
    // Buttons show a picture beside their caption; the label that is a link does not take the focus.
    for (ControlId id :
         {ControlId::BitBtn1, ControlId::BitBtn2, ControlId::BitBtn3, ControlId::BitBtn4, ControlId::AboutOkBtn})
        EXPECT_NE(shownPictures(h(id)), nullptr) << ControlName(id);
}

// The host line's tooltip is made when first needed: the mouse's first move over the line makes it and
// it takes that move (as its subclass hands it the later ones); a new line reaches it.
TEST_F(Win32Window, TheHostLinesTooltipIsMadeByTheFirstMoveOverTheLine) {
    const auto tooltip = [&] {
        TooltipSearch search{form->Handle(), nullptr};
        EnumThreadWindows(GetCurrentThreadId(), findTooltip, reinterpret_cast<LPARAM>(&search));
        return search.tip;
    };
    const auto tipText = [&](HWND tip) {
        char text[256] = {};
        TOOLINFOA info{};
        info.cbSize = sizeof info;
        info.hwnd = form->Handle();
        info.uId = reinterpret_cast<UINT_PTR>(h(HostLineControl));
        info.lpszText = text;
        SendMessageA(tip, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&info));
        return std::string(text);
    };
    EXPECT_EQ(tooltip(), nullptr) << "a tooltip before it is needed";
    SendMessageA(h(HostLineControl), WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    HWND tip = tooltip();
    ASSERT_NE(tip, nullptr) << "no tooltip after the mouse moved over the host line";
    EXPECT_EQ(tipText(tip), windowText(h(HostLineControl)));
    EXPECT_GT(tooltipFontHeight(form->Handle()), 0);
    form->SetHostLine("office-pc: 192.168.1.20");
    EXPECT_EQ(tooltip(), tip);
    EXPECT_EQ(tipText(tip), "office-pc: 192.168.1.20");
}

TEST_F(Win32Window, ButtonPicturesAreTransparentAndTheStripsSecondShowsWhileDisabled) {
    for (ControlId id :
         {ControlId::BitBtn1, ControlId::BitBtn2, ControlId::BitBtn3, ControlId::BitBtn4, ControlId::AboutOkBtn}) {
        SCOPED_TRACE(ControlName(id));
        const layout::Control& c = layout::Controls()[static_cast<std::size_t>(id)];
        const HIMAGELIST list = shownPictures(h(id));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(ImageList_GetImageCount(list), 1);
        int cx = 0, cy = 0;
        ImageList_GetIconSize(list, &cx, &cy);
        EXPECT_EQ(cx, pictureSide(form->Scale(), c)); // one picture of the strip, at the scale
        EXPECT_EQ(cy, cx);
        // Drawn on any colour, the corner shows that colour: the picture's background is transparent.
        for (COLORREF under : {RGB(10, 120, 200), RGB(250, 250, 250)})
            EXPECT_EQ(drawnOn(list, under, 0, 0), under);
    }
    // START's strip: a green arrow, grey in its disabled half (read where the picture has its own size).
    if (form->Scale().textHeight == win32::LayoutTextHeight) {
        const HIMAGELIST normal = shownPictures(h(ControlId::BitBtn3));
        EXPECT_EQ(drawnOn(normal, RGB(10, 120, 200), 5, 7), RGB(0, 255, 0));
        form->BitBtn3->SetEnabled(false);
        EXPECT_FALSE(IsWindowEnabled(h(ControlId::BitBtn3)));
        EXPECT_NE(shownPictures(h(ControlId::BitBtn3)), normal);
        EXPECT_EQ(drawnOn(shownPictures(h(ControlId::BitBtn3)), RGB(10, 120, 200), 5, 7), RGB(192, 192, 192));
        form->BitBtn3->SetEnabled(true);
        EXPECT_EQ(shownPictures(h(ControlId::BitBtn3)), normal);
    }
}

TEST_F(Win32Window, ButtonPicturesShowNoSquareOfTheFaceColourTheyWereMadeOn) {
    const int element = COLOR_BTNFACE;
    const COLORREF before = GetSysColor(COLOR_BTNFACE);
    const COLORREF face = RGB(30, 140, 90);
    ASSERT_TRUE(SetSysColors(1, &element, &face)); // sends WM_SYSCOLORCHANGE to every top-level window
    struct Restore {
        int element;
        COLORREF colour;
        ~Restore() { SetSysColors(1, &element, &colour); }
    } restore{element, before};
    SendMessageA(form->Handle(), WM_THEMECHANGED, 0, 0);
    for (ControlId id : {ControlId::BitBtn1, ControlId::BitBtn2, ControlId::BitBtn3}) {
        SCOPED_TRACE(ControlName(id));
        // The face is the new colour on a classic button and the style's own on a themed one (as wine
        // draws them): either way, around and inside the picture.
        int oldFaceCount = 0;
        forEachPrintedPixel(h(id), [&](COLORREF c) { oldFaceCount += c == before; });
        EXPECT_EQ(oldFaceCount, 0) << "no part of a picture keeps the face colour of its making";
        EXPECT_NE(shownPictures(h(id)), nullptr);
    }
}

TEST_F(Win32Window, TabMovesThroughEachPanelInTheTablesOrder) {
    auto tabFrom = [&](ControlId id) {
        SetFocus(h(id));
        MSG m{h(id), WM_KEYDOWN, VK_TAB, 0, 0, {}};
        EXPECT_TRUE(IsDialogMessageA(form->Handle(), &m));
        return GetFocus();
    };
    EXPECT_EQ(tabFrom(ControlId::Memo1), h(ControlId::BitBtn1));
    EXPECT_EQ(tabFrom(ControlId::BitBtn1), h(ControlId::BitBtn2));
    EXPECT_EQ(tabFrom(ControlId::BitBtn2), h(ControlId::BitBtn3));
    // After START, the two lines that can be copied, then round to the log; the kind, empty before the
    // first check, is no stop until it shows text.
    EXPECT_EQ(tabFrom(ControlId::BitBtn3), h(ControlId::Label4));
    EXPECT_EQ(tabFrom(ControlId::Label4), h(ControlId::Memo1));
    form->SetComment("Probably Grey (LAN)");
    EXPECT_EQ(tabFrom(ControlId::Label4), h(ControlId::Label5));
    EXPECT_EQ(tabFrom(ControlId::Label5), h(ControlId::Memo1));

    click(ControlId::BitBtn2);
    EXPECT_EQ(GetFocus(), h(ControlId::BitBtn4));
    EXPECT_EQ(tabFrom(ControlId::BitBtn4), h(ControlId::CheckBox1));
    EXPECT_EQ(tabFrom(ControlId::CheckBox1), h(ControlId::CheckBox2));
    EXPECT_EQ(tabFrom(ControlId::CheckBox2), h(ControlId::Label4));
    EXPECT_EQ(tabFrom(ControlId::Label5), h(ControlId::BitBtn4));

    // Space on a focused button presses it, as in a dialog.
    SetFocus(h(ControlId::BitBtn4));
    MSG down{h(ControlId::BitBtn4), WM_KEYDOWN, VK_SPACE, 0, 0, {}};
    MSG up{h(ControlId::BitBtn4), WM_KEYUP, VK_SPACE, static_cast<LPARAM>(0xC0000001u), 0, {}};
    IsDialogMessageA(form->Handle(), &down);
    IsDialogMessageA(form->Handle(), &up);
    EXPECT_TRUE(shown(ControlId::MainPanel));
}

TEST_F(Win32Window, StartOnTheStandInModuleFillsTheCaptionTheLabelsAndTheLog) {
    serveOneAdapter();
    click(ControlId::BitBtn3);

    EXPECT_EQ(windowText(form->Handle()), "[192.168.1.20] Wenlo 1.01");
    EXPECT_EQ(windowText(h(ControlId::Label4)), "office-pc: 192.168.1.20");
    EXPECT_EQ(windowText(h(ControlId::Label5)), CommentLan);
    EXPECT_EQ(rec.beeps, 1);
    const std::vector<std::string> expected = joined({
        {"5/13/2010 9:05:07 AM: office-pc: 192.168.1.20",
         "5/13/2010 9:05:07 AM: ADAPTERS INFO:  ", "5/13/2010 9:05:07 AM: GetInfo  OK"},
        FirstAdapterBlock,
        {"Have Wins: No", "=========================================="},
    });
    EXPECT_EQ(logLines(), expected);
    EXPECT_EQ(form->LineCount(), static_cast<int>(expected.size()));
    EXPECT_EQ(form->Line(4), "Adapter Number: 0");

    // A second check finds the same address: no beep, the same caption, a second report.
    click(ControlId::BitBtn3);
    EXPECT_EQ(rec.beeps, 1);
    EXPECT_EQ(form->LineCount(), static_cast<int>(2 * expected.size()));
}

TEST(Win32Texts, AUtf8HostNameReachesLabelLogAndReadersWhole) {
    // The test carries the program's manifest: wine, like Windows 10 1903 and later, makes UTF-8 the code
    // page of the A calls.
    EXPECT_EQ(GetACP(), CP_UTF8);
    FakeHost host;
    host.name = "b\xC3\xBCro-\xE2\x82\xAC-pc"; // "büro-€-pc"
    Recorder rec;
    TForm3 form(recordingServices(host, rec));
    form.ScanState.BeepOn = false;
    SendMessageA(form.BitBtn3->Handle(), BM_CLICK, 0, 0);
    const std::string hostLine = host.name + ": 192.168.1.20";
    auto wide = [](HWND w) {
        wchar_t text[256] = {};
        GetWindowTextW(w, text, 256);
        return std::wstring(text);
    };
    EXPECT_EQ(wide(form.Label4->Handle()), L"b\u00FCro-\u20AC-pc: 192.168.1.20") << "what a reader reads";
    EXPECT_EQ(windowText(form.Label4->Handle()), hostLine);
    ASSERT_GE(form.LineCount(), 1);
    EXPECT_TRUE(form.Line(0).ends_with(": " + hostLine)) << form.Line(0);
    EXPECT_EQ(form.ScanState.HostLine, hostLine);

    // Copied whole, the line reaches the clipboard as UTF-16, as from any edit control.
    SendMessageA(form.Label4->Handle(), EM_SETSEL, 0, -1);
    SendMessageA(form.Label4->Handle(), WM_COPY, 0, 0);
    EXPECT_EQ(clipboardText<wchar_t>(form.Handle(), CF_UNICODETEXT, L"(none)"), L"b\u00FCro-\u20AC-pc: 192.168.1.20");
}

TEST_F(Win32Window, TheLogCountsWhatTheUserSeesAndAddsAfterTypedText) {
    struct Row {
        const char* typed;
        std::vector<std::string> added; ///< one line (LogLine) or several in one step (LogLines)
        int deleteFirst, deleteCount;
        std::vector<std::string> lines;
    };
    const Row rows[] = {
        {"", {"one"}, 0, 0, {"one"}},
        {"typed", {"one"}, 0, 0, {"typed", "one"}},
        {"a\r\nb\r\n", {"c"}, 0, 1, {"b", "c"}},
        {"a\r\nb\r\nc\r\n", {"d"}, 1, 5, {"a"}},
        {"a\r\nb\r\nc\r\n", {"d"}, 1, 2, {"a", "d"}},
        {"a\r\nb", {"x\ny"}, 9, 1, {"a", "b", "x y"}},
        {"", {"one", "two", "three"}, 0, 0, {"one", "two", "three"}},
        {"a\r\nb\r\n", {"c", "d"}, 0, 1, {"b", "c", "d"}},
        {"a\r\nb", {"x\ny", "z"}, 1, 1, {"a", "x y", "z"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        SetWindowTextA(h(ControlId::Memo1), row.typed);
        if (row.added.size() == 1)
            LogLine(*form, row.added.front());
        else
            LogLines(*form, row.added);
        form->DeleteLines(row.deleteFirst, row.deleteCount);
        ASSERT_EQ(form->LineCount(), static_cast<int>(row.lines.size()));
        for (int i = 0; i < form->LineCount(); ++i)
            EXPECT_EQ(form->Line(i), row.lines[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(form->Line(form->LineCount()), "");
    }
    SetWindowTextA(h(ControlId::Memo1), "");
    EXPECT_EQ(form->LineCount(), 0);
}

TEST(Win32Regional, AChangeOfTheRegionalSettingsReachesTheNextCheck) {
    // As a user does in the Control Panel: another short date, broadcast as a change of "intl".
    char saved[80] = {};
    ASSERT_GT(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, saved, sizeof saved), 0);
    struct Restore {
        const char* shortDate;
        ~Restore() { SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, shortDate); }
    } restore{saved};
    FakeHost host;
    Recorder rec;
    Services services = recordingServices(host, rec);
    services.regionalSettings = platform::UserRegionalSettings;
    TForm3 form(services);
    SendMessageA(form.BitBtn3->Handle(), BM_CLICK, 0, 0);
    ASSERT_GE(form.LineCount(), 1);
    const std::string before = form.Line(0);

    ASSERT_TRUE(SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, "yyyy-MM-dd"));
    // Another section's change leaves the settings as they were read.
    SendMessageA(form.Handle(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>("Environment"));
    SetWindowTextA(form.Memo1->Handle(), "");
    SendMessageA(form.BitBtn3->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(form.Line(0), before);

    // The change as the system hands it to every top-level window (wine's own broadcast does not deliver it).
    SendMessageA(form.Handle(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>("intl"));
    SetWindowTextA(form.Memo1->Handle(), "");
    SendMessageA(form.BitBtn3->Handle(), BM_CLICK, 0, 0);
    EXPECT_TRUE(form.Line(0).starts_with("2010-05-13 ")) << form.Line(0) << " (before the change: " << before << ")";
}

namespace {

// The replacements of a control's text (EM_REPLACESEL) that reach it (WH_CALLWNDPROC on this thread).
HWND replacing = nullptr;
int replacements = 0;

LRESULT CALLBACK countReplacements(int code, WPARAM wParam, LPARAM lParam) {
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && message->hwnd == replacing && message->message == EM_REPLACESEL)
        ++replacements;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

} // namespace

TEST_F(Win32Window, ACheckThatTrimsTheLogTakesItInOneEditAndKeepsTheReadersPlace) {
    serveOneAdapter();
    HWND memo = h(ControlId::Memo1);
    std::string typed;
    for (int i = 0; i < 100; ++i)
        typed += "line " + std::to_string(i) + "\r\n";
    struct Row {
        bool atEnd;
        int top;
    };
    for (const Row& row : {Row{false, 50}, Row{true, 0}}) {
        SCOPED_TRACE(row.atEnd ? "showing the end" : "scrolled up");
        SetWindowTextA(memo, typed.c_str());
        const auto first = [&] { return static_cast<int>(SendMessageA(memo, EM_GETFIRSTVISIBLELINE, 0, 0)); };
        const std::string selected = "line 60";
        const auto at = static_cast<WPARAM>(typed.find(selected + "\r\n"));
        SendMessageA(memo, EM_SETSEL, at, static_cast<LPARAM>(at + selected.size()));
        // Selected, then scrolled (wine's edit brings a new selection into view).
        SendMessageA(memo, EM_LINESCROLL, 0, row.atEnd ? 1000 : row.top - first());
        replacements = 0;
        replacing = memo;
        HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, countReplacements, nullptr, GetCurrentThreadId());
        click(ControlId::BitBtn3);
        UnhookWindowsHookEx(hook);
        EXPECT_EQ(replacements, 1) << "the check's trimming, entries and report in one replacement of the text";
        // 100 lines: three trims of eleven from line 1, then the check's 13 lines (three entries, the
        // adapter's block of nine and the closing line).
        const std::vector<std::string> lines = logLines();
        std::string all;
        for (const std::string& l : lines)
            all += l + "|";
        ASSERT_EQ(lines.size(), 67u + 13) << all;
        EXPECT_EQ(lines[0], "line 0");
        EXPECT_EQ(lines[1], "line 34");
        EXPECT_EQ(lines[66], "line 99");
        EXPECT_EQ(lines[67], "5/13/2010 9:05:07 AM: office-pc: 192.168.1.20");
        EXPECT_EQ(lines.back(), "==========================================");
        DWORD from = 0, to = 0;
        SendMessageA(memo, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
        EXPECT_EQ(windowText(memo).substr(from, to - from), selected) << "the selection keeps its text";
        if (row.atEnd) {
            RECT client;
            GetClientRect(memo, &client);
            const LRESULT bottom = SendMessageA(memo, EM_CHARFROMPOS, 0, MAKELPARAM(1, client.bottom - 1));
            EXPECT_GE(HIWORD(bottom), lines.size() - 1) << "the view follows the end";
        } else {
            EXPECT_EQ(lines[static_cast<std::size_t>(first())], "line " + std::to_string(row.top))
                << "the same line stays first in view";
        }
    }
}

TEST_F(Win32Window, OptionsAndAboutSwitchPanelsAndDriveTheTimer) {
    click(ControlId::BitBtn2);
    EXPECT_TRUE(shown(ControlId::OptionsPanel));
    EXPECT_FALSE(IsWindowVisible(h(ControlId::MainPanel)));
    EXPECT_FALSE(IsWindowEnabled(h(ControlId::MainPanel)));
    EXPECT_EQ(SendMessageA(h(ControlId::CheckBox1), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageA(h(ControlId::CheckBox2), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(rec.sleeps, std::vector<unsigned>{50});

    click(ControlId::CheckBox1);
    click(ControlId::BitBtn4);
    EXPECT_TRUE(shown(ControlId::MainPanel));
    EXPECT_FALSE(IsWindowVisible(h(ControlId::OptionsPanel)));
    EXPECT_EQ(windowText(h(ControlId::BitBtn3)), "START Scan");
    EXPECT_EQ(GetFocus(), h(ControlId::BitBtn2));
    EXPECT_EQ(form->ScanState.TrackingOn, true);
    EXPECT_TRUE(started.empty()) << "leaving Options leaves the timer stopped";

    click(ControlId::BitBtn1);
    EXPECT_TRUE(shown(ControlId::AboutPanel));
    EXPECT_EQ(GetFocus(), h(ControlId::AboutOkBtn));
    EXPECT_EQ(windowText(h(ControlId::Label6)), ProductVersionLine);
    click(ControlId::AboutOkBtn);
    EXPECT_TRUE(shown(ControlId::MainPanel));
    EXPECT_EQ(GetFocus(), h(ControlId::BitBtn1));
    ASSERT_EQ(started.size(), 1u) << "leaving About starts the timer";
    EXPECT_EQ(started[0].second, 5000u);
    EXPECT_EQ(rec.sleeps, (std::vector<unsigned>{50, 50, 50, 50}));
}

TEST_F(Win32Window, TheTimerStartsAFreshIntervalAndAStoppedTimerNeverTicks) {
    serveOneAdapter();
    form->ScanState.TrackingOn = true;
    click(ControlId::BitBtn3); // starts tracking
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].second, 5000u);
    EXPECT_EQ(windowText(h(ControlId::BitBtn3)), "Stop Scan");
    EXPECT_EQ(form->LineCount(), 0) << "START with tracking on checks nothing";
    const UINT_PTR first = started[0].first;

    tick(first);
    const int afterOneTick = form->LineCount();
    EXPECT_GT(afterOneTick, 0);

    click(ControlId::BitBtn3); // stops
    EXPECT_EQ(killed, std::vector<UINT_PTR>{first});
    EXPECT_EQ(windowText(h(ControlId::BitBtn3)), "START Scan");
    tick(first); // queued before the stop
    EXPECT_EQ(form->LineCount(), afterOneTick);

    click(ControlId::BitBtn3); // a fresh start: a new timer of a full interval
    ASSERT_EQ(started.size(), 2u);
    EXPECT_NE(started[1].first, first);
    EXPECT_EQ(started[1].second, 5000u);
    tick(first);
    EXPECT_EQ(form->LineCount(), afterOneTick) << "a tick of the earlier run";
    tick(started[1].first);
    EXPECT_GT(form->LineCount(), afterOneTick);

    // With tracking off, a tick checks nothing.
    form->ScanState.TrackingOn = false;
    const int lines = form->LineCount();
    tick(started[1].first);
    EXPECT_EQ(form->LineCount(), lines);
}

TEST_F(Win32Window, TheLinkTakesAnyMouseButtonAndShowsTheHandCursor) {
    click(ControlId::BitBtn1);
    HWND link = h(ControlId::Label7);
    const UINT presses[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN, WM_XBUTTONDOWN, WM_LBUTTONDBLCLK};
    const int linesBefore = form->LineCount();
    for (UINT press : presses)
        SendMessageA(link, press, press == WM_XBUTTONDOWN ? MAKEWPARAM(0, XBUTTON1) : 0, MAKELPARAM(3, 3));
    ASSERT_EQ(rec.shellCalls.size(), std::size(presses));
    // The recording shell found no handler: each press says so in the log, with the page's address.
    const std::vector<std::string> lines = logLines();
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(linesBefore) + std::size(presses));
    for (std::size_t i = static_cast<std::size_t>(linesBefore); i < lines.size(); ++i)
        EXPECT_TRUE(
            lines[i].ends_with(std::string(": The web page ") + wenlo::ProductMakerPage + " could not be opened."))
            << lines[i];
    // A page that a handler took adds nothing.
    rec.shellResult = 42;
    SendMessageA(link, WM_LBUTTONDOWN, 0, MAKELPARAM(3, 3));
    EXPECT_EQ(logLines().size(), lines.size());
    rec.shellCalls.pop_back();
    for (const auto& call : rec.shellCalls) {
        EXPECT_EQ(call.owner, form->Handle());
        EXPECT_EQ(call.operation, "open");
        EXPECT_EQ(call.file, wenlo::ProductMakerPage);
    }
    EXPECT_EQ(form->Label7->TextColour(), RGB(255, 0, 255));
    SendMessageA(link, WM_SETCURSOR, reinterpret_cast<WPARAM>(link), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_HAND));
    // A button press elsewhere on the panel is no click on the link.
    SendMessageA(h(ControlId::Label8), WM_LBUTTONDOWN, 0, 0);
    EXPECT_EQ(rec.shellCalls.size(), std::size(presses));
}

namespace {

/// Waits on another thread for the application's message box, reads its text and presses OK.
class MessageBoxReader {
public:
    MessageBoxReader()
        : thread_([this] {
              // The box belongs to the test's thread, which sits in its modal loop meanwhile.
              for (int i = 0; i < 3000 && !stop_; ++i) {
                  if (HWND box = FindWindowA("#32770", ApplicationTitle)) {
                      char text[256] = {};
                      GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
                      text_ = text;
                      owner_ = GetWindow(box, GW_OWNER);
                      found_ = true;
                      SendMessageA(box, WM_COMMAND, IDOK, 0);
                      return;
                  }
                  Sleep(10);
              }
          }) {}
    ~MessageBoxReader() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    std::string text() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        return found_ ? text_ : "(no message box)";
    }
    /// The window the box belonged to (after text()).
    HWND owner() const { return owner_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<bool> found_{false};
    std::string text_;
    HWND owner_ = nullptr;
    std::thread thread_{};
};

} // namespace

TEST(Win32Errors, AnExceptionEscapingAHandlerShowsTheStandardErrorBoxAndTheProgramGoesOn) {
    struct Row {
        std::function<void()> raise;
        std::string shown;
    };
    const Row rows[] = {
        {[] { throw std::runtime_error("The pause failed"); }, "The pause failed."},
        {[] { throw std::runtime_error("Stopped!"); }, "Stopped!"},
        {[] { throw 42; }, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shown);
        FakeHost host;
        Recorder rec;
        Services services = recordingServices(host, rec);
        services.Sleep = [&row](unsigned) { row.raise(); };
        TForm3 form(services);
        ShowWindow(form.Handle(), SW_SHOWNORMAL);
        // Another window is active, as when the user works elsewhere while a tick fails: the box still
        // belongs to the main window.
        HWND other = CreateWindowExA(0, "STATIC", "another window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                                     nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        SetActiveWindow(other);
        ASSERT_EQ(GetActiveWindow(), other);
        std::string shown;
        HWND owner = nullptr;
        {
            MessageBoxReader reader;
            SendMessageA(form.BitBtn2->Handle(), BM_CLICK, 0, 0);
            shown = reader.text();
            owner = reader.owner();
        }
        DestroyWindow(other);
        EXPECT_EQ(shown, row.shown);
        EXPECT_EQ(owner, form.Handle()) << "the error box's owner";
        EXPECT_TRUE(IsWindow(form.Handle()));
    }
}

TEST(Win32Errors, ATimerThatCannotBeMadeShowsNotEnoughTimersAndTheTimerGivesNoTicks) {
    struct Row {
        const char* action;
        std::function<void(TForm3&)> before;
        ControlId pressed;
        ControlId shownAfter;
    };
    const Row rows[] = {
        {"leaving About", [](TForm3& f) { SendMessageA(f.BitBtn1->Handle(), BM_CLICK, 0, 0); }, ControlId::AboutOkBtn,
         ControlId::MainPanel},
        {"START with tracking on", [](TForm3& f) { f.ScanState.TrackingOn = true; }, ControlId::BitBtn3,
         ControlId::MainPanel},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.action);
        FakeHost host;
        Recorder rec;
        int asked = 0;
        TTimer::Api refusing{[&asked](HWND, UINT_PTR, UINT) -> UINT_PTR {
                                 ++asked;
                                 return 0;
                             },
                             [](HWND, UINT_PTR) { return TRUE; }};
        TForm3 form(recordingServices(host, rec), refusing);
        row.before(form);
        std::string shown;
        {
            MessageBoxReader reader;
            SendMessageA(form.Control(row.pressed)->Handle(), BM_CLICK, 0, 0);
            shown = reader.text();
        }
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(shown, "Not enough timers available.");
        EXPECT_FALSE(form.Timer1->Enabled());
        EXPECT_EQ(form.Timer1->Id(), 0u);
        EXPECT_NE(GetWindowLongPtrA(form.Control(row.shownAfter)->Handle(), GWL_STYLE) & WS_VISIBLE, 0)
            << "the panels were exchanged before the timer was asked for";
        EXPECT_TRUE(IsWindow(form.Handle()));
    }
}

namespace {

// What the window's object pointer said at each message that reached the main window after a control's
// creation failed (WH_CALLWNDPROC on this thread).
HWND watchedWindow = nullptr;
bool creationFailed = false;
std::vector<std::pair<UINT, LONG_PTR>> messagesAfterTheFailure;

LRESULT CALLBACK recordMessage(int code, WPARAM wParam, LPARAM lParam) {
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && creationFailed && message->hwnd == watchedWindow)
        messagesAfterTheFailure.emplace_back(message->message, GetWindowLongPtrA(message->hwnd, GWLP_USERDATA));
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

bool threadHasMainWindow() {
    bool found = false;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM result) CALLBACK -> BOOL {
            char cls[64] = {};
            GetClassNameA(w, cls, sizeof cls);
            if (std::string(cls) == TForm3::ClassName)
                *reinterpret_cast<bool*>(result) = true;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

} // namespace

TEST(Win32Errors, AControlThatCannotBeCreatedEndsInTheErrorBoxWithTheWindowGone) {
    for (ControlId failing : {ControlId::Label1, ControlId::Memo1, ControlId::BitBtn3, ControlId::StaticText2}) {
        SCOPED_TRACE(ControlName(failing));
        FakeHost host;
        Recorder rec;
        watchedWindow = nullptr;
        creationFailed = false;
        messagesAfterTheFailure.clear();
        auto create = [failing](ControlId id, DWORD exStyle, const char* windowClass, const char* caption, DWORD style,
                                HWND parent, int childId) -> HWND {
            if (id == failing) {
                watchedWindow = GetAncestor(parent, GA_ROOT);
                creationFailed = true;
                return nullptr;
            }
            return TForm3::SystemCreateChild()(id, exStyle, windowClass, caption, style, parent, childId);
        };
        HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, recordMessage, nullptr, GetCurrentThreadId());
        std::string shown;
        {
            MessageBoxReader reader;
            // As the program's entry point does: the error box for what escapes start-up.
            try {
                TForm3 form(recordingServices(host, rec), TTimer::SystemApi(), create);
                ADD_FAILURE() << "the window was made without the control";
            } catch (...) {
                Application().HandleException();
            }
            shown = reader.text();
        }
        UnhookWindowsHookEx(hook);
        EXPECT_EQ(shown, std::string("The control ") + ControlName(failing) + " cannot be created.");
        ASSERT_NE(watchedWindow, nullptr);
        EXPECT_FALSE(IsWindow(watchedWindow)) << "the window outlived its object";
        EXPECT_FALSE(threadHasMainWindow());
        for (const auto& [message, object] : messagesAfterTheFailure)
            EXPECT_EQ(object, 0) << "message " << message << " reached the window while it still pointed at its object";
    }
}

namespace {

/// Every control inside its parent's client area, every caption whole in its control, every picture
/// inside its button, each at the window's scale.
void expectWholeLayout(TForm3& form) {
    const win32::Scale& scale = form.Scale();
    for (const layout::Control& c : layout::Controls()) {
        SCOPED_TRACE(ControlName(c.id));
        HWND w = form.Control(c.id)->Handle();
        RECT parent;
        GetClientRect(GetParent(w), &parent);
        const RECT r = placeOf(w);
        EXPECT_GE(r.left, 0);
        EXPECT_GE(r.top, 0);
        EXPECT_LE(r.right, parent.right);
        EXPECT_LE(r.bottom, parent.bottom);
        const int width = r.right - r.left, height = r.bottom - r.top;
        if (!c.autoSize) {
            EXPECT_EQ(r.left, scale(c.box.left));
            EXPECT_EQ(r.top, scale(c.box.top));
            EXPECT_EQ(width, scale(c.box.width));
            EXPECT_EQ(height,
                      holdsOneLine(c) ? std::max<int>(scale(c.box.height), extentIn(w, "").cy) : scale(c.box.height));
        }
        LOGFONTA font{};
        GetObjectA(reinterpret_cast<HFONT>(SendMessageA(w, WM_GETFONT, 0, 0)), sizeof font, &font);
        EXPECT_EQ(font.lfHeight, -scale.FontHeight(c.font.points));

        const std::string caption = windowText(w);
        const SIZE text = extentIn(w, caption);
        switch (layout::KindOf(c.id)) {
        case layout::Kind::Label:
            EXPECT_LE(text.cx, width) << caption;
            EXPECT_LT(paintedRight(w), width) << "drawn whole: " << caption;
            EXPECT_LE(text.cy, height) << caption;
            break;
        case layout::Kind::StaticText: {
            HDC dc = GetDC(w);
            HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(w, WM_GETFONT, 0, 0)));
            RECT need{0, 0, width, 0};
            DrawTextA(dc, caption.c_str(), -1, &need, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
            SelectObject(dc, old);
            ReleaseDC(w, dc);
            EXPECT_LE(need.right, width);
            EXPECT_LE(need.bottom, height) << "the wrapped text fits its box";
            break;
        }
        case layout::Kind::CheckBox:
            EXPECT_LE(GetSystemMetrics(SM_CXMENUCHECK) + text.cx, width) << caption;
            EXPECT_LE(text.cy, height);
            break;
        case layout::Kind::BitBtn: {
            int side = 0, sideY = 0;
            ImageList_GetIconSize(shownPictures(w), &side, &sideY);
            EXPECT_EQ(side, pictureSide(scale, c));
            EXPECT_LE(side + 2 * 2, height) << "the picture inside the button's edges";
            EXPECT_LE(side + text.cx + 4 * 2, width) << "picture and caption side by side: " << caption;
            break;
        }
        default:
            break;
        }
    }
}

} // namespace

TEST_F(Win32Window, AResolutionChangeLaysEveryControlOutAgainAtTheNewScale) {
    const int first = form->Scale().pixelsPerInch;
    // A host line too long for its box: shortened again for each scale's font and box.
    const std::string hostLine = "build-server-of-the-second-floor.branch-office.corp.example: 192.168.1.20";
    form->SetHostLine(hostLine);
    int tipHeightAt96 = 0;
    for (int ppi : {96, 120, 144, 192, first}) {
        SCOPED_TRACE(ppi);
        // What Windows does when the window moves to a screen of another resolution: ask for the size
        // there, then suggest a rectangle of that size.
        SIZE size{};
        ASSERT_TRUE(SendMessageA(form->Handle(), WM_GETDPISCALEDSIZE, static_cast<WPARAM>(ppi),
                                 reinterpret_cast<LPARAM>(&size)));
        RECT suggested{40, 30, 40 + size.cx, 30 + size.cy};
        SendMessageA(form->Handle(), WM_DPICHANGED, MAKEWPARAM(ppi, ppi), reinterpret_cast<LPARAM>(&suggested));
        EXPECT_EQ(form->Scale().pixelsPerInch, ppi);
        EXPECT_EQ(form->Scale().textHeight, win32::TextHeight("Tahoma", MulDiv(13, ppi, 120), false));
        RECT now;
        GetWindowRect(form->Handle(), &now);
        EXPECT_EQ(now.left, suggested.left);
        EXPECT_EQ(now.top, suggested.top);
        EXPECT_EQ(now.right, suggested.right);
        EXPECT_EQ(now.bottom, suggested.bottom);
        expectWholeLayout(*form);
        // The frame keeps the system's limits: the window sets no least size of its own.
        MINMAXINFO limits{};
        limits.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
        SendMessageA(form->Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
        EXPECT_EQ(limits.ptMinTrackSize.x, GetSystemMetrics(SM_CXMINTRACK));
        EXPECT_EQ(limits.ptMinTrackSize.y, GetSystemMetrics(SM_CYMINTRACK));
        // As a line set at this scale shows it.
        const std::string shown = windowText(h(HostLineControl));
        form->SetHostLine("");
        form->SetHostLine(hostLine);
        EXPECT_EQ(shown, windowText(h(HostLineControl))) << "the host line as fitted at the scale before";
        EXPECT_NE(shown, hostLine);
        // The icons in the sizes of the resolution (32 and 16 pixels at 96 px/in), and the tooltip's font.
        EXPECT_EQ(iconWidth(form->Handle(), ICON_BIG), MulDiv(32, ppi, 96));
        EXPECT_EQ(iconWidth(form->Handle(), ICON_SMALL), MulDiv(16, ppi, 96));
        const int tipHeight = tooltipFontHeight(form->Handle());
        if (ppi == 96)
            tipHeightAt96 = tipHeight;
        EXPECT_GT(tipHeight, 0);
        EXPECT_NEAR(tipHeight, MulDiv(tipHeightAt96, ppi, 96), 1) << "the tooltip's font at " << ppi << " px/in";
    }
    // The window's own size at a scale is the scaled client area with its frame.
    SIZE size{};
    SendMessageA(form->Handle(), WM_GETDPISCALEDSIZE, static_cast<WPARAM>(first), reinterpret_cast<LPARAM>(&size));
    RECT frame{0, 0, form->Scale()(794), form->Scale()(316)};
    AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, FALSE, WS_EX_CONTROLPARENT);
    EXPECT_EQ(size.cx, frame.right - frame.left);
    EXPECT_EQ(size.cy, frame.bottom - frame.top);
}

TEST(Win32Pictures, ScalingRepeatsPixelsAtWholeMultiplesAndAveragesElsewhere) {
    // A 2 × 2 picture: opaque red, transparent, opaque green, opaque blue.
    win32::Picture p{2, {0xFFFF0000u, 0u, 0xFF00FF00u, 0xFF0000FFu}};
    const win32::Picture doubled = win32::ScalePicture(p, 4);
    const std::vector<std::uint32_t> crisp = {
        0xFFFF0000u, 0xFFFF0000u, 0u,          0u,          0xFFFF0000u, 0xFFFF0000u, 0u,          0u,
        0xFF00FF00u, 0xFF00FF00u, 0xFF0000FFu, 0xFF0000FFu, 0xFF00FF00u, 0xFF00FF00u, 0xFF0000FFu, 0xFF0000FFu};
    EXPECT_EQ(doubled.pixels, crisp);
    EXPECT_EQ(win32::ScalePicture(p, 2).pixels, p.pixels);
    // Down to one pixel: the average of all four, premultiplied (alpha 3/4).
    EXPECT_EQ(win32::ScalePicture(p, 1).pixels, std::vector<std::uint32_t>{0xBF404040u});
    // 2 -> 3: the middle column and row share their neighbours; the corners stay as they were.
    const win32::Picture three = win32::ScalePicture(p, 3);
    EXPECT_EQ(three.pixels[0], 0xFFFF0000u);
    EXPECT_EQ(three.pixels[2], 0u);
    EXPECT_EQ(three.pixels[1], 0x80800000u);
    EXPECT_EQ(three.pixels[8], 0xFF0000FFu);

    // Cut from a strip of two 2 × 2 pictures, the transparent key becomes fully transparent.
    const std::vector<std::uint32_t> strip = {0xFF00FF, 0x123456, 0xABCDEF, 0xFF00FF,
                                              0x000000, 0xFF00FF, 0xFF00FF, 0xFFFFFF};
    EXPECT_EQ(win32::CutPicture(strip, 4, 2, 2, 1).pixels,
              (std::vector<std::uint32_t>{0xFFABCDEFu, 0u, 0u, 0xFFFFFFFFu}));
    EXPECT_TRUE(win32::CutPicture(strip, 4, 2, 2, 2).pixels.empty()) << "no third picture";
    EXPECT_EQ(win32::PictureSide(20, 19, 2), 15);
    EXPECT_EQ(win32::PictureSide(16, 25, 2), 16);
}

TEST_F(Win32Window, TheHostLineShowsTheAddressWholeAndKeepsItsStartWhenItTakesTheFocus) {
    // A name that has to be shortened: the line fills its box, and wine paints the bold text a little wider
    // than it measures.
    const std::string hostLine =
        "b\xC3\xBCro-pc-of-the-accounting-department-second-floor-west-wing.example.org: 10.77.0.5";
    HWND line = h(HostLineControl);
    for (int ppi : {96, 120, 144, 192}) {
        SCOPED_TRACE(ppi);
        SIZE size{};
        SendMessageA(form->Handle(), WM_GETDPISCALEDSIZE, static_cast<WPARAM>(ppi), reinterpret_cast<LPARAM>(&size));
        RECT suggested{40, 30, 40 + size.cx, 30 + size.cy};
        SendMessageA(form->Handle(), WM_DPICHANGED, MAKEWPARAM(ppi, ppi), reinterpret_cast<LPARAM>(&suggested));
        form->SetHostLine("");
        form->SetHostLine(hostLine);
        const std::string shown = windowText(line);
        ASSERT_TRUE(shown.ends_with(": 10.77.0.5")) << shown;
        RECT client, text;
        GetClientRect(line, &client);
        SendMessageA(line, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&text));
        EXPECT_EQ(text.left, client.left) << "the line starts where the labels do";
        // Painted with room to spare, the text ends inside the part of the box the edit shows.
        EXPECT_LT(paintedRight(line), std::min(text.right, client.right)) << shown;
        // Tabbed to, the whole line is selected and the caret stands after the address: nothing scrolls.
        SetFocus(line);
        SendMessageA(line, EM_SETSEL, 0, -1);
        EXPECT_EQ(static_cast<short>(LOWORD(SendMessageA(line, EM_POSFROMCHAR, 0, 0))), text.left);
        SetFocus(nullptr);
    }
}
