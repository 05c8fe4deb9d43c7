#pragma once
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>

// The raw bytes of a request (an export: a PDF may be tens of MiB), kept in an unnamed temporary file
// readable by the user alone instead of in memory: the web view already holds copies of its own, and the
// file is gone as soon as the last copy of this handle is.
namespace qf::platform {

class SpooledBody {
 public:
  SpooledBody() = default;  // no bytes, no file

  // An empty body with its file, in the system's temporary folder.
  static std::expected<SpooledBody, std::string> create();
  // A body holding these bytes.
  static std::expected<SpooledBody, std::string> of(std::string_view bytes);

  // Appends bytes at the end (one writer at a time).
  std::expected<void, std::string> append(std::span<const std::uint8_t> bytes);

  std::uint64_t size() const noexcept { return size_; }
  // The file to read the bytes from, from its start (positional reads); -1 when there are no bytes.
  int fd() const noexcept { return file_ ? *file_ : -1; }

 private:
  std::shared_ptr<const int> file_;
  std::uint64_t size_ = 0;
};

}  // namespace qf::platform
