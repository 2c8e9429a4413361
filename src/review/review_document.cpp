/*
 * Builds the review sheet as a QTextDocument from a ReviewSheet whose doses, findings and
 * fingerprint were computed beforehand. Writer holds one cursor at the end of the document, so the
 * order of the write_ calls in review_document() is the order on paper. Before a text is inserted,
 * fitted() measures its words in points and adds invisible characters that forbid or allow a line
 * break. Tables first ask word_limits() how wide a word may be in each column, which ties the
 * measuring to the page width, the fonts and the column percentages used for the layout. Sections
 * whose data is missing print the reason in place of their content.
 */
#include "review/review_document.h"

#include "calendar/cycle_calendar_model.h"
#include "check/reference_doses.h"
#include "generate/dose_calc.h"
#include "generate/host_interface.h"
#include "generate/whole_number.h"
#include "review/review_printer.h"
#include "text/unicode_text.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QLocale>
#include <QPageLayout>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <QTextTable>

#include <algorithm>
#include <numeric>

namespace kavenor {

namespace {

const QColor HEADER_BACKGROUND(0xe4, 0xe4, 0xe4);
const QColor DIMMED_BACKGROUND(0xf0, 0xf0, 0xf0);
const QColor GROUP_BACKGROUND(0xd6, 0xe4, 0xf5);
const QColor MUTED_TEXT(0x60, 0x60, 0x60);
const QColor ERROR_TEXT(0xa0, 0x10, 0x10);

// Sizes reach both the layout and the word measuring through char_format(), so changing one also
// moves the places where long words are cut.
constexpr qreal BODY_POINTS = 9;
constexpr qreal TABLE_POINTS = 7.5;
constexpr qreal CALENDAR_POINTS = 6.5;

// A line the user typed, on one printed line however it was broken.
QString one_line(const QString &text)
{
    // printable_text() lets tabs and line breaks pass, so the breaks have to be turned into blanks
    // here.
    return printable_text(split_lines(text).join(QLatin1Char(' ')));
}

// A text of several lines kept as lines of one paragraph.
QString lines_kept(const QString &text)
{
    // U+2028 starts a new line inside the same block, so the paragraph's margins and colour apply
    // to the text as a whole.
    return printable_text(split_lines(text).join(QChar(QChar::LineSeparator)));
}

QTextCharFormat char_format(qreal points, bool bold = false, const QColor &colour = QColor())
{
    QTextCharFormat format;
    format.setFontPointSize(points);
    if (bold)
        format.setFontWeight(QFont::Bold);
    // The default colour is an invalid QColor; it sets no foreground, and the text keeps the
    // document's own colour.
    if (colour.isValid())
        format.setForeground(colour);
    return format;
}

// Words are broken only where they must be. The layout wraps at blanks and
// at the other places Unicode allows a break, which include the inside of
// words such as "в/в" or "мг/кв.м."; a word joiner there keeps the word on
// one line. Neither character is in the PDF's text.
constexpr QChar WORD_JOINER(0x2060);
// Put where a word that is too wide has to break: it permits a line break there and shows no
// hyphen.
constexpr QChar ZERO_WIDTH_SPACE(0x200B);

// Room taken in a table cell besides its text: padding and border on both
// sides, with some to spare, in points.
constexpr qreal CELL_INSET = 5;
// What a word measured here may differ from the same word laid out on the
// page (hinting, rounding): words are measured this much wider.
constexpr qreal MEASURE_SPARE = 1.05;

// The width of the text of a page of the sheet, in points.
qreal body_width()
{
    // Asked for once and kept, so the page layout is taken to stay the same as long as the program
    // runs.
    static const qreal width = review_page_layout().paintRect(QPageLayout::Point).width();
    return width;
}

// Fonts are measured on a device of 72 dots per inch, so in points.
const QPaintDevice *point_device()
{
    // Static, so that the returned pointer stays valid after the call. An inch is 0.0254 m and 72
    // / 0.0254 is about 2834.6, hence the rounded 2835 dots per metre.
    static const QImage image = [] {
        QImage device(1, 1, QImage::Format_RGB32);
        constexpr int dots_per_metre = 2835; // 72 per inch
        device.setDotsPerMeterX(dots_per_metre);
        device.setDotsPerMeterY(dots_per_metre);
        return device;
    }();
    return &image;
}

// The places inside a word (no blanks in it) where a line may break.
QList<qsizetype> inner_breaks(const QString &word)
{
    QList<qsizetype> breaks;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, word);
    // The end of the word is a boundary as well and is left out, as is the -1 that ends the
    // search. For "в/в" the list is just 2, the place after the slash.
    for (qsizetype at = finder.toNextBoundary(); at > 0 && at < word.size();
         at = finder.toNextBoundary())
        breaks.append(at);
    return breaks;
}

// A word at most `limit` points wide on a line, in the font of the metrics:
// kept whole where it fits; else cut into pieces that fit, after a "/", a
// "-" or another place a line may break where there is one, anywhere
// between two letters where there is none.
QString fitted_word(const QString &word, const QFontMetricsF &metrics, qreal limit)
{
    // Works in two passes: the first chooses the cuts a too wide word needs, the second copies the
    // word and marks each possible break as forbidden or allowed. Positions are offsets into the
    // word, and a piece is measured as a whole, since the widths of single letters need not add up
    // to it.
    const QList<qsizetype> breaks = inner_breaks(word);
    const auto width = [&](qsizetype from, qsizetype to) {
        return metrics.horizontalAdvance(word.mid(from, to - from)) * MEASURE_SPARE;
    };
    QList<qsizetype> cuts;
    if (width(0, word.size()) > limit) {
        // Grapheme ends, so a cut cannot separate a surrogate pair or a letter from its combining
        // accent.
        QList<qsizetype> letters; // the ends of the word's letters
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word);
        for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
            letters.append(at);
        qsizetype start = 0;
        qsizetype fits = 0; // the end of the last letter that fits after start
        // Greedy: each piece takes as many letters as fit, then steps back to the last natural
        // break inside it, if there is one. If four letters fit, "аб/вгде" overflows at its fifth
        // letter; the break after the slash lies within the four, so the pieces are "аб/" and
        // "вгде".
        for (const qsizetype end : std::as_const(letters)) {
            // Stepping back to a natural break may leave a rest that is still too wide, hence a
            // loop and not a single test. When not even one letter fits, fits equals start and the
            // loop ends, so a letter wider than the limit gets a piece of its own and the loop
            // cannot run forever.
            while (width(start, end) > limit && fits > start) {
                qsizetype cut = fits;
                for (const qsizetype at : breaks) {
                    if (at > start && at <= fits)
                        cut = at;
                }
                cuts.append(cut);
                start = cut;
            }
            fits = end;
        }
    }
    QString out;
    out.reserve(word.size() + breaks.size() + cuts.size());
    qsizetype from = 0;
    // A cut is often one of the natural breaks too. Sorting and dropping duplicates gives each
    // place exactly one mark, in the order the copy below needs.
    QList<qsizetype> marks = breaks;
    marks.append(cuts);
    std::sort(marks.begin(), marks.end());
    marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
    for (const qsizetype at : std::as_const(marks)) {
        out += QStringView(word).mid(from, at - from);
        // Natural breaks that were not chosen stay forbidden even in a word that is cut, so the
        // line can turn only where the piece was measured to fit.
        out += cuts.contains(at) ? ZERO_WIDTH_SPACE : WORD_JOINER;
        from = at;
    }
    out += QStringView(word).mid(from);
    return out;
}

