# The crash helper that the crash-capture test runs as a child process.
add_executable(tessel_crash_helper "${CMAKE_CURRENT_LIST_DIR}/crash_helper.cpp")
target_link_libraries(tessel_crash_helper PRIVATE tessel_menubar)
tessel_warnings(tessel_crash_helper)
tessel_test_depends(tst_DiagCenter tessel_crash_helper)
tessel_test_definitions(tst_DiagCenter TESSEL_CRASH_HELPER="$<TARGET_FILE:tessel_crash_helper>")
