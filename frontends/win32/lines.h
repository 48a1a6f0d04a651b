#pragma once
// The controls of the window that own more than their handle: the About panel's link (TLink) and the two
// lines that can be selected and copied (THostLine). Each handles its own messages.

#include "core/layout.h"
#include "frontends/win32/controls.h"
#include "frontends/win32/handles.h"

#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <string>

namespace wenlo {

/// How wide a control draws its caption, read from its own painting (WM_PRINTCLIENT) with room to spare:
/// the last column that differs from the background ends it. Windows draws a caption as wide as its
/// measured extent; wine's static control draws bold Tahoma wider than that.
int PaintedWidth(HWND control, int measuredWidth, int height);

/// A tooltip over one control, owned by the window form, in the system's tooltip font at the window's
/// resolution. Made when it is first needed (the mouse's first move over the control, which it then shows
/// for as before, or a call of Make), not with the window, which then opens without the tooltip's window
/// and its subclass of the control.
class TTip {
public:
    TTip() = default;
    TTip(const TTip&) = delete;
    TTip& operator=(const TTip&) = delete;

    /// The control the tip is for and the window form that owns it, at pixelsPerInch.
    void Attach(HWND control, HWND form, int pixelsPerInch);
    /// The tip's text from now on; a tip already made shows it.
    void SetText(const std::string& text);
    /// Makes the tip now, if it is not yet made.
    void Make();
    /// From the control's own messages: the mouse's first move makes the tip, which takes that move.
    void MouseMoved(UINT message, WPARAM wParam, LPARAM lParam);
    /// The window's resolution changed: the tip's font for pixelsPerInch.
    void Refit(int pixelsPerInch);

private:
    TOOLINFOA Tool();

    HWND control_ = nullptr;
    HWND form_ = nullptr;
    HWND tooltip_ = nullptr;
    int pixelsPerInch_ = 0;
    std::string text_;
    win32::FontHandle font_;
};

/// The link (a STATIC with SS_NOTIFY and a tab stop): a hand over it, a focus cue, a link for screen
/// readers ("Jump"), pressed by any mouse button, by the keys PressesLink names (Enter reaches the window as
/// the dialog manager's IDOK, which calls Press) and by a screen reader's action. Its tooltip shows the address
/// it opens.
class TLink : public TLabel {
public:
    explicit TLink(HWND handle);
    ~TLink() override;
    /// What a press runs (the window binds it from its event table).
    void SetOnPress(std::function<void()> press) { press_ = std::move(press); }
    /// A press on the link.
    void Press() const;
    /// Whether the virtual key, with the modifier keys held now, presses the link (PressesLink).
    static bool PressedBy(WPARAM key);

    /// The tooltip (owned by the window form) that shows address, at pixelsPerInch.
    void AddTip(HWND form, int pixelsPerInch, const std::string& address);
    /// The window's resolution changed: the tooltip's font for pixelsPerInch.
    void Refit(int pixelsPerInch) { tip_.Refit(pixelsPerInch); }

private:
    static LRESULT CALLBACK Proc(HWND link, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data);

    std::function<void()> press_;
    TTip tip_;
};

/// One of the two lines that can be selected and copied, a read-only EDIT without a frame or margins: the
/// host line (id HostLineControl: shown as FitHostLine fits it, the whole line in a tooltip) or the kind.
/// Screen readers read the whole line, a copy of all that shows copies it (CopiedInstead), a change is
/// announced (AnnouncesChange), and it is a tab stop while it shows text (IsTabStopLine).
class THostLine : public TLabel {
public:
    THostLine(HWND handle, ControlId id);

    /// Shows text; false, and nothing happens, when it is no news.
    bool SetLine(const std::string& text);
    /// The whole line as last set.
    const std::string& Whole() const { return whole_; }
    /// The host line's tooltip (owned by the window form) at pixelsPerInch, with the whole line: made by the
    /// mouse's first move over the line or the line's first change (TTip).
    void AddTip(HWND form, int pixelsPerInch);
    /// After the line's font or box changed: the line fitted again, the tooltip's font for pixelsPerInch.
    void Refit(int pixelsPerInch);
    /// A tab stop while it shows text.
    void UpdateStop();

private:
    static LRESULT CALLBACK Proc(HWND line, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data);
    void Show();

    ControlId id_;
    std::string whole_;
    TTip tip_;
};

} // namespace wenlo
