# What Python's json module makes of a settings file: the reference the
# settings tests compare Kavenor's bytes with.
#   defaults OUT      writes the built-in defaults
#   merge IN OUT      loads IN, merges the defaults in, writes the result
#   redump IN OUT     loads IN and writes it again
import json
import sys

DEFAULTS = {
    "tarvo_path": "",
    "drug_library": [],
    "lists": {
        "units": ["мг/кв.м.", "Од/кв.м.", "мг/кг", "Од/кг", "мкг/кг", "AUC", "мг", "Од", "мкг"],
        "routes": ["в/в", "в/в болюсно", "п/ш", "перорально"],
        "freqs": ["1р/д", "2р/д", "3р/д", "1р/тиж", "однократно"],
        "solvent_names": ["", "0.9% розчину натрію хлориду", "5% розчину глюкози"],
        "solvent_volumes": ["", "розрахувати", "100.0 мл", "200.0 мл", "250.0 мл", "400.0 мл"],
        "exams": [
            ["Заголовок 'Обстеження:'", "Обстеження:\\n"],
            ["КАК на 2 дати", "1. клінічний аналіз крові з лейкоцитарною формулою: {d[1]}, {d[2]}.\\n"],
            ["КАК на 3 дати", "1. клінічний аналіз крові з лейкоцитарною формулою: {d[1]}, {d[2]}, {d[3]}.\\n"],
            ["БАК на 2 дати", "2. біохімічний аналіз крові: {d[1]}, {d[8]}.\\n"],
        ],
    },
    "window": {"w": 1280, "h": 840},
    "ui_scale": 1.0,
}


def deepmerge(target, defaults):
    for key, value in defaults.items():
        if isinstance(value, dict):
            target[key] = deepmerge(target.get(key, {}), value)
        elif key not in target:
            target[key] = value
    return target


def load(path):
    with open(path, "r", encoding="utf-8") as f:
        return json.load(f)


def dump(obj, path):
    with open(path, "w", encoding="utf-8") as f:
        json.dump(obj, f, indent=2, ensure_ascii=False)


mode = sys.argv[1]
if mode == "defaults":
    dump(DEFAULTS, sys.argv[2])
elif mode == "merge":
    dump(deepmerge(load(sys.argv[2]), DEFAULTS), sys.argv[3])
elif mode == "redump":
    dump(load(sys.argv[2]), sys.argv[3])
else:
    sys.exit("unknown mode " + mode)
