// The Win32 window in this process, read back the way a screen reader or another program reads it: window
// texts, classes, places, fonts and the dialog manager's tab order.
#include "core/layout.h"
#include "core/product.h"
#include "fixtures/fake_services.h"
#include "fixtures/fakes/fake_iphlpapi.h"
#include "frontends/win32/application.h"
#include "frontends/win32/scaling.h"
#include "frontends/win32/wenlo1.h"
#include "inspect/address.h"

#include <gtest/gtest.h>

#include <atomic>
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

std::string windowText(HWND w) {
    const auto length = static_cast<int>(SendMessageA(w, WM_GETTEXTLENGTH, 0, 0));
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const auto copied =
        SendMessageA(w, WM_GETTEXT, static_cast<WPARAM>(text.size()), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(copied));
    return text;
}

std::string className(HWND w) {
    char name[64] = {};
    GetClassNameA(w, name, sizeof name);
    return name;
}

/// A child's place and size in its parent's client area.
RECT placeOf(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    MapWindowPoints(HWND_DESKTOP, GetParent(w), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

/// A text's extent and the text height in the font a control uses.
SIZE extentIn(HWND w, const std::string& text) {
    HDC dc = GetDC(w);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(w, WM_GETFONT, 0, 0)));
    SIZE size{0, 0};
    if (!text.empty())
        GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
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

platform::IP_ADAPTER_INFO adapterRecord() {
    platform::IP_ADAPTER_INFO r{};
    std::strcpy(r.AdapterName, "{4D36E972-E325-11CE-BFC1-08002BE10318}");
    std::strcpy(r.Description, "Fast Ethernet Adapter");
    r.AddressLength = 6;
    const std::uint8_t mac[] = {0, 26, 43, 60, 77, 94};
    std::memcpy(r.Address, mac, sizeof mac);
    r.Type = platform::IfTypeEthernet;
    std::strcpy(r.IpAddressList.IpAddress.String, "192.168.1.20");
    std::strcpy(r.IpAddressList.IpMask.String, "255.255.255.0");
    std::strcpy(r.GatewayList.IpAddress.String, "192.168.1.1");
    return r;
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

    HWND h(ControlId id) const { return form->control(id)->Handle(); }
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

    for (const layout::Control& c : layout::controls()) {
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
            expectedClass = "Static";
            break;
        }
        EXPECT_EQ(_stricmp(className(w).c_str(), expectedClass), 0) << className(w);
        EXPECT_EQ(windowText(w), c.caption ? c.caption : "");
        EXPECT_EQ((GetWindowLongPtrA(w, GWL_STYLE) & WS_VISIBLE) != 0, c.visible);
        EXPECT_EQ(IsWindowEnabled(w) != FALSE, c.enabled);

        const RECT r = placeOf(w);
        EXPECT_EQ(r.left, scaled(c.left));
        EXPECT_EQ(r.top, scaled(c.top));
        const bool sizesToCaption = c.autoSize && (layout::KindOf(c.id) == layout::Kind::Label ||
                                                   layout::KindOf(c.id) == layout::Kind::StaticText);
        const SIZE expected = sizesToCaption ? extentIn(w, c.caption) : SIZE{scaled(c.width), scaled(c.height)};
        EXPECT_EQ(r.right - r.left, expected.cx);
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
        EXPECT_EQ(form->control(c.id)->TextColour(), colour);
    }
    // The log: editable, both scroll bars, no word wrap.
    const LONG_PTR memoStyle = GetWindowLongPtrA(h(ControlId::Memo1), GWL_STYLE);
    EXPECT_EQ(memoStyle & (ES_MULTILINE | WS_HSCROLL | WS_VSCROLL | ES_AUTOHSCROLL | ES_READONLY),
              ES_MULTILINE | WS_HSCROLL | WS_VSCROLL | ES_AUTOHSCROLL);
    // Buttons show a picture beside their caption; the label that is a link does not take the focus.
    for (ControlId id :
         {ControlId::BitBtn1, ControlId::BitBtn2, ControlId::BitBtn3, ControlId::BitBtn4, ControlId::AboutOkBtn})
        EXPECT_NE(SendMessageA(h(id), BM_GETIMAGE, IMAGE_BITMAP, 0), 0) << ControlName(id);
}

