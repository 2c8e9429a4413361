/*
 * Reduces drug names to words of a phonetic Latin skeleton, so that different spellings and
 * scripts meet in one key. drug_name_words folds the text, drops apostrophes and accents, and
 * passes each run of letters and digits to add_skeleton_words, which settles the script and writes
 * the sounds. Filing and lookup both build their keys from these words; filing makes at most two,
 * while lookup goes from the full name to ever looser forms and stops at the first one accepted.
 * The filler list is itself passed through drug_name_words, so a change to the sound rules reaches
 * names and fillers alike.
 */
#include "check/drug_name_key.h"

#include "text/unicode_text.h"

#include <QChar>
#include <QSet>

#include <utility>

namespace kavenor {

namespace {

// These are dropped inside a word instead of ending it, so "ін'єкцій" stays one word whichever of
// the signs was typed.
bool is_apostrophe(char16_t c)
{
    switch (c) {
    case u'\'':
    case u'`':
    case 0x00B4: // acute accent
    case 0x02B9: // modifier letter prime
    case 0x02BC: // modifier letter apostrophe
    case 0x2018:
    case 0x2019:
    case 0x2032: // prime
        return true;
    default:
        return false;
    }
}

bool is_latin(char16_t c)
{
    // Lower case is enough here because the callers pass text that has been folded already.
    return c >= u'a' && c <= u'z';
}

// Lower-case Cyrillic, as folding leaves it.
bool is_cyrillic(char16_t c)
{
    return (c >= 0x0430 && c <= 0x045F) || c == 0x0491;
}

bool is_ascii_digit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// The Cyrillic letter that a Latin one looks like (upper or lower case), or 0.
char16_t cyrillic_look_alike(char16_t c)
{
    // Folding has lowered the letter by now, so pairs that match only as capitals are listed too:
    // a typed Latin "B" arrives as "b" and becomes "в".
    switch (c) {
    case u'a':
        return u'а';
    case u'b':
        return u'в';
    case u'c':
        return u'с';
    case u'e':
        return u'е';
    case u'h':
        return u'н';
    case u'i':
        return u'і';
    case u'k':
        return u'к';
    case u'm':
        return u'м';
    case u'o':
        return u'о';
    case u'p':
        return u'р';
    case u't':
        return u'т';
    case u'x':
        return u'х';
    case u'y':
        return u'у';
    default:
        return 0;
    }
}

// The Latin letter that a Cyrillic one looks like, or 0.
char16_t latin_look_alike(char16_t c)
{
    switch (c) {
    case u'а':
        return u'a';
    case u'в':
        return u'b';
    case u'с':
        return u'c';
    case u'е':
        return u'e';
    case u'н':
        return u'h';
    case u'і':
        return u'i';
    case u'к':
        return u'k';
    case u'м':
        return u'm';
    case u'о':
        return u'o';
    case u'р':
        return u'p';
    case u'т':
        return u't';
    case u'х':
        return u'x';
    case u'у':
        return u'y';
    default:
        return 0;
    }
}

// The skeleton of a Cyrillic letter; nullptr for one outside the table.
const char *cyrillic_sound(char16_t c)
{
    // An empty string and nullptr differ for the caller: "ь" is known and adds no sound, while a
    // letter outside the table is copied into the skeleton as it is.
    switch (c) {
    case u'а':
        return "a";
    case u'б':
        return "b";
    case u'в':
        return "v";
    case u'г':
    case u'ґ':
        return "g";
    case u'д':
        return "d";
    case u'е':
    case u'є':
    case u'э':
    case u'ё':
        return "e";
    case u'ж':
        return "zh";
    case u'з':
    case u'с':
        return "s";
    case u'и':
    case u'і':
    case u'ї':
    case u'й':
    case u'ы':
        return "i";
    case u'к':
        return "k";
    case u'л':
        return "l";
    case u'м':
        return "m";
    case u'н':
        return "n";
    case u'о':
        return "o";
    case u'п':
        return "p";
    case u'р':
        return "r";
    case u'т':
        return "t";
    case u'у':
    case u'ў':
        return "u";
    case u'ф':
        return "f";
    case u'х':
        return "h";
    case u'ц':
        return "ts";
    case u'ч':
        return "ch";
    case u'ш':
        return "sh";
    case u'щ':
        return "shch";
    case u'ъ':
    case u'ь':
        return "";
    case u'ю':
        return "iu";
    case u'я':
        return "ia";
    default:
        return nullptr;
    }
}

// The skeleton of the Latin letter at word[i]; may take the next letter too
// (advances i past what it took).
const char *latin_sound(const QString &word, qsizetype &i)
{
    const char16_t c = word[i].unicode();
    // Zero at the end of the word matches none of the letters compared below, so a final "p" or
    // "c" is read alone.
    const char16_t next = i + 1 < word.size() ? word[i + 1].unicode() : 0;
    const auto take_next = [&i](const char *sound) {
        // Moves to the second letter of the pair; the caller's loop then steps past it.
        ++i;
        return sound;
    };
    switch (c) {
    case u'p':
        return next == u'h' ? take_next("f") : "p";
    case u't':
        return next == u'h' ? take_next("t") : "t";
    case u'r':
        return next == u'h' ? take_next("r") : "r";
    case u'k':
        return next == u'h' ? take_next("h") : "k";
    case u's':
        return next == u'h' ? take_next("sh") : "s";
    case u'c':
        if (next == u'h')
            return take_next("h");
        if (next == u'k')
            return take_next("k");
        // A soft "c" becomes "ts" like the Cyrillic "ц", a hard one "k": "cisplatin" gives
        // "tsisplatin", "paclitaxel" gives "paklitaksel".
        return next == u'e' || next == u'i' || next == u'y' ? "ts" : "k";
    case u'q':
        return next == u'u' ? take_next("kv") : "k";
    case u'x':
        return "ks";
    case u'y':
    case u'j':
        return "i";
    case u'w':
        return "v";
    case u'z':
        return "s";
    case u'h':
        // Latin h stands for the Ukrainian г: "hydrochloride", "гідрохлорид".
        return "g";
    default:
        // Not a failure: the letter then stands for itself, as "a", "l" or "n" do.
        return nullptr;
    }
}

// One word of letters and ASCII digits (folded, without accents) as
// skeleton words, split where letters meet digits.
void add_skeleton_words(QString word, QStringList &words)
{
    // The script is settled first, then the silent "e" is cut, then the sounds are written. The
    // cut tests for Latin letters and latin_sound looks at the next letter, so both need
    // look-alikes already replaced.
    qsizetype latin = 0;
    qsizetype cyrillic = 0;
    for (const QChar c : word) {
        latin += is_latin(c.unicode());
        cyrillic += is_cyrillic(c.unicode());
    }
    // A letter of the other keyboard layout takes the script of the word.
    if (latin > 0 && cyrillic > 0) {
        // On a tie the word is read as Cyrillic. In "cульфат" with a Latin "c" the count is 1 to
        // 6, so "c" becomes "с". Letters without a look-alike return 0 and stay, as do those
        // already in the chosen script.
        for (QChar &c : word) {
            const char16_t other = cyrillic >= latin ? cyrillic_look_alike(c.unicode())
                                                     : latin_look_alike(c.unicode());
            if (other)
                c = QChar(other);
        }
    }
    // The silent final e of a Latin name: "vincristine", "вінкристин".
    if (word.size() > 3 && word.back() == u'e' && is_latin(word[word.size() - 2].unicode()))
        word.chop(1);

    QString current;
    bool current_digits = false;
    const auto flush = [&] {
        if (!current.isEmpty())
            words.append(current);
        current.clear();
    };
    const auto append_letters = [&](QLatin1StringView sound) {
        // The digits must be flushed before the flag is cleared, or "5fu" would come out as one
        // word instead of "5" and "fu".
        if (current_digits)
            flush();
        current_digits = false;
        // The comparison is with the last letter written, not the last one read, so it also merges
        // across sounds: "xs" is "ks" and "s", and gives "ks".
        for (const char letter : sound) {
            // Doubled letters count once: "Паклітаксел", "Paclitaxell".
            if (current.isEmpty() || current.back() != QLatin1Char(letter))
                current += QLatin1Char(letter);
        }
    };
    for (qsizetype i = 0; i < word.size(); ++i) {
        const char16_t c = word[i].unicode();
        if (is_ascii_digit(c)) {
            if (!current_digits)
                flush();
            current_digits = true;
            // Digits skip the doubling rule of append_letters, so "100" keeps both zeros.
            current += QChar(c);
        } else if (is_latin(c)) {
            // This may move i onto a second letter, which is why c was copied from the word
            // beforehand.
            const char *sound = latin_sound(word, i);
            const char own = char(c);
            append_letters(sound ? QLatin1StringView(sound) : QLatin1StringView(&own, 1));
        } else if (const char *sound = cyrillic_sound(c)) {
            append_letters(QLatin1StringView(sound));
        } else {
            // A letter of another script stands for itself.
            if (current_digits)
                flush();
            current_digits = false;
            if (current.isEmpty() || current.back() != QChar(c))
                current += QChar(c);
        }
    }
    flush();
}

bool is_number(const QString &word)
{
    // The first character decides for the whole word, because add_skeleton_words never mixes
    // digits and letters in one.
    return !word.isEmpty() && is_ascii_digit(word.front().unicode());
}

// Salts, dosage forms, containers and units: what a name may carry beside
// the drug itself. Kept as skeleton words.
const QSet<QString> &filler_words()
{
    // Built once, on first use. drug_name_words must not come to call this function, since
    // entering the initialisation of a static again while it runs is undefined behaviour.
    static const QSet<QString> words = [] {
        const char16_t *const texts[] = {// Salts and hydrates.
            u"сульфат", u"сульфату", u"гідрохлорид", u"гідрохлориду", u"гідробромід", u"хлорид",
            u"хлориду", u"тартрат", u"тартрату", u"дитартрат", u"фосфат", u"фосфату", u"натрію",
            u"натрій", u"натрия", u"динатрію", u"динатрий", u"кальцію", u"кальцій", u"кальция",
            u"калію", u"калия", u"мезилат", u"ацетат", u"цитрат", u"гідрат", u"моногідрат",
            u"дигідрат", u"тригідрат", u"гептагідрат", u"sulfate", u"sulphate", u"hydrochloride",
            u"hcl", u"hydrobromide", u"chloride", u"tartrate", u"ditartrate", u"bitartrate",
            u"phosphate", u"sodium", u"disodium", u"calcium", u"potassium", u"mesylate", u"acetate",
            u"citrate", u"hydrate", u"monohydrate", u"dihydrate", u"trihydrate",
            // Dosage forms and containers.
            u"ліофілізат", u"ліофілізату", u"ліофілізований", u"ліофілізованого", u"порошок",
            u"порошку", u"концентрат", u"концентрату", u"розчин", u"розчину", u"раствор",
            u"раствора", u"для", u"приготування", u"приготовления", u"інфузій", u"інфузії",
            u"инфузий", u"ін'єкцій", u"ін'єкції", u"инъекций", u"таблетки", u"таблетка", u"табл",
            u"капсули", u"капсула", u"флакон", u"флакони", u"ампула", u"ампули", u"lyophilisate",
            u"lyophilizate", u"lyophilised", u"lyophilized", u"powder", u"concentrate", u"solution",
            u"for", u"infusion", u"injection", u"injectable", u"tablets", u"tablet", u"capsules",
            u"capsule", u"vial",
            // Units of strength.
            u"мг", u"мкг", u"мл", u"мо", u"од", u"ед", u"mg", u"mcg", u"ml", u"iu", u"units"};
        QSet<QString> set;
        for (const char16_t *text : texts) {
            // Both scripts often end in the same entry: "мкг" and "mcg" are both "mkg". The set
            // takes such repeats silently.
            for (const QString &word : drug_name_words(QString::fromUtf16(text)))
                set.insert(word);
        }
        return set;
    }();
    return words;
}

bool is_filler(const QString &word)
{
    // A single digit is kept, since it may be part of the name, as in "5-ФУ"; a single letter is
    // not.
    return (word.size() == 1 && !is_number(word)) || filler_words().contains(word);
}

// "вінкристину" and the Russian "винкристина" as "вінкристин".
QStringList without_genitive(QStringList words)
{
    // The rule cuts any word of five or more letters that ends in "u" or "a", genitive or not.
    // That is why the lookup tries the uncut words first.
    for (QString &word : words) {
        if (word.size() >= 5 && (word.back() == u'u' || word.back() == u'a'))
            word.chop(1);
    }
    return words;
}

template <typename Keep> QStringList kept(const QStringList &words, Keep keep)
{
    QStringList result;
    result.reserve(words.size());
    for (const QString &word : words) {
        if (keep(word))
            result.append(word);
    }
    return result;
}

QStringList plain_words(const QStringList &words)
{
    return kept(words, [](const QString &word) { return !is_filler(word); });
}

QStringList without_numbers(const QStringList &words)
{
    return kept(words, [](const QString &word) { return !is_number(word); });
}

// The lookup keys in order, each once, until `visit` takes one.
class KeyVisitor
{
public:
    explicit KeyVisitor(const std::function<bool(const QString &key)> &visit)
        : visit_(visit)
    {
    }
    // Returns true when the visitor takes the key. An empty key, or one refused before, counts as
    // not taken and does not reach the visitor again, so callers may pass variants that turn out
    // equal.
    bool operator()(const QStringList &words)
    {
        QString key = words.join(u' ');
        if (key.isEmpty() || tried_.contains(key))
            return false;
        if (visit_(key))
            return true;
        tried_.append(std::move(key));
        return false;
    }

private:
    // Held by reference: the function must outlive this object, as it does within
    // visit_drug_name_lookup_keys.
    const std::function<bool(const QString &key)> &visit_;
    QStringList tried_;
};

// Characters whose reading needs no decomposition: ASCII and the Cyrillic
// letters of the skeleton table, lower case as folding leaves them.
bool needs_decomposition(const QString &text)
{
    // Skipping the normalisation does not change the sound of these letters: "й" would decompose
    // to "и" and a mark, and cyrillic_sound gives "i" for both.
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit < 0x80 || (unit >= 0x0430 && unit <= 0x044F))
            continue;
        switch (unit) {
        case u'ё':
        case u'є':
        case u'і':
        case u'ї':
        case u'ў':
        case u'ґ':
            continue;
        default:
            return true;
        }
    }
    return false;
}

} // namespace

