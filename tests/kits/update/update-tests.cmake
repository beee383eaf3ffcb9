# The program built with the update end-to-end test's trust (see trusting_app.cpp), installed by
# gui_RKUpdateEndToEnd as version 1.0 and served to it as 1.1.
add_executable(tessel-trusting-app "${CMAKE_CURRENT_LIST_DIR}/trusting_app.cpp")
target_link_libraries(tessel-trusting-app PRIVATE tessel_menubar)
tessel_warnings(tessel-trusting-app)
tessel_test_depends(gui_RKUpdateEndToEnd tessel-trusting-app)
tessel_test_definitions(gui_RKUpdateEndToEnd TESSEL_TRUSTING_APP="$<TARGET_FILE:tessel-trusting-app>")

# The swap script's test runs the real script dozens of times (a cut at every step, relaunch waits),
# which takes about 100 s on an idle machine: more than a unit test's usual limit.
if(TEST tst_RKUpdateSwapScript)
  set_tests_properties(tst_RKUpdateSwapScript PROPERTIES TIMEOUT 300)
endif()
