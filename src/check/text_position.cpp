#include "check/text_position.h"

#include <algorithm>

namespace kavenor {

TextPosition::TextPosition(QStringView text)
    : text_(text)
{
}

TextPosition::LineColumn TextPosition::at(qsizetype offset)
{
    if (offset < offset_) {
        offset_ = 0;
        here_ = {};
    }
    offset = std::min(offset, text_.size());
    while (offset_ < offset) {
        const QChar c = text_[offset_];
        ++offset_;
        if (c == u'\n' || (c == u'\r' && (offset_ == text_.size() || text_[offset_] != u'\n'))) {
            ++here_.line;
            here_.column = 1;
        } else if (c == u'\r'
            || (c.isHighSurrogate() && offset_ < text_.size() && text_[offset_].isLowSurrogate())) {
            // The CR of a CR LF and the first half of a pair take no column.
        } else {
            ++here_.column;
        }
    }
    return here_;
}

} // namespace kavenor
