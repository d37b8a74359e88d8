#!/usr/bin/env bash
# Seed corpora for the fuzz targets, made at run time: from the layouts and
# fixtures of the package's sources and tests, and, when ../shared/data is
# there, from slices of the real master library, evaluations and spectra
# (nothing of that data is kept in the repository).
#
# Usage: fuzz/make_seeds.sh OUT_DIR [FUZZ_BUILD_DIR]
#   OUT_DIR/<target>/ receives the seeds of each target; with the fuzz build
#   folder given, its fuzz_seedgen adds the binary seeds (libraries built
#   from the tests' text forms, framed record files).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:?output directory}"
build="${2:-}"
data="$here/../shared/data"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

targets=(fuzz_layout_read fuzz_layout_write fuzz_read_free fuzz_deck_scanner fuzz_seq_unit
         fuzz_tape_unit fuzz_xsl_reader fuzz_xsl_writer fuzz_kelo_master fuzz_fluxad_lookup fuzz_fluxad_deck
         fuzz_kelo_deck fuzz_kelo_mf33 fuzz_weighting_file fuzz_result_readers fuzz_matza
         fuzz_scrlist fuzz_unit_writes)
for t in "${targets[@]}"; do mkdir -p "$out/$t"; done

# seed TARGET NAME CONTROL_BYTES(printf escapes) [FILE]: the control bytes,
# then FILE (or standard input).
seed() {
  local t="$1" name="$2" ctrl="$3" file="${4:--}"
  { printf "$ctrl"; cat "$file"; } >"$out/$t/$name"
}

sources=()
while IFS= read -r f; do sources+=("$f"); done < <(
  find "$here/common" "$here/libprep" "$here/adjust" "$here/utils" "$here/testsupport" \
    -name '*.cpp' -o -name '*.h' | sort)

# Every quoted layout of the sources, unescaped: one per line.
perl -ne 'while (/"(\((?:[^"\\]|\\.)*)"/g) { my $s = $1; $s =~ s/\\(.)/$1/g; print "$s\n"; }' \
  "${sources[@]}" | sort -u >"$out/layouts.txt"
# The layouts of the reads.
grep -hoE '(layout::read|read_master)\([^;]*' "${sources[@]}" |
  perl -ne 'while (/"(\((?:[^"\\]|\\.)*)"/g) { my $s = $1; $s =~ s/\\(.)/$1/g; print "$s\n"; }' |
  sort -u >"$out/read_layouts.txt"

n=0
while IFS= read -r l; do
  n=$((n + 1))
  printf '\x10\x00%s' "$l" >"$out/fuzz_layout_write/layout$n"
  printf '\x30\x05%s' "$l" >"$out/fuzz_layout_write/layoutmore$n"
done <"$out/layouts.txt"
# The writer's round trip: a few numbers' bytes.
printf '\x01\x00\x00\x00\x00\x00\x00\x00\xf0\x3f' >"$out/fuzz_layout_write/roundtrip1"
printf '\x01\x00\x01\x00\x00\x00\x00\x00\x00\x00' >"$out/fuzz_layout_write/roundtrip2"
printf '\x01\x00\xff\xff\xff\xff\xff\xff\xef\x7f' >"$out/fuzz_layout_write/roundtrip3"

# Records for the reads: lines of the decks of the tests and, when present,
# of the master library and an evaluation with 75-column lines.
records="$out/records.txt"
: >"$records"
decks=()
while IFS= read -r f; do decks+=("$f"); done < <(find "$here/tests/golden" -path '*/in/*.DAT' | sort)
for d in "${decks[@]}"; do head -n 12 "$d" >>"$records"; done
printf '  3\n 12\n' >>"$records"
if [ -f "$data/master/DOSIM640.DAT" ]; then
  sed -n '1,4p;44,48p;699,701p' "$data/master/DOSIM640.DAT" >>"$records"
