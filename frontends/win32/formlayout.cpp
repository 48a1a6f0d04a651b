/*
 * Turns each row of the layout table into a Win32 child window and then fits it to the form.
 * ChildWindowFor picks the window class and styles from the row's kind before the window is
 * created. PlaceControls later walks the rows in table order, giving each control its font, its
 * scaled position and size, and, for a button, its pictures. FormFonts makes one font per distinct
 * family, points, weight and underline, and the controls only borrow those handles, so the
 * FormFonts object must outlive them. Auto-sized text takes its size from its caption as measured
 * and as actually painted.
 */
#include "frontends/win32/formlayout.h"

#include "frontends/win32/lines.h"
#include "frontends/win32/pictures.h"
#include "ui/errors.h"
#include "ui/readers.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace wenlo::win32 {

namespace {

using enum ControlId;

/// The size of a caption in a font: its text extent, one text height high.
SIZE CaptionSize(HWND control, HFONT font, const std::string& caption) {
    win32::WindowDC dc(control);
    win32::Selection selected(dc.get(), font);
    SIZE size{0, 0};
    if (!caption.empty())
        GetTextExtentPoint32A(dc.get(), caption.c_str(), static_cast<int>(caption.size()), &size);
    // The height comes from the font's metrics, not the extent, so an empty caption still gives
    // one full line height.
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc.get(), &metrics);
    size.cy = metrics.tmHeight;
    return size;
}

// Families are compared as text, so equal names at different addresses still share one font.
bool SameFont(const layout::Font& a, const layout::Font& b) {
    return std::string_view(a.family) == b.family && a.points == b.points && a.bold == b.bold &&
           a.underline == b.underline;
}

// A button's pictures at the scale: the layout's side scaled by its rule (a whole multiple repeats each
// pixel), within the button's height less its edges.
void MakePictures(const layout::Control& c, TBitBtn& button, const Scale& scale) {
    // A row without a picture key leaves the button with its caption alone.
    if (!c.picture.key)
        return;
    int width = 0;
    int height = 0;
    const std::vector<std::uint32_t> strip =
        LoadStrip(GetModuleHandleA(nullptr), ResourceName(c.picture.key).c_str(), width, height);
    if (strip.empty())
        throw Failure(std::string("The picture ") + c.picture.key + " cannot be loaded");
    // At least two pixels of edge even when the scale rounds scale(2) lower.
    const int edge = std::max(2, scale(2));
    const int side = PictureSide(scale(c.picture.side), scale(c.box.height), edge);
    auto picture = [&](int index) {
        return MakeImageList(ScalePicture(CutPicture(strip, width, height, c.picture.side, index), side));
    };
    // The disabled picture is cut only when the strip holds a second one; otherwise the button
    // falls back to the normal picture.
    button.SetPictures(picture(0), c.picture.count > 1 ? picture(1) : ImageListHandle{}, std::max(1, scale(2)));
}

} // namespace

std::string ResourceName(const char* key) {
    std::string name(key);
    // Going through unsigned char keeps toupper defined for bytes above 127.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
    return name;
}

std::string IconResource() {
    const char* icon = layout::Form().icon;
    // Only the key "wenlo" maps to MAINICON; any other key is its capitalised form.
    return std::string(icon) == "wenlo" ? "MAINICON" : ResourceName(icon);
}

SIZE FormFrameSize(const Scale& scale) {
    const layout::FormRow& f = layout::Form();
    return FrameSize(scale(f.clientWidth), scale(f.clientHeight), FormStyle, FormExStyle, scale.pixelsPerInch);
}

