# Shared settings for every target of the project.

function(tessel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

set(TESSEL_PCH_HEADERS
  <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QDateTime> <QtCore/QTimeZone>
  <QtCore/QJsonObject> <QtCore/QJsonArray> <QtCore/QJsonDocument> <QtCore/QVariant> <QtCore/QHash>
  <QtCore/QMap> <QtCore/QList> <QtCore/QTimer> <QtCore/QRegularExpression> <QtCore/QMutex>
  <QtGui/QColor> <QtGui/QPainter> <QtGui/QFont> <QtWidgets/QWidget>
  <functional> <optional> <memory> <vector>)

# One static library per layer: every .cpp and .h under the folder, found again at each build.
# Sources listed in EXCLUDE stay out (the program's main()).
function(tessel_layer target folder)
  cmake_parse_arguments(L "" "" "LINK;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h")
  foreach(ex IN LISTS L_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ex}")
  endforeach()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/src" "${PROJECT_BINARY_DIR}/generated")
  target_link_libraries(${target} PUBLIC ${L_LINK})
  tessel_warnings(${target})
  if(TESSEL_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 12)
  endif()
  if(TESSEL_PCH)
    target_precompile_headers(${target} PRIVATE ${TESSEL_PCH_HEADERS})
  endif()
endfunction()

# tessel_soname(<var> <library file> <fallback>): the soname of a shared library CMake found, read from
# its dynamic section (objdump), else the name its symbolic links end at cut to its major version
# ("libfoo.so.1.2.3" gives "libfoo.so.1"), else `fallback`. Libraries the program opens at first use
# (platform/OnDemandLibrary) are opened by it.
function(tessel_soname var library fallback)
  set(found "")
  if(library AND EXISTS "${library}" AND CMAKE_OBJDUMP)
    execute_process(COMMAND "${CMAKE_OBJDUMP}" -p "${library}" OUTPUT_VARIABLE dump ERROR_QUIET
                    RESULT_VARIABLE status)
    if(status EQUAL 0 AND dump MATCHES "SONAME[ \t]+([^ \t\r\n]+)")
      set(found "${CMAKE_MATCH_1}")
    endif()
  endif()
  if(NOT found AND library AND EXISTS "${library}")
    get_filename_component(real "${library}" REALPATH)
    get_filename_component(name "${real}" NAME)
    if(name MATCHES "^(.+\\.so\\.[0-9]+)")
      set(found "${CMAKE_MATCH_1}")
    endif()
  endif()
  if(NOT found)
    set(found "${fallback}")
  endif()
  message(STATUS "Opened at first use: ${found}")
  set(${var} "${found}" PARENT_SCOPE)
endfunction()

# tessel_module(<target> <folder> LINK <libraries...>): an on-demand plugin module built from the
# folder's sources into the build's plugin folder, loaded with QPluginLoader by platform/OnDemandModule.
# It links only Qt and the library it wraps, never a layer library, so nothing is built in twice.
function(tessel_module target folder)
  cmake_parse_arguments(M "" "" "LINK" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp"
       "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h")
  add_library(${target} MODULE ${sources})
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${target} PRIVATE ${M_LINK})
  set_target_properties(${target} PROPERTIES PREFIX "lib" LIBRARY_OUTPUT_DIRECTORY "${TESSEL_MODULE_BUILD_DIR}")
  tessel_warnings(${target})
  install(TARGETS ${target} LIBRARY DESTINATION "${TESSEL_MODULE_INSTALL_DIR}")
endfunction()
