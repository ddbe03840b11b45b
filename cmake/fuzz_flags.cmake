# The fuzz build tree (-DKT_FUZZ=ON, with clang): every library compiled with
# libFuzzer's coverage and the address and undefined-behaviour sanitizers, any
# finding fatal; the targets link libFuzzer's own main (tests/fuzz).
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "KT_FUZZ needs clang++ (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
endif()
set(KT_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=all)
add_compile_options(-fsanitize=fuzzer-no-link ${KT_SANITIZERS} -g -fno-omit-frame-pointer)
add_link_options(${KT_SANITIZERS})
