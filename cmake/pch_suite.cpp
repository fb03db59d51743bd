// Carries the test suites' shared precompiled header.
