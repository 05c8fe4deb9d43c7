#include "fonts/font_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qf::fonts {
namespace {

// Closes the descriptor when the read ends, however it ends.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> read_font_file(const std::filesystem::path& path,
                                                                      std::size_t limit) {
  // O_NONBLOCK: opening a FIFO put in a font's place must not wait for a writer.
  Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
  if (file.fd < 0) return std::unexpected(std::string("the font file cannot be opened: ") + std::strerror(errno));
  struct stat info {};
  if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::unexpected("the font is not a regular file");
  if (static_cast<std::uint64_t>(info.st_size) > limit) return std::unexpected("the font file is too large");
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  std::uint8_t chunk[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(file.fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::string("the font file cannot be read: ") + std::strerror(errno));
    }
    if (n == 0) break;
    // A file that grew since it was measured is still read no further than the limit.
    if (bytes.size() + static_cast<std::size_t>(n) > limit) return std::unexpected("the font file is too large");
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  return bytes;
}

}  // namespace qf::fonts
