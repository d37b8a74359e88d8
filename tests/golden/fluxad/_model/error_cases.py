#!/usr/bin/env python3
"""Writes the golden cases of FLUXAD's failure paths: every deck error code,
the stops of the main routine (53, 61) and the input/output failures.

Each case is the small job (3 reactions, 5 groups) with one fault. The
messages below are worked out by hand from the record layouts of the deck
reader and the main routine; the banners, the console and the summary come
from the model's own layout code. The input log goes to the null device
(answer N), so the report holds the page headers, the messages (the first of
the value messages after a form-feed record) and the summary.

Run: error_cases.py GOLDEN_FLUXAD_DIR
"""

import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fluxad_model as m  # noqa: E402

BASE_DECK = [
    'SMALL ADJUSTMENT JOB: THREE REACTIONS, FIVE GROUPS',
    '3 5',
    '* the detectors: gold foil 0.0025 cm thick, indium and nickel',
    'AU197G 2.51E12 =0.0025',
    'IN115N 8.3E8',
    'NI58P 1.60E9',
    'STD',
    '5 4 6',
    'UPPER',
    '100 20 100 0 30 100',
    'ENLIM',
    '1.0E-10 1.0E-6 1.0E-3 0.1 1.0 20.0',
    'FIGRP',
    '1.0E10 5.0E9 8.0E9 6.0E9 3.0E9',
    'STD',
    '20 15 15 12 18',
    'LOWER',
    '1 0.5 0.2 0 0  1 0.5 0.2 0  1 0.5 0.2  1 0.5  1',
    'END',
]

ID1 = 'AU197G   = 2.500E-03 0.000E+00    0.000E+00 0.000E+00   0.00'
ID2 = 'IN115N   = 0.000E+00 0.000E+00    0.000E+00 0.000E+00   0.00'
ID3 = 'NI58P    = 0.000E+00 0.000E+00    0.000E+00 0.000E+00   0.00'
FF = '\f'
TITLE = m.pad(BASE_DECK[0], 72)

ROWS = {11: "?11 UNUSUAL VALUE IN THE USER'S INPUT",
        30: '?30 ERRONEOUS CORRELATION COEFFICIENT',
        31: '?31 NUMBER OF DETECTORS INCORRECT (KEYWORD READ)',
        32: '?32 NUMBER OF DETECTORS INCORRECT (EOF READ)',
        33: '?33 ILLEGAL COVER DATA',
        34: '?34 ERRONEOUS REACTION RATE',
        35: '?35 ERRONEOUS STD OF THE REACTION RATE',
        36: '?36 ERRONEOUS ENERGY GRID',
        37: '?37 ERRONEOUS GROUP FLUX',
        38: '?38 ERRONEOUS STD OF THE GROUP FLUX',
        39: "?39 ERRONEOUS CROSS SECTION LIBRARY OR WRONG DETECTOR DESCRIPTION IN THE USER'S INPUT)",
        21: '?21 SINGULAR COVARIANCE MATRIX',
        41: '?41 ERRONEOUS KEYWORD',
        53: "?53 FATAL I/O ERROR USING THE USER'S INPUT",
        61: '?61 INSUFFICIENT MEMORY. MODIFY FLUXDIMS AND COMPILE AND LINK THE CODE. THEN RUN THE JOB AGAIN.'}

SCRATCH = ['FLUXAD01.SCR', 'FLUXAD02.SCR', 'FLUXAD03.SCR', 'FLUXAD09.SCR', 'FLUXAD10.SCR']


def replace(deck, old, new):
    i = deck.index(old)
    return deck[:i] + ([new] if isinstance(new, str) else new) + deck[i + 1:]


def summary(counts):
    return ([' SUMMARY OF ERROR MESSAGES', '', ' CASES     EXPLANATION', '', '']
            + [m.fI(counts[c], 6) + ' ' * 5 + ROWS[c] for c in sorted(counts)])


