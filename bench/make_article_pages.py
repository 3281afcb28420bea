#!/usr/bin/env python3
"""Writes article pages shaped like the site's, for the whole-process measurements.

Each page has a title, a head with a style sheet and a small script, the site's navigation, an
element id="artContent" holding short paragraphs of Chinese mixed with Latin words and inline
links, a sidebar of related documents and a footer. The markup density is set in elements
(start tags) per MiB of page: 15,000 by default, as on the site's article pages, and 45,000 for
the dense variant, which wraps much shorter runs of text. Every page exists in GBK (declared in
a meta tag, as the site does) and in UTF-8, at 100 KiB, 1 MiB and 8 MiB; the text is the same
random but repeatable prose, so two runs write the same bytes.

    bench/make_article_pages.py OUTPUT_DIR

writes article-{100k,1m,8m}[-dense]-{gbk,utf8}.html into OUTPUT_DIR.
"""

import os
import random
import sys

SIZES = {"100k": 100 << 10, "1m": 1 << 20, "8m": 8 << 20}
DENSITIES = {"": 15_000, "-dense": 45_000}  # elements per MiB
ENCODINGS = {"gbk": "gbk", "utf8": "utf-8"}

# Common characters of running Chinese prose (all in GB2312, so every GBK page is plain GBK).
HANZI = (
    "的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过子"
    "说产种面而方后多定行学法所民得经十三之进着等部度家电力里如水化高自二理起小物现实加量都两体制机当"
    "使点从业本去把性好应开它合还因由其些然前外天政四日那社义事平形相全表间样与关各重新线内数正心反你"
    "明看原又么利比或但质气第向道命此变条只没结解问意建月公无系军很情者最立代想已通并提直题党程展五果"
    "料象员革位入常文总次品式活设及管特件长求老头基资边流路级少图山统接知较将组见计别她手角期根论运农"
    "指几九区强放决西被干做必战先回则任取据处队南给色光门即保治北造百规热领七海口东导器压志世金增争济"
    "阶油思术极交受联什认六共权收证改清美再采转更单风切打白教速花带安场身车例真务具万每目至达走积示议"
    "声报斗完类八离华名确才科张信马节话米整空元况今集温传土许步群广石记需段研界拉林律叫且究观越织装影"
)
LATIN = (
    "Quireon document archive PDF chapter section figure table appendix version update review "
    "download preview page index summary abstract keyword reference method result data model "
    "system network protocol server client request response standard ISO GB/T 2024 2025 v2.1"
).split()
PUNCTUATION = "，，，。。、；：！？"


def sentence(rng, characters):
    """About `characters` characters of mixed prose ending in a full stop."""
    out = []
    count = 0
    while count < characters:
        if rng.random() < 0.12:
            word = rng.choice(LATIN)
            out.append(" " + word + " ")
            count += len(word) // 2 + 1
        else:
            run = rng.randint(2, 9)
            out.append("".join(rng.choice(HANZI) for _ in range(run)))
            count += run
            if rng.random() < 0.25:
                out.append(rng.choice(PUNCTUATION))
    out.append("。")
    return "".join(out)


def inline_element(rng, text, dense):
    """One inline element around text: mostly links to other documents."""
    roll = rng.random()
    if dense:
        # Short markup, as in link lists and formatted tables of contents.
        if roll < 0.5:
            return f'<a href="#p{rng.randint(1, 9999)}">{text}</a>'
        tag = "b" if roll < 0.75 else "i"
        return f"<{tag}>{text}</{tag}>"
    if roll < 0.7:
        return f'<a href="/doc/{rng.randint(100000, 9999999)}.html" target="_blank">{text}</a>'
    if roll < 0.85:
        return f'<span class="kw">{text}</span>'
    return f"<strong>{text}</strong>"


class Writer:
    """Collects markup while counting its encoded bytes and its elements."""

    def __init__(self, encoding):
        self.encoding = encoding
        self.parts = []
        self.bytes = 0
        self.elements = 0

    def add(self, markup, elements=0):
        self.parts.append(markup)
        self.bytes += len(markup.encode(self.encoding))
        self.elements += elements

    def data(self):
        return "".join(self.parts).encode(self.encoding)


