#include "html/render/html_markdown.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <utility>
#include <vector>

#include "html/style/computed_style.h"
#include "html/style/css_style.h"
#include "html/render/flat_tree.h"
#include "html/render/text_transform.h"
#include "html/html_node_access.h"
#include "html/html_selector.h"

namespace {

// A Markdown list number has at most nine digits; larger or negative starts are brought into
// that range (a page's number is never trusted to fit a machine word).
constexpr long long kLargestListNumber = 999'999'999;

// The start attribute of an <ol> by the HTML rules for integers (blanks, a sign, digits; anything
// else after them ignored); 1 when it holds none.
long long ListStart(std::string_view value) {
  size_t i = 0;
  while (i < value.size() && IsAsciiWhitespace(value[i])) ++i;
  bool negative = false;
  if (i < value.size() && (value[i] == '-' || value[i] == '+')) negative = value[i++] == '-';
  if (i == value.size() || value[i] < '0' || value[i] > '9') return 1;
  long long number = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
    number = std::min(number * 10 + (value[i] - '0'), kLargestListNumber);
  }
  return negative ? 0 : number;
}

// Emphasis and links are marked up to this depth; deeper ones give their text only, so that
// rewriting a span's text stays linear overall.
constexpr size_t kDeepestSpan = 16;

// HTML's own caps on a cell's spans.
constexpr long long kLargestColspan = 1000;
constexpr long long kLargestRowspan = 65534;
// Empty cells a table may add for spans, beyond its real cells' share: past it spans are dropped,
// so a few cells spanning thousands of rows and columns cannot multiply the output.
constexpr size_t kFillerAllowance = 1024;
constexpr size_t kFillersPerCell = 8;

// Unicode punctuation (general categories P*) and white space as CommonMark's emphasis rules
// class them.
constexpr std::pair<char32_t, char32_t> kPunctuation[] = {
    {0x21, 0x2F}, {0x3A, 0x40}, {0x5B, 0x60}, {0x7B, 0x7E}, {0xA1, 0xA1}, {0xA7, 0xA7}, 
    {0xAB, 0xAB}, {0xB6, 0xB7}, {0xBB, 0xBB}, {0xBF, 0xBF}, {0x37E, 0x37E}, {0x387, 0x387}, 
    {0x55A, 0x55F}, {0x589, 0x58A}, {0x5BE, 0x5BE}, {0x5C0, 0x5C0}, {0x5C3, 0x5C3}, {0x5C6, 0x5C6}, 
    {0x5F3, 0x5F4}, {0x609, 0x60A}, {0x60C, 0x60D}, {0x61B, 0x61B}, {0x61E, 0x61F}, {0x66A, 0x66D}, 
    {0x6D4, 0x6D4}, {0x700, 0x70D}, {0x7F7, 0x7F9}, {0x830, 0x83E}, {0x85E, 0x85E}, {0x964, 0x965}, 
    {0x970, 0x970}, {0xAF0, 0xAF0}, {0xDF4, 0xDF4}, {0xE4F, 0xE4F}, {0xE5A, 0xE5B}, {0xF04, 0xF12}, 
    {0xF14, 0xF14}, {0xF3A, 0xF3D}, {0xF85, 0xF85}, {0xFD0, 0xFD4}, {0xFD9, 0xFDA}, {0x104A, 0x104F}, 
    {0x10FB, 0x10FB}, {0x1360, 0x1368}, {0x1400, 0x1400}, {0x166D, 0x166E}, {0x169B, 0x169C}, {0x16EB, 0x16ED}, 
    {0x1735, 0x1736}, {0x17D4, 0x17D6}, {0x17D8, 0x17DA}, {0x1800, 0x180A}, {0x1944, 0x1945}, {0x1A1E, 0x1A1F}, 
    {0x1AA0, 0x1AA6}, {0x1AA8, 0x1AAD}, {0x1B5A, 0x1B60}, {0x1BFC, 0x1BFF}, {0x1C3B, 0x1C3F}, {0x1C7E, 0x1C7F}, 
    {0x1CC0, 0x1CC7}, {0x1CD3, 0x1CD3}, {0x2010, 0x2027}, {0x2030, 0x2043}, {0x2045, 0x2051}, {0x2053, 0x205E}, 
    {0x207D, 0x207E}, {0x208D, 0x208E}, {0x2308, 0x230B}, {0x2329, 0x232A}, {0x2768, 0x2775}, {0x27C5, 0x27C6}, 
    {0x27E6, 0x27EF}, {0x2983, 0x2998}, {0x29D8, 0x29DB}, {0x29FC, 0x29FD}, {0x2CF9, 0x2CFC}, {0x2CFE, 0x2CFF}, 
    {0x2D70, 0x2D70}, {0x2E00, 0x2E2E}, {0x2E30, 0x2E42}, {0x3001, 0x3003}, {0x3008, 0x3011}, {0x3014, 0x301F}, 
    {0x3030, 0x3030}, {0x303D, 0x303D}, {0x30A0, 0x30A0}, {0x30FB, 0x30FB}, {0xA4FE, 0xA4FF}, {0xA60D, 0xA60F}, 
    {0xA673, 0xA673}, {0xA67E, 0xA67E}, {0xA6F2, 0xA6F7}, {0xA874, 0xA877}, {0xA8CE, 0xA8CF}, {0xA8F8, 0xA8FA}, 
    {0xA92E, 0xA92F}, {0xA95F, 0xA95F}, {0xA9C1, 0xA9CD}, {0xA9DE, 0xA9DF}, {0xAA5C, 0xAA5F}, {0xAADE, 0xAADF}, 
    {0xAAF0, 0xAAF1}, {0xABEB, 0xABEB}, {0xFD3E, 0xFD3F}, {0xFE10, 0xFE19}, {0xFE30, 0xFE52}, {0xFE54, 0xFE61}, 
    {0xFE63, 0xFE63}, {0xFE68, 0xFE68}, {0xFE6A, 0xFE6B}, {0xFF01, 0xFF03}, {0xFF05, 0xFF0A}, {0xFF0C, 0xFF0F}, 
    {0xFF1A, 0xFF1B}, {0xFF1F, 0xFF20}, {0xFF3B, 0xFF3D}, {0xFF3F, 0xFF3F}, {0xFF5B, 0xFF5B}, {0xFF5D, 0xFF5D}, 
    {0xFF5F, 0xFF65}, {0x10100, 0x10102}, {0x1039F, 0x1039F}, {0x103D0, 0x103D0}, {0x1056F, 0x1056F}, {0x10857, 0x10857}, 
    {0x1091F, 0x1091F}, {0x1093F, 0x1093F}, {0x10A50, 0x10A58}, {0x10A7F, 0x10A7F}, {0x10AF0, 0x10AF6}, {0x10B39, 0x10B3F}, 
    {0x10B99, 0x10B9C}, {0x11047, 0x1104D}, {0x110BB, 0x110BC}, {0x110BE, 0x110C1}, {0x11140, 0x11143}, {0x11174, 0x11175}, 
    {0x111C5, 0x111C8}, {0x111CD, 0x111CD}, {0x11238, 0x1123D}, {0x114C6, 0x114C6}, {0x115C1, 0x115C9}, {0x11641, 0x11643}, 
    {0x12470, 0x12474}, {0x16A6E, 0x16A6F}, {0x16AF5, 0x16AF5}, {0x16B37, 0x16B3B}, {0x16B44, 0x16B44}, {0x1BC9F, 0x1BC9F},
};
constexpr std::pair<char32_t, char32_t> kWhitespace[] = {
    {0x9, 0xA}, {0xC, 0xD}, {0x20, 0x20}, {0xA0, 0xA0}, {0x1680, 0x1680}, {0x2000, 0x200A},
    {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000},
};

