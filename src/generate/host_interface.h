// What a regimen module takes from the host Tarvodesk (its package
// tarvo_tools) and what the host calls in the module. The generators write
// these names into module text; nothing here runs them.
#pragma once

#include <QLatin1String>

namespace kavenor::host {

// The imports at the top of every module.
inline constexpr char MODULE_IMPORTS[]
    = "from datetime import datetime\n"
      "from datetime import timedelta\n"
      "from tarvo_tools import tarvo_utils\n"
      "from tarvo_tools import tarvo_calc\n"
      "from tarvo_tools.list_generator import prescription_list_generator, "
      "drug_list_generator, dates_list_generator\n"
      "import copy\n"
      "from tarvo_tools.source_dict import source, input_source\n";

inline constexpr QLatin1String PACKAGE {"tarvo_tools"};

// Calculations, each result converting to a floating number:
// BSA(height, weight, var_dict['bsa_capping']) the body surface area in m²,
// fil_dose(weight), vinc_dose(dose, BSA),
// carboplatin_dose(age, weight, creatinine, AUC, gender), calc_age(date of birth).
inline constexpr QLatin1String BSA {"tarvo_calc.BSA"};
inline constexpr QLatin1String FIL_DOSE {"tarvo_calc.fil_dose"};
inline constexpr QLatin1String VINC_DOSE {"tarvo_calc.vinc_dose"};
inline constexpr QLatin1String CARBOPLATIN_DOSE {"tarvo_calc.carboplatin_dose"};
inline constexpr QLatin1String CALC_AGE {"tarvo_utils.calc_age"};

// Dose per unit times BSA or weight, rounded to the step 1, 10, 100, 0.1, 0.01.
inline constexpr QLatin1String R_DOSE_1 {"tarvo_calc.r_dose_1"};
inline constexpr QLatin1String R_DOSE_10 {"tarvo_calc.r_dose_10"};
inline constexpr QLatin1String R_DOSE_100 {"tarvo_calc.r_dose_100"};
inline constexpr QLatin1String R_DOSE_01 {"tarvo_calc.r_dose_01"};
inline constexpr QLatin1String R_DOSE_001 {"tarvo_calc.r_dose_001"};

// Lists: dates_list_generator(date, daysNum) gives (date texts, dates);
// the two others make the values create() returns.
inline constexpr QLatin1String DATES_LIST_GENERATOR {"dates_list_generator"};
inline constexpr QLatin1String PRESCRIPTION_LIST_GENERATOR {"prescription_list_generator"};
inline constexpr QLatin1String DRUG_LIST_GENERATOR {"drug_list_generator"};
inline constexpr QLatin1String INPUT_SOURCE {"input_source"};

// The four functions of a module that the host calls.
inline constexpr QLatin1String REGIMEN_TITLE {"regimen_title"};
inline constexpr QLatin1String INPUT_DATA {"input_data"};
inline constexpr QLatin1String CREATE {"create"};
inline constexpr QLatin1String REGIMEN_INFO {"regimen_info"};

// Members of var_dict, the host's argument of create(); the last three may
// be missing and then take the defaults written into the module.
inline constexpr QLatin1String PATIENT_NAME {"patient_name"};
inline constexpr QLatin1String PATIENT_WEIGHT {"patient_weight"};
inline constexpr QLatin1String PATIENT_HEIGHT {"patient_height"};
inline constexpr QLatin1String DATE {"date"};
inline constexpr QLatin1String BSA_CAPPING {"bsa_capping"};
inline constexpr QLatin1String PATIENT_DOB {"patient_dob"};
inline constexpr QLatin1String PATIENT_CREAT {"patient_creat"};
inline constexpr QLatin1String PATIENT_GENDER {"patient_gender"};

} // namespace kavenor::host
