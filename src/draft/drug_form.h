// The drug form as a value: the sixteen fields of the form in the main
// window, and the rule that turns them into a drug record.
#pragma once

#include "draft/drug_row.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kavenor {

// Shown when the form is collected without a drug name.
inline const QString NO_DRUG_NAME_MESSAGE = QStringLiteral("Введіть назву препарату.");

struct DrugForm
{
    QString drug_alias;
    QString drug_name;
    QString drug_units;
    QString drug_default;
    QString drug_route;
    QString drug_days = QStringLiteral("1");
    QString drug_freq;
    QString drug_solvent_name;
    QString drug_solvent_volume;
    QString drug_comment;
    bool drug_support = false;
    bool drug_fixed = false;
    bool drug_round_enabled = false;
    QString drug_round_step;
    QString drug_init_conc;
    QString drug_final_conc;

    bool operator==(const DrugForm &other) const = default;
};

// The form as it starts and as "Очистити поля" leaves it: units, route and
// frequency take the first entry of their pick-list ("" for an empty list),
// days "1", everything else empty or off.
DrugForm cleared_drug_form(
    const QStringList &units, const QStringList &routes, const QStringList &freqs);

// The drug record of the form, every text trimmed, the solvent volume and
// name joined into one solvent string, the rounding step kept only while
// rounding is switched on. A name that is empty after trimming gives
// nothing and stores NO_DRUG_NAME_MESSAGE in *error.
std::optional<DrugRow> collect_current_drug(const DrugForm &form, QString *error = nullptr);

} // namespace kavenor
