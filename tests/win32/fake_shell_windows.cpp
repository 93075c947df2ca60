#include "win32/fake_shell_windows.h"

#include <exdisp.h>
#include <oleauto.h>
#include <servprov.h>
#include <shlguid.h>
#include <shobjidl.h>

namespace velkin::testing {

namespace {

// The test owns every object; Release never deletes one, so a reference let go once
// too often shows as a count below the test's own.
class Counted {
 public:
  ULONG add() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG drop() { return static_cast<ULONG>(InterlockedDecrement(&refs_)); }
  long refs() const { return refs_; }

 private:
  LONG refs_ = 1;
};

#define VELKIN_NOT_IMPLEMENTED(name, ...) \
  HRESULT STDMETHODCALLTYPE name(__VA_ARGS__) override { return E_NOTIMPL; }

// Nothing here is reached by name: the reader calls the interfaces directly.
#define VELKIN_NO_DISPATCH                                                     \
  VELKIN_NOT_IMPLEMENTED(GetTypeInfoCount, UINT*)                              \
  VELKIN_NOT_IMPLEMENTED(GetTypeInfo, UINT, LCID, ITypeInfo**)                 \
  VELKIN_NOT_IMPLEMENTED(GetIDsOfNames, REFIID, LPOLESTR*, UINT, LCID, DISPID*) \
  VELKIN_NOT_IMPLEMENTED(Invoke, DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*)

#define VELKIN_COUNTED                                                  \
  ULONG STDMETHODCALLTYPE AddRef() override { return count_.add(); }  \
  ULONG STDMETHODCALLTYPE Release() override { return count_.drop(); } \
  long refs() const { return count_.refs(); }                          \
                                                                        \
 private:                                                               \
  Counted count_;                                                       \
                                                                        \
 public:

HRESULT hand_out(IUnknown* object, void** out) {
  object->AddRef();
  *out = object;
  return S_OK;
}

class FakeShellBrowser final : public IShellBrowser {
 public:
  explicit FakeShellBrowser(HWND view) : view_(view) {}
  VELKIN_COUNTED

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    *out = nullptr;
    if (riid == IID_IUnknown || riid == IID_IOleWindow || riid == IID_IShellBrowser) return hand_out(this, out);
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
    *window = view_;
    return S_OK;
  }
  VELKIN_NOT_IMPLEMENTED(ContextSensitiveHelp, WINBOOL)
  VELKIN_NOT_IMPLEMENTED(InsertMenusSB, HMENU, LPOLEMENUGROUPWIDTHS)
  VELKIN_NOT_IMPLEMENTED(SetMenuSB, HMENU, HOLEMENU, HWND)
  VELKIN_NOT_IMPLEMENTED(RemoveMenusSB, HMENU)
  VELKIN_NOT_IMPLEMENTED(SetStatusTextSB, LPCWSTR)
  VELKIN_NOT_IMPLEMENTED(EnableModelessSB, WINBOOL)
  VELKIN_NOT_IMPLEMENTED(TranslateAcceleratorSB, MSG*, WORD)
  VELKIN_NOT_IMPLEMENTED(BrowseObject, PCUIDLIST_RELATIVE, UINT)
  VELKIN_NOT_IMPLEMENTED(GetViewStateStream, DWORD, IStream**)
  VELKIN_NOT_IMPLEMENTED(GetControlWindow, UINT, HWND*)
  VELKIN_NOT_IMPLEMENTED(SendControlMsg, UINT, UINT, WPARAM, LPARAM, LRESULT*)
  VELKIN_NOT_IMPLEMENTED(QueryActiveShellView, IShellView**)
  VELKIN_NOT_IMPLEMENTED(OnViewWindowActive, IShellView*)
  VELKIN_NOT_IMPLEMENTED(SetToolbarItems, LPTBBUTTONSB, UINT, UINT)

