// Line and column of a place in a box's text, as the user counts them.
#pragma once

#include <QStringView>

namespace kavenor {

// Lines break at LF, CR LF and CR; columns count characters (a pair of
// surrogates is one), both from 1. Asking for places in ascending order
// costs one pass over the text in all.
class TextPosition
{
public:
    explicit TextPosition(QStringView text);

    struct LineColumn
    {
        int line = 1;
        int column = 1;
    };
    // The line and column of the character at offset (UTF-16 units).
    LineColumn at(qsizetype offset);

private:
    QStringView text_;
    qsizetype offset_ = 0;
    LineColumn here_;
};

} // namespace kavenor
