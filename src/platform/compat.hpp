#pragma once
// Version quirks of WebKitGTK 4.1 kept in one place.
#include <webkit2/webkit2.h>

#include <filesystem>

#include "platform/app_scheme.hpp"
#include "platform/gobject_ptr.hpp"

namespace qf::platform::compat {

// Finishes a scheme request with `response`. WebKit drops the response's content type when a
// header map is set without a Content-Type entry (workers and WebAssembly streaming then fail),
// so the type goes both ways.
void finish_scheme_request(WebKitURISchemeRequest* request, SchemeResponse response);

// A web context whose local storage and other website data persist in `data_dir`.
GObjectPtr<WebKitWebContext> persistent_context(const std::filesystem::path& data_dir,
                                                const std::filesystem::path& cache_dir);

}  // namespace qf::platform::compat
