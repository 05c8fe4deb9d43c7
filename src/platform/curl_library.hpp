#pragma once
#include <curl/curl.h>

#include <expected>
#include <string>

// libcurl, loaded at the first HTTPS request instead of with the program. Linked in, it and the libraries
// it needs (TLS, LDAP, SSH, RTMP...) are loaded and set up before main runs, about 10 ms of every start,
// while most starts send nothing over HTTPS until long after the window is up (the update check, the
// web service). The header gives the types and constants; the functions come from the loaded library.
namespace qf::platform {

struct CurlLibrary {
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_getinfo) easy_getinfo;
  decltype(&::curl_easy_perform) easy_perform;
  decltype(&::curl_easy_strerror) easy_strerror;
  decltype(&::curl_multi_init) multi_init;
  decltype(&::curl_multi_cleanup) multi_cleanup;
  decltype(&::curl_multi_add_handle) multi_add_handle;
  decltype(&::curl_multi_remove_handle) multi_remove_handle;
  decltype(&::curl_multi_perform) multi_perform;
  decltype(&::curl_multi_poll) multi_poll;
  decltype(&::curl_multi_wakeup) multi_wakeup;
  decltype(&::curl_multi_info_read) multi_info_read;
  decltype(&::curl_slist_append) slist_append;
  decltype(&::curl_slist_free_all) slist_free_all;
};

// Loads libcurl and runs its process-wide set-up, once, before the first handle of any HTTPS user
// (updater, web service client); later calls return the same functions. The error says why the library
// could not be loaded or set up. The library stays loaded until the process ends.
std::expected<const CurlLibrary*, std::string> curl_library();

}  // namespace qf::platform