template <size_t N>
bool InRanges(const std::pair<char32_t, char32_t> (&ranges)[N], char32_t codePoint) {
  const auto* after = std::upper_bound(std::begin(ranges), std::end(ranges), codePoint,
                                       [](char32_t c, const std::pair<char32_t, char32_t>& r) { return c < r.first; });
  return after != std::begin(ranges) && codePoint <= (after - 1)->second;
}

// The code point that starts at `at` (U+FFFD for a broken sequence).
char32_t CodePointAt(std::string_view text, size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return lead;
  const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (length == 1 || at + length > text.size()) return 0xFFFD;
  char32_t codePoint = lead & (0x3F >> (length - 1));
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return 0xFFFD;
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  return codePoint;
}

// The code point that ends just before `at`; a line feed at the start, which CommonMark takes
// as white space.
char32_t CodePointBefore(std::string_view text, size_t at) {
  if (at == 0) return U'\n';
  size_t start = at - 1;
  while (start > 0 && at - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  return CodePointAt(text.substr(0, at), start);
}

size_t CodePointLength(std::string_view text, size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return std::min(length, text.size() - at);
}

// [begin, end) of text without the white space at either end.
std::pair<size_t, size_t> WithoutBlanks(std::string_view text, size_t begin, size_t end) {
  while (begin < end && IsMarkdownWhitespace(CodePointAt(text, begin))) begin += CodePointLength(text, begin);
  while (end > begin) {
    size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    if (!IsMarkdownWhitespace(CodePointAt(text.substr(0, end), start))) break;
    end = start;
  }
  return {begin, end};
}

// Whether each line break in span text is a hard break ("\" at a line's end, not an escaped
// backslash): a span may run across those, not across a paragraph's end or another block.
bool OnlyHardBreaks(std::string_view text) {
  for (size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) {
    size_t backslashes = 0;
    while (backslashes < at && text[at - 1 - backslashes] == '\\') ++backslashes;
    if (backslashes % 2 == 0) return false;
  }
  return true;
}

// Whether an "&" followed by `rest` (the text after it in its node) could read as a character
// reference; the end of the node counts, as the next node may go on with one.
bool MayStartReference(std::string_view rest) {
  if (rest.empty() || rest.front() == '#') return true;
  for (size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    if (c == ';') return i > 0;
    const bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alphanumeric || i == 40) return false;
  }
  return true;
}

// A cell's span attribute by the HTML rules for non-negative integers: `zero` when it is 0,
// 1 when it holds no number, at most `largest`.
long long SpanAttribute(std::string_view value, long long zero, long long largest) {
  size_t i = 0;
  while (i < value.size() && IsAsciiWhitespace(value[i])) ++i;
  if (i < value.size() && value[i] == '+') ++i;
  if (i == value.size() || value[i] < '0' || value[i] > '9') return 1;
  long long number = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
    number = std::min(number * 10 + (value[i] - '0'), largest);
  }
  return number == 0 ? zero : number;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsAsciiWhitespace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsAsciiWhitespace(text.back())) text.remove_suffix(1);
  return text;
}

bool IsBlock(std::string_view name) {
  static constexpr std::string_view kNames[] = {
      "address", "article", "aside", "center", "dd", "details", "div", "dl", "dt", "fieldset",
      "figcaption", "figure", "footer", "form", "header", "hgroup", "main", "nav", "p",
      "section", "summary", "caption", "legend", "body", "html"};
  return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

bool IsHeading(std::string_view name) {
  return name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6';
}

bool IsSpanElement(std::string_view name) {
  static constexpr std::string_view kNames[] = {"em",  "i",      "cite", "var", "dfn", "strong", "b",  "del",
                                                "s",   "strike", "code", "kbd", "samp", "tt",   "a"};
  return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

// Characters a link target may not hold raw in Markdown: blanks, parentheses, angle brackets
// (a target starting with "<" reads as another form), a backslash (it would escape what follows),
// a backquote (a code span would reach into it), a pipe (it splits a table cell) and control
// characters.
std::string LinkTarget(std::string_view url) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string target;
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n' || c == '\r' || c == '\t') continue;
    if (byte <= 0x20 || byte == 0x7F || c == '(' || c == ')' || c == '<' || c == '>' || c == '\\' || c == '`' ||
        c == '|') {
      target += '%';
      target += kHex[byte >> 4];
      target += kHex[byte & 0xF];
    } else {
      target += c;
    }
  }
  return target;
}

// An image's alt text inside ![...]: on one line, with what could end it, begin a code span
// reaching past it, or split a table cell escaped.
std::string ImageDescription(std::string_view text) {
  std::string escaped;
  bool blank = false;
  for (const char c : text) {
    if (IsAsciiWhitespace(c)) {
      blank = true;
      continue;
    }
    if (blank && !escaped.empty()) escaped += ' ';
    blank = false;
    if (c == '[' || c == ']' || c == '\\' || c == '`' || c == '*' || c == '_' || c == '<' || c == '>' || c == '|' ||
        c == '~' || c == '&') {
      escaped += '\\';
    }
    escaped += c;
  }
  return escaped;
}

