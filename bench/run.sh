#!/usr/bin/env bash
# The benchmark of the five programs, in one command:
#
#   bench/run.sh [--no-build]
#
# Builds the programs in Release with the "bench" preset, generates the
# configurations of 10 thousand, 100 thousand and 1 million records once
# (kept in build/bench/data and reused), and runs every program on every
# size several times, each in a scratch directory of its own (the sort work
# files are created in the current directory). For each program and size it
# reports the median wall time, the peak memory and the ratios of the time
# to "LC_ALL=C sort --parallel=1" and to "cat" of the same file; then how the
# time grows from the middle size to the largest (the exponent k of
# t ~ n^k: about 1 for a linear program, about 2 for a quadratic one); then
# forced-spill rows, where ZIMSORT_MEMORY is set so low that the sort goes
# through its work file, and the output is compared byte for byte with the
# output of the run in memory.
#
# The table goes to bench/results/latest.md and to the terminal, the raw
# numbers to bench/results/latest.tsv.
#
# Settings, all optional, from the environment:
#   ZIM_BENCH_SIZES    record counts to run (default "10000 100000 1000000")
#   ZIM_BENCH_RUNS     runs per size (default 5, and 3 from 1 million up)
#   ZIM_BENCH_SEED     seed of the generator (default 1)
#   ZIM_BENCH_BUILD    build tree to use with --no-build (default build/bench)
#   ZIM_BENCH_DATA     where the configurations are kept (default BUILD/data)
#   ZIM_BENCH_RESULTS  where the table goes (default bench/results)
#   ZIM_BENCH_TIMEOUT  seconds after which one run is killed (default 300)
#   ZIM_BENCH_SPILL_CAP     largest sort, in bytes, given to a forced-spill
#                           row (default 24M: the work file holds 4096
#                           blocks of 8 KB, 32 MB)
#   ZIM_BENCH_SPILL_MEMORY  ZIMSORT_MEMORY of the forced-spill rows (default
#                           an eighth of the sort's size, at least 256K)

set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build_tree=${ZIM_BENCH_BUILD:-$root/build/bench}
sizes=${ZIM_BENCH_SIZES:-"10000 100000 1000000"}
seed=${ZIM_BENCH_SEED:-1}
data=${ZIM_BENCH_DATA:-$build_tree/data}
results=${ZIM_BENCH_RESULTS:-$root/bench/results}
timeout=${ZIM_BENCH_TIMEOUT:-300}
spill_cap=${ZIM_BENCH_SPILL_CAP:-24M}
work=$build_tree/work
programs="ZIMAREOR ZIMPREOR ZIMXREXE ZIMREEXE ZIMPPATH ZIMCHECK"
baselines="sort cat"

build=1
for arg in "$@"; do
  case $arg in
    --no-build) build=0 ;;
    -h|--help) sed -n '2,/^$/s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "run.sh: unknown argument $arg (try --help)" >&2; exit 2 ;;
  esac
done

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
spill_cap_bytes=$(bytes_of "$spill_cap")

started=$SECONDS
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

# The configurations, generated once for a seed and kept.
mkdir -p "$data" "$work" "$results"
config_of() { echo "$data/config-$1-seed$seed.cfg"; }
stat_of() { awk -v k="$2" '$1 == k { print $2 }' "$(config_of "$1").stats"; }
for n in $sizes; do
  cfg=$(config_of "$n")
  if [ ! -s "$cfg" ] || [ ! -s "$cfg.stats" ] || [ "$bin/gen_config" -nt "$cfg" ]; then
    echo "== generating $n records"
    "$bin/gen_config" "$n" "$seed" "$cfg"
  fi
done

runs_for() {
  if [ -n "${ZIM_BENCH_RUNS:-}" ]; then echo "$ZIM_BENCH_RUNS"
  elif [ "$1" -ge 1000000 ]; then echo 3
  else echo 5; fi
}

work_file_of() {
  case $1 in
    ZIMAREOR|ZIMPREOR) echo 'ZIMPREOR.$S1' ;;
    *) echo 'ZIMREORG.TMP' ;;
  esac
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
        --timeout "$timeout" "$dir/stdout" sort --parallel=1 "$cfg") ;;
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

