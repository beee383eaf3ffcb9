# The layout check itself: it must fail on planted upward includes and pass on this tree.
tessel_add_test(script_check_layout "${CMAKE_CURRENT_LIST_DIR}/check-layout-test")
set_tests_properties(script_check_layout PROPERTIES LABELS "unit" TIMEOUT 180)
