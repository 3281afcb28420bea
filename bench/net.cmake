quireon_benchmark(bench_headers SOURCES headers_bench.cpp LIBS net)

# WebRequest beside libcurl and the curl program on a local 1 MB page.
quireon_benchmark(bench_web_request
  SOURCES web_request_bench.cpp ${PROJECT_SOURCE_DIR}/tests/net/local_servers.cpp
  LIBS net)
pkg_check_modules(BENCH_CURL REQUIRED IMPORTED_TARGET libcurl)
target_link_libraries(bench_web_request PRIVATE PkgConfig::BENCH_CURL)
target_include_directories(bench_web_request PRIVATE ${PROJECT_SOURCE_DIR}/tests/net)
target_compile_definitions(bench_web_request PRIVATE
  WEB_TEST_SERVER_SCRIPT="${PROJECT_SOURCE_DIR}/tests/net/web_test_server.py"
  HOSTILE_SERVER_SCRIPT="${PROJECT_SOURCE_DIR}/tests/net/hostile_server.py")
