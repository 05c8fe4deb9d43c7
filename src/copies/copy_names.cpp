#include "copies/copy_names.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "files/write_atomic.hpp"
#include "text/ascii.hpp"
#include "text/utf8.hpp"

namespace qf::copies {
namespace {

constexpr std::string_view kExtension = ".fountain";

bool refused_character(char32_t c) {
  return c <= 0x1F || c == '/' || c == '\\' || (c >= 0x7F && c <= 0x9F);
}

bool plain(std::string_view name) {
  if (name.empty() || name.front() == '.' || text::trim_white_space(name) != name) return false;
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t length = text::utf8_sequence_length(name.substr(i));
    if (length == 0 || refused_character(text::decode_sequence(name.substr(i, length)))) return false;
    i += length;
  }
  return std::filesystem::path(std::string(name)).filename() == std::string(name);
}

}  // namespace

std::expected<std::string, std::string> copy_stem(std::string_view name) {
  if (!plain(name)) return std::unexpected(std::string(plain_name_message));
  if (name.size() <= kExtension.size() || !text::ends_with_ignoring_ascii_case(name, kExtension))
    return std::unexpected(std::string(fountain_name_message));
  return std::string(name.substr(0, name.size() - kExtension.size()));
}

std::expected<std::filesystem::path, files::IoError> write_new(const std::filesystem::path& folder,
                                                                std::string_view stem, std::string_view text) {
  for (int n = 1; n <= last_copy_number; ++n) {
    const std::string name = std::string(stem) + (n == 1 ? "" : " " + std::to_string(n)) + std::string(kExtension);
    const std::filesystem::path candidate = folder / name;
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return std::unexpected(files::IoError::system(errno));
    }
    ::close(fd);
    if (auto written = files::write_atomic(candidate, text, files::Privacy::Private); !written) {
      ::unlink(candidate.c_str());
      return std::unexpected(std::move(written.error()));
    }
    return candidate;
  }
  return std::unexpected(files::IoError::program(files::ErrorKind::AlreadyExists, "too many copies with that name"));
}

}  // namespace qf::copies
