// InnerText: small markup fixtures beside the text a reader should get.

#include "html/render/html_inner_text.h"

#include <gtest/gtest.h>

#include <string>

#include "html/html_document.h"
#include "html/html_node_access.h"
#include "html/html_tree.h"
#include "tests/html/text_printer.h"

namespace {

// The rendered text of <div id="r"> holding `markup`.
Text RenderedText(const char* markup) {
  // Wraps the fragment in a full document so that the parser puts it inside the div with id r
  // under body. The div's InnerText is a Text whose line breaks come out as CR LF, as the Case
  // expectations show.
  HtmlDocument page;
  page.LoadHtml(TextConcat(Text("<!DOCTYPE html><html><body><div id=\"r\">"), Text(markup),
                           Text("</div></body></html>")));
  return page.GetElementById("r").InnerText();
}

// The same in UTF-8 with line feeds, as the article path asks for it.
std::string RenderedUtf8(const std::string& page) {
  // The UTF-8 page is parsed into a tree held by a shared pointer. The same pointer is later
  // paired with the raw node to build the HtmlNode that gets rendered.
  const std::shared_ptr<const HtmlTree> tree = HtmlTree::Parse(page);
  HtmlDocument document;
  // Iterative preorder walk that finds the first element in document order whose id attribute is
  // exactly r. It steps to the first child if there is one. Otherwise it climbs until some
  // ancestor has a next sibling and moves to that sibling. Climbing past the root reaches null and
  // ends the walk, so a page without such an element leaves root null.
  lxb_dom_node_t* root = nullptr;
  for (lxb_dom_node_t* node = tree->document(); node != nullptr;) {
    if (IsElement(node) && AttributeValueOf(node, "id") == "r") {
      root = node;
      break;
    }
    if (node->first_child != nullptr) {
      node = node->first_child;
      continue;
    }
    while (node != nullptr && node->next == nullptr) node = node->parent;
    if (node != nullptr) node = node->next;
  }
  // The sentinel string makes a failed lookup show up plainly in the failing comparison. A found
  // node is rendered with a bare line feed as separator, which is why Utf8Case expectations use
  // single "\n" breaks.
  return root == nullptr ? "(no element)" : RenderedText(HtmlNode{tree, root}, "\n");
}

// A fixture for the UTF-8 rendering: markup and want are both UTF-8, and want holds one line feed
// per line break.
struct Utf8Case {
  const char* name;
  const char* markup;  // inside <div id="r">
  const char* want;
};

// Each markup follows an open body and div with no closing tags, and the HTML parser closes them
// at the end of input. SCOPED_TRACE names the case, and the markup is streamed into the failure
// message so a mismatch shows its input.
void CheckUtf8Cases(const Utf8Case* begin, const Utf8Case* end) {
  for (const Utf8Case* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->name);
    EXPECT_EQ(RenderedUtf8(std::string("<!DOCTYPE html><body><div id=\"r\">") + c->markup), c->want)
        << c->markup;
  }
}

// A fixture for the Text rendering, compared byte for byte, with CR LF for every line break in
// want.
struct Case {
  const char* name;
  const char* markup;
  const char* want;
};

// Compares the raw bytes from str(), so each expected string must be in the same byte encoding as
// its markup. The markup is appended to any failure, and SCOPED_TRACE gives the case name.
void CheckCases(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->name);
    EXPECT_EQ(RenderedText(c->markup).str(), c->want) << c->markup;
  }
}

// Collapsing works over the whole flow rather than per element. In " <span> a </span> <b> b</b> "
// the spaces outside and inside the span fold into the single space between a and b. The leading
// and trailing spaces vanish.
TEST(InnerText, WhiteSpaceCollapsesAsInNormalFlow) {
  const Case cases[] = {
      {"runs become one space", "a  b\n\t c", "a b c"},
      {"none at line start or end", "  \n a b \n ", "a b"},
      {"across inline elements", " <span> a </span> <b> b</b> ", "a b"},
      {"no space invented between inlines", "foo<b>bar</b><i>baz</i>", "foobarbaz"},
      {"none around block edges", "a <div> b </div> c", "a\r\nb\r\nc"},
      // U+00A0 is not in GBK: GB18030 writes it in four bytes.
      {"no-break space is kept", "a&nbsp;&nbsp;b",
       "a\x81\x30\x84\x32\x81\x30\x84\x32"
       "b"},
      {"image keeps spaces on both sides", "a <img src=x> b", "a  b"},
      {"image alone adds nothing", "a<img src=x>b", "ab"},
  };
  // std::begin and std::end hand the array bounds over, so adding a row needs no count.
  CheckCases(std::begin(cases), std::end(cases));
}

