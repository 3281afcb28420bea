#include "app/fetch_report.h"

#include <QtCore/QStringList>

#include "app/text_boxes.h"
#include "article/article_fetch.h"

namespace {

// Shown in the empty content box, never written into it, when the page has no article.
const char* const kNoArticleNotice = "页面已打开，但其中没有文章内容（找不到 artContent 元素）。";
const char* const kCancelledNotice = "已取消。";

QString Utf8(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// Received of expected, or received alone when the size was not announced.
QString ReceivedOf(const HttpOutcome& outcome) {
  if (outcome.bytesExpected < 0) return QStringLiteral("已收到 %1").arg(ByteCount(outcome.bytesReceived));
  return QStringLiteral("已收到 %1 / %2")
      .arg(ByteCount(outcome.bytesReceived), ByteCount(outcome.bytesExpected));
}

// Why a response's body is not whole; empty when it is.
QString CutReason(const HttpOutcome& outcome) {
  switch (outcome.cut) {
    case BodyCut::kNone: return QString();
    case BodyCut::kSizeBound:
      return QStringLiteral("页面超过大小上限，只收下了前 %1").arg(ByteCount(outcome.bytesReceived));
    case BodyCut::kDeadline:
      return QStringLiteral("传输超时，页面不完整（%1）").arg(ReceivedOf(outcome));
    case BodyCut::kBrokenOff:
      return QStringLiteral("连接中断，页面不完整（%1）").arg(ReceivedOf(outcome));
    case BodyCut::kCancelled:
      return QStringLiteral("已取消，页面不完整（%1）").arg(ReceivedOf(outcome));
    case BodyCut::kDecompressionBound:
      return QStringLiteral("页面解压后过大，已截断");
  }
  return QString();
}

// The server's refusal, "HTTP 404 Not Found"; empty for a success.
QString RefusalOf(const HttpOutcome& outcome) {
  if (!outcome.responded || outcome.httpStatus < 400) return QString();
  return QStringLiteral("服务器拒绝了请求：HTTP %1").arg(TextToQString(outcome.statusText));
}

// "host:port：cause"; empty when the transport said nothing.
QString CauseOf(const HttpOutcome& outcome) {
  if (outcome.cause.empty()) return QString();
  if (outcome.host.empty()) return Utf8(outcome.cause);
  const QString place = outcome.port > 0
                            ? QStringLiteral("%1:%2").arg(Utf8(outcome.host)).arg(outcome.port)
                            : Utf8(outcome.host);
  return QStringLiteral("%1：%2").arg(place, Utf8(outcome.cause));
}

// The transport's cause read as one of the failures a user can act on; empty for others.
// libcurl's words are the only account of them the outcome keeps.
QString KnownFailure(const HttpOutcome& outcome) {
  const QString cause = Utf8(outcome.cause);
  const QString host = Utf8(outcome.host);
  if (cause.contains(QStringLiteral("Connection refused"), Qt::CaseInsensitive)) {
    const QString place = outcome.port > 0 ? QStringLiteral("%1:%2").arg(host).arg(outcome.port) : host;
    return QStringLiteral("连接被拒绝（%1）").arg(place);
  }
  if (cause.contains(QStringLiteral("resolve host"), Qt::CaseInsensitive)) {
    return QStringLiteral("找不到主机 %1").arg(host);
  }
  return QString();
}

// What keeps an address from being read, for the failure that says only that it could not be.
QString AddressProblem(const QString& address) {
  const QString trimmed = address.trimmed();
  if (trimmed.isEmpty()) return QStringLiteral("没有输入地址");
  const qsizetype schemeEnd = trimmed.indexOf(QStringLiteral("://"));
  if (schemeEnd < 0) return QStringLiteral("地址需以 http:// 或 https:// 开头");
  const QString scheme = trimmed.left(schemeEnd).toLower();
  if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) {
    return QStringLiteral("只能打开 http:// 或 https:// 地址");
  }
  return QStringLiteral("地址中的主机名或端口无法使用");
}

constexpr int kUnreadableAddress = 701;

}  // namespace

QString ByteCount(long long bytes) {
  if (bytes < 1024) return QStringLiteral("%1 B").arg(bytes);
  const double kilobytes = static_cast<double>(bytes) / 1024;
  if (kilobytes < 1024) return QStringLiteral("%1 KB").arg(kilobytes, 0, 'f', 1);
  return QStringLiteral("%1 MB").arg(kilobytes / 1024, 0, 'f', 1);
}

QString ProgressText(long long received, long long expected, double bytesPerSecond) {
  QString line;
  if (expected >= 0) {
    line = QStringLiteral("已收到 %1 / %2").arg(ByteCount(received), ByteCount(expected));
  } else {
    line = QStringLiteral("已收到 %1").arg(ByteCount(received));
    if (bytesPerSecond >= 0) {
      line += QStringLiteral("（%1/s）").arg(ByteCount(static_cast<long long>(bytesPerSecond)));
    }
  }
  return line + QStringLiteral(" · Esc 取消");
}

QString FetchSummary(const ArticleFetch& fetch) {
  const HttpOutcome& outcome = fetch.outcome;
  if (outcome.cancelled && !outcome.responded) return QString::fromUtf8(kCancelledNotice);
  if (!outcome.responded) {
    const QString known = KnownFailure(outcome);
    return QStringLiteral("获取失败：%1").arg(known.isEmpty() ? TextToQString(outcome.statusText) : known);
  }
  QStringList said;
  for (const QString& part : {RefusalOf(outcome), CutReason(outcome)}) {
    if (!part.isEmpty()) said << part;
  }
  if (fetch.pageCut) said << QStringLiteral("页面过大，只读取了前一部分");
  if (fetch.tooComplex) said << QStringLiteral("页面样式过于复杂，未能完整呈现，文字可能包含页面隐藏的部分");
  return said.join(QStringLiteral("；"));
}

QString EmptyContentReason(const ArticleFetch& fetch, const QString& address) {
  const HttpOutcome& outcome = fetch.outcome;
  if (outcome.cancelled && !outcome.responded) return QString::fromUtf8(kCancelledNotice);
  if (!outcome.responded) {
    QString reason = TextToQString(outcome.statusText);
    const QString cause =
        outcome.failureCode == kUnreadableAddress ? AddressProblem(address) : CauseOf(outcome);
    if (!cause.isEmpty()) reason += QLatin1Char('\n') + cause;
    return reason;
  }
  if (fetch.hasArticle) return QString();
  // The part that came before a cancel may simply end before the article: the cancel is why.
  if (outcome.cancelled) return CutReason(outcome);
  QString reason = QString::fromUtf8(kNoArticleNotice);
  // A page that came with an error status or cut off says more than "no article".
  for (const QString& part : {RefusalOf(outcome), CutReason(outcome)}) {
    if (!part.isEmpty()) reason += QLatin1Char('\n') + part;
  }
  return reason;
}