// The words of a text, the blanks and line breaks between them dropped.
QStringList words_of(const QString &text)
{
    QStringList words;
    qsizetype start = -1;
    // The loop runs one step past the end and treats that step as a blank, which closes a last
    // word that has no blank after it. The size test comes first, so no character beyond the text
    // is read.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool blank = i == text.size() || text[i].isSpace();
        if (blank && start >= 0) {
            words.append(text.mid(start, i - start));
            start = -1;
        } else if (!blank && start < 0) {
            start = i;
        }
    }
    return words;
}

// A text that breaks into lines only at its blanks, unless one of its
// words is wider than `limit` points: that word breaks where it must.
QString fitted(const QString &text, const QFont &font, qreal limit)
{
    // The font must be the one the text is inserted with, or the measured widths mean nothing;
    // Writer gets it from font_of().
    const QFontMetricsF metrics(font, point_device());
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        // Blanks are copied one by one, so runs of them survive. U+2028 counts as a space too,
        // which keeps the line breaks made by lines_kept() and in the table cells.
        if (text[i].isSpace()) {
            out += text[i++];
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && !text[end].isSpace())
            ++end;
        out += fitted_word(text.mid(i, end - i), metrics, limit);
        i = end;
    }
    return out;
}

// A text of one table cell, in its format.
struct CellText
{
    QString text;
    QTextCharFormat format;
};

// Writes the document from top to bottom.
class Writer
{
public:
    // The default font is copied here, so it has to be set on the document before the Writer is
    // made; a later change would reach the layout but not the measuring. The document must outlive
    // the Writer.
    explicit Writer(QTextDocument *document)
        : cursor_(document)
        , font_(document->defaultFont())
    {
    }

    void paragraph(const QString &text, const QTextCharFormat &format = char_format(BODY_POINTS),
        qreal space_before = 0, Qt::Alignment alignment = Qt::AlignLeft, qreal space_after = 2)
    {
        QTextBlockFormat block;
        block.setTopMargin(space_before);
        block.setBottomMargin(space_after);
        block.setAlignment(alignment);
        // A new document already holds one empty block. The first paragraph formats that block
        // instead of inserting another, which would leave an empty line at the top of the sheet.
        if (first_) {
            cursor_.setBlockFormat(block);
            cursor_.setBlockCharFormat(format);
            first_ = false;
        } else {
            cursor_.insertBlock(block, format);
        }
        cursor_.insertText(fitted(text, font_of(format), body_width()), format);
    }

    // Lines of a text one under the other, each a paragraph of its own.
    void lines(const QStringList &lines, const QTextCharFormat &format)
    {
        for (const QString &line : lines)
            paragraph(line, format, 0, Qt::AlignLeft, 0);
    }

    // Inserts a block without looking at first_, so a paragraph must have been written before;
    // write_head() sees to that.
    void heading(const QString &text)
    {
        QTextBlockFormat block;
        block.setTopMargin(10);
        block.setBottomMargin(4);
        const QTextCharFormat format = char_format(11, true);
        cursor_.insertBlock(block, format);
        cursor_.insertText(fitted(text, font_of(format), body_width()), format);
    }

    // A table of texts, the first row its header, repeated on every page.
    QTextTable *table(const std::vector<QStringList> &rows, const QList<qreal> &percent_widths,
        qreal points = TABLE_POINTS)
    {
        // The number of percentages sets the number of columns: cells of a row beyond it are
        // dropped, and a shorter row leaves its last cells empty.
        const int columns = int(percent_widths.size());
        std::vector<std::vector<CellText>> cells(static_cast<std::size_t>(columns));
        // The texts are gathered by column before anything is inserted, because the limit of one
        // column depends on the widest words of the others. The header is measured in bold, as it
        // is printed.
        for (std::size_t r = 0; r < rows.size(); ++r) {
            for (int c = 0; c < columns && c < rows[r].size(); ++c)
                cells[std::size_t(c)].push_back({rows[r][c], char_format(points, r == 0)});
        }
        const std::vector<qreal> limits = word_limits(cells, percent_widths);
        QTextTable *table = empty_table(int(rows.size()), columns, 1);
        QList<QTextLength> widths;
        for (const qreal width : percent_widths)
            widths.append(QTextLength(QTextLength::PercentageLength, width));
        // setFormat() replaces the whole format, so the widths are added to a copy of the table's
        // present one; a fresh format would lose the border, padding and repeated header.
        QTextTableFormat format = table->format();
        format.setColumnWidthConstraints(widths);
        table->setFormat(format);
        for (int r = 0; r < int(rows.size()); ++r) {
            for (int c = 0; c < columns && c < rows[std::size_t(r)].size(); ++c)
                set_cell(table, r, c, rows[std::size_t(r)][c], char_format(points, r == 0),
                    limits[std::size_t(c)], r == 0 ? HEADER_BACKGROUND : QColor());
        }
        return table;
    }

