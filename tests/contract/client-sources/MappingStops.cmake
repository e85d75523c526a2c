# `cmake -P` script: a source list that the mapping would have to cut short stops the configure. Run
# with -DCASE=missing (a file JUCE lists is not in the copy) or -DCASE=outside (a file outside the
# module folder); the test reads the error message.
include("${CMAKE_CURRENT_LIST_DIR}/../../../cmake/JuceClientSourceMapping.cmake")

set(scratch "${CMAKE_CURRENT_BINARY_DIR}/client-source-mapping-${CASE}")
file(REMOVE_RECURSE "${scratch}")
file(WRITE "${scratch}/module/client/client_VST3.cpp" "")
file(WRITE "${scratch}/module/client/client_VST_utils.mm" "")
file(WRITE "${scratch}/copy/client/client_VST3.cpp" "")

if(CASE STREQUAL "missing")
    set(sources "${scratch}/module/client/client_VST3.cpp" "${scratch}/module/client/client_VST_utils.mm")
elseif(CASE STREQUAL "outside")
    set(sources "${scratch}/module/client/client_VST3.cpp" "${scratch}/elsewhere/client_VST_utils.mm")
else()
    message(FATAL_ERROR "unknown CASE '${CASE}'")
endif()

dusk_brindle_map_juce_sources(mapped "${scratch}/module/client" "${scratch}/copy/client" ${sources})
message("mapped without stopping: ${mapped}")
