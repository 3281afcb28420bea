/*
 * Starts helper Python server scripts as child processes joined by pipes, waits for the one ready
 * line each prints, and parses the ports from it. Each server is started lazily, once, through
 * function-local statics, and torn down by the static's destructor when the test program exits.
 * The child's stdin stays open as a lifeline, so closing it tells the script to stop. ClosedPort
 * lets the kernel pick a free loopback port and then releases it.
 */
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

// One server script run with /usr/bin/python3; its first output line says it is ready.
class ServerProcess {
 public:
  explicit ServerProcess(const char* script) { Start(script); }
  // The order is close stdin, then SIGTERM, then waitpid; the wait reaps the child so no zombie is
  // left. When pid_ is not positive (pipe creation failed), nothing is cleaned up.
  ~ServerProcess() {
    if (pid_ > 0) {
      close(input_);  // the script exits when its input closes
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  // The script's first line, empty when it did not start.
  const std::string& readyLine() const { return line_; }

 private:
  // If either pipe call fails, pid_ stays -1, readyLine() stays empty and the caller sees "not
  // started".
  void Start(const char* script) {
    int toChild[2];
    int fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
    pid_ = fork();
    // Child side: the pipe ends become stdin and stdout, and the ends the child does not use are
    // closed. _exit(127) keeps a failed exec from returning into a copy of the test program.
    if (pid_ == 0) {
      dup2(toChild[0], STDIN_FILENO);
      dup2(fromChild[1], STDOUT_FILENO);
      close(toChild[1]);
      close(fromChild[0]);
      execl("/usr/bin/python3", "python3", script, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    input_ = toChild[1];
    std::string line;
    // Reads one byte at a time, so nothing past the ready line is taken from the pipe. Each byte
    // gets up to 15 s; a timeout, end of file or read error ends the loop.
    pollfd waiting{fromChild[0], POLLIN, 0};
    char c = 0;
    while (line.find('\n') == std::string::npos && poll(&waiting, 1, 15000) > 0 &&
           read(fromChild[0], &c, 1) == 1) {
      line += c;
    }
    close(fromChild[0]);
    // A line without its newline (the script died or stalled first) counts as not started, so
    // line_ stays empty.
    if (line.find('\n') != std::string::npos) line_ = line;
  }

  pid_t pid_ = -1;
  int input_ = -1;
  std::string line_;
};

}  // namespace

// The statics are initialised once, in order, on the first call; later calls only return the
// cached result. All four ports must parse, or every call returns null.
const LocalServers* LocalServers::Get() {
  static ServerProcess process(WEB_TEST_SERVER_SCRIPT);
  static LocalServers servers;
  static const bool ready =
      std::sscanf(process.readyLine().c_str(), "READY http=%d https=%d proxy=%d authproxy=%d",
                  &servers.http, &servers.https, &servers.proxy, &servers.authProxy) == 4;
  return ready ? &servers : nullptr;
}

int HostileServerPort() {
  static ServerProcess process(HOSTILE_SERVER_SCRIPT);
  static int port = 0;
  // Only one port is parsed here; if it does not parse, every call returns 0.
  static const bool ready = std::sscanf(process.readyLine().c_str(), "READY port=%d", &port) == 1;
  return ready ? port : 0;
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
  // sin_port is left 0 by the value-initialisation, so bind asks the kernel for any free port, and
  // getsockname reads back the one it chose.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);  // bound but never listening, now released: connecting is refused
  return ntohs(address.sin_port);
}
