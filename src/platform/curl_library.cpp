/*
 * Loads libcurl with dlopen on first use, resolves every function the program uses into a
 * CurlLibrary table, and runs libcurl's global set-up. curl_library keeps the result of load in a
 * static behind call_once, so every caller gets a pointer to the same table, or the same error if
 * loading or set-up failed. Symbols are looked up by name, so a library without one of them is
 * reported as too old.
 */
#include "platform/curl_library.hpp"

#include <dlfcn.h>

#include <mutex>

namespace qf::platform {
namespace {

// The name libcurl's run-time library has had on Linux since its 7.16 ABI.
constexpr const char* library_name = "libcurl.so.4";

// Casts the dlsym result to the slot's function type; true when the symbol was found.
template <typename Function>
bool resolve(void* library, const char* name, Function& slot) {
  slot = reinterpret_cast<Function>(::dlsym(library, name));
  return slot != nullptr;
}

std::expected<CurlLibrary, std::string> load() {
  // RTLD_NOW resolves every symbol at load time, so missing dependencies fail here; RTLD_LOCAL
  // keeps libcurl's symbols out of the global namespace.
  void* library = ::dlopen(library_name, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = ::dlerror();
    // dlerror can return null; the library name is used then.
    return std::unexpected(std::string("the HTTPS library could not be loaded: ") + (why ? why : library_name));
  }
  CurlLibrary curl{};
  // && stops at the first missing symbol; the partly filled table is never returned.
  const bool complete =
      resolve(library, "curl_easy_init", curl.easy_init) && resolve(library, "curl_easy_cleanup", curl.easy_cleanup) &&
      resolve(library, "curl_easy_setopt", curl.easy_setopt) &&
      resolve(library, "curl_easy_getinfo", curl.easy_getinfo) &&
      resolve(library, "curl_easy_perform", curl.easy_perform) &&
      resolve(library, "curl_easy_strerror", curl.easy_strerror) &&
      resolve(library, "curl_multi_init", curl.multi_init) &&
      resolve(library, "curl_multi_cleanup", curl.multi_cleanup) &&
      resolve(library, "curl_multi_add_handle", curl.multi_add_handle) &&
      resolve(library, "curl_multi_remove_handle", curl.multi_remove_handle) &&
      resolve(library, "curl_multi_perform", curl.multi_perform) &&
      resolve(library, "curl_multi_poll", curl.multi_poll) &&
      resolve(library, "curl_multi_wakeup", curl.multi_wakeup) &&
      resolve(library, "curl_multi_info_read", curl.multi_info_read) &&
      resolve(library, "curl_slist_append", curl.slist_append) &&
      resolve(library, "curl_slist_free_all", curl.slist_free_all);
  // curl_global_init is needed only here, once, so it is kept out of the table.
  decltype(&::curl_global_init) global_init = nullptr;
  if (!complete || !resolve(library, "curl_global_init", global_init)) {
    return std::unexpected(std::string("the HTTPS library is too old: a function this program uses is missing"));
  }
  if (const CURLcode result = global_init(CURL_GLOBAL_DEFAULT); result != CURLE_OK) {
    return std::unexpected(std::string(curl.easy_strerror(result)));
  }
  return curl;
}

}  // namespace

std::expected<const CurlLibrary*, std::string> curl_library() {
  // Loaded once for the process: every HTTPS user shares the one set-up, as libcurl requires.
  static std::once_flag once;
  // Replaced by load's result before it is ever read, since call_once runs first.
  static std::expected<CurlLibrary, std::string> loaded = std::unexpected(std::string());
  std::call_once(once, [] { loaded = load(); });
  if (!loaded) return std::unexpected(loaded.error());
  // Points into static storage, so the pointer stays valid until the process ends.
  return &*loaded;
}

}  // namespace qf::platform