 private:
  HWND view_;
};

// One shell window: a browser object that also offers its shell browser as a service.
class FakeBrowser final : public IWebBrowser2, public IServiceProvider {
 public:
  FakeBrowser(const FakeTab& tab, FakeShellBrowser* shell_browser) : tab_(tab), shell_browser_(shell_browser) {}
  VELKIN_COUNTED

  IDispatch* dispatch() { return static_cast<IWebBrowser2*>(this); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    *out = nullptr;
    if (riid == IID_IUnknown || riid == IID_IDispatch) return hand_out(dispatch(), out);
    const bool browser = tab_.fault != FakeTab::Fault::NotABrowser;
    if (browser && (riid == IID_IWebBrowser || riid == IID_IWebBrowserApp || riid == IID_IWebBrowser2)) {
      return hand_out(dispatch(), out);
    }
    if (riid == IID_IServiceProvider) return hand_out(static_cast<IServiceProvider*>(this), out);
    return E_NOINTERFACE;
  }

  HRESULT STDMETHODCALLTYPE QueryService(REFGUID service, REFIID riid, void** out) override {
    *out = nullptr;
    if (!shell_browser_ || service != SID_STopLevelBrowser) return E_NOINTERFACE;
    return shell_browser_->QueryInterface(riid, out);
  }

