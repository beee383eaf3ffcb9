# The account door's check of the account kit's configuration, run by the program itself. A sound
# build passes; with --force-fail it answers exactly the product sentence and nothing else fails.
tessel_selftest(selftest_account_door ARGS --selftest-account-door EXIT 0
  PASS_REGEX "PASS account door: tesselcal, tesselcalendar://auth" FAIL_REGEX "FAIL")
tessel_selftest(selftest_account_door_decoy ARGS --selftest-account-door --force-fail EXIT 1
  PASS_REGEX "FAIL account door: product key is tesselcal, the hub row is tesselcal"
  FAIL_REGEX "PASS|FAIL account door: [^p]")
