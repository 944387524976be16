# Shared by the end-to-end scripts: `check NAME CONDITION...` counts a
# condition that holds as passed and names one that does not on stderr;
# `checks_summary LABEL` prints the counts and fails when any check failed.
passed=0
failed=0

check() {  # check NAME CONDITION...
    local name=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAILED: $name" >&2
    fi
}

checks_summary() {  # checks_summary LABEL
    echo "$1: $passed passed, $failed failed"
    [ "$failed" -eq 0 ]
}
