#!/usr/bin/env python3
"""The expected files of PLOTIN's golden cases, worked out apart from the
program: the console lines and taskname.NDF of each case are written here
from the case's inputs and the file layout, with the materials, their order
and their identification stated case by case below.

The 32-bit arithmetic is done exactly (fractions, rounded to the nearest
32-bit value); the logarithm is the C library's 32-bit logf. Reals are
printed as (1P,E11.4) prints them, from their exact binary value.

Run from anywhere: python3 make_expected.py [case ...] rewrites expected/
of the named cases (all when none is named). SCREEN and rc are written too;
files an expected/ folder holds besides them are left alone.
"""

import ctypes
import math
import os
import struct
import sys
from fractions import Fraction

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

# --------------------------------------------------------------------------
# 32-bit reals


def _bits(x):
    return struct.unpack('<I', struct.pack('<f', x))[0]


def _from_bits(b):
    return struct.unpack('<f', struct.pack('<I', b))[0]


def f32(q):
    """The 32-bit real nearest to the rational q (ties to the even one)."""
    q = Fraction(q)
    if q == 0:
        return 0.0
    c = struct.unpack('<f', struct.pack('<f', float(q)))[0]
    b = _bits(c)
    cands = [c, _from_bits(b + 1), _from_bits(b - 1) if (b & 0x7FFFFFFF) else c]
    best = None
    for v in cands:
        if math.isinf(v) or math.isnan(v):
            continue
        d = abs(Fraction(v) - q)
        key = (d, _bits(v) & 1)
        if best is None or key < best[0]:
            best = (key, v)
    return best[1]


def dec(s):
    """A decimal text read into a 32-bit real (nearest)."""
    return f32(Fraction(s))


def mul(a, b):
    return f32(Fraction(a) * Fraction(b))


def div(a, b):
    return f32(Fraction(a) / Fraction(b))


def sub(a, b):
    return f32(Fraction(a) - Fraction(b))


_libm = ctypes.CDLL('libm.so.6')
_libm.logf.restype = ctypes.c_float
_libm.logf.argtypes = [ctypes.c_float]


def logf(x):
    return float(_libm.logf(x))


# --------------------------------------------------------------------------
# Fields


def e(v, d=4, w=11):
    """(1P,Ew.d): one digit before the point, a two-digit exponent."""
    s = '%.*E' % (d, v)
    mant, ex = s.split('E')
    assert abs(int(ex)) < 100, s
    s = '%sE%s%02d' % (mant, ex[0], abs(int(ex)))
    assert len(s) <= w, s
    return s.rjust(w)


def i(v, w):
    s = '%d' % v
    assert len(s) <= w, s
    return s.rjust(w)


def ids(mat, mf, mt, ns):
    return i(mat, 4) + i(mf, 2) + i(mt, 3) + i(ns, 5)


# --------------------------------------------------------------------------
# taskname.NDF


class Section:
    def __init__(self, mt, energies, values):
        assert len(energies) == len(values) + 1
        self.mt = mt
        self.energies = energies
        self.values = values


def per_lethargy(energies, flux):
    """Group fluxes over ln(E(I+1)/E(I)), in 32-bit."""
    return [div(y, logf(div(energies[k + 1], energies[k]))) for k, y in enumerate(flux)]


def per_mev_to_lethargy(energies, w):
    """Values per MeV times E(I+1) - E(I) (eV) over ln(E(I+1)/E(I))."""
    out = []
    for k, y in enumerate(w):
        e1, e2 = energies[k], energies[k + 1]
        out.append(div(mul(y, sub(e2, e1)), logf(div(e2, e1))))
    return out


