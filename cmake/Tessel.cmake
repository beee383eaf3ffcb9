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
