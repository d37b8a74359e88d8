# Independent values of the case all_kinds (64-bit, from the formulas of the
# geometry conversion, the self-shielding factor and the cover transmission),
# printed with 8 digits for its expected library xsl/JOB.XSL.txt.
from math import exp

def f(x):  # self-shielding factor of a foil
    return (1.0 - exp(-x)) / x

AU_RHO, AU_AW = 19.3, 196.967
AL_RHO, AL_AWR = 2.698, 26.7497   # AWR of the cover's MF=3 MT=1 head
SIG_AU_G, SIG_AL_TOT = 4.0, 2.0

sized1 = AU_RHO / AU_AW * 0.0025 * 0.6023          # =0.0025 (cm)
sizec1 = AL_RHO / AL_AWR * 0.1 * 0.6023            # AL 0.1 (cm)
sized2 = 1.0e20 * 1.0e-24                          # =1.0E20 (atom/cm2)
thkd2 = 1.0e20 / (AU_RHO / AU_AW * 6.023e23)
sizec2 = 1.0e21 * 1.0e-24                          # AL 1.0E21 (atom/cm2)
thkc2 = 1.0e21 / (AL_RHO / AL_AWR * 6.023e23)

print("geometry 1: %.8e %.8e  cover %.8e" % (sized1, 0.0025, sizec1))
print("geometry 2: %.8e %.8e  cover %.8e %.8e" % (sized2, thkd2, sizec2, thkc2))
shield1 = SIG_AU_G * f(SIG_AU_G * sized1)
print("request 1 (shielded, AL 0.1):  %.8e" % (shield1 * exp(-SIG_AL_TOT * sizec1)))
print("request 2 (shielded, AL 1E21): %.8e" % (SIG_AU_G * f(SIG_AU_G * sized2) * exp(-SIG_AL_TOT * sizec2)))
print("requests 3, 4 (shielded, no attenuation): %.8e" % shield1)
# Threshold reactions on fine groups 638..640 under a flat spectrum per MeV:
# user group 3 (1 to 19.8 MeV, 188 fine groups of 0.1 MeV) holds one of them.
print("group 3 share of a threshold reaction: 1/188 = %.8e" % (1.0 / 188.0))
# <0.5: response 1 below 0.5 MeV; user group 2 spans 1 eV to 1 MeV.
print("<0.5 in group 2: %.8e" % ((5.0e5 - 1.0) / (1.0e6 - 1.0)))
