/*
 * Answers a control's accessibility queries with the system's standard object for it, with a few
 * facts laid over it (name, role, default action and a press), and announces changes of text lines
 * to screen readers. AnswerGetObject builds a fresh Accessible per request from the system object,
 * which the wrapper owns and forwards to. Announcements go through UI Automation notifications
 * when uiautomationcore.dll provides them; otherwise a line gets a polite live-region annotation
 * and a live-region event. MakeAnnounced must come before Announce for a line, and ForgetAnnounced
 * undoes it; their shared state is the pending list.
 */
#include "frontends/win32/accessible.h"

#include "frontends/win32/text.h"
#include "platform/modules.h"

#include <oleacc.h>
#include <oleidl.h>
#include <servprov.h>

#include <algorithm>
#include <vector>

namespace wenlo::win32 {

namespace {

// Dynamic annotation: the property services and the live-region property (polite = 1).
constexpr GUID AccPropServicesClass = {0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};
constexpr GUID AccPropServicesId = {0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};
constexpr GUID LiveSettingProperty = {0xc12bcd8e, 0x2a8e, 0x4950, {0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58, 0xeb}};
constexpr long LivePolite = 1;
// UI Automation's NotificationKind_Other and NotificationProcessing_All.
constexpr int NotificationOther = 4;
constexpr int NotificationAll = 2;

// Sizes the BSTR by the converted length rather than a terminator. The caller owns the string: a
// client frees what get_accName returns, and Announce frees its own.
BSTR WideText(const std::string& text) {
    const std::wstring characters = Wide(text);
    return SysAllocStringLen(characters.data(), static_cast<UINT>(characters.size()));
}

// Only a query about the object itself, given as VT_I4 CHILDID_SELF, meets the facts; queries
// about children always go to the system object.
bool Self(const VARIANT& child) {
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

// A success here carries one reference that the wrapper keeps until its own count reaches zero. A
// null result makes QueryInterface refuse that interface, so the forwarding methods below are only
// reachable when the pointer is set.
template <class Interface> Interface* InnerInterface(IAccessible* inner, REFIID id) {
    void* found = nullptr;
    return SUCCEEDED(inner->QueryInterface(id, &found)) ? static_cast<Interface*>(found) : nullptr;
}

template <class Interface> void ReleaseInterface(Interface* i) {
    if (i)
        i->Release();
}

// The system's object for the control, with the facts laid over it; everything else goes to the system's.
// The system object's other interfaces are this object's too (where the system object has them), so that
// a reader that asks for one and then for IAccessible again meets the facts, not the system's object.
class Accessible final : public IAccessible, public IEnumVARIANT, public IOleWindow, public IServiceProvider {
public:
    // Takes over the caller's one reference to inner. The count starts at 1 for the creator, and
    // AnswerGetObject drops that reference once the client holds its own.
    Accessible(IAccessible* inner, AccessibleFacts facts)
        : inner_(inner), facts_(std::move(facts)), enum_(InnerInterface<IEnumVARIANT>(inner, EnumVariantId)),
          window_(InnerInterface<IOleWindow>(inner, OleWindowId)),
          services_(InnerInterface<IServiceProvider>(inner, ServiceProviderId)) {}
    Accessible(const Accessible&) = delete;
    Accessible& operator=(const Accessible&) = delete;

    // IUnknown and IDispatch answer with the IAccessible pointer, so the object keeps one identity
    // and IDispatch calls reach the forwarded IDispatch methods.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (id == IID_IUnknown || id == IID_IDispatch || id == AccessibleId)
            *out = static_cast<IAccessible*>(this);
        else if (id == EnumVariantId && enum_)
            *out = static_cast<IEnumVARIANT*>(this);
        else if (id == OleWindowId && window_)
            *out = static_cast<IOleWindow*>(this);
        else if (id == ServiceProviderId && services_)
            *out = static_cast<IServiceProvider*>(this);
        else
            return E_NOINTERFACE;
        // Each pointer handed out carries a reference of its own, as COM requires.
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&count_)); }
    // When the last reference goes, the cached interfaces and the system object are released
    // before the wrapper deletes itself; the value returned is the count left.
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&count_);
        if (left == 0) {
            ReleaseInterface(enum_);
            ReleaseInterface(window_);
            ReleaseInterface(services_);
            inner_->Release();
            delete this;
        }
        return static_cast<ULONG>(left);
    }

    // IEnumVARIANT: the children, as the system object enumerates them.
    HRESULT STDMETHODCALLTYPE Next(ULONG n, VARIANT* items, ULONG* fetched) override {
        // Enumeration is the system object's own, so the children it yields are not wrapped.
        return enum_->Next(n, items, fetched);
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG n) override { return enum_->Skip(n); }
    HRESULT STDMETHODCALLTYPE Reset() override { return enum_->Reset(); }
    HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** copy) override { return enum_->Clone(copy); }

    // IOleWindow: the control's window.
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* w) override { return window_->GetWindow(w); }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL on) override { return window_->ContextSensitiveHelp(on); }

    // IServiceProvider: the system object's services; asked for the accessible object, this one.
    HRESULT STDMETHODCALLTYPE QueryService(REFGUID service, REFIID id, void** out) override {
        // Asked for the accessible object as a service, the wrapper answers itself, so the facts
        // are not bypassed through the system object's provider.
        if (service == AccessibleId)
            return QueryInterface(id, out);
        return services_->QueryService(service, id, out);
    }
    // The IDispatch methods go straight to the system object.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override { return inner_->GetTypeInfoCount(n); }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT i, LCID l, ITypeInfo** t) override {
        return inner_->GetTypeInfo(i, l, t);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID r, LPOLESTR* n, UINT c, LCID l, DISPID* d) override {
        return inner_->GetIDsOfNames(r, n, c, l, d);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID d, REFIID r, LCID l, WORD f, DISPPARAMS* p, VARIANT* v, EXCEPINFO* e,
                                     UINT* a) override {
        return inner_->Invoke(d, r, l, f, p, v, e, a);
    }
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** p) override { return inner_->get_accParent(p); }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* n) override { return inner_->get_accChildCount(n); }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT c, IDispatch** d) override { return inner_->get_accChild(c, d); }
    // An empty name in the facts falls through to the system's name, so the control's own text is
    // read instead.
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT c, BSTR* name) override {
        if (Self(c) && !facts_.name.empty()) {
            *name = WideText(facts_.name);
            return S_OK;
        }
        return inner_->get_accName(c, name);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT c, BSTR* v) override { return inner_->get_accValue(c, v); }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT c, BSTR* d) override {
        return inner_->get_accDescription(c, d);
    }
    // A role of zero in the facts means the system's role stays.
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT c, VARIANT* role) override {
        if (Self(c) && facts_.role) {
            role->vt = VT_I4;
            role->lVal = facts_.role;
            return S_OK;
        }
        return inner_->get_accRole(c, role);
    }
    // The system's state comes first; when the facts have a press, the object itself also reports
    // linked and focusable. A failed call or a state that is not VT_I4 is returned unchanged.
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT c, VARIANT* state) override {
        const HRESULT hr = inner_->get_accState(c, state);
        if (SUCCEEDED(hr) && Self(c) && facts_.press && state->vt == VT_I4)
            state->lVal |= STATE_SYSTEM_LINKED | STATE_SYSTEM_FOCUSABLE;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT c, BSTR* h) override { return inner_->get_accHelp(c, h); }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* f, VARIANT c, long* t) override {
        return inner_->get_accHelpTopic(f, c, t);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT c, BSTR* k) override {
        return inner_->get_accKeyboardShortcut(c, k);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* f) override { return inner_->get_accFocus(f); }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* s) override { return inner_->get_accSelection(s); }
    // A default action is given only while facts_.action is set; otherwise the system's action, if
    // any, is reported.
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT c, BSTR* action) override {
        if (Self(c) && facts_.action) {
            *action = WideText(facts_.action);
            return S_OK;
        }
        return inner_->get_accDefaultAction(c, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(long f, VARIANT c) override { return inner_->accSelect(f, c); }
    HRESULT STDMETHODCALLTYPE accLocation(long* x, long* y, long* w, long* h, VARIANT c) override {
        return inner_->accLocation(x, y, w, h, c);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long d, VARIANT s, VARIANT* e) override {
        return inner_->accNavigate(d, s, e);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* c) override { return inner_->accHitTest(x, y, c); }
    // The press's result decides the answer: false becomes E_FAIL for the client.
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT c) override {
        if (Self(c) && facts_.press)
            return facts_.press() ? S_OK : E_FAIL;
        return inner_->accDoDefaultAction(c);
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT c, BSTR n) override { return inner_->put_accName(c, n); }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT c, BSTR v) override { return inner_->put_accValue(c, v); }

