#pragma once
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

#include "files/disk_stamp.hpp"
#include "files/io_error.hpp"
#include "files/unique_fd.hpp"


namespace qf::files {

// A script of exactly this many bytes opens; one byte more is refused.
inline constexpr std::uint64_t script_size_limit = 16'777'216;

// The only way a script file is read: regular files only (a folder gives "Is a directory",
// FIFOs and devices are refused without being opened), at most the size limit, a leading
// UTF-8 byte-order mark dropped once, UTF-8 required. The text is otherwise returned as it
// is: line ends and blanks untouched.
// When asked, also answers the file's stamp: its time and size as it was opened, before the read (a
// change made by another program during the read then still shows as a change later), and the digest
// of the bytes read (byte-order mark included: the bytes on disk).
std::expected<std::string, IoError> read_script(const std::filesystem::path& path, DiskStamp* stamp = nullptr);

// The bytes of a regular file of at most `limit` bytes (more is refused as too large), read
// through the opened descriptor. Folders, FIFOs and devices are refused as read_script does.
std::expected<std::string, IoError> read_bounded(const std::filesystem::path& path, std::uint64_t limit,
                                                 DiskStamp* stamp = nullptr);

// A regular file of at most `limit` bytes, opened for reading: checked before opening (a folder, a FIFO or a
// device is refused without being opened) and again through the descriptor.
std::expected<UniqueFd, IoError> open_regular(const std::filesystem::path& path, std::uint64_t limit);

// The whole of an opened regular file of at most `limit` bytes, read from its start whatever the
// descriptor's position (a file that grew past the limit meanwhile is refused). `read_bounded` is
// `open_regular` then this; a caller that keeps a descriptor reads the very file it opened.
std::expected<std::string, IoError> read_opened(const UniqueFd& fd, std::uint64_t limit, DiskStamp* stamp = nullptr);

// A data file of ours as UTF-8 text (same rules and limit as a script, no byte-order mark handling).
std::expected<std::string, IoError> read_text(const std::filesystem::path& path);

}  // namespace qf::files
