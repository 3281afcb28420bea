quireon_fuzzer(fuzz_html SOURCES html_fuzzer.cpp LIBS html base)
# The Markdown target renders what the writer gives with cmark-gfm (scripts/install-deps.sh
# --test installs it).
pkg_check_modules(QUIREON_CMARK_GFM IMPORTED_TARGET libcmark-gfm)
if(QUIREON_CMARK_GFM_FOUND)
  quireon_fuzzer(fuzz_markdown SOURCES markdown_fuzzer.cpp ${PROJECT_SOURCE_DIR}/tests/html/markdown_render_check.cpp
                 LIBS html base PkgConfig::QUIREON_CMARK_GFM)
else()
  message(WARNING "cmark-gfm not found (Debian: libcmark-gfm-dev libcmark-gfm-extensions-dev): "
                  "fuzz_markdown is not built")
endif()
quireon_fuzzer(fuzz_chunked_page SOURCES chunked_page_fuzzer.cpp LIBS article html net base)
quireon_fuzzer(fuzz_selector SOURCES selector_fuzzer.cpp LIBS html base)
quireon_fuzzer(fuzz_css SOURCES css_fuzzer.cpp LIBS article html net base)
