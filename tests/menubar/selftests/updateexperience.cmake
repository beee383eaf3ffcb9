# The update experience's check of its own wiring, run by the program itself: the card rule, the
# install hold while the app is in use, the display held awake and the menu insertion.
tessel_selftest(selftest_update_experience ARGS --selftest-update-experience EXIT 0
  PASS_REGEX "PASS update experience" FAIL_REGEX "FAIL")
