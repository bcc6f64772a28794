#!/usr/bin/env bash
# Tests kep-configure (stdlib/configure.kep) and the json module.
#
# The golden cases run through tests/run_cases.sh: the entry modules of
# tests/config/ and tests/config/cases/ (tests/configure_run.sh), the json
# module's programs under tests/config/json_cases/ (under kep0 and
# compiled), and under
# tests/config/copies/ the check that kep-configure's copies of the
# compiler's functions are their originals. The checks below are the
# ones a case cannot state: the cycle as the conformance suite enters it,
# the generated tree, the command line, the purity tables and what a run
# does to OUTPUT.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
. tests/case_check.sh
. tests/configure_run.sh
kep0=${KEP0:-$root/bootstrap/kep0}
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
pass=0; fail=0
cases_ok=0
bash tests/run_cases.sh tests/config tests/config/cases tests/config/json_cases tests/config/copies || cases_ok=1

# generate ENTRY EVALUATOR: runs the generator; its output goes to $tmp/gen.*
generate() {
  "$kep0" stdlib/configure.kep "$@" > "$tmp/gen.out" 2> "$tmp/gen.err"
  echo $? > "$tmp/gen.status"
}

# The conformance suite enters the cycle at cycle_a.kep and names the
# report after the cycle (cycle.out).
generate tests/config/cycle_a.kep "$tmp/cycle-evaluator.kep"
report tests/config/cycle_a.kep "$(case_problems tests/config/cycle "$tmp/gen.out" "$tmp/gen.err" "$(cat "$tmp/gen.status")" 0)"

# Paths are compared as texts: entered as cycle_a.kep, the module comes back
# as ./cycle_a.kep and is only then seen twice.
(cd tests/config && "$kep0" "$root/stdlib/configure.kep" cycle_a.kep "$tmp/cycle-evaluator.kep") > "$tmp/out"
problems=""
[ "$(cat "$tmp/out")" = "Configuration import cycle: ./cycle_b.kep -> ./cycle_a.kep -> ./cycle_b.kep" ] || problems=" stdout($(cat "$tmp/out"))"
report "cycle from the entry's directory" "$problems"

# The generated tree: its evaluator's whole output goes to the checker as one
# argument, as the conformance suite passes it.
evaluator=tests/config/.generated-test-evaluator.kep
generate tests/config/generated.kep "$evaluator"
json=$("$kep0" "$evaluator"; echo x); json=${json%x}
rm -f "$evaluator"
problems=""
"$kep0" tests/config_generated_check.kep "$json" > "$tmp/out" 2>&1
cmp -s "$tmp/out" tests/config_generated_check.out || problems=" checker output"
[ -n "$problems" ] && [ -n "${VERBOSE:-}" ] && diff tests/config_generated_check.out "$tmp/out"
report tests/config/generated.kep "$problems"

# Usage: ENTRY and OUTPUT are both required.
for args in "" "tests/config/defaults.kep"; do
  generate $args
  problems=""
  [ "$(cat "$tmp/gen.out")" = "usage: kep-configure ENTRY OUTPUT" ] || problems=" stdout"
  [ "$(cat "$tmp/gen.status")" = 2 ] || problems="$problems status"
  report "usage with arguments '$args'" "$problems"
done

