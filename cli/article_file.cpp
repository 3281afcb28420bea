/*
 * Turns an article title, or a name template filled with an article's fields, into a file-name
 * stem. ExpandNameTemplate substitutes the fields in one left-to-right scan and hands the whole
 * result to SafeFileName. SafeFileName swaps refused characters for underscores, trims blanks and
 * dots, cuts to the byte budget between characters and trims again.
 */
#include "cli/article_file.h"

namespace {

constexpr qsizetype kLargestNameBytes = 200;  // leaves room for " (n).txt" within NAME_MAX

bool IsRefused(QChar c) {
  // C1 controls too: a listing of the folder on a terminal would act on them.
  return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F) || QStringView(u"/\\:*?\"<>|").contains(c);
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
    // A surrogate pair is measured and kept as one unit, so the cut never splits it; a lone high
    // surrogate at the end counts alone. For example, an emoji adds 4 UTF-8 bytes and "é" adds 2.
    const qsizetype width = name[kept].isHighSurrogate() && kept + 1 < name.size() ? 2 : 1;
    const qsizetype characterBytes = name.mid(kept, width).toUtf8().size();
    if (bytes + characterBytes > kLargestNameBytes) break;
    bytes += characterBytes;
    kept += width;
  }
  // Trimmed again because the cut can end just after a blank or dot: "a." becomes "a".
  name = TrimBlanksAndDots(name.left(kept));
  return name.isEmpty() ? QStringLiteral("untitled") : name;
}

std::string ExpandNameTemplate(const QString& nameTemplate, const NameFields& fields) {
  // One pass, so that a title holding "{id}" is not expanded again.
  const std::pair<QString, QString> values[] = {
      {"{title}", QString::fromStdString(fields.title)},
      {"{host}", QString::fromStdString(fields.host)},
      {"{id}", QString::fromStdString(fields.id)},
      {"{n}", QString::number(fields.number)},
  };
  QString name;
  qsizetype i = 0;
  while (i < nameTemplate.size()) {
    bool replaced = false;
    for (const auto& [field, value] : values) {
      // At each position the fields are tried in array order. Text starting no field is copied one
      // unit at a time, so "{x}" stays literal.
      if (QStringView(nameTemplate).mid(i).startsWith(field)) {
        name += value;
        i += field.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) name += nameTemplate[i++];
  }
  return SafeFileName(name).toStdString();
}
