# CLAP ABI headers, as shipped by Debian's dpf-source.
find_path(CLAP_INCLUDE_DIR
  NAMES entry.h plugin-factory.h ext/params.h
  PATHS /usr/share/dpf/distrho/src/clap
  NO_DEFAULT_PATH
  DOC "Folder holding the CLAP ABI headers (entry.h, ext/params.h, ...)")
if(NOT CLAP_INCLUDE_DIR)
  message(FATAL_ERROR
    "CLAP headers not found. Install Debian's 'dpf-source' package "
    "(scripts/install_dependencies.sh does), or set CLAP_INCLUDE_DIR.")
endif()

add_library(velkora_clap_headers INTERFACE)
target_include_directories(velkora_clap_headers SYSTEM INTERFACE "${CLAP_INCLUDE_DIR}")

find_package(JUCE CONFIG REQUIRED)

# Debian's JUCE expects these from the system instead of its bundled copies.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VELKORA_JUCE_SYSTEM_LIBS REQUIRED IMPORTED_TARGET
  libjpeg libpng flac vorbis vorbisenc vorbisfile ogg zlib)
add_library(velkora_juce_system_libs INTERFACE)
target_link_libraries(velkora_juce_system_libs INTERFACE PkgConfig::VELKORA_JUCE_SYSTEM_LIBS)

if(VELKORA_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(VELKORA_BUILD_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()
