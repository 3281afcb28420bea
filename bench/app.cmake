# The window program: process start to window shown, and peak memory after fetching an 8 MB
# article page from a local server. Each measurement runs in a fresh child process.
if(TARGET appcore)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  quireon_benchmark(bench_app
    SOURCES app_bench.cpp ${PROJECT_SOURCE_DIR}/tests/app/local_server.cpp
    LIBS appcore article Qt6::Widgets)
  if(TARGET quireon-fetch)
    target_compile_definitions(bench_app PRIVATE QUIREON_FETCH_COMMAND="$<TARGET_FILE:quireon-fetch>")
    add_dependencies(bench_app quireon-fetch)
  endif()
endif()
