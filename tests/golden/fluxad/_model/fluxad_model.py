#!/usr/bin/env python3
"""An independent model of a whole FLUXAD job, for the golden cases.

It reads a case folder (in/TASK.DAT, lib/TASK.XSL.txt and model.txt with the
dialog's answers), computes the adjustment in its own way -- dense matrices,
the generalised least-squares formulas written out as matrix products, and
inverses by Gaussian elimination with partial pivoting rather than the
program's scaled Gauss-Jordan exchange -- and writes every expected output
(the report, the result file, the console and the return code) from the
record layouts with its own number formatting, which follows the Fortran
edit descriptors (round half to even on the exact binary value; blanks of
an nX at the end of a record are not written, so (1X) is an empty record).
The detector identifications of the result file are 80 columns, the 60 of
the identification and 20 blanks, as the result file's format states.

It covers what the golden jobs use: detector records with names, = values
and covers; STD, MIX and REL blocks in UPPER, LOWER and QUADR; FIGRP, DFIDE
and DFIDU fluxes; the disk report (D) or the screen (S), logging on or off;
jobs that run to the end. Run: fluxad_model.py CASE_DIR
"""

import math
import os
import struct
import sys
from decimal import Decimal, ROUND_HALF_EVEN, getcontext

getcontext().prec = 800

# ---------------------------------------------------------------------------
# Fortran edit descriptors


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def fI(v, w):
    s = str(int(v))
    return '*' * w if len(s) > w else s.rjust(w)


def fF(v, w, d, p=0):
    """Fw.d with a scale factor kP (the value times 10**p, exactly)."""
    x = Decimal(v).scaleb(p) if v != 0 or math.copysign(1, v) > 0 else Decimal('-0')
    q = x.quantize(Decimal(1).scaleb(-d), rounding=ROUND_HALF_EVEN)
    neg = q.is_signed()
    s = format(abs(q), 'f')
    if d == 0:
        s += '.'
    if s.startswith('0') and len(s) > 1 and s[1] == '.':
        if len(s) + (1 if neg else 0) > w:
            s = s[1:]
    if neg:
        s = '-' + s
    return '*' * w if len(s) > w else s.rjust(w)


def fE(v, w, d, p=1):
    """Ew.d with 1P (one digit before the point) or 0P (0.ddd)."""
    if p == 1:
        s = '%.*e' % (d, v)
        mant, ex = s.split('e')
        e = int(ex)
    else:
        if v == 0:
            mant, e = '0.' + '0' * d, 0
        else:
            s = '%.*e' % (d - 1, v)
            m, ex = s.split('e')
            neg = m.startswith('-')
            digits = m.replace('-', '').replace('.', '')
            mant = ('-' if neg else '') + '0.' + digits
            e = int(ex) + 1
    if v == 0:
        e = 0
    if abs(e) <= 99:
        es = 'E' + ('-' if e < 0 else '+') + '%02d' % abs(e)
    else:
        es = ('-' if e < 0 else '+') + '%03d' % abs(e)
    s = mant + es
    return '*' * w if len(s) > w else s.rjust(w)


def fA(s, w=None):
    if w is None:
        return s
    return s[:w] if len(s) >= w else s.rjust(w)


def rows_of(values, per_line, fmt):
    """Reversion of a repeated code: per_line values a record."""
    out = []
    for i in range(0, len(values), per_line):
        out.append(''.join(fmt(v) for v in values[i:i + per_line]))
    if not values:
        out.append('')
    return out


def pad(s, n):
    return s[:n].ljust(n)


# ---------------------------------------------------------------------------
# Linear algebra (dense lists, row-major here: m[i][j] row i, column j)


def inverse(m):
    n = len(m)
    a = [row[:] + [1.0 if i == j else 0.0 for j in range(n)] for i, row in enumerate(m)]
    for c in range(n):
        p = max(range(c, n), key=lambda r: abs(a[r][c]))
        if a[p][c] == 0.0:
            raise ValueError('singular')
        a[c], a[p] = a[p], a[c]
        piv = a[c][c]
        a[c] = [x / piv for x in a[c]]
        for r in range(n):
            if r != c and a[r][c] != 0.0:
                f = a[r][c]
                a[r] = [x - f * y for x, y in zip(a[r], a[c])]
    return [row[n:] for row in a]


def matvec(m, v):
    return [sum(x * y for x, y in zip(row, v)) for row in m]


def quad(m, u, v):
    return sum(u[i] * m[i][j] * v[j] for i in range(len(u)) for j in range(len(v)))


# ---------------------------------------------------------------------------
# Inputs


def read_model_options(case):
    opt = {'task': 'JOB', 'device': 'D', 'log': 'Y', 'rinf': '1', 'lcons': 'Y', 'scratch': '', 'keys': []}
    with open(os.path.join(case, 'model.txt')) as f:
        for line in f:
            line = line.rstrip('\n')
            if not line.startswith('keys') and (not line.strip() or line.startswith('#')):
                continue
            k, _, v = line.partition(' ')
            if k == 'keys':
                opt['keys'].append(v)
            else:
                opt[k] = v
    return opt


