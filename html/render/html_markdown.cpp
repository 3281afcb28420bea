#include "html/render/html_markdown.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "html/style/computed_style.h"
#include "html/style/css_style.h"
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

// Characters a link target may not hold raw in Markdown.
std::string LinkTarget(std::string_view url) {
  std::string target;
  for (const char c : url) {
    if (c == ' ') {
      target += "%20";
    } else if (c == '(') {
      target += "%28";
    } else if (c == ')') {
      target += "%29";
    } else if (c != '\n' && c != '\r' && c != '\t') {
      target += c;
    }
  }
  return target;
}

std::string EscapeBrackets(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    if (c == '[' || c == ']' || c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

class MarkdownWriter {
 public:
  MarkdownWriter(std::string_view baseUrl, const PageStyles* styles) : baseUrl_(baseUrl), styles_(styles) {}

  std::string Write(lxb_dom_node_t* root) {
    // The element asked for is taken as shown even when hidden itself, as its rendered text is:
    // pages often hide the article until a script reveals it.
    ComputedStyle rootStyle = ComputeStyleWithAncestors(root, styles_);
    if (!rootStyle.rendered()) rootStyle.display = CssDisplay::kBlock;
    rootStyle.visibility = CssVisibility::kVisible;
    styleStack_.push_back(rootStyle);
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
  };
  struct Span {
    enum class Kind { kEmphasis, kLink, kCode, kInert } kind = Kind::kInert;
    std::string* target = nullptr;
    size_t start = 0;
    std::string marker;  // emphasis marker, or the link's address
  };
  struct Table {
    std::vector<std::vector<std::string>> rows;
    std::string cell;
    bool inCell = false;
  };

  std::string& Target() { return InCell() ? tables_.back().cell : out_; }
  bool InCell() const { return !tables_.empty() && tables_.back().inCell; }

  void RequestBreak(int lines) { pendingBreak_ = std::max(pendingBreak_, lines); }

  bool AtLineStart() {
    const std::string& target = Target();
    return target.size() == lineStart_ || target.empty();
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

  // The line breaks asked for so far, with the prefixes of the containers open now.
  void EmitPendingBreak() {
    // A hard break only between two lines of one block: at a block's end it would show as "\".
    if (hardBreak_ && pendingBreak_ == 1) out_ += '\\';
    hardBreak_ = false;
    if (pendingBreak_ > 0 && !out_.empty()) {
      if (out_.back() != '\n') out_ += '\n';
      if (pendingBreak_ == 2) out_ += LinePrefix(/*forBlankLine=*/true) + "\n";
      lineStart_ = out_.size();
      pendingSpace_ = false;
    }
    pendingBreak_ = 0;
  }

  // Before any content: the pending line breaks, then the line's prefix.
  void Flush() {
    std::string& target = Target();
    if (InCell()) {
      if (pendingBreak_ > 0 && !target.empty()) {
        target += "<br>";
        pendingSpace_ = false;
      }
      pendingBreak_ = 0;
      if (pendingSpace_ && !target.empty()) target += ' ';
      pendingSpace_ = false;
      return;
    }
    EmitPendingBreak();
    if (out_.empty() || out_.back() == '\n') {
      out_ += LinePrefix(/*forBlankLine=*/false);
      if (headingLevel_ > 0) out_ += std::string(static_cast<size_t>(headingLevel_), '#') + " ";
      lineStart_ = out_.size();
      pendingSpace_ = false;
    }
    if (pendingSpace_ && out_.size() > lineStart_) out_ += ' ';
    pendingSpace_ = false;
  }

  void AppendEscaped(char c) {
    std::string& target = Target();
    if (codeDepth_ == 0) {
      const bool lineStart = InCell() ? target.empty() : target.size() == lineStart_;
      switch (c) {
        case '\\': case '*': case '_': case '`': case '[': case ']': case '<': case '>':
          target += '\\';
          break;
        case '|':
          if (InCell()) target += '\\';
          break;
        case '#': case '-': case '+': case '=':
          if (lineStart) target += '\\';
          break;
        case '.': {
          // "12." at the start of a line would begin an ordered list.
          const std::string_view line = std::string_view(target).substr(InCell() ? 0 : lineStart_);
          if (!line.empty() && line.find_first_not_of("0123456789") == std::string_view::npos) target += '\\';
          break;
        }
        default:
          break;
      }
    }
    target += c;
  }

  void Text(std::string_view text, CssWhiteSpace whiteSpace) {
    const bool keepBlanks = preDepth_ > 0 || whiteSpace == CssWhiteSpace::kPre || whiteSpace == CssWhiteSpace::kPreWrap ||
                            whiteSpace == CssWhiteSpace::kBreakSpaces;
    if (keepBlanks) {
      if (preDepth_ == 0) Flush();
      for (const char c : text) {
        if (c == '\r') continue;
        if (c == '\n') {
          if (InCell()) {
            Target() += "<br>";
          } else {
            out_ += '\n';
            out_ += LinePrefix(false);
            lineStart_ = out_.size();
          }
          continue;
        }
        Target() += c;
      }
      return;
    }
    for (size_t i = 0; i < text.size();) {
      const char c = text[i];
      if (c == '\n' && whiteSpace == CssWhiteSpace::kPreLine) {
        if (InCell()) {
          Target() += "<br>";
        } else if (out_.size() > lineStart_) {
          hardBreak_ = true;
          RequestBreak(1);
        }
        pendingSpace_ = false;
        ++i;
        continue;
      }
      if (IsAsciiWhitespace(c)) {
        pendingSpace_ = true;
        ++i;
        continue;
      }
      Flush();
      AppendEscaped(c);
      ++i;
    }
  }

  void OpenSpan(Span::Kind kind, std::string marker) {
    if (spans_.size() >= kDeepestSpan) kind = Span::Kind::kInert;
    Span span;
    span.kind = kind;
    span.target = &Target();
    // A blank before the span belongs outside it.
    if (pendingSpace_ && span.target->size() > (InCell() ? 0 : lineStart_)) Flush();
    span.start = span.target->size();
    span.marker = std::move(marker);
    if (kind == Span::Kind::kCode) ++codeDepth_;
    spans_.push_back(std::move(span));
  }

  void CloseSpan() {
    if (spans_.empty()) return;
    Span span = std::move(spans_.back());
    spans_.pop_back();
    if (span.kind == Span::Kind::kCode) --codeDepth_;
    if (span.kind == Span::Kind::kInert || span.target != &Target() || span.start > span.target->size()) return;
    std::string& target = *span.target;
    const std::string content = target.substr(span.start);
    const std::string_view trimmed = Trim(content);
    if (trimmed.empty() || content.find('\n') != std::string::npos) return;
    std::string marked;
    switch (span.kind) {
      case Span::Kind::kEmphasis:
        marked = span.marker + std::string(trimmed) + span.marker;
        break;
      case Span::Kind::kCode: {
        const std::string ticks = trimmed.find('`') == std::string_view::npos ? "`" : "`` ";
        const std::string closing = ticks == "`" ? "`" : " ``";
        marked = ticks + std::string(trimmed) + closing;
        break;
      }
      case Span::Kind::kLink:
        marked = "[" + std::string(trimmed) + "](" + LinkTarget(span.marker) + ")";
        break;
      case Span::Kind::kInert:
        break;
    }
    target.resize(span.start);
    if (!content.empty() && IsAsciiWhitespace(content.front())) target += ' ';
    target += marked;
    if (content.size() > trimmed.size() && IsAsciiWhitespace(content.back())) pendingSpace_ = true;
  }

  void StartTable() {
    Table table;
    tables_.push_back(std::move(table));
  }

  void EndTable() {
    Table table = std::move(tables_.back());
    tables_.pop_back();
    size_t columns = 0;
    for (const auto& row : table.rows) columns = std::max(columns, row.size());
    if (columns == 0) return;
    RequestBreak(2);
    for (size_t r = 0; r < table.rows.size(); ++r) {
      // Only the header row sets the width: a pipe table fills a shorter row with empty cells
      // itself, so a wide row beside many narrow ones costs its own cells, not a grid's.
      const size_t cells = r == 0 ? columns : std::max<size_t>(table.rows[r].size(), 1);
      std::string line = "|";
      for (size_t c = 0; c < cells; ++c) {
        const std::string& cell = c < table.rows[r].size() ? table.rows[r][c] : std::string();
        line += " " + cell + " |";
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
      Target() += line;
      RequestBreak(1);
      return;
    }
    RequestBreak(1);
    Flush();
    out_ += line;
    RequestBreak(1);
  }

  // Whether the node's children are walked (and Exit called for it).
  bool Enter(lxb_dom_node_t* node) {
    const int type = NodeTypeOf(node);
    const ComputedStyle& parentStyle = styleStack_.back();
    if (type == kTextNode) {
      if (parentStyle.visible() && parentStyle.children != ChildBoxes::kElementsOnly) {
        Text(CharacterDataOf(node), parentStyle.whiteSpace);
      }
      return false;
    }
    if (type != kElementNode || parentStyle.children == ChildBoxes::kNone) return false;
    const ComputedStyle style = ComputeStyle(node, parentStyle, styles_);
    if (!style.rendered()) return false;
    const std::string_view name = LocalNameOf(node);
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
    if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6') {
      if (cellOpen) return true;
      RequestBreak(2);
      headingLevel_ = name[1] - '0';
    } else if (name == "br") {
      if (cellOpen) {
        Target() += "<br>";
        pendingSpace_ = false;
      } else if (headingLevel_ > 0) {
        pendingSpace_ = true;
      } else if (hardBreak_) {
        hardBreak_ = false;  // a second <br> in a row: an empty line
        RequestBreak(2);
      } else if (out_.size() > lineStart_) {
        hardBreak_ = true;
        RequestBreak(1);
      }
      return false;
    } else if (name == "hr") {
      WriteLine("---");
      RequestBreak(2);
      return false;
    } else if (name == "img") {
      const std::string_view source = AttributeValueOf(node, "src");
      if (!source.empty() && style.visible()) {
        Flush();
        Target() += "![" + EscapeBrackets(Trim(AttributeValueOf(node, "alt"))) + "](" +
                    LinkTarget(ResolveUrl(baseUrl_, Trim(source))) + ")";
      }
      return false;
    } else if (name == "pre") {
      if (cellOpen) {
        ++preDepth_;
        return true;
      }
      RequestBreak(2);
      WriteLine("```");
      ++preDepth_;
      Flush();
    } else if (name == "ul" || name == "ol") {
      RequestBreak(containers_.empty() ? 2 : 1);
      List list;
      list.ordered = name == "ol";
      if (list.ordered) {
        list.next = ListStart(AttributeValueOf(node, "start"));
      }
      lists_.push_back(list);
    } else if (name == "li") {
      if (cellOpen) {
        RequestBreak(1);
        return true;
      }
      RequestBreak(1);
      Container item;
      if (!lists_.empty() && lists_.back().ordered) {
        item.marker = std::to_string(lists_.back().next) + ". ";
        lists_.back().next = std::min(lists_.back().next + 1, kLargestListNumber);
      } else {
        item.marker = "- ";
      }
      item.markerPending = true;
      containers_.push_back(item);
    } else if (name == "blockquote") {
      if (cellOpen) return true;
      RequestBreak(2);
      EmitPendingBreak();  // the blank line before the quote is not part of it
      containers_.push_back({"> ", true, false});
    } else if (name == "table") {
      if (cellOpen) {
        nestedTables_ += 1;
        return true;
      }
      RequestBreak(2);
      StartTable();
    } else if (name == "tr") {
      if (nestedTables_ > 0) {
        RequestBreak(1);
      } else if (!tables_.empty()) {
        tables_.back().rows.emplace_back();
      }
    } else if (name == "td" || name == "th") {
      if (nestedTables_ > 0) {
        pendingSpace_ = true;
      } else if (!tables_.empty()) {
        if (tables_.back().rows.empty()) tables_.back().rows.emplace_back();
        tables_.back().inCell = true;
        tables_.back().cell.clear();
        pendingBreak_ = 0;
        pendingSpace_ = false;
      }
    } else if (name == "em" || name == "i" || name == "cite" || name == "var" || name == "dfn") {
      OpenSpan(Span::Kind::kEmphasis, "*");
    } else if (name == "strong" || name == "b") {
      OpenSpan(Span::Kind::kEmphasis, "**");
    } else if (name == "del" || name == "s" || name == "strike") {
      OpenSpan(Span::Kind::kEmphasis, "~~");
    } else if (name == "code" || name == "kbd" || name == "samp" || name == "tt") {
      OpenSpan(preDepth_ > 0 ? Span::Kind::kInert : Span::Kind::kCode, "");
    } else if (name == "a") {
      const std::string_view href = Trim(AttributeValueOf(node, "href"));
      const bool usable = !href.empty() && !AsciiLower(href).starts_with("javascript:");
      OpenSpan(usable ? Span::Kind::kLink : Span::Kind::kInert, usable ? ResolveUrl(baseUrl_, href) : "");
    } else if (IsBlock(name)) {
      if (cellOpen) {
        RequestBreak(1);
      } else {
        RequestBreak(2);
      }
    }
    return style.children != ChildBoxes::kNone;
  }

  void Exit(lxb_dom_node_t* node) {
    if (NodeTypeOf(node) != kElementNode) return;
    styleStack_.pop_back();
    const std::string_view name = LocalNameOf(node);
    const bool cellOpen = InCell();
    if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6') {
      if (cellOpen) return;
      headingLevel_ = 0;
      RequestBreak(2);
    } else if (name == "pre") {
      --preDepth_;
      if (cellOpen) return;
      WriteLine("```");
      RequestBreak(2);
    } else if (name == "ul" || name == "ol") {
      if (!lists_.empty()) lists_.pop_back();
      RequestBreak(containers_.empty() ? 2 : 1);
    } else if (name == "li") {
      if (cellOpen) return;
      if (!containers_.empty()) containers_.pop_back();
      RequestBreak(1);
    } else if (name == "blockquote") {
      if (cellOpen) return;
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
        table.inCell = false;
        table.rows.back().push_back(std::string(Trim(table.cell)));
        table.cell.clear();
        pendingBreak_ = 0;
        pendingSpace_ = false;
      }
    } else if (name == "em" || name == "i" || name == "cite" || name == "var" || name == "dfn" || name == "strong" ||
               name == "b" || name == "del" || name == "s" || name == "strike" || name == "code" || name == "kbd" ||
               name == "samp" || name == "tt" || name == "a") {
      CloseSpan();
    } else if (IsBlock(name)) {
      RequestBreak(cellOpen ? 1 : 2);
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
  int codeDepth_ = 0;
  int nestedTables_ = 0;
  std::vector<Container> containers_;
  std::vector<List> lists_;
  std::vector<Span> spans_;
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
