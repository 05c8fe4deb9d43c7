#pragma once
#include <memory>

#include "config/embedded_assets.hpp"
#include "platform/startup_marks.hpp"

namespace qf::lib {

// What a test build may be asked on its command line; release builds read no argument.
struct StartOptions {
  bool automation = false;           // "--automation": driven by WebKitWebDriver
  bool report_first_script = false;  // "--report-first-script": prints when the page's first script ran
  // With "--report-first-script": the moments of the start-up, printed with the first script's.
  std::shared_ptr<platform::StartupMarks> marks;
};

// Starts the program and never returns: builds the application context on its own thread,
// builds the application (toolkit, log, app scheme), runs the set-up step when the main loop is
// ready and exits with the loop's status. Fatal start-up failures go to standard error only and
// end the process with status 101.
[[noreturn]] void run(config::EmbeddedAssetSet page, const StartOptions& options = {});

}  // namespace qf::lib