    QTextTable *empty_table(int rows, int columns, int header_rows)
    {
        QTextTableFormat format;
        format.setHeaderRowCount(header_rows);
        format.setCellPadding(2);
        format.setCellSpacing(0);
        format.setBorder(0.5);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderBrush(QColor(0x80, 0x80, 0x80));
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        format.setTopMargin(2);
        format.setBottomMargin(4);
        if (first_) {
            // The table must not be the first thing: the paragraph before it
            // carries the document's first block format.
            paragraph(QString());
        }
        // insertTable() leaves the cursor in the table's first cell. Without the move to the end,
        // the next paragraph would be written inside the table.
        QTextTable *table = cursor_.insertTable(rows, columns, format);
        cursor_.movePosition(QTextCursor::End);
        return table;
    }

    // The widest a word may be in each column of a table whose columns take
    // these percentages of the page's width, given the texts of each
    // column. The layout widens a column to its widest word, so while the
    // widest words of all columns fit side by side on the page, only a word
    // wider than the page is broken. Else the columns whose widest words
    // overrun their shares the most break their words at their shares, one
    // after the other, until the rest fit.
    std::vector<qreal> word_limits(
        const std::vector<std::vector<CellText>> &columns, const QList<qreal> &percent_widths) const
    {
        const std::size_t count = std::min(columns.size(), std::size_t(percent_widths.size()));
        std::vector<qreal> widest(count, 0);
        qreal together = 0;
        for (std::size_t c = 0; c < count; ++c) {
            for (const CellText &cell : columns[c]) {
                // Made anew for each cell, since cells of one column may differ in weight or
                // slant, such as a bold header above plain text.
                const QFontMetricsF metrics(font_of(cell.format), point_device());
                for (const QString &word : words_of(cell.text))
                    widest[c]
                        = std::max(widest[c], metrics.horizontalAdvance(word) * MEASURE_SPARE);
            }
            together += widest[c] + CELL_INSET;
        }
        // The starting limit is the whole page less the inset, so a column that the loop below
        // does not reach breaks a word only when the page itself is too narrow for it.
        std::vector<qreal> limits(columns.size(), body_width() - CELL_INSET);
        std::vector<std::size_t> order(count);
        std::iota(order.begin(), order.end(), 0);
        // The room for text in a column at its percentage. The floor of 1 keeps the limit positive
        // when the percentage leaves less than the inset.
        const auto share = [&percent_widths](std::size_t c) {
            return std::max(body_width() * percent_widths[qsizetype(c)] / 100 - CELL_INSET, 1.0);
        };
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return widest[a] - share(a) > widest[b] - share(b);
        });
        // On a page 500 wide with columns of 20 and 80 percent, the shares are 95 and 395. With
        // widest words of 200 and 310, together is 205 + 315 = 520, too much. The first column
        // overruns by 105 and is limited to 95; together falls to 415, and the second column keeps
        // its words whole.
        for (const std::size_t c : order) {
            // The order is by overrun, so once a column's widest word is within its share, the
            // later ones are as well, and limiting them would gain no room.
            if (together <= body_width() || widest[c] <= share(c))
                break;
            limits[c] = share(c);
            together -= widest[c] - share(c);
        }
        return limits;
    }

    // Puts the text into a cell; its words are broken only when wider than
    // `limit` points.
    void set_cell(QTextTable *table, int row, int column, const QString &text,
        const QTextCharFormat &format, qreal limit, const QColor &background = QColor()) const
    {
        QTextTableCell cell = table->cellAt(row, column);
        // An invalid colour leaves the cell's background alone. A valid one is added to the cell's
        // present format, so its other properties stay.
        if (background.isValid()) {
            QTextTableCellFormat cell_format = cell.format().toTableCellFormat();
            cell_format.setBackground(background);
            cell.setFormat(cell_format);
        }
        // The text goes in at the start of the cell, so a second call for the same cell would put
        // its text before the first one; each cell is filled once.
        QTextCursor cursor = cell.firstCursorPosition();
        cursor.insertText(fitted(text, font_of(format), limit), format);
    }

private:
    // A format from char_format() sets little more than size and weight; resolve() takes the rest,
    // such as the family, from the document's font, so that words are measured in the font they
    // are laid out in.
    QFont font_of(const QTextCharFormat &format) const { return format.font().resolve(font_); }

    QTextCursor cursor_;
    QFont font_;
    bool first_ = true;
};

// How the module computes a calculated row's dose, for the reviewer.
QString rule_text(const TableRow &row)
{
    // Only the wording is chosen here; dose_rule() makes the decision. A flat dose leaves the
    // switch and is described as entered.
    switch (dose_rule(row)) {
    case DoseRule::Filgrastim:
        return QStringLiteral("філграстим: за вагою");
    case DoseRule::Vincristine:
        return QStringLiteral("вінкристин: на ППТ, не більше 2 мг");
    case DoseRule::Auc:
        return QStringLiteral("AUC: за Калвертом");
    case DoseRule::BodySurface:
        return QStringLiteral("на ППТ");
    case DoseRule::BodyWeight:
        return QStringLiteral("на кг ваги");
    case DoseRule::Flat:
        break;
    }
    return QStringLiteral("як введено");
}

// The rounding step the module uses, where its rule rounds and the row asks
// for rounding.
QString rounding_text(const TableRow &row)
{
    // An empty text stands for a row whose dose is not calculated, the dash below for a calculated
    // row that is not rounded.
    if (!is_calculated_row(row))
        return QString();
    const DoseRule rule = dose_rule(row);
    if ((rule != DoseRule::BodySurface && rule != DoseRule::BodyWeight)
        || strip_ws(row.drug.round_step).isEmpty())
        return QStringLiteral("—");
    // The sheet shows the step of the rounding function chosen for the row, not the text that was
    // typed; a function other than the four named here is shown as 1.
    const QString function = rounding_function(row.drug.round_step);
    if (function == host::R_DOSE_10)
        return QStringLiteral("10");
    if (function == host::R_DOSE_100)
        return QStringLiteral("100");
    if (function == host::R_DOSE_01)
        return QStringLiteral("0.1");
    if (function == host::R_DOSE_001)
        return QStringLiteral("0.01");
    return QStringLiteral("1");
}

