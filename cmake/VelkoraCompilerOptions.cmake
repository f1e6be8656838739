# Warnings are errors in our own targets only; third-party sources compiled into
# a target (JUCE modules) are kept out by marking their include paths as system.
function(velkora_strict_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

if(VELKORA_SANITIZE)
  # Applied globally so that test plug-ins, the harness and JUCE share one runtime.
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(VELKORA_TSAN)
  if(VELKORA_SANITIZE)
    message(FATAL_ERROR "VELKORA_TSAN and VELKORA_SANITIZE cannot share a build")
  endif()
  # Global, so that JUCE's threads and locks are seen by the same runtime.
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(VELKORA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VELKORA_FUZZ needs clang (libFuzzer), e.g. -DCMAKE_CXX_COMPILER=clang++-14")
  endif()
  # Everything is instrumented for coverage, JUCE's parser included; only the
  # fuzz programs link libFuzzer's main (velkora_fuzz_target).
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
