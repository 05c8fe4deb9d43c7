#pragma once
#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string_view>

#include "files/io_error.hpp"

namespace qf::files {

// Private data (recovery copy, sync links, copies) is created readable by the user alone.
// `AlwaysPrivate` also ends 0600 over an existing target, whatever its mode or what stood there.
enum class Privacy { Normal, Private, AlwaysPrivate };

// The system calls write_atomic makes once its temporary file is open. Tests hand in failing
// ones to show what a full disk or a failing flush does; everything else uses the real calls.
struct WriteOps {
  ssize_t (*write)(int fd, const void* data, std::size_t size);
  int (*fsync)(int fd);
  int (*close)(int fd);
  int (*rename)(const char* from, const char* to);
};
extern const WriteOps system_write_ops;

// The only way any file is written: a temporary sibling created exclusively (0600 until its
// content is complete, so a crash leaves no readable half-written copy), every byte written,
// flushed, closed, renamed over the target, then the folder flushed. The target is replaced
// whole or left untouched; no temporary file is left behind on failure.
// An existing target's permission bits are kept; a new file gets 0666 less the umask, or 0600
// for private data.
// A normal file (a script, an export) named through a symbolic link is written at the link's final
// target (files::link_target): the temporary file beside the target, renamed over it, the link left
// as it is; a dangling link's target is created when its folder exists. Private data replaces whatever
// stood at its name, a link included.
std::expected<void, IoError> write_atomic(const std::filesystem::path& path, std::string_view bytes,
                                          Privacy privacy = Privacy::Normal);
// `written_ms`, when given, receives the modification time of the written content, read from the
// file itself before the rename (0 when it cannot be read), so that a change another program
// makes right after the save is not mistaken for ours.
std::expected<void, IoError> write_atomic(const std::filesystem::path& path, std::string_view bytes,
                                          Privacy privacy, const WriteOps& ops,
                                          std::uint64_t* written_ms = nullptr);

// The same file, the same temporary sibling and the same end state, in the order that puts the content
// under its name soonest: written, renamed over the target, and only then flushed (the file, then the
// folder). For the program's own copies of what a crash of the program would lose: a process that dies
// loses nothing the kernel holds, so the copy is safe from the rename on, and the flush that follows only
// guards against the machine losing power. Scripts and exports are never written this way.
std::expected<void, IoError> write_then_flush(const std::filesystem::path& path, std::string_view bytes,
                                              Privacy privacy, const WriteOps& ops = system_write_ops);
// The same with the bytes handed over a piece at a time: `produce` calls `put` with each piece in order (a
// long text is written as it is made, never held whole); what either answers as a failure fails the write.
using PutBytes = std::function<std::expected<void, IoError>(std::string_view)>;
using ProduceBytes = std::function<std::expected<void, IoError>(const PutBytes& put)>;
std::expected<void, IoError> write_then_flush(const std::filesystem::path& path, const ProduceBytes& produce,
                                              Privacy privacy, const WriteOps& ops = system_write_ops);

// `size` bytes of an open file, read from its start with positional reads: a large body kept on disk
// instead of in memory.
struct FileBytes {
  int fd = -1;
  std::uint64_t size = 0;
};
// The same, with the bytes taken from the file.
std::expected<void, IoError> write_atomic(const std::filesystem::path& path, FileBytes bytes,
                                          Privacy privacy = Privacy::Normal);

// Writes `bytes` into a new file in `folder` under the first free name of `name_at(1)` …
// `name_at(count)`, never over an existing file: the text is written into a temporary sibling,
// flushed, and only then published under its name by an exclusive link, so that a crash at any
// moment leaves the whole file or none. The new file is 0600 for private data, else 0666 less
// the umask. All names taken: `exhausted`. `written_ms` as for write_atomic.
std::expected<std::filesystem::path, IoError> publish_new(const std::filesystem::path& folder,
                                                          const std::function<std::string(int)>& name_at, int count,
                                                          std::string_view bytes, Privacy privacy,
                                                          const IoError& exhausted,
                                                          std::uint64_t* written_ms = nullptr);

// The process's file-creation mask, read without changing it (022 when it cannot be read).
mode_t current_umask();

// The temporary sibling: folder / ("." + name + "." + pid + "." + nanos + ".tmp"), the name
// shortened when the whole would exceed the file-name length limit.
std::filesystem::path temp_path_for(const std::filesystem::path& target, long pid, std::uint64_t nanos);

inline constexpr std::size_t file_name_limit = 255;

}  // namespace qf::files
