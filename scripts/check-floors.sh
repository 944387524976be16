#!/usr/bin/env bash
# Checks that every include goes down the floors of docs/architecture.md: a
# file of src/<floor> or tests/<floor> names only headers of its own floor and
# the floors below it, and nothing below ui names a Qt header. A test may also
# use tests/support, as far as the floors that helper itself reaches. Lists
# each include that breaks this and fails when there is one.
#
# An include counts by the floor it lands in: "floor/X.h" (or <floor/X.h>), a
# path with ../ resolved from the including file, and for a bare "X.h" in a
# test the including file's own folder, then tests/support, then the other
# test folders.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# What each floor builds on directly; what it may include is the closure. Qt
# counts as a floor of its own that ui builds on.
builds_on='util: ; platform: util; codec: platform; config: platform; archive: codec config; run: archive;
  ui: run qt; dialogs: ui; app: dialogs; cli: run'

files=$(find src tests -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) | sort)
# Each include as FILE<TAB>LINE<TAB>NAME, NAME without its quotes or brackets.
# shellcheck disable=SC2086
includes=$(awk '
  match($0, /^[ \t]*#[ \t]*include[ \t]*[<"][^">]+[">]/) {
    name = substr($0, RSTART, RLENGTH); sub(/^[^<"]*[<"]/, "", name); sub(/[">]$/, "", name)
    print FILENAME "\t" FNR "\t" name
  }' $files)

awk -F'\t' -v builds_on="$builds_on" -v files="$files" '
function closure(floor,    parts, i, n, all) {
  if (floor in reach) return reach[floor]
  all = " " floor " "
  n = split(below[floor], parts, " ")
  for (i = 1; i <= n; i++) all = all closure(parts[i]) " "
  return reach[floor] = all
}
function may(floor, target) { return index(closure(floor), " " target " ") > 0 }
# QString, QtCore/qstring.h, QtTest, qglobal.h
function is_qt(name) { return name ~ /^Q(t[A-Z][A-Za-z]*|[A-Z][A-Za-z0-9]*)(\/|$)/ || name ~ /^q[a-z0-9_]*\.h$/ }
function dirname(path) { sub(/\/[^\/]*$/, "", path); return path }
function normal(path,    parts, out, n, i, k, result) {
  n = split(path, parts, "/"); k = 0
  for (i = 1; i <= n; i++) {
    if (parts[i] == "." || parts[i] == "") continue
    if (parts[i] == ".." && k > 0) { k--; continue }
    out[++k] = parts[i]
  }
  result = out[1]
  for (i = 2; i <= k; i++) result = result "/" out[i]
  return result
}
# The floor an include of FILE lands in: a floor name, "qt", "support:PATH",
# "self" or "" (a system or generated header).
function landing(file, name,    dir, path, top, first, f) {
  if (is_qt(name)) return "qt"
  dir = dirname(file)
  if (name ~ /^\.\.?\//) {
    path = normal(dir "/" name)
    if (path ~ /^tests\/support\//) return "support:" path
    if (path !~ /^(src|tests)\/[^\/]+\//) return ""
    name = path; sub(/^[^\/]+\//, "", name)
  }
  first = name; sub(/\/.*/, "", first)
  if (name ~ /\// && first in below) return first
  if (name ~ /^support\// && ("tests/" name) in exists) return "support:tests/" name
  if (name ~ /\// || file !~ /^tests\//) return ((dir "/" name) in exists) ? "self" : ""
  if ((dir "/" name) in exists) return "self"
  if (("tests/support/" name) in exists) return "support:tests/support/" name
  for (f in below) if (("tests/" f "/" name) in exists) return f
  return ""
}
# The floors a helper of tests/support reaches through its own includes.
function helper_reach(file,    i, target, all) {
  if (file in helper) return helper[file]
  helper[file] = ""  # a cycle of helpers adds nothing
  all = ""
  for (i = 1; i <= count[file]; i++) {
    target = landing(file, inc_name[file, i])
    if (target ~ /^support:/) all = all helper_reach(substr(target, 9))
    else if (target != "" && target != "self") all = all " " target " "
  }
  return helper[file] = all
}
function report(file, i, why) {
  print file ":" inc_line[file, i] ": " inc_name[file, i] " (" why ")"
  wrong++
}
BEGIN {
  n = split(builds_on, entries, ";")
  for (i = 1; i <= n; i++) {
    split(entries[i], kv, ":"); key = kv[1]; gsub(/[ \n\t]/, "", key)
    below[key] = kv[2]
  }
  below["qt"] = ""
  n = split(files, list, "\n")
  for (i = 1; i <= n; i++) exists[list[i]] = 1
}
{ k = ++count[$1]; inc_line[$1, k] = $2; inc_name[$1, k] = $3; if (k == 1) order[++files_seen] = $1 }
END {
  for (j = 1; j <= files_seen; j++) {
    file = order[j]
    if (file !~ /^(src|tests)\/[^\/]+\//) continue
    floor = file; sub(/^[^\/]+\//, "", floor); sub(/\/.*/, "", floor)
    if (!(floor in below) || floor == "qt") continue
    for (i = 1; i <= count[file]; i++) {
      target = landing(file, inc_name[file, i])
      if (target == "" || target == "self") continue
      if (target == "qt") { if (!may(floor, "qt")) report(file, i, "a Qt header below ui"); continue }
      if (target !~ /^support:/) { if (!may(floor, target)) report(file, i, target " is not below " floor); continue }
      m = split(helper_reach(substr(target, 9)), reached, " ")
      delete seen
      for (r = 1; r <= m; r++) {
        t = reached[r]
        if (t in seen || may(floor, t)) continue
        seen[t] = 1
        report(file, i, t == "qt" ? "a helper that includes Qt headers, below ui" \
                                  : "a helper that includes " t ", not below " floor)
      }
    }
  }
  if (wrong) {
    print "check-floors: " wrong " include(s) go up or sideways (docs/architecture.md)" > "/dev/stderr"
    exit 1
  }
  print "check-floors: every include goes down"
}' <<<"$includes"
