/*
 * Keeps a text in a box, breaks it into positioned lines and applies editing keys to it. Changes
 * to the text, format, wrapping or box go through relayout(), which fits the box if auto size asks
 * for it and drops the cached lines; layout() rebuilds them when they are next read. Caret and
 * anchor are indices into the text and mark the two ends of the selection. Edits made by keys end
 * in edit(), which dispatches "change"; setText() dispatches nothing.
 */
#include "platform/display/TextField.h"

#include "platform/events/EventTypes.h"
#include "platform/events/Keyboard.h"
#include "platform/events/KeyboardEvent.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>
#include <limits>

namespace platform {

TextField::TextField() = default;

void TextField::setText(const QString& text) {
    if (text == _text) return;
    _text = text;
    // Both ends move to the new end of the text, as the old indices could lie beyond a shorter
    // one. Setting an equal text returns above and leaves the selection alone.
    _caret = static_cast<int>(_text.size());
    _anchor = _caret;
    relayout();
}

void TextField::setTextFormat(const TextFormat& format) {
    if (format == _format) return;
    _format = format;
    relayout();
}

void TextField::setType(TextFieldType type) {
    if (type == _type) return;
    _type = type;
    // A repaint is enough, because the layout does not depend on the type.
    invalidateContent();
}

void TextField::focusChanged(bool focused) {
    if (focused == _focused) return;
    _focused = focused;
    if (focused && _type == TextFieldType::Input) selectAll();
    // Needed even after selectAll(), which does nothing when the whole text is already selected.
    invalidateContent();
}

void TextField::setAutoSize(TextFieldAutoSize autoSize) {
    if (autoSize == _autoSize) return;
    _autoSize = autoSize;
    relayout();
}

void TextField::setWordWrap(bool wrap) {
    if (wrap == _wordWrap) return;
    _wordWrap = wrap;
    relayout();
}

double TextField::width() const {
    return _boxWidth * std::abs(scaleX());
}

double TextField::height() const {
    return _boxHeight * std::abs(scaleY());
}

void TextField::setWidth(double width) {
    // The box is kept unscaled: at scale 2, setting 200 stores 100, and width() returns 200 again.
    // At scale 0 the value is stored undivided.
    if (scaleX() != 0) width /= std::abs(scaleX());
    width = std::max(width, 0.0);
    if (width == _boxWidth) return;
    _boxWidth = width;
    // With auto size on and word wrap off, this fits the width to the text again, replacing the
    // one just set.
    relayout();
}

void TextField::setHeight(double height) {
    if (scaleY() != 0) height /= std::abs(scaleY());
    height = std::max(height, 0.0);
    if (height == _boxHeight) return;
    _boxHeight = height;
    // Under any auto size the height is replaced by that of the text.
    relayout();
}

double TextField::textWidth() const {
    layout();
    return _textWidth;
}

double TextField::textHeight() const {
    layout();
    return _textHeight;
}

void TextField::relayout() {
    // Dropped before fitting, so that fitBox() measures the new state and not the old lines.
    _layoutValid = false;
    fitBox();
    _layoutValid = false; // the box may have moved the lines
    invalidateContent();
}

void TextField::fitBox() {
    if (_autoSize == TextFieldAutoSize::None) return;
    layout();
    _boxHeight = _textHeight + 2 * kGutter;
    // With word wrap the width decides where lines break, so it stays as an input and only the
    // height follows.
    if (_wordWrap) return;
    const double oldWidth = _boxWidth;
    _boxWidth = _textWidth + 2 * kGutter;
    // Measured in the parent's units, with the sign of the scale. If the box shrinks from 100 to
    // 60 at scale 1, this is -40: Center moves x by +20 and Right by +40, which keeps the centre
    // or the right edge in place.
    const double grown = (_boxWidth - oldWidth) * scaleX();
    if (_autoSize == TextFieldAutoSize::Center)
        setX(x() - grown / 2);
    else if (_autoSize == TextFieldAutoSize::Right)
        setX(x() - grown);
}

// The returned reference is to the cache, so its lines change at the next rebuild after a
// relayout().
const std::vector<TextLine>& TextField::layout() const {
    if (_layoutValid) return _lines;
    _lines.clear();
    _textWidth = 0;
    _textHeight = 0;

    const QFont font = _format.qfont();
    const QFontMetricsF metrics(font);
    const double lineHeight = metrics.ascent() + metrics.descent();
    const double available = std::max(0.0, _boxWidth - 2 * kGutter);
    const double wrapWidth = _wordWrap ? available : std::numeric_limits<double>::max() / 4;

    QTextOption option;
    option.setWrapMode(_wordWrap ? QTextOption::WordWrap : QTextOption::NoWrap);

    // Paragraphs end at "\r\n", "\n" or "\r"; an empty text still has one
    // (empty) line, where the caret of an input field stands.
    int start = 0;
    double y = kGutter;
    while (true) {
        int end = start;
        while (end < _text.size() && _text[end] != u'\n' && _text[end] != u'\r')
            ++end;
        const QString paragraph = _text.mid(start, end - start);

        QTextLayout textLayout(paragraph, font);
        textLayout.setTextOption(option);
        textLayout.beginLayout();
        bool any = false;
        for (QTextLine line = textLayout.createLine(); line.isValid(); line = textLayout.createLine()) {
            line.setLineWidth(wrapWidth);
            TextLine laidOut;
            // Qt counts from the start of the paragraph, so its offset is added. In "ab\ncd" the
            // second line starts at 3.
            laidOut.start = start + line.textStart();
            laidOut.text = paragraph.mid(line.textStart(), line.textLength());
            laidOut.width = line.naturalTextWidth();
            laidOut.height = lineHeight;
            laidOut.y = y;
            laidOut.baseline = y + metrics.ascent();
            _lines.push_back(laidOut);
            y += lineHeight;
            any = true;
        }
        textLayout.endLayout();
        // Guarantees a line for each paragraph, whatever Qt returns for an empty one.
        if (!any) {
            _lines.push_back(TextLine{QString(), 0, y, y + metrics.ascent(), 0, lineHeight, start});
            y += lineHeight;
        }

        // A text ending in a break goes round once more with an empty paragraph, so "ab\n" has two
        // lines.
        if (end >= _text.size()) break;
        // "\r\n" is skipped as one break: in "a\r\nb" the paragraph ends at 1 and the next starts
        // at 3.
        start = end + ((_text[end] == u'\r' && end + 1 < _text.size() && _text[end + 1] == u'\n') ? 2 : 1);
    }

    // Alignment works from the box and each line's width. For a box of 100 and a line of 40, x is
    // 2 for Left, 30 for Center and 58 for Right.
    for (auto& line : _lines) {
        _textWidth = std::max(_textWidth, line.width);
        switch (_format.align) {
        case TextAlign::Left:
            line.x = kGutter;
            break;
        case TextAlign::Center:
            line.x = kGutter + (available - line.width) / 2;
            break;
        case TextAlign::Right:
            line.x = _boxWidth - kGutter - line.width;
            break;
        }
    }
    // y began at the gutter, so this leaves the sum of the line heights.
    _textHeight = y - kGutter;
    _layoutValid = true;
    return _lines;
}

void TextField::setSelection(int anchorIndex, int caretIndex) {
    const int length = static_cast<int>(_text.size());
    // Clamping lets applyKey() pass the caret plus or minus one unchecked: a step left from 0
    // stays at 0.
    const int anchor = std::clamp(anchorIndex, 0, length);
    const int caret = std::clamp(caretIndex, 0, length);
    if (anchor == _anchor && caret == _caret) return;
    _anchor = anchor;
    _caret = caret;
    invalidateContent();
}

void TextField::applyKey(const KeyboardEvent& event) {
    // The stage passes keys to whichever text field has the focus, so the type is checked here.
    if (_type != TextFieldType::Input) return;
    if (event.standardKey == StandardKey::SelectAll) {
        selectAll();
        return;
    }
    const int length = static_cast<int>(_text.size());
    const int begin = selectionBeginIndex();
    const int end = selectionEndIndex();
    const bool selected = begin != end;
    switch (event.keyCode) {
    // With no selection and the caret at 0 nothing is edited, and no "change" is dispatched.
    case Keyboard::BACKSPACE:
        if (selected)
            replaceSelection({});
        else if (_caret > 0)
            edit(QString(_text).remove(_caret - 1, 1), _caret - 1);
        return;
    case Keyboard::DELETE:
        if (selected)
            replaceSelection({});
        else if (_caret < length)
            edit(QString(_text).remove(_caret, 1), _caret);
        return;
    case Keyboard::LEFT:
        // A selection ends at the side the arrow points to.
        setSelection(selected ? begin : _caret - 1);
        return;
    case Keyboard::RIGHT:
        setSelection(selected ? end : _caret + 1);
        return;
    case Keyboard::HOME:
        setSelection(0);
        return;
    case Keyboard::END:
        setSelection(length);
        return;
    case Keyboard::ENTER:
        if (_multiline) replaceSelection(QStringLiteral("\n"));
        return;
    default:
        break;
    }
    // Control characters type nothing.
    if (event.charCode < 0x20 || event.charCode == 0x7F) return;
    const char32_t character = event.charCode;
    const QString typed = QString::fromUcs4(&character, 1);
    // The selection about to be replaced does not count. With a limit of 5 and 5 characters,
    // typing one is refused, but with 2 of them selected it gives 4 and passes.
    if (_maxChars > 0 && length - (end - begin) + typed.size() > _maxChars) return;
    replaceSelection(typed);
}

void TextField::replaceSelection(const QString& typed) {
    const int begin = selectionBeginIndex();
    // Typing "a" over [1, 3) of "hello" gives "halo" with the caret at 2. An empty string just
    // deletes the selection, and an empty selection makes this an insertion.
    edit(QString(_text).replace(begin, selectionEndIndex() - begin, typed),
         begin + static_cast<int>(typed.size()));
}

void TextField::edit(const QString& newText, int newCaret) {
    _text = newText;
    _caret = newCaret;
    _anchor = newCaret;
    relayout();
    // Sent last, so that listeners find text, caret and box already up to date.
    Event changed(EventTypes::CHANGE, true);
    dispatchEvent(changed);
}

std::optional<QRectF> TextField::ownBounds(bool) const {
    return QRectF(0, 0, _boxWidth, _boxHeight);
}

bool TextField::ownHitTest(QPointF p, bool) const {
    // The whole box counts, empty space included, but its right and bottom edges lie outside: in a
    // box 100 wide, 99.9 hits and 100 does not.
    return p.x() >= 0 && p.y() >= 0 && p.x() < _boxWidth && p.y() < _boxHeight;
}

} // namespace platform
