#pragma once
// The in-process benchmarks' article page, shaped like the site's: a head with a style sheet
// and a script, navigation, the article of Chinese paragraphs with inline markup, a table and
// a list per section, then a footer. The classes give a page's own sheet something to match.
// (The whole-process measurements use bench/make_article_pages.py instead.)

#include <string>
#include <string_view>

#include "base/code_page.h"
#include "base/text.h"

// At least `size` bytes of UTF-8, with `sheet` in the head's <style>.
inline std::string ArticlePageUtf8(size_t size, std::string_view sheet = "body{margin:0}.hl{color:red}") {
  const std::string paragraph =
      "<p class=\"para\">中文 Quireon 文库，第 42 页。 <span class=\"hl\">内容</span>包括 "
      "<b>HTML</b> 和文本<span class=\"wm\">quireon.example</span>, "
      "<a href=\"/doc/123.html\" class=\"link\">链接</a>.<br>\n"
      "第二行 &nbsp; &lt;text&gt; 文字。<span class=\"fold\">剩余</span></p>\n";
  const std::string block =
      "<div class=\"section\"><h2>小标题</h2>\n" + paragraph + paragraph +
      "<table class=\"data\"><tr><td>名称</td><td>42</td></tr><tr><td>a</td><td>b</td></tr>"
      "</table>\n<ul class=\"list\"><li>一</li><li>二</li></ul>" +
      paragraph + "</div>\n";
  std::string page =
      "<!DOCTYPE html><html><head><meta charset=\"gbk\"><title> 文章 - Quireon </title><style>";
  page += sheet;
  page +=
      "</style><script>var config = {page: 1, items: [1, 2, 3]};</script></head><body>"
      "<div id=\"nav\" class=\"nav\"><ul class=\"nav-list\"><li><a href=\"/\">Home</a></li>"
      "<li><a href=\"/a\">A</a></li></ul></div><div id=\"artContent\" class=\"article\">\n";
  page.reserve(size + block.size() + 256);
  while (page.size() < size) page += block;
  page +=
      "</div><div id=\"footer\" class=\"footer\">(c) Quireon<script>track();</script></div>"
      "</body></html>";
  return page;
}

// The same page as a Text (GBK, as its meta tag says), for the Text-level API.
inline Text ArticlePage(size_t size, std::string_view sheet = "body{margin:0}.hl{color:red}") {
  return Utf8ToText(ArticlePageUtf8(size, sheet));
}
