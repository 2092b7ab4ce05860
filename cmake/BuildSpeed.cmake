# Build-time budget: a cold build on a 2-core machine must stay far inside CI's limit.
find_program(OBK_CCACHE ccache)
if(OBK_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER "${OBK_CCACHE}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${OBK_CCACHE}")
endif()

find_program(OBK_MOLD mold)
if(OBK_MOLD)
    add_link_options(-fuse-ld=mold)
endif()

if(OBK_UNITY_BUILD)
    set(CMAKE_UNITY_BUILD ON)
    set(CMAKE_UNITY_BUILD_BATCH_SIZE 12)
endif()

# Unity batches of a target made per source folder instead of over one sorted list of all its
# sources. With one list, a file added anywhere shifts every later batch, so nearly all of them
# recompile and miss ccache after a merge; per folder, only the batches of the new file's folder
# change. A folder's sources are cut into batches of about the same size, at most max_size each.
# Call it from the folder that made the target, after all its sources are added.
function(obk_unity_batches_by_folder target max_size)
    get_target_property(_unity ${target} UNITY_BUILD)
    if(NOT _unity)
        return()
    endif()
    get_target_property(_target_dir ${target} SOURCE_DIR)
    get_target_property(_sources ${target} SOURCES)
    set(_keys "")
    foreach(_src IN LISTS _sources)
        if(NOT _src MATCHES "\\.(cc|cpp|cxx)$")
            continue()
        endif()
        get_filename_component(_path ${_src} ABSOLUTE BASE_DIR ${_target_dir})
        # Generated sources (resources, moc) stay out of the batches as before.
        cmake_path(IS_PREFIX CMAKE_SOURCE_DIR ${_path} NORMALIZE _in_sources)
        cmake_path(IS_PREFIX CMAKE_BINARY_DIR ${_path} NORMALIZE _in_build)
        get_source_file_property(_skip ${_src} SKIP_UNITY_BUILD_INCLUSION)
        if(NOT _in_sources OR _in_build OR _skip)
            continue()
        endif()
        get_filename_component(_folder ${_path} DIRECTORY)
        file(RELATIVE_PATH _folder ${CMAKE_SOURCE_DIR} ${_folder})
        string(MAKE_C_IDENTIFIER "${_folder}" _key)
        list(APPEND _keys ${_key})
        list(APPEND _files_${_key} ${_src})
    endforeach()
    list(REMOVE_DUPLICATES _keys)
    foreach(_key IN LISTS _keys)
        list(SORT _files_${_key})
        list(LENGTH _files_${_key} _count)
        math(EXPR _batches "(${_count} + ${max_size} - 1) / ${max_size}")
        set(_index 0)
        foreach(_src IN LISTS _files_${_key})
            math(EXPR _batch "${_index} * ${_batches} / ${_count}")
            set_source_files_properties(${_src} PROPERTIES UNITY_GROUP ${_key}_${_batch})
            math(EXPR _index "${_index} + 1")
        endforeach()
    endforeach()
    set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE GROUP)
endfunction()

# Precompiled headers: only heavy, stable Qt headers.
set(OBK_PCH_HEADERS
    <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant>
    <QtCore/QList> <QtCore/QHash> <QtCore/QMap> <QtCore/QTimer> <QtCore/QLoggingCategory>
    <QtCore/QJsonObject> <QtCore/QJsonArray> <QtCore/QJsonDocument> <QtCore/QFile>
    <QtCore/QDir> <QtCore/QPointer> <QtCore/QSettings>)

# Resources of several megabytes, added like qt_add_resources(target name PREFIX p FILES f...).
# rcc writes them into an object file directly instead of a C++ array the compiler has to parse
# (the fonts alone made a 47 MB source file). Aliases come from QT_RESOURCE_ALIAS as usual.
function(obk_add_big_resources target name)
    cmake_parse_arguments(_big "" "PREFIX" "FILES" ${ARGN})
    set(_qrc ${CMAKE_CURRENT_BINARY_DIR}/${name}.qrc)
    set(_text "<RCC>\n  <qresource prefix=\"${_big_PREFIX}\">\n")
    foreach(_file IN LISTS _big_FILES)
        get_filename_component(_path ${_file} ABSOLUTE)
        get_source_file_property(_alias ${_file} QT_RESOURCE_ALIAS)
        if(_alias)
            string(APPEND _text "    <file alias=\"${_alias}\">${_path}</file>\n")
        else()
            file(RELATIVE_PATH _rel ${CMAKE_CURRENT_SOURCE_DIR} ${_path})
            string(APPEND _text "    <file alias=\"${_rel}\">${_path}</file>\n")
        endif()
    endforeach()
    string(APPEND _text "  </qresource>\n</RCC>\n")
    # Rewritten only when the list changes, so that rcc does not run again on every configure.
    file(WRITE ${_qrc}.new "${_text}")
    configure_file(${_qrc}.new ${_qrc} COPYONLY)
    qt_add_big_resources(_objects ${_qrc})
    # The first pass's object goes into a shared library.
    set_target_properties(rcc_object_${name} PROPERTIES POSITION_INDEPENDENT_CODE ON UNITY_BUILD OFF)
    # The object is made by a rule of this folder; the target may live in another one.
    add_custom_target(${name}_object DEPENDS ${_objects})
    add_dependencies(${target} ${name}_object)
    get_target_property(_target_dir ${target} SOURCE_DIR)
    set_source_files_properties(${_objects} DIRECTORY ${_target_dir}
        PROPERTIES GENERATED TRUE EXTERNAL_OBJECT TRUE)
    target_sources(${target} PRIVATE ${_objects})
endfunction()
