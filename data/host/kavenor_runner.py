"""Runs a regimen module the way Tarvodesk does, with Kavenor's stand-in of
the host package (the folder tarvo_tools beside this file), for the preview
and the self-check.

usage: python3 -I -B kavenor_runner.py [REQUEST.json]

The request (a file, or standard input when none is named) is one JSON
object:

  "functions"       the module cut into its function map: name -> text
  "function_lines"  name -> the module line where that function's text
                    begins (optional)
  "line_boxes"      the names of the boxes of the draft a line can come from
  "line_map"        optional: two numbers per module line, the box (0 for
                    none, else its place in line_boxes counted from 1) and
                    the line of the box it was typed on (0: the box as a
                    whole)
  "patients"        the patients to run it for, each an object with
                    "label", "patient_name", "patient_weight",
                    "patient_height", "patient_dob" ("dd-mm-yyyy"),
                    "patient_creat", "patient_gender", "date"
                    ("yyyy-mm-dd"), "bsa_capping" and "doses" (drug key ->
                    number)
  "check"           true: check that every function returns the shape the
                    host relies on, and print no results
  "variables"       true: each result also gives "variables", the numbers
                    create() computed for BSA and every «key»_dose,
                    «key»_total and «key»_solvent_vol (for the review
                    sheet)

Each function text is executed on its own with the host's names bound, as
the host runs a protocol file; then regimen_title(), input_data(),
create(var_dict) and regimen_info() are called in this order. var_dict
holds one entry per input field: the patient's value for the patient
fields, the dose from "doses" for a drug, else the field's default, else 1;
and "bsa_capping".

The module runs in a child process that never holds the answer's channel:
its standard output goes to standard error, and it tells this process over
a pipe of its own what each function returned. This process checks the
shapes itself and alone writes the answer, so a module that prints an
answer, or ends its process before the answer is written, cannot pass for
one that ran. This process cannot be read through /proc by the child (it
is not dumpable), and it ends every process the module left before it
answers.

Standard output gets one JSON object, UTF-8: {"results": [...]}, one
preview per patient ("title", "std_dosing", "inputs", "protocol",
"prescriptions", "drugs", "dates", "comments", "info", "notice"; dates as
"yyyy-mm-dd"), or {"ok": true} after a check, or {"error": {"function",
"type", "message", "module_line", "box", "line", "patient"}} when the
module fails. The type is the Python error's, or "ShapeError" for a value
of the wrong shape, "Timeout" for a module stopped by the limit on its
processor time, "ProcessExit" for a module that ended its process before
it was done, "RunnerError" for a module that broke the exchange with this
process. Before each call a line "kavenor-runner: PATIENT: FUNCTION" goes
to standard error, so that a caller that stops a run can tell where it
hung. Exit status 0 with an answer, 2 for a request that cannot be read.

The doses are APPROXIMATE (see tarvo_tools).
"""

import copy
import importlib.util
import json
import math
import os
import select
import signal
import sys
import traceback
from datetime import date, datetime, timedelta

sys.dont_write_bytecode = True

HOST_DIR = os.path.dirname(os.path.abspath(__file__))
FUNCTIONS = ('regimen_title', 'input_data', 'create', 'regimen_info')
PATIENT_FIELDS = ('patient_name', 'patient_weight', 'patient_height', 'patient_dob',
                  'patient_creat', 'patient_gender')


def load_stand_in():
    """The package tarvo_tools beside this file, by its absolute path and
    never from sys.path: the host's own package has the same name."""
    package_dir = os.path.join(HOST_DIR, 'tarvo_tools')
    location = importlib.util.spec_from_file_location(
        'tarvo_tools', os.path.join(package_dir, '__init__.py'),
        submodule_search_locations=[package_dir])
    package = importlib.util.module_from_spec(location)
    sys.modules['tarvo_tools'] = package
    location.loader.exec_module(package)
    return package


tarvo_tools = load_stand_in()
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


# What a module's code may raise and the runner reports: every error, and an
# attempt to end the program.
MODULE_ERRORS = (Exception, SystemExit, GeneratorExit)


