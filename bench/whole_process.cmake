# The floor program of the whole-process measurements (bench/measure_fetch.py): the least work
# that shows an article, to measure the headless command against.
add_executable(floor_fetch ${CMAKE_CURRENT_LIST_DIR}/floor_fetch.cpp)
target_link_libraries(floor_fetch PRIVATE net html base PkgConfig::BENCH_CURL quireon_warnings)
