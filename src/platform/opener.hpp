#pragma once
#include <expected>
#include <filesystem>
#include <string>

// Hands addresses and files to the desktop's default programs through GIO, never through a shell.
// Each failure is one line of text.
namespace qf::platform {

class Opener {
 public:
  virtual ~Opener() = default;
  virtual std::expected<void, std::string> open_url(const std::string& url) = 0;
  virtual std::expected<void, std::string> open_path(const std::filesystem::path& path) = 0;
  // Shows the file selected in the file manager.
  virtual std::expected<void, std::string> reveal_item(const std::filesystem::path& path) = 0;
};

}  // namespace qf::platform