class ModuleFailure(Exception):
    def __init__(self, function, kind, message, function_line=None):
        super().__init__(message)
        self.function = function
        self.kind = kind
        self.message = message
        self.function_line = function_line


class Request:
    def __init__(self, data):
        self.functions = data['functions']
        self.function_lines = data.get('function_lines') or {}
        self.line_boxes = data.get('line_boxes') or []
        self.line_map = data.get('line_map') or []
        self.patients = data.get('patients') or []
        self.check = bool(data.get('check', False))
        self.variables = bool(data.get('variables', False))

    def failure(self, error, patient):
        """The error object of a failure."""
        module_line = None
        start = self.function_lines.get(error.function)
        if error.function_line is not None and isinstance(start, int):
            module_line = start + error.function_line - 1
        box = line = None
        if module_line is not None and 0 < module_line <= len(self.line_map) // 2:
            number = self.line_map[2 * module_line - 2]
            if 0 < number <= len(self.line_boxes):
                box = self.line_boxes[number - 1]
                line = self.line_map[2 * module_line - 1] or None
        return {'function': error.function, 'type': error.kind,
                'message': printable(error.message),
                'module_line': module_line, 'box': box, 'line': line, 'patient': patient}


def progress(patient, function):
    sys.stderr.write('kavenor-runner: %s: %s\n' % (patient, function))
    sys.stderr.flush()


def innermost_line(tb, name):
    """The line, within the function text, of the innermost frame that runs
    the module's own code (a call into the stand-in counts as its caller's
    line)."""
    line = None
    for frame in traceback.extract_tb(tb):
        if frame.filename == '<%s>' % name:
            line = frame.lineno
    return line


def compiled(functions, name):
    """The function's text compiled on its own, as the host compiles it. A
    long protocol takes most of a run to compile, so each text is compiled
    once for all the patients."""
    if name not in functions:
        raise ModuleFailure(name, 'NameError', 'у модулі немає функції %s()' % name)
    try:
        return compile(functions[name], '<%s>' % name, 'exec')
    except SyntaxError as error:
        raise ModuleFailure(name, type(error).__name__, error.msg, error.lineno) from None
    except (ValueError, OverflowError, MemoryError, RecursionError) as error:
        raise ModuleFailure(name, type(error).__name__, str(error)) from None


def define(name, code):
    """Executes the compiled text in a namespace of its own with the host's
    names bound, and gives the function it defines."""
    namespace = dict(HOST_NAMES)
    try:
        exec(code, namespace)
    except MODULE_ERRORS as error:
        raise ModuleFailure(name, type(error).__name__, str(error),
                            innermost_line(error.__traceback__, name)) from None
    function = namespace.get(name)
    if not callable(function):
        raise ModuleFailure(name, 'NameError', 'текст не визначає функцію %s()' % name, 1)
    return function


def call(name, function, *args):
    try:
        return function(*args)
    except MODULE_ERRORS as error:
        raise ModuleFailure(name, type(error).__name__, str(error),
                            innermost_line(error.__traceback__, name)) from None


VARIABLE_ENDINGS = ('_dose', '_total', '_solvent_vol')


def is_computed_name(name):
    return name == 'BSA' or name.endswith(VARIABLE_ENDINGS)


def call_watching(name, function, *args):
    """Calls the function as call() does, and gives also the numbers its
    own frame held when it returned: the doses the module computed, which
    create() keeps as locals. Only that frame is traced, and not line by
    line, so the run takes hardly longer."""
    watched = {}
    code = getattr(function, '__code__', None)

    def on_return(frame, event, _arg):
        if event == 'return':
            for key, value in frame.f_locals.items():
                if (isinstance(key, str) and is_computed_name(key)
                        and isinstance(value, (int, float)) and not isinstance(value, bool)):
                    watched[key] = value
        return on_return

    def on_call(frame, _event, _arg):
        if frame.f_code is not code:
            return None
        frame.f_trace_lines = False
        return on_return

    previous = sys.gettrace()
    sys.settrace(on_call)
    try:
        result = call(name, function, *args)
    finally:
        sys.settrace(previous)
    return result, watched