private:
    // The one reference that belongs to whoever called new.
    LONG count_ = 1;
    IAccessible* inner_;
    AccessibleFacts facts_;
    IEnumVARIANT* enum_;
    IOleWindow* window_;
    IServiceProvider* services_;
};

// Active Accessibility (oleacc, no known DLL) from System32, on first use.
struct Oleacc {
    decltype(&::CreateStdAccessibleObject) CreateStdAccessibleObject = nullptr;
    decltype(&::LresultFromObject) LresultFromObject = nullptr;
};

// Loaded once, on first call, by a function-local static. A missing DLL or entry point leaves its
// pointer null, and AnswerGetObject then answers 0.
const Oleacc& OleaccApi() {
    static const Oleacc loaded = [] {
        Oleacc o;
        if (platform::HMODULE module = platform::LoadLibraryA("oleacc.dll")) {
            o.CreateStdAccessibleObject = reinterpret_cast<decltype(o.CreateStdAccessibleObject)>(
                platform::GetProcAddress(module, "CreateStdAccessibleObject"));
            o.LresultFromObject =
                reinterpret_cast<decltype(o.LresultFromObject)>(platform::GetProcAddress(module, "LresultFromObject"));
        }
        return o;
    }();
    return loaded;
}

// UI Automation's notifications (uiautomationcore, no known DLL) from System32, on first use.
struct Notifications {
    using HostProvider = HRESULT(WINAPI*)(HWND, IUnknown**);
    using Raise = HRESULT(WINAPI*)(IUnknown*, int, int, BSTR, BSTR);
    HostProvider UiaHostProviderFromHwnd = nullptr;
    Raise UiaRaiseNotificationEvent = nullptr;
};