// A block asks for one line break around itself, and a paragraph or heading asks for two. Requests
// at the same spot merge into the largest, and those at the element's very start or end are
// dropped. Each br is a literal break added on top of them. Worked: in
// "<p>a<br></p><p>b<br>\n</p>", the first br gives one CR LF and the paragraph gap adds two more.
// The last br leaves a trailing CR LF while the paragraph's own trailing lines are dropped.
TEST(InnerText, BlocksParagraphsAndBreaks) {
  const Case cases[] = {
      {"blocks on their own lines", "<div>a</div><div>b</div>", "a\r\nb"},
      {"nested blocks give one break", "<div><div><div>a</div></div></div><div>b</div>", "a\r\nb"},
      {"paragraphs set off by a blank line", "<p>one</p><p>two</p>", "one\r\n\r\ntwo"},
      {"heading then paragraph", "<h1>T</h1><p>x</p><div>y</div>", "T\r\n\r\nx\r\n\r\ny"},
      {"br breaks the line", "a<br>b<br/>c", "a\r\nb\r\nc"},
      {"br lines are kept even at the start", "<br><br>a", "\r\n\r\na"},
      {"spaces before a br are dropped", "a   <br>   b", "a\r\nb"},
      // A <br> is a line break wherever it stands; the lines blocks require come on top.
      {"br ending a paragraph keeps its line", "<p>a<br></p><p>b<br>\n</p>", "a\r\n\r\n\r\nb\r\n"},
      {"br ending a block", "<div>a<br></div><div>b</div>", "a\r\n\r\nb"},
      {"editor's empty line", "<div>a</div><div><br></div><div>b</div>", "a\r\n\r\n\r\nb"},
      {"two br at a block end", "<div>a<br><br></div>b", "a\r\n\r\n\r\nb"},
      {"br ending the element", "a<br>", "a\r\n"},
      {"br at a block start keeps its line", "a<div><br>b</div>", "a\r\n\r\nb"},
      {"br before an image keeps its line", "<div>a<br><img src=x></div>b", "a\r\n\r\nb"},
      {"empty blocks add nothing", "<div></div><p></p>a<div> </div><p>b</p>", "a\r\n\r\nb"},
      {"text around a block", "x<p>p</p>y", "x\r\n\r\np\r\n\r\ny"},
      {"inline style makes a block", "a<span style=\"color:red; DISPLAY: Block\">b</span>c",
       "a\r\nb\r\nc"},
      {"inline style makes an inline", "a<div style=\"display:inline\">b</div>c", "abc"},
      {"lists one item a line", "<ul><li>x</li><li> y </li></ul><ol><li>z</ol>", "x\r\ny\r\nz"},
      {"definition lists", "<dl><dt>k</dt><dd>v</dd></dl>", "k\r\nv"},
      {"select options", "<select><option>A</option><option>B</option></select>", "A\r\nB"},
      {"chinese text", "<p>\xD6\xD0\xCE\xC4</p><p>\x95\x32\x82\x36</p>",
       "\xD6\xD0\xCE\xC4\r\n\r\n\x95\x32\x82\x36"},
  };
  CheckCases(std::begin(cases), std::end(cases));
}

// Each cell after the first in a row is preceded by a tab, and each row after the first by one
// required line break. A row's break comes on top of any br, so "a<br>" then "b<br>" then row c
// gives a, CR LF, tab, b, CR LF, CR LF, c. Tabs of empty cells are kept, even a trailing one.
TEST(InnerText, TablesGiveTabsAndRows) {
  const Case cases[] = {
      {"cells and rows",
       "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>", "a\tb\r\nc\td"},
      {"row groups make one table",
       "<table><thead><tr><th>h1<th>h2</thead><tbody><tr><td>1<td>2</tbody>"
       "<tfoot><tr><td>f</td></tr></tfoot></table>",
       "h1\th2\r\n1\t2\r\nf"},
      {"br ending a cell or row",
       "<table><tr><td>a<br></td><td>b<br></td></tr><tr><td>c</td></tr></table>",
       "a\r\n\tb\r\n\r\nc"},
      {"empty cells keep their tabs", "<table><tr><td></td><td>b</td><td></td></tr></table>",
       "\tb\t"},
      {"cell spaces trimmed", "<table>\n <tr>\n  <td> a </td>\n  <td> b </td>\n </tr>\n</table>",
       "a\tb"},
      {"table is a block", "x<table><tr><td>a</td></tr></table>y", "x\r\na\r\ny"},
      {"caption on its own line", "<table><caption>C</caption><tr><td>a</td></tr></table>",
       "C\r\na"},
      {"hidden last row", "<table><tr><td>a</td></tr><tr hidden><td>b</td></tr></table>", "a"},
      {"nested table",
       "<table><tr><td>a<table><tr><td>x</td><td>y</td></tr></table></td><td>b</td></tr></table>",
       "a\r\nx\ty\r\n\tb"},
  };
  CheckCases(std::begin(cases), std::end(cases));
}

