// What telling a software OpenGL from a hardware one costs the start-up: the program's own choice (the
// environment, the render nodes and their drivers) beside asking EGL for the renderer, as the web process
// would meet it (a surfaceless display, a context made current, the renderer's name). Each figure is the
// median of fresh processes (the first use of a driver is the cost a start pays).
//   qf_bench_painting_choice [runs]
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/painting_mode.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Figures {
  double choice_ms = 0;
  double egl_ms = 0;  // display initialized, context current, renderer read
  char renderer[200] = {};
  char choice[8] = {};
};

Figures measure_once() {
  Figures f;
  auto start = Clock::now();
  const auto value = qf::platform::cpu_painting_value(qf::platform::read_graphics_facts());
  f.choice_ms = ms_since(start);
  std::snprintf(f.choice, sizeof f.choice, "%s", value ? value->c_str() : "-");

  start = Clock::now();
  auto get_platform_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  EGLDisplay display = get_platform_display ? get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                                            : EGL_NO_DISPLAY;
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
    std::snprintf(f.renderer, sizeof f.renderer, "no EGL display");
    f.egl_ms = ms_since(start);
    return f;
  }
  eglBindAPI(EGL_OPENGL_ES_API);
  const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (context != EGL_NO_CONTEXT && eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::snprintf(f.renderer, sizeof f.renderer, "%s", name ? name : "?");
  } else {
    std::snprintf(f.renderer, sizeof f.renderer, "no context");
  }
  f.egl_ms = ms_since(start);
  eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
  eglTerminate(display);
  return f;
}

double median(std::vector<double> values) {
  std::ranges::sort(values);
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  std::vector<double> choice;
  std::vector<double> egl;
  Figures last;
  for (int i = 0; i < runs; i++) {
    int channel[2];
    if (pipe(channel) != 0) return 1;
    const pid_t child = fork();
    if (child == 0) {
      close(channel[0]);
      const Figures f = measure_once();
      const ssize_t written = write(channel[1], &f, sizeof f);
      _exit(written == static_cast<ssize_t>(sizeof f) ? 0 : 1);
    }
    close(channel[1]);
    Figures f;
    const ssize_t got = read(channel[0], &f, sizeof f);
    close(channel[0]);
    waitpid(child, nullptr, 0);
    if (got != static_cast<ssize_t>(sizeof f)) return 1;
    choice.push_back(f.choice_ms);
    egl.push_back(f.egl_ms);
    last = f;
  }
  std::printf("telling the renderer apart, median of %d fresh processes (goal: under 5 ms)\n", runs);
  std::printf("  the program's choice (environment, render nodes, drivers)  %8.3f ms  -> %s\n", median(choice),
              std::strcmp(last.choice, "-") == 0 ? "the engine's default" : "CPU painting");
  std::printf("  EGL: surfaceless display, context, renderer's name          %8.3f ms  -> %s\n", median(egl), last.renderer);
  return 0;
}
