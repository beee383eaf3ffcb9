# "--selftest-windows": the alert window recipe, the two-line clock's fit and gray, and the join
# links, each with its decoy. Offscreen, on a real X session (the panels get X11 windows there), and
# second in the dispatcher's table: before the account door, after the engine.
tessel_selftest(selftest_windows ARGS --selftest-windows EXIT 0
  PASS_REGEX "two-line clock: ink [0-9]+\\.[0-9]pt \\(line boxes were [0-9]+\\.[0-9]pt\\)\nPASS windows: alert recipe holds \\(decoy refused\\), join links stay on https or the Zoom app"
  FAIL_REGEX "FAIL")
tessel_selftest(selftest_windows_x11 ARGS --selftest-windows EXIT 0 GUI
  PASS_REGEX "PASS windows: alert recipe holds" FAIL_REGEX "FAIL")
tessel_selftest(selftest_windows_before_account_door ARGS --selftest-account-door --selftest-windows EXIT 0
  PASS_REGEX "PASS windows: " FAIL_REGEX "account door")
tessel_selftest(selftest_windows_after_engine ARGS --selftest-windows --selftest-engine EXIT 1
  PASS_REGEX "NOT MEASURED engine parity" FAIL_REGEX "windows")