// Under pre, spaces and newlines stay as typed, and each newline is written as CR LF. Only the
// newline right after the pre start tag is lost, because the HTML parser drops it.
TEST(InnerText, PreformattedTextIsKept) {
  // pre-line keeps newlines but folds the spaces around them, so "a   b\n  c" gives a b, CR LF, c.
  const Case cases[] = {
      {"pre keeps spaces and lines", "<pre>  a  b\n\n  c </pre>", "  a  b\r\n\r\n  c "},
      {"first newline after pre start dropped by the parser", "<pre>\nx</pre>", "x"},
      {"inline style pre", "<span style=\"white-space: pre\">a  b</span>", "a  b"},
      {"pre-line keeps lines only", "<div style=\"white-space:pre-line\">a   b\n  c</div>",
       "a b\r\nc"},
      {"inherited into children", "<pre><b>a  b</b>\n<i> c</i></pre>", "a  b\r\n c"},
  };
  CheckCases(std::begin(cases), std::end(cases));
}

// Script, style, template, noscript and comments yield nothing, and so do hidden and display:none
// subtrees. Among style declarations the last valid one wins. A closed details element shows only
// its summary, and a dialog only when it is open.
TEST(InnerText, NothingFromElementsNotShown) {
  const Case cases[] = {
      {"script style template comment",
       "a<script>var x = 1;</script><style>p{}</style><template>t</template><!-- c -->b", "ab"},
      {"noscript", "a<noscript>n</noscript>b", "ab"},
      {"hidden attribute", "a<span hidden>x</span>b", "ab"},
      {"display none", "a<div style=\"display: none !important\">x<p>y</p></div>b", "ab"},
      {"later declaration wins", "a<span style=\"display:none;display:inline\">x</span>b", "axb"},
      {"closed details show the summary", "<details><summary>S</summary>body</details>", "S"},
      {"open details show all", "<details open><summary>S</summary>body</details>", "S\r\nbody"},
      {"closed dialog", "a<dialog>x</dialog><dialog open>y</dialog>", "a\r\ny"},
      {"svg text shown, svg style not", "a<svg><style>s</style><text>t</text></svg>", "a\r\nt"},
  };
  CheckCases(std::begin(cases), std::end(cases));
}

