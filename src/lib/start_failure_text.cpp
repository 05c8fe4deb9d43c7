/*
 * Builds the sentences a failed start shows the writer. Each one names the product, says what went
 * wrong in plain words, and ends by asking the writer to start the product again.
 * folder_not_made_text turns the system's error number into a reason and a remedy through
 * folder_reason. The other three texts are fixed apart from the product, the folder or the
 * technical reason they carry.
 */
#include "lib/start_failure_text.hpp"

#include <cerrno>

namespace qf::lib {
namespace {

// A clause that follows the colon, and a remedy that opens the next sentence and is continued with
// ", then start … again.".
struct Reason {
  std::string why;
  std::string remedy;
};

// The reasons a writer can act on, in plain words; anything else says the system refused.
Reason folder_reason(int code) {
  switch (code) {
    case EROFS:
      return {"the drive it is on is read-only", "Make that drive writable"};
    case EACCES:
    case EPERM:
      return {"you don't have permission to write there", "Make that folder writable for your account"};
    case ENOSPC:
    case EDQUOT:
      return {"the drive is full", "Free up some space on that drive"};
    case ENOTDIR:
    // Both codes mean an existing non-folder sits where a folder of the path is needed, so they
    // share one remedy.
    case EEXIST:
      return {"a file stands where one of its folders should be", "Move or rename that file"};
    default:
      return {"the system refused to make it", "Check that the folder can be written"};
  }
}

// Wraps the path in curly double quotes (U+201C and U+201D) around its native string form.
std::string quoted(const std::filesystem::path& path) { return "\u201c" + path.string() + "\u201d"; }

}  // namespace

std::string folder_not_made_text(std::string_view product, std::string_view what, const std::filesystem::path& where,
                                 int code) {
  // For example, product "P", what "its log folder", where /x and EROFS give "P could not make its
  // log folder “/x”: the drive it is on is read-only. Make that drive writable, then start P
  // again."
  const Reason reason = folder_reason(code);
  return std::string(product) + " could not make " + std::string(what) + " " + quoted(where) + ": " + reason.why +
         ". " + reason.remedy + ", then start " + std::string(product) + " again.";
}

std::string log_file_not_opened_text(std::string_view product, const std::filesystem::path& folder) {
  return std::string(product) + " could not open its log file in " + quoted(folder) +
         ". Check that the folder can be written and the drive has room, then start " + std::string(product) +
         " again.";
}

std::string no_home_folder_text(std::string_view product) {
  return std::string(product) +
         " could not find your home folder, where it keeps its settings and recovery copies. Sign in with an "
         "account that has a home folder, then start " +
         std::string(product) + " again.";
}

std::string other_start_failure_text(std::string_view product, std::string_view reason) {
  // The technical reason goes last, in parentheses, so the writer's sentence stays readable.
  return std::string(product) + " ran into a problem while starting and had to stop. Start " + std::string(product) +
         " again; if it stops again, reinstalling it may help. (" + std::string(reason) + ")";
}

}  // namespace qf::lib