fi
na75="$(ls "$data"/endf/*75col* 2>/dev/null | head -n 1 || true)"
[ -n "$na75" ] && sed -n '1,3p;200,202p' "$na75" >>"$records"
sort -u "$records" | head -n 60 >"$records.u" && mv "$records.u" "$records"

n=0
while IFS= read -r l; do
  m=0
  while IFS= read -r r; do
    m=$((m + 1))
    # Blanks as zeros, the four kinds of targets in turn, eight of them; and
    # two 64-bit reals with blanks ignored.
    if (( (m + n) % 3 == 0 )); then
      printf '\x89%s\n%s' "$l" "$r" >"$out/fuzz_layout_read/read${n}_$m"
    elif (( (m + n) % 3 == 1 )); then
      printf '\x20%s\n%s' "$l" "$r" >"$out/fuzz_layout_read/read${n}_$m"
    fi
  done <"$records"
  n=$((n + 1))
done <"$out/read_layouts.txt"

# Decks: as they are, for both scanners, and with card numbers in columns
# 73 to 80.
n=0
for d in "${decks[@]}"; do
  n=$((n + 1))
  seed fuzz_deck_scanner "deck$n" '\x00\x10' "$d"
  seed fuzz_deck_scanner "deckflux$n" '\x06\x05' "$d"
  seed fuzz_read_free "deck$n" '\x4c' "$d"
  if (( n % 4 == 1 )); then
    awk '{ printf "%-72.72s%08d\n", $0, NR * 10 }' "$d" | seed fuzz_deck_scanner "cards$n" '\x08\x02'
  fi
done

