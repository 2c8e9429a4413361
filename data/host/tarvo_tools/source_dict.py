"""Input field sources of the stand-in host."""

# Imported by every regimen module and never used.
source = {}


def input_source():
    """Second elements of the patient input fields: the prompts the host
    shows (for the gender a prompt and the choices)."""
    return {
        'patient_name': 'ПІБ пацієнта',
        'patient_weight': 'Вага, кг',
        'patient_height': 'Зріст, см',
        'patient_dob': 'Дата народження (дд-мм-рррр)',
        'patient_creat': 'Креатинін, мкмоль/л',
        'patient_gender': ('Стать', ['жіноча', 'чоловіча']),
        'date': 'Дата початку циклу',
    }