// Both entry points or neither are kept, so testing UiaRaiseNotificationEvent alone also covers
// UiaHostProviderFromHwnd.
const Notifications& NotificationsApi() {
    static const Notifications loaded = [] {
        Notifications n;
        if (platform::HMODULE module = platform::LoadLibraryA("uiautomationcore.dll")) {
            n.UiaHostProviderFromHwnd = reinterpret_cast<Notifications::HostProvider>(
                platform::GetProcAddress(module, "UiaHostProviderFromHwnd"));
            n.UiaRaiseNotificationEvent =
                reinterpret_cast<Notifications::Raise>(platform::GetProcAddress(module, "UiaRaiseNotificationEvent"));
        }
        if (!n.UiaHostProviderFromHwnd || !n.UiaRaiseNotificationEvent)
            n = {};
        return n;
    }();
    return loaded;
}

} // namespace

// Decides which announcement path Announce takes and whether Annotate and ForgetAnnounced touch
// the live-region property at all.
bool HasNotifications() {
    return NotificationsApi().UiaRaiseNotificationEvent != nullptr;
}

namespace {

// Runs use on the annotation services (dynamic annotation), with COM for the call. The annotations live
// with the window; the services object is needed only to set and clear them.
template <class Use> void WithAnnotations(Use use) {
    // CoInitializeEx may return S_FALSE when COM is already initialised on the thread, which still
    // counts as success and is balanced. A failure such as a different apartment mode is not
    // balanced, yet creating the services is still tried. If creation fails, use is skipped
    // without any report.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IAccPropServices* services = nullptr;
    if (SUCCEEDED(CoCreateInstance(AccPropServicesClass, nullptr, CLSCTX_INPROC_SERVER, AccPropServicesId,
                                   reinterpret_cast<void**>(&services))) &&
        services) {
        use(*services);
        services->Release();
    }
    if (SUCCEEDED(com))
        CoUninitialize();
}

} // namespace

