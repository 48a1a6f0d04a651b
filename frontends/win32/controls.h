#pragma once
// The window's controls as the standard Win32 controls (STATIC, BUTTON, EDIT) and child windows, each a
// thin owner of its window handle, and the tracking timer on SetTimer.

#include "frontends/win32/commoncontrols.h"
#include "ui/heldedit.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace wenlo {

/// A child window of the main window: its handle and the common settings.
class TControl {
public:
    explicit TControl(HWND handle) : handle_(handle) {}
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;
    virtual ~TControl() = default;

    HWND Handle() const { return handle_; }
    /// The window text, in the locale's code page.
    std::string Text() const;
    void SetText(const std::string& text);
    bool Enabled() const;
    virtual void SetEnabled(bool on);
    bool Visible() const;
    void SetVisible(bool on);
    /// Colour of the text: a fixed one (0xAARRGGBB) or, when system is true, the window-text colour.
    void SetTextColour(bool system, std::uint32_t argb);
    /// The colour the text is drawn in: the one set, as the system's colour scheme lets it be read
    /// (ReadableColour of ui/colours.h on the button face, the window text and the link colour).
    COLORREF TextColour() const;

private:
    HWND handle_;
    bool systemColour_ = true;
    std::uint32_t colour_ = 0;
};

/// A panel: a child window with the raised bevel that holds other controls.
class TPanel : public TControl {
public:
    using TControl::TControl;
    /// Registers the panels' window class (once per process).
    static const char* ClassName(HINSTANCE instance);
    /// The name screen readers give the panel (a text that lives as long as the program), as a grouping.
    static void SetAccessibleName(HWND panel, const char* name);
};

/// A label: STATIC, one line, no prefix characters.
class TLabel : public TControl {
public:
    using TControl::TControl;
};

/// A static text: STATIC that wraps at word boundaries within its box.
class TStaticText : public TControl {
public:
    using TControl::TControl;
};

/// The log: a multi-line EDIT with both scroll bars and no word wrap, whose lines are what the user sees.
/// Each added text ends with a line break, so an empty last line is not a line.
/// Its edits are held (HeldEdit): a deletion and the lines added after it are put into the control in one
/// replacement (of the text from the first line taken, or at the end), before the control handles its next
/// message (reading it, painting it, a key) and before anything reads the log.
class TMemo : public TControl, public HeldEdit<std::string> {
public:
    explicit TMemo(HWND handle);
    /// The line at index, or an empty text when there is none.
    std::string Line(int index) const;

    /// The message the control is posted to put the held edit in.
    static constexpr UINT FlushMessage = WM_APP + 0x4C;

protected:
    // HeldEdit: the control's lines, the reader's place and the one replacement.
    int ControlLineCount() const override;
    void PostFlush() override;
    ReaderPlace ReadPlace() const override;
    TextRun Replace(int first, int count, const std::vector<std::string>& added) override;
    void PutPlace(const ReaderPlace& place) override;
};

/// A push button with a picture left of its caption, drawn from a 32-bit image list with alpha (so that
/// it keeps its transparency on any face). With a strip of two pictures the second is shown while the
/// button is disabled.
class TBitBtn : public TControl {
public:
    using TControl::TControl;
    void SetEnabled(bool on) override;
    /// Takes the pictures (disabled may be empty: the normal one then serves) and shows the one for the
    /// button's state, margin pixels left and right of it.
    void SetPictures(win32::ImageListHandle normal, win32::ImageListHandle disabled, int margin);
    /// The image list the button shows now.
    HIMAGELIST Pictures() const;
    /// Hands the pictures to the button again (after a change of visual style).
    void ShowPictures();

private:
    win32::ImageListHandle normal_;
    win32::ImageListHandle disabled_;
    int margin_ = 0;
};

/// A check box with its caption right of the box.
class TCheckBox : public TControl {
public:
    using TControl::TControl;
    bool Checked() const;
    void SetChecked(bool on);
};

/// The tracking timer: SetTimer on the owner window. Enabling a stopped timer starts a fresh full
/// interval; a tick that was queued before the timer stopped or restarted is dropped (each start takes a
/// new timer id), so a stopped timer never ticks. A start that the system refuses (no timer left) leaves
/// the timer stopped and throws a Failure (ui/errors.h) with NoTimerLeftText.
class TTimer {
public:
    static constexpr const char* NoTimerLeftText = "Not enough timers available";
    /// How the timer reaches the system (SetTimer and KillTimer by default); tests may record it.
    struct Api {
        std::function<UINT_PTR(HWND, UINT_PTR, UINT)> SetTimer;
        std::function<BOOL(HWND, UINT_PTR)> KillTimer;
    };
    static Api SystemApi();

    explicit TTimer(HWND owner, Api api = SystemApi());
    ~TTimer();
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    /// What each tick runs (the window binds it from its event table).
    void SetOnTimer(std::function<void()> onTimer) { onTimer_ = std::move(onTimer); }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);
    unsigned Interval() const { return interval_; }
    void SetInterval(unsigned milliseconds);
    /// The id of the running timer's ticks, or 0 when stopped.
    UINT_PTR Id() const { return enabled_ ? id_ : 0; }
    /// The owner's WM_TIMER: true when it was this timer's (whether or not it ticked).
    bool HandleTimerMessage(WPARAM id);

    /// Ids this class uses for its timers: from here on, one per start.
    static constexpr UINT_PTR FirstId = 0x5000;

private:
    void Start();
    void Stop();

    HWND owner_;
    std::function<void()> onTimer_;
    Api api_;
    bool enabled_ = false;
    unsigned interval_ = 1000;
    UINT_PTR id_ = 0;
    UINT_PTR nextId_ = FirstId;
};

} // namespace wenlo
