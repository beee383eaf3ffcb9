# The crash helper that the crash-capture test runs as a child process.
add_executable(tessel_crash_helper "${CMAKE_CURRENT_LIST_DIR}/crash_helper.cpp")
target_link_libraries(tessel_crash_helper PRIVATE tessel_menubar)
tessel_warnings(tessel_crash_helper)
if(TARGET tst_DiagCenter)
  add_dependencies(tst_DiagCenter tessel_crash_helper)
  target_compile_definitions(tst_DiagCenter PRIVATE TESSEL_CRASH_HELPER="$<TARGET_FILE:tessel_crash_helper>")
endif()
