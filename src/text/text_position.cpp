#include "text/text_position.h"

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
    const char16_t *const data = text_.utf16();
    const qsizetype size = text_.size();
    for (; offset_ < offset; ++offset_) {
        const char16_t c = data[offset_];
        if (c > u'\r' && (c < 0xD800 || c > 0xDBFF)) {
            ++here_.column; // the common case: neither a break nor half a pair
        } else if (c == u'\n'
            || (c == u'\r' && (offset_ + 1 == size || data[offset_ + 1] != u'\n'))) {
            ++here_.line;
            here_.column = 1;
        } else if (c == u'\r'
            || (c >= 0xD800 && offset_ + 1 < size && QChar::isLowSurrogate(data[offset_ + 1]))) {
            // The CR of a CR LF and the first half of a pair take no column.
        } else {
            ++here_.column;
        }
    }
    return here_;
}

} // namespace kavenor
