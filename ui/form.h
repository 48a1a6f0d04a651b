#pragma once
// What every front end's main window holds and does alike: the state, the services, the regional settings,
// the Context over them, the handlers (each one call into ui/frontend.h), and the table that says which
// event of which control runs which handler. A front end derives its TForm3 from TFormBase, implements the
// views and FrontEnd on its controls, and binds its controls' events by EventBindings: it writes no handler.

#include "core/context.h"
#include "core/layout.h"
#include "core/scanstate.h"
#include "core/services.h"
#include "core/views.h"
#include "platform/regional.h"
#include "ui/frontend.h"

#include <span>

namespace wenlo {

class TFormBase : public AddressView, public LogView, public FrontEnd {
public:
    /// The window on these services; the regional settings are read once, now.
    explicit TFormBase(Services services);
    ~TFormBase() override = default;
    TFormBase(const TFormBase&) = delete;
    TFormBase& operator=(const TFormBase&) = delete;

    /// The state the handlers share for the life of the window.
    TScanState ScanState;

    /// Once every control is made (the front end's constructor calls it last): CreateForm.
    void FormCreate();
    /// While every control is still there (the front end's destructor calls it first): CloseSession.
    void FormDestroy();
    void BitBtn3Click();    ///< START (StartButton) clicked: PressStart
    void Timer1Timer();     ///< the tracking timer's tick: TimerTick
    void Label7MouseDown(); ///< the link (LinkControl) pressed: PressLink
    void AboutOkBtnClick(); ///< the About panel's OK: CloseAboutSteps
    void BitBtn1Click();    ///< About (AboutButton): OpenAboutSteps
    void BitBtn4Click();    ///< the Options panel's OK (OptionsOkButton): CloseOptionsSteps
    void BitBtn2Click();    ///< Options (OptionsButton): OpenOptionsSteps

    /// What the core's operations reach: this window's state, services, settings and views.
    Context MakeContext();

    /// FrontEnd: the window waits as the services' Sleep does.
    void Pause(unsigned milliseconds) override;

protected:
    /// The window's native handle, which owns what the system's handler shows for the link; or null.
    virtual void* NativeHandle() const = 0;
    /// The regional settings read again where the services read them (the desktop said that they changed):
    /// the next entries follow them.
    void ReadRegionalSettings();

private:
    Services services_;
    platform::RegionalSettings regional_{};
};

/// The events a front end binds: a button's click, Timer1's tick (control Form), a press on a control.
enum class FormEvent { Click, Timer, MouseDown };

struct EventBinding {
    ControlId control;
    FormEvent event;
    void (TFormBase::*handler)();
};

/// Which handler each event of each control runs. FormCreate and FormDestroy are the window's own and not in
/// the table; no key of the window's own (Escape included) runs a handler.
std::span<const EventBinding> EventBindings();

} // namespace wenlo
