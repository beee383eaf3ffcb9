# The alert rules script's own tests under Node, and the freshness of the engine case table that
# "--selftest-engine" replays (regenerate it with: node tests/engine/make-engine-cases.js).
find_program(TESSEL_NODE NAMES node nodejs)
if(NOT TESSEL_NODE)
  message(FATAL_ERROR "Node (the nodejs package) runs the alert rules' tests; scripts/setup installs it")
endif()
tessel_add_test(node_meetingalerts_engine
  "${TESSEL_NODE}" --test "${CMAKE_CURRENT_LIST_DIR}/meetingalerts-engine.test.js")
tessel_add_test(node_engine_cases_current
  "${TESSEL_NODE}" "${CMAKE_CURRENT_LIST_DIR}/make-engine-cases.js" --check)
set_tests_properties(node_meetingalerts_engine node_engine_cases_current PROPERTIES
  LABELS "unit" TIMEOUT 60 ENVIRONMENT "TZ=America/New_York")
