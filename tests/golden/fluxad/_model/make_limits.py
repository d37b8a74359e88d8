#!/usr/bin/env python3
"""Writes the input of the golden case at the program's limits: 25 reactions
and 60 groups (in/JOB.DAT and lib/JOB.XSL.txt of the case folder given).

The cross sections are smooth made-up shapes (capture-like 1/v reactions and
threshold reactions), written with four digits; the measured activities are
the calculated ones of the deck's spectrum times 1.0E-24 and a factor within
a few per cent, so that the job is consistent and the adjustment has work."""

import math
import os
import sys

NG, ND = 60, 25


def g4(x):
    return '%.4G' % x


def main(case):
    e = [1.0e-10 * (2.0e11 ** (k / NG)) for k in range(NG + 1)]
    e = [float(g4(x)) for x in e]
    mid = [math.sqrt(e[k] * e[k + 1]) for k in range(NG)]
    names = ['AU197G', 'CO59G', 'SC45G', 'NA23G', 'MN55G', 'CU63G', 'W186G', 'LA139G', 'U238G',
             'TH232G', 'IN115N', 'RH103N', 'HG199N', 'U238F', 'NP237F', 'TH232F', 'NI58P',
             'TI47P', 'FE54P', 'S32P', 'TI46P', 'AL27A', 'FE56P', 'MG24P', 'NB93N']
    xs = []
    ithr = []
    for i, n in enumerate(names):
        if n.endswith('G'):
            # 1/v at low energy with a resonance bump per reaction.
            r = 1.0e-5 * 3.0 ** i
            v = [10.0 * (i + 1) * math.sqrt(2.53e-8 / m) + 50.0 * math.exp(-abs(math.log(m / r))) + 0.01
                 for m in mid]
            t = 1
        else:
            thr = {'N': 0.3, 'F': 0.6, 'P': 2.0, 'A': 5.0}[n[-1]] * (1.0 + 0.1 * (i % 4))
            t = next(k for k in range(NG) if mid[k] > thr) + 1
            v = [0.0] * (t - 1) + [0.5 * (1.0 - math.exp(-(mid[k] - thr))) + 0.001 for k in range(t - 1, NG)]
        ithr.append(t)
        xs.append([float(g4(x)) for x in v])
    phi_u = [float(g4(1.0e9 * (1.0 + 0.5 * math.sin(k / 7.0)) * (1.0 if mid[k] < 0.1 else 3.0 * math.exp(-mid[k] / 1.5))))
             for k in range(NG)]

    # The library: kind 1 blocks with exponential correlations, a few kind 0,
    # a kind-2 block after its row reaction, and a block of the same name with
    # another cover, which the key must pass over.
    lib = ['# 25 reactions on 60 groups, for the job at the program\'s limits.', 'NG 60',
           'TITLE LIBRARY AT THE LIMITS OF FLUXAD: 25 REACTIONS, 60 GROUPS', 'ELIB']
    lib += ['  ' + ' '.join(g4(x) for x in e[k:k + 8]) for k in range(0, NG + 1, 8)]
    lib += ['BLOCK AU197G KIND 0 ITHR 1 DETSIZ 0 0.0025 COVNAM CD COVTHC 0 0.1',
            'XS ' + ' '.join('1' for _ in range(NG))]
    for i, n in enumerate(names):
        kind = 0 if i % 6 == 5 else 1
        lib.append('BLOCK %s KIND %d ITHR %d DETSIZ 0 %s' % (n, kind, ithr[i], '0.0025' if i == 0 else '0'))
        vals = xs[i][ithr[i] - 1:]
        lib += ['XS'] + ['  ' + ' '.join(g4(x) for x in vals[k:k + 10]) for k in range(0, len(vals), 10)]
        if kind == 1:
            lib.append('CORREXP %s %s' % (g4(3.0 + 0.5 * (i % 7)), g4(0.6 + 0.01 * i)))
        if i == 1:
            lib.append('BLOCK CO59G KIND 2 ITHR 1 REF AU197G')
            lib.append('CORREXP 1 0.5')
    with open(os.path.join(case, 'lib', 'JOB.XSL.txt'), 'w') as f:
        f.write('\n'.join(lib) + '\n')

    calc = [sum(xs[i][k] * phi_u[k] * math.log(e[k + 1] / e[k]) for k in range(NG)) for i in range(ND)]
    meas = [float(g4(calc[i] * 1.0e-24 * (1.0 + 0.04 * math.sin(1.7 * i)))) for i in range(ND)]
    deck = ['JOB AT THE LIMITS: 25 REACTIONS, 60 GROUPS, FLUX PER UNIT LETHARGY', '25 60',
            '* reaction, activity and detector thickness in cm']
    for i, n in enumerate(names):
        deck.append('%-8s %s =%s' % (n, g4(meas[i]), '0.0025' if i == 0 else '0'))
    # Relative covariances of the activities in percent squared (REL, LOWER).
    astd = [3.0 + 0.25 * (i % 9) for i in range(ND)]
    deck += ['REL', 'LOWER']
    for i in range(ND):
        col = []
        for r in range(i, ND):
            c = 1.0 if r == i else (0.3 if r - i == 1 else 0.0)
            col.append(g4(c * astd[r] * astd[i]))
        deck.append(' '.join(col))
    deck.append('ENLIM')
    deck += [' '.join(g4(x) for x in e[k:k + 8]) for k in range(0, NG + 1, 8)]
    deck.append('DFIDU')
    deck += [' '.join(g4(x) for x in phi_u[k:k + 8]) for k in range(0, NG, 8)]
    fstd = [12.0 + 10.0 * (k % 5) / 4.0 for k in range(NG)]
    deck += ['STD'] + [' '.join(g4(x) for x in fstd[k:k + 10]) for k in range(0, NG, 10)]
    deck.append('UPPER')
    for i in range(NG):
        deck.append(' '.join('%.3f' % (0.7 ** (i - r) * 100.0) for r in range(i + 1)))
    deck.append('END')
    with open(os.path.join(case, 'in', 'JOB.DAT'), 'w') as f:
        f.write('\n'.join(deck) + '\n')


if __name__ == '__main__':
    main(sys.argv[1])