def is_text(value):
    return isinstance(value, str)


def is_sequence(value):
    return isinstance(value, (list, tuple))


def shape_error(name, message):
    # Pointed at the function's first line: where its return is cannot be told.
    return ModuleFailure(name, 'ShapeError', message, 1)


def check_title(value):
    if not (is_sequence(value) and len(value) == 2 and all(map(is_text, value))):
        raise shape_error('regimen_title', 'regimen_title() має повернути (назва, текст '
                          'стандартного дозування)')


def check_inputs(value):
    if not is_sequence(value) or not all(
            is_sequence(field) and len(field) >= 2 and is_text(field[0]) for field in value):
        raise shape_error('input_data', 'input_data() має повернути кортеж полів (ключ, '
                          'підказка[, типове значення])')


def check_created(value):
    if not (is_sequence(value) and len(value) == 6):
        raise shape_error('create', 'create() має повернути 6 значень: protocol_for_diary, '
                          'patient_name, prescription_list, dates, comments_source, drug_list')
    protocol, _, prescriptions, dates, comments, drugs = value
    if not (isinstance(protocol, list) and protocol and is_text(protocol[-1])
            and all(is_sequence(block) and all(map(is_text, block)) for block in protocol[:-1])):
        raise shape_error('create', 'protocol_for_diary має бути списком блоків із текстів, '
                          'а останнім елементом - текст коментарів')
    if not is_text(comments):
        raise shape_error('create', 'comments_source має бути текстом')
    for member, name in ((prescriptions, 'prescription_list'), (dates, 'dates'),
                         (drugs, 'drug_list')):
        if not is_sequence(member):
            raise shape_error('create', '%s має бути списком' % name)


def check_info(value):
    if not (is_sequence(value) and len(value) == 2 and is_text(value[0])
            and is_sequence(value[1])
            and all(is_sequence(item) and len(item) == 2 and all(map(is_text, item))
                    for item in value[1])):
        raise shape_error('regimen_info', 'regimen_info() має повернути (текст, список пар '
                          '(назва, адреса))')


def number_default(field):
    """The default of an input field when it is a number a dose can be made
    of."""
    if len(field) > 2 and isinstance(field[2], (int, float)) and not isinstance(field[2], bool):
        try:
            if math.isfinite(float(field[2])):
                return field[2]
        except OverflowError:
            pass
    return None


def start_datetime(patient):
    day = datetime.strptime(patient['date'], '%Y-%m-%d')
    return datetime(day.year, day.month, day.day)


def var_dict_for(fields, patient, start):
    """var_dict as the host fills it from the input fields."""
    values = {}
    doses = patient.get('doses') or {}
    for field in fields:
        key = field[0]
        if key == 'date':
            values[key] = start
        elif key in PATIENT_FIELDS:
            values[key] = patient[key]
        elif key in doses:
            values[key] = doses[key]
        else:
            default = number_default(field)
            values[key] = 1 if default is None else default
    values['bsa_capping'] = bool(patient.get('bsa_capping', False))
    return values


def printable(text):
    """The text with a lone surrogate written as its escape, so that it can
    be written as UTF-8."""
    return text.encode('utf-8', 'backslashreplace').decode('utf-8')


def plain(value):
    """The value as JSON can hold it: dates and datetimes as "yyyy-mm-dd",
    tuples as lists, numbers that JSON cannot write and everything else as
    text."""
    if isinstance(value, datetime):
        return value.date().isoformat()
    if isinstance(value, date):
        return value.isoformat()
    if isinstance(value, str):
        return printable(value)
    if isinstance(value, bool) or value is None:
        return value
    if isinstance(value, int):
        return value
    if isinstance(value, float):
        return value if math.isfinite(value) else repr(value)
    if isinstance(value, (list, tuple)):
        return [plain(item) for item in value]
    if isinstance(value, dict):
        return {printable(str(key)): plain(item) for key, item in value.items()}
    return printable(str(value))


