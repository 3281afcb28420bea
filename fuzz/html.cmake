quireon_fuzzer(fuzz_html SOURCES html_fuzzer.cpp LIBS html base)
