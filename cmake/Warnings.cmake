add_compile_options(-Wall -Wextra)
# Qt's own headers trip this one under C++20.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-deprecated-enum-enum-conversion>)
