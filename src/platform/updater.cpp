/*
 * Fetches the update manifest, downloads the offered package into a temporary file beside the
 * program, verifies its signature over the bytes on disk and renames the file over the program.
 * Each public operation takes busy_ with try_to_lock, so a second call made while one is running
 * fails at once with busy_text() instead of waiting. State passes from check() to download to
 * install through offered_ (the offer and its id) and staged_ (the verified file, under the same
 * id), so the calls must come in that order, and an id from an earlier check is refused. files_
 * guards the two temporary paths apart from busy_, so discard_temporary_files() can remove them
 * from another thread while an operation still holds busy_.
 */
#include "platform/updater.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "log/log.hpp"
#include "platform/https_get.hpp"
#include "platform/minisign.hpp"

namespace qf::platform {
namespace {

// This is passed as max_bytes for the manifest request: 1 << 20 is 1,048,576 bytes.
constexpr std::size_t max_manifest_bytes = 1 << 20;
constexpr std::string_view log_target = log::updater_target;

std::string busy_text() { return "An update is already being checked or installed."; }

std::string unknown_update() { return "That update is no longer offered; check for updates again."; }

// Why the program file cannot be replaced, in words for the writer.
std::string cannot_replace(const std::filesystem::path& program, int error) {
  // Permission and read-only errors get advice about how the program was installed; any other
  // errno gets only its system text.
  std::string why = std::strerror(error);
  if (error == EACCES || error == EPERM || error == EROFS)
    return "QuillFrame Writer cannot replace its program file " + program.string() + " (" + why +
           "): it is installed for all users or on a read-only disk. Update it the way it was installed, "
           "or ask whoever manages this computer.";
  return "QuillFrame Writer cannot write beside its program file " + program.string() + ": " + why + ".";
}

}  // namespace

// A file created exclusively in the program's folder; removed unless it was renamed into place.
struct Updater::Staged {
  // The destructor closes the descriptor and unlinks the path. install_locked clears path after a
  // successful rename, so the renamed program file stays. Dropping staged_, or leaving a scope
  // that owns a Staged, therefore removes the temporary file on every failure path.
  std::uint64_t id = 0;
  std::filesystem::path path;
  int fd = -1;
  ~Staged() {
    if (fd >= 0) ::close(fd);
    if (!path.empty()) ::unlink(path.c_str());
  }
};

Updater::Updater(UpdaterSettings settings, std::filesystem::path program_path)
    : settings_(std::move(settings)), program_path_(std::move(program_path)) {}

Updater::~Updater() = default;

std::expected<std::optional<AvailableUpdate>, std::string> Updater::check() {
  std::unique_lock lock(busy_, std::try_to_lock);
  if (!lock) return std::unexpected(busy_text());
  // Without a usable key nothing could ever be installed: say so instead of offering anything.
  if (auto key = minisign::public_key_from_file_base64(settings_.public_key); !key)
    return std::unexpected("Updates cannot be verified: " + key.error() + ".");
  // A new check forgets any earlier offer and removes any package that was downloaded but not
  // installed, so ids handed out before no longer work.
  drop_staged();
  offered_.reset();
  std::string text;
  HttpsGetOptions options{.user_agent = settings_.user_agent,
                          .connect_timeout = settings_.connect_timeout,
                          .stall_timeout = settings_.stall_timeout,
                          .max_bytes = max_manifest_bytes,
                          .ca_file = settings_.ca_file,
                          .total_timeout = settings_.manifest_timeout};
  auto status = https_get(settings_.manifest_url, options,
                          {.on_start = {}, .on_data = [&text](const char* data, std::size_t size) {
                             text.append(data, size);
                             return std::expected<void, std::string>{};
                           }});
  if (!status) return std::unexpected(status.error());
  // 204 means nothing is offered and is not an error. Any other status except 200 is an error,
  // whatever body came with it.
  if (*status == 204) return std::optional<AvailableUpdate>();
  if (*status != 200)
    return std::unexpected("The update server answered " + std::to_string(*status) + " for the update manifest.");
  auto offer = parse_update_manifest(text, settings_.platform);
  if (!offer) return std::unexpected(offer.error());
  // An offer equal to or older than the running version yields none, so only a strictly newer
  // version gets an id. A current_version outside the grammar also ends here, with the error
  // naming the offered version.
  auto order = compare_versions(offer->version, settings_.current_version);
  if (!order) return std::unexpected("The update manifest names a version this program cannot read: " + offer->version);
  if (*order <= 0) return std::optional<AvailableUpdate>();
  // next_id_ grows with each offer, so an id from an earlier check never matches a later offer.
  offered_ = AvailableUpdate{next_id_++, std::move(*offer)};
  log::info(log_target, "version " + offered_->offer.version + " is offered");
  return offered_;
}

std::expected<void, std::string> Updater::download(std::uint64_t id, const DownloadEvents& events) {
  std::unique_lock lock(busy_, std::try_to_lock);
  if (!lock) return std::unexpected(busy_text());
  return download_locked(id, events);
}

std::expected<void, std::string> Updater::install(std::uint64_t id) {
  std::unique_lock lock(busy_, std::try_to_lock);
  if (!lock) return std::unexpected(busy_text());
  return install_locked(id);
}

std::expected<void, std::string> Updater::download_and_install(std::uint64_t id, const DownloadEvents& events) {
  std::unique_lock lock(busy_, std::try_to_lock);
  if (!lock) return std::unexpected(busy_text());
  // Both steps run under one hold of busy_, so no other operation can drop or replace the staged
  // file between verifying and installing.
  if (auto downloaded = download_locked(id, events); !downloaded) return downloaded;
  return install_locked(id);
}

std::expected<void, std::string> Updater::download_locked(std::uint64_t id, const DownloadEvents& events) {
  // Any package already waiting is removed before anything else is checked, so a failed download
  // leaves no earlier verified file behind.
  drop_staged();
  auto key = minisign::public_key_from_file_base64(settings_.public_key);
  if (!key) return std::unexpected("Updates cannot be verified: " + key.error() + ".");
  if (!offered_ || offered_->id != id) return std::unexpected(unknown_update());
  const UpdateOffer& offer = offered_->offer;
  // The key is read again rather than kept from check(), and the signature text is parsed before
  // any network traffic, so a malformed signature refuses the offer without a download.
  auto signature = minisign::signature_from_text(offer.signature);
  if (!signature) return std::unexpected("The update could not be verified: " + signature.error() + ".");
  if (!is_https_url(offer.url))
    return std::unexpected(std::string("The update's download address is not https; the update was refused."));
  if (program_path_.empty()) return std::unexpected(std::string("The program's own file is not known."));

  // Created exclusively, readable by the owner alone, in the folder the rename happens in.
  auto staged = std::make_unique<Staged>();
  staged->id = id;
  // For a program at /opt/app/writer this gives /opt/app/.writer.update-XXXXXX. mkostemp replaces
  // the six X's, creates the file exclusively with owner-only permissions, and O_CLOEXEC keeps the
  // descriptor out of child processes.
  std::string name = (program_path_.parent_path() / ("." + program_path_.filename().string() + ".update-XXXXXX")).string();
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return std::unexpected(cannot_replace(program_path_, errno));
  staged->fd = fd;
  staged->path = name;
  {
    std::lock_guard guard(files_);
    in_flight_ = name;
  }
  // Clears in_flight_ on every return from here on, successful or not. The file itself is removed
  // by Staged unless it is handed to staged_.
  struct Landed {  // the download ended, one way or another
    Updater& self;
    ~Landed() {
      std::lock_guard guard(self.files_);
      self.in_flight_.clear();
    }
  } landed{*this};
  // The program file itself must be ours to replace too (a sticky folder allows the temp file but not
  // the rename over another user's file).
  if (::access(program_path_.c_str(), W_OK) != 0) return std::unexpected(cannot_replace(program_path_, errno));

  // Unlike the manifest request, there is no total_timeout; the download is bounded instead by
  // max_package_bytes and the minimum average rate over each stall window.
  HttpsGetOptions options{.user_agent = settings_.user_agent,
                          .connect_timeout = settings_.connect_timeout,
                          .stall_timeout = settings_.stall_timeout,
                          .min_bytes_per_second = settings_.package_min_bytes_per_second,
                          .max_bytes = settings_.max_package_bytes,
                          .ca_file = settings_.ca_file};
  auto status = https_get(offer.url, options,
                          {.on_start = [&events](std::optional<std::uint64_t> length) {
                             if (events.started) events.started(length);
                           },
                           .on_data = [&](const char* data, std::size_t size) -> std::expected<void, std::string> {
                             // Loops until the whole chunk is written, because write may take
                             // fewer bytes than asked. An interrupted write is retried; any other
                             // error ends the download with the system's message.
                             for (std::size_t done = 0; done < size;) {
                               ssize_t n = ::write(fd, data + done, size - done);
                               if (n < 0 && errno == EINTR) continue;
                               if (n < 0)
                                 return std::unexpected(std::string("The update could not be written to disk: ") +
                                                        std::strerror(errno));
                               done += static_cast<std::size_t>(n);
                             }
                             // progress gets the chunk's length only after all of it is on disk,
                             // so the sum of the calls equals the bytes written.
                             if (events.progress) events.progress(size);
                             return {};
                           }});
  if (!status) return std::unexpected(status.error());
  if (*status != 200)
    return std::unexpected("The update server answered " + std::to_string(*status) + " for the update package.");
  // The bytes are flushed to disk before verification, so the bytes verified are the ones the
  // rename will put in place.
  if (::fsync(fd) != 0)
    return std::unexpected(std::string("The update could not be written to disk: ") + std::strerror(errno));

  // The bytes on disk, exactly as they will become the program, are what the signature must cover.
  auto comment = minisign::verify_fd(*key, *signature, fd);
  if (!comment) {
    log::warn(log_target, "update " + offer.version + " refused: " + comment.error());
    return std::unexpected("The update could not be verified: " + comment.error() + ".");
  }
  // A valid signature is still refused unless its trusted comment names this offer's version and
  // platform, so a correctly signed package for another version or platform cannot take this one's
  // place.
  if (!trusted_comment_names(*comment, offer.version, settings_.platform)) {
    log::warn(log_target, "update " + offer.version + " refused: trusted comment \"" + *comment + "\"");
    return std::unexpected("The update could not be verified: its signature is for another version or platform (" +
                           *comment + ").");
  }
  // finished fires only after verification has succeeded.
  if (events.finished) events.finished();
  {
    std::lock_guard guard(files_);
    // The path moves into waiting_ while Landed clears in_flight_ on return, so
    // discard_temporary_files() can still find it.
    waiting_ = staged->path;
  }
  staged_ = std::move(staged);
  return {};
}

std::expected<void, std::string> Updater::install_locked(std::uint64_t id) {
  // Only the package staged under this same id installs; a new check or download clears staged_
  // first.
  if (!staged_ || staged_->id != id) return std::unexpected(std::string("That update has not been downloaded."));
  // Moved out of staged_ so that any failure below destroys it, which unlinks the file; trying
  // again then needs a fresh download.
  auto staged = std::move(staged_);
  {
    std::lock_guard guard(files_);
    // From here the file belongs to the local staged alone, so it is no longer listed for
    // discard_temporary_files().
    waiting_.clear();
  }
  struct stat current {};
  mode_t mode = 0755;
  // Copies the current file's permission bits without setuid and setgid, so 04755 becomes 0755; if
  // stat fails, the file gets 0755.
  if (::stat(program_path_.c_str(), &current) == 0) mode = current.st_mode & 07777 & ~(S_ISUID | S_ISGID);
  if (::fchmod(staged->fd, mode) != 0) return std::unexpected(cannot_replace(program_path_, errno));
  // The rename happens within one folder, so the program path changes in one step, and the old
  // program stays when it fails.
  if (::rename(staged->path.c_str(), program_path_.c_str()) != 0)
    return std::unexpected(cannot_replace(program_path_, errno));
  staged->path.clear();  // renamed: nothing to remove
  // offered_ still holds this version here, because install only follows a download of the same
  // id.
  log::info(log_target, "version " + offered_->offer.version + " installed at " + program_path_.string());
  offered_.reset();
  return {};
}

void Updater::drop_staged() {
  // Resetting staged_ runs Staged's destructor, which unlinks a file that was never renamed.
  staged_.reset();
  std::lock_guard guard(files_);
  waiting_.clear();
}

void Updater::discard_temporary_files() {
  // Takes only files_, not busy_, so it can run while a download holds busy_. Each path is cleared
  // after it is unlinked, so a second call does nothing.
  std::lock_guard guard(files_);
  for (auto* path : {&in_flight_, &waiting_}) {
    if (!path->empty()) ::unlink(path->c_str());
    path->clear();
  }
}

}  // namespace qf::platform
