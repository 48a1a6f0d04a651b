#pragma once
// The main window on Win32: the controls of the layout as standard controls, the handlers, and the two
// views of the core.

#include "core/context.h"
#include "core/layout.h"
#include "core/scanstate.h"
#include "core/services.h"
#include "core/views.h"
#include "frontends/win32/controls.h"
#include "frontends/win32/formlayout.h"
#include "frontends/win32/handles.h"
#include "frontends/win32/scaling.h"
#include "platform/regional.h"
#include "ui/form.h"

#include <windows.h>

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>
#include <string>

namespace wenlo {

class THostLine;

namespace win32::detail {
/// Destroys the main window after unhooking it from its object, so that none of the messages of its
/// destruction reaches an object that is going or gone.
void DestroyFormWindow(HWND window);
} // namespace win32::detail

class TForm3 : public TFormBase {
public:
    /// How the window makes each of its controls: CreateWindowExA with these arguments, place and size
    /// left to the layout; tests may make one fail.
    using CreateChild = std::function<HWND(ControlId id, DWORD exStyle, const char* windowClass, const char* caption,
                                           DWORD style, HWND parent, int childId)>;
    static CreateChild SystemCreateChild();

    /// Creates the window (not yet shown) and everything in it on the given services, then runs FormCreate.
    /// timerApi: how Timer1 reaches SetTimer/KillTimer (the system's by default). When something cannot be
    /// made, the constructor throws and leaves nothing behind: no window, no GDI object.
    explicit TForm3(Services services = {}, TTimer::Api timerApi = TTimer::SystemApi(),
                    CreateChild createChild = SystemCreateChild());
    /// Runs FormDestroy and destroys the window with its controls.
    ~TForm3() override;
    TForm3(const TForm3&) = delete;
    TForm3& operator=(const TForm3&) = delete;

    /// The window class of the main window.
    static constexpr const char* ClassName = "TForm3";

    // One member per control of the layout, named as the layout names it.
#define WENLO_DECLARE_CONTROL(name, kind) std::unique_ptr<T##kind> name;
    WENLO_CONTROLS(WENLO_DECLARE_CONTROL)
#undef WENLO_DECLARE_CONTROL
    std::unique_ptr<TTimer> Timer1;

    HWND Handle() const {
        return handle_;
    }
    /// The scale the window is laid out at now (its screen's pixels per inch and the font's text height).
    const win32::Scale& Scale() const {
        return scale_;
    }
    /// The control with that id (null for ControlId::Form).
    TControl* Control(ControlId id) const;
    /// The window's child-window id of a control (its ControlId plus FirstControlId).
    static int ChildId(ControlId id);
    static constexpr int FirstControlId = 100;

    // AddressView: the caption, Label4 and Label5.
    void SetCaption(const std::string& caption) override;
    void SetHostLine(const std::string& text) override;
    void SetComment(const std::string& text) override;
    // LogView: Memo1.
    int LineCount() const override;
    std::string Line(int index) const override;
    void AddLine(const std::string& text) override;
    void AddLines(const std::vector<std::string>& texts) override;
    void DeleteLines(int first, int count) override;
    void Reveal() override;

    // FrontEnd: what the program's steps do with the window.
    void ShowPanel(ControlId panel, bool shown) override;
    bool TimerRunning() const override;
    void SetTimerRunning(bool on) override;
    bool BoxChecked(ControlId box) const override;
    void SetBoxChecked(ControlId box, bool checked) override;
    void SetStartCaption(const char* caption) override;
    void Focus(ControlId control) override;
    void SetColour(ControlId id, layout::FontColour colour) override;

protected:
    void* NativeHandle() const override;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    /// Runs a handler; an exception that escapes it goes to the application's error message.
    void Invoke(void (TFormBase::*handler)());

    void CreateControl(const layout::Control& c);
    /// Each row of EventBindings: a button's click, Timer1's tick, a press on the link, to its handler.
    void BindEvents();
    void OrderTabStops();
    /// One of the two lines (Label4, Label5).
    THostLine& LineControl(ControlId line) const;
    /// Places and sizes every control from the layout table at the scale of a screen of pixelsPerInch,
    /// with fonts and pictures made for it.
    void LayOut(int pixelsPerInch);
    /// The window's big and small icons at the resolution.
    void MakeIcons(int pixelsPerInch);
    /// The window's outer size at a scale.
    SIZE FrameSize(const win32::Scale& scale) const;
    /// Enter: presses the focused button or link.
    void PressFocused();

    CreateChild createChild_;
    /// The handler each button's click runs, by control (EventBindings).
    std::array<void (TFormBase::*)(), ControlCount> clicks_{};
    win32::Scale scale_;
    /// The fonts made for the layout's fonts at the scale, each once.
    win32::FormFonts fonts_;
    win32::IconHandle icon_;
    win32::IconHandle smallIcon_;
    /// The control that had the focus when the window was last deactivated.
    HWND lastFocus_ = nullptr;
    HWND handle_ = nullptr;
    /// The window, last: it goes first, with its controls, before what they use (fonts, pictures).
    win32::Owned<HWND, win32::detail::DestroyFormWindow> window_;
};

} // namespace wenlo
