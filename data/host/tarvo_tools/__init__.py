"""Kavenor's stand-in of the host package tarvo_tools.

Tarvodesk runs regimen modules with its own package of this name. Kavenor
ships this stand-in so that it can run a module before it is exported: the
preview of the printed protocol for a sample patient, and the self-check of
every export. It offers exactly the names a regimen module uses:

    tarvo_calc       BSA, r_dose_1, r_dose_10, r_dose_100, r_dose_01,
                     r_dose_001, vinc_dose, fil_dose, carboplatin_dose
    tarvo_utils      calc_age
    list_generator   dates_list_generator, prescription_list_generator,
                     drug_list_generator
    source_dict      source, input_source

APPROXIMATE: the doses come from textbook formulas (each is described where
it is defined); Tarvodesk may compute them differently. Dates are written
"dd.mm.yyyy"; the prescription and drug lists are a plain format of this
stand-in, not the host's.

The package is never installed on a Python path, because the host's own
package has the same name: kavenor_runner.py, beside this folder, loads it
by its absolute path.
"""

APPROXIMATE = True

# The label every view of these results carries.
NOTICE = 'Дози пораховано стандартними формулами; Tarvodesk може рахувати інакше'
