# The store's test of its watcher once inotify refuses it runs with the refusal preloaded (see
# support/inotify-refusal): inotify refuses that test's process alone, and no other test or program
# loses an instance or a watch to it.
add_library(tessel-inotify-refusal MODULE "${PROJECT_SOURCE_DIR}/tests/support/inotify-refusal/inotify-refusal.c")
target_link_libraries(tessel-inotify-refusal PRIVATE ${CMAKE_DL_LIBS})
set_target_properties(tessel-inotify-refusal PROPERTIES PREFIX "")
tessel_test_depends(tst_EventStoreWatcherRefused tessel-inotify-refusal)
tessel_test_definitions(tst_EventStoreWatcherRefused
                        TESSEL_INOTIFY_REFUSAL="$<TARGET_FILE:tessel-inotify-refusal>")
if(TEST tst_EventStoreWatcherRefused)
  set_property(TEST tst_EventStoreWatcherRefused APPEND PROPERTY ENVIRONMENT
               "LD_PRELOAD=$<TARGET_FILE:tessel-inotify-refusal>")
endif()
