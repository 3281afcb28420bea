# Loading an article page and reading its text, beside the bare parse of the same page.
quireon_benchmark(bench_html SOURCES ${CMAKE_CURRENT_LIST_DIR}/html_bench.cpp LIBS html base)
target_include_directories(bench_html SYSTEM PRIVATE ${QUIREON_MODEST_INCLUDE_DIR})
target_link_libraries(bench_html PRIVATE ${QUIREON_MODEST_LIBRARY} m)

# The rendered text alone, in UTF-8.
quireon_benchmark(bench_rendered_text SOURCES ${CMAKE_CURRENT_LIST_DIR}/rendered_text_bench.cpp LIBS html base)
target_include_directories(bench_rendered_text SYSTEM PRIVATE ${QUIREON_MODEST_INCLUDE_DIR})

# The page's own style sheet: the same article page with and without a 2,000-rule sheet.
quireon_benchmark(bench_css SOURCES ${CMAKE_CURRENT_LIST_DIR}/css_bench.cpp LIBS html base)

# Parse and rendered text of deeply nested pages, 25k to 100k levels per shape.
quireon_benchmark(bench_html_nesting SOURCES ${CMAKE_CURRENT_LIST_DIR}/html_nesting_bench.cpp
  LIBS html base)
target_include_directories(bench_html_nesting SYSTEM PRIVATE ${QUIREON_MODEST_INCLUDE_DIR})
