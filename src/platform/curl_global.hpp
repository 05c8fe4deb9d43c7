#pragma once
#include <expected>
#include <string>

// libcurl's process-wide set-up, done once before the first handle of any HTTPS user (updater, web
// service client); the error is libcurl's description.
namespace qf::platform {

std::expected<void, std::string> curl_global();

}  // namespace qf::platform