def next_day_of(text, after):
    """The first day after the date `after` written "dd.mm" as text."""
    try:
        day, month = (int(part) for part in text.split('.'))
    except ValueError:
        return None
    for year in range(after.year, after.year + 9):
        try:
            candidate = date(year, month, day)
        except ValueError:
            continue
        if candidate > after:
            return candidate
    return None


def iso_dates(dates, start):
    """The dates returned by create() as "yyyy-mm-dd". The host's dates are
    texts "dd.mm" of consecutive days from the start, and the module puts
    the day before the start in front for a day 0: each such text is read
    as the first matching day after the one before it."""
    result = []
    previous = start.date() - timedelta(days=2)
    for item in dates:
        day = None
        if isinstance(item, datetime):
            day = item.date()
        elif isinstance(item, date):
            day = item
        elif isinstance(item, str):
            try:
                day = datetime.strptime(item, '%d.%m.%Y').date()
            except ValueError:
                day = next_day_of(item, previous)
        if day is None:
            result.append(plain(item))
        else:
            result.append(day.isoformat())
            previous = day
    return result


CHECKS = {
    'regimen_title': check_title,
    'input_data': check_inputs,
    'create': check_created,
    'regimen_info': check_info,
}


# The module's side: a child process that runs the functions and tells
# what they returned, one JSON array a line on a pipe.

def typed(value):
    """The value as JSON that keeps what the checks look at: texts, numbers,
    lists, and tuples, dates and dictionaries tagged; anything else as its
    text."""
    if isinstance(value, str) or isinstance(value, bool) or value is None:
        return value
    if isinstance(value, int):
        return int(value)
    if isinstance(value, float):
        return float(value)
    if isinstance(value, datetime):
        return {'datetime': value.isoformat()}
    if isinstance(value, date):
        return {'date': value.isoformat()}
    if isinstance(value, list):
        return [typed(item) for item in value]
    if isinstance(value, tuple):
        return {'tuple': [typed(item) for item in value]}
    if isinstance(value, dict):
        return {'dict': [[str(key), typed(item)] for key, item in value.items()]}
    return {'text': str(value)}


class Channel:
    def __init__(self, fd):
        self.fd = fd

    def send(self, *message):
        data = memoryview((json.dumps(message, separators=(',', ':')) + '\n').encode('ascii'))
        while data:
            data = data[os.write(self.fd, data):]


def send_value(channel, name, value, variables=None):
    """Tells what the function returned; a value that cannot be told (a
    list holding itself, say) is the function's failure."""
    try:
        channel.send('value', typed(value), variables)
    except MODULE_ERRORS as error:
        raise ModuleFailure(name, type(error).__name__, str(error)) from None


def run_in_child(request, codes, index, patient, channel):
    functions = {name: define(name, codes[name]) for name in FUNCTIONS}
    start = start_datetime(patient)
    tarvo_utils.START_DATE = start.date()

    def step(name, *args):
        channel.send('step', index, name)
        if name == 'create' and request.variables:
            value, watched = call_watching(name, functions[name], *args)
            variables = sorted([key, number] for key, number in watched.items())
        else:
            value, variables = call(name, functions[name], *args), None
        send_value(channel, name, value, variables)
        # The runner checks the value on its side; this side only stops
        # before it would go on with a value it cannot use.
        try:
            CHECKS[name](value)
        except ModuleFailure:
            return None
        return value

    if step('regimen_title') is None:
        return False
    fields = step('input_data')
    if fields is None:
        return False
    if step('create', var_dict_for(fields, patient, start)) is None:
        return False
    return step('regimen_info') is not None


def child(request, channel):
    try:
        codes = {name: compiled(request.functions, name) for name in FUNCTIONS}
    except ModuleFailure as error:
        channel.send('error', error.function, error.kind, printable(error.message),
                     error.function_line, None)
        return
    channel.send('compiled')
    for index, patient in enumerate(request.patients):
        try:
            if not run_in_child(request, codes, index, patient, channel):
                return
        except ModuleFailure as error:
            channel.send('error', error.function, error.kind, printable(error.message),
                         error.function_line, index)
            return