QString flags_text(const TableRow &row)
{
    // The order matters: a supporting drug is described as such even when it is also marked as
    // fixed, and neither kind gets the notes on rule, limit, division or infusion below.
    if (row.drug.support_only)
        return QStringLiteral("супровідний (без дози в модулі)");
    if (row.drug.fixed_dose)
        return QStringLiteral("фіксована доза");
    QString text = rule_text(row);
    // max_dose_of() decides whether a limit is mentioned, but the text printed is the one typed in
    // the draft, with only its blanks and breaks tidied.
    if (max_dose_of(row))
        text += QStringLiteral(", не більше %1 %2")
                    .arg(one_line(strip_ws(row.drug.max_dose)), one_line(dose_unit(row)));
    // A divisor of 1 changes nothing and is not mentioned; with 3 the note says that the daily
    // dose is spread over 3 administrations.
    if (const qint64 per_day = per_day_divisor(row); per_day > 1)
        text += QStringLiteral(", добова доза на %1 введення").arg(per_day);
    if (is_long_infusion(row))
        text += QStringLiteral(", інфузія %1 год від дня початку")
                    .arg(one_line(strip_ws(row.drug.infusion_hours)));
    return text;
}

QString concentrations_text(const TableRow &row)
{
    const QString initial = one_line(strip_ws(row.drug.init_conc));
    const QString final_ = one_line(strip_ws(row.drug.final_conc));
    if (initial.isEmpty() && final_.isEmpty())
        return QString();
    // With only a final concentration of 0.5 the cell reads "— → 0.5". Both values are filled in
    // one arg() call, so a "%2" typed in the first is not taken for a marker.
    return QStringLiteral("%1 → %2").arg(initial.isEmpty() ? QStringLiteral("—") : initial,
        final_.isEmpty() ? QStringLiteral("—") : final_);
}

QString row_name(const TableRow &row)
{
    return QStringLiteral("%1 (%2)").arg(one_line(row.drug.name), one_line(row_key(row)));
}

void write_head(Writer &out, const ReviewSheet &sheet)
{
    const RegimenDraft &draft = sheet.draft;
    out.paragraph(review_text::sheet_title(), char_format(10, true, MUTED_TEXT));
    // A title of blanks only is printed as "test". review_document_title() and review_footer()
    // fall back to the same word, and the three should be changed together.
    const QString title = strip_ws(draft.title);
    out.paragraph(
        title.isEmpty() ? QStringLiteral("test") : one_line(title), char_format(16, true), 2);
    const std::optional<qint64> cycle = parse_whole_number(draft.days_num);
    // "28" is printed as "28 дн". A text that is not a whole number, or one outside the range, is
    // quoted as typed, so the reader sees what the draft holds.
    QString cycle_text = cycle && *cycle >= 1 && *cycle <= MAX_CYCLE_DAYS
        ? QStringLiteral("%1 дн").arg(*cycle)
        : QStringLiteral("«%1» — не число днів від 1 до %2")
              .arg(one_line(draft.days_num))
              .arg(MAX_CYCLE_DAYS);
    out.paragraph(
        QStringLiteral("Довжина циклу: %1. День 0: %2.")
            .arg(cycle_text, draft.add_day0 ? QStringLiteral("так") : QStringLiteral("ні")),
        char_format(BODY_POINTS), 4);
}

void write_drug_table(Writer &out, const RegimenDraft &draft)
{
    out.heading(QStringLiteral("Препарати"));
    if (draft.rows.empty()) {
        out.paragraph(QStringLiteral("У таблиці немає препаратів."));
        return;
    }
    std::vector<QStringList> rows {{QStringLiteral("№"), QStringLiteral("Препарат (ключ)"),
        QStringLiteral("Доза на од."), QStringLiteral("Одиниці"), QStringLiteral("Шлях"),
        QStringLiteral("Дні"), QStringLiteral("Частота"), QStringLiteral("Розчинник"),
        QStringLiteral("Конц. поч. → кінц."), QStringLiteral("Округл."),
        QStringLiteral("Позначки")}};
    int number = 0;
    for (const TableRow &row : draft.rows) {
        rows.push_back({QString::number(++number), row_name(row), one_line(row.drug.default_dose),
            one_line(row.drug.units), one_line(row.drug.route), one_line(row.drug.days),
            one_line(row.drug.freq), one_line(strip_ws(row.drug.solvent)), concentrations_text(row),
            rounding_text(row), flags_text(row)});
    }
    // One percentage per column, 100 in all. A new column needs a heading, a cell in each row and
    // a width here, because table() takes its column count from this list.
    out.table(rows, {3, 14, 6, 8, 6, 7, 8, 14, 12, 8, 14});
}

void write_groups(Writer &out, const RegimenDraft &draft)
{
    out.heading(QStringLiteral("Комбіновані введення"));
    if (draft.combo_groups.empty()) {
        out.paragraph(QStringLiteral("Немає."));
        return;
    }
    std::vector<QStringList> rows {{QStringLiteral("Група"), QStringLiteral("Препарати"),
        QStringLiteral("Шлях"), QStringLiteral("Дні"), QStringLiteral("Частота"),
        QStringLiteral("Розчинник"), QStringLiteral("Об’єм розчинника")}};
    int number = 0;
    const QStringList labels = row_labels(draft.rows);
    for (const ComboGroup &group : draft.combo_groups) {
        QStringList names;
        for (const RowId iid : group.items) {
            // find_row() gives a pointer into draft.rows, so subtracting the start of the rows
            // yields the index of the row's label. A group may still name a row that was deleted;
            // the pointer is then null and a note takes the place of the name.
            const TableRow *row = draft.find_row(iid);
            names.append(row ? one_line(labels[row - draft.rows.data()])
                             : QStringLiteral("(вилучений рядок)"));
        }
        // The volume is the one in the solvent text unless the group has it calculated; a base,
        // when set, is named along with that.
        QString volume = QStringLiteral("як у розчиннику");
        if (group.auto_solvent) {
            volume = group.auto_solvent_base
                ? QStringLiteral("розраховується за %1").arg(one_line(*group.auto_solvent_base))
                : QStringLiteral("розраховується");
        }
        rows.push_back({QStringLiteral("К%1").arg(++number), names.join(QStringLiteral(" + ")),
            one_line(group.route), one_line(group.days), one_line(group.freq),
            one_line(strip_ws(group.solvent)), volume});
    }
    out.table(rows, {7, 30, 8, 10, 9, 20, 16});
}