def read_library(path):
    toks = []
    title = ''
    with open(path) as f:
        for line in f:
            line = line.split('#')[0]
            parts = line.split()
            if parts and parts[0] == 'TITLE':
                title = line.rstrip('\n')[6:]
                continue
            toks += parts
    lib = {'title': title, 'blocks': []}
    i = 0
    blk = None
    while i < len(toks):
        t = toks[i]
        i += 1
        if t == 'NG':
            lib['ng'] = int(toks[i]); i += 1
        elif t == 'ELIB':
            lib['elib'] = [f32(float(x)) for x in toks[i:i + lib['ng'] + 1]]
            i += lib['ng'] + 1
        elif t == 'BLOCK':
            blk = {'name': pad(toks[i], 8), 'detsiz': [0.0, 0.0], 'covnam': '  ', 'covthc': [0.0, 0.0]}
            i += 1
            lib['blocks'].append(blk)
        elif t == 'KIND':
            blk['kind'] = int(toks[i]); i += 1
        elif t == 'ITHR':
            blk['ithr'] = int(toks[i]); i += 1
        elif t in ('DETSIZ', 'COVTHC'):
            blk[t.lower()] = [f32(float(toks[i])), f32(float(toks[i + 1]))]; i += 2
        elif t == 'COVNAM':
            blk['covnam'] = pad('' if toks[i] == '--' else toks[i], 2); i += 1
        elif t in ('MAT', 'MT', 'ANISOT'):
            i += 1
        elif t == 'XS':
            m = lib['ng'] - blk['ithr'] + 1
            blk['xs'] = [f32(float(x)) for x in toks[i:i + m]]; i += m
        elif t == 'CORREXP':
            m = lib['ng'] - blk['ithr'] + 1
            sd, rho = f32(float(toks[i])), f32(float(toks[i + 1])); i += 2
            blk['rows'] = [[f32((sd * sd / 10000.0) * rho ** abs(r - c)) for c in range(m)] for r in range(m)]
        elif t == 'REF':
            i += 1
            while i < len(toks) and toks[i] in ('DETSIZ', 'COVNAM', 'COVTHC', 'MAT', 'MT', 'COVFLAG'):
                i += {'DETSIZ': 3, 'COVTHC': 3}.get(toks[i], 2)
        elif t == 'ROWS':
            m = lib['ng'] - blk['ithr'] + 1
            v = [f32(float(x)) for x in toks[i:i + m * m]]; i += m * m
            blk['rows'] = [v[r * m:(r + 1) * m] for r in range(m)]
        elif t == 'CORR':
            m = lib['ng'] - blk['ithr'] + 1
            s = [f32(float(x)) for x in toks[i:i + m]]; i += m
            rows = [[0.0] * m for _ in range(m)]
            for r in range(m):
                for c in range(r + 1):
                    cc = f32(float(toks[i])); i += 1
                    v = f32(s[r] * s[c] * cc / 1.0e6)
                    rows[r][c] = v
                    rows[c][r] = v
            blk['rows'] = rows
        else:
            raise ValueError('library token ' + t)
    return lib


class Deck:
    """The deck as the program reads it: records through the scanner, values
    free-form."""

    def __init__(self, path):
        with open(path, 'rb') as f:
            data = f.read().decode('latin-1')
        self.lines = [l.rstrip('\r') for l in data.split('\n')]
        if self.lines and self.lines[-1] == '':
            self.lines.pop()
        self.pos = 0
        self.log = []  # records of the input log

    def raw(self):
        line = self.lines[self.pos]
        self.pos += 1
        return line

    def nextrec(self):
        while True:
            rec = pad(self.raw(), 80)
            self.log.append(' READ IN:     "' + rec + '"')
            norm = ''.join(' ' if c in ",'" else (c.upper() if 'a' <= c <= 'z' else c) for c in rec)
            stripped = norm.lstrip(' ')
            if not stripped or stripped[0] == '*':
                continue
            line = pad(stripped, 80)
            self.log.append(' REFORMATTED: "' + line + '"')
            return line

    def deckunit(self):
        """Card numbers in columns 73 to 80 of the record after the size
        record: from there on the deck is read from its 72-column copy."""
        if self.pos < len(self.lines) and pad(self.lines[self.pos], 80)[72:].strip(' '):
            self.lines[self.pos:] = [l[:72] for l in self.lines[self.pos:]]

    def values(self, n):
        out = []
        while len(out) < n:
            for t in self.raw().replace(',', ' ').split():
                if len(out) < n:
                    out.append(float(t.replace('D', 'E').replace('d', 'e')))
        return out


def parse_layout_block(n, key5, vals, mix):
    """Returns S (MIX only) and C (row-major, completed as the layout says)."""
    c = [[0.0] * n for _ in range(n)]
    s = [0.0] * n
    k = 0
    for i in range(n):
        if mix:
            s[i] = vals[k]; k += 1
        rows = {'UPPER': range(0, i + 1), 'LOWER': range(i, n), 'QUADR': range(0, n)}[key5]
        for r in rows:
            c[r][i] = vals[k]; k += 1
    return s, c


def column_values(n, key5, c, i):
    rows = {'UPPER': range(0, i + 1), 'LOWER': range(i, n), 'QUADR': range(0, n)}[key5]
    return [c[r][i] for r in rows]


def correlations(n, key5, c, s, rel):
    # Completion by the layout, then the upper triangle divided and mirrored.
    if key5 == 'UPPER':
        for i in range(n):
            for r in range(i + 1, n):
                c[r][i] = c[i][r]
    elif key5 == 'LOWER':
        for i in range(n):
            for r in range(i):
                c[r][i] = c[i][r]
    c11 = c[0][0]
    for i in range(n):
        for r in range(i + 1):
            c[r][i] = c[r][i] / (s[r] * s[i] if rel else c11)
            c[i][r] = c[r][i]
    return c


def read_unc_block(deck, n, log):
    line = deck.nextrec()
    key3 = line[:3]
    log += ['', ' ' + key3]
    s = None
    if key3 == 'STD':
        s = deck.values(n)
        log += rows_of(s, 12, lambda v: fF(v, 10, 3))
    line = deck.nextrec()
    key5 = line[:5]
    log += ['', ' ' + key5]
    nv = n * (n + 1) // 2 if key5 in ('UPPER', 'LOWER') else n * n
    if key3 == 'MIX':
        vals = deck.values(nv + n)
        s, c = parse_layout_block(n, key5, vals, True)
        for i in range(n):
            log += rows_of([s[i]], 12, lambda v: fF(v, 10, 3))
            log += rows_of(column_values(n, key5, c, i), 12, lambda v: fF(v, 10, 3))
    else:
        vals = deck.values(nv)
        _, c = parse_layout_block(n, key5, vals, False)
        for i in range(n):
            log += rows_of(column_values(n, key5, c, i), 12, lambda v: fF(v, 10, 3))
        if key3 == 'REL':
            s = [math.sqrt(c[i][i]) for i in range(n)]
    return s, correlations(n, key5, c, s, key3 == 'REL')


# ---------------------------------------------------------------------------
# The job


MONTHS = 'JAN FEB MAR APR MAY JUN JUL AUG SEP OCT NOV DEC'.split()
# Five lines of 46 characters each, as the page header lays them out.
DRAWING = [
    "FFFFFF  L       U    U  X    X    AA    DDDDD ",
    "F       L       U    U   X  X    A  A   D    D",
    "FFFF    L       U    U    XX    AAAAAA  D    D",
    "F       L       U    U   X  X   A    A  D    D",
    "F       LLLLLL   UUUU   X    X  A    A  DDDDD ",
]
assert all(len(l) == 46 for l in DRAWING)
STAMP = ('MAR', 7, 1995, 9, '05')  # the golden runs' clock


