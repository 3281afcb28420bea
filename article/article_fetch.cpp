#include "article/article_fetch.h"

#include <algorithm>
#include <vector>

#include "base/event_hooks.h"
#include "html/html_inner_text.h"
#include "html/html_node_access.h"
#include "html/html_selector.h"
#include "net/page_decoder.h"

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

myhtml_tree_node_t* ElementById(myhtml_tree_node_t* root, std::string_view id) {
  for (myhtml_tree_node_t* node = root->child; node != nullptr; node = NextInSubtree(node, root)) {
    if (!IsElement(node)) continue;
    myhtml_tree_attr_t* attribute = FindAttribute(node, "id");
    if (attribute != nullptr && AttributeValue(attribute) == id) return node;
  }
  return nullptr;
}

myhtml_tree_node_t* FindElement(myhtml_tree_node_t* document, std::string_view selector) {
  if (IsPlainIdSelector(selector)) return ElementById(document, selector.substr(1));
  std::vector<myhtml_tree_node_t*> found;
  if (!SelectNodes(document, selector, /*firstOnly=*/true, found) || found.empty()) return nullptr;
  return found.front();
}

// The text of the first <title>, its ASCII white space stripped and collapsed, as
// HtmlDocument::Title gives it.
std::string TitleOf(myhtml_tree_node_t* document) {
  for (myhtml_tree_node_t* node = document->child; node != nullptr;
       node = NextInSubtree(node, document)) {
    if (!IsHtmlTag(node, MyHTML_TAG_TITLE)) continue;
    std::string title;
    bool pendingBlank = false;
    for (myhtml_tree_node_t* child = node->child; child != nullptr; child = child->next) {
      if (child->tag_id != MyHTML_TAG__TEXT) continue;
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
  myhtml_tree_node_t* const document = tree->document();
  content.title = TitleOf(document);
  if (myhtml_tree_node_t* element = FindElement(document, selector)) {
    content.article = HtmlNode{std::move(tree), element};
    content.hasArticle = true;
    content.text = RenderedText(content.article, "\n");
  }
  return content;
}

}  // namespace

ArticleContent ReadArticleUtf8(std::string_view utf8Page, std::string_view selector) {
  return ReadTree(HtmlTree::Parse(utf8Page), selector);
}

ArticleFetch FetchArticle(const HttpRequestSettings& settings, const TransferProgress& progress,
                          std::string_view selector) {
  ArticleFetch fetch;
  std::string page;
  fetch.outcome = PerformHttpRequest(settings, progress, [&](HttpOutcome& outcome) {
    // A cancelled body is read as far as it came, as one the server cut: the user stopped
    // waiting for the rest, not for what is already here. Taken over: a well-formed UTF-8 body
    // becomes the page without a copy.
    DecodedPage decoded = DecodeOwnedPageToUtf8(std::move(outcome.body), outcome.responseHeaders);
    page = std::move(decoded.utf8);
    fetch.charset = std::move(decoded.charset);
    std::string().swap(outcome.body);  // the raw body is done with: free it before parsing
    // Where decoding has always let waiting events through.
    ProcessEvents();
  });
  if (!fetch.outcome.responded) return fetch;
  std::shared_ptr<const HtmlTree> tree = HtmlTree::Parse(page);
  std::string().swap(page);  // the tree holds all that is needed from here
  static_cast<ArticleContent&>(fetch) = ReadTree(std::move(tree), selector);
  return fetch;
}
