# JUCE's VST 3 client trusts the length and counts of its private trailer when a project is loaded, and
# the sample count of a process call (each patch file says how, and what its mend does). JUCE is
# Debian's package and stays untouched: the client module is copied into the build folder, patched
# there, and the VST 3 wrapper targets compile the copy. Include after find_package(JUCE), before any
# plug-in target exists.

include("${CMAKE_CURRENT_LIST_DIR}/JuceClientSourceMapping.cmake")

# Applied in this order, each to the result of the ones before it.
set(dusk_brindle_juce_client_patches
    "${CMAKE_CURRENT_LIST_DIR}/juce-vst3-client-state.patch"
    "${CMAKE_CURRENT_LIST_DIR}/juce-vst3-client-process.patch")
set(dusk_brindle_juce_client_staging "${CMAKE_BINARY_DIR}/juce-patched-staging")
set(dusk_brindle_juce_client_copy "${CMAKE_BINARY_DIR}/juce-patched/juce_audio_plugin_client")

get_target_property(dusk_brindle_juce_modules juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)

# Patched afresh on every configure, so that a changed patch or a JUCE update never meets a stale copy.
file(REMOVE_RECURSE "${dusk_brindle_juce_client_staging}")
file(COPY "${dusk_brindle_juce_modules}/juce_audio_plugin_client" DESTINATION "${dusk_brindle_juce_client_staging}")

find_program(DUSK_BRINDLE_PATCH_PROGRAM patch REQUIRED)

foreach(dusk_brindle_patch_file IN LISTS dusk_brindle_juce_client_patches)
    execute_process(
        COMMAND "${DUSK_BRINDLE_PATCH_PROGRAM}" -p1 --forward --batch --input "${dusk_brindle_patch_file}"
        WORKING_DIRECTORY "${dusk_brindle_juce_client_staging}"
        RESULT_VARIABLE dusk_brindle_patch_result
        OUTPUT_VARIABLE dusk_brindle_patch_output
        ERROR_VARIABLE dusk_brindle_patch_output)

    # Building with the unpatched client would ship the fault silently, so a patch that doesn't apply
    # (another JUCE version, say) stops the configure.
    if(NOT dusk_brindle_patch_result EQUAL 0)
        message(FATAL_ERROR "${dusk_brindle_patch_file} does not apply to "
                            "${dusk_brindle_juce_modules}/juce_audio_plugin_client:\n${dusk_brindle_patch_output}")
    endif()
endforeach()

# Only changed files are copied on, so that re-running cmake doesn't rebuild the client.
file(GLOB_RECURSE dusk_brindle_juce_client_files RELATIVE "${dusk_brindle_juce_client_staging}/juce_audio_plugin_client"
     "${dusk_brindle_juce_client_staging}/juce_audio_plugin_client/*")

foreach(file IN LISTS dusk_brindle_juce_client_files)
    get_filename_component(folder "${dusk_brindle_juce_client_copy}/${file}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    file(COPY_FILE "${dusk_brindle_juce_client_staging}/juce_audio_plugin_client/${file}"
         "${dusk_brindle_juce_client_copy}/${file}" ONLY_IF_DIFFERENT)
endforeach()

# The client's files include one another both by relative path and as <juce_audio_plugin_client/...>:
# both must find the copy, or a header is read twice from two places. The rest of JUCE still comes from
# Debian.
include_directories(BEFORE "${CMAKE_BINARY_DIR}/juce-patched")

# Every file of JUCE's own lists, for whatever platform this is, is compiled from the copy instead.
foreach(dusk_brindle_target IN ITEMS juce_audio_plugin_client_VST3 juce_audio_plugin_client_utils)
    get_target_property(dusk_brindle_juce_sources ${dusk_brindle_target} INTERFACE_SOURCES)
    dusk_brindle_map_juce_sources(dusk_brindle_patched_sources
                                  "${dusk_brindle_juce_modules}/juce_audio_plugin_client"
                                  "${dusk_brindle_juce_client_copy}" ${dusk_brindle_juce_sources})
    set_property(TARGET ${dusk_brindle_target} PROPERTY INTERFACE_SOURCES "${dusk_brindle_patched_sources}")
endforeach()

# The patches mend the VST 3 wrapper, which the wrapper target must therefore compile.
get_target_property(dusk_brindle_vst3_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)

if(NOT "${dusk_brindle_juce_client_copy}/juce_audio_plugin_client_VST3.cpp" IN_LIST dusk_brindle_vst3_sources)
    message(FATAL_ERROR "JUCE's VST 3 wrapper target doesn't compile juce_audio_plugin_client_VST3.cpp: "
                        "the patched client would not reach the plug-in")
endif()

# A changed patch must reach the build without anyone remembering to re-run cmake.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${dusk_brindle_juce_client_patches})
