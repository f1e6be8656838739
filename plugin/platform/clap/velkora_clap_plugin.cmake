# velkora_add_clap_plugin(<target>
#                         [OUTPUT_NAME <name>]
#                         [SOURCES <files>...]
#                         [LINK_LIBRARIES <libraries>...])
#
# Builds <name>.clap (default: <target>.clap) from the CLAP wrapper, the given
# sources and libraries (the plug-in's processor, which defines createPluginFilter()
# and velkora::clap_wrapper::plugin_description()) and JUCE. Only clap_entry is
# exported, so several of our plug-ins, each with its own JUCE, can share a host.
include_guard(GLOBAL)

function(velkora_add_clap_plugin target)
  cmake_parse_arguments(PARSE_ARGV 1 CLAP_PLUGIN "" "OUTPUT_NAME" "SOURCES;LINK_LIBRARIES")
  if(NOT CLAP_PLUGIN_OUTPUT_NAME)
    set(CLAP_PLUGIN_OUTPUT_NAME ${target})
  endif()
  set(exports_map "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/clap_exports.map")

  add_library(${target} MODULE ${CLAP_PLUGIN_SOURCES})
  target_link_libraries(${target} PRIVATE velkora_clap_wrapper ${CLAP_PLUGIN_LINK_LIBRARIES} velkora_juce_plugin)
  # The entry lives in the wrapper archive, which nothing else references.
  target_link_options(${target} PRIVATE
    "LINKER:--undefined=clap_entry"
    "LINKER:--version-script=${exports_map}"
    "LINKER:--no-undefined")
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${CLAP_PLUGIN_OUTPUT_NAME}
    PREFIX ""
    SUFFIX ".clap"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS "${exports_map}")
endfunction()