// One calendar table for the columns [first, last] of the model.
void write_calendar_table(Writer &out, const CycleCalendarModel &model, int first, int last)
{
    const int rows = model.rowCount();
    const int columns = last - first + 1;
    // Every day as wide in every table, but day 0 may make the first one day
    // wider than the rest.
    const qreal day_width = 80.0 / std::max(columns, CALENDAR_DAYS_PER_TABLE + 1);
    // The names take 20 percent and the days of a full table share the other 80; a table with
    // fewer days asks for less than 100 in all.
    QList<qreal> percent_widths {20};
    for (int c = 0; c < columns; ++c)
        percent_widths.append(day_width);

    // The texts of the header row and of the names' column.
    const QTextCharFormat header = char_format(CALENDAR_POINTS, true);
    // One list per column: texts[0] holds the corner and the row names, texts[c + 1] the heading
    // of the table's day c. The marks inside the grid are not measured; they use the limits found
    // from the headings.
    std::vector<std::vector<CellText>> texts(std::size_t(columns + 1));
    texts[0].push_back({QStringLiteral("Препарат / день"), header});
    for (int c = 0; c < columns; ++c) {
        const int column = first + c;
        const QDate date
            = model.headerData(column, Qt::Horizontal, CycleCalendarModel::DateRole).toDate();
        // The date goes on a second line under the day number, and only when the model has one,
        // that is, not without a valid start date.
        QString text = QString::number(model.day_of_column(column));
        if (date.isValid())
            text += QChar(QChar::LineSeparator) + date.toString(QStringLiteral("dd.MM"));
        texts[std::size_t(c + 1)].push_back({text, header});
    }
    for (int r = 0; r < rows; ++r) {
        const bool support
            = model.headerData(r, Qt::Vertical, CycleCalendarModel::SupportRole).toBool();
        QTextCharFormat name = char_format(CALENDAR_POINTS, false, support ? MUTED_TEXT : QColor());
        name.setFontItalic(support);
        const QString label = printable_text(model.headerData(r, Qt::Vertical).toString());
        texts[0].push_back({support ? label + QStringLiteral(" (супровід)") : label, name});
    }
    const std::vector<qreal> limits = out.word_limits(texts, percent_widths);

    // One row and one column more than the model part shown, for the headings. This is why model
    // row r and day c land in the cell r + 1, c + 1 below.
    QTextTable *table = out.empty_table(rows + 1, columns + 1, 1);
    QList<QTextLength> widths;
    for (const qreal width : std::as_const(percent_widths))
        widths.append(QTextLength(QTextLength::PercentageLength, width));
    QTextTableFormat format = table->format();
    format.setColumnWidthConstraints(widths);
    format.setCellPadding(1);
    table->setFormat(format);

    // Column 0 is the names' heading and is not dimmed; the heading at c belongs to the model's
    // column first + c - 1.
    for (int c = 0; c <= columns; ++c) {
        const bool dimmed = c > 0
            && model.headerData(first + c - 1, Qt::Horizontal, CycleCalendarModel::DimmedRole)
                   .toBool();
        const CellText &cell = texts[std::size_t(c)][0];
        out.set_cell(table, 0, c, cell.text, cell.format, limits[std::size_t(c)],
            dimmed ? DIMMED_BACKGROUND : HEADER_BACKGROUND);
    }
    for (int r = 0; r < rows; ++r) {
        const CellText &cell = texts[0][std::size_t(r + 1)];
        out.set_cell(table, r + 1, 0, cell.text, cell.format, limits[0]);
    }
    const QTextCharFormat mark = char_format(CALENDAR_POINTS);
    for (int c = 0; c < columns; ++c) {
        const int column = first + c;
        const bool dimmed
            = model.headerData(column, Qt::Horizontal, CycleCalendarModel::DimmedRole).toBool();
        // The step is made at the end of the body, by the number of rows the mark covered, so rows
        // merged into a group are not visited again.
        for (int r = 0; r < rows;) {
            const QModelIndex index = model.index(r, column);
            const bool given = model.data(index, CycleCalendarModel::GivenRole).toBool();
            const int group = model.data(index, CycleCalendarModel::GroupRole).toInt();
            // Counts the rows joined downwards from r. If rows 2 and 3 each join the next one,
            // span becomes 3, the cells of rows 2 to 4 are merged and the loop goes on at row 5.
            // The test against rows keeps the count inside the table.
            int span = 1;
            // A combined group is one mark over the rows it joins.
            while (group > 0 && r + span < rows
                && model.data(model.index(r + span - 1, column), CycleCalendarModel::JoinsNextRole)
                       .toBool())
                ++span;
            // Merging comes before filling, so that the text and background go to the one cell
            // that covers the whole span.
            if (span > 1)
                table->mergeCells(r + 1, c + 1, span, 1);
            // A group's colour replaces the grey of a dimmed day, and without either the cell
            // keeps no background of its own.
            QColor background = dimmed ? DIMMED_BACKGROUND : QColor();
            if (given) {
                const qint64 count
                    = model.data(index, CycleCalendarModel::DailyCountRole).toLongLong();
                QString text = count > 1 ? QStringLiteral("%1×").arg(count) : QStringLiteral("●");
                if (group > 0) {
                    text += QChar(QChar::LineSeparator) + QStringLiteral("К%1").arg(group);
                    background = GROUP_BACKGROUND;
                }
                out.set_cell(
                    table, r + 1, c + 1, text, mark, limits[std::size_t(c + 1)], background);
            } else if (model.data(index, CycleCalendarModel::RunningRole).toBool()) {
                // A long infusion started on an earlier day goes on.
                out.set_cell(table, r + 1, c + 1, QStringLiteral("→"), mark,
                    limits[std::size_t(c + 1)], background);
            } else if (background.isValid()) {
                // An empty cell is touched only for its grey background; on other days it is left
                // as the table made it.
                out.set_cell(
                    table, r + 1, c + 1, QString(), mark, limits[std::size_t(c + 1)], background);
            }
            r += span;
        }
    }
}