# The decks of the two deck readers, and a deck of three groups with every
# block.
for d in "${decks[@]}"; do
  n=$((n + 1))
  case "$d" in
    */golden/fluxad/*) seed fuzz_fluxad_deck "deck$n" '' "$d" ;;
    */golden/kelo/*)
      seed fuzz_kelo_deck "deck$n" '\x00' "$d"
      seed fuzz_kelo_deck "decklog$n" '\x01' "$d" ;;
  esac
done
printf 'SMALL DECK\n3 3\nau197g 1.2E5 =0.0025 cd 0.1\n* a comment\n\n9237.102 5.0E3\nNI58P 2.5E2 %%5\nSTD\n5 4 3\nUPPER\n100 50 100 0 0 100\nENLIM\n1.0E-6 1.0 5.0 20.0\nDFIDE\n2.0 1.0 0.5\nMIX\nLOWER\n20 1 0.5 0 15 1 0 12 1\nEND\n' |
  tee "$out/fuzz_fluxad_deck/small" | seed fuzz_kelo_deck small '\x01'

# The tables of MATZA.DAT of the tests.
n=0
while IFS= read -r f; do
  n=$((n + 1))
  seed fuzz_matza "matza$n" '' "$f"
done < <(find "$here/tests/golden" -name MATZA.DAT | sort)

# An MF=33 section of one NI-type sub-subsection (LB=1 pairs), its data
# columns only.
printf '%s\n' ' 2.600000+4 5.536700+1          0          0          0          1' \
  ' 0.000000+0 0.000000+0       2600        102          0          1' \
  ' 0.000000+0 0.000000+0          0          1          6          3' \
  ' 1.000000-5 1.000000-2 1.000000+6 4.000000-2 2.000000+7 0.000000+0' |
  seed fuzz_kelo_mf33 ni_lb1 '\x00'
# A spectrum of 640 values under a title, as taskname.WSP, as typed file and,
# with the skipped records, as taskname.BUO.
spectrum() { awk 'BEGIN { for (i = 0; i < 640; i += 8) { l = ""; for (j = 1; j <= 8; j++) l = l " " (i + j) ".5"; print l } }'; }
{ echo "WSP TITLE"; spectrum; } | seed fuzz_weighting_file wsp '\x00'
{ echo "TYPED TITLE"; spectrum; } | seed fuzz_weighting_file typed '\x02'
{ echo "BUO TITLE"; for i in $(seq 113); do echo " 9 9 9 skipped record"; done; spectrum; } |
  seed fuzz_weighting_file buo '\x01'
awk '{ printf "%-72.72s%08d\n", $0, NR }' "$out/fuzz_weighting_file/wsp" | tail -c +2 |
  seed fuzz_weighting_file wsp_cards '\x00'

if [ -d "$data" ]; then
  for w in "$data"/spectra/*.WSP; do
    [ -f "$w" ] || continue
    head -n 40 "$w" | seed fuzz_read_free "wsp_$(basename "$w" .WSP)" '\x21'
  done
  m="$data/master/DOSIM640.DAT"
  mc="$data/master/DOSIM640-CRLF.DAT"
  if [ -f "$m" ]; then
    head -n 60 "$m" | seed fuzz_tape_unit master '\x00'
    head -n 60 "$mc" | seed fuzz_tape_unit master_crlf '\x01'
    # The tape head, the first material's files 1 to 3 and the end records.
    { sed -n '1,260p' "$m"; sed -n '/^.\{66\}  -1 0  0/p' "$m" | head -n 1; } |
      seed fuzz_kelo_master first_material '\x05'
    # One MF=3 section from the middle of the tape, then the tape end.
    { sed -n '1p' "$m"
      awk 'substr($0,71,2) == " 3" && substr($0,73,3) != "  0" { k = substr($0,67,9);
             if (k != p) { s++; p = k } } s == 7' "$m"
      tail -n 1 "$m"; } | seed fuzz_kelo_master middle_section '\x2a'
    sed -n '1,480p' "$mc" | seed fuzz_kelo_master crlf_head '\x03'
  fi
  for w in "$data"/spectra/*.WSP; do
    [ -f "$w" ] || continue
    seed fuzz_weighting_file "real_$(basename "$w" .WSP)" '\x00' "$w"
  done
  if [ -f "$m" ]; then
    # The MF=33 sections of a few materials, their data columns only.
    for mat in 2631 7925 9228 2925; do
      awk -v mat="$mat" 'substr($0,67,4) + 0 == mat && substr($0,71,2) == "33" &&
             substr($0,73,3) + 0 != 0 { if (!mt) mt = substr($0,73,3); if (substr($0,73,3) == mt && n++ < 400) print substr($0,1,66) }' "$m" |
        seed fuzz_kelo_mf33 "mf33_$mat" '\x02'
    done
  fi
  for e in "$data"/endf/*.endf; do
    [ -f "$e" ] || continue
    head -n 40 "$e" | seed fuzz_tape_unit "endf_$(basename "$e" .endf | tr -c 'A-Za-z0-9_\n-' _)" '\x01'
  done
fi
printf '' | seed fuzz_tape_unit empty '\x00'
printf 'NO LINE END AT THE END' | seed fuzz_tape_unit no_line_end '\x01'

# The unit write paths: each kind with no failure, an early record write
# failing and an early flush or close failing, over a series that holds
# every operation (write, flush, end of file, rewind, backspace, read, close).
for k in 0 1 2; do
  for f in '\x00\x00' '\x02\x00' '\x02\x01' '\x05\x01'; do
    printf '\x10\x14\x01\x22\x06\x0a\x30\x0e\x03\x25\x12\x05\x1a\x07\x40\x02\x81\x0b\x03' |
      seed fuzz_unit_writes "k${k}_$(printf "$f" | od -An -tx1 | tr -d ' ')" "\\x0${k}${f}"
  done
done

if [ -n "$build" ] && [ -x "$build/fuzz/fuzz_seedgen" ]; then
  "$build/fuzz/fuzz_seedgen" "$here/tests/golden" "$out" >/dev/null
fi
rm -f "$out/layouts.txt" "$out/read_layouts.txt" "$records"

for t in "${targets[@]}"; do
  echo "seeds: $t $(find "$out/$t" -type f | wc -l)"
done
