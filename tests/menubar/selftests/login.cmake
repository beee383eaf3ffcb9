# The login and focus-guard self-tests that the entry runs itself. The login ones run with no display.
tessel_selftest(selftest_login_gate ARGS --selftest-login-gate EXIT 0
  PASS_REGEX "login gate selftest: PASS" ENV "DISPLAY=" "QT_QPA_PLATFORM=")
tessel_selftest(selftest_login_gate_decoy ARGS --selftest-login-gate --force-fail EXIT 1
  PASS_REGEX "FAIL  force-fail decoy \\(must FAIL\\)" ENV "DISPLAY=" "QT_QPA_PLATFORM=")
tessel_selftest(selftest_login_gate_expect_refused ARGS --selftest-login-gate --expect-refused EXIT 0
  PASS_REGEX "PASS  this copy \\([^)]*\\) is refused by the gate" ENV "DISPLAY=" "QT_QPA_PLATFORM=")
# With both switches only the gate runs.
tessel_selftest(selftest_login_gate_first ARGS --selftest-login-default --selftest-login-gate EXIT 0
  PASS_REGEX "login gate selftest: PASS" FAIL_REGEX "login default" ENV "DISPLAY=" "QT_QPA_PLATFORM=")
tessel_selftest(selftest_login_default ARGS --selftest-login-default EXIT 0
  PASS_REGEX "PASS login default: on once per Mac, the person's off always holds" ENV "DISPLAY=" "QT_QPA_PLATFORM=")
tessel_selftest(selftest_login_default_decoy ARGS --selftest-login-default --force-fail EXIT 1
  PASS_REGEX "FAIL login default: decoy: forced failure" ENV "DISPLAY=" "QT_QPA_PLATFORM=")
tessel_selftest(selftest_focus_guard ARGS --selftest-focus-guard EXIT 0
  PASS_REGEX "focus guard: a selftest that takes focus fails the build" ENV "RK_SELFTEST_FOCUS_GUARD=1")
tessel_selftest(selftest_focus_guard_unrequested ARGS --selftest-focus-guard EXIT 1
  PASS_REGEX "focus guard: BROKEN")
tessel_selftest(selftest_focus_guard_decoy ARGS --selftest-focus-guard-decoy EXIT 97
  PASS_REGEX "FOCUS GRAB: --selftest-focus-guard-decoy" ENV "RK_SELFTEST_FOCUS_GUARD=1")
tessel_selftest(selftest_focus_guard_decoy_unarmed ARGS --selftest-focus-guard-decoy EXIT 1
  PASS_REGEX "focus guard decoy: activate was NOT intercepted")