def dialog_screen(last):
    """The console of the dialog JOB, D, N, scratch here, RINF 1, check Y."""
    s = m.Screen()
    for r in m.banner(0):
        s.rec(r)
    s.rec('')
    s.rec(' NAME OF THE TASK: ')
    s.read()
    for r in ['', ' SELECT THE STANDARD OUTPUT {S|P|D}:', ' ENTER "S" FOR THE SCREEN',
              ' ENTER "P" FOR THE PRINTER', ' ENTER "D" FOR THE DISK FILE JOB.LPT', '']:
        s.rec(r)
    s.read()
    s.rec(" DO YOU WANT LOGGING THE USER'S INPUT ON THE PRINTED LIST {Y|N} ? ")
    s.read()
    for r in ['', ' TYPE [DRIVE:][PATH\\] FOR THE SCRATCH FILES:', '']:
        s.rec(r)
    s.read()
    s.rec(' TYPE YOUR VALUE FOR THE RELATIVE IMPORTANCE OF THE NORMALIZATION FACTOR')
    s.rec(' RINF = { 0 (NONE) | 1 (FULL) }')
    s.read()
    s.rec(' DO YOU WANT TO PERFORM RIGOROUS CONSISTENCY CHECK?')
    s.rec(' {Y/N} ? ')
    s.read()
    for r in last:
        if r.startswith('I/O FAILURE'):
            # The failure line of the platform layer: plain text, not a record.
            s.end()
            s.text += r + '\n'
        else:
            s.rec(r)
    s.end()
    return s.text


VERSIONREC = 'FLUXAD/PC VERSION 95-1   MAR  7, 1995     9:05'
LIB = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'small', 'lib', 'JOB.XSL.txt')


def write_case(root, name, deck, messages=None, counts=None, stop=None, lib_extra='', last_console=None,
               out=None, report=None, keys=None, ignore=(), lib_text=None, after_banner2=False,
               normal_end=None):
    """A deck error: messages (hand-made records) between the first page
    header and the closing one; the scratch and result files deleted."""
    case = os.path.join(root, name)
    if os.path.exists(case):
        shutil.rmtree(case)
    os.makedirs(os.path.join(case, 'in'))
    os.makedirs(os.path.join(case, 'lib'))
    os.makedirs(os.path.join(case, 'expected'))
    data = ''.join(l + '\n' for l in deck) if deck is not None else ''
    with open(os.path.join(case, 'in', 'JOB.DAT'), 'w') as f:
        f.write(data)
    with open(LIB) as f:
        lib = f.read() if lib_text is None else lib_text
    with open(os.path.join(case, 'lib', 'JOB.XSL.txt'), 'w') as f:
        f.write(lib + lib_extra)
    with open(os.path.join(case, 'keyboard.txt'), 'w') as f:
        f.write(''.join(k + '\n' for k in (keys or ['JOB', 'D', 'N', '', '1', 'Y'])))

    exp = os.path.join(case, 'expected')

    def put(fname, recs, crlf=True):
        with open(os.path.join(exp, fname), 'wb') as f:
            f.write(''.join(r + ('\r\n' if crlf else '') for r in recs).encode('latin-1'))

    with open(os.path.join(exp, 'JOB.DAT'), 'w') as f:
        f.write(data)
    level = max(counts) if counts else 0
    if normal_end is not None:
        # The normal end after a step of level 20 or more: the closing page
        # header, the scratch files deleted, the result file kept, the disk
        # report closed before the summary, which goes to the console.
        put('JOB.LPT', m.banner(1, TITLE) + m.banner(2, TITLE) + normal_end + m.banner(3, TITLE, level))
        put('JOB.OUT', out)
        with open(os.path.join(exp, 'ABSENT'), 'w') as f:
            f.write(''.join(n + '\n' for n in SCRATCH + ['FLUXAD11.SCR']))
        rc = level // 10
        console = summary(counts) + [' Return code %d' % rc]
    elif stop is None:
        # A deck error of level 20 or more: the closing page header on the
        # report, the result and scratch files deleted, the summary on the
        # report, which stays open.
        head = m.banner(1, TITLE) + (m.banner(2, TITLE) if after_banner2 else [])
        put('JOB.LPT', head + messages + m.banner(3, TITLE, level) + summary(counts))
        with open(os.path.join(exp, 'ABSENT'), 'w') as f:
            f.write(''.join(n + '\n' for n in ['JOB.OUT'] + SCRATCH + ['FLUXAD11.SCR']))
        rc = level // 10
        console = [' Return code %d' % rc]
    else:
        # A stop of the main routine: every file stays as it was written; a
        # result file never written is not made. An input/output failure
        # (return code 1): the new report and result file are dropped.
        rc, console = stop
        absent = []
        if report is not None and rc != 1:
            put('JOB.LPT', report)
        elif report is not None:
            absent.append('JOB.LPT')
        if out and rc != 1:
            put('JOB.OUT', out)
        elif out is not None:
            absent.append('JOB.OUT')
        if absent:
            with open(os.path.join(exp, 'ABSENT'), 'w') as f:
                f.write(''.join(n + '\n' for n in absent))
        for s in SCRATCH:
            if s in ignore:
                continue
            with open(os.path.join(exp, s), 'wb') as f:
                f.write(b'\x4b\x82')  # a sequential record file without records
        open(os.path.join(exp, 'FLUXAD11.SCR'), 'wb').close()
        if ignore:
            with open(os.path.join(exp, 'IGNORE'), 'w') as f:
                f.write(''.join(n + '\n' for n in ignore))
    with open(os.path.join(exp, 'SCREEN'), 'wb') as f:
        f.write(dialog_screen(last_console or console).encode('latin-1'))
    with open(os.path.join(exp, 'rc'), 'w') as f:
        f.write('%d\n' % rc)