def banner(mode, title='', code=0):
    mon, day, year, hour, mm = STAMP
    out = ['\f'] + [''] * 12 + [' ' * 17 + l for l in DRAWING] + ['']
    out.append(' ' * 17 + 'VERSION 95-1' + ' ' * 13 + mon + fI(day, 3) + ',' + fI(year, 5) + fI(hour, 6) + ':' + mm)
    out += [''] * 4
    if mode == 0:
        return out
    out += [' ' + pad(title, 72), '', '']
    if mode == 3:
        out += [' ' + pad('END OF JOB', 45), ' CONDITION CODE =' + fI(code, 4), '', '']
    else:
        text = 'TOP OF THE LOG' if mode == 1 else 'OUTPUT OF THE NEUTRON SPECTRUM ADJUSTMENT JOB'
        out += [' ' + pad(text, 45), '', '']
    if mode == 2:
        out += [' THE "\xf1 %" VALUES ARE 1 SIGMAS (67 % CONF. LEVEL)', '', '']
    return out


CHI2TAB_N = [2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22, 24, 26, 28, 30,
             35, 40, 50, 60, 80, 100, 125, 150]
CHI2TAB = [(0.023, 3.781), (0.068, 3.184), (0.115, 2.840), (0.160, 2.613), (0.199, 2.449),
           (0.234, 2.324), (0.265, 2.225), (0.292, 2.144), (0.317, 2.076), (0.339, 2.019),
           (0.359, 1.970), (0.377, 1.926), (0.394, 1.888), (0.410, 1.854), (0.424, 1.823),
           (0.437, 1.796), (0.450, 1.770), (0.461, 1.747), (0.472, 1.726), (0.492, 1.688),
           (0.510, 1.656), (0.525, 1.627), (0.540, 1.602), (0.553, 1.580), (0.581, 1.532),
           (0.605, 1.495), (0.641, 1.438), (0.669, 1.397), (0.710, 1.340), (0.734, 1.302),
           (0.736, 1.269), (0.783, 1.244)]


def chi2lim(n):
    """Linear interpolation in the table between its tabulated n."""
    if n <= 1:
        return (0.0, 1.0e10)
    if n >= 150:
        return tuple(f32(x) for x in CHI2TAB[-1])
    for k in range(len(CHI2TAB_N)):
        if CHI2TAB_N[k] == n:
            return tuple(f32(x) for x in CHI2TAB[k])
        if CHI2TAB_N[k] > n:
            n0, n1 = CHI2TAB_N[k - 1], CHI2TAB_N[k]
            lo = [f32(x) for x in CHI2TAB[k - 1]]
            hi = [f32(x) for x in CHI2TAB[k]]
            return tuple((hi[i] - lo[i]) * (n - n0) / (n1 - n0) + lo[i] for i in range(2))
    raise AssertionError


def printlim(lo, up):
    return [' LOWER LIMIT WITH 95 % CONFIDENCE LEVEL:' + fF(lo, 29, 3),
            ' UPPER LIMIT WITH 95 % CONFIDENCE LEVEL:' + fF(up, 29, 3)]


def int_corr(v, si, sj, scale):
    return int(scale * v / (si * sj) + 0.5)


def row_21(i, vals):
    """(21I6/(I12,20I6)): the row number and up to 20 values, then 21 a line."""
    out = [fI(i, 6) + ''.join(fI(v, 6) for v in vals[:20])]
    rest = vals[20:]
    if len(vals) == 20:
        out.append('')  # the '/' after a full first line still ends a record
    while rest:
        out.append(fI(rest[0], 12) + ''.join(fI(v, 6) for v in rest[1:21]))
        rest = rest[21:]
    return out


def row_pct(i, u, vals):
    """(I3,2P,F8.2,20I6/(I17,19I6))."""
    out = [fI(i, 3) + fF(u, 8, 2, 2) + ''.join(fI(v, 6) for v in vals[:20])]
    rest = vals[20:]
    if len(vals) == 20:
        out.append('')
    while rest:
        out.append(fI(rest[0], 17) + ''.join(fI(v, 6) for v in rest[1:20]))
        rest = rest[20:]
    return out


def kor_rows(cov):
    n = len(cov)
    s = [math.sqrt(cov[i][i]) for i in range(n)]
    out = []
    for i in range(n):
        vals = [int(cov[i][j] / (s[i] * s[j]) * 1.0e6 + 0.5) for j in range(i + 1)]
        out += rows_of(vals, 7, lambda v: fI(v, 11))
    return out


class KeyboardEnd(Exception):
    pass