# Purity: each feature text, alone in a module (in a comment, where it counts
# too), and the feature reported. A text that contains an earlier one of the
# list is reported as that one.
purity_table=(
  "input |input " "input(|input(" "readfile(|readfile(" "writefile(|writefile("
  "appendfile(|appendfile(" "load http|load http" "load env|load env"
  "load native|load native" "load os|load os" "from os |from os "
  "load system|load system" "from system |from system " "load time|load time"
  "from time |from time " "getenv(|getenv(" "run(|run(" "capture(|capture("
  "native_open(|native_open(" "native_call(|native_call(" "clock(|clock("
  "__kep_wall_time(|__kep_wall_time(" "__kep_sleep(|__kep_sleep("
  "__kep_run(|run(" "__kep_capture(|capture(" "exit(|exit("
  "writebytes(|writebytes(" "readbytes(|readbytes(" "mkdir(|mkdir("
  "unlink(|unlink(" "exists(|exists(" "__kep_fd_open(|__kep_fd_open("
  "__kep_syscall(|__kep_syscall(" "native_function(|native_function("
  "from env |from env " "from http |from http " "from native |from native "
  "load process|load process" "load plugin|load plugin" "load cuda|load cuda"
  "exit(0) after clock()|clock(" "my_input(x)|input(" "load osmosis|load os"
)
module="$tmp/impure.kep"
# check_impure LABEL FEATURE: the generator refuses $module for FEATURE
# and leaves no evaluator behind.
check_impure() {
  local problems=""
  stale_evaluator "$tmp/impure-evaluator.kep"
  generate "$module" "$tmp/impure-evaluator.kep"
  [ "$(cat "$tmp/gen.out")" = "Impure configuration feature $2 in $module" ] || problems=" stdout($(cat "$tmp/gen.out"))"
  [ "$(cat "$tmp/gen.status")" = 1 ] || problems="$problems status"
  [ -e "$tmp/impure-evaluator.kep" ] && problems="$problems evaluator-left-behind"
  report "$1" "$problems"
}
for row in "${purity_table[@]}"; do
  text=${row%%|*}; feature=${row#*|}
  printf 'config = {}\n# %s\n' "$text" > "$module"
  check_impure "purity of '$text'" "$feature"
done

# Purity by tokens: a side-effect built-in or module however it is spaced or
# written, in code (a comment or String no longer counts here), reported
# with its listed feature text where the list has one. The expressions of a
# Tuv String end where the compiler ends them, past braces in quotes; a
# module that is not one of the configuration's may not be loaded at all.
token_table=(
  'secret = readfile ("/etc/hostname")|readfile('
  'call run ("/bin/touch", ["PWNED"])|run('
  'home = __kep_getenv ("HOME")|getenv('
  'x = input	("name")|input('
  'print "before the JSON"|print'
  'n = __kep_fd_read (0, ByteArray(), 1)|__kep_fd_read('
  'call exit (0)|exit('
  'x = t"{arg (1)}"|arg('
  'load  os|load os'
  'from  time load clock|from time '
  'load process.spawn|load process'
  "x = t\"{'}' + String(unlink ('/victim'))}\"|unlink("
  'x = t"{\"}\" + String(run ("/bin/true", []))}"|run('
  'load helper|load helper'
  'from helper load value|from helper '
  'load sub.helper|load sub.helper'
  'load json|load json'
)
# The modules the loads above name: the helper writes a file when it runs.
mkdir -p "$tmp/sub"
printf 'function value()\n    writefile("/tmp/written-by-a-configuration", "x")\n    return 1\nend\n' > "$tmp/helper.kep"
cp "$tmp/helper.kep" "$tmp/sub/helper.kep"
for row in "${token_table[@]}"; do
  text=${row%%|*}; feature=${row#*|}
  printf '%s\nconfig = {}\n' "$text" > "$module"
  check_impure "purity of the code '$text'" "$feature"
done

# Only a refusal removes OUTPUT, and only an evaluator there. A module that
# cannot be read stops the run with its own report and OUTPUT as it was; an
# OUTPUT that names a module of the configuration (the entry included, by
# another spelling of its path) is refused before anything is written or
# removed, and a refusal for another reason leaves such an OUTPUT alone too.
mkdir -p "$tmp/keep"
printf 'imports = ["gone"]\nconfig = {}\n' > "$tmp/keep/unreadable.kep"
stale_evaluator "$tmp/keep/out.kep"
cp "$tmp/keep/out.kep" "$tmp/keep/expected.kep"
generate "$tmp/keep/unreadable.kep" "$tmp/keep/out.kep"
problems=""
[ "$(cat "$tmp/gen.err")" = "KEP runtime error: FileError: cannot read file" ] || problems=" stderr($(cat "$tmp/gen.err"))"
[ "$(cat "$tmp/gen.status")" = 1 ] || problems="$problems status"
cmp -s "$tmp/keep/out.kep" "$tmp/keep/expected.kep" || problems="$problems output-touched"
report "unreadable module leaves OUTPUT alone" "$problems"
printf 'imports = ["base"]\nconfig = {"app": 1}\n' > "$tmp/keep/app.kep"
printf 'config = {"base": 1}\n' > "$tmp/keep/base.kep"
printf 'imports = ["impure", "base"]\nconfig = {}\n' > "$tmp/keep/mixed.kep"
printf 'config = {"t": clock()}\n' > "$tmp/keep/impure.kep"
printf 'imports = ["stale_module"]\nconfig = {}\n' > "$tmp/keep/stale_app.kep"
stale_evaluator "$tmp/keep/stale_module.kep"
printf 'config = {"t": clock()}\n' >> "$tmp/keep/stale_module.kep"
mkdir -p "$tmp/keep/x"
ln -s base.kep "$tmp/keep/base-link.kep"
ln -s "$tmp/keep/base-link.kep" "$tmp/keep/link-to-link.kep"
ln "$tmp/keep/base.kep" "$tmp/keep/base-hard.kep"
ln -s stale_module.kep "$tmp/keep/stale-link.kep"
rel=$(realpath --relative-to=. "$tmp/keep")
for file in base app stale_module; do cp "$tmp/keep/$file.kep" "$tmp/keep/$file.copy"; done
# ENTRY|OUTPUT|STDOUT: an OUTPUT that is a module of the configuration, by
# any spelling of its path or through a link, is refused and left alone; so
# is one that a refusal for another reason finds among the modules read,
# even when it holds an evaluator's text.
output_cases=(
  "$tmp/keep/app.kep|$tmp/keep/base.kep|Configuration output is the module $tmp/keep/base.kep"
  "$tmp/keep/app.kep|$tmp/keep/app.kep|Configuration output is the module $tmp/keep/app.kep"
  "$tmp/keep/app.kep|$tmp/keep/./x/../app.kep|Configuration output is the module $tmp/keep/app.kep"
  "$rel/app.kep|$tmp/keep/base.kep|Configuration output is the module $rel/base.kep"
  "$tmp/keep/app.kep|$rel/x/../base.kep|Configuration output is the module $tmp/keep/base.kep"
  "$tmp/keep/app.kep|$tmp/keep/base-link.kep|Configuration output is the module $tmp/keep/base.kep"
  "$tmp/keep/app.kep|$tmp/keep/link-to-link.kep|Configuration output is the module $tmp/keep/base.kep"
  "$tmp/keep/app.kep|$tmp/keep/base-hard.kep|Configuration output is the module $tmp/keep/base.kep"
  "$tmp/keep/mixed.kep|$tmp/keep/base.kep|Impure configuration feature clock( in $tmp/keep/impure.kep"
  "$tmp/keep/stale_app.kep|$tmp/keep/stale_module.kep|Impure configuration feature clock( in $tmp/keep/stale_module.kep"
  "$tmp/keep/stale_app.kep|$tmp/keep/stale-link.kep|Impure configuration feature clock( in $tmp/keep/stale_module.kep"
)
# Under kep0 and compiled alike.
for generator in "$kep0 stdlib/configure.kep" compiler/pure/kep-configure; do
  for row in "${output_cases[@]}"; do
    IFS='|' read -r entry output expected <<< "$row"
    $generator "$entry" "$output" > "$tmp/gen.out" 2> "$tmp/gen.err"
    echo $? > "$tmp/gen.status"
    problems=""
    [ "$(cat "$tmp/gen.out")" = "$expected" ] || problems=" stdout($(cat "$tmp/gen.out"))"
    [ "$(cat "$tmp/gen.status")" = 1 ] || problems="$problems status"
    for file in base app stale_module; do
      cmp -s "$tmp/keep/$file.kep" "$tmp/keep/$file.copy" || problems="$problems $file-touched"
    done
    [ -L "$tmp/keep/$(basename "$output")" ] || [ -e "$output" ] || problems="$problems output-removed"
    report "${generator##*/}: OUTPUT $output for $entry" "$problems"
  done
done

# The evaluator loads the modules by name from its own directory, so an
# OUTPUT from where a module's name leads to another file, or to none, is
# refused: an unrelated app.kep beside OUTPUT, another directory, a module
# file whose name has a dot in it, an ENTRY without the ending of a
# module. The same directory by another spelling is no other directory.
# ENTRY|OUTPUT|STDOUT (a refusal, or the evaluator's JSON), from $where.
where=$tmp/where
mkdir -p "$where/sub" "$where/other" "$where/net"
printf 'config = {"from": "sub"}\n' > "$where/sub/app.kep"
printf 'config = {"from": "beside"}\n' > "$where/app.kep"
cp "$where/app.kep" "$where/sub/plain.kep"
printf 'config = {"from": "plain"}\n' > "$where/sub/plain"
printf 'imports = ["net.base"]\nconfig = {}\n' > "$where/dotted.kep"
printf 'config = {"from": "dotted"}\n' > "$where/net.base.kep"
cp "$where/app.kep" "$where/net/base.kep"
ln -s sub "$where/linked"
where_cases=(
  "sub/app.kep|ev.kep|Configuration output ev.kep cannot load sub/app.kep as app"
  "sub/app.kep|other/ev.kep|Configuration output other/ev.kep cannot load sub/app.kep as app"
  "sub/plain|sub/ev.kep|Configuration output sub/ev.kep cannot load sub/plain as plain"
  "dotted.kep|ev.kep|Configuration output ev.kep cannot load ./net.base.kep as net.base"
  "sub/app.kep|$where/sub/ev.kep|{\"from\": \"sub\"}"
  "sub/app.kep|linked/ev.kep|{\"from\": \"sub\"}"
  "sub/app.kep|other/../sub/ev.kep|{\"from\": \"sub\"}"
)
for generator in "$kep0 $root/stdlib/configure.kep" "$root/compiler/pure/kep-configure"; do
  for row in "${where_cases[@]}"; do
    IFS='|' read -r entry output expected <<< "$row"
    stale_evaluator "$where/${output#$where/}"
    (cd "$where" && $generator "$entry" "$output" > "$tmp/gen.out" 2>&1 && "$kep0" "$output" > "$tmp/gen.out" 2>&1)
    problems=""
    [ "$(cat "$tmp/gen.out")" = "$expected" ] || problems=" stdout($(cat "$tmp/gen.out"))"
    [[ $expected == "{"* ]] || [ ! -e "$where/${output#$where/}" ] || problems="$problems evaluator-left-behind"
    rm -f "$where/${output#$where/}"
    report "${generator##*/}: OUTPUT $output for $entry" "$problems"
  done
done

# OUTPUT is replaced, never written through: a link at OUTPUT, to a file or
# to nothing yet, and one planted at the name of the new file that replaces
# OUTPUT, lead nowhere; the file at OUTPUT is the evaluator, and a planted
# link stays as it was. What is planted at OUTPUT: KIND.
plant=$tmp/plant
for generator in "$kep0 $root/stdlib/configure.kep" "$root/compiler/pure/kep-configure"; do
  for kind in link dangling new-file-name file; do
    rm -rf "$plant"; mkdir -p "$plant"
    printf 'config = {"planted": False}\n' > "$plant/app.kep"
    printf 'victim\n' > "$plant/victim"
    # The generator runs as this subshell's process, whose id names its new
    # file.
    (
      cd "$plant"
      case $kind in
        link) ln -s victim out.kep ;;
        dangling) ln -s made out.kep ;;
        new-file-name) ln -s victim "out.kep.kep-new-$BASHPID-0" ;;
        file) printf 'an old evaluator\n' > out.kep ;;
      esac
      exec $generator app.kep out.kep
    ) > "$tmp/gen.out" 2>&1
    problems=""
    [ -z "$(cat "$tmp/gen.out")" ] || problems=" stdout($(cat "$tmp/gen.out"))"
    [ "$(cat "$plant/victim")" = victim ] || problems="$problems victim-written"
    [ -e "$plant/made" ] && problems="$problems link-target-made"
    [ -L "$plant/out.kep" ] && problems="$problems output-still-a-link"
    [ "$("$kep0" "$plant/out.kep" 2>&1)" = '{"planted": false}' ] || problems="$problems evaluator"
    left=$(cd "$plant" && ls -A | grep -v '^\(app\.kep\|victim\|out\.kep\)$')
    if [ $kind = new-file-name ]; then
      [ "$(readlink "$plant"/out.kep.kep-new-*-0)" = victim ] && [ "$(echo "$left" | wc -l)" = 1 ] || problems="$problems planted-link($left)"
    else
      [ -z "$left" ] || problems="$problems left($left)"
    fi
    report "${generator##*/}: OUTPUT over a $kind" "$problems"
  done
