/*
 * Builds the three sorts of IoError and renders them. A system error keeps its errno and derives
 * its kind through kind_from_errno. A program error keeps its own kind and text. A not-a-script
 * error is InvalidData with a NotAScript reason and a fixed text. text() asks the system for an
 * errno's message, else it answers the stored text. kind_name gives the names that the warning
 * line in describe shows.
 */
#include "files/io_error.hpp"

#include <cerrno>
#include <cstring>
#include <system_error>

namespace qf::files {

// No text is stored: text() builds it from the errno each time.
IoError IoError::system(int errnum) { return IoError(kind_from_errno(errnum), errnum, std::nullopt, {}); }

IoError IoError::program(ErrorKind kind, std::string text) {
  return IoError(kind, std::nullopt, std::nullopt, std::move(text));
}

// classify reads the reason; this text appears only in the log and in the fallback sentence.
IoError IoError::not_a_script(NotAScript why) {
  return IoError(ErrorKind::InvalidData, std::nullopt, why,
                 why == NotAScript::TooLarge ? "too large to be a script" : "not UTF-8 text");
}

std::string IoError::text() const {
  // When an errno is present, any stored text is ignored.
  if (!os_) return text_;
  // std::system_category().message is the thread-safe form of strerror.
  return std::system_category().message(*os_) + " (os error " + std::to_string(*os_) + ")";
}

// Some errnos share a kind (EACCES and EPERM, ENOSYS and EOPNOTSUPP). Any errno not listed becomes
// Uncategorized. InvalidData, WriteZero and Other never come from here; only program errors carry
// them.
ErrorKind kind_from_errno(int errnum) noexcept {
  switch (errnum) {
    case ENOENT: return ErrorKind::NotFound;
    case EACCES:
    case EPERM: return ErrorKind::PermissionDenied;
    case EEXIST: return ErrorKind::AlreadyExists;
    case EAGAIN: return ErrorKind::WouldBlock;
    case ENOTDIR: return ErrorKind::NotADirectory;
    case EISDIR: return ErrorKind::IsADirectory;
    case ENOTEMPTY: return ErrorKind::DirectoryNotEmpty;
    case EROFS: return ErrorKind::ReadOnlyFilesystem;
    case ELOOP: return ErrorKind::FilesystemLoop;
    case ESTALE: return ErrorKind::StaleNetworkFileHandle;
    case EINVAL: return ErrorKind::InvalidInput;
    case ETIMEDOUT: return ErrorKind::TimedOut;
    case ENOSPC: return ErrorKind::StorageFull;
    case ESPIPE: return ErrorKind::NotSeekable;
    case EDQUOT: return ErrorKind::FilesystemQuotaExceeded;
    case EFBIG: return ErrorKind::FileTooLarge;
    case EBUSY: return ErrorKind::ResourceBusy;
    case ETXTBSY: return ErrorKind::ExecutableFileBusy;
    case EDEADLK: return ErrorKind::Deadlock;
    case EXDEV: return ErrorKind::CrossesDevices;
    case EMLINK: return ErrorKind::TooManyLinks;
    case ENAMETOOLONG: return ErrorKind::InvalidFilename;
    case E2BIG: return ErrorKind::ArgumentListTooLong;
    case EINTR: return ErrorKind::Interrupted;
    case ENOSYS:
    case EOPNOTSUPP: return ErrorKind::Unsupported;
    case ENOMEM: return ErrorKind::OutOfMemory;
    case EPIPE: return ErrorKind::BrokenPipe;
    default: return ErrorKind::Uncategorized;
  }
}

// Each name is spelled exactly as its enumerator, so log lines can be matched against the enum.
std::string_view kind_name(ErrorKind kind) noexcept {
  switch (kind) {
    case ErrorKind::NotFound: return "NotFound";
    case ErrorKind::PermissionDenied: return "PermissionDenied";
    case ErrorKind::AlreadyExists: return "AlreadyExists";
    case ErrorKind::WouldBlock: return "WouldBlock";
    case ErrorKind::NotADirectory: return "NotADirectory";
    case ErrorKind::IsADirectory: return "IsADirectory";
    case ErrorKind::DirectoryNotEmpty: return "DirectoryNotEmpty";
    case ErrorKind::ReadOnlyFilesystem: return "ReadOnlyFilesystem";
    case ErrorKind::FilesystemLoop: return "FilesystemLoop";
    case ErrorKind::StaleNetworkFileHandle: return "StaleNetworkFileHandle";
    case ErrorKind::InvalidInput: return "InvalidInput";
    case ErrorKind::InvalidData: return "InvalidData";
    case ErrorKind::TimedOut: return "TimedOut";
    case ErrorKind::WriteZero: return "WriteZero";
    case ErrorKind::StorageFull: return "StorageFull";
    case ErrorKind::NotSeekable: return "NotSeekable";
    case ErrorKind::FilesystemQuotaExceeded: return "FilesystemQuotaExceeded";
    case ErrorKind::FileTooLarge: return "FileTooLarge";
    case ErrorKind::ResourceBusy: return "ResourceBusy";
    case ErrorKind::ExecutableFileBusy: return "ExecutableFileBusy";
    case ErrorKind::Deadlock: return "Deadlock";
    case ErrorKind::CrossesDevices: return "CrossesDevices";
    case ErrorKind::TooManyLinks: return "TooManyLinks";
    case ErrorKind::InvalidFilename: return "InvalidFilename";
    case ErrorKind::ArgumentListTooLong: return "ArgumentListTooLong";
    case ErrorKind::Interrupted: return "Interrupted";
    case ErrorKind::Unsupported: return "Unsupported";
    case ErrorKind::OutOfMemory: return "OutOfMemory";
    case ErrorKind::BrokenPipe: return "BrokenPipe";
    case ErrorKind::Other: return "Other";
    case ErrorKind::Uncategorized: return "Uncategorized";
  }
  // Reached only for a value outside the enum.
  return "Other";
}

}  // namespace qf::files