QStringList drug_name_words(const QString &name)
{
    const QString folded = case_fold_full(name);
    QString text;
    text.reserve(folded.size());
    // Apostrophes go before the decomposition, which would turn the acute accent sign into a space
    // and a combining mark and so cut the word in two.
    for (const QChar c : folded) {
        if (!is_apostrophe(c.unicode()))
            text += c;
    }
    // Compatibility decomposition reads "²" as "2", "ﬁ" as "fi" and a
    // letter with an accent as the letter and a mark, which is dropped.
    if (needs_decomposition(text))
        text = text.normalized(QString::NormalizationForm_KD);

    QStringList words;
    QString word;
    for (const QChar c : std::as_const(text)) {
        const char16_t unit = c.unicode();
        // A mark is passed over without ending the word, so a letter after an accented one still
        // belongs to it.
        if (c.isMark())
            continue;
        if (is_ascii_digit(unit) || c.isLetter()) {
            word += c;
            continue;
        }
        // Digits of other scripts become ASCII, so that the later tests for numbers recognise
        // them.
        if (const int digit = decimal_digit_value(unit); digit >= 0) {
            word += QChar(u'0' + digit);
            continue;
        }
        if (!word.isEmpty())
            add_skeleton_words(std::move(word), words);
        // The word was moved from, which leaves its content unspecified, so it is emptied before
        // the next one starts.
        word.clear();
    }
    if (!word.isEmpty())
        add_skeleton_words(std::move(word), words);
    return words;
}