// These cases run through the UTF-8 rendering so that case mapping can be checked on non-Latin
// text. A hidden box asks for no line breaks even when a visible descendant shows its text, hence
// "ayb".
TEST(InnerText, StyleAttributesChangeTheText) {
  // capitalize sees words across element boundaries: "t<b>wo</b>" is one word, so only its t is
  // raised. text-transform:none on the i element stops the inherited uppercase, giving "Ab".
  const Utf8Case cases[] = {
      {"visible child of a hidden parent",
       "a<div style='visibility:hidden'>x<span style='visibility:visible'>y</span>z</div>b",
       "ayb"},  // the hidden block requires no line breaks
      {"collapse hides a row",
       "<table><tr><td>1</tr><tr style='visibility:collapse'><td>2</tr>"
       "<tr><td>3</tr></table>",
       "1\n3"},
      {"items run into one line",
       "<ul><li style='display:inline'>a</li> <li style='display:inline'>"
       "b</li></ul>",
       "a b"},
      {"spans made lines",
       "<span style='display:block'>a</span><span style='display:list-item'>"
       "b</span>",
       "a\nb"},
      {"contents keeps its children", "a<div style='display:contents'><p>b</p></div>c",
       "a\n\nb\n\nc"},
      {"flex text and children are items",
       "<div style='display:flex'>a<span>b</span> "
       "<b style='display:contents'><i>c</i></b></div>",
       "a\nb\nc"},
      {"inline-flex holds its place, its items are blocks",
       "a <span style='display:inline-flex'><i>b</i><i>c</i></span> d", "a \nb\nc\n d"},
      {"nowrap collapses", "<div style='white-space:nowrap'> a \n b </div>", "a b"},
      {"pre-wrap and break-spaces keep",
       "<div style='white-space:pre-wrap'> a  b </div>"
       "<div style='white-space:break-spaces'>c\n d</div>",
       " a  b \nc\n d"},
      {"inherit and initial",
       "<pre><span style='white-space:initial'>a  b</span>"
       "<span style='white-space:inherit'> c  d</span></pre>",
       "a b c  d"},
      {"uppercase Latin, Chinese untouched",
       "<p style='text-transform:uppercase'>"
       "\xE6\x96\x87\xE6\xA1\xA3 pdf \xC3\xA9t\xC3\xA9</p>",
       "\xE6\x96\x87\xE6\xA1\xA3 PDF \xC3\x89T\xC3\x89"},
      {"capitalize across elements",
       "<div style='text-transform:capitalize'>one t<b>wo</b> "
       "<b>three</b> don't \xE4\xB8\xADx</div>",
       "One Two Three Don't \xE4\xB8\xADX"},
      {"lowercase, final sigma",
       "<div style='text-transform:lowercase'>ABC \xCE\xA3\xCE\xA3 "
       "I</div>",
       "abc \xCF\x83\xCF\x82 i"},
      {"Turkish dotless i",
       "<div lang=tr-TR style='text-transform:lowercase'>I"
       "<span lang=en>I</span></div>",
       "\xC4\xB1i"},
      {"full-width", "<div style='text-transform:full-width'>A1 b</div>",
       "\xEF\xBC\xA1\xEF\xBC\x91\xE3\x80\x80\xEF\xBD\x82"},
      {"transform none inside",
       "<div style='text-transform:uppercase'>a<i "
       "style='text-transform:none'>b</i></div>",
       "Ab"},
      {"floated and positioned spans are blocks",
       "a<span style='float:right'>b</span>"
       "<span style='position:fixed'>c</span>d",
       "a\nb\nc\nd"},
  };
  CheckUtf8Cases(std::begin(cases), std::end(cases));
}

// `white-space` is the shorthand of `white-space-collapse` and `text-wrap-mode`; only the first
// changes the text. preserve-spaces is as CSS defines it (Chromium does not know it yet).
TEST(InnerText, WhiteSpaceLonghandsAndTheTwoValueShorthand) {
  // Only the collapse half of the shorthand changes text. A one-value white-space resets the other
  // longhand to its initial value. A declaration that fails to parse is dropped and leaves the
  // earlier valid one in force. Worked: in the last case pre is followed by four invalid
  // declarations, so pre still applies and " a  b" keeps its spaces.
  const Utf8Case cases[] = {
      {"collapse longhand preserves", "<div style='white-space-collapse:preserve'> a  b\nc</div>",
       " a  b\nc"},
      {"two values", "<div style='white-space:preserve nowrap'> a  b</div>", " a  b"},
      {"two values, either order", "<div style='white-space:nowrap preserve-breaks'>a  b\nc</div>",
       "a b\nc"},
      {"longhand after the shorthand", "<div style='white-space:pre;white-space-collapse:collapse'> a  b</div>",
       "a b"},
      {"wrap mode changes no text", "<div style='white-space:pre;text-wrap-mode:wrap'> a  b</div>",
       " a  b"},
      {"one value leaves the other initial", "<div style='white-space:pre;white-space:nowrap'> a  b</div>",
       "a b"},
      {"preserve-spaces keeps blanks, breaks become spaces",
       "<div style='white-space-collapse:preserve-spaces'>a  b\nc</div>", "a  b c"},
      {"break-spaces", "<div style='white-space-collapse:break-spaces'>a  b\nc</div>", "a  b\nc"},
      {"longhand inherits", "<pre><span style='white-space-collapse:inherit'> a  b</span></pre>",
       " a  b"},
      {"invalid values are dropped",
       "<div style='white-space:pre;white-space-collapse:nowrap;white-space:preserve preserve;"
       "white-space:collapse wrap nowrap;white-space:pre-wrap nowrap'> a  b</div>",
       " a  b"},
  };
  // preserve-spaces turns each newline into a space but keeps runs of blanks, so "a  b\nc" gives
  // "a  b c".
  CheckUtf8Cases(std::begin(cases), std::end(cases));
}

