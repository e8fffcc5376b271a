# The fuzz build: everything, the framework included, compiled with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer with libFuzzer's coverage, so
# a fault deep in a reader shows up where it happens. The translated RNNoise
# module (C) stays unsanitized: it is generated code and slow to instrument.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VMP_FUZZ needs clang: configure with CC=clang CXX=clang++")
endif()
set(VMP_THREAD_SANITIZER_TESTS OFF CACHE BOOL "" FORCE)
set(VMP_FUZZ_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:${VMP_FUZZ_SANITIZERS};-fsanitize=fuzzer-no-link>")
add_link_options(${VMP_FUZZ_SANITIZERS})
