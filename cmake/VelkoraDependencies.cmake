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

# The JUCE modules our data layer needs, compiled once into a static library.
# Our own targets link it and see JUCE's headers and settings through it.
add_library(velkora_juce_data STATIC)
target_link_libraries(velkora_juce_data
  PRIVATE
    juce::juce_core
    juce::juce_events
    juce::juce_audio_basics
  PUBLIC
    juce::juce_recommended_config_flags
    velkora_juce_system_libs)
target_compile_definitions(velkora_juce_data PUBLIC
  JUCE_USE_CURL=0
  JUCE_WEB_BROWSER=0
  JUCE_STANDALONE_APPLICATION=0
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_REPORT_APP_USAGE=0
  JUCE_MODAL_LOOPS_PERMITTED=1
  JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)
# JUCE's own sources are not held to our warning rules; consumers get its
# include paths and module definitions as system headers.
target_include_directories(velkora_juce_data SYSTEM INTERFACE
  $<TARGET_PROPERTY:velkora_juce_data,INCLUDE_DIRECTORIES>)
target_compile_definitions(velkora_juce_data INTERFACE
  $<TARGET_PROPERTY:velkora_juce_data,COMPILE_DEFINITIONS>)
find_package(Threads REQUIRED)
target_link_libraries(velkora_juce_data PUBLIC Threads::Threads ${CMAKE_DL_LIBS})

# The rest of the JUCE modules the plug-in needs (processor, editor, devices),
# compiled once on top of the data-layer modules.
pkg_check_modules(VELKORA_GUI_SYSTEM_LIBS REQUIRED IMPORTED_TARGET freetype2 fontconfig alsa)
add_library(velkora_juce_plugin STATIC)
target_link_libraries(velkora_juce_plugin
  PRIVATE
    juce::juce_data_structures
    juce::juce_graphics
    juce::juce_gui_basics
    juce::juce_gui_extra
    juce::juce_audio_formats
    juce::juce_audio_processors
    juce::juce_audio_devices
    juce::juce_audio_utils
  PUBLIC
    velkora_juce_data
    PkgConfig::VELKORA_GUI_SYSTEM_LIBS)
target_compile_definitions(velkora_juce_plugin PUBLIC
  JUCE_PLUGINHOST_VST3=0
  JUCE_PLUGINHOST_LADSPA=0
  JUCE_PLUGINHOST_LV2=0
  JUCE_USE_XRANDR=0
  JUCE_USE_XINERAMA=0
  JUCE_JACK=0)
target_include_directories(velkora_juce_plugin SYSTEM INTERFACE
  $<TARGET_PROPERTY:velkora_juce_plugin,INCLUDE_DIRECTORIES>)
target_compile_definitions(velkora_juce_plugin INTERFACE
  $<TARGET_PROPERTY:velkora_juce_plugin,COMPILE_DEFINITIONS>)
