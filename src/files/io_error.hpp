#pragma once
#include <optional>
#include <string>
#include <string_view>

// The one error value of every file operation: either a system error (an errno value and the
// kind derived from it) or a program error (a kind and a text of its own, no errno).
namespace qf::files {

enum class ErrorKind {
  NotFound,
  PermissionDenied,
  AlreadyExists,
  WouldBlock,
  NotADirectory,
  IsADirectory,
  DirectoryNotEmpty,
  ReadOnlyFilesystem,
  FilesystemLoop,
  StaleNetworkFileHandle,
  InvalidInput,
  InvalidData,
  TimedOut,
  WriteZero,
  StorageFull,
  NotSeekable,
  FilesystemQuotaExceeded,
  FileTooLarge,
  ResourceBusy,
  ExecutableFileBusy,
  Deadlock,
  CrossesDevices,
  TooManyLinks,
  InvalidFilename,
  ArgumentListTooLong,
  Interrupted,
  Unsupported,
  OutOfMemory,
  BrokenPipe,
  Other,
  Uncategorized,
};

// The payload of an invalid-data error that says why a file cannot be a script.
enum class NotAScript { TooLarge, NotText };

class IoError {
 public:
  // A system error from an errno value.
  static IoError system(int errnum);
  // A program error with its own text.
  static IoError program(ErrorKind kind, std::string text);
  // An invalid-data program error carrying a NotAScript payload.
  static IoError not_a_script(NotAScript why);

  ErrorKind kind() const noexcept { return kind_; }
  // The errno value of a system error; none for a program error.
  std::optional<int> os_error() const noexcept { return os_; }
  std::optional<NotAScript> not_a_script_reason() const noexcept { return reason_; }

  // System error: the system's description + " (os error N)"; program error: its own text.
  std::string text() const;

 private:
  IoError(ErrorKind kind, std::optional<int> os, std::optional<NotAScript> reason, std::string text)
      : kind_(kind), os_(os), reason_(reason), text_(std::move(text)) {}
  ErrorKind kind_;
  std::optional<int> os_;
  std::optional<NotAScript> reason_;
  std::string text_;
};

ErrorKind kind_from_errno(int errnum) noexcept;
// The kind's name in UpperCamelCase, e.g. "NotFound".
std::string_view kind_name(ErrorKind kind) noexcept;

}  // namespace qf::files
