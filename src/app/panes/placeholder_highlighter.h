// Marks the placeholders of the protocol or comments box as they are typed:
// names that create() fills in one way, names the module would print as
// typed (unknown, a day outside the cycle, or never defined by create())
// another way, with a wavy underline and the finding as tooltip. What a name
// becomes is the core's PlaceholderNames; this only paints it.
#pragma once

#include "check/finding.h"
#include "check/placeholder_names.h"

#include <QSyntaxHighlighter>

#include <memory>
#include <optional>
#include <vector>

class QPlainTextEdit;

namespace kavenor {

class PlaceholderHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    // Marks the document of the box; names of an empty draft until
    // set_names().
    PlaceholderHighlighter(QTextDocument *document, Box box);

    // The names of the draft as it now stands; the text is marked afresh
    // only when that changes a mark.
    void set_names(std::shared_ptr<const PlaceholderNames> names);

    // Shows the finding of a mark as the tooltip of the box's text.
    void show_tooltips_in(QPlainTextEdit *edit);

    // The marks of the whole text, positions in the document.
    const std::vector<PlaceholderMark> &marks() const { return marks_; }
    // The finding of the mark at a position of the document, if any.
    std::optional<Finding> finding_at(int position) const;

    static QTextCharFormat live_format();
    static QTextCharFormat literal_format();

protected:
    void highlightBlock(const QString &text) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Scans the whole text; true when the marks changed.
    bool rescan();
    void text_changed(int position, int removed, int added);

    Box box_;
    std::shared_ptr<const PlaceholderNames> names_;
    std::vector<PlaceholderMark> marks_;
    bool spans_blocks_ = false; // a mark runs over a line break
    bool rehighlight_pending_ = false;
    QPlainTextEdit *edit_ = nullptr;
};

} // namespace kavenor
