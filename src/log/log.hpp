#pragma once
#include <string_view>

// The one log facility of the process, at the bottom of the native core so that every module may use
// it: every record of level Info and above goes, as one line, to the log file in the application's log
// folder and to standard error.
//   "[" date "][" time "][" target "][" LEVEL "] " message
// Targets are module paths, e.g. "quillframe_writer_lib::files".
namespace qf::log {

enum class Level { Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

// True when records of this level are written (Info and above).
bool enabled(Level level) noexcept;

// Writes one record; safe from any thread; never throws.
void write(Level level, std::string_view target, std::string_view message) noexcept;

inline void error(std::string_view target, std::string_view message) noexcept { write(Level::Error, target, message); }
inline void warn(std::string_view target, std::string_view message) noexcept { write(Level::Warn, target, message); }
inline void info(std::string_view target, std::string_view message) noexcept { write(Level::Info, target, message); }

// Module targets used across the native core.
inline constexpr std::string_view lib_target = "quillframe_writer_lib";
inline constexpr std::string_view files_target = "quillframe_writer_lib::files";
inline constexpr std::string_view commands_target = "quillframe_writer_lib::commands";
inline constexpr std::string_view account_target = "quillframe_writer_lib::account";
inline constexpr std::string_view sync_target = "quillframe_writer_lib::sync";
inline constexpr std::string_view copies_target = "quillframe_writer_lib::copies";
inline constexpr std::string_view updater_target = "quillframe_writer_lib::updater";

}  // namespace qf::log
