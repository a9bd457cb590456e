#!/bin/sh
# Stands in for a family of tests whose tools are missing: "missing_tools.sh <family> <tool>...".
# In CI (CI=true) and under scripts/test (TALVOY_REQUIRE_TEST_TOOLS=1) that is a failure naming
# the tools; elsewhere the test reports itself skipped (status 77) with the same names.
family="$1"
shift
echo "$family tests need these tools, which are not installed: $*"
if [ "${CI:-}" = true ] || [ "${TALVOY_REQUIRE_TEST_TOOLS:-}" = 1 ]; then
  exit 1
fi
exit 77
