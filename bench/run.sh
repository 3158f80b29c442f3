#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The benchmark of the programs, in one command:
#
#   bench/run.sh [--no-build] [--10m]
#
# Builds the programs in Release with the "bench" preset, generates the
# configurations once (kept in build/bench/data and reused), and runs every
# program on every configuration several times, each in a scratch directory
# of its own (the sort work files are created in the current directory);
# the commands take turns, one run each per round, so that a change in the
# machine's load falls on all of them alike.
# Two shapes of configuration come from gen_config: "long", its default
# lines (10 thousand, 100 thousand and 1 million records, about 64 MB at a
# million), and "short", the same structure with terser texts (1 million
# records, about 29 MB). --10m adds the short shape at 10 million records
# (about 290 MB), which takes several minutes more.
#
# For each program and configuration the table gives the median wall time
# of the whole process, the peak memory and its multiple of the input size,
# and the time as a multiple of "LC_ALL=C sort --parallel=1 -S 2G" and of
# "cat" of the same file. Then:
#  - growth: the exponent k of t ~ n^k between the two largest sizes of
#    each shape (1 linear, 2 quadratic), in memory and spilling;
#  - budget spill: every short-shape size once more with ZIMSORT_MEMORY at
#    64M per 10 million records (64M at 10 million, 6.4M at 1 million), the
#    output compared byte for byte with the run in memory, and the time as
#    a multiple of the run in memory;
#  - forced spill: each program on the largest long-shape size whose sort
#    holds at most ZIM_BENCH_SPILL_CAP (24M, which keeps the run short),
#    with a budget of an eighth of the sort's size, compared byte for byte
#    the same way;
#  - the goals: at 1 million records, each program's time as a multiple of
#    sort's and its memory as a multiple of the input, next to the goal;
#    with --10m also the spilling time against the run in memory and the
#    growth exponents against theirs.
# A ZIMCHECK program in the build gets rows of its own (exit 1, errors
# found in the configuration, counts as a finished run there).
#
# The table goes to BUILD/results/latest.md and to the terminal, the raw
# numbers to BUILD/results/latest.tsv (BUILD is build/bench). No tracked file
# is written; bench/results/ keeps dated results copied there by hand.
#
# Settings, all optional, from the environment:
#   ZIM_BENCH_SIZES        long-shape record counts (default
#                          "10000 100000 1000000")
#   ZIM_BENCH_SHORT_SIZES  short-shape record counts (default "1000000",
#                          with --10m "1000000 10000000")
#   ZIM_BENCH_RUNS         runs per configuration (default 5, and 3 from 10
#                          million up)
#   ZIM_BENCH_SEED         seed of the generator (default 1)
#   ZIM_BENCH_BUILD        build tree to use with --no-build (default
#                          build/bench)
#   ZIM_BENCH_DATA         where the configurations are kept (default
#                          BUILD/data)
#   ZIM_BENCH_RESULTS      where the table goes (default BUILD/results)
#   ZIM_BENCH_TIMEOUT      seconds after which one run is killed (default 300)
#   ZIM_BENCH_SPILL_BUDGET ZIMSORT_MEMORY of the budget-spill rows at 10
#                          million records, in proportion below (default 64M)
#   ZIM_BENCH_SPILL_CAP    largest sort, in bytes, given to a forced-spill
#                          row (default 24M)
#   ZIM_BENCH_SPILL_MEMORY ZIMSORT_MEMORY of the forced-spill rows (default
#                          an eighth of the sort's size, at least 256K)

set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build_tree=${ZIM_BENCH_BUILD:-$root/build/bench}
large=0
build=1
for arg in "$@"; do
  case $arg in
    --no-build) build=0 ;;
    --10m) large=1 ;;
    -h|--help) sed -n '2,/^$/s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "run.sh: unknown argument $arg (try --help)" >&2; exit 2 ;;
  esac
done
long_sizes=${ZIM_BENCH_SIZES:-"10000 100000 1000000"}
if [ "$large" = 1 ]; then
  short_sizes=${ZIM_BENCH_SHORT_SIZES:-"1000000 10000000"}
else
  short_sizes=${ZIM_BENCH_SHORT_SIZES:-"1000000"}