class Dialog:
    """The job dialog on the console, as the typed lines drive it."""

    def __init__(self, case, keys, screen):
        self.indir = os.path.join(case, 'in')
        self.libs = [f[:-4] for f in os.listdir(os.path.join(case, 'lib'))] if os.path.isdir(
            os.path.join(case, 'lib')) else []
        self.keys = list(keys)
        self.screen = screen
        self.created = set()
        self.deleted = set()
        self.failed = 0

    def exists(self, name):
        n = name.rstrip(' ')
        if n in self.deleted:
            return False
        return n in self.created or n in self.libs or os.path.exists(os.path.join(self.indir, n))

    def rec(self, *records):
        for r in records:
            self.screen.rec(r)

    def read(self):
        self.screen.read()
        if not self.keys:
            raise KeyboardEnd()
        return self.keys.pop(0)

    def read_text(self):
        return pad(self.read(), 72)

    def read_char(self):
        line = self.read()
        return line[0] if line else ' '

    def built(self, ext):
        return pad(self.task[:self.ltask] + ext, 72)

    def shown(self, name):
        return name[:self.ltask + 4]

    def missing(self, name):
        while True:
            self.rec('', ' ' + self.shown(name), ' IS NOT IN THE CURRENT DIRECTORY.')
            self.rec(' TYPE THE FILE-SPEC ([DRIVE:][PATH]FILENAME.EXTENSION):', '')
            spec = self.read_text()
            if spec.strip(' '):
                break
        if self.exists(spec):
            return spec
        self.rec('', ' ??? 51 ???', ' ' + spec.rstrip(' '), ' DOES NOT EXIST.', '', ' SORRY.', '', '')
        return None

    def existing(self, name):
        """Returns (name, old) or None."""
        while True:
            self.rec('', ' ' + self.shown(name), ' EXISTS IN THE CURRENT DIRECTORY.')
            while True:
                self.rec(' DO YOU WANT TO SCRATCH THE OLD VERSION {Y|N} ? ', '')
                c = self.read_char()
                if c in 'Yy':
                    return name, True
                if c in 'Nn':
                    break
            self.rec(' TYPE THE FILE-SPEC ([DRIVE:][PATH]FILENAME.EXTENSION):', '')
            spec = self.read_text()
            if not spec.strip(' '):
                continue
            if self.exists(spec):
                self.rec('', ' ??? 52 ???', ' ' + spec.rstrip(' '), ' ALREADY EXISTS.', '', ' SORRY.', '', '')
                return None
            return spec, False

    def run(self):
        while True:
            self.rec('', ' NAME OF THE TASK: ')
            self.task = self.read_text()
            if self.task.strip(' '):
                break
        self.ltask = len(self.task.rstrip(' '))
        self.deck = self.built('.DAT')
        if not self.exists(self.deck):
            self.deck = self.missing(self.deck)
            if self.deck is None:
                self.failed = 51
                return
        self.lib = self.built('.XSL')
        if not self.exists(self.lib):
            self.lib = self.missing(self.lib)
            if self.lib is None:
                self.failed = 51
                return
        self.out = self.built('.OUT')
        self.out_old = False
        if self.exists(self.out):
            r = self.existing(self.out)
            if r is None:
                self.failed = 52
                return
            self.out, self.out_old = r
        self.created.add(self.out.rstrip(' '))
        self.lpt = None
        while True:
            self.rec('', ' SELECT THE STANDARD OUTPUT {S|P|D}:', ' ENTER "S" FOR THE SCREEN',
                     ' ENTER "P" FOR THE PRINTER', ' ENTER "D" FOR THE DISK FILE ' + self.shown(self.built('.LPT')),
                     '')
            c = self.read_char()
            if c in 'Pp':
                self.device = 'P'
                self.rec(' PUT WIDE PAPER INTO PRINTER OR SET "CONDENSED" MODE', ' HIT ENTER WHEN READY')
                self.read()
            elif c in 'Dd':
                self.device = 'D'
                self.lpt = self.built('.LPT')
                if self.exists(self.lpt):
                    r = self.existing(self.lpt)
                    if r is None:
                        # The result file was never written: a new one is
                        # not made, an old one stays as it was.
                        if not self.out_old:
                            self.deleted.add(self.out.rstrip(' '))
                        self.failed = 52
                        return
                    self.lpt = r[0]
            elif c in 'Ss':
                self.device = 'S'
                self.ilog = 13
            else:
                continue
            break
        if self.device != 'S':
            while True:
                self.rec(" DO YOU WANT LOGGING THE USER'S INPUT ON THE PRINTED LIST {Y|N} ? ")
                c = self.read_char()
                if c in 'Yy':
                    self.ilog = 6
                    break
                if c in 'Nn':
                    self.ilog = 13
                    break
        self.rec('', ' TYPE [DRIVE:][PATH\\] FOR THE SCRATCH FILES:', '')
        self.scratch = self.read_text().rstrip(' ') + 'FLUXAD'
        self.rec(' TYPE YOUR VALUE FOR THE RELATIVE IMPORTANCE OF THE NORMALIZATION FACTOR')
        while True:
            self.rec(' RINF = { 0 (NONE) | 1 (FULL) }')
            toks = []
            while not toks:
                toks = self.read().replace(',', ' ').split()
                if not toks:
                    self.screen.read()  # the read goes on to the next line
            try:
                v = float(toks[0].replace('D', 'E').replace('d', 'e'))
            except ValueError:
                continue
            if v in (0.0, 1.0):
                self.rinf = v
                break
        self.rec(' DO YOU WANT TO PERFORM RIGOROUS CONSISTENCY CHECK?')
        while True:
            self.rec(' {Y/N} ? ')
            c = self.read_char()
            if c in 'Yy':
                self.lcons = True
                break
            if c in 'Nn':
                self.lcons = False
                break


SUMMARY_TEXTS = {11: "?11 UNUSUAL VALUE IN THE USER'S INPUT", 12: '?12 TOO LOW CHI-SQUARE',
                 13: '?13 TOO HIGH CHI-SQUARE', 51: '?51 FATAL DOS ERROR (MISSING DATA SET)',
                 52: '?52 FATAL DOS ERROR (EXISTING DATA SET)'}


def summary(counts):
    return ([' SUMMARY OF ERROR MESSAGES', '', ' CASES     EXPLANATION', '', '']
            + [fI(counts[c], 6) + ' ' * 5 + SUMMARY_TEXTS[c] for c in sorted(counts)])


def default_keys(opt):
    keys = [opt['task'], opt['device']]
    if opt['device'] != 'S':
        keys.append(opt['log'])
    return keys + [opt['scratch'], opt['rinf'], opt['lcons']]


