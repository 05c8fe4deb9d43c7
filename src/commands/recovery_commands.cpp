#include "commands/file_commands.hpp"

namespace qf::commands {

CommandResult write_recovery(const std::string& contents, const std::optional<std::string>& path,
                             const std::optional<std::string>& name, std::optional<std::uint64_t> base_modified_ms,
                             std::uint64_t saved_at_ms, const recovery::RecoveryStore& store,
                             std::optional<std::uint64_t> base_size, const std::optional<std::string>& base_sha256) {
  recovery::Recovery record{contents, path, name, base_modified_ms, saved_at_ms, base_size, base_sha256};
  if (auto written = recovery::write(store, record); !written) return std::unexpected(written.error().text());
  return CommandValue(nullptr);
}

CommandResult read_recovery(const recovery::RecoveryStore& store) {
  if (auto record = recovery::read(store)) return recovery::to_json(*record);
  return CommandValue(nullptr);
}

CommandResult clear_recovery(const recovery::RecoveryStore& store) {
  if (auto cleared = recovery::clear(store); !cleared) return std::unexpected(cleared.error().text());
  return CommandValue(nullptr);
}

}  // namespace qf::commands