# The runner's side: it reads what the child tells, checks every value
# itself and builds the answer from what it checked.

class Returned:
    """A value the module returned that is none of text, number, list,
    tuple, dictionary or date: only its text came over."""

    def __init__(self, text):
        self.text = text

    def __str__(self):
        return self.text


def untyped(tagged):
    """json.loads's object_hook: a tagged value back as a Python value."""
    if len(tagged) == 1:
        (kind, value), = tagged.items()
        if kind == 'tuple' and isinstance(value, list):
            return tuple(value)
        if kind == 'datetime' and isinstance(value, str):
            return datetime.fromisoformat(value)
        if kind == 'date' and isinstance(value, str):
            return date.fromisoformat(value)
        if kind == 'text' and isinstance(value, str):
            return Returned(value)
        if kind == 'dict' and isinstance(value, list) and all(
                isinstance(item, list) and len(item) == 2 and is_text(item[0]) for item in value):
            return dict(value)
    raise ValueError('unknown value')


class Broken(Exception):
    """The child broke the exchange: a message the runner cannot read."""


def result_of(request, patient, values, variables):
    title, fields, created, info = (values[name] for name in FUNCTIONS)
    start = start_datetime(patient)
    var_dict = var_dict_for(fields, patient, start)
    protocol, _, prescriptions, dates, comments, drugs = created
    result = {
        'title': plain(title[0]),
        'std_dosing': plain(title[1]),
        'inputs': [[plain(field[0]), plain(var_dict[field[0]])] for field in fields],
        'protocol': plain(protocol),
        'prescriptions': plain(prescriptions),
        'drugs': plain(drugs),
        'dates': iso_dates(dates, start),
        'comments': plain(comments),
        'info': {'text': plain(info[0]), 'links': plain(info[1])},
        'notice': tarvo_tools.NOTICE,
    }
    if variables is not None:
        result['variables'] = variables
    return result


def computed_variables(told):
    """The numbers create() computed, as the child told them: a name the
    review sheet looks for, and a number."""
    if not isinstance(told, list):
        raise Broken()
    variables = {}
    for item in told:
        if not (isinstance(item, list) and len(item) == 2 and is_text(item[0])):
            raise Broken()
        key, value = item
        if is_computed_name(key) and isinstance(value, (int, float)) \
                and not isinstance(value, bool):
            variables[key] = plain(value)
    return dict(sorted(variables.items()))


