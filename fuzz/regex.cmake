quireon_fuzzer(fuzz_regex SOURCES regex_fuzzer.cpp LIBS regex base)