  HRESULT STDMETHODCALLTYPE get_HWND(SHANDLE_PTR* handle) override {
    if (tab_.fault == FakeTab::Fault::NoHandle) return E_FAIL;
    *handle = static_cast<SHANDLE_PTR>(tab_.top);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_LocationURL(BSTR* location) override {
    *location = nullptr;
    if (tab_.fault == FakeTab::Fault::NoLocation) return E_FAIL;
    *location = SysAllocStringLen(tab_.location.data(), static_cast<UINT>(tab_.location.size()));
    return S_OK;
  }

  VELKIN_NO_DISPATCH
  // IWebBrowser
  VELKIN_NOT_IMPLEMENTED(GoBack)
  VELKIN_NOT_IMPLEMENTED(GoForward)
  VELKIN_NOT_IMPLEMENTED(GoHome)
  VELKIN_NOT_IMPLEMENTED(GoSearch)
  VELKIN_NOT_IMPLEMENTED(Navigate, BSTR, VARIANT*, VARIANT*, VARIANT*, VARIANT*)
  VELKIN_NOT_IMPLEMENTED(Refresh)
  VELKIN_NOT_IMPLEMENTED(Refresh2, VARIANT*)
  VELKIN_NOT_IMPLEMENTED(Stop)
  VELKIN_NOT_IMPLEMENTED(get_Application, IDispatch**)
  VELKIN_NOT_IMPLEMENTED(get_Parent, IDispatch**)
  VELKIN_NOT_IMPLEMENTED(get_Container, IDispatch**)
  VELKIN_NOT_IMPLEMENTED(get_Document, IDispatch**)
  VELKIN_NOT_IMPLEMENTED(get_TopLevelContainer, VARIANT_BOOL*)
  VELKIN_NOT_IMPLEMENTED(get_Type, BSTR*)
  VELKIN_NOT_IMPLEMENTED(get_Left, LONG*)
  VELKIN_NOT_IMPLEMENTED(put_Left, LONG)
  VELKIN_NOT_IMPLEMENTED(get_Top, LONG*)
  VELKIN_NOT_IMPLEMENTED(put_Top, LONG)
  VELKIN_NOT_IMPLEMENTED(get_Width, LONG*)
  VELKIN_NOT_IMPLEMENTED(put_Width, LONG)
  VELKIN_NOT_IMPLEMENTED(get_Height, LONG*)
  VELKIN_NOT_IMPLEMENTED(put_Height, LONG)
  VELKIN_NOT_IMPLEMENTED(get_LocationName, BSTR*)
  VELKIN_NOT_IMPLEMENTED(get_Busy, VARIANT_BOOL*)
  // IWebBrowserApp
  VELKIN_NOT_IMPLEMENTED(Quit)
  VELKIN_NOT_IMPLEMENTED(ClientToWindow, int*, int*)
  VELKIN_NOT_IMPLEMENTED(PutProperty, BSTR, VARIANT)
  VELKIN_NOT_IMPLEMENTED(GetProperty, BSTR, VARIANT*)
  VELKIN_NOT_IMPLEMENTED(get_Name, BSTR*)
  VELKIN_NOT_IMPLEMENTED(get_FullName, BSTR*)
  VELKIN_NOT_IMPLEMENTED(get_Path, BSTR*)
  VELKIN_NOT_IMPLEMENTED(get_Visible, VARIANT_BOOL*)
  VELKIN_NOT_IMPLEMENTED(put_Visible, VARIANT_BOOL)
  VELKIN_NOT_IMPLEMENTED(get_StatusBar, VARIANT_BOOL*)
  VELKIN_NOT_IMPLEMENTED(put_StatusBar, VARIANT_BOOL)
  VELKIN_NOT_IMPLEMENTED(get_StatusText, BSTR*)
  VELKIN_NOT_IMPLEMENTED(put_StatusText, BSTR)
  VELKIN_NOT_IMPLEMENTED(get_ToolBar, int*)
  VELKIN_NOT_IMPLEMENTED(put_ToolBar, int)
  VELKIN_NOT_IMPLEMENTED(get_MenuBar, VARIANT_BOOL*)
  VELKIN_NOT_IMPLEMENTED(put_MenuBar, VARIANT_BOOL)
  VELKIN_NOT_IMPLEMENTED(get_FullScreen, VARIANT_BOOL*)
  VELKIN_NOT_IMPLEMENTED(put_FullScreen, VARIANT_BOOL)
  // IWebBrowser2
  VELKIN_NOT_IMPLEMENTED(Navigate2, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*)
  VELKIN_NOT_IMPLEMENTED(QueryStatusWB, OLECMDID, OLECMDF*)
  VELKIN_NOT_IMPLEMENTED(ExecWB, OLECMDID, OLECMDEXECOPT, VARIANT*, VARIANT*)
  VELKIN_NOT_IMPLEMENTED(ShowBrowserBar, VARIANT*, VARIANT*, VARIANT*)
  VELKIN_NOT_IMPLEMENTED(get_ReadyState, READYSTATE*)
  VELKIN_NOT_IMPLEMENTED(get_Offline, VARIANT_BOOL*)
  VELKIN_NOT_IMPLEMENTED(put_Offline, VARIANT_BOOL)
  VELKIN_NOT_IMPLEMENTED(get_Silent, VARIANT_BOOL*)
  VELKIN_NOT_IMPLEMENTED(put_Silent, VARIANT_BOOL)
  VELKIN_NOT_IMPLEMENTED(get_RegisterAsBrowser, VARIANT_BOOL*)
  VELKIN_NOT_IMPLEMENTED(put_RegisterAsBrowser, VARIANT_BOOL)
  VELKIN_NOT_IMPLEMENTED(get_RegisterAsDropTarget, VARIANT_BOOL*)
  VELKIN_NOT_IMPLEMENTED(put_RegisterAsDropTarget, VARIANT_BOOL)
  VELKIN_NOT_IMPLEMENTED(get_TheaterMode, VARIANT_BOOL*)
  VELKIN_NOT_IMPLEMENTED(put_TheaterMode, VARIANT_BOOL)
  VELKIN_NOT_IMPLEMENTED(get_AddressBar, VARIANT_BOOL*)
  VELKIN_NOT_IMPLEMENTED(put_AddressBar, VARIANT_BOOL)
  VELKIN_NOT_IMPLEMENTED(get_Resizable, VARIANT_BOOL*)
  VELKIN_NOT_IMPLEMENTED(put_Resizable, VARIANT_BOOL)

 private:
  FakeTab tab_;
  FakeShellBrowser* shell_browser_;
};

class FakeList final : public IShellWindows {
 public:
  FakeList(std::deque<FakeBrowser>& browsers, const std::vector<FakeTab>& tabs, bool count_fails)
      : browsers_(browsers), tabs_(tabs), count_fails_(count_fails) {}
  VELKIN_COUNTED

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    *out = nullptr;
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IShellWindows) return hand_out(this, out);
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE get_Count(LONG* count) override {
    if (count_fails_) return E_FAIL;
    *count = static_cast<LONG>(browsers_.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Item(VARIANT index, IDispatch** item) override {
    *item = nullptr;
    if (index.vt != VT_I4 || index.lVal < 0 || static_cast<size_t>(index.lVal) >= browsers_.size()) return S_FALSE;
    const auto i = static_cast<size_t>(index.lVal);
    if (tabs_[i].fault == FakeTab::Fault::ItemFails) return E_FAIL;
    return hand_out(browsers_[i].dispatch(), reinterpret_cast<void**>(item));
  }
  VELKIN_NO_DISPATCH
  VELKIN_NOT_IMPLEMENTED(_NewEnum, IUnknown**)
  VELKIN_NOT_IMPLEMENTED(Register, IDispatch*, LONG, int, LONG*)
  VELKIN_NOT_IMPLEMENTED(RegisterPending, LONG, VARIANT*, VARIANT*, int, LONG*)
  VELKIN_NOT_IMPLEMENTED(Revoke, LONG)
  VELKIN_NOT_IMPLEMENTED(OnNavigate, LONG, VARIANT*)
  VELKIN_NOT_IMPLEMENTED(OnActivated, LONG, VARIANT_BOOL)
  VELKIN_NOT_IMPLEMENTED(FindWindowSW, VARIANT*, VARIANT*, int, LONG*, int, IDispatch**)
  VELKIN_NOT_IMPLEMENTED(OnCreated, LONG, IUnknown*)
  VELKIN_NOT_IMPLEMENTED(ProcessAttachDetach, VARIANT_BOOL)

 private:
  std::deque<FakeBrowser>& browsers_;
  const std::vector<FakeTab>& tabs_;
  bool count_fails_;
};

class FakeFactory final : public IClassFactory {
 public:
  FakeFactory(FakeList& list, bool fails) : list_(list), fails_(fails) {}
  VELKIN_COUNTED

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    *out = nullptr;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) return hand_out(this, out);
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (fails_) return E_OUTOFMEMORY;
    return list_.QueryInterface(riid, out);
  }
  HRESULT STDMETHODCALLTYPE LockServer(WINBOOL) override { return S_OK; }