fi
seed=${ZIM_BENCH_SEED:-1}
data=${ZIM_BENCH_DATA:-$build_tree/data}
results=${ZIM_BENCH_RESULTS:-$build_tree/results}
timeout=${ZIM_BENCH_TIMEOUT:-300}
spill_budget=${ZIM_BENCH_SPILL_BUDGET:-64M}
spill_cap=${ZIM_BENCH_SPILL_CAP:-24M}
work=$build_tree/work
programs="ZIMAREOR ZIMPREOR ZIMXREXE ZIMREEXE ZIMPPATH"
baselines="sort cat"

# Bytes from a number with an optional K, M or G suffix.
bytes_of() {
  local v=$1
  case $v in
    *K) echo $(( ${v%K} * 1024 )) ;;
    *M) echo $(( ${v%M} * 1024 * 1024 )) ;;
    *G) echo $(( ${v%G} * 1024 * 1024 * 1024 )) ;;
    *) echo "$v" ;;
  esac
}
# A ZIMSORT_MEMORY value for BYTES: in M when it is whole, else in K.
budget_text() {
  local b=$1
  if (( b % (1024 * 1024) == 0 )); then echo "$(( b / 1024 / 1024 ))M"
  else echo "$(( b / 1024 ))K"; fi
}
spill_cap_bytes=$(bytes_of "$spill_cap")
spill_budget_bytes=$(bytes_of "$spill_budget")

started=$SECONDS
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
if [ "$build" = 1 ]; then
  echo "== building (cmake --preset bench)"
  (cd "$root" && cmake --preset bench >/dev/null && cmake --build --preset bench) \
    | tail -n 3
fi
bin=$build_tree/bin
for tool in gen_config zim_measure $programs; do
  if [ ! -x "$bin/$tool" ]; then
    echo "run.sh: $bin/$tool is missing; build first (or drop --no-build)" >&2
    exit 1
  fi
done
# The configuration checker, where the build has one, is measured beside
# the five; it has no sort to spill.
checker=
if [ -x "$bin/ZIMCHECK" ]; then checker=ZIMCHECK; fi

# The configurations: SET is SHAPE-RECORDS, generated once for a seed and
# kept.
sets=
for n in $long_sizes; do sets="$sets long-$n"; done
for n in $short_sizes; do sets="$sets short-$n"; done
mkdir -p "$data" "$work" "$results"
config_of() { echo "$data/config-$1-seed$seed.cfg"; }
stat_of() { awk -v k="$2" '$1 == k { print $2 }' "$(config_of "$1").stats"; }
shape_of() { echo "${1%%-*}"; }
records_of() { echo "${1#*-}"; }
for set in $sets; do
  cfg=$(config_of "$set")
  if [ ! -s "$cfg" ] || [ ! -s "$cfg.stats" ] || [ "$bin/gen_config" -nt "$cfg" ]; then
    echo "== generating $set"
    shape_flag=()
    if [ "$(shape_of "$set")" = short ]; then shape_flag=(--short-lines); fi
    "$bin/gen_config" "${shape_flag[@]}" "$(records_of "$set")" "$seed" "$cfg"
  fi
done

runs_for() {
  if [ -n "${ZIM_BENCH_RUNS:-}" ]; then echo "$ZIM_BENCH_RUNS"
  elif [ "$(records_of "$1")" -ge 10000000 ]; then echo 3
  else echo 5; fi
}

work_file_of() {
  case $1 in
    ZIMAREOR|ZIMPREOR) echo 'ZIMPREOR.$S1' ;;
    *) echo 'ZIMREORG.TMP' ;;
  esac
}

# The exit codes of a finished run: the checker ends with 1 when it found
# errors, which the generated configurations hold on purpose.
finished() {
  [ "$2" = 0 ] || { [ "$1" = ZIMCHECK ] && [ "$2" = 1 ]; }
}

# One measured run: prints "WALL RSS_KB EXIT SEEN". The scratch directory is
# emptied first; a program's output stays there for a later comparison.
measure() {
  local name=$1 cfg=$2 dir=$3 memory=$4
  rm -rf "$dir" && mkdir -p "$dir"
  local watch=()
  if [ -n "$memory" ]; then watch=(--watch "$dir/$(work_file_of "$name")"); fi
  case $name in
    sort)
      (cd "$dir" && env LC_ALL=C TMPDIR="$dir" "$bin/zim_measure" \
        --timeout "$timeout" "$dir/stdout" sort --parallel=1 -S 2G "$cfg") ;;
    cat)
      (cd "$dir" && "$bin/zim_measure" --timeout "$timeout" "$dir/stdout" \
        cat "$cfg") ;;
    *)
      local env_args=(-u UT-S-DDIN -u UT-S-DDOUT -u ZIMSORT_MEMORY
                      DDIN="$cfg" DDOUT="$dir/DDOUT")
      if [ -n "$memory" ]; then env_args+=(ZIMSORT_MEMORY="$memory"); fi
      (cd "$dir" && env "${env_args[@]}" "$bin/zim_measure" \
        --timeout "$timeout" "${watch[@]}" "$dir/stdout" "$bin/$name" \
        2>"$dir/stderr") ;;
  esac
}

