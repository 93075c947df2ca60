#include "platform/win32/autostart.h"

#include <windows.h>

#include <cstring>
#include <cwchar>
#include <vector>

#include "lib/win32_text.h"

namespace velkin::win32 {

namespace {

AppError registry_error(LSTATUS code) { return AppError::internal(system_error_text(static_cast<uint32_t>(code))); }

class Key {
 public:
  Key() = default;
  ~Key() {
    if (h_) RegCloseKey(h_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  HKEY* put() { return &h_; }
  HKEY get() const { return h_; }

 private:
  HKEY h_ = nullptr;
};

std::wstring running_executable() {
  std::wstring buffer(32768, L'\0');
  DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  buffer.resize(n < buffer.size() ? n : 0);
  return buffer;
}

// The text of a Run value as read, up to its first NUL.
std::wstring value_text(const std::vector<uint8_t>& data, DWORD size) {
  std::wstring text(size / sizeof(wchar_t), L'\0');
  std::memcpy(text.data(), data.data(), text.size() * sizeof(wchar_t));
  text.resize(std::wcslen(text.c_str()));
  return text;
}

LSTATUS write_text(HKEY key, const std::wstring& name, const std::wstring& value) {
  return RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

}  // namespace

RunKeyAutostart::RunKeyAutostart(std::string value_name, std::wstring program)
    : name_(utf8_to_wide(value_name)), program_(program.empty() ? running_executable() : std::move(program)) {}

std::wstring RunKeyAutostart::command() const { return L"\"" + program_ + L"\""; }

Result<bool> RunKeyAutostart::is_enabled() {
  Key run;
  if (LSTATUS rc = RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE, run.put()); rc != ERROR_SUCCESS) {
    // A fresh profile can lack the key: nothing is registered there.
    if (rc == ERROR_FILE_NOT_FOUND) return false;
    return registry_error(rc);
  }
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExW(run.get(), name_.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ) return false;
  std::vector<uint8_t> text(size + sizeof(wchar_t));
  if (RegQueryValueExW(run.get(), name_.c_str(), nullptr, &type, text.data(), &size) != ERROR_SUCCESS) return false;
  // A value that starts an older install, or a path with blanks left unquoted, is still
  // a registration, but not one that starts this program: it is written again as
  // switching on would write it. The answer stands if that fails.
  if (type != REG_SZ || value_text(text, size) != command()) {
    Key writable;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, writable.put()) == ERROR_SUCCESS) {
      (void)write_text(writable.get(), name_, command());
    }
  }

  Key approved;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kStartupApprovedKey, 0, KEY_QUERY_VALUE, approved.put()) != ERROR_SUCCESS) {
    return true;
  }
  size = 0;
  if (RegQueryValueExW(approved.get(), name_.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return true;
  std::vector<uint8_t> bytes(size);
  if (size > 0 && RegQueryValueExW(approved.get(), name_.c_str(), nullptr, &type, bytes.data(), &size) != ERROR_SUCCESS) {
    return true;
  }
  bytes.resize(size);
  if (bytes.size() < 8) return true;
  for (size_t i = bytes.size() - 8; i < bytes.size(); ++i) {
    if (bytes[i] != 0) return false;  // switched off by the user
  }
  return true;
}

Status RunKeyAutostart::set_enabled(bool enabled) {
  if (!enabled) {
    Key run;
    if (LSTATUS rc = RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, run.put()); rc != ERROR_SUCCESS) {
      return registry_error(rc);
    }
    if (LSTATUS rc = RegDeleteValueW(run.get(), name_.c_str()); rc != ERROR_SUCCESS) return registry_error(rc);
    return {};  // the StartupApproved value stays as it is
  }
  Key run;
  // A new profile may not have the key yet.
  if (LSTATUS rc = RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, run.put(), nullptr);
      rc != ERROR_SUCCESS) {
    return registry_error(rc);
  }
  if (LSTATUS rc = write_text(run.get(), name_, command()); rc != ERROR_SUCCESS) return registry_error(rc);
  Key approved;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kStartupApprovedKey, 0, KEY_SET_VALUE, approved.put()) != ERROR_SUCCESS) {
    return {};  // no such key: nothing to approve
  }
  const BYTE on[12] = {0x02};
  if (LSTATUS rc = RegSetValueExW(approved.get(), name_.c_str(), 0, REG_BINARY, on, sizeof on); rc != ERROR_SUCCESS) {
    return registry_error(rc);
  }
  return {};
}

}  // namespace velkin::win32
