quireon_fuzzer(fuzz_headers SOURCES headers_fuzzer.cpp LIBS net base)
quireon_fuzzer(fuzz_cookie SOURCES cookie_fuzzer.cpp LIBS net base)
# The page decoder reads the page's charset with the regex engine.
if(TARGET regex)
  quireon_fuzzer(fuzz_page_decoder SOURCES page_decoder_fuzzer.cpp LIBS net regex base)
endif()