namespace {

// Lines made announced whose annotation is not set yet. It is set just before a line's first announcement
// (screen readers read it when the change event comes), so that opening the window needs neither UI
// Automation nor COM; most lines are announced only after the first check.
std::vector<HWND>& PendingLines() {
    // A function-local static list searched linearly; MakeAnnounced keeps each window in it at
    // most once.
    static std::vector<HWND> lines;
    return lines;
}

// Whether line was still waiting for its annotation; it waits no longer.
bool TakePending(HWND line) {
    // Removes the line, so a second call for the same line returns false and the annotation is set
    // at most once per MakeAnnounced.
    std::vector<HWND>& pending = PendingLines();
    const auto it = std::find(pending.begin(), pending.end(), line);
    if (it == pending.end())
        return false;
    pending.erase(it);
    return true;
}

// With UI Automation notifications the property is never set, because Announce raises a
// notification instead and needs no live region.
void Annotate(HWND line) {
    if (HasNotifications())
        return;
    WithAnnotations([line](IAccPropServices& services) {
        VARIANT polite;
        VariantInit(&polite);
        polite.vt = VT_I4;
        polite.lVal = LivePolite;
        services.SetHwndProp(line, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, LiveSettingProperty, polite);
    });
}

} // namespace

// Only records the line; no COM or UI Automation work happens until its first Announce. Calling
// again for a pending line adds nothing.
void MakeAnnounced(HWND line) {
    if (std::find(PendingLines().begin(), PendingLines().end(), line) == PendingLines().end())
        PendingLines().push_back(line);
}

// A line still pending, or one announced by notifications, never had the property set, so only the
// remaining case clears the single live-setting property.
void ForgetAnnounced(HWND line) {
    if (TakePending(line) || HasNotifications())
        return; // never annotated
    WithAnnotations([line](IAccPropServices& services) {
        services.ClearHwndProps(line, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, &LiveSettingProperty, 1);
    });
}

// The first announcement of a pending line sets its annotation before the event, so the reader
// finds the live region when the change comes.
void Announce(HWND line, const std::string& text) {
    if (TakePending(line))
        Annotate(line);
    const Notifications& uia = NotificationsApi();
    // Without notifications, text is not passed on: the reader reads the line's own text on the
    // live-region event.
    if (!uia.UiaRaiseNotificationEvent) {
        NotifyWinEvent(EventLiveRegionChanged, line, OBJID_CLIENT, CHILDID_SELF);
        return;
    }
    IUnknown* provider = nullptr;
    // If no provider can be had for the window, nothing is announced and nothing is reported.
    if (FAILED(uia.UiaHostProviderFromHwnd(line, &provider)) || !provider)
        return;
    BSTR said = WideText(text);
    BSTR activity = SysAllocString(L"Wenlo.Address");
    // The notification's result is not checked; both strings and the provider are released
    // whichever way it goes.
    uia.UiaRaiseNotificationEvent(provider, NotificationOther, NotificationAll, said, activity);
    SysFreeString(activity);
    SysFreeString(said);
    provider->Release();
}

// Only the client object is wrapped. The id is compared as a 32-bit LONG because OBJID_CLIENT is
// negative and lParam may carry it without sign extension on 64-bit Windows.
LRESULT AnswerGetObject(HWND control, WPARAM wParam, LPARAM lParam, const AccessibleFacts& facts) {
    if (static_cast<LONG>(lParam) != static_cast<LONG>(OBJID_CLIENT))
        return 0;
    const Oleacc& api = OleaccApi();
    // Returns 0 for every case it does not answer, including a missing oleacc.dll or a failed
    // system object.
    if (!api.CreateStdAccessibleObject || !api.LresultFromObject)
        return 0;
    IAccessible* inner = nullptr;
    if (FAILED(api.CreateStdAccessibleObject(control, OBJID_CLIENT, AccessibleId, reinterpret_cast<void**>(&inner))) ||
        !inner)
        return 0;
    // The new wrapper holds the creator's reference. LresultFromObject takes its own reference for
    // the client, and the Release that follows drops the creator's, so the object lives as long as
    // the client keeps it. If LresultFromObject failed, that Release deletes it.
    auto* made = new Accessible(inner, facts);
    const LRESULT answer = api.LresultFromObject(AccessibleId, wParam, static_cast<IAccessible*>(made));
    made->Release();
    return answer;
}

} // namespace wenlo::win32
