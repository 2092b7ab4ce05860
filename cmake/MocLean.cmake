# moc preprocesses every header it can reach through the include folders to learn macros. Only
# the project's and Qt's headers hold any it needs; reaching the system and GStreamer headers as
# well cost most of its time (45 CPU seconds for one test file that included QtTest and the
# MAVLink message headers, 1.7 s without them). Every target that runs moc gets a wrapper that
# passes moc only the project's and Qt's include folders.
option(OBK_LEAN_MOC "Give moc only the project's and Qt's include folders" ON)
# Reading Qt's headers was most of every moc run (about 0.7 of 1 CPU second; ~1,000 runs in a build
# with the tests). moc reads a copy of them instead that holds only what it learns from them
# (cmake/moc-qt-headers.py): the same output in about a third of the time.
option(OBK_MOC_QT_HEADER_COPY "Give moc a copy of Qt's headers cut down to what it reads" ON)

function(_obk_lean_moc_targets dir wrapper)
    get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(_t IN LISTS _targets)
        get_target_property(_automoc ${_t} AUTOMOC)
        get_target_property(_imported ${_t} IMPORTED)
        if(_automoc AND NOT _imported)
            set_property(TARGET ${_t} PROPERTY AUTOMOC_EXECUTABLE ${wrapper})
            if(TARGET obk_moc_qt_headers)
                set_property(TARGET ${_t} APPEND PROPERTY AUTOGEN_TARGET_DEPENDS obk_moc_qt_headers)
            endif()
        endif()
    endforeach()
    get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(_sub IN LISTS _subdirs)
        _obk_lean_moc_targets(${_sub} ${wrapper})
    endforeach()
endfunction()

# Call once, at the end of the top-level CMakeLists.txt, when every target exists.
function(obk_use_lean_moc)
    if(NOT OBK_LEAN_MOC)
        return()
    endif()
    if(NOT TARGET Qt6::moc)
        return()
    endif()
    set(OBK_REAL_MOC "$<TARGET_FILE:Qt6::moc>")
    get_target_property(_qt_core_includes Qt6::Core INTERFACE_INCLUDE_DIRECTORIES)
    list(GET _qt_core_includes 0 _qt_core_dir)
    get_filename_component(OBK_QT_HEADERS_DIR ${_qt_core_dir} DIRECTORY)
    set(OBK_MOC_QT_HEADERS_DIR "")
    if(OBK_MOC_QT_HEADER_COPY)
        find_package(Python3 REQUIRED COMPONENTS Interpreter)
        set(OBK_MOC_QT_HEADERS_DIR ${CMAKE_BINARY_DIR}/moc-qt-headers)
        # Made again when the script changes or Qt is updated.
        add_custom_command(OUTPUT ${OBK_MOC_QT_HEADERS_DIR}/.complete
            COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/moc-qt-headers.py
                ${OBK_QT_HEADERS_DIR} ${OBK_MOC_QT_HEADERS_DIR}
            DEPENDS ${CMAKE_SOURCE_DIR}/cmake/moc-qt-headers.py
                ${OBK_QT_HEADERS_DIR}/QtCore/qtcore-config.h
            COMMENT "Copying what moc reads from Qt's headers"
            VERBATIM)
        add_custom_target(obk_moc_qt_headers DEPENDS ${OBK_MOC_QT_HEADERS_DIR}/.complete)
    endif()
    set(_wrapper ${CMAKE_BINARY_DIR}/moc-lean.sh)
    configure_file(${CMAKE_SOURCE_DIR}/cmake/moc-lean.sh.in ${_wrapper}.in @ONLY)
    file(GENERATE OUTPUT ${_wrapper} INPUT ${_wrapper}.in
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                         WORLD_READ WORLD_EXECUTE)
    _obk_lean_moc_targets(${CMAKE_SOURCE_DIR} ${_wrapper})
endfunction()