class Ndf:
    def __init__(self):
        self.lines = []

    def tpid(self, text):
        self.lines.append(text.ljust(80)[:66] + '   0 0  0    0')

    def material(self, mat, za, awr, zsymam, sections):
        assert len(zsymam) == 11
        np_ = len(sections[0].energies)
        nc = -(-np_ // 3) + 3
        L = self.lines
        L.append(e(za) + e(awr) + i(0, 11) * 4 + ids(mat, 1, 451, 1))
        L.append(e(0.0) + e(0.0) + i(0, 11) * 3 + i(6, 11) + ids(mat, 1, 451, 2))
        L.append(e(1.0) + e(0.0) + i(0, 11) * 2 + i(10, 11) + i(3, 11) + ids(mat, 1, 451, 3))
        L.append(e(0.0) + e(0.0) + i(0, 11) * 2 + i(1, 11) + i(2, 11) + ids(mat, 1, 451, 4))
        L.append(zsymam + ' ' * 11 + ' OUTPUT OF THE CODE PLOTIN (FLUXAD,KELO)' + i(mat, 8)
                 + ' 1451    5')
        L.append(' ' * 22 + i(1, 11) + i(451, 11) + i(1, 11) + i(1, 11) + ids(mat, 1, 451, 6))
        ns = 7
        for s in sections:
            L.append(' ' * 22 + i(3, 11) + i(s.mt, 11) + i(nc, 11) + i(1, 11) + ids(mat, 1, 451, ns))
            ns += 1
        L.append(' ' * 66 + ids(mat, 1, 0, ns))
        ns += 1
        L.append(' ' * 66 + ids(mat, 0, 0, ns))
        ns += 1
        for s in sections:
            n = len(s.energies)
            L.append(e(za) + e(awr) + i(1, 11) * 4 + ids(mat, 3, s.mt, ns))
            ns += 1
            L.append(' ' * 44 + i(1, 11) + i(n, 11) + ids(mat, 3, s.mt, ns))
            ns += 1
            L.append(i(n, 11) + i(1, 11) + ' ' * 44 + ids(mat, 3, s.mt, ns))
            ns += 1
            pts = list(zip(s.energies, list(s.values) + [0.0]))
            for k in range(0, n, 3):
                chunk = pts[k:k + 3]
                body = ''.join(e(x) + e(y) for x, y in chunk)
                L.append(body.ljust(66) + ids(mat, 3, s.mt, ns))
                ns += 1
            L.append(' ' * 66 + ids(mat, 3, 0, ns))
            ns += 1
            L.append(' ' * 66 + ids(mat, 0, 0, ns))
            ns += 1
        L.append(' ' * 66 + ids(0, 0, 0, ns))

    def tend(self):
        self.lines.append(' ' * 68 + '-1 0  0    0')

    def text(self):
        for l in self.lines:
            assert len(l) == 80, (len(l), l)
        return ''.join(l + '\r\n' for l in self.lines)


# --------------------------------------------------------------------------
# The case inputs, read here in their own simple ways


def tokens_of(text):
    return text.replace(',', ' ').split()


def read_out_text(path):
    """The text form of a result file: the title, the group boundaries E and
    the fluxes PHI of the spectrum blocks INPUT, NORM-D and OUTPUT, as the
    32-bit values that the (1P,7E11.3) lines of the file hold."""
    r = {}
    block = None
    for line in open(path):
        line = line.rstrip('\r\n')
        w = line.split()
        if not w or w[0].startswith('#'):
            continue
        if w[0] == 'TITLE':
            r['title'] = line[line.index('TITLE') + 6:]
        elif w[0] == 'SPECTRUM':
            block = w[1]
        elif w[0] == 'E' or (w[0] == 'PHI' and block):
            # As printed with three decimals, then read back.
            r[block if w[0] == 'PHI' else 'E'] = [dec('%.3E' % float(t)) for t in w[1:]]
    return r


def sand_grid():
    mant = ['1.0', '1.05', '1.1', '1.15', '1.2', '1.275', '1.35', '1.425', '1.5', '1.6', '1.7',
            '1.8', '1.9', '2.0', '2.1', '2.2', '2.3', '2.4', '2.55', '2.7', '2.8', '3.0', '3.2',
            '3.4', '3.6', '3.8', '4.0', '4.25', '4.5', '4.75', '5.0', '5.25', '5.5', '5.75', '6.0',
            '6.3', '6.6', '6.9', '7.2', '7.6', '8.0', '8.4', '8.8', '9.2', '9.6']
    assert len(mant) == 45
    eb = []
    for d in range(1, 11):
        p = f32(Fraction(10) ** (d - 5))
        for m in mant:
            eb.append(mul(dec(m), p))
    eb.append(1.0e6)
    for k in range(452, 642):
        eb.append(f32((k - 441) * 100000))
    assert len(eb) == 641
    return eb


class Library:
    """The blocks of a library text form, in file order (from 1)."""

    def __init__(self, path):
        self.blocks = []
        w = []
        for line in open(path):
            line = line.split('#')[0]
            w.extend(line.split())
        k = 0
        self.ng = None
        while k < len(w):
            t = w[k]
            if t == 'NG':
                self.ng = int(w[k + 1])
                k += 2
            elif t == 'ELIB':
                self.elib = [dec(x) for x in w[k + 1:k + 2 + self.ng]]
                k += 2 + self.ng
            elif t == 'BLOCK':
                b = {'name': w[k + 1]}
                self.blocks.append(b)
                k += 2
            elif t == 'ITHR':
                self.blocks[-1]['ithr'] = int(w[k + 1])
                k += 2
            elif t == 'XS':
                m = self.ng - self.blocks[-1]['ithr'] + 1
                self.blocks[-1]['xs'] = [dec(x) for x in w[k + 1:k + 1 + m]]
                k += 1 + m
            else:
                k += 1
        self.energies = [mul(x, 1.0e6) for x in self.elib]

    def xs(self, n):
        """The NG group values of block n: zeros below ITHR."""
        b = self.blocks[n - 1]
        return [0.0] * (b['ithr'] - 1) + b['xs']


# --------------------------------------------------------------------------
# Console


BANNER = (['' for _ in range(10)] + [
    ' ' * 12 + 'PLOTIN utility to generate problem dependent input',
    ' ' * 12 + 'for the plotting programs of the ENDF pre-processing',
    ' ' * 12 + 'code package (see: the documentation of the ENDF pre-processing codes).',
])
PROMPT = ['', '', '', '[drive:] [path] taskname ? ']
STOP = 'Stop - Program terminated.'


def missing(name):
    return name.ljust(80) + ' DOES NOT EXIST'


def processing(name):
    return 'PROCESSING ' + name.ljust(80)


def symbol(taskbase):
    return taskbase.ljust(8)[:8] + '   '


class Case:
    def __init__(self, name):
        self.name = name
        self.dir = os.path.join(ROOT, name)
        self.screen = list(BANNER) + list(PROMPT)
        self.files = {}
        self.rc = 0

    def path(self, rel):
        return os.path.join(self.dir, rel)

    def write(self):
        exp = self.path('expected')
        os.makedirs(exp, exist_ok=True)
        with open(os.path.join(exp, 'SCREEN'), 'w', newline='') as f:
            f.write(''.join(l + '\n' for l in self.screen))
        with open(os.path.join(exp, 'rc'), 'w', newline='') as f:
            f.write('%d\n' % self.rc)
        for rel, text in self.files.items():
            p = os.path.join(exp, rel)
            os.makedirs(os.path.dirname(p), exist_ok=True)
            with open(p, 'w', newline='') as f:
                f.write(text)


def wsp_of_deck(path, keyword):
    lines = open(path).read().replace('\r', '').split('\n')
    at = lines.index(keyword)
    vals = tokens_of(' '.join(lines[at + 2:]))[:640]
    return [dec(v) for v in vals]


def wsp_of_file(path):
    lines = open(path).read().replace('\r', '').split('\n')
    return lines[0], [dec(v) for v in tokens_of(' '.join(lines[1:]))[:640]]


def spectra_materials(ndf, out, taskbase):
    for mat, mt, key in ((1, 991, 'INPUT'), (2, 992, 'NORM-D'), (3, 993, 'OUTPUT')):
        en = [mul(x, 1.0e6) for x in out['E']]
        ndf.material(mat, 0.0, 0.0, symbol(taskbase),
                     [Section(mt, en, per_lethargy(en, out[key]))])


def weighting_material(ndf, w, taskbase):
    eb = sand_grid()
    ndf.material(4, 0.0, 0.0, symbol(taskbase), [Section(994, eb, per_mev_to_lethargy(eb, w))])


UNKNOWN = '  ?-??-  ? '

# --------------------------------------------------------------------------
# The cases


def full_job():
    c = Case('full_job')
    out = read_out_text(c.path('out/JOB.OUT.txt'))
    ndf = Ndf()
    c.screen.append(processing('JOB.OUT'))
    ndf.tpid(out['title'])
    spectra_materials(ndf, out, 'JOB')
    # The deck: its WSP section (the lower-case keyword); JOB.WSP is not looked at.
    c.screen.append(processing('JOB.DAT'))
    weighting_material(ndf, wsp_of_deck(c.path('in/JOB.DAT'), 'wsp'), 'JOB')
    c.screen.append(processing('JOB.XSL'))
    lib = Library(c.path('lib/JOB.XSL.txt'))
    E = lib.energies
    # Sorted: block 2 (kind 2) and block 4 (pseudo-detector) first, no
    # sections; then 1300 (block 6), 2800 (3), 4900 (7), 7900 (1, then 5).
    ndf.material(1300, dec('13027.0'), dec('26.7500'), ' 13-AL- 27 ',
                 [Section(107, E, lib.xs(6))])
    ndf.material(2800, dec('28000.0'), dec('58.1900'), ' 28-NI-  0 ',
                 [Section(103, E, lib.xs(3))])
    ndf.material(4900, dec('49000.0'), dec('113.8000'), ' 49-IN-  0 ',
                 [Section(4, E, lib.xs(7))])
    # The second 7900/102 section is met after the warning and the Enter.
    c.screen += ['', '',
                 'WARNING: REACTION: AU197G  ',
                 'TWO CROSS SECTIONS HAVE THE SAME ENDF-6 IDENTIFICATION: MAT=7900 MT=102',
                 'BUT THEIR GEOMETRY IS DIFFERENT:',
                 'DETECTOR: FIRST ONE:  ' + e(dec('1.0E-4'), 3) + e(dec('0.01'), 3),
                 '          SECOND ONE: ' + e(dec('-2.5E-2'), 3) + e(dec('0.02'), 3),
                 'COVER: FIRST ONE:  CD ' + e(dec('1.0E-3'), 3) + e(dec('0.1'), 3),
                 '       SECOND ONE:    ' + e(0.0, 3) + e(0.0, 3),
                 'THE FILE taskname.NDF HAS TO BE MANUALLY EDITED',
                 '(MODIFY THE MAT-NUMBER OF ONE OF THESE CROSS SECTIONS)',
                 '(HIT THE ENTER KEY TO CONTINUE)',
                 '']
    ndf.material(7900, 79000.0, 0.0, UNKNOWN,
                 [Section(102, E, lib.xs(1)), Section(102, E, lib.xs(5))])
    ndf.tend()
    c.screen.append(STOP)
    c.files['JOB.NDF'] = ndf.text()
    return c


def library_only():
    c = Case('library_only')
    c.screen += [missing('LIBONLY.OUT'), missing('LIBONLY.DAT'), missing('LIBONLY.WSP'),
                 processing('LIBONLY.XSL')]
    lib = Library(c.path('lib/LIBONLY.XSL.txt'))
    ndf = Ndf()
    # Records of 54 bytes: the description's first 54 characters.
    ndf.tpid('LIBRARY ONLY: A DESCRIPTION LONGER THAN FIFTY-FOUR CHARACTERS IS CUT'[:54])
    E = lib.energies
    ndf.material(1300, dec('13027.0'), dec('26.7500'), ' 13-AL- 27 ', [Section(103, E, lib.xs(2))])
    ndf.material(2600, dec('26000.0'), dec('55.3670'), ' 26-FE-  0 ',
                 [Section(16, E, lib.xs(3)), Section(102, E, lib.xs(1))])
    ndf.material(2631, 26000.0, 0.0, UNKNOWN, [Section(16, E, lib.xs(4))])
    ndf.tend()
    c.screen.append(STOP)
    c.files['LIBONLY.NDF'] = ndf.text()
    return c


def deck_without_wsp():
    c = Case('deck_without_wsp')
    c.screen += [missing('DECK.OUT'), processing('DECK.DAT'), missing('DECK.WSP'),
                 missing('DECK.XSL'), STOP]
    ndf = Ndf()
    ndf.tpid('WSP AT THE START OF THE TITLE DOES NOT MAKE IT THE KEYWORD')
    ndf.tend()
    c.files['DECK.NDF'] = ndf.text()
    return c


def wsp_file_only():
    c = Case('wsp_file_only')
    c.screen += PROMPT  # the blank answer asks again
    c.screen += [missing('jobs/RUN12.OUT'), missing('jobs/RUN12.DAT'),
                 processing('jobs/RUN12.WSP'), missing('jobs/RUN12.XSL'), STOP]
    title, w = wsp_of_file(c.path('in/jobs/RUN12.WSP'))
    ndf = Ndf()
    ndf.tpid(title)
    weighting_material(ndf, w, 'RUN12')
    ndf.tend()
    c.files['jobs/RUN12.NDF'] = ndf.text()
    return c


def out_deck_wspfile():
    c = Case('out_deck_wspfile')
    out = read_out_text(c.path('out/OUT60.OUT.txt'))
    ndf = Ndf()
    c.screen.append(processing('OUT60.OUT'))
    ndf.tpid(out['title'])
    spectra_materials(ndf, out, 'OUT60')
    c.screen += [processing('OUT60.DAT'), processing('OUT60.WSP')]
    title, w = wsp_of_file(c.path('in/OUT60.WSP'))
    weighting_material(ndf, w, 'OUT60')
    c.screen += [missing('OUT60.XSL'), STOP]
    ndf.tend()
    c.files['OUT60.NDF'] = ndf.text()
    return c


def nothing():
    c = Case('nothing')
    c.screen += PROMPT + PROMPT  # an empty answer and a blank one
    c.screen += [missing('JOB.OUT'), missing('JOB.DAT'), missing('JOB.WSP'), missing('JOB.XSL'),
                 STOP]
    return c


def open_failure(name, screen):
    """A run ended by a failure: a fixed failure text or an input/output
    failure, both with return code 1."""
    c = Case(name)
    c.screen += screen
    c.rc = 1
    return c


def small_deck_tpid():
    ndf = Ndf()
    ndf.tpid('SMALL DECK TITLE')
    return ndf.text()


def cases():
    yield full_job()
    yield library_only()
    yield deck_without_wsp()
    yield wsp_file_only()
    yield out_deck_wspfile()
    yield nothing()
    yield open_failure('open_error_out', ['DOS OPEN ERROR, FILE=taskname.OUT'])
    yield open_failure('open_error_dat', [missing('JOB.OUT'), 'DOS OPEN ERROR, FILE=taskname.DAT'])
    c = open_failure('open_error_wsp', [missing('JOB.OUT'), processing('JOB.DAT'),
                                        'DOS OPEN ERROR, FILE=taskname.WSP'])
    c.files['JOB.NDF'] = small_deck_tpid()
    yield c
    c = open_failure('open_error_xsl', [missing('JOB.OUT'), processing('JOB.DAT'),
                                        missing('JOB.WSP'), 'DOS OPEN ERROR, FILE=taskname.XSL'])
    c.files['JOB.NDF'] = small_deck_tpid()
    yield c
    yield open_failure('ndf_old_unopenable', [missing('JOB.OUT'), processing('JOB.DAT'),
                                              'DOS OPEN ERROR, FILE=taskname.NDF STATUS=OLD'])
    yield open_failure('ndf_not_creatable', [missing('JOB.OUT'), processing('JOB.DAT'),
                                             'DOS OPEN ERROR, FILE=taskname.NDF STATUS=NEW'])
    c = open_failure('result_version_only', [
        processing('JOB.OUT'),
        'I/O FAILURE ON UNIT 8, FILE JOB.OUT: READ OF THE FIRST BLOCK HEADER: END OF FILE'])
    c.rc = 1
    yield c
    c = open_failure('matza_missing', [
        processing('JOB.OUT'),
        'I/O FAILURE ON UNIT 1, FILE MATZA.DAT: OPEN FAILED: THE FILE DOES NOT EXIST'])
    c.rc = 1
    ndf = Ndf()
    ndf.tpid('SMALL RESULT FILE')
    c.files['JOB.NDF'] = ndf.text()
    yield c
    c = open_failure('matza_overflow', [missing('JOB.OUT'), missing('JOB.DAT'), missing('JOB.WSP'),
                                        processing('JOB.XSL'), 'MF1 DIMENSION OVERFLOW'])
    ndf = Ndf()
    ndf.tpid('OVERFLOW LIBRARY')
    c.files['JOB.NDF'] = ndf.text()
    yield c
    c = open_failure('wsp_short', [
        missing('JOB.OUT'), missing('JOB.DAT'), processing('JOB.WSP'),
        'I/O FAILURE ON UNIT 8, FILE JOB.WSP: FREE-FORM READ OF THE 640 VALUES OF THE WEIGHTING'
        ' SPECTRUM: END OF FILE'])
    c.rc = 1
    ndf = Ndf()
    ndf.tpid('A SPECTRUM FILE WITH 639 VALUES')
    c.files['JOB.NDF'] = ndf.text()
    yield c
    c = Case('keyboard_end')
    c.screen += ['I/O FAILURE ON UNIT 5, FILE CON: READ FROM THE KEYBOARD: END OF INPUT']
    c.rc = 1
    yield c
    c = open_failure('library_truncated', [
        missing('JOB.OUT'), processing('JOB.DAT'), missing('JOB.WSP'), processing('JOB.XSL'),
        'I/O FAILURE ON UNIT 4, FILE JOB.XSL: READ OF RECORD 9 BEYOND THE END OF THE FILE'])
    c.rc = 1
    c.files['JOB.NDF'] = small_deck_tpid()
    yield c
    for name, what in (('library_too_many_blocks', 'THE LIBRARY HOLDS 101 BLOCKS; PLOTIN TAKES 0 TO 100'),
                       ('library_too_many_groups', 'THE LIBRARY HAS 101 GROUPS; PLOTIN TAKES 1 TO 100')):
        c = open_failure(name, [missing('JOB.OUT'), missing('JOB.DAT'), missing('JOB.WSP'),
                                processing('JOB.XSL'),
                                'I/O FAILURE ON UNIT 4, FILE JOB.XSL: ' + what])
        c.rc = 1
        yield c


def main(names):
    for c in cases():
        if not names or c.name in names:
            c.write()
            print('wrote', c.name)


if __name__ == '__main__':
    main(sys.argv[1:])
