#!/usr/bin/env bash
# The style the tree holds, checked: clang-format for the C++ (.clang-format), shellcheck for the
# shell scripts, ESLint for the browser code and the Node scripts (tools/lint/eslint.config.mjs),
# and clang-tidy's naming and bug-prone checks (.clang-tidy) on what a build compiles (the
# compilation database of VOLTWISE_TIDY_BUILD, build-test by default: configure it first).
#   tools/lint.sh                  every kind on every file git knows
#   tools/lint.sh KIND FILE...     one kind (format, shell, js, tidy) on the given files
#   tools/lint.sh commits [RANGE]  commit messages: a subject of at most 72 characters, and a
#                                  blank line between it and any body (VOLTWISE_LINT_GIT: the
#                                  repository, the tree's own by default)
# Exits 1 naming each finding; the test command runs it before building.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
root=$PWD

cxx_files() { git ls-files '*.cpp' '*.h' | grep -v '^tests/.*/node_modules/'; }
shell_files() { git ls-files '*.sh'; echo packaging/voltwise.in; }
js_files() {
  git ls-files 'platform/web/*.js' 'platform/web/site/*.js' 'tests/*.mjs' 'tools/*.mjs' |
    grep -v node_modules
}

lint_format() {
  clang-format --dry-run --Werror --style="file:$root/.clang-format" "$@"
}

lint_shell() {
  # -x follows the files a script sources (x_session.sh), from the script's own folder.
  shellcheck -x -P SCRIPTDIR --severity=warning "$@"
}

lint_js() {
  local modules=$root/tools/lint/node_modules
  if [ ! -x "$modules/.bin/eslint" ]; then
    (cd "$root/tools/lint" && npm ci --no-audit --no-fund --loglevel=error) >&2 || return 1
  fi
  # The config's file patterns are taken from the folder ESLint runs in: the tree's top, or
  # VOLTWISE_LINT_ROOT for files elsewhere. A file the config leaves out is a warning, and any
  # warning fails.
  (cd "${VOLTWISE_LINT_ROOT:-$root}" &&
    NODE_PATH=$modules "$modules/.bin/eslint" --max-warnings 0 \
      -c "$root/tools/lint/eslint.config.mjs" "$@")
}

lint_tidy() {
  # Needs a compilation database: the build folder of the test command.
  local db=${VOLTWISE_TIDY_BUILD:-$root/build-test}
  [ -f "$db/compile_commands.json" ] || { echo "lint: no $db/compile_commands.json to check against"; return 1; }
  # Only what the build compiles (the fuzzers and the browser's files are other builds). The
  # build's flags are GCC's: clang is told to let the ones it does not know pass.
  local f files=()
  for f in "$@"; do
    grep -qF "\"file\": \"$(realpath "$f")\"" "$db/compile_commands.json" && files+=("$f")
  done
  [ ${#files[@]} -gt 0 ] || return 0
  printf '%s\n' "${files[@]}" | xargs -P "$(nproc)" -n 8 clang-tidy -p "$db" --quiet \
    --config-file="$root/.clang-tidy" --extra-arg=-Wno-unknown-warning-option 2>&1 |
    grep -v ' warnings generated\.$'
  return "${PIPESTATUS[1]}"
}

# The messages up to the commit that brought this check are history and stay.
commits_from=c41e5ec

lint_commits() {
  local git=(git -C "${VOLTWISE_LINT_GIT:-$root}") range=$1 found=0 sha subject second
  while read -r sha; do
    subject=$("${git[@]}" log -1 --format=%s "$sha")
    second=$("${git[@]}" log -1 --format=%B "$sha" | sed -n 2p)
    if [ ${#subject} -gt 72 ]; then
      echo "commit ${sha:0:12}: the subject has ${#subject} characters (at most 72): $subject"
      found=1
    fi
    if [ -n "$second" ]; then
      echo "commit ${sha:0:12}: no blank line between the subject and the body"
      found=1
    fi
  done < <("${git[@]}" rev-list --no-merges "$range")
  return "$found"
}

commit_range() {
  # A shallow clone may not hold the first commit the rule applies to: then only the newest.
  if git -C "$root" rev-parse -q --verify "$commits_from^{commit}" >/dev/null; then
    echo "$commits_from..HEAD"
  else
    echo "HEAD~1..HEAD"
  fi
}

run() {
  local kind=$1
  shift
  [ $# -gt 0 ] || return 0
  if ! "lint_$kind" "$@"; then
    echo "lint: $kind found problems (above)" >&2
    return 1
  fi
}

if [ $# -gt 0 ]; then
  kind=$1
  shift
  run "$kind" "$@"
  exit
fi

status=0
mapfile -t files < <(cxx_files)
run format "${files[@]}" || status=1
mapfile -t files < <(shell_files)
run shell "${files[@]}" || status=1
mapfile -t files < <(js_files)
run js "${files[@]}" || status=1
mapfile -t files < <(git ls-files '*.cpp')
run tidy "${files[@]}" || status=1
run commits "$(commit_range)" || status=1
[ "$status" -eq 0 ] && echo "lint: clean"
exit "$status"
