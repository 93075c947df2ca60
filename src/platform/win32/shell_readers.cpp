#include "platform/win32/shell_readers.h"

#include <windows.h>
#include <exdisp.h>
#include <oleauto.h>
#include <servprov.h>
#include <shlguid.h>
#include <shobjidl.h>

#include "lib/win32_text.h"
#include "platform/win32/com.h"
#include "platform/win32/uia.h"
#include "platform/win32/windows.h"

namespace velkin::win32 {

namespace {

using uia::IUIAutomation;
using uia::IUIAutomationCondition;
using uia::IUIAutomationElement;
using uia::IUIAutomationValuePattern;

// The values of the UI Automation headers.
constexpr uia::PropertyId kAutomationIdProperty = 30011;
constexpr uia::PropertyId kControlTypeProperty = 30003;
constexpr uia::PropertyId kNameProperty = 30005;
constexpr long kEditControlType = 50004;
constexpr uia::PatternId kValuePattern = 10002;

class Variant {
 public:
  Variant() { VariantInit(&v_); }
  ~Variant() { (void)VariantClear(&v_); }  // a failure to clear is ignored
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  VARIANT* get() { return &v_; }
  VARIANT& operator*() { return v_; }

 private:
  VARIANT v_;
};

std::string bstr_text(BSTR b) { return b ? wide_to_utf8(std::wstring_view(b, SysStringLen(b))) : std::string(); }

}  // namespace

std::optional<std::vector<ShellWindowEntry>> shell_window_entries(std::optional<uint64_t> only_window) {
  ComApartment com(COINIT_APARTMENTTHREADED);
  std::optional<std::vector<ShellWindowEntry>> answer;
  {
    ComPtr<IShellWindows> windows;
    if (FAILED(CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_ALL, IID_IShellWindows, windows.put_void())) ||
        !windows) {
      return std::nullopt;
    }
    long count = 0;
    if (FAILED(windows->get_Count(&count))) return std::nullopt;
    answer.emplace();
    for (long i = 0; i < count; ++i) {
      ComPtr<IDispatch> item;
      {
        Variant index;
        (*index).vt = VT_I4;
        (*index).lVal = i;
        if (FAILED(windows->Item(*index, item.put())) || !item) continue;
      }
      ComPtr<IWebBrowser2> browser;
      if (FAILED(item->QueryInterface(IID_IWebBrowser2, browser.put_void())) || !browser) continue;
      SHANDLE_PTR top = 0;
      if (FAILED(browser->get_HWND(&top))) continue;
      const uint64_t handle = static_cast<uint64_t>(top);
      if (only_window && handle != *only_window) continue;
      BSTR location = nullptr;
      if (FAILED(browser->get_LocationURL(&location))) continue;
      std::string uri = bstr_text(location);
      SysFreeString(location);

      bool visible = false;
      ComPtr<IServiceProvider> services;
      if (SUCCEEDED(browser->QueryInterface(IID_IServiceProvider, services.put_void())) && services) {
        ComPtr<IShellBrowser> shell_browser;
        if (SUCCEEDED(services->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, shell_browser.put_void())) &&
            shell_browser) {
          HWND tab = nullptr;
          if (SUCCEEDED(shell_browser->GetWindow(&tab))) visible = IsWindowVisible(tab) != 0;
        }
      }
      answer->push_back(ShellWindowEntry{handle, std::move(uri), visible});
    }
  }  // every interface released before COM goes
  return answer;
}

std::optional<FileManagerFolders> WinFolderWindowReader::read(std::optional<uint64_t> only_window) {
  auto entries = shell_window_entries(only_window);
  if (!entries) return std::nullopt;
  // Only file locations count; grouped by window, the tab on show first.
  return group_folder_windows(*entries, only_window, PathStyle::Windows);
}

namespace {

class UiaProbe final : public AddressBarProbe {
 public:
  UiaProbe(std::unique_ptr<ComApartment> com, ComPtr<IUIAutomation> automation, ComPtr<IUIAutomationElement> window,
           ComPtr<IUIAutomationCondition> condition)
      : com_(std::move(com)),
        automation_(std::move(automation)),
        window_(std::move(window)),
        condition_(std::move(condition)) {}

  ~UiaProbe() override {
    // The objects go before the apartment does.
    condition_.reset();
    window_.reset();
    automation_.reset();
    com_.reset();
  }

  std::optional<std::string> attempt() override {
    ComPtr<IUIAutomationElement> field;
    if (FAILED(window_->FindFirst(uia::TreeScope_Descendants, condition_.get(), field.put())) || !field) return std::nullopt;
    ComPtr<IUIAutomationValuePattern> pattern;
    if (FAILED(field->GetCurrentPatternAs(kValuePattern, uia::kIUIAutomationValuePattern, pattern.put_void())) ||
        !pattern) {
      return std::nullopt;
    }
    BSTR value = nullptr;
    if (FAILED(pattern->get_CurrentValue(&value))) return std::nullopt;
    std::string text = bstr_text(value);
    SysFreeString(value);
    if (text.empty()) return std::nullopt;
    return text;
  }

 private:
  std::unique_ptr<ComApartment> com_;
  ComPtr<IUIAutomation> automation_;
  ComPtr<IUIAutomationElement> window_;
  ComPtr<IUIAutomationCondition> condition_;
};

}  // namespace

std::unique_ptr<AddressBarProbe> WinAddressBarReader::open(uint64_t window, bool firefox) {
  auto com = std::make_unique<ComApartment>(COINIT_MULTITHREADED);
  ComPtr<IUIAutomation> automation;
  if (FAILED(CoCreateInstance(uia::kCUIAutomation, nullptr, CLSCTX_INPROC_SERVER, uia::kIUIAutomation,
                              automation.put_void())) ||
      !automation) {
    return nullptr;
  }
  ComPtr<IUIAutomationElement> element;
  if (FAILED(automation->ElementFromHandle(window_of(window), element.put())) || !element) return nullptr;
  ComPtr<IUIAutomationCondition> condition;
  if (firefox) {
    Variant id;
    (*id).vt = VT_BSTR;
    (*id).bstrVal = SysAllocString(L"urlbar-input");
    if (FAILED(automation->CreatePropertyCondition(kAutomationIdProperty, *id, condition.put())) || !condition) {
      return nullptr;
    }
  } else {
    ComPtr<IUIAutomationCondition> edit;
    ComPtr<IUIAutomationCondition> named;
    {
      Variant type;
      (*type).vt = VT_I4;
      (*type).lVal = kEditControlType;
      if (FAILED(automation->CreatePropertyCondition(kControlTypeProperty, *type, edit.put())) || !edit) return nullptr;
    }
    {
      Variant name;
      (*name).vt = VT_BSTR;
      (*name).bstrVal = SysAllocString(L"Address and search bar");
      if (FAILED(automation->CreatePropertyCondition(kNameProperty, *name, named.put())) || !named) return nullptr;
    }
    if (FAILED(automation->CreateAndCondition(edit.get(), named.get(), condition.put())) || !condition) return nullptr;
  }
  return std::make_unique<UiaProbe>(std::move(com), std::move(automation), std::move(element), std::move(condition));
}

}  // namespace velkin::win32
