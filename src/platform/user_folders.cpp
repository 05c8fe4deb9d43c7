/*
 * Finds the user's Documents and home folders through GLib; a Documents entry that is unset or is
 * not an absolute path counts as none.
 */
#include "platform/user_folders.hpp"

#include <glib.h>

namespace qf::platform {

std::optional<std::filesystem::path> documents_folder() {
  const gchar* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  if (!documents || documents[0] != '/') return std::nullopt;
  return std::filesystem::path(documents);
}

std::filesystem::path home_folder() { return std::filesystem::path(g_get_home_dir()); }

}  // namespace qf::platform
