# The tests that run beside the prompting secret service (PromptSecrets.cpp) and hold its prompt open.
foreach(test gui_KeychainPrompt gui_KestranoSignInPrompt gui_FeedKeyringPrompt gui_PanelKeyringLocked
             gui_PanelSignInStates gui_SignInBalloon)
  tessel_test_depends(${test} tessel-prompt-secrets)
  tessel_test_definitions(${test} TESSEL_PROMPT_SECRETS="$<TARGET_FILE:tessel-prompt-secrets>")
endforeach()