// The element's name where it has a Markdown role: HTML elements only, and their whole name
// (an element named "x:div" is one of its own, not a <div>); SVG and MathML elements have none.
std::string_view RoleName(lxb_dom_node_t* node) {
  if (NamespaceOf(node) != LXB_NS_HTML) return {};
  size_t length = 0;
  const lxb_char_t* name = lxb_dom_element_qualified_name(lxb_dom_interface_element(node), &length);
  const std::string_view view(reinterpret_cast<const char*>(name), name == nullptr ? 0 : length);
  return view.find(':') == std::string_view::npos ? view : std::string_view();
}

class MarkdownWriter {
 public:
  MarkdownWriter(std::string_view baseUrl, const PageStyles* styles) : baseUrl_(baseUrl), styles_(styles) {}

  // The light tree, as nearly every page is: each node's children are its own.
  void WriteTree(lxb_dom_node_t* root) {
    lxb_dom_node_t* node = root->first_child;
    while (node != nullptr) {
      const bool descend = Enter(node);
      if (descend && node->first_child != nullptr) {
        node = node->first_child;
        continue;
      }
      if (descend) Exit(node);
      // Up until a node has a next sibling, closing each element left.
      while (node != nullptr && node != root && node->next == nullptr) {
        node = node->parent;
        if (node != root) Exit(node);
      }
      node = node == nullptr || node == root ? nullptr : node->next;
    }
  }

  // The flat tree (flat_tree.h), as the rendered text walks it: a host's shadow tree in place
  // of its children, which show where its slots take them. An explicit stack of the elements
  // open, each with where its children come from.
  void WriteFlatTree(lxb_dom_node_t* root) {
    struct Open {
      lxb_dom_node_t* element;
      FlatChildren children;  // knows the tree they belong to
    };
    lxb_dom_node_t* treeRoot = root;
    while (treeRoot->parent != nullptr) treeRoot = treeRoot->parent;
    FlatTree flat;
    std::vector<Open> open;
    open.push_back({root, flat.ChildrenOf(root, treeRoot)});
    while (!open.empty()) {
      lxb_dom_node_t* node = FlatTree::Next(open.back().children);
      if (node == nullptr) {
        lxb_dom_node_t* const closed = open.back().element;
        open.pop_back();
        if (!open.empty()) Exit(closed);
        continue;
      }
      const bool descend = Enter(node);
      if (!descend) continue;
      if (!IsElement(node)) {
        Exit(node);
        continue;
      }
      lxb_dom_node_t* const nodeTree = open.back().children.treeRoot;
      open.push_back({node, flat.ChildrenOf(node, nodeTree)});
    }
  }

  std::string Write(lxb_dom_node_t* root) {
    // The element asked for is taken as shown even when hidden itself, as its rendered text is:
    // pages often hide the article until a script reveals it.
    ComputedStyle rootStyle = ComputeStyleWithAncestors(root, styles_);
    if (!rootStyle.rendered()) rootStyle.display = CssDisplay::kBlock;
    rootStyle.visibility = CssVisibility::kVisible;
    styleStack_.push_back(rootStyle);
    if (styles_ != nullptr && styles_->shadowTrees()) {
      WriteFlatTree(root);
    } else {
      WriteTree(root);
    }
    ResolveClosers(&out_);
    while (!out_.empty() && (out_.back() == '\n' || out_.back() == ' ')) out_.pop_back();
    if (!out_.empty()) out_ += '\n';
    return std::move(out_);
  }

 private:
  struct Container {
    std::string marker;  // "- ", "3. " or "> "
    bool quote = false;
    bool markerPending = false;
  };
  struct List {
    bool ordered = false;
    long long next = 1;
    size_t lastItemEnd = static_cast<size_t>(-1);  // where out_ ended at the last item's end
  };
  // A span's start when it begins with the next content written.
  static constexpr size_t kAtNextContent = static_cast<size_t>(-1);
  struct Span {
    enum class Kind { kEmphasis, kLink, kCode, kInert } kind = Kind::kInert;
    std::string* target = nullptr;
    size_t start = 0;
    std::string marker;  // emphasis marker, or the link's address
    std::string_view tag;  // the HTML element that stands in for the emphasis marker
    // Markers of inner spans ('*' 1, '~' 2): an inner opener between two letters could close
    // this span's opener of the same character, so this span is written as HTML then.
    unsigned innerMarkers = 0;
  };
  // A closing emphasis marker after punctuation closes only before white space or punctuation:
  // the character after it is known once more text is written.
  struct PendingCloser {
    std::string* target = nullptr;
    size_t opener = 0;  // where the opening marker is
    size_t closer = 0;  // where the closing marker is
    size_t markerLength = 0;
    std::string_view tag;
  };
  struct TableCell {
    size_t column = 0;
    std::string text;
  };
  struct Table {
    std::vector<std::vector<TableCell>> rows;
    std::vector<size_t> coveredUntil;  // by column: the first row a cell above no longer covers
    size_t column = 0;  // where the current row's next cell may go
    long long colspan = 1;
    long long rowspan = 1;  // of the open cell
    size_t cells = 0;
    size_t fillers = 0;  // empty cells added for spans
    std::string cell;
    bool inCell = false;
  };

  std::string& Target() { return InCell() ? tables_.back().cell : out_; }
  bool InCell() const { return !tables_.empty() && tables_.back().inCell; }
  bool InCodeBlock() const { return preDepth_ > 0 && !InCell(); }

  // A block's edge: a line break waiting from a <br> ends the block rather than showing as "\".
  void RequestBreak(int lines) {
    pendingBreak_ = std::max(pendingBreak_, lines);
    hardBreak_ = false;
  }

  std::string LinePrefix(bool forBlankLine) {
    std::string prefix;
    for (Container& container : containers_) {
      if (container.quote) {
        prefix += forBlankLine ? ">" : "> ";
      } else if (container.markerPending && !forBlankLine) {
        prefix += container.marker;
        container.markerPending = false;
      } else if (!forBlankLine || &container != &containers_.back()) {
        prefix += std::string(container.marker.size(), ' ');
      }
    }
    if (forBlankLine) {
      while (!prefix.empty() && prefix.back() == ' ') prefix.pop_back();
    }
    return prefix;
  }