class Collector:
    """What the child has told so far, checked, and the answer once there is
    one."""

    def __init__(self, request):
        self.request = request
        self.compiled = False
        self.patient = 0
        self.values = {}
        self.variables = None
        self.results = []
        self.step = ('', '')
        self.answer = None

    def label(self, index):
        if isinstance(index, int) and not isinstance(index, bool) \
                and 0 <= index < len(self.request.patients):
            return str(self.request.patients[index].get('label', ''))
        return ''

    def fail(self, error, patient):
        self.answer = {'error': self.request.failure(error, patient)}

    def take(self, message):
        if not (isinstance(message, list) and message and is_text(message[0])):
            raise Broken()
        kind, rest = message[0], message[1:]
        if kind == 'compiled' and not self.compiled:
            self.compiled = True
            self.finish_if_done()
        elif kind == 'step' and len(rest) == 2 and rest[1] in FUNCTIONS:
            self.step = (self.label(rest[0]), rest[1])
            progress(*self.step)
        elif kind == 'value' and len(rest) == 2 and self.compiled:
            self.take_value(*rest)
        elif kind == 'error' and len(rest) == 5:
            function, error_type, text, line, index = rest
            if not (function in FUNCTIONS and is_text(error_type) and is_text(text)
                    and (line is None or isinstance(line, int))):
                raise Broken()
            self.fail(ModuleFailure(function, error_type, text, line), self.label(index))
        else:
            raise Broken()

    def take_value(self, value, variables):
        name = FUNCTIONS[len(self.values)]
        label = self.label(self.patient)
        try:
            CHECKS[name](value)
        except ModuleFailure as error:
            self.fail(error, label)
            return
        self.values[name] = value
        if name == 'create' and self.request.variables:
            self.variables = computed_variables(variables or [])
        if len(self.values) < len(FUNCTIONS):
            return
        if not self.request.check:
            patient = self.request.patients[self.patient]
            self.results.append(result_of(self.request, patient, self.values, self.variables))
        self.patient += 1
        self.values = {}
        self.variables = None
        self.finish_if_done()

    def finish_if_done(self):
        if self.compiled and self.patient == len(self.request.patients):
            self.answer = {'ok': True} if self.request.check else {'results': self.results}

    def ended(self, status, usage):
        """The answer for a child that ended before it was done."""
        label, function = self.step
        cpu = usage.ru_utime + usage.ru_stime if usage is not None else 0.0
        limit = cpu_limit()
        if os.WIFSIGNALED(status):
            signal_number = os.WTERMSIG(status)
            # The kernel counts processor time by its clock ticks, the wait
            # status by what ran: on a busy machine the two part by much
            # more than rounding.
            if limit is not None and cpu >= limit / 2 and signal_number in CPU_SIGNALS:
                kind = 'Timeout'
                text = 'модуль рахував довше %d с процесорного часу, його зупинено' % limit
            else:
                kind = 'ProcessExit'
                text = 'процес модуля зупинено сигналом %d, він не дав результату' % signal_number
        else:
            kind = 'ProcessExit'
            text = ('модуль завершив свій процес (код виходу %d), не давши результату'
                    % os.WEXITSTATUS(status))
        self.fail(ModuleFailure(function or None, kind, text), label)

    def broken(self):
        label, function = self.step
        self.fail(ModuleFailure(function or None, 'RunnerError',
                                'модуль порушив обмін даними з виконавцем модулів'), label)


CPU_SIGNALS = (9, 24)  # SIGKILL, SIGXCPU: what the limit on processor time sends

# What the child may tell in all; a module that returns more fails.
MESSAGE_LIMIT = 64 << 20


def cpu_limit():
    try:
        import resource
        soft = resource.getrlimit(resource.RLIMIT_CPU)[0]
    except (ImportError, ValueError, OSError):
        return None
    return None if soft == resource.RLIM_INFINITY else soft


def collect(collector, pid, reader):
    """Reads the child's messages until the answer is known or the child
    has ended. Gives the child's wait status and resource use when it
    ended, else None and None."""
    buffer = bytearray()
    told = 0
    ended = None
    while collector.answer is None:
        if ended is None:
            ready = select.select([reader], [], [], 0.05)[0]
            if not ready:
                got, status, usage = os.wait4(pid, os.WNOHANG)
                if got == pid:
                    # Whatever it wrote before it ended is read yet; what
                    # it left running may go on writing, so only up to
                    # now.
                    ended = (status, usage)
                    os.set_blocking(reader, False)
                continue
        try:
            chunk = os.read(reader, 1 << 16)
        except BlockingIOError:
            chunk = b''
        if not chunk:
            ended = ended or wait_briefly(pid)
            if ended is None:
                # It closed the channel and goes on: nothing more comes.
                collector.broken()
            else:
                collector.ended(*ended)
            break
        told += len(chunk)
        if told > MESSAGE_LIMIT:
            label, function = collector.step
            collector.fail(ModuleFailure(function or None, 'RunnerError',
                                         'модуль повернув завеликий результат (понад %d МіБ)'
                                         % (MESSAGE_LIMIT >> 20)), label)
            break
        buffer += chunk
        while collector.answer is None:
            end = buffer.find(b'\n')
            if end < 0:
                break
            line = bytes(buffer[:end])
            del buffer[:end + 1]
            try:
                collector.take(json.loads(line, object_hook=untyped))
            except (Broken, ValueError, TypeError, LookupError, AttributeError, RecursionError):
                collector.broken()
    return ended


def wait_briefly(pid):
    """The wait status and resource use of the child once it has ended, if
    it does within a second; else None."""
    for _ in range(100):
        got, status, usage = os.wait4(pid, os.WNOHANG)
        if got == pid:
            return status, usage
        select.select([], [], [], 0.01)
    return None


