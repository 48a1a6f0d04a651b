#pragma once
// The main window on Win32: the controls of the layout as standard controls, the handlers, and the two
// views of the core.

#include "core/layout.h"
#include "core/scanstate.h"
#include "core/services.h"
#include "core/views.h"
#include "core/window.h"
#include "frontends/win32/controls.h"
#include "frontends/win32/scaling.h"
#include "platform/regional.h"
#include "ui/frontend.h"

#include <windows.h>

#include <utility>
#include <vector>
#include <memory>
#include <span>
#include <string>

namespace wenlo {

class TForm3 : public AddressView, public LogView, public FrontEnd {
public:
    /// Creates the window (not yet shown) and everything in it on the given services, then runs FormCreate.
    /// timerApi: how Timer1 reaches SetTimer/KillTimer (the system's by default).
    explicit TForm3(Services services = {}, TTimer::Api timerApi = TTimer::SystemApi());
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

    /// The state the handlers share for the life of the window.
    TScanState ScanState;

    void FormDestroy();
    void FormCreate();
    void BitBtn3Click();
    void Timer1Timer();
    void Label7MouseDown();
    void AboutOkBtnClick();
    void BitBtn1Click();
    void BitBtn4Click();
    void BitBtn2Click();

    HWND Handle() const {
        return handle_;
    }
    /// The control with that id (null for ControlId::Form).
    TControl* control(ControlId id) const;
    /// The window's child-window id of a control (its ControlId plus FirstControlId).
    static int ChildId(ControlId id);
    static constexpr int FirstControlId = 100;

    /// What the core's operations reach: this window's state, services, settings and views.
    Window window();

    // AddressView: the caption, Label4 and Label5.
    void SetCaption(const std::string& caption) override;
    void SetHostLine(const std::string& text) override;
    void SetComment(const std::string& text) override;
    // LogView: Memo1.
    int LineCount() const override;
    std::string Line(int index) const override;
    void AddLine(const std::string& text) override;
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
    void Pause(unsigned milliseconds) override;

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK linkProc(HWND link, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    /// Runs a handler; an exception that escapes it goes to the application's error message.
    void invoke(void (TForm3::*handler)());

    void applyLayout();
    void createControl(const layout::Control& c);
    void orderTabStops();
    static LRESULT CALLBACK lineProc(HWND line, UINT message, WPARAM wParam, LPARAM lParam);
    void addHostLineTip();
    /// Enter: presses the focused button or link.
    void pressFocused();
    HFONT font(const layout::Font& f);

    Services services_;
    platform::RegionalSettings regional_;
    HWND handle_ = nullptr;
    win32::Scale scale_;
    /// The fonts made for the layout's fonts, each once; deleted with the window.
    std::vector<std::pair<layout::Font, HFONT>> fonts_;
    HICON icon_ = nullptr;
    /// The control that had the focus when the window was last deactivated.
    HWND lastFocus_ = nullptr;
    /// The whole host line and comment as last set (the host line may show shortened), and the tooltip
    /// that shows the whole host line.
    std::string hostLine_, comment_;
    HWND tooltip_ = nullptr;
    HICON smallIcon_ = nullptr;
};

} // namespace wenlo
