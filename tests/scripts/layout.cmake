# The layout check itself: it must fail on planted upward includes and pass on this tree.
add_test(NAME script_check_layout COMMAND "${CMAKE_CURRENT_LIST_DIR}/check-layout-test")
set_tests_properties(script_check_layout PROPERTIES LABELS "unit" TIMEOUT 60)
