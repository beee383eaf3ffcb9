# The tests of watchers that inotify refuses run with the refusal preloaded (see inotify-refusal.c):
# inotify refuses those tests' processes alone, and no other test or program loses an instance or a
# watch to them.
add_library(tessel-inotify-refusal MODULE "${CMAKE_CURRENT_LIST_DIR}/inotify-refusal.c")
target_link_libraries(tessel-inotify-refusal PRIVATE ${CMAKE_DL_LIBS})
set_target_properties(tessel-inotify-refusal PROPERTIES PREFIX "")
foreach(refused_test tst_EventStoreWatcherRefused tst_DefaultsRefusedWatch tst_VdirPoll)
  tessel_test_depends(${refused_test} tessel-inotify-refusal)
  tessel_test_definitions(${refused_test} TESSEL_INOTIFY_REFUSAL="$<TARGET_FILE:tessel-inotify-refusal>")
  if(TEST ${refused_test})
    set_property(TEST ${refused_test} APPEND PROPERTY ENVIRONMENT
                 "LD_PRELOAD=$<TARGET_FILE:tessel-inotify-refusal>")
  endif()
endforeach()
