// The unit that nqp_test_pch compiles its precompiled header with.
