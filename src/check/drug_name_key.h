// The spelling-blind form of a drug name, by which the drug reference files
// its drugs and finds the one a table row names. Doctors type the same drug
// in Ukrainian, Russian or Latin letters, with і or и, with a salt or a
// dosage form after it, in capitals or with a letter of the other keyboard
// layout; all of these give the same key.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace kavenor {

// The name as words of a phonetic Latin skeleton: case folded (full Unicode
// folding), accents and apostrophes dropped, each word read in the script
// most of its letters are in (a Latin "c" inside a Cyrillic word is "с"),
// Cyrillic and Latin spelt the same way ("Цисплатин" and "cisplatin" both
// give "tsisplatin", "гідрохлорид" and "hydrochloride" "gidrohlorid", "і",
// "и", "ї", "й", "ы" all "i", "є", "э", "ё" "e", "ґ" "g"), doubled letters
// single, the silent final "e" of a Latin word dropped, digits in ASCII.
// Words end at any other character and where letters meet digits: "5-ФУ"
// and "5FU" give {"5", "fu"}.
QStringList drug_name_words(const QString &name);

// The keys under which the reference files a name of a drug: the words
// joined by blanks, and, when the name carries a salt or a dosage form
// ("Вінкристину сульфат", "Кальцію фолінат"), the words without it. Empty
// for a name without letters or digits.
QStringList drug_name_filing_keys(const QString &name);

// The keys to look a typed name up by, the closest first: the whole name;
// without numbers ("Оксаліплатин 100"); without salts, dosage forms, units
// and single letters ("Оксаліплатин концентрат для розчину для інфузій");
// each word then also without a genitive ending ("Вінкристину" as
// "Вінкристин"); and without numbers as well ("Іринотекан 100 мг/5 мл").
QStringList drug_name_lookup_keys(const QString &typed);

// Calls `visit` with the lookup keys in that order until it returns true;
// whether one did. Keys after the one taken are never made.
bool visit_drug_name_lookup_keys(
    const QString &typed, const std::function<bool(const QString &key)> &visit);

} // namespace kavenor
