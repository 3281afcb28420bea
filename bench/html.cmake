# Loading an article page and reading its text, beside the bare parse of the same page.
quireon_benchmark(bench_html SOURCES ${CMAKE_CURRENT_LIST_DIR}/html_bench.cpp LIBS html base)

# The rendered text alone, in UTF-8.
quireon_benchmark(bench_rendered_text SOURCES ${CMAKE_CURRENT_LIST_DIR}/rendered_text_bench.cpp LIBS html base)

# The page's own style sheet: the same article page with and without a 2,000-rule sheet.
quireon_benchmark(bench_css SOURCES ${CMAKE_CURRENT_LIST_DIR}/css_bench.cpp LIBS html base)

# Parse and rendered text of deeply nested pages, 25k to 100k levels per shape.
quireon_benchmark(bench_html_nesting SOURCES ${CMAKE_CURRENT_LIST_DIR}/html_nesting_bench.cpp
  LIBS html base)

# Hostile shapes at n, 2n, 4n, 8n, each step in a process of its own: time and peak memory, and
# whether a step cost more than 2.5 times the one before.
add_executable(bench_hostile_scaling ${CMAKE_CURRENT_LIST_DIR}/hostile_scaling_bench.cpp)
target_link_libraries(bench_hostile_scaling PRIVATE article html base quireon_warnings)
