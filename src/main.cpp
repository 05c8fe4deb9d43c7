#include "config/embedded_assets.hpp"
#include "lib/run.hpp"

#ifdef QF_TEST_HOOKS
#include <string_view>
#endif

// The program takes nothing from its command line; test builds alone accept the options that
// let the end-to-end tests and the benchmark drive them.
int main([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
  qf::lib::StartOptions options;
#ifdef QF_TEST_HOOKS
  const auto entered = qf::platform::StartupMarks::Clock::now();
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--automation") options.automation = true;
    if (arg == "--report-first-script") options.report_first_script = true;
  }
  if (options.report_first_script) {
    options.marks = std::make_shared<qf::platform::StartupMarks>();
    options.marks->mark("main entered", entered);
  }
#endif
  qf::lib::run(qf::config::embedded_page(), options);
}