# Runs NAME on size N, RUNS times (one only when the first run is slow, and
# no more after a failure), and appends a line to the raw table:
#   kind name n runs median min peak_kb exit seen memory same
raw=$results/latest.tsv
printf 'kind\tname\trecords\truns\tmedian_s\tmin_s\tpeak_kb\texit\tspilled\tmemory\tsame\n' >"$raw"
bench() {
  local kind=$1 name=$2 n=$3 runs=$4 memory=${5:-}
  local cfg dir walls=() peak=0 code=0 seen=0 r line wall rss exit saw
  cfg=$(config_of "$n")
  dir=$work/$name${memory:+-spill}
  for (( r = 0; r < runs; r++ )); do
    line=$(measure "$name" "$cfg" "$dir" "$memory")
    read -r wall rss exit saw <<<"$line"
    walls+=("$wall")
    if (( rss > peak )); then peak=$rss; fi
    if (( saw == 1 )); then seen=1; fi
    if [ "$exit" != 0 ]; then code=$exit; fi
    # A failed run is measured once; ZIMCHECK ends with 1 for its findings.
    if [ "$exit" != 0 ] && [ "$name:$exit" != ZIMCHECK:1 ]; then break; fi
    # A run of more than a minute is measured once.
    if awk -v w="$wall" 'BEGIN { exit !(w > 60) }'; then break; fi
  done
  local same=-
  if [ -n "$memory" ] && [ "$code" = 0 ]; then
    # The spilled run must give what the run in memory gave.
    local ref=$work/$name
    if cmp -s "$dir/stdout" "$ref/stdout" &&
       { [ ! -e "$ref/DDOUT" ] || cmp -s "$dir/DDOUT" "$ref/DDOUT"; }; then
      same=yes
    else
      same=NO
    fi
  fi
  printf '%s\n' "${walls[@]}" | sort -g | awk -v kind="$kind" -v name="$name" \
    -v n="$n" -v peak="$peak" -v code="$code" -v seen="$seen" \
    -v memory="${memory:--}" -v same="$same" '
    { w[NR] = $1 }
    END {
      m = NR % 2 ? w[(NR + 1) / 2] : (w[NR / 2] + w[NR / 2 + 1]) / 2
      printf "%s\t%s\t%s\t%d\t%.6f\t%.6f\t%d\t%s\t%s\t%s\t%s\n",
        kind, name, n, NR, m, w[1], peak, code, seen ? "yes" : "no", memory, same
    }' >>"$raw"
  printf '   %-9s %8s records  %2d runs  median %8.3f s  exit %s\n' "$name" "$n" \
    "${#walls[@]}" "$(tail -n 1 "$raw" | cut -f5)" "$code"
}

for n in $sizes; do
  cat "$(config_of "$n")" >/dev/null  # into the page cache before timing
  echo "== $n records ($(stat_of "$n" bytes) bytes), $(runs_for "$n") runs each"
  for name in $baselines $programs; do
    bench main "$name" "$n" "$(runs_for "$n")"
  done
done

# Forced spill: each program on the largest size whose sort still fits the
# work file, with a memory budget far below the sort's size. The runs in
# memory of that size come first, so that the outputs can be compared.
echo "== forced spill"
for name in $programs; do
  case $name in
    ZIMAREOR|ZIMPREOR) key=sort_bytes_reorg ;;
    ZIMREEXE) key=sort_bytes_items ;;
    ZIMXREXE) key=sort_bytes_xref ;;
    ZIMPPATH) key=sort_bytes_path ;;
    ZIMCHECK) continue ;;  # no sort
  esac
  pick=
  for n in $sizes; do
    s=$(stat_of "$n" "$key")
    if (( s <= spill_cap_bytes )); then pick=$n; fi
  done
  if [ -z "$pick" ]; then
    echo "   $name: no size fits the work file; skipped"
    continue
  fi
  size=$(stat_of "$pick" "$key")
  memory=${ZIM_BENCH_SPILL_MEMORY:-$(( size / 8 / 1024 > 256 ? size / 8 / 1024 : 256 ))K}
  bench memref "$name" "$pick" 1
  bench spill "$name" "$pick" "$(runs_for "$pick")" "$memory"
done

