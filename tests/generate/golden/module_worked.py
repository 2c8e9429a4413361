from datetime import datetime
from datetime import timedelta
from tarvo_tools import tarvo_utils
from tarvo_tools import tarvo_calc
from tarvo_tools.list_generator import prescription_list_generator, drug_list_generator, dates_list_generator
import copy
from tarvo_tools.source_dict import source, input_source

def regimen_title():
    regimen_title = (
        'Етопозид + дексаметазон',
        'стандартне дозування:\n' + 
            '- Дексаметазон: 8 мг в/в 1р/д д1\\n' + 
            '- Етопозид: 100 мг/кв.м. в/в 1р/д д1-3\\n'
    )
    return regimen_title

def input_data():
    input_fields = (
        ('patient_name', input_source()['patient_name']),
        ('patient_weight', input_source()['patient_weight']),
        ('patient_height', input_source()['patient_height']),
        ('deksametazon1', 'Вкажіть дозування Дексаметазон (мг; в/в)', 8),
        ('etopozyd1', 'Вкажіть дозування Етопозид (мг/кв.м.; в/в)', 100),
        ('date', input_source()['date']),
    )
    return input_fields

def create(var_dict):
    patient_name = var_dict['patient_name']
    patient_weight = var_dict['patient_weight']
    patient_height = var_dict['patient_height']
    patient_dob = var_dict.get('patient_dob', '01-01-1970')
    patient_creat = var_dict.get('patient_creat', 100)
    patient_gender = var_dict.get('patient_gender', 'жіноча')
    date = var_dict['date']
    BSA = tarvo_calc.BSA(patient_height, patient_weight, var_dict['bsa_capping'])
    deksametazon1 = var_dict['deksametazon1']
    etopozyd1 = var_dict['etopozyd1']
    # дозові змінні
    etopozyd1_dose = float(tarvo_calc.r_dose_10(var_dict['etopozyd1'], BSA))
    etopozyd1_total = round(etopozyd1_dose * 3, 2)
    etopozyd1_solvent_vol = round(max(0.0, (etopozyd1_dose / 0.4) - (etopozyd1_dose / 20.0)), 1)
    # дати
    daysNum = 3
    date_0 = datetime.date(date) - timedelta(days=1)
    d = dates_list_generator(date, daysNum)[0]
    d.insert(0, date_0.strftime('%d.%m.%Y'))
    # протокол
    protocol_source = [
        [str("\n"),
         str(f"{patient_name}\n"),
         str(f"Вага -  {patient_weight}  кг   Зріст - {patient_height} см   Площа тіла - {BSA} кв.м.\n"),
         str("\n")],
        [str("Протокол ХТ:\n"),
         str(f"- Дексаметазон {deksametazon1} мг в/в д1\n"),
         str(f"- Етопозид {etopozyd1} мг/кв.м. в/в д1-3 ({etopozyd1_dose} мг 1р/д {d[1]}-{d[3]}), СД – {etopozyd1_total} мг\n"),
         str("\n")],
        [str("Введення препаратів:\n"),
         str("\n")],
        [str(f"День 1. ({d[1]})\n"),
         str(f" 1. Дексаметазон {deksametazon1} мг в/в 1р/д (перед етопозидом)\n"),
         str(f" 2. Етопозид {etopozyd1_dose} мг + {etopozyd1_solvent_vol} мл 0.9% розчину натрію хлориду в/в 1р/д\n"),
         str("\n")],
        [str(f"День 2. ({d[2]})\n"),
         str(f" 1. Етопозид {etopozyd1_dose} мг + {etopozyd1_solvent_vol} мл 0.9% розчину натрію хлориду в/в 1р/д\n"),
         str("\n")],
        [str(f"День 3. ({d[3]})\n"),
         str(f" 1. Етопозид {etopozyd1_dose} мг + {etopozyd1_solvent_vol} мл 0.9% розчину натрію хлориду в/в 1р/д\n"),
         str("\n")],
]
    try:
        if str(f"День 0.({d[0]})\n") in protocol_source[3] or str(f"День 0. ({d[0]})\n") in protocol_source[3]:
            pass
    except Exception:
        pass
    protocol_for_diary = copy.deepcopy(protocol_source)
    dates = dates_list_generator(date, daysNum)[1]
    try:
        if str(f"День 0.({d[0]})\n") in protocol_source[3] or str(f"День 0. ({d[0]})\n") in protocol_source[3]:
            dates.insert(0, date_0.strftime('%d.%m'))
    except Exception:
        pass
    prescription_list = prescription_list_generator(protocol_source, dates)
    drug_list = drug_list_generator(prescription_list)
    comments_source = str(f'''Контроль аналізу крові: {d[1]}, {d[3]}.
Доза етопозиду {etopozyd1_dose} мг; {{примітка}}''')
    protocol_for_diary.append(comments_source)
    return protocol_for_diary, patient_name, prescription_list, dates, comments_source, drug_list

def regimen_info():
    text_widget_text = 'Схема на 3 дні.'
    items = [('Настанова', ''), ('Інструкція', 'docs/ep.pdf')]
    return text_widget_text, items
