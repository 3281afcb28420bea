/*
 * Resolves a character-set label to one entry of a fixed table of canonical character sets, and
 * hands out references to a few fixed entries of that table. CharsetForLabel trims the label,
 * folds ASCII letters to lower case, binary-searches the sorted label table, and uses the found
 * row's index into kCharsets. The accessors at the end index kCharsets directly through named
 * positions. Both tables are constexpr arrays with static storage, so every pointer and reference
 * handed out stays valid for the whole run and can be compared by address.
 */
#include "net/charset_labels.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace {

// Index order matters: the label table below refers to entries by position, and the order is
// the standard's, as Encoding's.
constexpr Charset kCharsets[] = {
    {"UTF-8", Encoding::kUtf8},  // 0
    {"IBM866", Encoding::kIbm866},  // 1
    {"ISO-8859-2", Encoding::kIso8859_2},  // 2
    {"ISO-8859-3", Encoding::kIso8859_3},  // 3
    {"ISO-8859-4", Encoding::kIso8859_4},  // 4
    {"ISO-8859-5", Encoding::kIso8859_5},  // 5
    {"ISO-8859-6", Encoding::kIso8859_6},  // 6
    {"ISO-8859-7", Encoding::kIso8859_7},  // 7
    {"ISO-8859-8", Encoding::kIso8859_8},  // 8
    {"ISO-8859-8-I", Encoding::kIso8859_8I},  // 9
    {"ISO-8859-10", Encoding::kIso8859_10},  // 10
    {"ISO-8859-13", Encoding::kIso8859_13},  // 11
    {"ISO-8859-14", Encoding::kIso8859_14},  // 12
    {"ISO-8859-15", Encoding::kIso8859_15},  // 13
    {"ISO-8859-16", Encoding::kIso8859_16},  // 14
    {"KOI8-R", Encoding::kKoi8R},  // 15
    {"KOI8-U", Encoding::kKoi8U},  // 16
    {"macintosh", Encoding::kMacintosh},  // 17
    {"windows-874", Encoding::kWindows874},  // 18
    {"windows-1250", Encoding::kWindows1250},  // 19
    {"windows-1251", Encoding::kWindows1251},  // 20
    {"windows-1252", Encoding::kWindows1252},  // 21
    {"windows-1253", Encoding::kWindows1253},  // 22
    {"windows-1254", Encoding::kWindows1254},  // 23
    {"windows-1255", Encoding::kWindows1255},  // 24
    {"windows-1256", Encoding::kWindows1256},  // 25
    {"windows-1257", Encoding::kWindows1257},  // 26
    {"windows-1258", Encoding::kWindows1258},  // 27
    {"x-mac-cyrillic", Encoding::kXMacCyrillic},  // 28
    {"GBK", Encoding::kGbk},  // 29
    {"gb18030", Encoding::kGb18030},  // 30
    {"Big5", Encoding::kBig5},  // 31
    {"EUC-JP", Encoding::kEucJp},  // 32
    {"ISO-2022-JP", Encoding::kIso2022Jp},  // 33
    {"Shift_JIS", Encoding::kShiftJis},  // 34
    {"EUC-KR", Encoding::kEucKr},  // 35
    {"replacement", Encoding::kReplacement},  // 36
    {"UTF-16BE", Encoding::kUtf16Be},  // 37
    {"UTF-16LE", Encoding::kUtf16Le},  // 38
    {"x-user-defined", Encoding::kXUserDefined},  // 39
};

// Named positions in kCharsets for the accessors below; each must equal the index noted beside its
// entry, e.g. kWindows1252 = 21 is the "windows-1252" row, or an accessor returns the wrong
// character set.
constexpr int kUtf8 = 0;
constexpr int kWindows1252 = 21;
constexpr int kGbk = 29;
constexpr int kUtf16Be = 37;
constexpr int kUtf16Le = 38;
constexpr int kUserDefined = 39;

// One label, already in lower case, and the position in kCharsets of the character set it stands
// for; that position must be below the 40 entries of kCharsets.
struct Label {
  std::string_view label;
  int charset;
};

