# A launch reduced to the hand-off (handoff_launch.cpp): tst_UrlHandoffClaim starts two at once.
add_executable(tessel-handoff-launch "${CMAKE_CURRENT_LIST_DIR}/handoff_launch.cpp")
target_link_libraries(tessel-handoff-launch PRIVATE tessel_platform)
target_include_directories(tessel-handoff-launch PRIVATE "${PROJECT_SOURCE_DIR}/tests")
tessel_warnings(tessel-handoff-launch)
tessel_test_depends(tst_UrlHandoffClaim tessel-handoff-launch)
tessel_test_definitions(tst_UrlHandoffClaim TESSEL_HANDOFF_LAUNCH="$<TARGET_FILE:tessel-handoff-launch>")
