# "--selftest-duplicates" and "--selftest-optional": the duplicate and optional-event rules on fixed
# fixtures, each with its decoys; a sound build prints the PASS line alone.
tessel_selftest(selftest_duplicates ARGS --selftest-duplicates EXIT 0
  PASS_REGEX "PASS duplicates: invitation \\+ same-slot hold sure; the default-calendar copy kept \\(invitation kept when neither is on it\\); one-word decoy and an off-hour pair not sure"
  FAIL_REGEX "FAIL")
# In another time zone than the machine's the fixtures still line up.
tessel_selftest(selftest_duplicates_new_york ARGS --selftest-duplicates EXIT 0
  PASS_REGEX "PASS duplicates: " FAIL_REGEX "FAIL" ENV "TZ=America/New_York")
tessel_selftest(selftest_optional ARGS --selftest-optional EXIT 0
  PASS_REGEX "PASS optional: tagged titles and the Optional calendar read optional, decoys \\(Optionality, Options, TENTATIVE\\) do not, and the tag leaves the title on add"
  FAIL_REGEX "FAIL")
# Each row in its place of the table: cloud fill before the weather probe, duplicates before optional,
# optional before the account door.
tessel_selftest(selftest_cloudfill_before_duplicates ARGS --selftest-duplicates --selftest-cloudfill EXIT 0
  PASS_REGEX "PASS cloud fill: " FAIL_REGEX "duplicates")
tessel_selftest(selftest_duplicates_before_optional ARGS --selftest-optional --selftest-duplicates EXIT 0
  PASS_REGEX "PASS duplicates: " FAIL_REGEX "optional")
tessel_selftest(selftest_optional_before_account_door ARGS --selftest-account-door --selftest-optional EXIT 0
  PASS_REGEX "PASS optional: " FAIL_REGEX "account door")
tessel_selftest(selftest_contrast_before_cloudfill ARGS --selftest-cloudfill --selftest-contrast EXIT 0
  PASS_REGEX "PASS contrast: " FAIL_REGEX "cloud fill")
