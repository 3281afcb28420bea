#include "article/article_fetch.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "base/event_hooks.h"
#include "html/render/html_inner_text.h"
#include "html/html_node_access.h"
#include "html/html_selector.h"
#include "net/page_stream_decoder.h"

namespace {

// "#name" where name needs no CSS escaping: looked up by id, as the Text path always did (CSS
// would match ids without regard to case in quirks mode).
bool IsPlainIdSelector(std::string_view selector) {
  if (selector.size() < 2 || selector[0] != '#') return false;
  const std::string_view name = selector.substr(1);
  if (name[0] >= '0' && name[0] <= '9') return false;
  if (name[0] == '-' && (name.size() == 1 || (name[1] >= '0' && name[1] <= '9'))) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || static_cast<unsigned char>(c) >= 0x80;
  });
}

lxb_dom_node_t* ElementById(lxb_dom_node_t* root, std::string_view id) {
  for (lxb_dom_node_t* node = root->first_child; node != nullptr; node = NextInSubtree(node, root)) {
    if (!IsElement(node)) continue;
    lxb_dom_attr_t* attribute = FindAttribute(node, "id");
    if (attribute != nullptr && AttributeValue(attribute) == id) return node;
  }
  return nullptr;
}

lxb_dom_node_t* FindElement(lxb_dom_node_t* document, std::string_view selector) {
  if (IsPlainIdSelector(selector)) return ElementById(document, selector.substr(1));
  std::vector<lxb_dom_node_t*> found;
  if (!SelectNodes(document, selector, /*firstOnly=*/true, found) || found.empty()) return nullptr;
  return found.front();
}

// The text of the first <title>, its ASCII white space stripped and collapsed, as
// HtmlDocument::Title gives it.
std::string TitleOf(lxb_dom_node_t* document) {
  for (lxb_dom_node_t* node = document->first_child; node != nullptr;
       node = NextInSubtree(node, document)) {
    if (!IsHtmlTag(node, LXB_TAG_TITLE)) continue;
    std::string title;
    bool pendingBlank = false;
    for (lxb_dom_node_t* child = node->first_child; child != nullptr; child = child->next) {
      if (!IsText(child)) continue;
      for (const char c : CharacterDataOf(child)) {
        if (IsAsciiWhitespace(c)) {
          pendingBlank = !title.empty();
        } else if (c != '\0') {
          if (pendingBlank) title += ' ';
          pendingBlank = false;
          title += c;
        }
      }
    }
    return title;
  }
  return std::string();
}

// The title and the selected element's text of a parsed page.
ArticleContent ReadTree(std::shared_ptr<const HtmlTree> tree, std::string_view selector) {
  ArticleContent content;
  if (tree == nullptr) return content;
  content.pageCut = tree->cut();
  lxb_dom_node_t* const document = tree->document();
  content.title = TitleOf(document);
  if (lxb_dom_node_t* element = FindElement(document, selector)) {
    content.article = HtmlNode{std::move(tree), element};
    content.hasArticle = true;
    content.text = RenderedText(content.article, "\n");
    content.tooComplex = content.article.tree->Styles().incomplete();
  }
  return content;
}

}  // namespace

ArticleContent ReadArticleUtf8(std::string_view utf8Page, std::string_view selector) {
  return ReadTree(HtmlTree::Parse(utf8Page), selector);
}

ArticleContent ReadArticleTree(std::shared_ptr<const HtmlTree> tree, std::string_view selector) {
  return ReadTree(std::move(tree), selector);
}

ArticleFetch FetchArticle(const HttpRequestSettings& settings, const TransferProgress& progress,
                          std::string_view selector) {
  ArticleFetch fetch;
  // The page is decoded and parsed as it arrives: when the last byte is in, only the end of
  // the parse and the reading of the tree are left.
  std::unique_ptr<HtmlTreeBuilder> builder;
  PageStreamDecoder decoder([&builder](std::string_view utf8) { builder->Feed(utf8); });
  const auto start = [&](std::string_view headerBlock) {
    builder = std::make_unique<HtmlTreeBuilder>();
    decoder.Reset();
    decoder.SetHeaders(headerBlock);
  };
  HttpRequestSettings streaming = settings;
  streaming.bodySink = [&](std::string_view headerBlock, std::string_view bytes, bool restart) {
    if (restart || builder == nullptr) start(headerBlock);
    decoder.Feed(bytes);
  };
  fetch.outcome = PerformHttpRequest(streaming, progress, [&](HttpOutcome& outcome) {
    // A body that was cut or cancelled is read as far as it came; the outcome says it is not
    // whole.
    if (builder == nullptr) start(outcome.responseHeaders);
    decoder.Finish();
    fetch.charset = decoder.charset();
    // Where decoding has always let waiting events through.
    ProcessEvents();
  });
  if (!fetch.outcome.responded || builder == nullptr) return fetch;
  std::shared_ptr<const HtmlTree> tree = builder->Finish();
  builder.reset();
  static_cast<ArticleContent&>(fetch) = ReadTree(std::move(tree), selector);
  return fetch;
}
