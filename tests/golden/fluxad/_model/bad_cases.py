#!/usr/bin/env python3
"""Writes FLUXAD's bad-input cases (bad_*): decks and libraries damaged in
ways a user's file gets damaged (cut short, control characters, lines of
200 columns, numbers too large for a 64-bit real, a library cut inside a
block).

Each case is an existing failure case with its deck or library changed; the
expectation is worked out by hand from where the fault stands:
- a numeric block that ends early or holds a token that is not a number
  (a tab or a NUL glued between two values makes the two one token; a value
  beyond the range of a 64-bit real cannot be read as a number) is the deck
  reader's input error 53, raised while the block is read: the report is the
  one of deck_53_bad_value (page headers, the message, the summary), whatever
  block it stands in;
- what stands after column 80 of a record is not read, and a comment is
  skipped, so long lines change nothing: the report of the base case;
- the byte 1Ah on a line of its own at the end is the DOS end of the file,
  no line of the deck: the report of the base case;
- a library cut inside a block: the lookup reads the record that is gone,
  an input/output failure naming it (as io_short_library).

Run: bad_cases.py GOLDEN_FLUXAD_DIR
"""

import os
import shutil
import sys


def lines(case):
    with open(os.path.join(case, 'in', 'JOB.DAT'), 'rb') as f:
        return f.read().split(b'\n')[:-1]


def make(root, name, base, deck=None, lib=None, screen=None):
    case = os.path.join(root, name)
    if os.path.exists(case):
        shutil.rmtree(case)
    shutil.copytree(os.path.join(root, base), case)
    if deck is not None:
        data = b''.join(l + b'\n' for l in deck) if isinstance(deck, list) else deck
        for where in ('in', 'expected'):
            with open(os.path.join(case, where, 'JOB.DAT'), 'wb') as f:
                f.write(data)
    if lib is not None:
        with open(os.path.join(case, 'lib', 'JOB.XSL.txt'), 'w') as f:
            f.write(lib)
    if screen is not None:
        with open(os.path.join(case, 'expected', 'SCREEN'), 'wb') as f:
            f.write(screen)


def count_larger_than_records(root):
    """ND = 5 over three detector records (blocks sized for five): the
    section ends at its keyword with 3 of 5 (31); the lookup takes the three
    that were read; the two never named have no activity (34 each, without
    identification, the first after the form-feed record)."""
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import error_cases as ec  # noqa: E402
    deck = ec.replace(ec.replace(ec.replace(ec.BASE_DECK, '3 5', '5 5'), '5 4 6', '5 4 6 5 5'),
                      '100 20 100 0 30 100', '100 20 100 0 30 100 0 0 0 100 0 0 0 0 100')
    blank = ' ' * 60 + '   0.0000E+00'
    ec.write_case(root, 'bad_deck_count_larger_than_records', deck,
                  [" ??? 31 ??? KEYWORD READ INSTEAD OF DETECTOR DATA",
                   '            EXPECTED NO OF REACTIONS:   5',
                   '            ACTUAL NO OF REACTIONS:     3',
                   ec.FF, '', '  4   ' + blank, ' ??? 34 ??? MEANINGLESS ACTIVITY!',
                   '', '  5   ' + blank, ' ??? 34 ??? MEANINGLESS ACTIVITY!'],
                  {31: 1, 34: 2})


def main(root):
    count_larger_than_records(root)
    # The small job's deck without a fault (deck_53_bad_value with its value
    # mended); the harmless cases take deck_30_correlation, whose one
    # message must come out unchanged.
    d = [b'1.0E-10 1.0E-6 1.0E-3 0.1 1.0 20.0' if l == b'1.0E-10 1.0E-6 X 0.1 1.0 20.0' else l
         for l in lines(os.path.join(root, 'deck_53_bad_value'))]
    assert b'1.0E-10 1.0E-6 1.0E-3 0.1 1.0 20.0' in d
    enlim = d.index(b'ENLIM')
    figrp = d.index(b'FIGRP')
    std = d.index(b'STD')
    # Cut inside numeric blocks.
    make(root, 'bad_deck_cut_in_enlim', 'deck_53_bad_value', d[:enlim + 1] + [b'1.0E-10 1.0E-6 1.0E-3'])
    make(root, 'bad_deck_cut_in_std_no_line_end', 'deck_53_bad_value',
         b''.join(l + b'\n' for l in d[:std + 1]) + b'5 4')
    make(root, 'bad_deck_cut_after_keyword', 'deck_53_bad_value', d[:figrp + 1])
    # Numbers that do not fit: beyond the range of a 64-bit real.
    fl = d[:]
    fl[figrp + 1] = b'1.0E10 5.0E999 8.0E9 6.0E9 3.0E9'
    make(root, 'bad_deck_flux_beyond_range', 'deck_53_bad_value', fl)
    # Control characters inside a numeric block.
    for tag, byte in (('tab', b'\t'), ('nul', b'\x00'), ('eof_byte', b'\x1a')):
        c = d[:]
        c[enlim + 1] = b'1.0E-10' + byte + b'1.0E-6 1.0E-3 0.1 1.0 20.0'
        make(root, 'bad_deck_%s_in_enlim' % tag, 'deck_53_bad_value', c)
    # Harmless: long lines and a closing 1Ah; the base case's report.
    d = lines(os.path.join(root, 'deck_30_correlation'))
    longd = d[:]
    i = longd.index(b'* the detectors: gold foil 0.0025 cm thick, indium and nickel')
    longd[i] = (longd[i] + b' ' * 200)[:120] + b'X' * 80
    j = longd.index(b'IN115N 8.3E8')
    longd[j] = b'IN115N 8.3E8'.ljust(80) + b'9' * 120
    k = longd.index(b'1.0E-10 1.0E-6 1.0E-3 0.1 1.0 20.0')
    longd[k] = longd[k].ljust(80) + b'JUNK ' * 24
    assert all(len(x) == 200 for x in (longd[i], longd[j], longd[k]))
    make(root, 'bad_deck_lines_of_200_columns', 'deck_30_correlation', longd)
    make(root, 'bad_deck_ends_with_eof_byte', 'deck_30_correlation',
         b''.join(l + b'\n' for l in d) + b'\x1a')
    # The library cut inside a block: AU197G takes records 5 to 11, IN115N
    # 12 and 13, NI58P 14 on; keeping 12 records of LRECL 54 leaves the
    # header of IN115N without its cross sections (record 13).
    with open(os.path.join(root, 'io_short_library', 'expected', 'SCREEN'), 'rb') as f:
        scr = f.read().replace(b'READ OF RECORD 14 BEYOND', b'READ OF RECORD 13 BEYOND')
    with open(os.path.join(root, 'small', 'lib', 'JOB.XSL.txt')) as f:
        lib = f.read()
    make(root, 'bad_library_cut_in_block', 'io_short_library', lib=lib + 'TRUNCATE %d\n' % (12 * 54),
         screen=scr)


if __name__ == '__main__':
    main(sys.argv[1])
