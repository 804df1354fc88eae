# Each library shows the rest of the build only its own headers: they are
# linked into a folder of the library's own under the build tree, and that
# folder is the library's public include path. A target that includes a
# header of a library it does not link fails to compile at that #include.
#
#   marshdash_headers(TARGET FOLDERS game)                    every header of game/
#   marshdash_headers(TARGET FILES app/sound.h app/window_host.h)    these headers only
#   marshdash_headers(TARGET OWN)                             the headers among its sources
#
# Headers are named from the source root either way: "game/state.h". A
# header-only (INTERFACE) library works the same. A header shown whose source
# file (the same name in .cpp) is not among the target's sources belongs to
# another target: configuring stops there, so a folder shown whole holds one
# library only.
function(marshdash_headers target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "OWN" "" "FOLDERS;FILES")
    set(root ${CMAKE_BINARY_DIR}/include/${target})
    # Laid anew each configure, so a header list that changed leaves nothing stale
    # (REMOVE_RECURSE removes links, never what they point to).
    file(REMOVE_RECURSE ${root})
    if(arg_OWN)
        get_target_property(sources ${target} SOURCES)
        foreach(source ${sources})
            if(source MATCHES "\\.h$")
                file(RELATIVE_PATH header ${CMAKE_SOURCE_DIR} ${source})
                list(APPEND arg_FILES ${header})
            endif()
        endforeach()
    endif()
    foreach(folder ${arg_FOLDERS})
        get_filename_component(parent ${root}/${folder} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    endforeach()
    foreach(header ${arg_FILES})
        if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${header})
            message(FATAL_ERROR "${target}: no header ${header}")
        endif()
        get_filename_component(parent ${root}/${header} DIRECTORY)
        if(IS_SYMLINK ${parent})
            # The folder is a link into the sources: a link made in it would replace the header.
            message(FATAL_ERROR "${target}: ${header} is already in a folder it shows whole")
        endif()
        file(MAKE_DIRECTORY ${parent})
        file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${header} ${root}/${header} SYMBOLIC)
    endforeach()
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(sources ${target} SOURCES)
        get_target_property(source_dir ${target} SOURCE_DIR)
        set(own)
        foreach(source ${sources})
            get_filename_component(source ${source} ABSOLUTE BASE_DIR ${source_dir})
            list(APPEND own ${source})
        endforeach()
        file(GLOB_RECURSE shown FOLLOW_SYMLINKS LIST_DIRECTORIES false RELATIVE ${root} ${root}/*.h)
        foreach(header ${shown})
            string(REGEX REPLACE "\\.h$" ".cpp" source ${CMAKE_SOURCE_DIR}/${header})
            if(EXISTS ${source} AND NOT source IN_LIST own)
                message(FATAL_ERROR "${target} shows ${header}, whose ${source} is another target's")
            endif()
        endforeach()
    endif()
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE ${root})
    else()
        target_include_directories(${target} PUBLIC ${root})
    endif()
endfunction()