# The table, from the raw numbers.
largest=$(echo $sizes | awk '{ print $NF }')
middle=$(echo $sizes | awk '{ print (NF > 1) ? $(NF - 1) : "" }')
table=$results/latest.md
{
  echo "# Benchmark results"
  echo
  echo "- date: $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "- commit: $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)"
  echo "- machine: $(nproc) cores, $(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)," \
       "$(awk '/^MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo)"
  compiler=$(awk -F= '/^CMAKE_CXX_COMPILER:/ { print $2 }' "$build_tree/CMakeCache.txt" 2>/dev/null)
  echo "- compiler: $("${compiler:-c++}" --version 2>/dev/null | head -n 1)"
  echo "- seed $seed; times are the median wall time of the runs; peak is the largest resident set of any run"
  echo
  for n in $sizes; do
    echo "- $n records: $(stat_of "$n" bytes) bytes, $(stat_of "$n" pros) PROs" \
         "($(stat_of "$n" initial_pros) initial, $(stat_of "$n" orphan_pros) that no initial PRO reaches," \
         "$(stat_of "$n" error_pros) ERROR), $(stat_of "$n" data_items) data items," \
         "chain depth $(stat_of "$n" chain_depth)"
  done
  echo
  awk -F'\t' -v largest="$largest" -v middle="$middle" '
    NR == 1 { next }
    { key = $2 SUBSEP $3 }
    $1 == "main" {
      t[key] = $5; code[key] = $8; rows[++nrows] = $0
      if (!($3 in seen_n)) { seen_n[$3] = 1; sizes[++nsizes] = $3 }
      if (!($2 in seen_p)) { seen_p[$2] = 1; progs[++nprogs] = $2 }
    }
    $1 == "spill" { spill[++nspill] = $0 }
    function ratio(a, b) { return b > 0 ? sprintf("%.2f", a / b) : "-" }
    END {
      print "| program | records | runs | median s | min s | peak MB | x sort | x cat | exit |"
      print "|---|---:|---:|---:|---:|---:|---:|---:|---:|"
      for (i = 1; i <= nrows; i++) {
        split(rows[i], f, "\t")
        s = t["sort" SUBSEP f[3]]; c = t["cat" SUBSEP f[3]]
        printf "| %s | %s | %d | %.3f | %.3f | %.1f | %s | %s | %s |\n",
          f[2], f[3], f[4], f[5], f[6], f[7] / 1024, ratio(f[5], s), ratio(f[5], c), f[8]
      }
      if (middle != "") {
        print ""
        printf "Growth from %s to %s records: k in t ~ n^k (1 linear, 2 quadratic)\n\n", middle, largest
        print "| program | median s at " middle " | median s at " largest " | k |"
        print "|---|---:|---:|---:|"
        for (i = 1; i <= nprogs; i++) {
          p = progs[i]; a = t[p SUBSEP middle]; b = t[p SUBSEP largest]
          if (code[p SUBSEP middle] != 0 || code[p SUBSEP largest] != 0) {
            printf "| %s | %.3f | %.3f | failed (exit %s) |\n", p, a, b,
              code[p SUBSEP middle] != 0 ? code[p SUBSEP middle] : code[p SUBSEP largest]
          } else if (a > 0 && b > 0) {
            k = log(b / a) / log(largest / middle)
            note = a < 0.005 ? " (too fast to tell)" : (k > 1.5 ? " **superlinear**" : "")
            printf "| %s | %.3f | %.3f | %.2f%s |\n", p, a, b, k, note
          } else {
            printf "| %s | %s | %s | - |\n", p, a, b
          }
        }
      }
      if (nspill > 0) {
        print ""
        print "Forced spill: ZIMSORT_MEMORY far below the size of the sort, on the largest size whose sort fits the work file"
        print ""
        print "| program | records | ZIMSORT_MEMORY | runs | median s | peak MB | work file used | same output | x sort | x cat | exit |"
        print "|---|---:|---:|---:|---:|---:|---|---|---:|---:|---:|"
        for (i = 1; i <= nspill; i++) {
          split(spill[i], f, "\t")
          s = t["sort" SUBSEP f[3]]; c = t["cat" SUBSEP f[3]]
          printf "| %s | %s | %s | %d | %.3f | %.1f | %s | %s | %s | %s | %s |\n",
            f[2], f[3], f[10], f[4], f[5], f[7] / 1024, f[9], f[11], ratio(f[5], s), ratio(f[5], c), f[8]
        }
      }
    }' "$raw"
  echo
  echo "Whole command: $(( SECONDS - started )) s."
} >"$table"

echo
cat "$table"
echo
echo "table written to $table"
