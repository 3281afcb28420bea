// The page's own style sheets as the reader sees them: HtmlDocument::InnerText of small pages
// whose text depends on the cascade.

#include <gtest/gtest.h>

#include <string>

#include "base/code_page.h"
#include "html/html_document.h"

namespace {

// The rendered text of <div id="r">, in UTF-8, of a page with `sheet` in its head.
std::string Rendered(const std::string& sheet, const std::string& body) {
  HtmlDocument page;
  page.LoadHtml(Utf8ToText("<!DOCTYPE html><html><head><style>" + sheet +
                           "</style></head><body><div id=\"r\">" + body + "</div></body></html>"));
  return TextToUtf8(page.GetElementById(Text("r")).InnerText());
}

// A page (its sheet and the body of the element read) and the text a browser shows for it.
struct Case {
  const char* name;
  const char* sheet;
  const char* body;
  const char* want;
};

template <size_t N>
void ExpectRendered(const Case (&cases)[N]) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Rendered(c.sheet, c.body), c.want);
  }
}

TEST(StyledInnerText, SheetsDecideWhatIsShown) {
  const Case cases[] = {
      {"visible child under a hidden parent",
       ".fold{visibility:hidden} .fold .keep{visibility:visible}",
       "a <div class=fold>剩余 80% 内容已折叠 <span class=keep>留下</span></div> b",
       "a 留下 b"},  // a hidden block requires no line breaks
      {"watermark hidden by class, later rule of equal weight wins",
       ".wm{display:inline} .wm{display:none}", "正文<span class=wm>quireon.example</span>继续",
       "正文继续"},
      {"text-transform on Chinese and Latin",
       "h2.t{text-transform:uppercase} .c{text-transform:capitalize}",
       "<h2 class=t>第一章 intro ok</h2><p class=c>hello 世界 wide world</p>",
       "第一章 INTRO OK\r\n\r\nHello 世界 Wide World"},
      {"inline style loses to !important in the sheet", ".x{display:none !important}",
       "a<span class=x style='display:inline'>gone</span>b", "ab"},
      {"@media print and hover rules change nothing",
       "@media print{.p{display:none}} .p:hover{display:none} .p::after{display:none}",
       "<span class=p>kept</span>", "kept"},
      {"spans made lines, list items run into one line",
       "#r span{display:block} li{display:inline}",
       "<span>one</span><span>two</span><ul><li>x</li> <li>y</li></ul>", "one\r\ntwo\r\nx y"},
      {"pre-wrap keeps the source's blanks", ".code{white-space:pre-wrap}",
       "<div class=code>a  b\n c</div>", "a  b\r\n c"},
      {"white-space longhands cascade with the shorthand",
       ".p{white-space:pre} .p{text-wrap-mode:wrap} .c{white-space-collapse:collapse}",
       "<div class=p> a  b</div><div class='p c'> c  d</div>", " a  b\r\nc d"},
      {"a folded teaser's contents skipped", ".fold{content-visibility:hidden}",
       "正文<div class=fold>剩余内容</div>继续", "正文\r\n继续"},
      {"line-clamp box keeps its spans inline",
       ".clamp{display:-webkit-box;-webkit-line-clamp:3;-webkit-box-orient:vertical}",
       "<div class=clamp><span>标题</span><span>摘要</span></div>", "标题摘要"},
      {"a popover the page displays", ".pop{display:block}",
       "<div popover class=pop>x</div><div popover>y</div>", "x"},
  };
  ExpectRendered(cases);
}