void write_calendar(Writer &out, const ReviewSheet &sheet)
{
    out.heading(QStringLiteral("Календар циклу"));
    CycleCalendarModel model;
    model.set_draft(sheet.draft, sheet.findings);
    model.set_start_date(sheet.start);
    const int columns = model.columnCount();
    // No columns means the cycle length could not be used, no rows that there are no drugs. When
    // both are true the missing drugs are reported.
    if (columns == 0 || model.rowCount() == 0) {
        out.paragraph(model.rowCount() == 0
                ? QStringLiteral("Календар порожній: у таблиці немає препаратів.")
                : QStringLiteral("Календар не побудовано: довжина циклу не є числом днів від 1 "
                                 "до %1.")
                      .arg(MAX_CYCLE_DAYS));
        return;
    }
    if (sheet.start.isValid())
        out.paragraph(QStringLiteral("Дати — для зразкового пацієнта, день 1 = %1.")
                          .arg(sheet.start.toString(QStringLiteral("dd.MM.yyyy"))),
            char_format(TABLE_POINTS, false, MUTED_TEXT));
    // Day 0 rides with the first two weeks; days without any drug over a
    // whole table are told in one line instead of an empty grid.
    const int first_width
        = model.day_of_column(0) == 0 ? CALENDAR_DAYS_PER_TABLE + 1 : CALENDAR_DAYS_PER_TABLE;
    // The first column of a run of tables without drugs that is still to be told, or -1 when there
    // is none. With 14 days a table, 56 days from day 1 and drugs only in the first 14, it becomes
    // 14 at the second table and stays there, and one line tells of days 15 to 56.
    int empty_from = -1;
    const auto flush_empty = [&](int until) {
        if (empty_from < 0)
            return;
        out.paragraph(QStringLiteral("Дні %1–%2: без препаратів.")
                          .arg(model.day_of_column(empty_from))
                          .arg(model.day_of_column(until)),
            char_format(TABLE_POINTS, false, MUTED_TEXT));
        empty_from = -1;
    };
    for (int first = 0; first < columns;) {
        const int last
            = std::min(columns, first + (first == 0 ? first_width : CALENDAR_DAYS_PER_TABLE)) - 1;
        // The loop stops at the first day that is not dimmed; one such day is enough for the table
        // to be drawn.
        bool empty = true;
        for (int c = first; c <= last && empty; ++c)
            empty = model.headerData(c, Qt::Horizontal, CycleCalendarModel::DimmedRole).toBool();
        if (empty) {
            if (empty_from < 0)
                empty_from = first;
        } else {
            // Told before the table is drawn, to keep the days in order. At the first table
            // nothing is pending, so the column -1 passed then is not used.
            flush_empty(first - 1);
            write_calendar_table(out, model, first, last);
        }
        first = last + 1;
    }
    // A run that reaches the end of the cycle has no later table to bring it out.
    flush_empty(columns - 1);
    out.paragraph(QStringLiteral("● — введення; 2× — кількість введень за день; К1 — комбіноване "
                                 "введення 1 (одна позначка на всі його препарати); → — триває "
                                 "інфузія, почата раніше; сірі дні — без препаратів."),
        char_format(TABLE_POINTS, false, MUTED_TEXT));
}

void write_std_dosing(Writer &out, const RegimenDraft &draft)
{
    out.heading(QStringLiteral("Стандартне дозування"));
    QStringList lines;
    // Lines of blanks only are dropped and the others trimmed, so a text made of nothing but
    // blanks counts as empty and gets the note below.
    for (const QString &line : split_lines(draft.std_text)) {
        if (const QString trimmed = strip_ws(line); !trimmed.isEmpty())
            lines.append(printable_text(trimmed));
    }
    if (lines.isEmpty())
        out.paragraph(QStringLiteral("(порожньо)"), char_format(BODY_POINTS, false, MUTED_TEXT));
    for (const QString &line : std::as_const(lines))
        out.paragraph(line);
}

void write_doses(Writer &out, const ReviewSheet &sheet)
{
    out.heading(QStringLiteral("Дози"));
    out.paragraph(review_text::doses_notice(), char_format(BODY_POINTS, true));
    const ReviewDoses &doses = sheet.doses;
    // The notice above is printed in either case; without a finished run the reason follows it and
    // no patient is listed. lines_kept() is used because such a reason may run over several lines.
    if (doses.state != ReviewDoses::State::Done) {
        out.paragraph(lines_kept(review_text::doses_unavailable(doses)),
            char_format(BODY_POINTS, true, ERROR_TEXT), 4);
        return;
    }
    for (const PatientDoses &patient : doses.patients) {
        out.paragraph(printable_text(patient.label), char_format(BODY_POINTS + 0.5, true), 8);
        QString measures = printable_text(patient.measures);
        const QString bsa = QStringLiteral("ППТ: %1").arg(
            patient.bsa.isEmpty() ? QStringLiteral("—") : printable_text(patient.bsa));
        out.paragraph(measures.isEmpty() ? bsa : measures + QStringLiteral("; ") + bsa,
            char_format(TABLE_POINTS));
        for (const QString &note : patient.notes)
            out.paragraph(printable_text(note), char_format(TABLE_POINTS, true, ERROR_TEXT));
        // The label, measures and notes are already written at this point, so a patient without
        // doses is still shown, only without a table.
        if (patient.drugs.empty()) {
            out.paragraph(QStringLiteral("Немає препаратів із дозою."),
                char_format(TABLE_POINTS, false, MUTED_TEXT));
            continue;
        }
        std::vector<QStringList> rows {{QStringLiteral("Препарат"), QStringLiteral("Введено"),
            QStringLiteral("Доза на введення"), QStringLiteral("Разом за цикл"),
            QStringLiteral("Об’єм розчинника")}};
        const auto or_dash
            = [](const QString &text) { return text.isEmpty() ? QStringLiteral("—") : text; };
        // A fixed dose is marked as fixed even when it is also capped; the cap is told only for
        // the others. The mark follows the dose or its dash, so a capped "2 мг" reads "2 мг
        // (макс.)".
        for (const DrugDose &drug : patient.drugs) {
            rows.push_back({one_line(drug.name), or_dash(printable_text(drug.entered)),
                drug.fixed ? or_dash(printable_text(drug.dose)) + QStringLiteral(" (фіксована)")
                    : drug.capped ? or_dash(printable_text(drug.dose)) + QStringLiteral(" (макс.)")
                                  : or_dash(printable_text(drug.dose)),
                or_dash(printable_text(drug.total)),
                drug.fixed_solvent ? one_line(drug.solvent) + QStringLiteral(" (фіксований)")
                                   : or_dash(printable_text(drug.solvent))});
        }
        out.table(rows, {28, 18, 20, 17, 17});
    }
}

