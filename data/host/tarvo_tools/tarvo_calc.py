"""Dose calculations of the stand-in host (APPROXIMATE: textbook formulas;
Tarvodesk may compute differently).

Numbers are worked out in decimal from the values as Python writes them and
rounded half up, so that a dose checked by hand comes out the same:
1.82 m² × 85 mg/m² is 154.7 mg, which r_dose_1 makes 155.0. Every result is
a float.
"""

import math
from decimal import ROUND_HALF_UP, Decimal


def _decimal(value):
    return Decimal(repr(float(value)))


def _round_to(value, step):
    """value (a Decimal) rounded half up to a multiple of step (a text)."""
    step = Decimal(step)
    return (value / step).quantize(Decimal(1), rounding=ROUND_HALF_UP) * step


def _two_decimals(value):
    return float(value.quantize(Decimal('0.01'), rounding=ROUND_HALF_UP))


def BSA(height, weight, bsa_capping):
    """Body surface area in m² by Mosteller, √(height [cm] × weight [kg] /
    3600), two decimals; at most 2.0 when bsa_capping is true."""
    bsa = _decimal(math.sqrt(float(height) * float(weight) / 3600.0))
    bsa = _two_decimals(bsa)
    if bsa_capping:
        bsa = min(bsa, 2.0)
    return bsa


def _rounded(dose, factor, step):
    """dose per unit × factor (BSA or weight), rounded to a multiple of step,
    two decimals."""
    return _two_decimals(_round_to(_decimal(dose) * _decimal(factor), step))


def r_dose_1(dose, factor):
    """dose × factor, a multiple of 1."""
    return _rounded(dose, factor, '1')


def r_dose_10(dose, factor):
    """dose × factor, a multiple of 10."""
    return _rounded(dose, factor, '10')


def r_dose_100(dose, factor):
    """dose × factor, a multiple of 100."""
    return _rounded(dose, factor, '100')


def r_dose_01(dose, factor):
    """dose × factor, a multiple of 0.1."""
    return _rounded(dose, factor, '0.1')


def r_dose_001(dose, factor):
    """dose × factor, a multiple of 0.01."""
    return _rounded(dose, factor, '0.01')


def vinc_dose(dose, bsa):
    """Vincristine: dose per m² × BSA, two decimals, never above 2 mg."""
    return min(_two_decimals(_decimal(dose) * _decimal(bsa)), 2.0)


def fil_dose(weight):
    """Filgrastim: 5 µg per kg of weight, whole micrograms."""
    return float(_round_to(5 * _decimal(weight), '1'))


def creatinine_clearance(age, weight, creatinine, gender):
    """GFR in ml/min by Cockcroft–Gault from creatinine in µmol/l:
    (140 − age) × weight × 1.23 for "чоловіча" (1.04 otherwise) ÷
    creatinine; at most 125 ml/min."""
    factor = 1.23 if gender == 'чоловіча' else 1.04
    return min((140 - float(age)) * float(weight) * factor / float(creatinine), 125.0)


def carboplatin_dose(age, weight, creatinine, auc, gender):
    """Carboplatin by Calvert: AUC × (GFR + 25), with the GFR of
    creatinine_clearance; whole milligrams."""
    gfr = creatinine_clearance(age, weight, creatinine, gender)
    return float(_round_to(_decimal(auc) * (_decimal(gfr) + 25), '1'))
