#include "platform/updates.h"

#include <windows.h>
#include <shlobj.h>
#include <winhttp.h>

#include <algorithm>

#include "lib/win32_text.h"

namespace velkin {

bool https_with_host(const std::string& address) {
  // The parser reads "https:///x" as the host x; an address must name its host itself.
  auto sep = address.find("://");
  if (sep == std::string::npos || address.compare(sep + 3, 1, "/") == 0) return false;
  std::wstring wide = utf8_to_wide(address);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwSchemeLength = static_cast<DWORD>(-1);
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts)) return false;
  return parts.nScheme == INTERNET_SCHEME_HTTPS && parts.dwHostNameLength > 0;
}

namespace {

std::string winhttp_error(const char* step, DWORD code) {
  if (code == ERROR_WINHTTP_TIMEOUT) return std::string(step) + ": the request timed out";
  if (code >= 12000 && code < 13000) return std::string(step) + " failed (WinHTTP error " + std::to_string(code) + ")";
  return std::string(step) + ": " + system_error_text(code);
}

struct InternetHandle {
  HINTERNET h = nullptr;
  ~InternetHandle() {
    if (h) WinHttpCloseHandle(h);
  }
};

}  // namespace

// Each wait has the stall limit, the transfer as a whole none.
Result<Fetched> https_get(const std::string& url, const FetchLimits& limits) {
  if (!https_with_host(url)) return AppError::internal("not an HTTPS address: " + url);
  std::wstring wide = utf8_to_wide(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts)) {
    return AppError::internal("not an HTTPS address: " + url);
  }
  std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring object(parts.lpszUrlPath ? parts.lpszUrlPath : L"", parts.dwUrlPathLength);
  if (parts.lpszExtraInfo) object.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (object.empty()) object = L"/";

  InternetHandle session{WinHttpOpen(L"velkin-updater", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                     WINHTTP_NO_PROXY_BYPASS, 0)};
  if (!session.h) return AppError::internal(winhttp_error("the HTTP client did not start", GetLastError()));
  const int wait_ms = static_cast<int>(limits.stall_seconds * 1000);
  (void)WinHttpSetTimeouts(session.h, wait_ms, wait_ms, wait_ms, wait_ms);
  DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
  (void)WinHttpSetOption(session.h, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
  DWORD redirects = 5;
  (void)WinHttpSetOption(session.h, WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &redirects, sizeof redirects);
  InternetHandle connection{WinHttpConnect(session.h, host.c_str(), parts.nPort, 0)};
  if (!connection.h) return AppError::internal(winhttp_error("connecting", GetLastError()));
  InternetHandle request{WinHttpOpenRequest(connection.h, L"GET", object.c_str(), nullptr, WINHTTP_NO_REFERER,
                                            WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE)};
  if (!request.h) return AppError::internal(winhttp_error("the request", GetLastError()));
  auto failed = [&](const char* step) -> AppError {
    DWORD code = GetLastError();
    if (code == ERROR_WINHTTP_TIMEOUT) return stalled(limits);
    return AppError::internal(winhttp_error(step, code));
  };
  if (!WinHttpSendRequest(request.h, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
      !WinHttpReceiveResponse(request.h, nullptr)) {
    return failed("the request");
  }
  Fetched f;
  DWORD status = 0;
  DWORD size = sizeof status;
  if (!WinHttpQueryHeaders(request.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                           &status, &size, WINHTTP_NO_HEADER_INDEX)) {
    return failed("the response");
  }
  f.status = static_cast<long>(status);
  for (;;) {
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(request.h, &available)) return failed("the response");
    if (available == 0) break;
    if (available > limits.max_bytes - f.body.size()) return too_large(limits);
    size_t at = f.body.size();
    f.body.resize(at + available);
    DWORD read = 0;
    if (!WinHttpReadData(request.h, f.body.data() + at, available, &read)) return failed("the response");
    f.body.resize(at + read);
    if (read == 0) break;
  }
  return f;
}

std::string_view update_os_name() { return "windows"; }

std::string_view installer_file_ending() { return ".exe"; }

std::filesystem::path user_cache_folder() {
  std::filesystem::path base;
  PWSTR local = nullptr;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local)) && local) base = local;
  if (local) CoTaskMemFree(local);
  if (base.empty()) base = std::filesystem::temp_directory_path();
  return base;
}

void restrict_folder_to_user(const std::filesystem::path&) {}  // the user's own folder already

Status write_and_start_installer(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  // A new file only: nothing planted at the name is written through.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return AppError::internal("writing the installer: " + system_error_text(GetLastError()));
  size_t off = 0;
  DWORD failure = 0;
  while (off < bytes.size()) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - off, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data() + off, chunk, &written, nullptr) || written == 0) {
      failure = GetLastError();
      break;
    }
    off += written;
  }
  if (!failure && !FlushFileBuffers(file)) failure = GetLastError();
  if (!CloseHandle(file) && !failure) failure = GetLastError();
  if (failure) {
    (void)DeleteFileW(path.c_str());
    return AppError::internal("writing the installer: " + system_error_text(failure));
  }
  std::wstring program = path.wstring();
  std::wstring command = L"\"" + program + L"\" /PASSIVE";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE,
                      DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &si, &pi)) {
    DWORD err = GetLastError();
    (void)DeleteFileW(path.c_str());
    return AppError::internal("starting the installer: " + system_error_text(err));
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return {};
}

}  // namespace velkin