def children():
    """The processes whose parent is this one."""
    me = os.getpid()
    found = []
    for name in os.listdir('/proc'):
        if not name.isdigit():
            continue
        try:
            with open('/proc/%s/stat' % name, 'rb') as stat:
                fields = stat.read().rsplit(b')', 1)[1].split()
        except (OSError, IndexError):
            continue
        if len(fields) > 1 and int(fields[1]) == me:
            found.append(int(name))
    return found


def end_module(pid, reaped):
    """Ends the child, unless it was waited for already, and every process
    it left: those orphaned come to this process, which is their reaper."""
    if not reaped:
        try:
            os.kill(pid, 9)
        except ProcessLookupError:
            pass
    for _ in range(10000):
        try:
            while os.waitpid(-1, os.WNOHANG)[0] != 0:
                pass
        except ChildProcessError:
            return
        left = children()
        for other in left:
            try:
                os.kill(other, 9)
            except ProcessLookupError:
                pass
        select.select([], [], [], 0.001)


def guard_runner():
    """This process keeps the answer's channel: the child may not read its
    memory or open its files through /proc, and what the child leaves
    behind comes to it to be ended."""
    try:
        import ctypes
        libc = ctypes.CDLL(None, use_errno=True)
        libc.prctl(4, 0, 0, 0, 0)  # PR_SET_DUMPABLE
        libc.prctl(36, 1, 0, 0, 0)  # PR_SET_CHILD_SUBREAPER
    except (ImportError, OSError, AttributeError):
        pass


# A module that builds texts without end fails with a MemoryError rather
# than taking the machine's memory while the doctor types. Kavenor sets it
# (and the other limits) before it starts the runner; this is for a runner
# started by hand.
MEMORY_LIMIT = 2 << 30


def limit_memory():
    try:
        import resource
        soft, hard = resource.getrlimit(resource.RLIMIT_AS)
        if soft == resource.RLIM_INFINITY or soft > MEMORY_LIMIT:
            if hard != resource.RLIM_INFINITY:
                limit = min(MEMORY_LIMIT, hard)
            else:
                limit = MEMORY_LIMIT
            resource.setrlimit(resource.RLIMIT_AS, (limit, hard))
    except (ImportError, ValueError, OSError):
        pass


def write_all(fd, data):
    data = memoryview(data)
    while data:
        data = data[os.write(fd, data):]


def main():
    limit_memory()
    try:
        if len(sys.argv) > 1:
            with open(sys.argv[1], 'rb') as source_file:
                raw = source_file.read()
        else:
            raw = sys.stdin.buffer.read()
        request = Request(json.loads(raw.decode('utf-8')))
    except (OSError, ValueError, KeyError, TypeError, AttributeError) as error:
        sys.stderr.write('kavenor-runner: unreadable request: %s\n' % error)
        return 2
    # The answer's channel is kept aside; standard output becomes standard
    # error, for this process and the child alike.
    sys.stdout.flush()
    answer_fd = os.dup(1)
    os.dup2(2, 1)
    sys.stdout = sys.stderr
    nothing = os.open(os.devnull, os.O_RDONLY)
    os.dup2(nothing, 0)
    os.close(nothing)
    # Run as the first process of its own namespace, signals from the module
    # without a handler here do not reach it.
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    guard_runner()
    reader, writer = os.pipe()
    sys.stderr.flush()
    pid = os.fork()
    if pid == 0:
        try:
            os.close(reader)
            os.close(answer_fd)
            child(request, Channel(writer))
        except BaseException:
            traceback.print_exc()
        finally:
            try:
                sys.stderr.flush()
            finally:
                os._exit(0)
    os.close(writer)
    collector = Collector(request)
    ended = collect(collector, pid, reader)
    end_module(pid, ended is not None)
    write_all(answer_fd, json.dumps(collector.answer, ensure_ascii=False).encode('utf-8') + b'\n')
    return 0


if __name__ == '__main__':
    sys.exit(main())
