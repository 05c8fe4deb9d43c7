#include "config/app_identity.hpp"

namespace qf::config {
std::string_view app_version() noexcept { return version; }
}  // namespace qf::config