def head(encoding_label, title):
    if encoding_label == "gbk":
        meta = '<meta http-equiv="Content-Type" content="text/html; charset=gbk">'
    else:
        meta = '<meta charset="utf-8">'
    return (
        "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n" + meta + "\n"
        f"<title>{title} - Quireon 文档</title>\n"
        '<meta name="viewport" content="width=device-width, initial-scale=1">\n'
        "<style>\n"
        "body{margin:0;font:14px/1.6 sans-serif;color:#333}\n"
        "#header,#footer{background:#f5f5f5;padding:8px 16px}\n"
        "#nav a{margin-right:12px;color:#06c;text-decoration:none}\n"
        "#artContent{max-width:860px;margin:0 auto;padding:16px}\n"
        "#artContent p{text-indent:2em;margin:0 0 .8em}\n"
        ".kw{color:#c00}.hidden-ad{display:none}\n"
        "#side{float:right;width:240px}#side li{list-style:none}\n"
        "</style>\n"
        "<script>var pageConfig={docId:4711,pages:1,preview:true};</script>\n"
        "</head>\n"
    )


def chrome_links(rng, count):
    return "".join(
        f'<a href="/list/{rng.randint(1, 999)}.html">{sentence(rng, 3)[:-1]}</a>' for _ in range(count)
    )


def page(size, density, encoding_label, seed=13):
    rng = random.Random(seed)
    encoding = ENCODINGS[encoding_label]
    title = sentence(rng, 14)[:-1]
    out = Writer(encoding)
    out.add(head(encoding_label, title), elements=8)
    out.add('<body>\n<div id="header"><div id="nav">' + chrome_links(rng, 8) + "</div></div>\n", 11)
    side = "".join(
        f'<li><a href="/doc/{rng.randint(100000, 9999999)}.html">{sentence(rng, 10)[:-1]}</a></li>'
        for _ in range(12))
    out.add('<div id="side"><ul>' + side + "</ul></div>\n", 26)
    out.add(f'<div id="artContent" class="article">\n<h1>{title}</h1>\n', 2)
    tail = (
        "</div>\n"
        '<div class="hidden-ad">广告</div>\n'
        '<div id="footer">' + chrome_links(rng, 6) + " &copy; 2025 Quireon</div>\n"
        "<script>track(pageConfig);</script>\n</body>\n</html>\n"
    )
    tail_bytes = len(tail.encode(encoding))
    markup_per_element = 30.0  # bytes of tags per inline element, learnt as the page grows
    while out.bytes + tail_bytes < size:
        # A paragraph of one to three sentences. Inline elements wrap some runs of it, as many
        # as keep the page at its density whatever the encoding's bytes per character.
        text = "".join(sentence(rng, rng.randint(12, 40)) for _ in range(rng.randint(1, 3)))
        text_bytes = len(text.encode(encoding)) + 8
        share = density * markup_per_element / (1 << 20)
        wanted = (density * (out.bytes + text_bytes) / (1 << 20) - out.elements - 1) / max(0.1, 1 - share)
        count = max(0, min(len(text) // 3, round(wanted)))
        bounds = sorted(rng.sample(range(len(text) + 1), 2 * count))
        parts = ["<p>"]
        cut = 0
        markup = 0
        for start, end in zip(bounds[0::2], bounds[1::2]):
            element = inline_element(rng, text[start:end], dense=density > 20_000)
            markup += len(element.encode(encoding)) - len(text[start:end].encode(encoding))
            parts += [text[cut:start], element]
            cut = end
        parts += [text[cut:], "</p>\n"]
        if count:
            markup_per_element = 0.9 * markup_per_element + 0.1 * markup / count
        out.add("".join(parts), count + 1)
    out.add(tail, 9)
    return out


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_article_pages.py OUTPUT_DIR")
    directory = sys.argv[1]
    os.makedirs(directory, exist_ok=True)
    for size_name, size in SIZES.items():
        for suffix, density in DENSITIES.items():
            for encoding_label in ENCODINGS:
                written = page(size, density, encoding_label)
                name = f"article-{size_name}{suffix}-{encoding_label}.html"
                with open(os.path.join(directory, name), "wb") as file:
                    file.write(written.data())
                print(f"{name}: {written.bytes} bytes, "
                      f"{written.elements * (1 << 20) / written.bytes:,.0f} elements per MiB")


if __name__ == "__main__":
    main()
