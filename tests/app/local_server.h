#pragma once
// A web server on 127.0.0.1 for tests and benchmarks, on a port the system picks: /usr/bin/python3's
// http.server serving the files of one folder, or a Python script of our own that prints
// "... port N" once it listens. Stopped when destroyed.

#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include "base/text.h"

class LocalWebServer {
 public:
  explicit LocalWebServer(const QString& folder);
  // Runs the script instead.
  struct Script { QString path; };
  explicit LocalWebServer(const Script& script);
  ~LocalWebServer();
  LocalWebServer(const LocalWebServer&) = delete;
  LocalWebServer& operator=(const LocalWebServer&) = delete;

  // False when the server did not come up; Address is then meaningless.
  bool Started() const { return port_ > 0; }
  // "http://127.0.0.1:<port>/" followed by path.
  Text Address(const char* path) const;

 private:
  void Start(const QStringList& arguments);

  QProcess process_;
  int port_ = 0;
};

// A port on 127.0.0.1 that nothing listens on: connecting to it is refused.
int ClosedPort();
