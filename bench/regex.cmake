quireon_benchmark(bench_regex SOURCES regex_bench.cpp LIBS regex base)