QStringList drug_name_filing_keys(const QString &name)
{
    const QStringList words = drug_name_words(name);
    QStringList keys;
    // "Вінкристину сульфат" is filed as "vinkristinu sulfat" and "vinkristinu": the genitive
    // ending stays, as do numbers. A name made of fillers alone, such as "Натрію хлорид", has no
    // plain words and is filed under its full key.
    for (const QStringList &variant : {words, plain_words(words)}) {
        const QString key = variant.join(u' ');
        if (!key.isEmpty() && !keys.contains(key))
            keys.append(key);
    }
    return keys;
}

bool visit_drug_name_lookup_keys(
    const QString &typed, const std::function<bool(const QString &key)> &visit)
{
    // "Іринотекан 100 мг/5 мл" tries "irinotekan 100 mg 5 ml", "irinotekan mg ml", "irinotekan 100
    // 5" and "irinotekan". The genitive variants equal keys already tried here and are skipped.
    // The order matters: a looser key placed earlier could pick another drug than the one named in
    // full.
    const QStringList words = drug_name_words(typed);
    KeyVisitor try_key(visit);
    if (try_key(words) || try_key(without_numbers(words)))
        return true;
    const QStringList plain = plain_words(words);
    if (try_key(plain) || try_key(without_genitive(plain)))
        return true;
    const QStringList plain_no_numbers = without_numbers(plain);
    return try_key(plain_no_numbers) || try_key(without_genitive(plain_no_numbers));
}

QStringList drug_name_lookup_keys(const QString &typed)
{
    QStringList keys;
    // Refusing each key makes the visitor run through the whole list, so the result holds every
    // distinct key in lookup order.
    visit_drug_name_lookup_keys(typed, [&keys](const QString &key) {
        keys.append(key);
        return false;
    });
    return keys;
}

} // namespace kavenor
