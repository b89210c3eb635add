# Helpers that lay the build out as a runnable tree, the same as the installed one:
#
#   app/Kestrova            the program            (RPATH $ORIGIN/lib)
#   app/lib/                plain shared libraries (RPATH $ORIGIN)
#   app/tzbase/Name.so      service plug-ins       (RPATH $ORIGIN/../lib)
#   app/kestrova/Name.so    pipeline and network plug-ins
#   app/ui/Name.so          widget plug-ins
#
# `cmake --install` puts the same tree under <prefix>/lib/kestrova plus a <prefix>/bin/kestrova
# launcher.

include(GNUInstallDirs)

set(KESTROVA_APP_DIR ${CMAKE_BINARY_DIR}/app)
# lib/, not the multiarch library folder: a program's private tree (FHS), the same whatever the
# prefix.
set(KESTROVA_INSTALL_DIR lib/kestrova)

# The program itself.
function(kestrova_place_program target)
    set_target_properties(${target} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${KESTROVA_APP_DIR}
        BUILD_WITH_INSTALL_RPATH ON
        INSTALL_RPATH "$ORIGIN/lib")
    install(TARGETS ${target} RUNTIME DESTINATION ${KESTROVA_INSTALL_DIR})
endfunction()

# A plain shared library (interfaces, GXAV, GripItemBase, ...). Like a plug-in, it must not
# leave a symbol unresolved: that would only fail when the program loads it.
function(kestrova_place_library target)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
    set_target_properties(${target} PROPERTIES
        LIBRARY_OUTPUT_DIRECTORY ${KESTROVA_APP_DIR}/lib
        BUILD_WITH_INSTALL_RPATH ON
        INSTALL_RPATH "$ORIGIN")
    install(TARGETS ${target} LIBRARY DESTINATION ${KESTROVA_INSTALL_DIR}/lib)
endfunction()

# kestrova_export_interface_version(target [VERSION n])
# Compiles into a plug-in library the interface version it is built against (exported beside its
# factory, a constant in the library's dynamic symbol table); the host reads it from the file
# and refuses a library of another version, or without one, before loading it. Every plug-in
# gets it through kestrova_add_plugin; an optional or fixture plug-in built with add_library
# calls this itself.
# VERSION builds a library of another version (tests only).
function(kestrova_export_interface_version target)
    cmake_parse_arguments(V "" "VERSION" "" ${ARGN})
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/interfaces/PluginVersionExport.cpp)
    if(DEFINED V_VERSION)
        target_compile_definitions(${target} PRIVATE KS_INTERFACE_VERSION_BUILT=${V_VERSION})
    endif()
endfunction()

# kestrova_add_plugin(Name FOLDER tzbase|kestrova|ui SOURCES ... [LIBS ...])
# Builds Name.so (no "lib" prefix) into app/FOLDER. The bus name is the file name without ".so".
function(kestrova_add_plugin name)
    cmake_parse_arguments(P "" "FOLDER" "SOURCES;LIBS" ${ARGN})
    if(NOT P_FOLDER MATCHES "^(tzbase|kestrova|ui)$")
        message(FATAL_ERROR "kestrova_add_plugin(${name}): FOLDER must be tzbase, kestrova or ui")
    endif()
    add_library(${name} MODULE ${P_SOURCES})
    target_link_libraries(${name} PRIVATE KSInterfaces ${P_LIBS})
    # A plug-in with an unresolved symbol would only fail when loaded; fail the link instead.
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
    kestrova_export_interface_version(${name})
    set_target_properties(${name} PROPERTIES
        PREFIX ""
        LIBRARY_OUTPUT_DIRECTORY ${KESTROVA_APP_DIR}/${P_FOLDER}
        BUILD_WITH_INSTALL_RPATH ON
        INSTALL_RPATH "$ORIGIN/../lib")
    install(TARGETS ${name} LIBRARY DESTINATION ${KESTROVA_INSTALL_DIR}/${P_FOLDER})
endfunction()

function(kestrova_install_launcher)
    set(launcher ${CMAKE_BINARY_DIR}/kestrova-launcher)
    file(WRITE ${launcher}
        "#!/bin/sh\n"
        "# Starts Kestrova from its installed tree.\n"
        "here=$(dirname \"$(readlink -f \"$0\")\")\n"
        "exec \"$here/../${KESTROVA_INSTALL_DIR}/Kestrova\" \"$@\"\n")
    install(PROGRAMS ${launcher} DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME kestrova)
endfunction()

# kestrova_add_test(test_name TARGET exe [LABELS unit|e2e|gui ...] [TIMEOUT s] [ARGS ...])
# Runs the test through tests/isolate.sh: HOME, the XDG folders and the working directory point
# into a fresh temporary folder, so no test touches the real home or another test's files.
# KESTROVA_APP_DIR tells tests where the runnable tree with the plug-ins is.
function(kestrova_add_test name)
    cmake_parse_arguments(T "" "TARGET;TIMEOUT" "LABELS;ARGS" ${ARGN})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    if(NOT T_LABELS)
        set(T_LABELS unit)
    endif()
    add_test(NAME ${name}
        COMMAND ${PROJECT_SOURCE_DIR}/tests/isolate.sh $<TARGET_FILE:${T_TARGET}> ${T_ARGS})
    set_tests_properties(${name} PROPERTIES
        LABELS "${T_LABELS}"
        TIMEOUT ${T_TIMEOUT}
        ENVIRONMENT "KESTROVA_APP_DIR=${KESTROVA_APP_DIR};KESTROVA_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
    # Tests labelled "tsan" or "asan" are built by the tsan_tests / asan_tests targets, so a
    # sanitizer build can build just what it runs.
    foreach(sanitizer tsan asan)
        if(sanitizer IN_LIST T_LABELS)
            add_dependencies(${sanitizer}_tests ${T_TARGET})
        endif()
    endforeach()
endfunction()

# kestrova_moc_where_needed(): turns AUTOMOC on for exactly the targets that need Qt's
# meta-object compiler: those with a source, or a header beside a source (the headers AUTOMOC
# itself would scan), that declares Q_OBJECT, Q_GADGET or Q_NAMESPACE or includes a .moc file.
# Called once, after every folder was added; the other targets (GXAV, the grabbers, most test
# support) get no moc step at all.
function(kestrova_moc_where_needed)
    set(folders ${PROJECT_SOURCE_DIR})
    set(targets "")
    while(folders)
        list(POP_FRONT folders folder)
        get_property(here DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
        get_property(below DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
        list(APPEND targets ${here})
        list(APPEND folders ${below})
    endwhile()
    set(meta_object_pattern "Q_OBJECT|Q_GADGET|Q_NAMESPACE|#include \"[^\"]*\\.moc\"")
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
            continue()
        endif()
        get_target_property(sources ${target} SOURCES)
        get_target_property(source_dir ${target} SOURCE_DIR)
        set(needs_moc OFF)
        foreach(source IN LISTS sources)
            if(source MATCHES "^\\$<" OR NOT source MATCHES "\\.(cpp|h)$")
                continue()
            endif()
            get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
            string(REGEX REPLACE "\\.cpp$" ".h" header ${path})
            foreach(file IN ITEMS ${path} ${header})
                if(EXISTS ${file})
                    file(STRINGS ${file} declarations REGEX "${meta_object_pattern}" LIMIT_COUNT 1)
                    if(declarations)
                        set(needs_moc ON)
                        break()
                    endif()
                endif()
            endforeach()
            if(needs_moc)
                break()
            endif()
        endforeach()
        set_target_properties(${target} PROPERTIES AUTOMOC ${needs_moc})
    endforeach()
endfunction()