// Words for `capitalize` end where Unicode's default word boundaries put them: a letter right
// after an ideograph or kana begins a word (Chromium, which segments with ICU, agrees).
TEST(InnerText, CaseMappingsFollowWordsAndLanguage) {
  // Hyphens and dots end a word, but underscores, apostrophes and combining accents do not. A word
  // that begins with a digit keeps its letters as they are, so "3d" is unchanged. Hangul followed
  // by x is one word, so the x stays lower case. lang=el makes uppercase drop Greek accents, while
  // lang=en keeps them. lang=lt makes lowercase add the dot above to i.
  const Utf8Case cases[] = {
      {"capitalize after ideographs, kana and Thai",
       "<div style='text-transform:capitalize'>\xE4\xB8\xAD" "x \xE3\x81\x8B" "y \xE3\x82\xAB" "z "
       "\xE0\xB8\x81" "w</div>",
       "\xE4\xB8\xAD" "X \xE3\x81\x8B" "Y \xE3\x82\xAB" "Z \xE0\xB8\x81" "W"},
      {"hangul runs on like latin",
       "<div style='text-transform:capitalize'>\xED\x95\x9C" "x</div>", "\xED\x95\x9C" "x"},
      {"inside words and between them",
       "<div style='text-transform:capitalize'>a.b c_d e-f 3d o'neil x\xE2\x80\x99s .g "
       "cafe\xCC\x81s</div>",
       "A.b C_d E-F 3d O'neil X\xE2\x80\x99s .G Cafe\xCC\x81s"},
      {"a word begun in an element before",
       "<div style='text-transform:capitalize'>\xE4\xB8\xAD<b>x</b> y<b>z</b></div>",
       "\xE4\xB8\xAD" "X Yz"},
      // Greek upper case without accents; a diaeresis where the accent split a diphthong; the
      // disjunctive ή keeps its accent; an iota subscript becomes a capital iota.
      {"greek drops accents",
       "<div lang=el style='text-transform:uppercase'>\xCE\x9C\xCE\xAC\xCE\xB9\xCE\xBF\xCF\x82 "
       "\xCE\xAE \xCE\xBA\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1 \xE1\xBE\xB3 "
       "\xE1\xBC\x80\xCE\xB5\xCC\x81</div>",
       "\xCE\x9C\xCE\x91\xCE\xAA\xCE\x9F\xCE\xA3 \xCE\x89 "
       "\xCE\x9A\xCE\x91\xCE\x9B\xCE\x97\xCE\x9C\xCE\x95\xCE\xA1\xCE\x91 \xCE\x91\xCE\x99 "
       "\xCE\x91\xCE\x95"},
      {"other languages keep them",
       "<div lang=en style='text-transform:uppercase'>\xCE\x9C\xCE\xAC\xCE\xB9\xCE\xBF\xCF\x82</div>",
       "\xCE\x9C\xCE\x86\xCE\x99\xCE\x9F\xCE\xA3"},
      {"lithuanian dot above",
       "<div lang=lt><span style='text-transform:lowercase'>\xC3\x8C I\xCC\x81</span> "
       "<span style='text-transform:uppercase'>i\xCC\x87\xCC\x80</span></div>",
       "i\xCC\x87\xCC\x80 i\xCC\x87\xCC\x81 I\xCC\x80"},
  };
  CheckUtf8Cases(std::begin(cases), std::end(cases));
}

// The legacy `-webkit-box` (the line-clamp idiom) leaves its children's display alone, unlike
// flex; text and <br>s in a flex or grid container run in one anonymous item.
TEST(InnerText, FlexItemsAndLegacyBoxes) {
  // -webkit-box leaves its children inline, so the spans run together as "ab c". Flex and grid
  // blockify each child element and gather adjacent text, br and display:contents content into one
  // anonymous item. In the grid case a, b, the br and c form one item, and the br gives the only
  // break inside it.
  const Utf8Case cases[] = {
      {"webkit box children stay inline",
       "<div style='display:-webkit-box'><span>a</span><span>b</span> c</div>d", "ab c\nd"},
      {"line clamp idiom",
       "<p style='display:-webkit-box;-webkit-line-clamp:2;-webkit-box-orient:vertical'>one "
       "<b>two</b></p>after",
       "one two\n\nafter"},
      {"webkit inline box holds its place",
       "x <span style='display:-webkit-inline-box'>a<i>b</i></span> y", "x ab y"},
      {"flex blockifies a webkit inline box",
       "<div style='display:flex'><i style='display:-webkit-inline-box'>a</i><i>b</i></div>",
       "a\nb"},
      {"one line break from a br in a flex container", "<div style='display:flex'>a<br>b</div>",
       "a\nb"},
      {"text, br and contents run on until an item",
       "<div style='display:grid'>a <b style='display:contents'>b<br></b> c<span>d</span>e</div>",
       "a b\nc\nd\ne"},
      {"hidden elements do not split the run",
       "<div style='display:flex'>a<span hidden>x</span>b</div>", "ab"},
  };
  CheckUtf8Cases(std::begin(cases), std::end(cases));
}