ChildWindow ChildWindowFor(const layout::Control& c, HINSTANCE instance) {
    const layout::Kind kind = layout::KindOf(c.id);
    DWORD style = WS_CHILD | (c.visible ? WS_VISIBLE : 0) | (c.enabled ? 0 : WS_DISABLED);
    DWORD exStyle = 0;
    const char* windowClass = "STATIC";
    switch (kind) {
    case layout::Kind::Panel:
        windowClass = TPanel::ClassName(instance);
        style |= WS_CLIPSIBLINGS;
        exStyle |= WS_EX_CONTROLPARENT;
        break;
    case layout::Kind::Label:
        // A selectable line becomes a read-only edit, and the break skips the STATIC styles below.
        if (IsSelectableLine(c.id)) {
            // A line that can be selected and copied: a read-only edit without a frame.
            windowClass = "EDIT";
            style |= WS_TABSTOP | ES_READONLY | ES_AUTOHSCROLL | ES_LEFT;
            break;
        }
        // SS_NOTIFY stops the static from being transparent to the mouse, so the link's window
        // receives its clicks.
        style |= SS_LEFTNOWORDWRAP | SS_NOPREFIX | (c.id == LinkControl ? SS_NOTIFY | WS_TABSTOP : 0);
        break;
    case layout::Kind::StaticText:
        // An auto-sized text is measured to its caption, so it must not wrap inside that box.
        style |= SS_NOPREFIX | (c.autoSize ? SS_LEFTNOWORDWRAP : SS_LEFT);
        break;
    case layout::Kind::Memo:
        windowClass = "EDIT";
        // No ES_NOHIDESEL: like any edit box, the log shows a selection only while it has the focus.
        style |= WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN;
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

    return {windowClass, style, exStyle};
}

HFONT FormFonts::For(const layout::Font& f, const Scale& scale) {
    // A linear search, which returns the font already made for an equal description.
    for (const auto& [key, made] : fonts_) {
        if (SameFont(key, f))
            return made.get();
    }
    // A negative height asks for the character height rather than the cell height.
    FontHandle created(CreateFontA(-scale.FontHeight(f.points), 0, 0, 0, f.bold ? FW_BOLD : FW_NORMAL, FALSE,
                                   f.underline ? TRUE : FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                   CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, f.family));
    if (!created)
        throw Failure(std::string("The font ") + f.family + " cannot be made");
    fonts_.emplace_back(f, std::move(created));
    return fonts_.back().second.get();
}

void PlaceControls(const Scale& scale, FormFonts& fonts, const std::function<TControl*(ControlId)>& control) {
    for (const layout::Control& c : layout::Controls()) {
        TControl* t = control(c.id);
        // The font is set before sizing because CaptionSize measures in it.
        const HFONT controlFont = fonts.For(c.font, scale);
        SendMessageA(t->Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(controlFont), FALSE);
        // An edit takes margins from each new font: the lines keep none, so that they start where labels do.
        if (IsSelectableLine(c.id))
            SendMessageA(t->Handle(), EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
        const layout::Kind kind = layout::KindOf(c.id);
        SIZE size{scale(c.box.width), scale(c.box.height)};
        const bool text = kind == layout::Kind::Label || kind == layout::Kind::StaticText;
        if (text && c.autoSize) {
            size = CaptionSize(t->Handle(), controlFont, t->Text());
            // The wider of the measured and the painted width wins: measured 80, painted 82 gives
            // 82.
            size.cx = std::max<LONG>(size.cx, PaintedWidth(t->Handle(), size.cx, size.cy));
        } else if (text || kind == layout::Kind::CheckBox) {
            // The box scales with the window's font, the caption with its own: never less than one line.
            size.cy = std::max(size.cy, CaptionSize(t->Handle(), controlFont, "").cy);
        }
        SetWindowPos(t->Handle(), nullptr, scale(c.box.left), scale(c.box.top), size.cx, size.cy,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        // Pictures are sized from the row's scaled box height, so they follow the scale rather
        // than the window.
        if (kind == layout::Kind::BitBtn)
            MakePictures(c, static_cast<TBitBtn&>(*t), scale);
    }
}

} // namespace wenlo::win32
