# Fuzz targets under clang's libFuzzer, in a build folder of their own (scripts/fuzz.sh):
#   -DOBK_FUZZ=ON with clang; everything is built with coverage feedback, AddressSanitizer and
#   UndefinedBehaviorSanitizer, and every target in fuzz/ gets a libFuzzer executable.
# Off, the targets still run under CTest through the project's own mutation driver (fuzz/).
option(OBK_FUZZ "Build the fuzz targets with clang's libFuzzer (needs clang and its runtime)" OFF)

if(OBK_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "OBK_FUZZ needs clang (CC=clang-14 CXX=clang++-14), not ${CMAKE_CXX_COMPILER_ID}")
    endif()
    if(OBK_SANITIZE)
        message(FATAL_ERROR "OBK_FUZZ brings its own sanitizers: leave OBK_SANITIZE empty")
    endif()
    # Any undefined behaviour stops the run, so libFuzzer keeps the input that caused it.
    set(_obk_fuzz_flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_compile_options(-fsanitize=fuzzer-no-link ${_obk_fuzz_flags})
    add_link_options(${_obk_fuzz_flags})
    list(APPEND OBK_SANITIZER_TEST_ENV
        "ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0"
        "LSAN_OPTIONS=suppressions=${OBK_SANITIZER_DIR}/lsan.supp"
        "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endif()
