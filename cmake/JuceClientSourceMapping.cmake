# Maps a source list that JUCE's CMake set on one of its targets onto a copy of the module folder the
# files come from. Each entry keeps its place and its path within the module, so every platform gets
# its own list: on macOS JUCE lists the client's .mm files, which define functions the wrappers declare
# extern, and a list cut down to the files Linux compiles would break the Mac link.
#
#   dusk_brindle_map_juce_sources(<out-var> <module-folder> <copy-folder> <source>...)
#
# Stops the configure when an entry lies outside <module-folder> (it couldn't be mapped, and keeping it
# might compile the original beside the copy), when a mapped file is missing from the copy, or when the
# mapped list's file names differ from the original's: a build that silently dropped a file would fail
# late, on another platform, or not at all.
# No target is touched, so that `cmake -P` scripts can test the mapping on any platform.

function(dusk_brindle_map_juce_sources out_var module_folder copy_folder)
    set(sources ${ARGN})

    if(NOT sources)
        message(FATAL_ERROR "JUCE's source list for ${module_folder} is empty: nothing to map onto ${copy_folder}")
    endif()

    set(mapped)
    set(original_names)
    set(mapped_names)

    foreach(source IN LISTS sources)
        string(FIND "${source}" "${module_folder}/" position)

        if(NOT position EQUAL 0)
            message(FATAL_ERROR "JUCE lists ${source}, which lies outside ${module_folder}: "
                                "it can't be mapped onto the patched copy")
        endif()

        string(LENGTH "${module_folder}/" prefix_length)
        string(SUBSTRING "${source}" ${prefix_length} -1 path_in_module)
        set(copy "${copy_folder}/${path_in_module}")

        if(NOT EXISTS "${copy}")
            message(FATAL_ERROR "JUCE lists ${source}, but the patched copy has no ${copy}: "
                                "the build would drop that file")
        endif()

        list(APPEND mapped "${copy}")
        get_filename_component(original_name "${source}" NAME)
        get_filename_component(mapped_name "${copy}" NAME)
        list(APPEND original_names "${original_name}")
        list(APPEND mapped_names "${mapped_name}")
    endforeach()

    if(NOT original_names STREQUAL mapped_names)
        message(FATAL_ERROR "The mapped source list (${mapped_names}) doesn't name the files of JUCE's "
                            "list (${original_names})")
    endif()

    set(${out_var} "${mapped}" PARENT_SCOPE)
endfunction()
