#pragma once
// Character-set labels as web pages and servers write them, resolved the way browsers resolve
// them: surrounding ASCII whitespace is ignored, case is not significant, and each label stands
// for the encoding a browser really uses ("iso-8859-1", "latin1" and "ascii" all mean
// windows-1252; "gb2312" and "x-gbk" mean GBK; "shift_jis" means Windows-31J ...).

#include <string_view>

#include "base/encoding.h"

struct Charset {
  const char* name;   // the browser's canonical name, e.g. "windows-1252", "GBK"
  Encoding encoding;  // its decoder
};

// The character set `label` designates, or null when it designates none.
const Charset* CharsetForLabel(std::string_view label);

// Well-known entries, for comparisons.
const Charset& Utf8Charset();
const Charset& Utf16LeCharset();
const Charset& Utf16BeCharset();
const Charset& GbkCharset();
const Charset& Windows1252Charset();
const Charset& UserDefinedCharset();
