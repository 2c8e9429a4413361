"""Dose calculations of the stand-in host. Every result converts to float."""

import math


def BSA(height, weight, bsa_capping):
    """Body surface area in m² (Mosteller), two decimals; at most 2.0 when
    bsa_capping is true."""
    bsa = round(math.sqrt(float(height) * float(weight) / 3600.0), 2)
    if bsa_capping:
        bsa = min(bsa, 2.0)
    return bsa


def _rounded(dose, factor, step):
    """dose × factor, rounded to a multiple of step."""
    value = float(dose) * float(factor)
    return round(round(value / step) * step, 2)


def r_dose_1(dose, factor):
    return _rounded(dose, factor, 1)


def r_dose_10(dose, factor):
    return _rounded(dose, factor, 10)


def r_dose_100(dose, factor):
    return _rounded(dose, factor, 100)


def r_dose_01(dose, factor):
    return _rounded(dose, factor, 0.1)


def r_dose_001(dose, factor):
    return _rounded(dose, factor, 0.01)


def fil_dose(weight):
    """5 µg per kg, whole micrograms."""
    return round(5 * float(weight))


def vinc_dose(dose, bsa):
    """dose per m² × BSA, two decimals, never above 2 mg."""
    return min(round(float(dose) * float(bsa), 2), 2.0)


def carboplatin_dose(age, weight, creatinine, auc, gender):
    """Calvert: AUC × (GFR + 25), GFR by Cockcroft–Gault from creatinine in
    µmol/l (factor 1.23 for "чоловіча", else 1.04), at most 125 ml/min; whole
    milligrams."""
    factor = 1.23 if gender == 'чоловіча' else 1.04
    gfr = min((140 - float(age)) * float(weight) * factor / float(creatinine), 125.0)
    return round(float(auc) * (gfr + 25))