# Runs each job on SET, RUNS times, and appends a line per job to the raw
# table. A job is NAME:MEMORY, MEMORY the ZIMSORT_MEMORY of its runs or
# empty. The jobs take turns, one run each per round, in an order shuffled
# afresh each round from a fixed seed, so that a change in the machine's
# load, and what a run leaves to the next (such as the memory that sort
# has just freed, which costs the next large run its first touch again),
# falls on all of them alike; a job stops after a failed
# run, and a job whose run took more than a minute is measured once. A run
# with a memory budget is compared with the run in memory of the same set,
# whose output is still in its scratch directory.
raw=$results/latest.tsv
failures=$results/failures.txt
: >"$failures"
printf 'kind\tname\tshape\trecords\tbytes\truns\tmedian_s\tmin_s\tpeak_kb\texit\tok\tspilled\tmemory\tsame\n' >"$raw"
dir_of() { echo "$work/$1/$2${3:+-spill}"; }
# The order of the jobs 0..COUNT-1 in round ROUND: a shuffle seeded by the
# round, the same in every run of this script.
round_order() {
  awk -v round="$1" -v n="$2" 'BEGIN {
    srand(round + 1)
    for (i = 0; i < n; i++) a[i] = i
    for (i = n - 1; i > 0; i--) { j = int(rand() * (i + 1)); t = a[i]; a[i] = a[j]; a[j] = t }
    for (i = 0; i < n; i++) printf "%d ", a[i]
  }'
}
bench() {
  local kind=$1 set=$2 runs=$3; shift 3
  local cfg job name memory dir r line wall rss exit saw
  local -A walls=() peak=() code=() ok=() seen=() done_=()
  cfg=$(config_of "$set")
  for job in "$@"; do
    name=${job%%:*}
    walls[$name]=; peak[$name]=0; code[$name]=0; ok[$name]=yes
    seen[$name]=0; done_[$name]=0
  done
  local -a jobs=("$@")
  local index
  for (( r = 0; r < runs; r++ )); do
    for index in $(round_order "$r" "${#jobs[@]}"); do
      job=${jobs[index]}
      name=${job%%:*} memory=${job#*:}
      if [ "${done_[$name]}" = 1 ]; then continue; fi
      dir=$(dir_of "$set" "$name" "$memory")
      line=$(measure "$name" "$cfg" "$dir" "$memory")
      read -r wall rss exit saw <<<"$line"
      walls[$name]+="$wall "
      if (( rss > peak[$name] )); then peak[$name]=$rss; fi
      if (( saw == 1 )); then seen[$name]=1; fi
      if [ "$exit" != 0 ]; then code[$name]=$exit; fi
      if ! finished "$name" "$exit"; then ok[$name]=no; done_[$name]=1; fi
      if awk -v w="$wall" 'BEGIN { exit !(w > 60) }'; then done_[$name]=1; fi
    done
  done
  for job in "$@"; do
    name=${job%%:*} memory=${job#*:}
    dir=$(dir_of "$set" "$name" "$memory")
    if [ "${ok[$name]}" = no ]; then
      # What the failed run said, for the table.
      printf '%s %s %s%s: exit %s: %s\n' "$name" "$kind" "$set" \
        "${memory:+ ZIMSORT_MEMORY=$memory}" "${code[$name]}" \
        "$(tail -n 1 "$dir/stderr" 2>/dev/null | tr -d '\r')" >>"$failures"
    fi
    local same=-
    if [ -n "$memory" ] && [ "${ok[$name]}" = yes ]; then
      local ref
      ref=$(dir_of "$set" "$name" "")
      if cmp -s "$dir/stdout" "$ref/stdout" &&
         { [ ! -e "$ref/DDOUT" ] || cmp -s "$dir/DDOUT" "$ref/DDOUT"; }; then
        same=yes
      else
        same=NO
      fi
      rm -rf "$dir"
    fi
    # shellcheck disable=SC2086
    printf '%s\n' ${walls[$name]} | sort -g | awk -v kind="$kind" -v name="$name" \
      -v shape="$(shape_of "$set")" -v n="$(records_of "$set")" \
      -v bytes="$(stat_of "$set" bytes)" -v peak="${peak[$name]}" \
      -v code="${code[$name]}" -v ok="${ok[$name]}" -v seen="${seen[$name]}" \
      -v memory="${memory:--}" -v same="$same" '
      { w[NR] = $1 }
      END {
        m = NR % 2 ? w[(NR + 1) / 2] : (w[NR / 2] + w[NR / 2 + 1]) / 2
        printf "%s\t%s\t%s\t%s\t%s\t%d\t%.6f\t%.6f\t%d\t%s\t%s\t%s\t%s\t%s\n",
          kind, name, shape, n, bytes, NR, m, w[1], peak, code, ok,
          seen ? "yes" : "no", memory, same
      }' >>"$raw"
    printf '   %-9s %-14s %-7s %2d runs  median %8.3f s  exit %s%s\n' "$name" "$set" \
      "$kind" "$(tail -n 1 "$raw" | cut -f6)" "$(tail -n 1 "$raw" | cut -f7)" \
      "${code[$name]}" "$( [ "$same" = - ] || echo "  same output: $same")"
  done
}

# Forced spill: for each program the largest long-shape size whose sort
# holds at most the cap.
declare -A forced_pick=() forced_size=()
for name in $programs; do
  case $name in
    ZIMAREOR|ZIMPREOR) key=sort_bytes_reorg ;;
    ZIMREEXE) key=sort_bytes_items ;;
    ZIMXREXE) key=sort_bytes_xref ;;
    ZIMPPATH) key=sort_bytes_path ;;
  esac
  for n in $long_sizes; do
    s=$(stat_of "long-$n" "$key")
    if (( s <= spill_cap_bytes )); then
      forced_pick[$name]=$n
      forced_size[$name]=$s
    fi
  done