def main(root):
    d = BASE_DECK
    write_case(root, 'deck_30_correlation', replace(d, '100 20 100 0 30 100', '100 20 100 0 150 100'),
               [FF, '', '  3  2   1.50000 ??? 30 ??? MEANINGLESS CORRELATION COEFFICIENT!'], {30: 1})
    # NI58P without activity does not count: the section ends with 2 of 3;
    # its identification is made when the keyword record is read, so the 34
    # of reaction 3 shows it.
    write_case(root, 'deck_31_count_at_keyword', replace(d, 'NI58P 1.60E9', 'NI58P'),
               [" ??? 31 ??? KEYWORD READ INSTEAD OF DETECTOR DATA",
                '            EXPECTED NO OF REACTIONS:   3',
                '            ACTUAL NO OF REACTIONS:     2',
                FF, '', '  3   ' + ID3 + '   0.0000E+00', ' ??? 34 ??? MEANINGLESS ACTIVITY!'],
               {31: 1, 34: 1})
    # The deck ends after two detectors: 32, the 34 of the third reaction
    # (no identification: blank), and 53 when the activity block is sought.
    write_case(root, 'deck_32_end_in_detectors', d[:5],
               [" ??? 32 ??? END OF USER'S INPUT",
                '            EXPECTED NO OF REACTIONS:   3',
                '            ACTUAL NO OF REACTIONS:     2',
                FF, '', '  3   ' + ' ' * 60 + '   0.0000E+00', ' ??? 34 ??? MEANINGLESS ACTIVITY!',
                " ??? 53 ??? DOS ERROR READING THE USER'S INPUT"],
               {32: 1, 34: 1, 53: 1})
    write_case(root, 'deck_33_illegal_cover', replace(d, 'AU197G 2.51E12 =0.0025', 'AU197G 2.51E12 =0.0025 XYZ'),
               [' ??? 33 ??? ILLEGAL COVER DATA: XYZ         '], {33: 1})
    write_case(root, 'deck_34_zero_activity', replace(d, 'IN115N 8.3E8', 'IN115N 0'),
               [FF, '', '  2   ' + ID2 + '   0.0000E+00', ' ??? 34 ??? MEANINGLESS ACTIVITY!'], {34: 1})
    write_case(root, 'deck_35_activity_std', replace(d, '5 4 6', '5 0 0.5'),
               [FF, '', '  2   ' + ID2 + '     0.00000', ' ??? 35 ??? MEANINGLESS ACTIVITY STD!',
                '', '  3   ' + ID3 + '     0.50000', ' ??? 11 ??? CHECK THE ACTIVITY STD VALUE!'],
               {11: 1, 35: 1})
    # Equal neighbours: 36 for I = 3 in the grid test, and again when the
    # deck's grid is compared with the library's (1.0E-6 against 1.0E-3).
    write_case(root, 'deck_36_energy_grid',
               replace(d, '1.0E-10 1.0E-6 1.0E-3 0.1 1.0 20.0', '1.0E-10 1.0E-6 1.0E-6 0.1 1.0 20.0'),
               [FF, '', '  3  1.000E-06 ??? 36 ??? MEANINGLESS ENERGY!',
                '', '  3  1.000E-06 ??? 36 ??? MEANINGLESS ENERGY!'], {36: 2})
    write_case(root, 'deck_37_flux', replace(d, '1.0E10 5.0E9 8.0E9 6.0E9 3.0E9', '1.0E10 -5.0E9 8.0E9 0 3.0E9'),
               [FF, '', '  2 -5.000E+09 ??? 37 ??? MEANINGLESS FLUX!',
                '', '  4  0.000E+00 ??? 37 ??? MEANINGLESS FLUX!'], {37: 2})
    write_case(root, 'deck_38_flux_std', replace(d, '20 15 15 12 18', '20 15 0 12 30'),
               [FF, '', '  3   0.00000 ??? 38 ??? MEANINGLESS FLUX STD!',
                '', '  5  30.00000 ??? 11 ??? CHECK THE FLUX STD VALUE!'], {11: 1, 38: 1})
    # A detector given in atoms/cm2 finds no block (the library keys on cm).
    write_case(root, 'deck_39_not_in_library', replace(d, 'AU197G 2.51E12 =0.0025', 'AU197G 2.51E12 =2.5E18'),
               [' ??? 39 ??? THE CROSS SECTION OF THE   1-THE REACTION CANNOT BE FOUND IN THE LIBRARY'],
               {39: 1})
    write_case(root, 'deck_41_keyword', replace(d, 'FIGRP', 'FLUX'),
               ['', ' ??? 41 ??? KEYWORD ERROR: FLUX '], {41: 1})
    write_case(root, 'deck_53_bad_value',
               replace(d, '1.0E-10 1.0E-6 1.0E-3 0.1 1.0 20.0', '1.0E-10 1.0E-6 X 0.1 1.0 20.0'),
               [" ??? 53 ??? DOS ERROR READING THE USER'S INPUT"], {53: 1})
    # A token that must be a number and is none: an input error of the deck.
    write_case(root, 'deck_53_bad_token', replace(d, 'IN115N 8.3E8', 'IN115N 8.3E8X'),
               [" ??? 53 ??? DOS ERROR READING THE USER'S INPUT"], {53: 1})

    # A reaction that the input spectrum cannot excite: the scaling names it
    # and the job ends as after a deck error.
    zero_lib = open(LIB).read().replace('BLOCK NI58P KIND 1 ITHR 4 MAT 2831 MT 103\nXS 0.01 0.5',
                                        'BLOCK NI58P KIND 1 ITHR 4 MAT 2831 MT 103\nXS 0 0')
    assert zero_lib != open(LIB).read()
    write_case(root, 'scale_39_zero_activity', d,
               ['', '  3   ' + ID3 + '   0.0000E+00', ' ??? 39 ??? MEANINGLESS CALCULATED ACTIVITY!'], {39: 1},
               lib_text=zero_lib, after_banner2=True, keys=['JOB', 'D', 'N', '', '1', 'N'])
    # Fully correlated activities of equal deviation: the relative
    # covariance of the activities is singular at the first consistency
    # stage; the job goes to its normal end with the result file's record 1.
    write_case(root, 'conschk_21_stage1', replace(replace(d, '5 4 6', '5 5 6'), '100 20 100 0 30 100',
                                                  '100 100 100 0 0 100'),
               counts={21: 1}, out=[VERSIONREC],
               normal_end=[' ??? 21 ??? CONSISTENCY CHECK FAILED.',
                           '            THE COVARIANCE MATRIX OF THE MEASURED ACTIVITIES:',
                           '   2.500E-03', '   2.500E-03   2.500E-03', '   0.000E+00   0.000E+00   3.600E-03'])

    # Stops of the main routine: the summary on the report, files as they are.
    write_case(root, 'main_53_title_only', d[:1], stop=(5, [' Return code 5']),
               report=m.banner(1, TITLE) + summary({53: 1}), out=[VERSIONREC])
    write_case(root, 'main_53_empty_deck', None, stop=(5, [' Return code 5']), report=summary({53: 1}), out=[])
    for name, size in (('main_61_groups', '3 61'), ('main_61_reactions', '26 5'), ('main_61_library_groups', '3 4')):
        write_case(root, name, replace(d, '3 5', size), stop=(6, [' ILLEGAL IER CODE']),
                   report=m.banner(1, TITLE) + summary({61: 1}), out=[VERSIONREC])

    # A result file that cannot be opened for writing (its directory is
    # missing): the old result file stays as it was.
    case = os.path.join(root, 'io_result_unwritable')
    if os.path.exists(case):
        shutil.rmtree(case)
    for sub in ('in', 'lib', 'expected'):
        os.makedirs(os.path.join(case, sub))
    for where in ('in', 'expected'):
        with open(os.path.join(case, where, 'JOB.DAT'), 'w') as f:
            f.write(''.join(l + '\n' for l in d))
        with open(os.path.join(case, where, 'JOB.OUT'), 'wb') as f:
            f.write(b'AN OLD RESULT FILE\r\n')
    shutil.copy(LIB, os.path.join(case, 'lib', 'JOB.XSL.txt'))
    with open(os.path.join(case, 'keyboard.txt'), 'w') as f:
        f.write('JOB\nN\nNODIR/NEW.OUT\n')
    sc = m.Screen()
    for r in m.banner(0) + ['', ' NAME OF THE TASK: ']:
        sc.rec(r)
    sc.read()
    for r in ['', ' JOB.OUT', ' EXISTS IN THE CURRENT DIRECTORY.', ' DO YOU WANT TO SCRATCH THE OLD VERSION {Y|N} ? ', '']:
        sc.rec(r)
    sc.read()
    for r in [' TYPE THE FILE-SPEC ([DRIVE:][PATH]FILENAME.EXTENSION):', '']:
        sc.rec(r)
    sc.read()
    sc.text += 'I/O FAILURE ON UNIT 7, FILE NODIR/NEW.OUT: OPEN FAILED: NO SUCH FILE OR DIRECTORY\n'
    with open(os.path.join(case, 'expected', 'SCREEN'), 'wb') as f:
        f.write(sc.text.encode('latin-1'))
    with open(os.path.join(case, 'expected', 'rc'), 'w') as f:
        f.write('1\n')

    # The library claims a third block that is not in the file: the lookup of
    # NI58P (missing from the blocks kept) reads beyond its end.
    short = open(LIB).read()
    cut = short.index('BLOCK NI58P')
    case_lib = short[:cut] + 'HEAD4 3 16\n'
    # Blocks: AU197G at records 5 .. 11, IN115N at 12 and 13; the third
    # header would be record 14. The staging files hold what was written for
    # the first two detectors when the run ended, and are not compared.
    write_case(root, 'io_short_library', d, stop=(1, ['I/O FAILURE ON UNIT 4, FILE JOB.XSL: '
                                                      'READ OF RECORD 14 BEYOND THE END OF THE FILE']),
               report=m.banner(1, TITLE), out=[VERSIONREC], ignore=('FLUXAD09.SCR', 'FLUXAD10.SCR'))
    with open(os.path.join(root, 'io_short_library', 'lib', 'JOB.XSL.txt'), 'w') as f:
        f.write(case_lib)


if __name__ == '__main__':
    main(sys.argv[1])
