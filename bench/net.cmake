quireon_benchmark(bench_headers SOURCES headers_bench.cpp LIBS net)
