# "--selftest-engine": the rules engine's parity with Node over the shipped case table, and the
# check's own failure paths (no cases, one wrong expectation).
set(engine_cases "${PROJECT_SOURCE_DIR}/tests/engine")
tessel_selftest(selftest_engine ARGS --selftest-engine "${engine_cases}/engine-cases.json" EXIT 0
  PASS_REGEX "PASS engine: a run-time script error is logged and alerts stay on; a load-time error turns them off.PASS engine parity: [0-9]+ cases agree with node \\(decoy disagreed on [1-9][0-9]*\\)"
  FAIL_REGEX "FAIL")
tessel_selftest(selftest_engine_empty_cases ARGS --selftest-engine "${engine_cases}/engine-cases-empty.json" EXIT 1
  PASS_REGEX "NOT MEASURED engine parity: no case file")
tessel_selftest(selftest_engine_no_path ARGS --selftest-engine EXIT 1
  PASS_REGEX "NOT MEASURED engine parity: no case file")
tessel_selftest(selftest_engine_wrong_case ARGS --selftest-engine "${engine_cases}/engine-cases-wrong.json" EXIT 1
  PASS_REGEX "FAIL engine parity: zoom link, smart scope, due: level full vs banner.PASS engine: a run-time script error is logged"
  FAIL_REGEX "PASS engine parity")
# The switch comes first in the dispatcher's table.
tessel_selftest(selftest_engine_first ARGS --selftest-contrast --selftest-engine EXIT 1
  PASS_REGEX "NOT MEASURED engine parity")
# The same table for the offscreen replay of the self-test.
tessel_test_definitions(tst_SelftestEngine TESSEL_ENGINE_CASES="${engine_cases}/engine-cases.json")
