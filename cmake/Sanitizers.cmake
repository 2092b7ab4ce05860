# Sanitizer builds, each in its own build folder:
#   -DOBK_SANITIZE=address  AddressSanitizer + UndefinedBehaviorSanitizer (+ leak checks)
#   -DOBK_SANITIZE=thread   ThreadSanitizer
# Everything the project compiles is instrumented; Qt and the system libraries are not.
set(OBK_SANITIZE "" CACHE STRING "Sanitizer build: empty, 'address' (with undefined) or 'thread'")
set_property(CACHE OBK_SANITIZE PROPERTY STRINGS "" address thread)

# Environment the test runs get (appended to each CTest entry's ENVIRONMENT).
set(OBK_SANITIZER_TEST_ENV "")
set(OBK_SANITIZER_DIR "${CMAKE_SOURCE_DIR}/test/sanitizers")

if(OBK_SANITIZE STREQUAL "address")
    set(_obk_san_flags -fsanitize=address,undefined -fno-omit-frame-pointer)
    add_compile_options(${_obk_san_flags})
    add_link_options(${_obk_san_flags})
    # A UB report must fail the test, not scroll past in its output.
    list(APPEND OBK_SANITIZER_TEST_ENV
        "ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:fast_unwind_on_malloc=0"
        "LSAN_OPTIONS=suppressions=${OBK_SANITIZER_DIR}/lsan.supp"
        "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
elseif(OBK_SANITIZE STREQUAL "thread")
    set(_obk_san_flags -fsanitize=thread -fno-omit-frame-pointer)
    add_compile_options(${_obk_san_flags})
    add_link_options(${_obk_san_flags})
    # The clone() shim keeps processes that start children alive (test/sanitizers).
    # Qt is not instrumented: its futex-based locks and queued events order accesses in ways the
    # checker cannot see, so accesses made from within Qt and the system libraries (including
    # the allocator and memcpy calls they make) are not checked; the program's own accesses are.
    # GLib's slice allocator gives a freed block to the next caller on any thread without a lock
    # the checker sees (a GStreamer buffer made on one streaming thread lands where another thread
    # read an earlier one); with G_SLICE=always-malloc every block is a new allocation to it.
    list(APPEND OBK_SANITIZER_TEST_ENV
        "G_SLICE=always-malloc"
        "TSAN_OPTIONS=halt_on_error=0:exitcode=66:second_deadlock_stack=1:history_size=4:ignore_noninstrumented_modules=1:suppressions=${OBK_SANITIZER_DIR}/tsan.supp"
        "LD_PRELOAD=$<TARGET_FILE:obktsanclone>")
elseif(NOT OBK_SANITIZE STREQUAL "")
    message(FATAL_ERROR "OBK_SANITIZE must be empty, 'address' or 'thread', not '${OBK_SANITIZE}'")
endif()
