/*
 * Holds the program's single definition of the version text, taken from the build settings.
 */
#include "config/app_identity.hpp"

namespace qf::config {

const std::string_view version = build::version;

}  // namespace qf::config
