#pragma once
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "platform/update_manifest.hpp"

// The updater: reads the update manifest, offers only a strictly newer version, downloads its package
// into a file created exclusively beside the program, verifies the minisign signature over the exact
// bytes on disk (key id, signature, and a trusted comment naming the offered version and this platform)
// and only then makes the file executable and renames it over the program path recorded at start.
// Every failure removes the temporary file and leaves the program file as it was. No privilege
// escalation, no scripts: a program file the user cannot replace is reported and left alone.
// One operation at a time; every call blocks (run it on a worker thread).
namespace qf::platform {

struct UpdaterSettings {
  std::string manifest_url;        // https only
  std::string public_key;          // the base64 text of a minisign public key file; empty: nothing installs
  std::string platform;            // the manifest's platform key and the trusted comment's "platform:"
  std::string current_version;
  std::string user_agent;          // what the requests say about the program (version, system, CPU)
  std::string ca_file;             // test builds only
  std::chrono::milliseconds connect_timeout{15000};
  // A manifest is small: its request as a whole ends within this, however the server paces it.
  std::chrono::milliseconds manifest_timeout{20000};
  // A package may be large and the line slow, so its download has no overall bound; instead it must
  // average at least this many bytes a second over each stall window (a modem's pace passes, a
  // trickle of a few bytes a second ends "timed out" and its file is removed).
  std::chrono::seconds stall_timeout{30};
  std::uint64_t package_min_bytes_per_second = 1024;
  std::uint64_t max_package_bytes = 1ull << 30;
};

struct AvailableUpdate {
  std::uint64_t id = 0;  // names the offer in download and install
  UpdateOffer offer;
};

// What a download reports, on the thread that runs it.
struct DownloadEvents {
  std::function<void(std::optional<std::uint64_t> content_length)> started;
  std::function<void(std::size_t chunk_length)> progress;
  std::function<void()> finished;
};

class Updater {
 public:
  Updater(UpdaterSettings settings, std::filesystem::path program_path);
  ~Updater();
  Updater(const Updater&) = delete;
  Updater& operator=(const Updater&) = delete;

  const UpdaterSettings& settings() const noexcept { return settings_; }

  // None when the manifest offers nothing newer than the running version.
  std::expected<std::optional<AvailableUpdate>, std::string> check();
  // Downloads and verifies the offer's package; the verified file waits beside the program for install.
  std::expected<void, std::string> download(std::uint64_t id, const DownloadEvents& events);
  // Puts the verified package of `id` in place of the program file.
  std::expected<void, std::string> install(std::uint64_t id);
  std::expected<void, std::string> download_and_install(std::uint64_t id, const DownloadEvents& events);

  // The program is ending: removes the file of a download still running or of a verified package not
  // installed. Thread-safe; a download still running then fails.
  void discard_temporary_files();

  struct Staged;  // a verified package waiting beside the program

 private:
  std::expected<void, std::string> download_locked(std::uint64_t id, const DownloadEvents& events);
  std::expected<void, std::string> install_locked(std::uint64_t id);
  void drop_staged();

  UpdaterSettings settings_;
  std::filesystem::path program_path_;
  std::mutex busy_;  // held for the whole of one operation
  std::optional<AvailableUpdate> offered_;
  std::unique_ptr<Staged> staged_;
  std::uint64_t next_id_ = 1;
  std::mutex files_;                // guards the two paths below
  std::filesystem::path in_flight_; // the file a running download writes
  std::filesystem::path waiting_;   // the verified package not yet installed
};

}  // namespace qf::platform
