#pragma once
// The fake web service (tools/fake-web-service/main.mjs) as a child process of a native test, on a free
// loopback port, with its controls reached through the same HTTPS client the program uses.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "build_settings.hpp"
#include "platform/https_client.hpp"

extern char** environ;

namespace qf::test {

// The controls' answers (the recorded requests with their bodies) may be long: read them whole.
inline constexpr std::size_t control_answer_bytes = std::size_t{1} << 30;

class FakeWebService {
 public:
  FakeWebService() {
    // A free port found here may be taken by another test before the service listens on it (the tests
    // run side by side): a service that could not listen ends without naming its origin, and is started
    // again on other ports.
    for (int attempt = 0; attempt < 5 && !ready(); ++attempt) start();
    platform::HttpsClientOptions options{"fake-service-control", std::chrono::seconds(10), build::test_ca_file};
    client_ = *platform::HttpsClient::create(options);
  }
  ~FakeWebService() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool ready() const { return origin_.starts_with("https://"); }
  const std::string& origin() const { return origin_; }

  nlohmann::json control(const std::string& what, const nlohmann::json& args = nlohmann::json::object()) {
    platform::HttpsRequest r{"POST", control_origin_ + "/__control/" + what, {{"Content-Type", "application/json"}}, args.dump(),
                             control_answer_bytes};
    auto answer = client_->send(r);
    if (!answer || !answer->body) return nullptr;
    return nlohmann::json::parse(*answer->body, nullptr, false);
  }
  void script(const std::string& route, const nlohmann::json& answer, int times = 0) {
    nlohmann::json args{{"route", route}, {"answer", answer}};
    if (times > 0) args["times"] = times;
    control("script", args);
  }
  void reset() { control("reset"); }
  nlohmann::json requests() {
    platform::HttpsRequest r{"GET", control_origin_ + "/__control/requests", {}, std::nullopt, control_answer_bytes};
    auto answer = client_->send(r);
    if (!answer || !answer->body) return nlohmann::json::array();
    return nlohmann::json::parse(*answer->body, nullptr, false);
  }

 private:
  void start() {
    if (pid_ > 0) {
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    port_ = free_port();
    const int control_port = free_port();
    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string script = std::string(QF_WEB_SERVICE_DIR) + "/main.mjs";
    const std::string fixtures = QF_WEB_SERVICE_FIXTURES;
    const std::string port = std::to_string(port_);
    const std::string control = std::to_string(control_port);
    char* argv[] = {const_cast<char*>("node"), const_cast<char*>(script.c_str()), const_cast<char*>(fixtures.c_str()),
                    const_cast<char*>(port.c_str()), const_cast<char*>(control.c_str()), nullptr};
    if (::posix_spawnp(&pid_, "node", &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // The service prints its origin and its controls' origin once it listens.
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    if (auto space = line.find(' '); space != std::string::npos) {
      origin_ = line.substr(0, space);
      control_origin_ = line.substr(space + 1);
    }
  }
  static int free_port() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
  }
  int port_ = 0;
  pid_t pid_ = -1;
  std::string origin_;
  std::string control_origin_;  // its certificate never changes
  std::shared_ptr<platform::HttpsClient> client_;
};

}  // namespace qf::test
