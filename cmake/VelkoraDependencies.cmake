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

# JUCE is compiled into two static libraries: the data layer's modules (core,
# events, audio basics) for its fast tests, and every module for the plug-in.
# Our own libraries compile against JUCE's headers only; each program links
# exactly one of the two, so no JUCE symbol is ever defined twice.
find_package(Threads REQUIRED)
pkg_check_modules(VELKORA_GUI_SYSTEM_LIBS REQUIRED IMPORTED_TARGET freetype2 fontconfig alsa)

set(VELKORA_JUCE_SETTINGS
  JUCE_USE_CURL=0
  JUCE_WEB_BROWSER=0
  JUCE_STANDALONE_APPLICATION=0
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_REPORT_APP_USAGE=0
  JUCE_MODAL_LOOPS_PERMITTED=1
  JUCE_PLUGINHOST_VST3=0
  JUCE_PLUGINHOST_LADSPA=0
  JUCE_PLUGINHOST_LV2=0
  JUCE_USE_XRANDR=0
  JUCE_USE_XINERAMA=0
  JUCE_JACK=0)

# velkora_juce_add(<name> <modules...>) makes the implementation library <name>
# and the header-only target <name>_headers that carries its settings.
function(velkora_juce_add name)
  add_library(${name} STATIC)
  target_link_libraries(${name}
    PRIVATE ${ARGN}
    PUBLIC juce::juce_recommended_config_flags velkora_juce_system_libs Threads::Threads ${CMAKE_DL_LIBS})
  target_compile_definitions(${name} PRIVATE ${VELKORA_JUCE_SETTINGS})

  add_library(${name}_headers INTERFACE)
  # System headers: JUCE is not held to our warning rules.
  target_include_directories(${name}_headers SYSTEM INTERFACE $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
  target_compile_definitions(${name}_headers INTERFACE $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
  target_link_libraries(${name}_headers INTERFACE juce::juce_recommended_config_flags)
endfunction()

velkora_juce_add(velkora_juce_data
  juce::juce_core juce::juce_events juce::juce_audio_basics)

velkora_juce_add(velkora_juce_plugin
  juce::juce_core juce::juce_events juce::juce_audio_basics juce::juce_data_structures
  juce::juce_graphics juce::juce_gui_basics juce::juce_gui_extra juce::juce_audio_formats
  juce::juce_audio_processors juce::juce_audio_devices juce::juce_audio_utils)
target_link_libraries(velkora_juce_plugin PUBLIC PkgConfig::VELKORA_GUI_SYSTEM_LIBS)