  // Inserts `text` at `at` in `target`, moving the positions kept in it that lie at or after
  // `movedFrom`.
  void Insert(std::string& target, size_t at, std::string_view text, size_t movedFrom) {
    target.insert(at, text);
    MovePositions(target, movedFrom, static_cast<std::ptrdiff_t>(text.size()));
  }
  void Replace(std::string& target, size_t at, size_t length, std::string_view text) {
    target.replace(at, length, text);
    MovePositions(target, at + length, static_cast<std::ptrdiff_t>(text.size()) - static_cast<std::ptrdiff_t>(length));
  }
  void MovePositions(const std::string& target, size_t from, std::ptrdiff_t delta) {
    const auto move = [&](size_t& position) {
      if (position >= from && position != kAtNextContent) position = static_cast<size_t>(static_cast<std::ptrdiff_t>(position) + delta);
    };
    // Spans start in the order they opened, so the walk stops at the first that lies before
    // `from` (a deep stack is not walked at each change); the code span, which may start anew
    // after those opened inside it, is moved on its own.
    for (size_t i = spans_.size(); i-- > 0;) {
      Span& span = spans_[i];
      if (codeDepth_ > 0 && i == codeSpan_) continue;
      if (span.target != &target || span.start < from) break;  // (those opened outside a cell are older)
      move(span.start);
    }
    if (codeDepth_ > 0 && spans_[codeSpan_].target == &target) move(spans_[codeSpan_].start);
    for (PendingCloser& pending : pendingClosers_) {
      if (pending.target == &target) {
        move(pending.opener);
        move(pending.closer);
      }
    }
    if (&target == &out_) move(lineStart_);
  }

  // Settles the closing markers whose next character is now known; at the end of `boundary`
  // (a line's or cell's end follows) they close as they are. One that cannot close becomes an
  // HTML element, its opening marker too.
  void ResolveClosers(const std::string* boundary) {
    for (size_t i = pendingClosers_.size(); i-- > 0;) {
      const PendingCloser pending = pendingClosers_[i];
      std::string& target = *pending.target;
      const size_t after = pending.closer + pending.markerLength;
      bool closes = true;
      const auto lead = after < target.size() ? static_cast<unsigned char>(target[after]) : 0;
      const size_t nextLength = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      // Text is written a byte at a time: the next character counts once it is whole.
      if (after + nextLength <= target.size()) {
        const char32_t next = CodePointAt(target, after);
        closes = IsMarkdownWhitespace(next) || IsMarkdownPunctuation(next);
      } else if (&target != boundary) {
        continue;
      }
      pendingClosers_.erase(pendingClosers_.begin() + static_cast<std::ptrdiff_t>(i));
      if (closes) continue;
      Replace(target, pending.closer, pending.markerLength, "</" + std::string(pending.tag) + ">");
      Replace(target, pending.opener, pending.markerLength, "<" + std::string(pending.tag) + ">");
    }
  }

  // A code span cannot hold a line break: the part before the break is marked up on its own and
  // the span goes on after it.
  void SplitCodeSpan() {
    if (codeDepth_ > 0 && spans_[codeSpan_].target == &Target()) {
      // (What a code block inside it holds is code already.)
      if (!InCodeBlock()) MarkUp(spans_[codeSpan_]);
      spans_[codeSpan_].start = kAtNextContent;
    }
  }

  // The line breaks asked for so far, with the prefixes of the containers open now.
  void EmitPendingBreak() {
    if (pendingBreak_ > 0 && !out_.empty()) {
      ResolveClosers(&out_);
      if (codeDepth_ > 0) SplitCodeSpan();
      // A hard break only between two lines of one block: at a block's end it would show as "\".
      if (hardBreak_ && pendingBreak_ == 1 && preDepth_ == 0) out_ += '\\';
      if (out_.back() != '\n') out_ += '\n';
      if (pendingBreak_ == 2) out_ += LinePrefix(/*forBlankLine=*/true) + "\n";
      lineStart_ = out_.size();
      pendingSpace_ = false;
    }
    hardBreak_ = false;
    pendingBreak_ = 0;
  }

  // Before any content: the pending line breaks, then the line's prefix. Spans opened since the
  // last content begin after what this writes.
  void Flush(bool headingPrefix = true) {
    ResolveClosers(nullptr);
    std::string& target = Target();
    const size_t before = target.size();
    if (InCell()) {
      if (pendingBreak_ > 0 && !target.empty()) {
        ResolveClosers(&target);
        if (codeDepth_ > 0) SplitCodeSpan();
        target += "<br>";
        pendingSpace_ = false;
      }
      pendingBreak_ = 0;
      if (pendingSpace_ && !target.empty()) target += ' ';
    } else {
      if (!tables_.empty()) WriteBufferedRows();
      EmitPendingBreak();
      if (out_.empty() || out_.back() == '\n') {
        out_ += LinePrefix(/*forBlankLine=*/false);
        if (headingLevel_ > 0 && headingPrefix && preDepth_ == 0) {
          out_ += std::string(static_cast<size_t>(headingLevel_), '#') + " ";
        }
        lineStart_ = out_.size();
        pendingSpace_ = false;
      }
      if (pendingSpace_ && out_.size() > lineStart_) out_ += ' ';
    }
    pendingSpace_ = false;
    MoveOpenedSpans(target, before);
  }

  // Spans opened when target was `before` long, with nothing in them yet, begin after what has
  // been written since (line breaks, prefixes).
  void MoveOpenedSpans(const std::string& target, size_t before) {
    if (target.size() != before) {
      // The spans opened since are the last ones.
      for (size_t i = spans_.size();
           i-- > 0 && spans_[i].target == &target && (spans_[i].start == before || spans_[i].start == kAtNextContent);) {
        spans_[i].start = target.size();
      }
    }
    if (codeDepth_ > 0 && spans_[codeSpan_].start == kAtNextContent && spans_[codeSpan_].target == &target) {
      spans_[codeSpan_].start = target.size();
    }
  }

  // A line break in the text: a hard break, "<br>" where a line cannot end (a cell, a heading),
  // a new line in a code block.
  void LineBreak() {
    if (InCell() || (headingLevel_ > 0 && preDepth_ == 0)) {
      pendingSpace_ = false;  // a blank before a line break is not shown
      Flush();
      if (codeDepth_ > 0) SplitCodeSpan();
      Target() += "<br>";
    } else if (preDepth_ > 0) {
      Flush();
      CodeBlockNewline();
    } else if (hardBreak_) {
      hardBreak_ = false;  // a second break in a row: an empty line
      RequestBreak(2);
    } else if (pendingBreak_ == 0 && out_.size() > lineStart_) {
      // (After a block's end the line is over already: a break there would only be an empty line.)
      RequestBreak(1);
      hardBreak_ = true;
    }
    pendingSpace_ = false;
  }

  void CodeBlockNewline() {
    out_ += '\n';
    out_ += LinePrefix(/*forBlankLine=*/false);
    lineStart_ = out_.size();
  }