TEST_F(Win32Window, ButtonsShowTheirPictureOnTheFaceAndTheStripsSecondWhileDisabled) {
    // The colour of a picture's pixel.
    auto pixel = [](HBITMAP picture, int x, int y) {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, picture);
        const COLORREF c = GetPixel(dc, x, y);
        SelectObject(dc, old);
        DeleteDC(dc);
        return c;
    };
    auto picture = [&](ControlId id) {
        return reinterpret_cast<HBITMAP>(SendMessageA(h(id), BM_GETIMAGE, IMAGE_BITMAP, 0));
    };
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    for (ControlId id :
         {ControlId::BitBtn1, ControlId::BitBtn2, ControlId::BitBtn3, ControlId::BitBtn4, ControlId::AboutOkBtn}) {
        SCOPED_TRACE(ControlName(id));
        const layout::Control& c = layout::controls()[static_cast<std::size_t>(id)];
        BITMAP info{};
        ASSERT_NE(GetObjectA(picture(id), sizeof info, &info), 0);
        EXPECT_EQ(info.bmWidth, c.glyphSize); // one picture of the strip, not the strip
        EXPECT_EQ(info.bmHeight, c.glyphSize);
        EXPECT_EQ(pixel(picture(id), 0, 0), face) << "the transparent corner shows the button face";
    }
    // START's strip: a green arrow, drawn grey in its disabled half.
    const HBITMAP normal = picture(ControlId::BitBtn3);
    EXPECT_EQ(pixel(normal, 5, 7), RGB(0, 255, 0));
    form->BitBtn3->SetEnabled(false);
    EXPECT_FALSE(IsWindowEnabled(h(ControlId::BitBtn3)));
    EXPECT_NE(picture(ControlId::BitBtn3), normal);
    EXPECT_EQ(pixel(picture(ControlId::BitBtn3), 5, 7), RGB(192, 192, 192));
    form->BitBtn3->SetEnabled(true);
    EXPECT_EQ(picture(ControlId::BitBtn3), normal);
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
    EXPECT_EQ(tabFrom(ControlId::BitBtn3), h(ControlId::Memo1));

    click(ControlId::BitBtn2);
    EXPECT_EQ(GetFocus(), h(ControlId::BitBtn4));
    EXPECT_EQ(tabFrom(ControlId::BitBtn4), h(ControlId::CheckBox1));
    EXPECT_EQ(tabFrom(ControlId::CheckBox1), h(ControlId::CheckBox2));
    EXPECT_EQ(tabFrom(ControlId::CheckBox2), h(ControlId::BitBtn4));

    // Space on a focused button presses it, as in a dialog.
    SetFocus(h(ControlId::BitBtn4));
    MSG down{h(ControlId::BitBtn4), WM_KEYDOWN, VK_SPACE, 0, 0, {}};
    MSG up{h(ControlId::BitBtn4), WM_KEYUP, VK_SPACE, 0xC0000001, 0, {}};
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
    const std::vector<std::string> expected = {
        "5/13/2010 9:05:07 AM: office-pc: 192.168.1.20",
        "5/13/2010 9:05:07 AM: ADAPTERS INFO:  ",
        "5/13/2010 9:05:07 AM: GetInfo  OK",
        "------------------------------",
        "Adapter Number: 0",
        "Adapter Desc: Fast Ethernet Adapter",
        "Adapter Addr:  0-26-43-60-77-94",
        "IP Address: 192.168.1.20",
        "IP Mask: 255.255.255.0",
        "Gateway: 192.168.1.1",
        "DHCP Enabled: No",
        "Have Wins: No",
        "==========================================",
    };
    EXPECT_EQ(logLines(), expected);
    EXPECT_EQ(form->LineCount(), static_cast<int>(expected.size()));
    EXPECT_EQ(form->Line(4), "Adapter Number: 0");

    // A second check finds the same address: no beep, the same caption, a second report.
    click(ControlId::BitBtn3);
    EXPECT_EQ(rec.beeps, 1);
    EXPECT_EQ(form->LineCount(), static_cast<int>(2 * expected.size()));
}

TEST_F(Win32Window, TheLogCountsWhatTheUserSeesAndAddsAfterTypedText) {
    struct Row {
        const char* typed;
        const char* added;
        int deleteFirst, deleteCount;
        std::vector<std::string> lines;
    };
    const Row rows[] = {
        {"", "one", 0, 0, {"one"}},
        {"typed", "one", 0, 0, {"typed", "one"}},
        {"a\r\nb\r\n", "c", 0, 1, {"b", "c"}},
        {"a\r\nb\r\nc\r\n", "d", 1, 5, {"a"}},
        {"a\r\nb\r\nc\r\n", "d", 1, 2, {"a", "d"}},
        {"a\r\nb", "x\ny", 9, 1, {"a", "b", "x y"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        SetWindowTextA(h(ControlId::Memo1), row.typed);
        form->AddLine(row.added);
        form->DeleteLines(row.deleteFirst, row.deleteCount);
        ASSERT_EQ(form->LineCount(), static_cast<int>(row.lines.size()));
        for (int i = 0; i < form->LineCount(); ++i)
            EXPECT_EQ(form->Line(i), row.lines[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(form->Line(form->LineCount()), "");
    }
    SetWindowTextA(h(ControlId::Memo1), "");
    EXPECT_EQ(form->LineCount(), 0);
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
    EXPECT_EQ(form->ScanState.TrackingOn, 1);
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
    form->ScanState.TrackingOn = 1;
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
    form->ScanState.TrackingOn = 0;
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
        EXPECT_TRUE(lines[i].ends_with(std::string(": The web page ") + EXPECTED_MAKER_PAGE + " could not be opened."))
            << lines[i];
    // A page that a handler took adds nothing.
    rec.shellResult = 42;
    SendMessageA(link, WM_LBUTTONDOWN, 0, MAKELPARAM(3, 3));
    EXPECT_EQ(logLines().size(), lines.size());
    rec.shellCalls.pop_back();
    for (const auto& call : rec.shellCalls) {
        EXPECT_EQ(call.owner, form->Handle());
        EXPECT_EQ(call.operation, "open");
        EXPECT_EQ(call.file, EXPECTED_MAKER_PAGE);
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

private:
    std::atomic<bool> stop_{false};
    std::atomic<bool> found_{false};
    std::string text_;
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
        std::string shown;
        {
            MessageBoxReader reader;
            SendMessageA(form.BitBtn2->Handle(), BM_CLICK, 0, 0);
            shown = reader.text();
        }
        EXPECT_EQ(shown, row.shown);
        EXPECT_TRUE(IsWindow(form.Handle()));
    }
}