// Declarative shadow trees have sheets of their own: a tree's rules match only its own
// elements, its host through :host and the nodes its slots take through ::slotted, while styles
// still inherit along the flat tree. Where the page's rules and a shadow tree's meet (the host,
// the slotted nodes), the page's normal declarations win and the shadow tree's !important ones
// (CSS Scoping; what Chromium shows).
TEST(StyledInnerText, ShadowTreesHaveSheetsOfTheirOwn) {
  const Case cases[] = {
      {"a shadow sheet styles its own tree only", "",
       "<div><template shadowrootmode=open><style>b{display:none} i{text-transform:uppercase}"
       "</style><b>x</b><i>in</i> [<slot></slot>]</template><b>light</b> <i>lit</i></div>",
       "IN [light lit]"},
      {"the page's sheet stays out, inheritance goes in",
       "i{display:none} .h{text-transform:uppercase}",
       "<div class=h><template shadowrootmode=open><i>shadow</i> <slot></slot></template>"
       "<i>light</i>x</div>",
       "SHADOW X"},
      {"style attributes in a shadow tree",
       "", "<div><template shadowrootmode=open><span style=display:none>gone</span>kept</template></div>",
       "kept"},
      {"descendant selectors stop at the shadow root",
       "", "<section><div><template shadowrootmode=open><style>section span, div span{display:none}"
       "</style><span>kept</span></template></div></section>",
       "kept"},
      {":host and :host() style the host",
       "", "<x-a class=on><template shadowrootmode=open><style>:host{display:block}"
       ":host(.on){text-transform:uppercase} :host(.off){display:none}</style>a</template></x-a>"
       "<x-a class=off><template shadowrootmode=open><style>:host{display:block}"
       ":host(.on){text-transform:uppercase} :host(.off){display:none}</style>b</template></x-a>c",
       "A\r\nc"},
      {"the host is featureless to its own rules; :host > and :host-context() lead out",
       "", "<section class=dark><div class=x><template shadowrootmode=open><style>"
       ".x, div{display:none} :host > b{display:none} :host-context(.dark) i{text-transform:"
       "uppercase}</style><b>gone</b><span><b>kept</b></span> <i>dark</i></template></div></section>",
       "kept DARK"},
      {"page rules win over :host for normal declarations",
       "x-c{text-transform:lowercase}",
       "<x-c><template shadowrootmode=open><style>:host{text-transform:uppercase}</style><slot>"
       "</slot></template>MiXed</x-c>",
       "mixed"},
      {":host !important wins over the page's !important and style attribute",
       "x-c{text-transform:lowercase !important}",
       "<x-c style='text-transform:capitalize !important'><template shadowrootmode=open><style>"
       ":host{text-transform:uppercase !important}</style><slot></slot></template>MiXed</x-c>",
       "MIXED"},
      {"::slotted() takes the slotted elements, not their descendants",
       "", "<div><template shadowrootmode=open><style>::slotted(b){display:none} b{display:none}"
       "</style><b>s</b><slot></slot></template><b>x</b><span>y<b>z</b></span></div>",
       "yz"},
      {"::slotted() after a slot's own compound, and losing to the page's rule",
       "u{display:inline}",
       "<div><template shadowrootmode=open><style>slot[name=a]::slotted(*){display:none}"
       "</style>[<slot name=a></slot>|<slot></slot>]</template><i slot=a>a</i><u slot=a>u</u>"
       "<i>d</i></div>",
       "[u|d]"},
      // The inner host's `span` rule (its outer tree's) wins over its own tree's :host rule.
      {"hosts nested in shadow trees with the same sheet",
       "", "<div><template shadowrootmode=open><style>:host{text-transform:uppercase} "
       "i{display:none} span{text-transform:none}</style><i>x</i>a<span><template "
       "shadowrootmode=open><style>:host{text-transform:uppercase} i{display:none} "
       "span{text-transform:none}</style><i>y</i>b</template></span></template></div>",
       "Ab"},
  };
  ExpectRendered(cases);
}

// ::first-line and ::first-letter text-transform apply to the text they cover (CSS
// Pseudo-Elements). Without layout a first line runs to the first forced break: a <br>, a
// preserved newline or a block boundary.
TEST(StyledInnerText, FirstLineAndFirstLetterTransformWhatTheyCover) {
  const Case cases[] = {
      {"first line up to a <br>", "p::first-line{text-transform:uppercase}",
       "<p>one <b>two</b><br>three</p>", "ONE TWO\r\nthree"},
      {"of the element asked for, and up to a preserved newline",
       "#r::first-line, pre::first-line{text-transform:uppercase}", "ab<pre>cd\nef</pre>",
       "AB\r\nCD\r\nef"},
      {"an element's own text-transform wins inside the first line",
       "p::first-line{text-transform:uppercase} i{text-transform:lowercase} "
       "u{text-transform:inherit}",
       "<p>Ab <i>CD</i> <u>ef</u><br>gh</p>", "AB cd EF\r\ngh"},
      {"a nested first block's first line is its ancestor's, up to the block boundary",
       ".n::first-line{text-transform:uppercase}",
       "<div class=n><p>first <span>line</span></p>second</div><div class=n>a<div>b</div></div>",
       "FIRST LINE\r\n\r\nsecond\r\nA\r\nb"},
      {"first letter with the punctuation around it, across elements",
       "p::first-letter{text-transform:uppercase} .w::first-letter{text-transform:full-width}",
       "<p>\"<b>h</b>i\" there</p><div class=w>(a.b c</div>",
       "\"Hi\" there\r\n\r\n\xEF\xBC\x88\xEF\xBD\x81\xEF\xBC\x8E" "b c"},
      {"first letter inside the first line, each with its own transform",
       "p::first-line{text-transform:uppercase} p::first-letter{text-transform:lowercase}",
       "<p>abc def<br>ghi</p>", "aBC DEF\r\nghi"},
      {"an inline-block's and a cell's first lines end with them",
       "span::first-line, td::first-letter{text-transform:uppercase}",
       "<div>a <span style=display:inline-block>bc</span> de</div>"
       "<table><tr><td>.</td><td>fg</td></tr></table>",
       "a BC de\r\n.\tFg"},
      {"no first letter after an image; list items have lines of their own",
       "p::first-letter, li::first-letter{text-transform:uppercase}",
       "<p><img>ab</p><ul><li>one</li><li>two</li></ul>", "ab\r\n\r\nOne\r\nTwo"},
  };
  ExpectRendered(cases);
}

}  // namespace