// The leading number of a printed amount ("441.6 мг" gives 441.6).
std::optional<double> leading_number(const QString &text)
{
    // Takes what stands before the first blank and reads it with a decimal point, whatever the
    // system's language. An empty text or a dash gives no value, which write_course() shows as
    // unknown and does not count as zero.
    const QString first = strip_ws(text).section(u' ', 0, 0);
    bool ok = false;
    const double value = QLocale::c().toDouble(first, &ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// Per drug with a lifetime limit: the amount of a cycle and of the course
// against the limit, and for each patient what the module gave over the
// course.
void write_course(Writer &out, const ReviewSheet &sheet)
{
    const DrugReference &reference = sheet.reference ? *sheet.reference : shipped_drug_reference();
    const std::vector<CourseAmount> courses = course_amounts(sheet.draft, reference);
    // Without a drug that has a lifetime limit the whole section is left out, heading included.
    if (courses.empty())
        return;
    out.heading(QStringLiteral("Сумарна доза за курс"));
    const std::optional<qint64> cycles = course_cycles(sheet.draft);
    // The function goes on after this notice: the table still gives the amount of one cycle and
    // the limits, with a dash for the course.
    if (!cycles) {
        out.paragraph(QStringLiteral("Кількість циклів не вказано: сумарну дозу за курс не "
                                     "пораховано."),
            char_format(BODY_POINTS, true, ERROR_TEXT));
    }
    const QString course_heading
        = cycles ? QStringLiteral("За курс (%1 цикл.)").arg(*cycles) : QStringLiteral("За курс");
    std::vector<QStringList> rows {{QStringLiteral("Препарат"), QStringLiteral("За цикл"),
        course_heading, QStringLiteral("Межа за життя")}};
    for (const CourseAmount &course : courses) {
        // Dereferenced without a test: this relies on course_amounts() listing only drugs that
        // have a lifetime limit.
        const LifetimeLimit &limit = *course.drug->lifetime;
        // The unit belongs to the basis of the limit. The amounts in this table are compared in
        // that unit, while the patients' table further down gives amounts in the drug's own unit.
        const QString unit = dose_basis_units(limit.basis, course.drug->unit);
        QStringList levels;
        if (limit.warning)
            levels.append(
                QStringLiteral("%1 %2").arg(printed_number(Json(limit.warning->value)), unit));
        if (limit.error)
            levels.append(
                QStringLiteral("%1 %2").arg(printed_number(Json(limit.error->value)), unit));
        const double total = cycles ? course.per_cycle * double(*cycles) : 0.0;
        // Only an amount above a level is marked. At 50 a cycle and a level of 400, 8 cycles give
        // exactly 400 and no mark, 9 give 450 and the mark.
        const bool over = cycles
            && ((limit.warning && total > limit.warning->value)
                || (limit.error && total > limit.error->value));
        rows.push_back({course.drug->name,
            QStringLiteral("%1 %2").arg(printed_number(Json(course.per_cycle)), unit),
            cycles ? QStringLiteral("%1 %2%3").arg(printed_number(Json(total)), unit,
                over ? QStringLiteral(" (понад межу)") : QString())
                   : QStringLiteral("—"),
            levels.join(QStringLiteral(" / "))});
    }
    out.table(rows, {30, 20, 25, 25});

    // Each patient's amounts over the course, as the module computed them
    // for a cycle (caps and rounding included).
    if (!cycles || sheet.doses.state != ReviewDoses::State::Done)
        return;
    std::vector<QStringList> amounts {{QStringLiteral("Пацієнт")}};
    for (const CourseAmount &course : courses)
        amounts.front().append(course.drug->name);
    for (const PatientDoses &patient : sheet.doses.patients) {
        QStringList line {printable_text(patient.label)};
        for (const CourseAmount &course : courses) {
            // A drug may stand in several rows of the draft, so its amount is the sum over
            // course.rows. If one row has no readable total or no known conversion, the whole sum
            // becomes a dash, since a partial sum would look like a smaller dose than was given.
            double cycle = 0;
            bool known = true;
            for (const int row : course.rows) {
                // Matched by the row's index in the draft and not by name, because the same drug
                // can occur more than once.
                const auto dose = std::find_if(patient.drugs.begin(), patient.drugs.end(),
                    [row](const DrugDose &drug) { return drug.row == row; });
                const std::optional<double> amount
                    = dose == patient.drugs.end() ? std::nullopt : leading_number(dose->total);
                // Brings the row's amount to the unit of the reference, the one printed after the
                // sum; rows entered in different units could not be added otherwise.
                const std::optional<double> factor = amount_factor(
                    dose_unit(sheet.draft.rows[std::size_t(row)]), course.drug->unit);
                if (!amount || !factor) {
                    known = false;
                    break;
                }
                cycle += *amount * *factor;
            }
            // The sum of one cycle times the number of cycles: 441.6 over 6 cycles is printed as
            // 2649.6. Each cycle is taken to be like the one computed.
            line.append(known ? QStringLiteral("%1 %2").arg(
                            printed_number(Json(cycle * double(*cycles))), course.drug->unit)
                              : QStringLiteral("—"));
        }
        amounts.push_back(line);
    }
    // The names get 30 percent and the drugs share 70, so two drugs get 35 each. There is at least
    // one drug here, as an empty list returned early, so the divisor is not zero.
    QList<qreal> widths(amounts.front().size(), 70.0 / qreal(amounts.front().size() - 1));
    widths.front() = 30;
    out.table(amounts, widths);
}

void write_preview(Writer &out, const ReviewSheet &sheet)
{
    out.heading(QStringLiteral("Надрукований протокол для зразкового пацієнта"));
    const ReviewDoses &doses = sheet.doses;
    // The preview comes from the same run as the doses, so it is missing whenever they are, and a
    // message stands in its place.
    if (doses.state != ReviewDoses::State::Done) {
        out.paragraph(
            review_text::preview_unavailable(doses), char_format(BODY_POINTS, true, ERROR_TEXT));
        return;
    }
    // Empty lines are kept here, unlike in write_std_dosing(), because they are part of the
    // printed protocol's shape.
    QStringList lines;
    for (const QString &line : split_lines(doses.preview))
        lines.append(printable_text(line));
    out.lines(lines, char_format(TABLE_POINTS + 0.5));
}

void write_findings(Writer &out, const ReviewSheet &sheet)
{
    out.heading(QStringLiteral("Зауваження перевірки"));
    if (sheet.findings.empty()) {
        out.paragraph(review_text::no_findings());
        return;
    }
    out.paragraph(findings_count_text(sheet.findings) + u'.');
    std::vector<QStringList> rows {{QStringLiteral("Вага"), QStringLiteral("Код"),
        QStringLiteral("Місце"), QStringLiteral("Зауваження")}};
    for (const Finding &finding : sheet.findings) {
        // The suggestion goes into the same cell on a line of its own; U+2028 does this without a
        // second paragraph.
        QString message = printable_text(finding.message);
        if (!finding.suggestion.isEmpty())
            message += QChar(QChar::LineSeparator) + QStringLiteral("Порада: ")
                + printable_text(finding.suggestion);
        rows.push_back({finding.severity == Severity::Error ? QStringLiteral("помилка")
                                                            : QStringLiteral("попередження"),
            finding.code, printable_text(place_text(finding.place)), message});
    }
    out.table(rows, {15, 17, 13, 55});
}

void write_fingerprint(Writer &out, const ReviewSheet &sheet)
{
    out.heading(QStringLiteral("Відбиток модуля"));
    // Without a fingerprint the reason is printed in its place, so the section is not silently
    // empty. The date and the program's version follow in both cases.
    if (sheet.fingerprint.isEmpty()) {
        out.paragraph(QStringLiteral("Відбиток не обчислено: %1")
                          .arg(printable_text(sheet.fingerprint_problem)),
            char_format(BODY_POINTS, true, ERROR_TEXT));
    } else {
        QTextCharFormat format = char_format(13, true);
        // The families are set on the format itself, so font_of() measures the line in this font
        // and not in the document's default one.
        format.setFontFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
        out.paragraph(review_text::fingerprint_line(sheet.fingerprint), format);
        out.paragraph(QStringLiteral("Той самий рядок дає «kavenor-tool inspect ФАЙЛ.tarvo "
                                     "--fingerprint» для файлу в бібліотеці Tarvodesk і "
                                     "повідомлення про експорт."),
            char_format(TABLE_POINTS, false, MUTED_TEXT));
    }
    out.paragraph(QStringLiteral("Дата: %1. Програма: %2.")
                      .arg(sheet.made.toString(QStringLiteral("dd.MM.yyyy HH:mm")),
                          printable_text(sheet.version)),
        char_format(BODY_POINTS), 6);
}

void write_signatures(Writer &out)
{
    out.heading(QStringLiteral("Підписи"));
    // Lines to write on. A run of underscores is a single word to fitted(), so it stays on one
    // line while its column has room.
    const QString blank = QString(28, QLatin1Char('_'));
    const QString short_blank = QString(16, QLatin1Char('_'));
    std::vector<QStringList> rows {
        {QString(), QStringLiteral("ПІБ"), QStringLiteral("Підпис"), QStringLiteral("Дата")}};
    for (const QString &who : {QStringLiteral("Склав:"), QStringLiteral("Перевірив:")})
        rows.push_back({who, blank, short_blank, short_blank});
    // The table is filled as usual and then stripped of its border and given more padding. The
    // change starts from the table's own format, which keeps the column widths set by table().
    QTextTable *table = out.table(rows, {16, 40, 24, 20}, BODY_POINTS);
    QTextTableFormat format = table->format();
    format.setBorder(0);
    format.setCellPadding(8);
    table->setFormat(format);
}

} // namespace

// Control characters and lone surrogates become U+FFFD one for one, so the text keeps its length
// and the reader sees that something stood there. Tabs, line feeds and carriage returns pass; a
// caller that needs a single line has to remove the breaks itself, as one_line() does.
QString printable_text(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A proper pair is copied whole and i is moved past its second half; looked at alone, that
        // half would be replaced as a lone surrogate.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
            continue;
        }
        const char16_t u = c.unicode();
        const bool control
            = (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || (u >= 0x7f && u < 0xa0);
        out += control || c.isSurrogate() ? QChar(QChar::ReplacementCharacter) : c;
    }
    return out;
}

