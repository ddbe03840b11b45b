# The fuzz build tree (-DKT_FUZZ=ON, with clang): every library compiled with
# libFuzzer's coverage, under the address and undefined-behaviour sanitizers
# unless KT_SANITIZE names others; the targets link libFuzzer's own main
# (tests/fuzz).
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "KT_FUZZ needs clang++ (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
endif()
if(NOT KT_SANITIZE)
  set(KT_SANITIZE address,undefined)
endif()
add_compile_options(-fsanitize=fuzzer-no-link)