  void AppendEscaped(char c, std::string_view rest) {
    std::string& target = Target();
    if (codeDepth_ > 0 && codeTarget_ == &target) {
      // A pipe table splits cells even inside code spans, unless the pipe is escaped.
      if (c == '|' && InCell()) target += '\\';
      target += c;
      return;
    }
    const bool lineStart = InCell() ? target.empty() : target.size() == lineStart_;
    switch (c) {
      case '\\': case '*': case '_': case '`': case '[': case ']': case '<': case '>': case '|': case '~':
        target += '\\';
        break;
      case '#':
        // A heading's line may end in "#"s, which would read as its closing sequence.
        if (lineStart || headingLevel_ > 0) target += '\\';
        break;
      case '-': case '+': case '=': case ':':
        // A list item, a heading underline, a thematic break, a table's delimiter row.
        if (lineStart) target += '\\';
        break;
      case '.': case ')': {
        // "12." or "12)" at the start of a line would begin an ordered list.
        const std::string_view line = std::string_view(target).substr(InCell() ? 0 : lineStart_);
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string_view::npos) target += '\\';
        break;
      }
      case '&':
        if (MayStartReference(rest)) target += '\\';
        break;
      default:
        break;
    }
    target += c;
  }

  void Text(std::string_view text, CssWhiteSpace whiteSpace) {
    if (text.empty()) return;
    if (InCodeBlock()) {
      Flush();
      for (const char c : text) {
        if (c == '\r') continue;
        if (c == '\n') {
          CodeBlockNewline();
        } else {
          out_ += c;
        }
      }
      return;
    }
    // Kept blanks outside a code block collapse as Markdown text does; kept line breaks stay.
    const bool keepLineBreaks = preDepth_ > 0 || whiteSpace == CssWhiteSpace::kPre ||
                                whiteSpace == CssWhiteSpace::kPreWrap || whiteSpace == CssWhiteSpace::kBreakSpaces ||
                                whiteSpace == CssWhiteSpace::kPreLine;
    for (size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '\n' && keepLineBreaks) {
        LineBreak();
      } else if (IsAsciiWhitespace(c)) {
        pendingSpace_ = true;
      } else {
        Flush();
        AppendEscaped(c, text.substr(i + 1));
      }
    }
  }

  void OpenSpan(Span::Kind kind, std::string marker, std::string_view tag = {}) {
    // No markup inside code, nor a link inside a link.
    if (spans_.size() >= kDeepestSpan || preDepth_ > 0 || codeDepth_ > 0 || (kind == Span::Kind::kLink && linkDepth_ > 0)) {
      kind = Span::Kind::kInert;
    }
    Span span;
    span.kind = kind;
    span.target = &Target();
    // A blank before the span belongs outside it.
    if (pendingSpace_ && span.target->size() > (InCell() ? 0 : lineStart_)) Flush();
    span.start = span.target->size();
    span.marker = std::move(marker);
    span.tag = tag;
    if (kind == Span::Kind::kCode) {
      ++codeDepth_;
      codeTarget_ = span.target;
      codeSpan_ = spans_.size();
    }
    if (kind == Span::Kind::kLink) ++linkDepth_;
    spans_.push_back(std::move(span));
  }

  void CloseSpan() {
    if (spans_.empty()) return;
    ResolveClosers(nullptr);
    Span span = std::move(spans_.back());
    spans_.pop_back();
    if (span.kind == Span::Kind::kCode) --codeDepth_;
    if (span.kind == Span::Kind::kLink) --linkDepth_;
    if (span.target != &Target()) return;
    MarkUp(span);
  }

  // Marks up the span's text written so far. Blanks at either end go outside the markers;
  // emphasis that CommonMark's flanking rules would not read as such is written as HTML.
  void MarkUp(const Span& span) {
    if (span.kind == Span::Kind::kInert || span.start > span.target->size()) return;
    std::string& target = *span.target;
    auto [begin, end] = WithoutBlanks(target, span.start, target.size());
    if (begin == end) return;
    const std::string_view content(target.data() + begin, end - begin);
    if (content.find('\n') != std::string_view::npos && (span.kind == Span::Kind::kCode || !OnlyHardBreaks(content))) return;
    std::string opener;
    std::string closer;
    bool closerPending = false;
    switch (span.kind) {
      case Span::Kind::kEmphasis: {
        const char family = span.marker.front();
        const char32_t before = CodePointBefore(target, begin);
        const char32_t first = CodePointAt(target, begin);
        const char32_t last = CodePointBefore(target, end);
        // Markers next to another marker of the same character would merge into one run.
        bool markers = before != static_cast<char32_t>(family) && first != static_cast<char32_t>(family) &&
                       last != static_cast<char32_t>(family);
        // The opener must be left-flanking: before punctuation only after white space or punctuation.
        if (IsMarkdownPunctuation(first) && !IsMarkdownWhitespace(before) && !IsMarkdownPunctuation(before)) markers = false;
        const unsigned familyBit = family == '*' ? 1 : 2;
        if ((span.innerMarkers & familyBit) != 0) markers = false;
        if (markers) {
          // The spans still open enclose this one; only the shallow ones are ever marked up.
          for (size_t i = 0; i < spans_.size() && i < kDeepestSpan; ++i) spans_[i].innerMarkers |= familyBit;
          opener = closer = span.marker;
          closerPending = IsMarkdownPunctuation(last);
        } else {
          opener = "<" + std::string(span.tag) + ">";
          closer = "</" + std::string(span.tag) + ">";
        }
        break;
      }
      case Span::Kind::kCode: {
        if (begin > 0 && target[begin - 1] == '`') {
          // Right after another code span the backquotes would run into its closing ones: the
          // code is written as escaped text instead.
          EscapeCode(target, begin, end);
          return;
        }
        size_t longest = 0;
        for (size_t i = 0, run = 0; i < content.size(); ++i) {
          run = content[i] == '`' ? run + 1 : 0;
          longest = std::max(longest, run);
        }
        const std::string ticks(longest + 1, '`');
        opener = longest == 0 ? ticks : ticks + " ";
        closer = longest == 0 ? ticks : " " + ticks;
        break;
      }
      case Span::Kind::kLink:
        opener = "[";
        closer = "](" + LinkTarget(span.marker) + ")";
        break;
      case Span::Kind::kInert:
        return;
    }
    // Inner closers at this span's end are followed by its closer, which is punctuation.
    for (size_t i = pendingClosers_.size(); i-- > 0;) {
      const PendingCloser& pending = pendingClosers_[i];
      if (pending.target == &target && pending.closer + pending.markerLength == end) {
        pendingClosers_.erase(pendingClosers_.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
    Insert(target, end, closer, end);
    Insert(target, begin, opener, begin + 1);
    if (span.kind == Span::Kind::kLink && begin > 0 && target[begin - 1] == '!') {
      // Right after "!" the brackets would make an image.
      Insert(target, begin - 1, "\\", begin);
      ++begin;
      ++end;
    }
    if (closerPending) {
      pendingClosers_.push_back({&target, begin, end + opener.size(), span.marker.size(), span.tag});
    }
  }

  // Code written raw in [begin, end) of target, rewritten as escaped text (in a cell its pipes are
  // escaped already).
  void EscapeCode(std::string& target, size_t begin, size_t end) {
    const bool inCell = &target != &out_;
    std::string escaped;
    for (size_t i = begin; i < end; ++i) {
      const char c = target[i];
      if (inCell && c == '\\' && i + 1 < end && target[i + 1] == '|') {
        escaped += "\\|";
        ++i;
        continue;
      }
      const auto byte = static_cast<unsigned char>(c);
      const bool punctuation = byte < 0x80 && std::ispunct(byte) != 0;
      if (punctuation) escaped += '\\';
      escaped += c;
    }
    Replace(target, begin, end - begin, escaped);
  }

  // Spends one empty cell of the table's allowance for spans.
  static bool SpendFiller(Table& table) {
    if (table.fillers >= kFillerAllowance + kFillersPerCell * table.cells) return false;
    ++table.fillers;
    return true;
  }

  // The finished cell in the next column that no cell above covers; its spans cover the columns
  // after it and the rows below.
  static void PlaceCell(Table& table, std::string text) {
    if (table.rows.empty()) table.rows.emplace_back();
    const size_t row = table.rows.size() - 1;
    size_t column = table.column;
    while (column < table.coveredUntil.size() && table.coveredUntil[column] > row) {
      if (!SpendFiller(table)) {
        table.coveredUntil.clear();
        break;
      }
      ++column;
    }
    table.rows.back().push_back({column, std::move(text)});
    ++table.cells;
    size_t width = 1;
    while (width < static_cast<size_t>(table.colspan) && SpendFiller(table)) ++width;
    if (table.rowspan > 1) {
      if (table.coveredUntil.size() < column + width) table.coveredUntil.resize(column + width, 0);
      for (size_t c = column; c < column + width; ++c) table.coveredUntil[c] = row + static_cast<size_t>(table.rowspan);
    }
    table.column = column + width;
  }

  void EndTable() {
    Table table = std::move(tables_.back());
    tables_.pop_back();
    WriteTable(table);
  }

  // Content inside a table but in no cell (a caption after rows, say) comes after the rows before
  // it: those are written as a pipe table of their own first.
  void WriteBufferedRows() {
    for (Table& open : tables_) {
      if (open.rows.empty()) continue;
      Table rows;
      rows.rows = std::move(open.rows);
      open.rows.clear();
      open.coveredUntil.clear();
      WriteTable(rows);
    }
  }

  void WriteTable(const Table& table) {
    size_t columns = 0;
    for (const auto& row : table.rows) {
      if (!row.empty()) columns = std::max(columns, row.back().column + 1);
    }
    if (columns == 0) return;
    RequestBreak(2);
    for (size_t r = 0; r < table.rows.size(); ++r) {
      // Only the header row sets the width: a pipe table fills a shorter row with empty cells
      // itself, so a wide row beside many narrow ones costs its own cells, not a grid's. Within
      // a row, the columns that spans cover are empty cells, so later cells keep their columns.
      const auto& row = table.rows[r];
      const size_t cells = r == 0 ? columns : std::max<size_t>(row.empty() ? 0 : row.back().column + 1, 1);
      std::string line = "|";
      size_t next = 0;
      for (size_t c = 0; c < cells; ++c) {
        const bool filled = next < row.size() && row[next].column == c;
        line += " " + (filled ? row[next++].text : std::string()) + " |";
      }
      WriteLine(line);
      if (r == 0) {
        std::string rule = "|";
        for (size_t c = 0; c < columns; ++c) rule += " --- |";
        WriteLine(rule);
      }
    }
    RequestBreak(2);
  }

  // A whole line of markup (not escaped), on its own line.
  void WriteLine(const std::string& line) {
    if (InCell()) {
      Flush();
    } else {
      RequestBreak(1);
      Flush(/*headingPrefix=*/false);
    }
    // A code span open around a block goes on after it, not around its markup.
    if (codeDepth_ > 0) SplitCodeSpan();
    Target() += line;
    RequestBreak(1);
  }

  // Whether the node's children are walked (and Exit called for it).
  bool Enter(lxb_dom_node_t* node) {
    const int type = NodeTypeOf(node);
    const ComputedStyle& parentStyle = styleStack_.back();
    if (type == kTextNode) {
      if (parentStyle.visible() && parentStyle.children != ChildBoxes::kElementsOnly) {
        const std::string_view text = CharacterDataOf(node);
        if (parentStyle.textTransform == CssTextTransform::kNone) {
          Text(text, parentStyle.whiteSpace);
        } else {
          const bool atWordStart = pendingSpace_ || !EndsInWordCharacter(Target());
          Text(TransformText(text, parentStyle.textTransform, parentStyle.casing, atWordStart), parentStyle.whiteSpace);
        }
      }
      return false;
    }
    if (type != kElementNode || parentStyle.children == ChildBoxes::kNone) return false;
    const ComputedStyle style = ComputeStyle(node, parentStyle, styles_);
    if (!style.rendered()) return false;
    const std::string_view name = RoleName(node);
    if (style.children == ChildBoxes::kNone && name != "br" && name != "hr" && name != "img") {
      // Its contents are skipped (content-visibility: hidden, a control): one empty box, which
      // opens nothing that would wait for its end.
      if (style.blockLevel()) RequestBreak(1);
      return false;
    }
    const bool descend = EnterElement(node, name, style);
    if (descend) styleStack_.push_back(style);
    return descend;
  }

  bool EnterElement(lxb_dom_node_t* node, std::string_view name, const ComputedStyle& style) {
    if (name == "details" && FindAttribute(node, "open") == nullptr) {
      // A closed <details> shows its summary only.
      for (lxb_dom_node_t* child = node->first_child; child != nullptr; child = child->next) {
        if (IsHtmlTag(child, LXB_TAG_SUMMARY)) {
          RequestBreak(2);
          Text(std::string(Trim(CharacterDataOfDescendants(child))), CssWhiteSpace::kNormal);
          RequestBreak(2);
          break;
        }
      }
      return false;
    }
    const bool cellOpen = InCell();
    // In a cell or a code block, blocks are only line breaks: neither holds Markdown's blocks.
    const bool plainText = cellOpen || preDepth_ > 0;
    if (IsHeading(name)) {
      if (plainText) {
        RequestBreak(1);
        return true;
      }
      RequestBreak(2);
      headingLevel_ = name[1] - '0';
    } else if (name == "br") {
      LineBreak();
      return false;
    } else if (name == "hr") {
      if (plainText) {
        RequestBreak(1);
      } else {
        RequestBreak(2);  // after a paragraph's line, "---" would underline it as a heading
        WriteLine("---");
        RequestBreak(2);
      }
      return false;
    } else if (name == "img") {
      const std::string_view source = AttributeValueOf(node, "src");
      // Code holds no image: its markup would show as text.
      const bool inCode = InCodeBlock() || (codeDepth_ > 0 && codeTarget_ == &Target());
      if (!source.empty() && style.visible() && !inCode) {
        Flush();
        Target() += "![" + ImageDescription(AttributeValueOf(node, "alt")) + "](" +
                    LinkTarget(ResolveUrl(baseUrl_, Trim(source))) + ")";
      }
      return false;
    } else if (name == "pre") {
      if (plainText) {
        RequestBreak(1);
        ++preDepth_;
        return true;
      }
      RequestBreak(2);
      WriteLine("```");
      fenceStart_ = out_.size() - 3;
      ++preDepth_;
    } else if (name == "ul" || name == "ol") {
      if (plainText) {
        RequestBreak(1);
        return true;
      }
      RequestBreak(containers_.empty() ? 2 : 1);
      List list;
      list.ordered = name == "ol";
      if (list.ordered) {
        list.next = ListStart(AttributeValueOf(node, "start"));
      }
      lists_.push_back(list);
    } else if (name == "li") {
      RequestBreak(1);
      if (plainText) return true;
      Container item;
      if (!lists_.empty() && lists_.back().ordered) {
        item.marker = std::to_string(lists_.back().next) + ". ";
        lists_.back().next = std::min(lists_.back().next + 1, kLargestListNumber);
      } else {
        item.marker = "- ";
      }
      item.markerPending = true;
      // A list that CommonMark sees begin right after a paragraph's line must begin at 1: a
      // blank line first lets any number begin it.
      if (!lists_.empty() && lists_.back().ordered && item.marker != "1. " && lists_.back().lastItemEnd != out_.size()) {
        RequestBreak(2);
      }
      containers_.push_back(item);
    } else if (name == "blockquote") {
      if (plainText) {
        RequestBreak(1);
        return true;
      }
      RequestBreak(2);
      const size_t before = out_.size();
      EmitPendingBreak();  // the blank line before the quote is not part of it
      MoveOpenedSpans(out_, before);
      containers_.push_back({"> ", true, false});
    } else if (name == "table") {
      if (plainText) {
        nestedTables_ += 1;
        return true;
      }
      RequestBreak(2);
      tables_.emplace_back();
    } else if (name == "tr") {
      if (nestedTables_ > 0) {
        RequestBreak(1);
      } else if (!tables_.empty()) {
        tables_.back().rows.emplace_back();
        tables_.back().column = 0;
      }
    } else if (name == "thead" || name == "tbody" || name == "tfoot") {
      // Row spans end with their row group.
      if (nestedTables_ == 0 && !tables_.empty()) tables_.back().coveredUntil.clear();
    } else if (name == "td" || name == "th") {
      if (nestedTables_ > 0) {
        pendingSpace_ = true;
      } else if (!tables_.empty()) {
        Table& table = tables_.back();
        if (table.rows.empty()) table.rows.emplace_back();
        table.colspan = SpanAttribute(AttributeValueOf(node, "colspan"), 1, kLargestColspan);
        table.rowspan = SpanAttribute(AttributeValueOf(node, "rowspan"), kLargestRowspan, kLargestRowspan);
        table.inCell = true;
        table.cell.clear();
        pendingBreak_ = 0;
        pendingSpace_ = false;
      }
    } else if (name == "em" || name == "i" || name == "cite" || name == "var" || name == "dfn") {
      OpenSpan(Span::Kind::kEmphasis, "*", "em");
    } else if (name == "strong" || name == "b") {
      OpenSpan(Span::Kind::kEmphasis, "**", "strong");
    } else if (name == "del" || name == "s" || name == "strike") {
      OpenSpan(Span::Kind::kEmphasis, "~~", "del");
    } else if (name == "code" || name == "kbd" || name == "samp" || name == "tt") {
      OpenSpan(Span::Kind::kCode, "");
    } else if (name == "a") {
      const std::string_view href = Trim(AttributeValueOf(node, "href"));
      const bool usable = !href.empty() && !AsciiLower(href).starts_with("javascript:");
      OpenSpan(usable ? Span::Kind::kLink : Span::Kind::kInert, usable ? ResolveUrl(baseUrl_, href) : "");
    } else if (IsBlock(name) || style.blockLevel()) {
      RequestBreak(plainText ? 1 : 2);
    }
    return style.children != ChildBoxes::kNone;
  }

  void Exit(lxb_dom_node_t* node) {
    if (NodeTypeOf(node) != kElementNode) return;
    const bool blockLevel = styleStack_.back().blockLevel();
    styleStack_.pop_back();
    const std::string_view name = RoleName(node);
    const bool plainText = InCell() || preDepth_ > 0;
    if (IsHeading(name)) {
      if (plainText) {
        RequestBreak(1);
        return;
      }
      headingLevel_ = 0;
      RequestBreak(2);
    } else if (name == "pre") {
      --preDepth_;
      if (preDepth_ > 0 || InCell()) {
        RequestBreak(1);
        return;
      }
      // The fence is longer than any run of backquotes in the block, which would close it.
      size_t longest = 0;
      for (size_t i = fenceStart_ + 3, run = 0; i < out_.size(); ++i) {
        run = out_[i] == '`' ? run + 1 : 0;
        longest = std::max(longest, run);
      }
      const std::string fence(std::max<size_t>(longest + 1, 3), '`');
      if (codeDepth_ > 0) spans_[codeSpan_].start = kAtNextContent;  // a code span around goes on after
      if (fence.size() > 3) Insert(out_, fenceStart_, fence.substr(3), fenceStart_ + 1);
      WriteLine(fence);
      RequestBreak(2);
    } else if (name == "ul" || name == "ol") {
      if (plainText) {
        RequestBreak(1);
        return;
      }
      if (!lists_.empty()) lists_.pop_back();
      RequestBreak(containers_.empty() ? 2 : 1);
    } else if (name == "li") {
      RequestBreak(1);
      if (plainText) return;
      // An item that wrote nothing has no marker for the next one to follow.
      const bool written = !containers_.empty() && !containers_.back().markerPending;
      if (!containers_.empty()) containers_.pop_back();
      if (!lists_.empty() && written) lists_.back().lastItemEnd = out_.size();
    } else if (name == "blockquote") {
      if (plainText) {
        RequestBreak(1);
        return;
      }
      if (!containers_.empty()) containers_.pop_back();
      RequestBreak(2);
    } else if (name == "table") {
      if (nestedTables_ > 0) {
        --nestedTables_;
        RequestBreak(1);
      } else if (!tables_.empty()) {
        EndTable();
      }
    } else if (name == "td" || name == "th") {
      if (nestedTables_ == 0 && !tables_.empty() && tables_.back().inCell) {
        Table& table = tables_.back();
        ResolveClosers(&table.cell);
        table.inCell = false;
        PlaceCell(table, std::string(Trim(table.cell)));
        table.cell.clear();
        pendingBreak_ = 0;
        pendingSpace_ = false;
      }
    } else if (IsSpanElement(name)) {
      CloseSpan();
    } else if (IsBlock(name) || blockLevel) {
      RequestBreak(plainText ? 1 : 2);
    }
  }

  // The text of a subtree (for a closed <details>'s summary).
  static std::string CharacterDataOfDescendants(lxb_dom_node_t* root) {
    std::string text;
    for (lxb_dom_node_t* node = root->first_child; node != nullptr; node = NextInSubtree(node, root)) {
      if (NodeTypeOf(node) == kTextNode) text += CharacterDataOf(node);
    }
    return text;
  }

  std::string_view baseUrl_;
  const PageStyles* styles_;
  std::vector<ComputedStyle> styleStack_;  // of the elements entered, the asked one first
  std::string out_;
  size_t lineStart_ = 0;  // where the current line's content begins in out_, after its prefix
  int pendingBreak_ = 0;  // 1: a line break, 2: a blank line, before the next content
  bool hardBreak_ = false;  // a <br> waits to be written as "\" if its line goes on in its block
  bool pendingSpace_ = false;
  int headingLevel_ = 0;
  int preDepth_ = 0;
  size_t fenceStart_ = 0;  // where the open code block's fence is in out_
  int codeDepth_ = 0;
  const std::string* codeTarget_ = nullptr;  // what the open code span writes to
  size_t codeSpan_ = 0;  // the open code span's place in spans_
  int linkDepth_ = 0;
  int nestedTables_ = 0;
  std::vector<Container> containers_;
  std::vector<List> lists_;
  std::vector<Span> spans_;
  std::vector<PendingCloser> pendingClosers_;
  std::vector<Table> tables_;
};

// scheme://authority of an absolute address, and where its path starts.
bool SplitBase(std::string_view base, std::string_view& origin, std::string_view& path) {
  const size_t colon = base.find(':');
  if (colon == std::string_view::npos || colon == 0 || base.substr(colon, 3) != "://") return false;
  const size_t pathStart = base.find_first_of("/?#", colon + 3);
  origin = base.substr(0, pathStart);
  path = pathStart == std::string_view::npos ? std::string_view() : base.substr(pathStart);
  return true;
}

bool HasScheme(std::string_view href) {
  const size_t colon = href.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  for (size_t i = 0; i < colon; ++i) {
    const char c = href[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))) return false;
  }
  return true;
}