 private:
  FakeList& list_;
  bool fails_;
};

}  // namespace

class FakeShellWindowList::Objects {
 public:
  Objects(std::vector<FakeTab> tabs, const Options& options)
      : tabs(std::move(tabs)), list(browsers, this->tabs, options.count_fails), factory(list, options.create_fails) {
    for (const auto& tab : this->tabs) {
      FakeShellBrowser* shell_browser = nullptr;
      if (tab.view) shell_browser = &shell_browsers.emplace_back(tab.view);
      browsers.emplace_back(tab, shell_browser);
    }
  }
  long references() const {
    long sum = list.refs() + factory.refs();
    for (const auto& b : browsers) sum += b.refs();
    for (const auto& s : shell_browsers) sum += s.refs();
    return sum;
  }

  std::vector<FakeTab> tabs;
  std::deque<FakeShellBrowser> shell_browsers;
  std::deque<FakeBrowser> browsers;
  FakeList list;
  FakeFactory factory;
  long baseline = 0;
};

FakeShellWindowList::FakeShellWindowList(std::vector<FakeTab> tabs, Options options)
    : objects_(std::make_unique<Objects>(std::move(tabs), options)) {
  if (FAILED(CoRegisterClassObject(CLSID_ShellWindows, &objects_->factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                   &cookie_))) {
    cookie_ = 0;
  }
  objects_->baseline = objects_->references();
}

FakeShellWindowList::~FakeShellWindowList() {
  if (cookie_) CoRevokeClassObject(cookie_);
}

long FakeShellWindowList::references_held_elsewhere() const { return objects_->references() - objects_->baseline; }

}  // namespace velkin::testing
