"""Runs regimen modules the way the host does, for the tests.

usage: module_runner.py HOST_DIR MANIFEST RESULTS

MANIFEST is a JSON list of cases {"name", "module", "function_map", "values"}:
"module" the path of a module file (UTF-8), "function_map" the path of the
JSON function map cut from it, "values" entries of var_dict to use instead of
the sample ones. For every case the module is compiled, then run twice:
imported as a module with the stand-in package HOST_DIR/tarvo_tools on the
path, and as the host runs it, each function of the map executed on its own
with the host's names bound. Both runs call regimen_title(), input_data(),
create(var_dict) with a sample patient and regimen_info(). RESULTS gets a
JSON list with one object per case: "compile_error", "imported" and "host"
(what the functions returned, or "error") and "same" (both runs alike).
"""

import copy
import importlib.util
import json
import math
import sys
import traceback
from datetime import datetime, timedelta

sys.dont_write_bytecode = True
sys.path.insert(0, sys.argv[1])

from tarvo_tools import tarvo_calc, tarvo_utils  # noqa: E402
from tarvo_tools.list_generator import (  # noqa: E402
    dates_list_generator, drug_list_generator, prescription_list_generator)
from tarvo_tools.source_dict import input_source, source  # noqa: E402

HOST_NAMES = {
    'datetime': datetime,
    'timedelta': timedelta,
    'tarvo_utils': tarvo_utils,
    'tarvo_calc': tarvo_calc,
    'prescription_list_generator': prescription_list_generator,
    'drug_list_generator': drug_list_generator,
    'dates_list_generator': dates_list_generator,
    'copy': copy,
    'source': source,
    'input_source': input_source,
}

FUNCTIONS = ('regimen_title', 'input_data', 'create', 'regimen_info')

# The sample patient; a drug without a usable default is entered as 10.
PATIENT = {
    'patient_name': 'Іваненко Іван',
    'patient_weight': 80,
    'patient_height': 180,
    'date': datetime(2025, 3, 3, 9, 30),
    'bsa_capping': False,
}
AUC_PATIENT = {'patient_dob': '15-06-1960', 'patient_creat': 90, 'patient_gender': 'чоловіча'}
SAMPLE_DOSE = 10


def entered_value(field):
    """The default of an input field when it is a number a dose can be made
    of, else the sample dose."""
    if len(field) > 2 and isinstance(field[2], (int, float)):
        try:
            if math.isfinite(float(field[2])):
                return field[2]
        except OverflowError:
            pass
    return SAMPLE_DOSE


def printed(protocol):
    """The protocol's items as the host prints them, one after the other."""
    parts = []
    for block in protocol:
        if isinstance(block, (list, tuple)):
            parts.extend(str(item) for item in block)
        else:
            parts.append(str(block))
    return ''.join(parts)


def run(functions, values):
    title, std_text = functions['regimen_title']()
    fields = functions['input_data']()
    var_dict = dict(PATIENT)
    for field in fields:
        key = field[0]
        if key in AUC_PATIENT:
            var_dict[key] = AUC_PATIENT[key]
        elif key not in var_dict:
            var_dict[key] = entered_value(field)
    var_dict.update(values)
    # Ages are counted to the start date, as the shipped runner has them.
    tarvo_utils.START_DATE = var_dict['date']
    protocol, patient_name, prescription, dates, comments, drugs = functions['create'](var_dict)
    info_text, info_items = functions['regimen_info']()
    return {
        'title': title,
        'std_text': std_text,
        'input_fields': [[str(part) for part in field] for field in fields],
        'protocol': printed(protocol[:-1]),
        'comments': comments,
        'last_item_is_comments': protocol[-1] == comments,
        'patient_name': patient_name,
        'dates': list(dates),
        'prescription': [list(line) for line in prescription],
        'drugs': list(drugs),
        'info_text': info_text,
        'info_items': [list(item) for item in info_items],
    }


def guarded(call):
    try:
        return call()
    except BaseException:  # noqa: B902 - a module may raise anything
        return {'error': traceback.format_exc(limit=-3)}


def imported(path, name, values):
    spec = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return run({fn: getattr(module, fn) for fn in FUNCTIONS}, values)


def as_host(function_map, values):
    functions = {}
    for name, text in function_map.items():
        namespace = dict(HOST_NAMES)
        exec(compile(text, '<' + name + '>', 'exec'), namespace)
        functions[name] = namespace[name]
    return run(functions, values)


def printable(value):
    """The value with every text made encodable (a lone surrogate written as
    its escape), for the results file."""
    if isinstance(value, str):
        return value.encode('utf-8', 'backslashreplace').decode('utf-8')
    if isinstance(value, (list, tuple)):
        return [printable(item) for item in value]
    if isinstance(value, dict):
        return {key: printable(item) for key, item in value.items()}
    return value


def main():
    with open(sys.argv[2], encoding='utf-8') as manifest:
        cases = json.load(manifest)
    results = []
    for number, case in enumerate(cases):
        with open(case['module'], encoding='utf-8') as module:
            text = module.read()
        with open(case['function_map'], encoding='utf-8') as function_map:
            functions = json.load(function_map)
        values = case.get('values', {})
        result = {'name': case['name'], 'compile_error': None}
        try:
            compile(text, case['module'], 'exec')
        except SyntaxError:
            result['compile_error'] = traceback.format_exc(limit=0)
        else:
            result['imported'] = guarded(
                lambda: imported(case['module'], 'regimen_%d' % number, values))
            result['host'] = guarded(lambda: as_host(functions, values))
            result['same'] = result['imported'] == result['host']
        results.append(printable(result))
    with open(sys.argv[3], 'w', encoding='utf-8') as out:
        json.dump(results, out, ensure_ascii=False)


if __name__ == '__main__':
    main()
