#include "local_servers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

class ServerProcess {
 public:
  ServerProcess() { Start(); }
  ~ServerProcess() {
    if (pid_ > 0) {
      close(input_);  // the script exits when its input closes
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const LocalServers* servers() const { return ready_ ? &servers_ : nullptr; }

 private:
  void Start() {
    int toChild[2];
    int fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(toChild[0], STDIN_FILENO);
      dup2(fromChild[1], STDOUT_FILENO);
      close(toChild[1]);
      close(fromChild[0]);
      execl("/usr/bin/python3", "python3", WEB_TEST_SERVER_SCRIPT, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    input_ = toChild[1];
    std::string line;
    pollfd waiting{fromChild[0], POLLIN, 0};
    char c = 0;
    while (line.find('\n') == std::string::npos && poll(&waiting, 1, 15000) > 0 &&
           read(fromChild[0], &c, 1) == 1) {
      line += c;
    }
    close(fromChild[0]);
    ready_ = std::sscanf(line.c_str(), "READY http=%d https=%d proxy=%d authproxy=%d",
                         &servers_.http, &servers_.https, &servers_.proxy,
                         &servers_.authProxy) == 4;
  }

  pid_t pid_ = -1;
  int input_ = -1;
  bool ready_ = false;
  LocalServers servers_;
};

}  // namespace

const LocalServers* LocalServers::Get() {
  static ServerProcess process;
  return process.servers();
}

std::string LocalServers::Address(int port) { return "127.0.0.1:" + std::to_string(port); }

std::string LocalServers::HttpUrl(const std::string& path) const {
  return "http://" + Address(http) + path;
}

std::string LocalServers::HttpsUrl(const std::string& path) const {
  return "https://" + Address(https) + path;
}

int ClosedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);  // bound but never listening, now released: connecting is refused
  return ntohs(address.sin_port);
}
