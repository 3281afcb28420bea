/*
 * Checks SafeFileName, which turns an article title into a file name. Refused and control
 * characters become underscores, blanks and dots are trimmed from the ends, and an empty result
 * becomes "untitled".
 */
#include <gtest/gtest.h>

#include <QString>

#include "cli/article_file.h"

TEST(SafeFileName, RefusedCharactersEndsAndEmptyNames) {
  struct Case { const char* title; const char* want; };
  const Case cases[] = {
      {"a/b\\c", "a_b_c"},
      {"q\"<>|*?:", "q_______"},
      {"tab\there\x01", "tab_here_"},
      {"c1\xC2\x9B" "31m\xC2\x85\xC2\xA0\xC2\x80x", "c1_31m_\xC2\xA0_x"},  // U+00A0 is no control
      {"  .hidden. ", "hidden"},
      {"..", "untitled"},
      {"/", "_"},
      {"", "untitled"},
      {"中文 标题", "中文 标题"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(SafeFileName(QString::fromUtf8(c.title)), QString::fromUtf8(c.want));
  }
}

TEST(SafeFileName, LongTitlesAreCutBetweenCharacters) {
  const QString threeByteCharacters = QString(150, QChar(0x4E2D));  // 450 UTF-8 bytes
  // The 450 bytes are cut to 66 characters, which is 198 bytes. A 67th character would reach 201
  // bytes, so the limit is 200 bytes.
  EXPECT_EQ(SafeFileName(threeByteCharacters), QString(66, QChar(0x4E2D)));

  QString fourByteCharacters;  // each a surrogate pair in QString
  for (int i = 0; i < 60; ++i) fourByteCharacters += QString::fromUtf8("\xF0\x9F\x98\x80");
  const QString name = SafeFileName(fourByteCharacters);
  EXPECT_EQ(name.toUtf8().size(), 200);
  // The 60 four-byte characters make 240 bytes. Only 50 fit in 200 bytes, and those are 100
  // QString units, so no surrogate pair is split.
  EXPECT_EQ(name, fourByteCharacters.left(100));
}
