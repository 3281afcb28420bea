quireon_fuzzer(fuzz_html SOURCES html_fuzzer.cpp LIBS html base)
quireon_fuzzer(fuzz_markdown SOURCES markdown_fuzzer.cpp LIBS html base)
quireon_fuzzer(fuzz_chunked_page SOURCES chunked_page_fuzzer.cpp LIBS article html net base)
