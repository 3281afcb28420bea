#pragma once
// TokenAttributes: keeps the work a start tag's attributes cause linear in the page. Internal
// to html/ (HtmlTreeBuilder).
//
// The tokenizer drops a repeated attribute name by comparing each new attribute with every
// earlier one of its tag, and the tree builder searches an element's attributes for each one
// it adds: a tag of n attributes cost n^2 (80,000 attributes: ten seconds). The tokenizer is
// set to keep duplicates and Tidy() drops them here with a hash set, keeping the first as the
// standard does; the tree builder is told the names are distinct while it builds the element
// (cmake/patches), so it searches only when it merges a later <html> or <body> tag's
// attributes into the first one. That merge is still a search per attribute; once the merges
// of a page have cost kMergeBudget steps, later <html> and <body> tags lose their attributes
// (a browser would add the new names to the first tag's element).

#include <lexbor/html/token.h>
#include <lexbor/html/tokenizer.h>

#include <cstddef>
#include <unordered_set>

class TokenAttributes {
 public:
  static constexpr size_t kMergeBudget = size_t{1} << 22;

  // Sets the tokenizer to leave duplicate names to Tidy().
  explicit TokenAttributes(lxb_html_tokenizer_t* tokenizer);

  // Before a token reaches the tree builder.
  void Tidy(lxb_html_token_t* token);

  // The tree builder runs between these: it may take the token's names as distinct.
  void BeforeTree();
  void AfterTree();

 private:
  void DropDuplicates(lxb_html_token_t* token);
  void ChargeMerge(lxb_html_token_t* token);
  void DropAll(lxb_html_token_t* token);

  lxb_html_tokenizer_t* tokenizer_;
  size_t mergeSteps_ = 0;
  std::unordered_set<const void*> seen_;
};
