#include "cli/article_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "cli/article_output.h"

namespace {

constexpr qsizetype kLargestNameBytes = 200;  // leaves room for " (n).txt" within NAME_MAX
constexpr int kLargestNumber = 10000;         // a bound on the search for a free name

bool IsRefused(QChar c) {
  return c.unicode() < 0x20 || c.unicode() == 0x7F || QStringView(u"/\\:*?\"<>|").contains(c);
}

QString TrimBlanksAndDots(const QString& name) {
  qsizetype first = 0;
  qsizetype last = name.size();
  auto trimmed = [](QChar c) { return c.isSpace() || c == u'.'; };
  while (first < last && trimmed(name[first])) ++first;
  while (last > first && trimmed(name[last - 1])) --last;
  return name.mid(first, last - first);
}

}  // namespace

QString SafeFileName(const QString& title) {
  QString name;
  name.reserve(title.size());
  for (QChar c : title) name += IsRefused(c) ? QChar(u'_') : c;
  name = TrimBlanksAndDots(name);

  qsizetype bytes = 0;
  qsizetype kept = 0;
  while (kept < name.size()) {
    const qsizetype width = name[kept].isHighSurrogate() && kept + 1 < name.size() ? 2 : 1;
    const qsizetype characterBytes = name.mid(kept, width).toUtf8().size();
    if (bytes + characterBytes > kLargestNameBytes) break;
    bytes += characterBytes;
    kept += width;
  }
  name = TrimBlanksAndDots(name.left(kept));
  return name.isEmpty() ? QStringLiteral("untitled") : name;
}

WrittenFile WriteArticleFile(const QString& directory, const ArticleView& view, bool crlf) {
  WrittenFile result;
  const QDir folder(directory);
  if (!folder.mkpath(".")) {
    result.error = "cannot create directory " + directory;
    return result;
  }
  const QString name = SafeFileName(ToQString(view.title));
  const QByteArray content = FormatArticleText(view, crlf);
  for (int number = 1; number <= kLargestNumber; ++number) {
    const QString fileName = number == 1 ? name + ".txt" : QString("%1 (%2).txt").arg(name).arg(number);
    const QString path = folder.filePath(fileName);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) continue;
      result.error = "cannot create " + path + ": " + file.errorString();
      return result;
    }
    const bool written = file.write(content) == content.size() && file.flush();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
      file.remove();
      result.error = "cannot write " + path;
      return result;
    }
    result.path = path;
    return result;
  }
  result.error = "no free file name for " + name + " in " + directory;
  return result;
}
