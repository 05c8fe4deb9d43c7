#pragma once
#include <memory>

#include "platform/opener.hpp"

// The opener on GIO: addresses and files go to the desktop's default handlers
// (g_app_info_launch_default_for_uri), never through a shell. Revealing a file asks the file manager
// over D-Bus (org.freedesktop.FileManager1.ShowItems) and falls back to opening its folder.
namespace qf::platform {

class GioOpener final : public Opener {
 public:
  std::expected<void, std::string> open_url(const std::string& url) override;
  std::expected<void, std::string> open_path(const std::filesystem::path& path) override;
  std::expected<void, std::string> reveal_item(const std::filesystem::path& path) override;
};

std::unique_ptr<Opener> make_opener();

}  // namespace qf::platform