// The caller owns the document. Its words are cut for the width of review_page_layout(), so it
// should be laid out at that width. A QGuiApplication has to exist by then, since fonts are
// measured here.
std::unique_ptr<QTextDocument> review_document(const ReviewSheet &sheet)
{
    auto document = std::make_unique<QTextDocument>();
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    // Without ligatures: "fi" stays two letters when the text is copied or
    // searched (Cyrillic and Latin need no shaping).
    font.setStyleStrategy(QFont::PreferNoShaping);
    font.setPointSizeF(BODY_POINTS);
    document->setDefaultFont(font);
    // The default margin would make the text area narrower than body_width(), and words measured
    // to fit the page could overrun it.
    document->setDocumentMargin(0);
    // Lines break at blanks, never inside a word (see fitted()).
    QTextOption option = document->defaultTextOption();
    option.setWrapMode(QTextOption::WordWrap);
    document->setDefaultTextOption(option);
    document->setMetaInformation(QTextDocument::DocumentTitle, review_document_title(sheet));

    // Made only after the default font is set, because the Writer copies it. write_head() must
    // stay first, as heading() relies on a paragraph before it.
    Writer out(document.get());
    write_head(out, sheet);
    write_drug_table(out, sheet.draft);
    write_groups(out, sheet.draft);
    write_calendar(out, sheet);
    write_std_dosing(out, sheet.draft);
    write_doses(out, sheet);
    write_course(out, sheet);
    write_preview(out, sheet);
    write_findings(out, sheet);
    write_fingerprint(out, sheet);
    write_signatures(out);
    return document;
}

QString review_document_title(const ReviewSheet &sheet)
{
    const QString title = strip_ws(sheet.draft.title);
    return review_text::sheet_title() + QStringLiteral(": ")
        + (title.isEmpty() ? QStringLiteral("test") : one_line(title));
}

QString review_footer(const ReviewSheet &sheet, int page, int pages)
{
    const QString title = strip_ws(sheet.draft.title);
    // The footer repeats the fingerprint line of the sheet, so a loose page can be matched to its
    // module; without a fingerprint it says so.
    const QString fingerprint = sheet.fingerprint.isEmpty()
        ? QStringLiteral("відбиток не обчислено")
        : review_text::fingerprint_line(sheet.fingerprint);
    // The four values are filled in one arg() call, so a "%3" typed in the title is printed as it
    // is and not replaced by the page number.
    return QStringLiteral("%1 · %2 · сторінка %3 з %4")
        .arg(title.isEmpty() ? QStringLiteral("test") : one_line(title), fingerprint,
            QString::number(page), QString::number(pages));
}

} // namespace kavenor
