# A program that starts a thread before its application object: gui_Entry shows with it that the thread
# watch it preloads into the program reports such a thread.
add_executable(tessel-early-thread "${CMAKE_CURRENT_LIST_DIR}/early_thread.cpp")
target_link_libraries(tessel-early-thread PRIVATE Qt6::Core)
tessel_warnings(tessel-early-thread)
tessel_test_depends(gui_Entry tessel-early-thread)
tessel_test_definitions(gui_Entry TESSEL_EARLY_THREAD="$<TARGET_FILE:tessel-early-thread>")
