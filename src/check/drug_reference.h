// The drug reference shipped with Kavenor (data/reference/drugs.json): for
// each drug its names and the published numbers that dose checks compare a
// regimen with — usual doses per administration for each basis, the largest
// single dose, the lifetime cumulative dose, the creatinine clearance below
// which the dose needs review. Every number carries its source. A clinic
// adds or overrides entries in its settings (member "drug_reference").
#pragma once

#include "generate/dose_unit.h"
#include "text/json.h"
#include "text/result.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

namespace kavenor {

// The environment variable that names the reference file before every other
// place (for tests, or a copy kept elsewhere).
inline constexpr char REFERENCE_FILE_VARIABLE[] = "KAVENOR_REFERENCE_FILE";

// The file under Kavenor's data folder (data/ in the sources, share/kavenor
// installed).
inline constexpr char REFERENCE_FILE_PATH[] = "reference/drugs.json";

// The settings member with the clinic's own entries.
inline constexpr char DRUG_REFERENCE_SETTINGS_KEY[] = "drug_reference";

// The source given to a number of a clinic's entry that names none.
inline constexpr char16_t CLINIC_SOURCE[] = u"Налаштування клініки";

// The data holds the published extremes of the usual dose; a check takes a
// dose as usual from DOSE_LOW_MARGIN times the lowest to DOSE_HIGH_MARGIN
// times the highest. Oxaliplatin, 85 (mFOLFOX6) to 130 (CAPOX) мг/м²,
// gives 51 to 149.5: a standard regimen is inside, a decimal slip (8.5, 850)
// is not.
inline constexpr double DOSE_LOW_MARGIN = 0.6;
inline constexpr double DOSE_HIGH_MARGIN = 1.15;

// The reference names what a dose is given per (DoseBasis, dose_unit.h) as
// "flat", "m2", "kg", "auc".
QString dose_basis_name(DoseBasis basis);
std::optional<DoseBasis> dose_basis_from_name(QStringView name);

// A number with the citation it comes from ("SmPC Oncovin", "R-CHOP-21
// (Coiffier 2002): …").
struct SourcedNumber
{
    double value = 0;
    QString source;
};

// The usual dose per administration for one basis, in the drug's unit per
// that basis (AUC numbers for the AUC basis).
struct DoseRange
{
    DoseBasis basis = DoseBasis::Flat;
    SourcedNumber usual_low; // the lowest published dose
    SourcedNumber usual_high; // the highest published dose

    // The bounds a check holds a dose to.
    double low() const { return usual_low.value * DOSE_LOW_MARGIN; }
    double high() const { return usual_high.value * DOSE_HIGH_MARGIN; }
    bool admits(double dose) const { return dose >= low() && dose <= high(); }
};

// The lifetime cumulative dose, in the drug's unit per basis. Where two
// levels are usual, warning is the lower.
struct LifetimeLimit
{
    DoseBasis basis = DoseBasis::PerSquareMetre;
    std::optional<SourcedNumber> warning;
    std::optional<SourcedNumber> error;
};

struct ReferenceDrug
{
    QString name; // Ukrainian
    QStringList aliases; // Latin INN, brands, salts, other spellings
    QString unit; // the amount as doctors type it: "мг", "мкг", "МО", "од."
    QString route; // the usual route in regimens ("в/в", "перорально"); "" when several are
    std::vector<DoseRange> doses; // at most one per basis
    std::optional<SourcedNumber> max_single; // in unit, whatever the basis
    std::optional<LifetimeLimit> lifetime;
    std::optional<SourcedNumber> crcl_review_below; // ml/min
    // The highest clearance (ml/min) a dose by AUC may be computed from.
    std::optional<SourcedNumber> crcl_cap;
    QString note; // what is left out and why

    const DoseRange *dose_range(DoseBasis basis) const;
};

class DrugReference
{
public:
    // An empty reference: matches nothing.
    DrugReference() = default;

    // The reference from an array of entries as the file holds them under
    // "drugs". Refused, with the entry named, for an entry that is not of
    // that shape (a number without a source, a member it does not know, a
    // usual_low above usual_high) or for two drugs that share a name.
    static Result<DrugReference> from_json(const Json &entries);

    const std::vector<ReferenceDrug> &drugs() const { return drugs_; }

    // The drug a table row names, or nullptr: a row that names no drug of
    // the reference is not checked. Spelling, script, case, salts and
    // dosage forms do not matter (drug_name_key.h); nothing but a name or
    // an alias of one drug matches, so "Доксорубіцин ліпосомальний" matches
    // nothing rather than doxorubicin. The pointer lives as long as this
    // object.
    const ReferenceDrug *match_drug_name(const QString &typed) const;

private:
    std::vector<ReferenceDrug> drugs_;
    QHash<QString, qsizetype> by_key_; // filing key -> index into drugs_
};

// The shipped reference file: the one named by KAVENOR_REFERENCE_FILE,
// ../share/kavenor/reference/drugs.json beside the program, the sources'
// data/reference/drugs.json for a program run from its build tree, then
// the installed data folder. "" when there is none.
QString find_drug_reference_file();

// The entries ("drugs") of a reference file, or why it cannot be read.
Result<Json> read_drug_reference_file(const QString &path);

// The shipped entries with a clinic's on top. Each clinic entry is an object
// with a "name"; one whose name is a shipped drug's (spelling aside)
// replaces the members it gives, and a member given as null is removed; any
// other is added. A bare number in a clinic entry gets CLINIC_SOURCE as its
// source. Refused when the clinic's value is not an array of such objects.
Result<Json> merge_drug_reference(const Json &shipped, const Json &clinic);

// The shipped reference merged with a clinic's entries (the settings member
// "drug_reference"; null for none), read and checked.
Result<DrugReference> load_drug_reference(const Json &clinic = nullptr);

} // namespace kavenor
