#!/usr/bin/env bash
# Each check of tools/lint.sh fails on a fault of its kind planted in a scratch copy, and passes
# on the same file without it: a check that cannot fail holds nothing.
#   planted_faults.sh SOURCE_DIR
set -uo pipefail
src=$1
lint=$src/tools/lint.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/voltwise-lint.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

expect() {
  local want=$1 kind=$2 file=$3 status=0
  "$lint" "$kind" "$file" >"$work/out" 2>&1 || status=$?
  if [ "$want" = pass ] && [ "$status" -ne 0 ]; then
    echo "FAIL: lint $kind rejects the clean $file:"
    cat "$work/out"
    failures=$((failures + 1))
  elif [ "$want" = fail ] && [ "$status" -eq 0 ]; then
    echo "FAIL: lint $kind lets the planted fault in $file through"
    failures=$((failures + 1))
  fi
}

# Formatting: a clean file, then the same file with its indentation broken.
cpp=$work/planted.cpp
printf '%s\n' 'namespace voltwise {' 'int twice(int n) { return 2 * n; }' '}  // namespace voltwise' >"$cpp"
expect pass format "$cpp"
printf '%s\n' 'namespace voltwise {' 'int twice(int n) {   return 2*n; }' '}  // namespace voltwise' >"$cpp"
expect fail format "$cpp"

# Shell: a cd whose failure would let the next command run in the wrong folder.
printf '%s\n' '#!/usr/bin/env bash' 'cd "$1" || exit 1' 'rm -f -- ./*.tmp' >"$work/clean.sh"
expect pass shell "$work/clean.sh"
printf '%s\n' '#!/usr/bin/env bash' 'cd "$1"' 'rm -f -- ./*.tmp' >"$work/fault.sh"
expect fail shell "$work/fault.sh"

# Browser code: a name that is defined nowhere.
mkdir -p "$work/tests"
printf '%s\n' "export const twice = (n) => 2 * n;" >"$work/tests/clean.mjs"
VOLTWISE_LINT_ROOT=$work expect pass js "$work/tests/clean.mjs"
printf '%s\n' "export const twice = (n) => 2 * m;" >"$work/tests/fault.mjs"
VOLTWISE_LINT_ROOT=$work expect fail js "$work/tests/fault.mjs"

# clang-tidy: a function named against the naming rules, with a compilation database of its own.
tidy=$work/tidy.cpp
printf '[{"directory": "%s", "file": "%s", "command": "c++ -std=c++20 -c %s"}]\n' \
  "$work" "$tidy" "$tidy" >"$work/compile_commands.json"
printf '%s\n' 'namespace voltwise {' 'int twice(int n) { return 2 * n; }' '}  // namespace voltwise' >"$tidy"
VOLTWISE_TIDY_BUILD=$work expect pass tidy "$tidy"
printf '%s\n' 'namespace voltwise {' 'int Twice(int n) { return 2 * n; }' '}  // namespace voltwise' >"$tidy"
VOLTWISE_TIDY_BUILD=$work expect fail tidy "$tidy"

# Commit messages: a subject within 72 characters, then one past them, in a scratch repository.
repo=$work/repo
git init -q "$repo"
commit() { git -C "$repo" -c user.name=lint -c user.email=lint@example.invalid commit -q --allow-empty -m "$1"; }
commit "First"
commit "A short subject"
VOLTWISE_LINT_GIT=$repo expect pass commits HEAD~1..HEAD
commit "A subject that goes on and on about everything the change did, far past the line"
VOLTWISE_LINT_GIT=$repo expect fail commits HEAD~1..HEAD

if [ "$failures" -ne 0 ]; then
  echo "$failures lint checks did not hold"
  exit 1
fi
echo "every lint check fails on its planted fault"
