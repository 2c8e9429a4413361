// What a dose's units say, read the way a doctor means them: the amount
// unit ("мг", "тис. МО"), what the dose is given per (flat, per m² of body
// surface, per kg of body weight, or an AUC for the Calvert formula) and
// whether it is a dose per administration or per day ("/добу").
#pragma once

#include <QString>
#include <QStringView>

namespace kavenor {

enum class DoseBasis {
    Flat, // the amount itself
    PerSquareMetre, // "мг/м²", "мг/кв.м.", "мг на м²", …
    PerKilogram, // "мг/кг", "мкг/kg", "мг на кг"
    Auc, // "AUC": the dose comes from the Calvert formula
};

enum class DosePeriod {
    Administration, // each time it is given
    Day, // "/добу", "/доба", "/day", "на добу": shared by the day's administrations
};

struct DoseUnit
{
    QString amount; // the whole text before the basis, trimmed: "мг", "тис. МО"
    DoseBasis basis = DoseBasis::Flat;
    DosePeriod period = DosePeriod::Administration;
    // What could not be read, as typed ("/д", "(макс. 150 мг)"); "" when the
    // whole text was read.
    QString leftover;
    qsizetype leftover_offset = 0; // where it begins in the text, UTF-16 units

    bool read() const { return leftover.isEmpty(); }
    // The leftover is a maximum dose typed into the units ("(макс. 150 мг)").
    bool leftover_is_cap() const;
};

// Reads a units text. Per m² accepts "кв.м.", "кв.м", "кв. м", "кв м", "м кв.",
// "м.кв", "м²", "м2", "м^2", "m²", "m2", "m^2" in either case after "/" or
// "на"; per kg "кг" and "kg"; per day "добу", "доба", "day". The basis and
// the period may come in either order ("мг/м²/добу", "мг/добу/м²"). "AUC" in
// any case anywhere makes the basis AUC.
DoseUnit read_dose_unit(QStringView units);

} // namespace kavenor