// Sorted by label, for binary search.
constexpr Label kLabels[] = {
    {"866", 1},
    {"ansi_x3.4-1968", 21},
    {"arabic", 6},
    {"ascii", 21},
    {"asmo-708", 6},
    {"big5", 31},
    {"big5-hkscs", 31},
    {"chinese", 29},
    {"cn-big5", 31},
    {"cp1250", 19},
    {"cp1251", 20},
    {"cp1252", 21},
    {"cp1253", 22},
    {"cp1254", 23},
    {"cp1255", 24},
    {"cp1256", 25},
    {"cp1257", 26},
    {"cp1258", 27},
    {"cp819", 21},
    {"cp866", 1},
    {"csbig5", 31},
    {"cseuckr", 35},
    {"cseucpkdfmtjapanese", 32},
    {"csgb2312", 29},
    {"csibm866", 1},
    {"csiso2022jp", 33},
    {"csiso2022kr", 36},
    {"csiso58gb231280", 29},
    {"csiso88596e", 6},
    {"csiso88596i", 6},
    {"csiso88598e", 8},
    {"csiso88598i", 9},
    {"csisolatin1", 21},
    {"csisolatin2", 2},
    {"csisolatin3", 3},
    {"csisolatin4", 4},
    {"csisolatin5", 23},
    {"csisolatin6", 10},
    {"csisolatin9", 13},
    {"csisolatinarabic", 6},
    {"csisolatincyrillic", 5},
    {"csisolatingreek", 7},
    {"csisolatinhebrew", 8},
    {"cskoi8r", 15},
    {"csksc56011987", 35},
    {"csmacintosh", 17},
    {"csshiftjis", 34},
    {"csunicode", 38},
    {"cyrillic", 5},
    {"dos-874", 18},
    {"ecma-114", 6},
    {"ecma-118", 7},
    {"elot_928", 7},
    {"euc-jp", 32},
    {"euc-kr", 35},
    {"gb18030", 30},
    {"gb2312", 29},
    {"gb_2312", 29},
    {"gb_2312-80", 29},
    {"gbk", 29},
    {"greek", 7},
    {"greek8", 7},
    {"hebrew", 8},
    {"hz-gb-2312", 36},
    {"ibm819", 21},
    {"ibm866", 1},
    {"iso-10646-ucs-2", 38},
    {"iso-2022-cn", 36},
    {"iso-2022-cn-ext", 36},
    {"iso-2022-jp", 33},
    {"iso-2022-kr", 36},
    {"iso-8859-1", 21},
    {"iso-8859-10", 10},
    {"iso-8859-11", 18},
    {"iso-8859-13", 11},
    {"iso-8859-14", 12},
    {"iso-8859-15", 13},
    {"iso-8859-16", 14},
    {"iso-8859-2", 2},
    {"iso-8859-3", 3},
    {"iso-8859-4", 4},
    {"iso-8859-5", 5},
    {"iso-8859-6", 6},
    {"iso-8859-6-e", 6},
    {"iso-8859-6-i", 6},
    {"iso-8859-7", 7},
    {"iso-8859-8", 8},
    {"iso-8859-8-e", 8},
    {"iso-8859-8-i", 9},
    {"iso-8859-9", 23},
    {"iso-ir-100", 21},
    {"iso-ir-101", 2},
    {"iso-ir-109", 3},
    {"iso-ir-110", 4},
    {"iso-ir-126", 7},
    {"iso-ir-127", 6},
    {"iso-ir-138", 8},
    {"iso-ir-144", 5},
    {"iso-ir-148", 23},
    {"iso-ir-149", 35},
    {"iso-ir-157", 10},
    {"iso-ir-58", 29},
    {"iso8859-1", 21},
    {"iso8859-10", 10},
    {"iso8859-11", 18},
    {"iso8859-13", 11},
    {"iso8859-14", 12},
    {"iso8859-15", 13},
    {"iso8859-2", 2},
    {"iso8859-3", 3},
    {"iso8859-4", 4},
    {"iso8859-5", 5},
    {"iso8859-6", 6},
    {"iso8859-7", 7},
    {"iso8859-8", 8},
    {"iso8859-9", 23},
    {"iso88591", 21},
    {"iso885910", 10},
    {"iso885911", 18},
    {"iso885913", 11},
    {"iso885914", 12},
    {"iso885915", 13},
    {"iso88592", 2},
    {"iso88593", 3},
    {"iso88594", 4},
    {"iso88595", 5},
    {"iso88596", 6},
    {"iso88597", 7},
    {"iso88598", 8},
    {"iso88599", 23},
    {"iso_8859-1", 21},
    {"iso_8859-15", 13},
    {"iso_8859-1:1987", 21},
    {"iso_8859-2", 2},
    {"iso_8859-2:1987", 2},
    {"iso_8859-3", 3},
    {"iso_8859-3:1988", 3},
    {"iso_8859-4", 4},
    {"iso_8859-4:1988", 4},
    {"iso_8859-5", 5},
    {"iso_8859-5:1988", 5},
    {"iso_8859-6", 6},
    {"iso_8859-6:1987", 6},
    {"iso_8859-7", 7},
    {"iso_8859-7:1987", 7},
    {"iso_8859-8", 8},
    {"iso_8859-8:1988", 8},
    {"iso_8859-9", 23},
    {"iso_8859-9:1989", 23},
    {"koi", 15},
    {"koi8", 15},
    {"koi8-r", 15},
    {"koi8-ru", 16},
    {"koi8-u", 16},
    {"koi8_r", 15},
    {"korean", 35},
    {"ks_c_5601-1987", 35},
    {"ks_c_5601-1989", 35},
    {"ksc5601", 35},
    {"ksc_5601", 35},
    {"l1", 21},
    {"l2", 2},
    {"l3", 3},
    {"l4", 4},
    {"l5", 23},
    {"l6", 10},
    {"l9", 13},
    {"latin1", 21},
    {"latin2", 2},
    {"latin3", 3},
    {"latin4", 4},
    {"latin5", 23},
    {"latin6", 10},
    {"logical", 9},
    {"mac", 17},
    {"macintosh", 17},
    {"ms932", 34},
    {"ms_kanji", 34},
    {"replacement", 36},
    {"shift-jis", 34},
    {"shift_jis", 34},
    {"sjis", 34},
    {"sun_eu_greek", 7},
    {"tis-620", 18},
    {"ucs-2", 38},
    {"unicode", 38},
    {"unicode-1-1-utf-8", 0},
    {"unicode11utf8", 0},
    {"unicode20utf8", 0},
    {"unicodefeff", 38},
    {"unicodefffe", 37},
    {"us-ascii", 21},
    {"utf-16", 38},
    {"utf-16be", 37},
    {"utf-16le", 38},
    {"utf-8", 0},
    {"utf8", 0},
    {"visual", 8},
    {"windows-1250", 19},
    {"windows-1251", 20},
    {"windows-1252", 21},
    {"windows-1253", 22},
    {"windows-1254", 23},
    {"windows-1255", 24},
    {"windows-1256", 25},
    {"windows-1257", 26},
    {"windows-1258", 27},
    {"windows-31j", 34},
    {"windows-874", 18},
    {"windows-949", 35},
    {"x-cp1250", 19},
    {"x-cp1251", 20},
    {"x-cp1252", 21},
    {"x-cp1253", 22},
    {"x-cp1254", 23},
    {"x-cp1255", 24},
    {"x-cp1256", 25},
    {"x-cp1257", 26},
    {"x-cp1258", 27},
    {"x-euc-jp", 32},
    {"x-gbk", 29},
    {"x-mac-cyrillic", 28},
    {"x-mac-roman", 17},
    {"x-mac-ukrainian", 28},
    {"x-sjis", 34},
    {"x-unicode20utf8", 0},
    {"x-user-defined", 39},
    {"x-x-big5", 31},
};