done

for set in $sets; do
  cat "$(config_of "$set")" >/dev/null  # into the page cache before timing
  echo "== $set ($(stat_of "$set" bytes) bytes), $(runs_for "$set") runs each"
  jobs=()
  for name in $baselines $programs $checker; do jobs+=("$name:"); done
  bench main "$set" "$(runs_for "$set")" "${jobs[@]}"
  if [ "$(shape_of "$set")" = short ]; then
    # The budget in proportion to the records, 64M at 10 million.
    n=$(records_of "$set")
    b=$(( spill_budget_bytes / 1024 * n / 10000000 * 1024 ))
    (( b >= 256 * 1024 )) || b=$(( 256 * 1024 ))
    echo "== $set with ZIMSORT_MEMORY=$(budget_text "$b")"
    jobs=()
    for name in $programs; do jobs+=("$name:$(budget_text "$b")"); done
    bench budget "$set" "$(runs_for "$set")" "${jobs[@]}"
  else
    jobs=()
    for name in $programs; do
      if [ "${forced_pick[$name]:-}" = "$(records_of "$set")" ]; then
        size=${forced_size[$name]}
        jobs+=("$name:${ZIM_BENCH_SPILL_MEMORY:-$(( size / 8 / 1024 > 256 ? size / 8 / 1024 : 256 ))K}")
      fi
    done
    if (( ${#jobs[@]} > 0 )); then
      bench forced "$set" "$(runs_for "$set")" "${jobs[@]}"
    fi
  fi
  rm -rf "${work:?}/$set"
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

# The report from the raw table: the rows, the growth, the spill rows and
# the standing against the goals.
read -r -d '' report_awk <<'AWK' || true
NR == 1 { next }
{
  key = $2 SUBSEP $3 SUBSEP $4
  if (!($2 in seen_p)) { seen_p[$2] = 1; progs[++nprogs] = $2 }
}
$1 == "main" {
  t[key] = $7; ok[key] = $11; code[key] = $10; peak[key] = $9; bytes[key] = $5
  rows[++nrows] = $0
  sk = $3 SUBSEP $4
  if (!(sk in seen_s)) { seen_s[sk] = 1; nsizes[$3]++; size_at[$3, nsizes[$3]] = $4 }
  if (!($3 in seen_shape)) { seen_shape[$3] = 1; shapes[++nshapes] = $3 }
}
$1 == "budget" {
  bt[key] = $7; bmem[key] = $13; bok[key] = $11; bcode[key] = $10; bsame[key] = $14; bpeak[key] = $9
  brows[++nbudget] = $0
  sk = $3 SUBSEP $4
  if (!(sk in bseen_s)) { bseen_s[sk] = 1; bsizes[$3]++; bsize_at[$3, bsizes[$3]] = $4 }
}
$1 == "forced" { frows[++nforced] = $0 }
function ratio(a, b) { return b > 0 ? sprintf("%.2f", a / b) : "-" }
function mult(kb, b) { return b > 0 ? sprintf("%.2f", kb * 1024 / b) : "-" }
function spill_table(title, list, n,    i, f, s, c, m) {
  print ""
  print title
  print ""
  print "| program | shape | records | ZIMSORT_MEMORY | runs | median s | peak MB | x input | work file used | same output | x in memory | x sort | exit |"
  print "|---|---|---:|---:|---:|---:|---:|---:|---|---|---:|---:|---:|"
  for (i = 1; i <= n; i++) {
    split(list[i], f, "\t")
    s = t["sort" SUBSEP f[3] SUBSEP f[4]]; m = t[f[2] SUBSEP f[3] SUBSEP f[4]]
    printf "| %s | %s | %s | %s | %d | %.3f | %.1f | %s | %s | %s | %s | %s | %s |\n",
      f[2], f[3], f[4], f[13], f[6], f[7], f[9] / 1024, mult(f[9], f[5]), f[12], f[14],
      ratio(f[7], m), ratio(f[7], s), f[10]
  }
}
# The exponent k of t ~ n^k, or why there is none.
function growth(a, b, na, nb, failed) {
  if (failed != "") return "failed (exit " failed ")"
  if (a <= 0 || b <= 0) return "-"
  return sprintf("%.2f%s", log(b / a) / log(nb / na),
                 a < 0.005 ? " (too fast to tell)" : "")
}
function kof(p, shape, spilling,    na, nb, a, b, fa, fb) {
  if (spilling) {
    if (bsizes[shape] < 2) return ""
    na = bsize_at[shape, bsizes[shape] - 1]; nb = bsize_at[shape, bsizes[shape]]
    a = bt[p SUBSEP shape SUBSEP na]; b = bt[p SUBSEP shape SUBSEP nb]
    fa = bok[p SUBSEP shape SUBSEP na] == "no" ? bcode[p SUBSEP shape SUBSEP na] : ""
    fb = bok[p SUBSEP shape SUBSEP nb] == "no" ? bcode[p SUBSEP shape SUBSEP nb] : ""
  } else {
    if (nsizes[shape] < 2) return ""
    na = size_at[shape, nsizes[shape] - 1]; nb = size_at[shape, nsizes[shape]]
    a = t[p SUBSEP shape SUBSEP na]; b = t[p SUBSEP shape SUBSEP nb]
    fa = ok[p SUBSEP shape SUBSEP na] == "no" ? code[p SUBSEP shape SUBSEP na] : ""
    fb = ok[p SUBSEP shape SUBSEP nb] == "no" ? code[p SUBSEP shape SUBSEP nb] : ""
  }
  if (a == "" && b == "") return ""
  return growth(a, b, na, nb, fa != "" ? fa : fb)
}
function budget_bytes(text,    v) {
  v = text + 0
  if (text ~ /K$/) return v * 1024
  if (text ~ /M$/) return v * 1024 * 1024
  if (text ~ /G$/) return v * 1024 * 1024 * 1024
  return v
}
function knum(text) { return text ~ /^[0-9.-]+/ ? text + 0 : -1 }
END {
  # The goals: time as a multiple of sort's and peak memory as a multiple
  # of the input, at a million records; spilling within 2.5 times the run
  # in memory; growth exponents of at most 1.1.
  gsort["ZIMAREOR"] = 0.30; gmem["ZIMAREOR"] = 2.0
  gsort["ZIMPREOR"] = 0.30; gmem["ZIMPREOR"] = 2.0
  gsort["ZIMREEXE"] = 0.25; gmem["ZIMREEXE"] = 2.0
  gsort["ZIMXREXE"] = 0.45; gmem["ZIMXREXE"] = 1.5
  gsort["ZIMPPATH"] = 0.10; gmem["ZIMPPATH"] = 0.5
  gspill = 2.5; ggrowth = 1.1

  print "| program | shape | records | MB | runs | median s | min s | peak MB | x input | x sort | x cat | exit |"
  print "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
  for (i = 1; i <= nrows; i++) {
    split(rows[i], f, "\t")
    s = t["sort" SUBSEP f[3] SUBSEP f[4]]; c = t["cat" SUBSEP f[3] SUBSEP f[4]]
    printf "| %s | %s | %s | %.1f | %d | %.3f | %.3f | %.1f | %s | %s | %s | %s |\n",
      f[2], f[3], f[4], f[5] / 1e6, f[6], f[7], f[8], f[9] / 1024, mult(f[9], f[5]),
      ratio(f[7], s), ratio(f[7], c), f[10]
  }

  for (j = 1; j <= nshapes; j++) {
    sh = shapes[j]
    if (nsizes[sh] < 2) continue
    na = size_at[sh, nsizes[sh] - 1]; nb = size_at[sh, nsizes[sh]]
    spilling = bsizes[sh] >= 2
    print ""
    printf "Growth of the %s shape from %s to %s records: k in t ~ n^k (1 linear, 2 quadratic)\n\n", sh, na, nb
    if (spilling) {
      print "| program | s at " na " | s at " nb " | k | spilling: s at " na " | s at " nb " | k |"
      print "|---|---:|---:|---:|---:|---:|---:|"
    } else {
      print "| program | s at " na " | s at " nb " | k |"
      print "|---|---:|---:|---:|"
    }
    for (i = 1; i <= nprogs; i++) {
      p = progs[i]
      if (!((p SUBSEP sh SUBSEP nb) in t)) continue
      printf "| %s | %.3f | %.3f | %s |", p, t[p SUBSEP sh SUBSEP na], t[p SUBSEP sh SUBSEP nb], kof(p, sh, 0)
      if (spilling) {
        if ((p SUBSEP sh SUBSEP nb) in bt) {
          printf " %.3f | %.3f | %s |", bt[p SUBSEP sh SUBSEP na], bt[p SUBSEP sh SUBSEP nb], kof(p, sh, 1)
        } else {
          printf " - | - | - |"
        }
      }
      printf "\n"
    }
  }

  if (nbudget > 0) {
    spill_table("Budget spill: ZIMSORT_MEMORY at 64M per 10 million records, output compared with the run in memory", brows, nbudget)
  }
  if (nforced > 0) {
    spill_table("Forced spill: a budget far below the sort (an eighth of it by default), on the largest size whose sort holds at most " cap, frows, nforced)
  }

  for (j = 1; j <= nshapes; j++) {
    sh = shapes[j]; n = 1000000
    if (!(("sort" SUBSEP sh SUBSEP n) in t)) continue
    s = t["sort" SUBSEP sh SUBSEP n]
    print ""
    printf "Goals at %s records, %s shape\n\n", n, sh
    print "| program | x sort | goal | x input | goal | standing |"
    print "|---|---:|---:|---:|---:|---|"
    for (i = 1; i <= nprogs; i++) {
      p = progs[i]; k = p SUBSEP sh SUBSEP n
      if (p == "sort" || p == "cat" || !(k in t)) continue
      xs = s > 0 ? t[k] / s : 0; xm = bytes[k] > 0 ? peak[k] * 1024 / bytes[k] : 0
      if (p in gsort) {
        gs = gsort[p]; gm = gmem[p]; gst = sprintf("%.2f", gs); gmt = sprintf("%.1f", gm)
      } else if (p == "ZIMCHECK" && (("ZIMPPATH" SUBSEP sh SUBSEP n) in t)) {
        # The checker costs no more time than the path report on the same
        # file; its memory goes with the PRO part, not with the data, and
        # has no multiple of the input to meet.
        q = "ZIMPPATH" SUBSEP sh SUBSEP n
        gs = t[q] / s; gm = -1
        gst = sprintf("<= ZIMPPATH %.2f", gs); gmt = "-"
      } else {
        gs = -1
      }
      if (gs < 0) {
        printf "| %s | %.2f | - | %.2f | - | - |\n", p, xs, xm
        continue
      }
      st = ""
      if (ok[k] == "no") st = "failed (exit " code[k] ")"
      else {
        if (xs > gs + 0.005) st = sprintf("time %.2fx the goal", xs / gs)
        if (gm >= 0 && xm > gm + 0.005) st = st (st != "" ? ", " : "") sprintf("memory %.2fx the goal", xm / gm)
        if (st == "") st = "met"
      }
      printf "| %s | %.2f | %s | %.2f | %s | %s |\n", p, xs, gst, xm, gmt, st
    }
  }

  for (j = 1; j <= nshapes; j++) {
    sh = shapes[j]
    if (bsizes[sh] < 1) continue
    nb = bsize_at[sh, bsizes[sh]]
    if (nb < 10000000) continue
    print ""
    printf "Goals at scale, %s shape, %s records: spilling within %.1fx the run in memory, same output, growth k at most %.1f\n\n", sh, nb, gspill, ggrowth
    print "| program | ZIMSORT_MEMORY | spill x in memory | same output | spill peak MB | peak x budget | k in memory | k spilling | standing |"
    print "|---|---:|---:|---|---:|---:|---:|---:|---|"
    for (i = 1; i <= nprogs; i++) {
      p = progs[i]; k = p SUBSEP sh SUBSEP nb
      if (!(k in bt)) continue
      km = kof(p, sh, 0); kb = kof(p, sh, 1)
      if (bok[k] == "no") {
        xr = "-"; st = "failed (exit " bcode[k] ")"
      } else {
        xr = ratio(bt[k], t[k]); st = ""
        if (bsame[k] != "yes") st = "output differs"
        if (xr + 0 > gspill) st = st (st != "" ? ", " : "") "spill too slow"
      }
      if (km != "" && knum(km) > ggrowth) st = st (st != "" ? ", " : "") "grows in memory"
      if (kb != "" && knum(kb) > ggrowth) st = st (st != "" ? ", " : "") "grows spilling"
      if (km != "" && knum(km) < 0 && st !~ /failed/) st = st (st != "" ? ", " : "") "failed in memory"
      if (st == "") st = "met"
      printf "| %s | %s | %s | %s | %.1f | %s | %s | %s | %s |\n", p, bmem[k], xr, bsame[k],
        bpeak[k] / 1024, mult(bpeak[k], budget_bytes(bmem[k])),
        km == "" ? "-" : km, kb == "" ? "-" : kb, st
    }
  }
}
AWK

# The table, from the raw numbers.
table=$results/latest.md
{
  echo "# Benchmark results"
  echo
  echo "- date: $(date -u '+%Y-%m-%d %H:%M UTC')"
  changes=
  if git -C "$root" status --porcelain --untracked-files=no 2>/dev/null | grep -q .; then
    changes=" (with local changes)"
  fi
  echo "- commit: $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)$changes"
  echo "- machine: $(nproc) cores, $(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)," \
       "$(awk '/^MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo)"
  echo "- load average (1, 5, 15 min): $load_before at the start, $load_after at the end"
  compiler=$(awk -F= '/^CMAKE_CXX_COMPILER:/ { print $2 }' "$build_tree/CMakeCache.txt" 2>/dev/null || true)
  echo "- compiler: $("${compiler:-c++}" --version 2>/dev/null | head -n 1)"
  echo "- seed $seed; times are the median wall time of the whole process over the runs;" \
       "peak is the largest resident set of any run, x input is peak / input size;" \
       "sort is LC_ALL=C sort --parallel=1 -S 2G"
  echo
  for set in $sets; do
    echo "- $set: $(stat_of "$set" records) records, $(stat_of "$set" bytes) bytes, $(stat_of "$set" pros) PROs" \
         "($(stat_of "$set" initial_pros) initial, $(stat_of "$set" orphan_pros) that no initial PRO reaches," \
         "$(stat_of "$set" error_pros) ERROR), $(stat_of "$set" data_items) data items," \
         "chain depth $(stat_of "$set" chain_depth)"
  done
  echo
  awk -F'\t' -v cap="$spill_cap" "$report_awk" "$raw"
  if [ -s "$failures" ]; then
    echo
    echo "Failed runs, with the last line of their standard error:"
    echo
    sed 's/^/- /' "$failures"
  fi
  echo
  echo "Whole command: $(( SECONDS - started )) s."
} >"$table"

echo
cat "$table"
echo
echo "table written to $table"
