/*
 * Drops repeated attribute names from start tags before the tree builder sees them, keeping the
 * first of each name, and charges every later <html> or <body> tag's attribute merge against a
 * page-wide step budget, stripping that tag's attributes once the budget is spent. The tokenizer's
 * keep-duplicate flag is set while tokenizing and cleared by BeforeTree() only for the tree
 * builder's run, so calls go Tidy(), BeforeTree(), builder, AfterTree().
 */
#include "html/html_token_attributes.h"

#include <lexbor/html/interfaces/document.h>
#include <lexbor/html/tree.h>

namespace {

// Up to this many attributes a tag's names are compared pairwise: cheaper than hashing.
constexpr size_t kPairwiseMax = 16;

// A null element counts as having no attributes.
size_t AttributeCount(const lxb_dom_element_t* element) {
  size_t count = 0;
  for (const lxb_dom_attr_t* attr = element == nullptr ? nullptr : element->first_attr;
       attr != nullptr; attr = attr->next) {
    ++count;
  }
  return count;
}

}  // namespace

TokenAttributes::TokenAttributes(lxb_html_tokenizer_t* tokenizer) : tokenizer_(tokenizer) {
  lxb_html_tokenizer_keep_duplicate_set(tokenizer_, true);
}

void TokenAttributes::Tidy(lxb_html_token_t* token) {
  // End tags and tags without attributes need nothing.
  if (token->attr_first == nullptr || (token->type & LXB_HTML_TOKEN_TYPE_CLOSE) != 0) return;
  DropDuplicates(token);
  if (token->tag_id == LXB_TAG_HTML || token->tag_id == LXB_TAG_BODY) ChargeMerge(token);
}

void TokenAttributes::DropDuplicates(lxb_html_token_t* token) {
  size_t count = 0;
  for (lxb_html_token_attr_t* attr = token->attr_first; attr != nullptr; attr = attr->next) {
    ++count;
  }
  // Up to 16 attributes, each is checked against all earlier ones; beyond that, the name pointers
  // go into seen_.
  const bool pairwise = count <= kPairwiseMax;
  if (!pairwise) seen_.clear();
  lxb_html_token_attr_t* attr = token->attr_first;
  while (attr != nullptr) {
    // Read before the attribute may be destroyed.
    lxb_html_token_attr_t* next = attr->next;
    bool repeated = false;
    if (pairwise) {
      for (const lxb_html_token_attr_t* earlier = token->attr_first; earlier != attr;
           earlier = earlier->next) {
        if (earlier->name == attr->name) {
          repeated = true;
          break;
        }
      }
    } else {
      // insert() reports false for a name already seen, so only later repeats go.
      repeated = !seen_.insert(attr->name).second;
    }
    if (repeated) {
      lxb_html_token_attr_remove(token, attr);
      lxb_html_token_attr_destroy(attr, tokenizer_->dobj_token_attr);
    }
    attr = next;
  }
  // Emptied so no name pointer outlives its token.
  if (!pairwise) seen_.clear();
}

void TokenAttributes::ChargeMerge(lxb_html_token_t* token) {
  lxb_html_tree_t* tree = tokenizer_->tree;
  if (tree == nullptr || tree->document == nullptr) return;
  // The element a merge would search: the first <html> or <body>; none yet means the tag
  // makes it, and making it searches nothing.
  lxb_html_document_t* document = tree->document;
  const lxb_dom_element_t* target =
      token->tag_id == LXB_TAG_HTML
          ? lxb_dom_document_element(lxb_dom_interface_document(document))
          : lxb_dom_interface_element(lxb_html_document_body_element(document));
  if (target == nullptr || target->first_attr == nullptr) return;
  // Once spent, later tags are stripped without further counting.
  if (mergeSteps_ > kMergeBudget) {
    DropAll(token);
    return;
  }
  size_t tokenCount = 0;
  for (lxb_html_token_attr_t* attr = token->attr_first; attr != nullptr; attr = attr->next) {
    ++tokenCount;
  }
  // A merge of 10 attributes into an element holding 5 costs 10*5+10 = 60 steps.
  mergeSteps_ += tokenCount * AttributeCount(target) + tokenCount;
  if (mergeSteps_ > kMergeBudget) DropAll(token);
}

void TokenAttributes::DropAll(lxb_html_token_t* token) {
  while (lxb_html_token_attr_t* attr = token->attr_first) {
    lxb_html_token_attr_remove(token, attr);
    lxb_html_token_attr_destroy(attr, tokenizer_->dobj_token_attr);
  }
}

void TokenAttributes::BeforeTree() { lxb_html_tokenizer_keep_duplicate_set(tokenizer_, false); }

void TokenAttributes::AfterTree() { lxb_html_tokenizer_keep_duplicate_set(tokenizer_, true); }
