#pragma once
// The local servers of web_test_server.py (HTTP, HTTPS with a self-signed certificate, an open
// proxy and one that wants Basic credentials "pu"/"pp"), started once per test program on
// 127.0.0.1 and stopped when it exits.

#include <string>

struct LocalServers {
  int http = 0;
  int https = 0;
  int proxy = 0;
  int authProxy = 0;

  // Null when the servers could not be started.
  static const LocalServers* Get();

  std::string HttpUrl(const std::string& path) const;
  std::string HttpsUrl(const std::string& path) const;
  static std::string Address(int port);  // "127.0.0.1:port"
};

// The port of hostile_server.py (one misbehaving response per path) on 127.0.0.1, started once
// per test program and stopped when it exits; 0 when it could not be started.
int HostileServerPort();

// A port on 127.0.0.1 that nothing listens on.
int ClosedPort();