def run(case):
    opt = read_model_options(case)
    keys = opt['keys'] if opt['keys'] else default_keys(opt)
    exp = os.path.join(case, 'expected')
    os.makedirs(exp, exist_ok=True)
    with open(os.path.join(case, 'keyboard.txt'), 'w') as f:
        f.write(''.join(k + '\n' for k in keys))

    def write(name, recs):
        with open(os.path.join(exp, name), 'wb') as f:
            f.write(''.join(r + '\r\n' for r in recs).encode('latin-1'))

    def finish(screen, rc):
        # Every input file that the run neither wrote nor deleted must be
        # there afterwards as it was.
        indir = os.path.join(case, 'in')
        for root, _, files in os.walk(indir):
            for fname in files:
                rel = os.path.relpath(os.path.join(root, fname), indir)
                if rel in dlg.deleted or os.path.exists(os.path.join(exp, rel)):
                    continue
                os.makedirs(os.path.dirname(os.path.join(exp, rel)) or exp, exist_ok=True)
                with open(os.path.join(root, fname), 'rb') as a, open(os.path.join(exp, rel), 'wb') as b:
                    b.write(a.read())
        screen.end()
        with open(os.path.join(exp, 'SCREEN'), 'wb') as f:
            f.write(screen.text.encode('latin-1'))
        with open(os.path.join(exp, 'rc'), 'w') as f:
            f.write('%d\n' % rc)

    screen = Screen()
    for r in banner(0):
        screen.rec(r)
    dlg = Dialog(case, keys, screen)
    try:
        dlg.run()
    except KeyboardEnd:
        screen.text += 'I/O FAILURE ON UNIT 5, FILE CON: READ FROM THE KEYBOARD: END OF INPUT\n'
        # The result file (new or old) is only replaced when written: a new
        # one is never made, an old one stays as it was.
        finish(screen, 1)
        if hasattr(dlg, 'out_old') and not dlg.out_old:
            with open(os.path.join(exp, 'ABSENT'), 'w') as f:
                f.write(dlg.out.rstrip(' ') + '\n')
        return
    if dlg.failed:
        for r in summary({dlg.failed: 1}):
            screen.rec(r)
        screen.rec(' Return code 5')
        finish(screen, 5)
        if dlg.deleted:
            with open(os.path.join(exp, 'ABSENT'), 'w') as f:
                f.write(''.join(n + '\n' for n in sorted(dlg.deleted)))
        return

    task = dlg.task.rstrip(' ')
    deck = Deck(os.path.join(case, 'in', dlg.deck.rstrip(' ')))
    lib = read_library(os.path.join(case, 'lib', dlg.lib.rstrip(' ') + '.txt'))
    log_on = dlg.ilog == 6
    rinf = dlg.rinf
    lcons = dlg.lcons

    rep = []   # report records (unit 6)
    outf = []  # result file records
    title = pad(deck.raw(), 72)
    rep += banner(1, title)
    mon, day, year, hour, mm = STAMP
    outf.append('FLUXAD/PC VERSION 95-1' + '   ' + mon + fI(day, 3) + ',' + fI(year, 5) + fI(hour, 6) + ':' + mm)
    nd, ng = [int(x) for x in deck.values(2)]
    deck.deckunit()
    assert ng == lib['ng']

    # Detector section.
    log = ['1', '', ' INPUT LOG:', '', fI(nd, 5) + fI(ng, 5)]
    deck.log = log
    names, covers, p1, q1, rr, ameas = [], [], [], [], [], []
    while True:
        line = deck.nextrec()
        toks = line.split()
        if toks[0] in ('STD', 'MIX', 'REL', 'ENLIM'):
            deck.pos -= 1
            break
        log.append(' ' + line)
        name, cover, p, q, r, a = pad(toks[0], 8), '  ', 0.0, 0.0, 0.0, None
        if toks[0][0].isdigit():
            # MAT.MT: the 32-bit X, MAT its integer part, MT the nearest
            # integer of its fraction times 1000 (both in 32 bits).
            x = f32(float(toks[0][:8]))
            frac = f32(math.fmod(x, 1.0))
            mt = int(math.floor(f32(frac * 1000.0) + 0.5))
            name = ('%4d.%3d' % (int(x), mt)).replace(' ', '0')
        k = 1
        while k < len(toks):
            t = toks[k]
            if t[0].isdigit() or t[0] in '.+':
                a = float(t)
            elif t[0] == '=':
                p = f32(float(t[1:]))
            elif t[0] == '%':
                r = f32(float(t[1:]))
            else:
                cover = pad(t, 2)
                q = f32(float(toks[k + 1]))
                k += 1
            k += 1
        if a is None:
            continue  # no activity: not counted (the model keeps no place for it)
        names.append(name); covers.append(cover); p1.append(p); q1.append(q); rr.append(r); ameas.append(a)
    assert len(ameas) == nd
    detid = ['%-8s %s%s%s %s%s%s%s' % (names[i], '=', fE(p1[i], 10, 3), fE(0.0, 10, 3), covers[i],
                                        fE(q1[i], 10, 3), fE(0.0, 10, 3), fF(rr[i], 7, 2, 2))
             for i in range(nd)]

    # Library lookup: the first block with the detector's key.
    xs, xcov = [], []
    for i in range(nd):
        b = next(b for b in lib['blocks'] if b['name'] == names[i] and b['detsiz'][1] == p1[i]
                 and b['covnam'] == covers[i] and b['covthc'][1] == q1[i])
        t = b['ithr'] - 1
        xs.append([0.0] * t + b['xs'])
        m = [[0.0] * ng for _ in range(ng)]
        if b['kind'] == 1:
            for r in range(ng - t):
                for c in range(ng - t):
                    m[t + r][t + c] = b['rows'][r][c]
        xcov.append(m)

    astd, acor = read_unc_block(deck, nd, log)
    line = deck.nextrec()
    log += ['', ' ' + line[:5]]
    e = deck.values(ng + 1)
    log += rows_of(e, 12, lambda v: fE(v, 10, 3))
    line = deck.nextrec()
    unit = line[:5]
    log += ['', ' ' + unit]
    phi = deck.values(ng)
    log += rows_of(phi, 12, lambda v: fE(v, 10, 3))
    if unit == 'DFIDE':
        phi = [phi[k] * (e[k + 1] - e[k]) for k in range(ng)]
    elif unit == 'DFIDU':
        phi = [phi[k] * math.log(e[k + 1] / e[k]) for k in range(ng)]
    fstd, fcor = read_unc_block(deck, ng, log)
    line = deck.nextrec()
    log += ['', ' ' + line[:3]]
    if line[:3] == 'WSP':
        deck.raw()
        deck.values(640)
        line = deck.nextrec()
        log += ['', ' ' + line[:3]]
    if log_on:
        rep += log

    def covariance(c, s):
        # C(J,I) x S(J) x (S(I) / 10000), the upper triangle mirrored.
        n = len(s)
        v = [[0.0] * n for _ in range(n)]
        for i in range(n):
            t = s[i] / 10000.0
            for j in range(i + 1):
                v[j][i] = c[j][i] * s[j] * t
                v[i][j] = v[j][i]
        return v

    a0m = covariance(acor, astd)
    fcov = covariance(fcor, fstd)
    fcov_in = [row[:] for row in fcov]

    rep += banner(2, title)
    ier = 0
    counts = {}

    def count(c):
        counts[c] = counts.get(c, 0) + 1

    partact = [[xs[i][k] * phi[k] for k in range(ng)] for i in range(nd)]
    acalc = [sum(row) for row in partact]
    lim = chi2lim(nd)

    def chi2_report(stage, chi, ndof, lim):
        texts = {1: ' CHI-SQUARE/N BEFORE SCALING:' + fF(chi, 40, 3),
                 2: ' CHI-SQUARE/N AFTER SCALING, BEFORE OPTIMAL NORMALIZATION:' + fF(chi, 11, 3),
                 3: ' CHI-SQUARE/N AFTER NORMALIZATION, BEFORE ADJUSTMENT:' + fF(chi, 16, 3),
                 4: ' CHI-SQUARE/N AFTER ADJUSTMENT:' + fF(chi, 38, 3)}
        out = ['', texts[stage], ' N (DEGREE OF FREEDOM):' + fI(ndof, 46)] + printlim(*lim)
        code = 0
        if stage > 1:
            if lim[0] > chi:
                out.append(' ??? 12 ??? WARNING. THE CHI-SQUARE IS TOO LOW!')
                code = 12
                count(12)
            if lim[1] < chi:
                out.append(' ??? 13 ??? WARNING. THE CHI-SQUARE IS TOO HIGH!')
                code = 13
                count(13)
        return out, code

    def chi_activities(d, v):
        return quad(inverse(v), d, d) / len(d)

    def joint(fc):
        n = nd + ng
        v = [[0.0] * n for _ in range(n)]
        for i in range(nd):
            for j in range(nd):
                v[i][j] = a0m[i][j]
        for k in range(ng):
            for l in range(ng):
                v[nd + k][nd + l] = fc[k][l]
        return v

    if lcons:
        d = [(acalc[i] - ameas[i]) / ameas[i] for i in range(nd)]
        out, c = chi2_report(1, chi_activities(d, a0m), nd, lim)
        rep += out

    # Scaling.
    x = math.log10(sum(ameas[i] / acalc[i] for i in range(nd)) / nd) + 0.5
    fscale = 10.0 ** math.floor(x)
    acalc = [fscale * a for a in acalc]
    a0m = [[a0m[i][j] * ameas[i] * ameas[j] for j in range(nd)] for i in range(nd)]
    partact = [[fscale * v for v in row] for row in partact]
    phi = [fscale * v for v in phi]
    rep += ['', ' THE INPUT SPECTRUM HAS BEEN SCALED BY MULTIPLICATION WITH' + fE(fscale, 11, 1),
            '', '  NO.    CALC/EXP    DETECTOR IDENTIFICATION', '']
    for i in range(nd):
        rep.append(fI(i + 1, 5) + fF(acalc[i] / ameas[i], 12, 3) + ' ' * 5 + detid[i])
    if lcons:
        d = [acalc[i] - ameas[i] for i in range(nd)]
        out, c = chi2_report(2, chi_activities(d, a0m), nd, lim)
        rep += out
        ier = max(ier, c)

    def contributions():
        afm = [[sum(partact[i][k] * fcov[k][l] * partact[j][l] for k in range(ng) for l in range(ng))
                for j in range(nd)] for i in range(nd)]
        asm = [[0.0] * nd for _ in range(nd)]
        anl = [[0.0] * nd for _ in range(nd)]
        for i in range(nd):
            asm[i][i] = sum(partact[i][m] * xcov[i][m][l] * partact[i][l] for m in range(ng) for l in range(ng))
            anl[i][i] = sum(partact[i][m] * partact[i][l] * fcov[m][l] * xcov[i][m][l]
                            for m in range(ng) for l in range(ng))
        return afm, asm, anl

    # Normalisation pass.
    mark_f0 = len(rep)
    afm, asm, anl = contributions()
    vcalc = [[afm[i][j] + asm[i][j] + anl[i][j] for j in range(nd)] for i in range(nd)]
    vsum = [[a0m[i][j] + vcalc[i][j] for j in range(nd)] for i in range(nd)]
    w = inverse(vsum)
    wc = matvec(w, acalc)
    cwc = sum(wc[i] * acalc[i] for i in range(nd))
    cwm = sum(wc[i] * ameas[i] for i in range(nd))
    f0 = cwm / cwc
    g = [a - 2.0 * f0 * b for a, b in zip(matvec(w, ameas), wc)]
    varf0 = (quad(a0m, wc, wc) + quad(vcalc, g, g)) / cwc / cwc
    f0rel = math.sqrt(varf0) / f0
    rep += ['', ' OPTIMAL NORMALIZATION FACTOR (F0) =' + fF(f0, 33, 3) + ' \xf1' + fF(f0rel, 6, 2, 2) + ' %']
    rep += printlim(1.0 - 2.0 * f0rel, 1.0 + 2.0 * f0rel)
    if rinf == 0.0:
        varf0 = 0.0
        rep += ['', '', ' WARNING. UPON THE USER\'S REQUEST THE UNCERTAINTY WILL BE NEGLECTED IN THE ADJUSTMENT PROCEDURE']
    acalc = [f0 * a for a in acalc]
    partact = [[f0 * v for v in row] for row in partact]
    # The normalised spectrum y = F0 x PHI is a product of independent
    # factors. First-order propagation gives its absolute covariance,
    # cov(y_k, y_l) = PHI_k PHI_l VARF0 + F0^2 cov(PHI_k, PHI_l), and the
    # relative covariance divides that by y_k y_l.
    absphi = [[fcov[k][l] * phi[k] * phi[l] for l in range(ng)] for k in range(ng)]
    y = [f0 * v for v in phi]
    fcov = [[(phi[k] * phi[l] * varf0 + f0 * f0 * absphi[k][l]) / (y[k] * y[l])
             for l in range(ng)] for k in range(ng)]
    phi = y

    lim = chi2lim(nd + ng)
    if lcons:
        d = [acalc[i] - ameas[i] for i in range(nd)] + [0.0] * ng
        out, c = chi2_report(3, chi_activities(d, joint(fcov)), nd + ng, lim)
        rep += out
        ier = max(ier, c)

    # Flux pass.
    mark_flux = len(rep)
    phitot = sum(phi)
    vartot = quad(fcov, phi, phi)
    fstdin = [math.sqrt(fcov[k][k]) for k in range(ng)]
    afm, asm, anl = contributions()
    vsum = [[a0m[i][j] + afm[i][j] + asm[i][j] + anl[i][j] for j in range(nd)] for i in range(nd)]
    w = inverse(vsum)
    resid = [ameas[i] - acalc[i] for i in range(nd)]
    wres = matvec(w, resid)
    scf = [[sum(partact[i][l] * fcov[l][k] for l in range(ng)) for k in range(ng)] for i in range(nd)]
    delta = [sum(scf[i][k] * wres[i] for i in range(nd)) for k in range(ng)]
    chidet = [resid[i] * wres[i] for i in range(nd)]
    chi2n = sum(chidet) / nd
    rk = [1.0 + dk for dk in delta]
    phiadj = [rk[k] * phi[k] for k in range(ng)]
    acadj = [sum(partact[i][k] * rk[k] for k in range(ng)) for i in range(nd)]
    fcovadj = [[fcov[k][l] - sum(w[i][j] * scf[i][k] * scf[j][l] for i in range(nd) for j in range(nd))
                for l in range(ng)] for k in range(ng)]
    phitotadj = sum(phiadj)
    vartotadj = quad(fcovadj, phiadj, phiadj)
    fstdadj = [math.sqrt(fcovadj[k][k]) for k in range(ng)]

    rep += ['', '', ' INPUT FLUX SCALED & NORMALIZED BY MULTIPLICATION WITH' + fE(fscale * f0, 15, 3), '',
            ' LINEARIZED ESTIMATE ON THE MINIMUM CHI-SQUARE/N:' + fF(chi2n, 20, 3),
            ' N (DEGREE OF FREEDOM):' + fI(nd, 46)]
    limd = chi2lim(nd)
    rep += printlim(*limd)
    if limd[1] < chi2n:
        ier = max(ier, 13)
        count(13)

    rep += ['', '', ' DOSIMETRY DATA', '', ' DETECTOR ACTIVITIES', '',
            ' ' * 7 + 'MEASURED    \xf1 %' + ' ' * 23 + 'C A L C U L A T E D' + ' ' * 20 + 'CHI' + ' ' * 6 + 'CODE',
            ' ' * 30 + 'BEFORE   DIFF %  CONF' + ' ' * 8 + 'AFTER   DIFF %  CONF']
    for i in range(nd):
        pp = 100.0 * math.sqrt(a0m[i][i]) / ameas[i]
        db = 100.0 * (acalc[i] - ameas[i]) / ameas[i]
        da = 100.0 * (acadj[i] - ameas[i]) / ameas[i]
        rep.append(fI(i + 1, 3) + fE(ameas[i], 12, 3) + fF(pp, 8, 2) + fE(acalc[i], 14, 3) + fF(db, 7, 2)
                   + fF(db / pp, 7, 2) + fE(acadj[i], 14, 3) + fF(da, 7, 2) + fF(da / pp, 7, 2)
                   + fF(chidet[i] / nd, 10, 3) + '   ' + detid[i][:8] + ' ' + detid[i][31:33])

    rep += ['', ' INPUT CORRELATION MATRIX', '']
    s = [math.sqrt(a0m[i][i]) for i in range(nd)]
    for i in range(nd):
        rep += row_21(i + 1, [int_corr(a0m[i][j], s[i], s[j], 1000.0) for j in range(i + 1)])

    def pct_table(v, zero_as_zero):
        sv = [math.sqrt(v[i][i]) for i in range(nd)]
        out = []
        for i in range(nd):
            vals = [0 if (zero_as_zero and v[i][j] == 0.0) else int_corr(v[i][j], sv[i], sv[j], 1000.0)
                    for j in range(i + 1)]
            out += row_pct(i + 1, sv[i] / acalc[i], vals)
        return out

    vrel = [[afm[i][j] + asm[i][j] for j in range(nd)] for i in range(nd)]
    head = ['', '         %          CORRELATION MATRIX', '']
    rep += ['', '', '', ' RELATIVE COV. MATRIX OF ACTIVITIES'] + head + pct_table(vrel, False)
    rep += ['', ' CONTRIBUTION DUE TO INPUT FLUX COV. MATRIX'] + head + pct_table(afm, False)
    rep += ['', ' CONTRIBUTION DUE TO INPUT X-SEC. COV. MATRIX'] + head + pct_table(asm, True)
    rep += ['', '', ' CONTRIBUTION DUE TO NONLINEAR TERMS', ' (SUM OF COV(FLUX)*COV(X-SECT) TERMS)'] + head \
        + pct_table(anl, True)

    ucalc = [f32(math.sqrt(afm[i][i] + asm[i][i]) / acalc[i]) for i in range(nd)]
    # Detector blocks of the result file.
    outf += [title + ' MEAS-D', fI(nd, 3), 'ACT'] + rows_of(ameas, 7, lambda v: fE(v, 11, 3))
    outf += ['STD'] + rows_of([math.sqrt(a0m[i][i]) / ameas[i] for i in range(nd)], 7, lambda v: fF(v, 11, 2, 2))
    outf += ['KOR'] + kor_rows(a0m) + ['END'] + [pad(d, 60) + ' ' * 20 for d in detid] + ['END']
    outf += [title + ' NORM-D', fI(nd, 3)] + rows_of(acalc, 7, lambda v: fE(v, 11, 3))
    outf += [pad(d, 60) + ' ' * 20 for d in detid] + ['END']
    outf += [title + ' OUTPUT', fI(nd, 3)] + rows_of(acadj, 7, lambda v: fE(v, 11, 3))
    outf += rows_of(ucalc, 7, lambda v: fF(v, 11, 2, 2))
    outf += [pad(d, 60) + ' ' * 20 for d in detid] + ['END']

    rep += ['', '', ' GROUP FLUXES', '',
            '   G' + ' ' * 6 + 'ENERGY' + ' ' * 11 + 'NEW' + ' ' * 11 + 'OLD' + ' ' * 3 + 'RATIO'
            + '  STD DEV % NEW     OLD*  RATIO      ADJUSTMENT (CONF)',
            '']
    for k in range(ng):
        q = phiadj[k] / phi[k]
        rep.append(fI(k + 1, 4) + fE(e[k], 12, 3) + fE(phiadj[k], 14, 3) + fE(phi[k], 14, 3) + fF(q, 8, 3)
                   + ' ' * 10 + fF(fstdadj[k], 5, 2, 2) + '   ' + fF(fstdin[k], 5, 2, 2)
                   + fF(fstdadj[k] / fstdin[k], 8, 3) + fF((q - 1.0) / fstdin[k], 19, 2))
    rep += [fE(e[ng], 16, 3), '',
            ' * UNCERTAINTY OF THE OPTIMAL NORMALIZATION ' + ('NEGLECTED' if rinf == 0.0 else 'INCLUDED')]
    rep += ['', ' INTEGRALS OF SPECTRA', '',
            ' OLD SPECTRUM ' + fE(phitot, 12, 3) + ' \xf1 ' + fF(math.sqrt(vartot) / phitot, 7, 2, 2) + ' %',
            ' NEW SPECTRUM ' + fE(phitotadj, 12, 3) + ' \xf1 ' + fF(math.sqrt(vartotadj) / phitotadj, 7, 2, 2) + ' %']
    rep += ['', '', ' OTHER FORMS OF THE OUTPUT SPECTRUM',
            '   G' + ' ' * 6 + 'ENERGY    REL.GR.     DPHI/DE    INTEGRAL ' + '   \xf1 %      REL.INT.   LETHARGY    DPHI/DU',
            '']
    for k in range(ng):
        integ = sum(phiadj[k:])
        vi = sum(fcovadj[l][m] * phiadj[l] * phiadj[m] for l in range(k, ng) for m in range(k, ng))
        rep.append(fI(k + 1, 4) + fE(e[k], 12, 3) + fF(phiadj[k] / phitotadj, 11, 5)
                   + fE(phiadj[k] / (e[k + 1] - e[k]), 12, 3) + fE(integ, 12, 3)
                   + fF(math.sqrt(vi) / integ, 10, 2, 2) + fF(integ / phitotadj, 11, 5) + fF(-math.log(e[k]), 11, 5)
                   + fE(phiadj[k] / math.log(e[k + 1] / e[k]), 11, 3))
    rep.append(fE(e[ng], 16, 3) + fF(0.0, 11, 5) + fE(0.0, 12, 3) + fE(0.0, 12, 3) + fF(0.0, 21, 5)
               + fF(-math.log(e[ng]), 11, 5) + fE(0.0, 11, 3))

    rep += ['', '', ' RELATIVE RESPONSE VS NEUTRON ENERGY', '', '    G    ENERGY     D E T E C T O R S', '']
    frac = []
    for i in range(nd):
        cum = partact[i][:]
        for k in range(ng - 2, -1, -1):
            cum[k] = cum[k + 1] + cum[k]
        frac.append([c / cum[0] for c in cum])
    for b0 in range(0, nd, 10):
        blk = range(b0, min(b0 + 10, nd))
        rep.append('')
        rep.append(' ' * 17 + ''.join('   ' + detid[i][:8] for i in blk))
        rep.append(' ' * 11 + ''.join(' ' * 9 + detid[i][31:33] for i in blk))
        rep.append('')
        for k in range(ng):
            rep.append(fI(k + 1, 5) + fE(e[k], 11, 3) + ''.join(fF(frac[i][k], 11, 5) for i in blk))
        rep.append(fE(e[ng], 16, 3) + ''.join(fF(0.0, 11, 5) for i in blk))
        rep.append('')

    rep += ['', '', '', ' NORMALIZED INPUT FLUX CORRELATION MATRIX', '']
    for k in range(ng):
        rep += row_21(k + 1, [int_corr(fcov[k][l], fstdin[k], fstdin[l], 1000.0) for l in range(k + 1)])
    rep += ['', '', '', ' OUTPUT FLUX CORRELATION MATRIX', '']
    for k in range(ng):
        rep += row_21(k + 1, [int_corr(fcovadj[k][l], fstdadj[k], fstdadj[l], 1000.0) for l in range(k + 1)])

    # Spectrum blocks.
    fs = fscale * f0
    for tag, vals, cov in (('INPUT', [v / fs for v in phi], fcov_in), ('NORM-D', phi, fcov),
                           ('OUTPUT', phiadj, fcovadj)):
        outf += [title + ' ' + tag, fI(ng, 3), 'SPE'] + rows_of(vals, 7, lambda v: fE(v, 11, 3))
        outf += ['STD'] + rows_of([math.sqrt(cov[k][k]) for k in range(ng)], 7, lambda v: fF(v, 11, 2, 2))
        outf += ['KOR'] + kor_rows(cov) + ['END'] + rows_of(e, 7, lambda v: fE(v, 11, 3)) + ['END']

    if lcons:
        d = [acadj[i] - ameas[i] for i in range(nd)] + [(phiadj[k] - phi[k]) / phi[k] for k in range(ng)]
        out, c = chi2_report(4, chi_activities(d, joint(fcov)), nd + ng, lim)
        rep += out
        ier = max(ier, c)
    rep += banner(3, title, ier)

    # The console, the printer and the files.
    solving = [' SOLVING THE CHI2-PROBLEM FOR "F0" NORMALIZATION FACTOR',
               ' SOLVING THE CHI2-PROBLEM FOR THE NEUTRON FLUX DENSITY SPECTRUM']
    report = rep[:mark_f0] + [None] + rep[mark_f0:mark_flux] + [None] + rep[mark_flux:]
    printer = Screen()
    k = 0
    for r in report:
        if r is None:
            screen.rec(solving[k])
            k += 1
        elif dlg.device == 'S':
            screen.rec(r)
        elif dlg.device == 'P':
            printer.rec(r)
    if ier == 0:
        screen.rec(' Stop - Program terminated.')
        rc = 0
    else:
        # The summary goes to the report unit while it is connected: the
        # printer, or the console (the disk report is closed by then).
        for r in summary(counts):
            (printer if dlg.device == 'P' else screen).rec(r)
        rc = ier // 10
        screen.rec(' Return code ' + str(rc))
    if dlg.device == 'D':
        write(dlg.lpt.rstrip(' '), rep)
    if dlg.device == 'P':
        printer.end()
        with open(os.path.join(exp, 'PRN.TXT'), 'wb') as f:
            f.write(printer.text.encode('latin-1'))
    write(dlg.out.rstrip(' '), outf)
    finish(screen, rc)


class Screen:
    """The console: column 1 of every record is carriage control."""

    def __init__(self):
        self.text = ''
        self.state = 'fresh'

    def rec(self, r):
        cc = r[:1] or ' '
        on_line = self.state != 'fresh'
        if cc == '0':
            self.text += ('\n' if on_line else '') + '\n'
        elif cc == '1':
            self.text += ('\n' if on_line else '') + '\f'
        elif cc == '+':
            self.text += '\r' if on_line else ''
        else:
            self.text += '\n' if on_line else ''
        self.text += r[1:]
        self.state = 'written'

    def read(self):
        if self.state == 'written':
            self.text += '\n'
        self.state = 'fresh'

    def end(self):
        if self.state != 'fresh':
            self.text += '\n'
        self.state = 'fresh'


if __name__ == '__main__':
    run(sys.argv[1])