// A form placed among table parts renders nothing of its own, even with display:block. In SVG each
// text element is a block while tspan stays inline, and foreignObject is a block.
TEST(InnerText, TableCaptionsFormsAndSvgText) {
  const Utf8Case cases[] = {
      // The row before the caption is not the last one: its line break comes first.
      {"caption between rows",
       "<table><tr><td>a</td></tr><caption>c</caption><tr><td>b</td></tr></table>",
       "a\n\nc\nb"},
      {"caption after the rows", "<table><tr><td>a</td></tr><caption>c</caption></table>x",
       "a\nc\nx"},
      {"caption before the rows", "<table><caption>c</caption><tr><td>a</td></tr></table>",
       "c\na"},
      {"form among rows is not rendered",
       "<table><tr><td>a</td></tr><form style='display:block'><tr><td>b</td></tr></table>",
       "a\nb"},
      {"form straight in a table", "<table><form></form><tr><td>a</td></tr></table>", "a"},
      {"svg text elements are blocks, tspan inline",
       "a<svg><text>t<tspan>s</tspan></text><text>u</text></svg>b", "a\nts\nu\nb"},
      {"foreignObject is a block", "a<svg><foreignObject><i>f</i></foreignObject></svg>b",
       "a\nf\nb"},
  };
  CheckUtf8Cases(std::begin(cases), std::end(cases));
}

// hidden=until-found, whose value is matched without regard to case, keeps an empty block box, so
// a and b still sit on separate lines. An author content-visibility:visible shows its content, and
// the attribute has no effect on an inline span. A shown popover is fixed, hence a block, unless
// position:static makes it inline again, as with y.
TEST(InnerText, HiddenUntilAsked) {
  // Among details elements that share a name in one tree, only the first open one stays open. So
  // s2 shows without y, while the h group and the unnamed details keep their bodies.
  const Utf8Case cases[] = {
      {"hidden until found keeps its box, not its text", "a<div hidden=until-found>x</div>b",
       "a\nb"},
      {"even under an author display",
       "a<div hidden=Until-Found style='display:flex'><p>x</p></div>b", "a\nb"},
      {"shown when the page makes its content visible",
       "a<div hidden=until-found style='content-visibility:visible'>x</div>b", "a\nx\nb"},
      // content-visibility needs size containment, which inline boxes cannot have.
      {"no effect on an inline box", "a<span hidden=until-found>x</span>b", "axb"},
      {"content-visibility hidden and auto",
       "<div style='content-visibility:hidden'>x<p style='content-visibility:visible'>y</p></div>"
       "<div style='content-visibility:auto'>z</div>",
       "z"},
      {"closed popovers", "a<div popover>x</div><span popover=manual>y</span>b", "ab"},
      {"popover shown by the page or an open dialog",
       "<div popover style='display:block'>x</div><dialog popover open>y</dialog>", "x\ny"},
      {"a shown popover is fixed, so a block",
       "a<span popover style='display:inline'>x</span><span popover style='display:inline;"
       "position:static'>y</span>b",
       "a\nx\nyb"},
      {"second open details of a group is closed",
       "<details name=g open><summary>s1</summary>x</details>"
       "<details name=g open><summary>s2</summary>y</details>"
       "<details name=h open><summary>s3</summary>z</details>"
       "<details open><summary>s4</summary>w</details>",
       "s1\nx\ns2\ns3\nz\ns4\nw"},
  };
  CheckUtf8Cases(std::begin(cases), std::end(cases));
}

