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
