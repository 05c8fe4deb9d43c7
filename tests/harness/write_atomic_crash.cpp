// Writes two different 1 MiB contents to one target in turn through write_atomic, forever,
// until it is killed. After its first completed write it writes one byte to standard output,
// so that the test knows the loop is running.
//   qf_harness_write_atomic TARGET
#include <unistd.h>

#include <cstdio>

#include "crash_contents.hpp"
#include "files/write_atomic.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s TARGET\n", argv[0]);
    return 2;
  }
  const std::string contents[2] = {qf::test::crash_content(0), qf::test::crash_content(1)};
  bool announced = false;
  for (unsigned long n = 1;; ++n) {
    if (auto written = qf::files::write_atomic(argv[1], contents[n % 2]); !written) {
      std::fprintf(stderr, "write failed: %s\n", written.error().text().c_str());
      return 1;
    }
    if (!announced) {
      announced = ::write(STDOUT_FILENO, "r", 1) == 1;
      if (!announced) return 1;
    }
  }
}