// <template shadowrootmode> gives its host a shadow tree: what is rendered is the flat tree, the
// shadow tree in place of the host's children, which show only where a slot takes them.
TEST(InnerText, DeclarativeShadowTreesRenderFlat) {
  // The host's children are dropped unless a slot takes them, and a slot with nothing assigned
  // shows its fallback. All children for a name go to the first slot with that name, so a later
  // slot of the same name falls back. The a element cannot host while a custom element can, and
  // the mode value is matched without regard to case.
  const Utf8Case cases[] = {
      {"shadow content replaces the children",
       "<div><template shadowrootmode=open><p>shadow</p></template>light</div>", "shadow"},
      {"default slot", "<div><template shadowrootmode=open>[<slot></slot>]</template>light</div>",
       "[light]"},
      {"named slots, unslotted children dropped",
       "<div><template shadowrootmode=closed><b><slot name=t></slot></b>: <slot></slot>"
       "</template><span slot=t>Title</span> body <i slot=x>gone</i></div>",
       "Title: body"},
      {"fallback content of an empty slot",
       "<div><template shadowrootmode=open><slot name=n>fallback</slot></template>x</div>",
       "fallback"},
      {"first slot of a name takes all",
       "<div><template shadowrootmode=open><slot></slot>|<slot>f</slot></template>x</div>", "x|f"},
      {"only some elements can be hosts",
       "<a><template shadowrootmode=open>s</template>light</a> "
       "<x-card><template shadowrootmode=OPEN>custom</template>light</x-card>",
       "light custom"},
      {"only the first template and a known mode",
       "<div><template shadowrootmode=open>one</template><template shadowrootmode=open>two"
       "</template></div><div><template shadowrootmode=x>s</template>light</div>",
       "one\nlight"},
      {"slotted nodes inherit through the slot",
       "<div style='text-transform:uppercase'><template shadowrootmode=open><pre lang=tr>"
       "<slot></slot></pre></template>i  j</div>",
       "\xC4\xB0  J"},
      {"a slot passed on into a nested shadow tree",
       "<div><template shadowrootmode=open><span><template shadowrootmode=open>[<slot></slot>]"
       "</template><slot></slot></span></template>x</div>",
       "[x]"},
      {"shadow top elements are not the document's",
       "<div><template shadowrootmode=open>a<span>b</span>c</template></div>", "abc"},
      {"details groups stay within their tree",
       "<details name=g open><summary>s</summary>x</details><div><template shadowrootmode=open>"
       "<details name=g open><summary>t</summary>y</details></template></div>",
       "s\nx\nt\ny"},
  };
  // In the next check the slotted p is rendered by itself and inherits from the slot's ancestors.
  // The b sets uppercase and normal white-space over the host div's pre, so the double space
  // collapses.
  CheckUtf8Cases(std::begin(cases), std::end(cases));
  // A slotted element asked for alone inherits from its slot's ancestors, not its host's.
  EXPECT_EQ(RenderedUtf8("<!DOCTYPE html><body><div style='white-space:pre'><template "
                         "shadowrootmode=open><b style='text-transform:uppercase;white-space:"
                         "normal'><slot></slot></b></template><p id=r>some  text</p></div>"),
            "SOME TEXT");
}

TEST(InnerText, ShadowTreesDeepAndWideAreWalkedOnce) {
  // Hosts nested in each other's shadow trees, each slot passing the text on.
  const int depth = 20000;
  std::string nested;
  // Each span's shadow tree holds "[", an empty slot and the next span as a host. The spans have
  // no light children, so every slot renders nothing.
  for (int i = 0; i < depth; ++i) nested += "<span><template shadowrootmode=open>[<slot></slot>";
  // Worked: with a depth of 2 the text would be "[[". Here 20000 nested shadow trees must yield
  // exactly 20000 brackets.
  EXPECT_EQ(RenderedUtf8("<!DOCTYPE html><body><div id=\"r\">" + nested), std::string(depth, '['));
  // One host, many children, each taken by its own slot named in reverse order.
  std::string slots, children, want;
  const int width = 20000;
  for (int i = 0; i < width; ++i) {
    // Slots are named in reverse, so the i-th slot in document order is s(width-1-i).
    slots += "<slot name=s" + std::to_string(width - 1 - i) + "></slot>";
    // Child i is assigned to slot si and shows the last digit of i.
    children += "<i slot=s" + std::to_string(i) + ">" + std::to_string(i % 10) + "</i>";
    // Worked with a width of 3: the slots read s2, s1, s0 and the children give 0, 1, 2, so the
    // text is "210".
    want += std::to_string((width - 1 - i) % 10);
  }
  EXPECT_EQ(RenderedUtf8("<!DOCTYPE html><body><div id=\"r\"><div><template shadowrootmode=open>" +
                         slots + "</template>" + children),
            want);
}

