#include "frontends/win32/accessible.h"

#include "platform/modules.h"

#include <oleacc.h>

namespace wenlo::win32 {

namespace {

// IAccessible's interface id (the import library's IID_IAccessible names a symbol of oleacc.dll).
constexpr GUID kAccessibleId = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

BSTR wide(const std::string& text) {
    const int size = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    BSTR out = SysAllocStringLen(nullptr, static_cast<UINT>(size > 0 ? size - 1 : 0));
    if (out)
        MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, out, size);
    return out;
}

bool self(const VARIANT& child) {
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

// The system's object for the control, with the facts laid over it; everything else goes to the system's.
class Accessible final : public IAccessible {
public:
    Accessible(IAccessible* inner, AccessibleFacts facts) : inner_(inner), facts_(std::move(facts)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
        if (id == IID_IUnknown || id == IID_IDispatch || id == kAccessibleId) {
            *out = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&count_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&count_);
        if (left == 0) {
            inner_->Release();
            delete this;
        }
        return static_cast<ULONG>(left);
    }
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
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT c, BSTR* name) override {
        if (self(c) && !facts_.name.empty()) {
            *name = wide(facts_.name);
            return S_OK;
        }
        return inner_->get_accName(c, name);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT c, BSTR* v) override { return inner_->get_accValue(c, v); }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT c, BSTR* d) override {
        return inner_->get_accDescription(c, d);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT c, VARIANT* role) override {
        if (self(c) && facts_.role) {
            role->vt = VT_I4;
            role->lVal = facts_.role;
            return S_OK;
        }
        return inner_->get_accRole(c, role);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT c, VARIANT* state) override {
        const HRESULT hr = inner_->get_accState(c, state);
        if (SUCCEEDED(hr) && self(c) && facts_.press && state->vt == VT_I4)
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
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT c, BSTR* action) override {
        if (self(c) && facts_.action) {
            *action = wide(facts_.action);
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
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT c) override {
        if (self(c) && facts_.press) {
            facts_.press();
            return S_OK;
        }
        return inner_->accDoDefaultAction(c);
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT c, BSTR n) override { return inner_->put_accName(c, n); }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT c, BSTR v) override { return inner_->put_accValue(c, v); }

private:
    LONG count_ = 1;
    IAccessible* inner_;
    AccessibleFacts facts_;
};

// Active Accessibility (oleacc, no known DLL) from System32, on first use.
struct Oleacc {
    decltype(&::CreateStdAccessibleObject) CreateStdAccessibleObject = nullptr;
    decltype(&::LresultFromObject) LresultFromObject = nullptr;
};

const Oleacc& oleacc() {
    static const Oleacc loaded = [] {
        Oleacc o;
        if (platform::HMODULE module = platform::LoadLibraryA("oleacc.dll")) {
            o.CreateStdAccessibleObject = reinterpret_cast<decltype(o.CreateStdAccessibleObject)>(
                platform::GetProcAddress(module, "CreateStdAccessibleObject"));
            o.LresultFromObject = reinterpret_cast<decltype(o.LresultFromObject)>(
                platform::GetProcAddress(module, "LresultFromObject"));
        }
        return o;
    }();
    return loaded;
}

} // namespace

LRESULT AnswerGetObject(HWND control, WPARAM wParam, LPARAM lParam, const AccessibleFacts& facts) {
    if (static_cast<LONG>(lParam) != static_cast<LONG>(OBJID_CLIENT))
        return 0;
    const Oleacc& api = oleacc();
    if (!api.CreateStdAccessibleObject || !api.LresultFromObject)
        return 0;
    IAccessible* inner = nullptr;
    if (FAILED(api.CreateStdAccessibleObject(control, OBJID_CLIENT, kAccessibleId, reinterpret_cast<void**>(&inner))) ||
        !inner)
        return 0;
    auto* made = new Accessible(inner, facts);
    const LRESULT answer = api.LresultFromObject(kAccessibleId, wParam, made);
    made->Release();
    return answer;
}

} // namespace wenlo::win32
