#pragma once

#include "platform/display/InteractiveObject.h"
#include "platform/display/TextFormat.h"

#include <QFont>

#include <algorithm>

#include <vector>

namespace platform {

class KeyboardEvent;

enum class TextFieldType { Dynamic, Input };
// How the box follows the text: not at all, or fitted to it, keeping the
// left edge, the centre or the right edge in place. With word wrap the width
// stays and only the height follows.
enum class TextFieldAutoSize { None, Left, Center, Right };

// One laid-out line, in the field's coordinates.
struct TextLine {
    QString text;
    double x = 0; // left end of the line
    double y = 0; // top of the line
    double baseline = 0;
    double width = 0;
    double height = 0;
    int start = 0; // index of the line's first character in text()
};

// A box of text in one format. The box (width, height) is the field's size;
// the text is laid out 2 units inside it on each side. Line breaks ("\n" or
// "\r") always break; with word wrap long lines also break at the box width.
//
// Input fields take the keyboard focus when pressed, and an input field that
// gets the focus selects its whole text, so that typing replaces it. A
// key-down on a focused input field is dispatched first; unless a listener
// prevents it, the field applies it: a character replaces the selection (or
// is inserted at the caret), backspace and delete remove the selection or one
// character, left and right move the caret (home and end to either end) and
// end the selection, select-all selects the whole text, enter breaks the line
// when multiline. Each edit dispatches "change".
class TextField : public InteractiveObject {
public:
    static constexpr double kGutter = 2;

    TextField();

    const QString& text() const { return _text; }
    void setText(const QString& text);
    const TextFormat& textFormat() const { return _format; }
    void setTextFormat(const TextFormat& format);

    TextFieldType type() const { return _type; }
    void setType(TextFieldType type);
    TextFieldAutoSize autoSize() const { return _autoSize; }
    void setAutoSize(TextFieldAutoSize autoSize);
    bool multiline() const { return _multiline; }
    void setMultiline(bool multiline) { _multiline = multiline; }
    void setWordWrap(bool wrap);
    bool selectable() const { return _selectable; }
    void setSelectable(bool selectable) { _selectable = selectable; }
    // 0: no limit.
    int maxChars() const { return _maxChars; }
    void setMaxChars(int maxChars) { _maxChars = maxChars; }

    // The box. Setting a side resizes the box, not the scale.
    double width() const override;
    double height() const override;
    void setWidth(double width) override;
    void setHeight(double height) override;

    // The laid-out text's size, without the gutters.
    double textWidth() const;
    double textHeight() const;
    int numLines() const { return static_cast<int>(layout().size()); }
    const std::vector<TextLine>& layout() const;
    QFont font() const { return _format.qfont(); }

    // The caret's index in text(): where typed characters go. It is one end
    // of the selection; the anchor is the other.
    int caretIndex() const { return _caret; }
    // The selected characters are [begin, end); begin == end selects none.
    int selectionBeginIndex() const { return std::min(_anchor, _caret); }
    int selectionEndIndex() const { return std::max(_anchor, _caret); }
    // Whether the field has the keyboard focus (and so shows its caret).
    bool hasFocus() const { return _focused; }
    // Puts the caret at `caretIndex`, selecting nothing.
    void setSelection(int caretIndex) { setSelection(caretIndex, caretIndex); }
    // Selects from `anchorIndex` to `caretIndex` (either way round).
    void setSelection(int anchorIndex, int caretIndex);
    void selectAll() { setSelection(0, static_cast<int>(_text.size())); }

    bool takesFocusOnPress() const override { return _type == TextFieldType::Input; }
    // Applies a key that the stage dispatched to this field and nobody prevented.
    void applyKey(const KeyboardEvent& event);

    std::optional<QRectF> ownBounds(bool includeLines) const override;
    bool ownHitTest(QPointF contentPoint, bool shapeFlag) const override;

protected:
    void focusChanged(bool focused) override;

private:
    void relayout();
    void fitBox();
    void edit(const QString& newText, int newCaret);
    // The text with the selection replaced by `typed`, the caret after it.
    void replaceSelection(const QString& typed);

    QString _text;
    TextFormat _format;
    TextFieldType _type = TextFieldType::Dynamic;
    TextFieldAutoSize _autoSize = TextFieldAutoSize::None;
    bool _multiline = false;
    bool _wordWrap = false;
    bool _selectable = true;
    int _maxChars = 0;
    double _boxWidth = 100;
    double _boxHeight = 100;
    int _caret = 0;
    int _anchor = 0;
    bool _focused = false;

    mutable bool _layoutValid = false;
    mutable std::vector<TextLine> _lines;
    mutable double _textWidth = 0;
    mutable double _textHeight = 0;
};

} // namespace platform