// Textareas, video and object hold their place but show no text, so the spaces around them are
// kept as they are around an image: a, four spaces, b. Audio without controls and hidden inputs
// are nothing, so their spaces collapse to one. Loose text in SVG, in resources such as defs, and
// in an optgroup is not shown.
TEST(InnerText, ReplacedAndNeverRenderedContents) {
  const Utf8Case cases[] = {
      {"controls and media hold their place",
       "a <textarea>t</textarea> <video>v</video> "
       "<object>o</object> b",
       "a    b"},
      {"audio without controls and hidden inputs are nothing",
       "a <audio>x</audio> <input type=HIDDEN style='display:inline'> b", "a b"},
      {"template and noscript contents even when displayed",
       "a<template style='display:block'>t</template><noscript style='display:block'>n"
       "</noscript>b",
       "a\nb"},
      {"svg resources and loose text",
       "a<svg>x<defs><text>d</text></defs><g>y<text>t</text></g>"
       "<linearGradient><stop>s</stop></linearGradient></svg>b",
       "a\nt\nb"},
      {"optgroup shows its options only",
       "<select><optgroup label=g>x<option>o</optgroup>"
       "</select>",
       "o"},
      {"button text is shown", "a<button>b</button>c", "abc"},
  };
  CheckUtf8Cases(std::begin(cases), std::end(cases));
}

// Asking for an element directly renders its subtree even when the element itself is hidden or not
// displayed. Inside it, descendants such as the script are still skipped, while a script asked for
// by itself gives its source text. The two paragraphs keep their blank line between them.
TEST(InnerText, HiddenElementAskedForGivesItsText) {
  HtmlDocument page;
  page.LoadHtml(
      "<div id=\"a\" style=\"display:none\"><p>one</p><script>x()</script><p>two</p></div>"
      "<p id=\"b\" hidden>three</p><script id=\"s\">code</script>"
      "<section id=\"f\" hidden=\"until-found\"><p>four</p></section>");
  EXPECT_EQ(page.GetElementById("a").InnerText(), Text("one\r\n\r\ntwo"));
  EXPECT_EQ(page.GetElementById("b").InnerText(), Text("three"));
  EXPECT_EQ(page.GetElementById("s").InnerText(), Text("code"));
  EXPECT_EQ(page.GetElementById("f").InnerText(), Text("four"));
}

// The display and visibility of ancestors are not applied to the element asked for, but those of
// its own descendants still are. So the hidden span and the undisplayed b drop out, leaving "one".
TEST(InnerText, HiddenAncestorsDoNotHideTheElementAskedFor) {
  HtmlDocument page;
  page.LoadHtml(
      "<div style=\"visibility:hidden\"><div style=\"display:none\"><div id=\"a\">"
      "one<span style=\"visibility:hidden\">two</span><b style=\"display:none\">three</b>"
      "</div></div></div>");
  EXPECT_EQ(page.GetElementById("a").InnerText(), Text("one"));
}

// The element asked for inherits white-space and text-transform from ancestors outside it. The
// span under pre keeps its double space and its newline as CR LF, and the p under uppercase gives
// UP.
TEST(InnerText, InheritsStyleOfAncestors) {
  HtmlDocument page;
  page.LoadHtml(
      "<pre>x\n<span id=\"s\">a  b\nc</span></pre>"
      "<div style=\"text-transform:uppercase\"><p id=\"u\">up</p></div>");
  EXPECT_EQ(page.GetElementById("s").InnerText(), Text("a  b\r\nc"));
  EXPECT_EQ(page.GetElementById("u").InnerText(), Text("UP"));
}

// Only elements have inner text: the document and the p's first child, a text node, both give
// empty text. OuterText of the p gives its text, and Body gives the paragraph's text.
TEST(InnerText, OnlyElementsHaveIt) {
  HtmlDocument page;
  page.LoadHtml("<p id=\"p\">text</p>");
  EXPECT_EQ(page.InnerText(), Text());
  EXPECT_EQ(page.GetElementById("p").ChildNodes().Item(1).InnerText(), Text());
  EXPECT_EQ(page.GetElementById("p").OuterText(), Text("text"));
  EXPECT_EQ(page.Body().InnerText(), Text("text"));
}

}  // namespace
