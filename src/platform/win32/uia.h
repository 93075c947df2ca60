#pragma once

// The few UI Automation client interfaces the address reader calls. Debian's MinGW
// headers declare only the provider side, so the client interfaces are declared here
// in their published slot order; slots the reader never calls keep their place with a
// placeholder.

#include <objbase.h>
#include <oaidl.h>

namespace velkin::win32::uia {

using PropertyId = int;
using PatternId = int;
enum TreeScope { TreeScope_Descendants = 4 };

// {352ffba8-0973-437c-a61f-f64cafd81df9}
struct IUIAutomationCondition : IUnknown {};

// {a94cd8b1-0844-4cd6-9d2d-640537ab39e9}
struct IUIAutomationValuePattern : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetValue(BSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentValue(BSTR* value) = 0;
};

// {d22108aa-8ac5-49a5-837b-37bbb3d7591e}
struct IUIAutomationElement : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetFocus() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRuntimeId(void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindFirst(TreeScope scope, IUIAutomationCondition* condition,
                                              IUIAutomationElement** found) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindAll(void*, void*, void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindFirstBuildCache(void*, void*, void*, void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindAllBuildCache(void*, void*, void*, void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE BuildUpdatedCache(void*, void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurrentPropertyValue(void*, void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurrentPropertyValueEx(void*, void*, void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCachedPropertyValue(void*, void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCachedPropertyValueEx(void*, void*, void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurrentPatternAs(PatternId pattern, REFIID riid, void** object) = 0;
};

// {30cbe57d-d9d0-452a-ab13-7ac5ac4825ee}
struct IUIAutomation : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CompareElements(void*, void*, void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE CompareRuntimeIds(void*, void*, void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRootElement(void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE ElementFromHandle(HWND hwnd, IUIAutomationElement** element) = 0;
  virtual HRESULT STDMETHODCALLTYPE ElementFromPoint(POINT, void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFocusedElement(void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRootElementBuildCache(void*, void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE ElementFromHandleBuildCache(void*, void*, void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE ElementFromPointBuildCache(POINT, void*, void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFocusedElementBuildCache(void*, void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateTreeWalker(void*, void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ControlViewWalker(void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ContentViewWalker(void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_RawViewWalker(void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_RawViewCondition(void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ControlViewCondition(void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ContentViewCondition(void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateCacheRequest(void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateTrueCondition(void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateFalseCondition(void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreatePropertyCondition(PropertyId property, VARIANT value,
                                                            IUIAutomationCondition** condition) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreatePropertyConditionEx(PropertyId, VARIANT, int, void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateAndCondition(IUIAutomationCondition* a, IUIAutomationCondition* b,
                                                       IUIAutomationCondition** condition) = 0;
};

inline constexpr CLSID kCUIAutomation = {0xff48dba4, 0x60ef, 0x4201, {0xaa, 0x87, 0x54, 0x10, 0x3e, 0xef, 0x59, 0x4e}};
inline constexpr IID kIUIAutomation = {0x30cbe57d, 0xd9d0, 0x452a, {0xab, 0x13, 0x7a, 0xc5, 0xac, 0x48, 0x25, 0xee}};
inline constexpr IID kIUIAutomationValuePattern = {
    0xa94cd8b1, 0x0844, 0x4cd6, {0x9d, 0x2d, 0x64, 0x05, 0x37, 0xab, 0x39, 0xe9}};

}  // namespace velkin::win32::uia
