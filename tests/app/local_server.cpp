#include "tests/app/local_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

#include <string>

LocalWebServer::LocalWebServer(const QString& folder) {
  Start({QStringLiteral("-m"), QStringLiteral("http.server"), QStringLiteral("0"),
         QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--directory"),
         folder});
}

LocalWebServer::LocalWebServer(const Script& script) { Start({script.path}); }

void LocalWebServer::Start(const QStringList& arguments) {
  process_.setStandardErrorFile(QProcess::nullDevice());  // one log line per request
  // -u: the "Serving HTTP on ... port N" line must arrive at once, not when a buffer fills.
  process_.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-u")} + arguments);
  if (!process_.waitForStarted(10000)) return;
  const QRegularExpression portPattern(QStringLiteral(" port (\\d+)"));
  QString output;
  while (process_.waitForReadyRead(10000)) {
    output += QString::fromUtf8(process_.readAllStandardOutput());
    const QRegularExpressionMatch match = portPattern.match(output);
    if (match.hasMatch()) {
      port_ = match.captured(1).toInt();
      return;
    }
  }
}

LocalWebServer::~LocalWebServer() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.terminate();
  if (!process_.waitForFinished(5000)) {
    process_.kill();
    process_.waitForFinished(5000);
  }
}

Text LocalWebServer::Address(const char* path) const {
  return Text("http://127.0.0.1:" + std::to_string(port_) + "/" + path);
}

int ClosedPort() {
  // Bind to a port the system picks, then let it go: nothing listens there afterwards.
  const int socketHandle = socket(AF_INET, SOCK_STREAM, 0);
  if (socketHandle < 0) return 9;  // the discard port, which no test machine serves
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 9;
  if (bind(socketHandle, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(socketHandle, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(socketHandle);
  return port;
}