std::string RemoveDotSegments(std::string_view path) {
  std::vector<std::string_view> segments;
  size_t start = 1;  // path starts with "/"
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view segment = path.substr(start, end - start);
    const bool last = end == path.size();
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
      if (last) segments.push_back("");
    } else if (segment == ".") {
      if (last) segments.push_back("");
    } else {
      segments.push_back(segment);
    }
    start = end + 1;
  }
  std::string result;
  for (const std::string_view segment : segments) {
    result += '/';
    result += segment;
  }
  return result.empty() ? "/" : result;
}

}  // namespace

bool IsMarkdownPunctuation(char32_t codePoint) { return InRanges(kPunctuation, codePoint); }

bool IsMarkdownWhitespace(char32_t codePoint) { return InRanges(kWhitespace, codePoint); }

std::string ResolveUrl(std::string_view base, std::string_view href) {
  if (HasScheme(href)) return std::string(href);
  std::string_view origin;
  std::string_view basePath;
  if (!SplitBase(base, origin, basePath)) return std::string(href);
  if (href.starts_with("//")) return std::string(origin.substr(0, origin.find(':') + 1)) + std::string(href);
  const std::string_view pathOnly = basePath.substr(0, basePath.find_first_of("?#"));
  if (href.empty()) return std::string(base.substr(0, base.find('#')));
  if (href.front() == '#') return std::string(base.substr(0, base.find('#'))) + std::string(href);
  if (href.front() == '?') return std::string(origin) + std::string(pathOnly.empty() ? "/" : pathOnly) + std::string(href);
  const size_t suffixStart = href.find_first_of("?#");
  const std::string_view hrefPath = href.substr(0, suffixStart);
  const std::string_view suffix = suffixStart == std::string_view::npos ? std::string_view() : href.substr(suffixStart);
  std::string path;
  if (hrefPath.starts_with('/')) {
    path = hrefPath;
  } else {
    const std::string_view directory = pathOnly.substr(0, pathOnly.rfind('/') == std::string_view::npos ? 0 : pathOnly.rfind('/') + 1);
    path = (directory.empty() ? std::string("/") : std::string(directory)) + std::string(hrefPath);
  }
  return std::string(origin) + RemoveDotSegments(path) + std::string(suffix);
}

std::string ElementMarkdown(const HtmlNode& element, std::string_view baseUrl) {
  if (element.node == nullptr) return {};
  const PageStyles* styles = element.tree != nullptr ? &element.tree->Styles() : nullptr;
  return MarkdownWriter(baseUrl, styles).Write(element.node);
}

std::string PageMarkdown(std::string_view utf8Page, std::string_view selector, std::string_view baseUrl) {
  const std::shared_ptr<const HtmlTree> tree = HtmlTree::Parse(utf8Page);
  if (tree == nullptr) return {};
  std::vector<lxb_dom_node_t*> found;
  if (!SelectNodes(tree->document(), selector, /*firstOnly=*/true, found) || found.empty()) return {};
  return ElementMarkdown(HtmlNode{tree, found.front()}, baseUrl);
}