// The five bytes trimmed from both ends of a label; vertical tab is not among them, so "\vutf-8"
// keeps its first byte and finds nothing.
bool IsLabelWhitespace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

}  // namespace

// Several labels may share one charset index, and that shared index makes them resolve to the same
// entry: "ascii", "latin1" and "iso-8859-1" all return the address of kCharsets[21].
const Charset* CharsetForLabel(std::string_view label) {
  while (!label.empty() && IsLabelWhitespace(label.front())) label.remove_prefix(1);
  while (!label.empty() && IsLabelWhitespace(label.back())) label.remove_suffix(1);
  // An empty label, or one longer than 32 bytes after trimming, returns null before anything is
  // copied; no label in the table comes near 32 bytes, so the cap only bounds the copy made from
  // arbitrary header text.
  if (label.empty() || label.size() > 32) return nullptr;
  // A copy is needed because the view cannot be changed in place to fold case.
  std::string lower(label);
  for (char& c : lower) {
    // Only A to Z are folded; bytes at or above 0x80 pass unchanged, so a label with non-ASCII
    // bytes never matches. Example: "  Latin1\t" is trimmed to "Latin1", folded to "latin1", and
    // resolves to index 21, windows-1252.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // The search relies on kLabels being sorted by std::string_view comparison, that is byte order;
  // an entry out of order could make a present label unfindable.
  const auto found = std::lower_bound(
      std::begin(kLabels), std::end(kLabels), lower,
      [](const Label& entry, const std::string& sought) { return entry.label < sought; });
  // lower_bound yields the first label not less than the sought one, which may be a longer label
  // sharing its start: "iso-8859" lands on "iso-8859-1", fails this equality test and returns
  // null.
  if (found == std::end(kLabels) || found->label != lower) return nullptr;
  // The pointer is into static storage, so callers never free it and may keep it.
  return &kCharsets[found->charset];
}

// Each accessor returns the same object CharsetForLabel points to for that character set, so
// CharsetForLabel("utf8") == &Utf8Charset() holds.
const Charset& Utf8Charset() { return kCharsets[kUtf8]; }
const Charset& Utf16LeCharset() { return kCharsets[kUtf16Le]; }
const Charset& Utf16BeCharset() { return kCharsets[kUtf16Be]; }
const Charset& GbkCharset() { return kCharsets[kGbk]; }
const Charset& Windows1252Charset() { return kCharsets[kWindows1252]; }
const Charset& UserDefinedCharset() { return kCharsets[kUserDefined]; }