done

# An option whose path runs through a value that is not a Dictionary is
# reported, not given its default over that value; absent steps are made.
# CONFIG|OPTION|REQUIRED|STDOUT ($module stands for the module's path).
option_path_table=(
  '{"port": 80}|port.number|False|Invalid option path port.number port Int declared in $module'
  '{"server": {"port": 80}}|server.port.number|False|Invalid option path server.port.number server.port Int declared in $module'
  '{"hosts": ["a"]}|hosts.first.name|False|Invalid option path hosts.first.name hosts List declared in $module'
  '{"name": "web", "x": None}|x.y|False|Invalid option path x.y x None declared in $module'
  '{"port": 80}|port.number|True|Missing required option port.number declared in $module'
  '{"server": {}}|server.port.number|False|{"server": {"port": {"number": 1}}}'
)
# Each row's module has a path of its own: compiled runs keep images by the
# evaluator's path and text, which a module rewritten in place would not change.
n=0
for row in "${option_path_table[@]}"; do
  IFS='|' read -r config option required expected <<< "$row"
  n=$((n + 1)); module="$tmp/option_path_$n.kep"
  printf 'config = %s\noptions = {"%s": {"required": %s, "default": 1, "type": "Int"}}\n' "$config" "$option" "$required" > "$module"
  generate "$module" "$tmp/.option_path_$n-evaluator.kep"
  "$kep0" "$tmp/.option_path_$n-evaluator.kep" > "$tmp/out" 2>&1
  echo $? > "$tmp/status"
  expected=${expected//'$module'/$module}
  problems=""
  [ "$(cat "$tmp/out")" = "$expected" ] || problems=" stdout($(cat "$tmp/out"))"
  [ "$(cat "$tmp/status")" = "$([[ $expected == "{"* ]] && echo 0 || echo 1)" ] || problems="$problems status"
  report "option $option over $config" "$problems"
done

# A path with quotes, a backslash and a line feed reaches the evaluator intact.
odd="$tmp/say \"hi\" \\ there"$'\n'"next line"
mkdir -p "$odd"
printf 'config = {}\noptions = {"port": {"required": True, "default": 1, "type": "Int"}}\n' > "$odd/app.kep"
generate "$odd/app.kep" "$odd/.app-evaluator.kep"
"$kep0" "$odd/.app-evaluator.kep" > "$tmp/out" 2>&1
problems=""
[ "$(cat "$tmp/out")" = "Missing required option port declared in $odd/app.kep" ] || problems=" stdout($(cat "$tmp/out"))"
report "path with quotes, backslash and line feed" "$problems"

echo "config: $pass passed, $fail failed"
[ "$fail" = 0 ] && [ "$cases_ok" = 0 ]
