/*
 * Checks text measuring, box fitting, line placement and keyboard editing of a text field, without
 * a visible window. The layout tests build a bare field and compare its lines and box with Qt's
 * own metrics for the same font. The editing tests put an input field on a headless stage, send
 * taps and keys through that stage, and read back the text, the caret and a log of focus and
 * change events. Order matters there: a field receives keys only once it has focus, and gaining
 * focus by a tap selects its whole text.
 */
#include "support/HeadlessStage.h"
#include "support/LogCapture.h"

#include "platform/display/TextField.h"
#include "platform/events/EventTypes.h"
#include "platform/events/FocusEvent.h"
#include "platform/events/Keyboard.h"
#include "platform/events/KeyboardEvent.h"

#include <QFontInfo>
#include <QFontMetricsF>

#include <gtest/gtest.h>

using namespace platform;

namespace {

TextFormat arial(double size, TextAlign align = TextAlign::Left) {
    TextFormat format;
    format.font = "Arial";
    format.size = size;
    format.align = align;
    return format;
}

// The box keeps its default size of 100 × 100 unless auto-size is on. Auto-size is set before the
// text, so the text is fitted as it arrives.
std::shared_ptr<TextField> field(const QString& text, TextFieldAutoSize autoSize = TextFieldAutoSize::None) {
    auto tf = std::make_shared<TextField>();
    tf->setTextFormat(arial(20));
    tf->setAutoSize(autoSize);
    tf->setText(text);
    return tf;
}

} // namespace

TEST(TextField, ArialIsDrawnWithLiberationSans) {
    // QFontInfo reports the family Qt actually matched, whereas QFont would only give back the
    // requested name "Arial".
    const QFontInfo info(arial(12).qfont());
    EXPECT_EQ(info.family(), "Liberation Sans");
}

TEST(TextField, MeasuresTextWithTheFontMetrics) {
    auto tf = field("Hello");
    const QFontMetricsF metrics(arial(20).qfont());
    EXPECT_NEAR(tf->textWidth(), metrics.horizontalAdvance("Hello"), 0.5);
    EXPECT_NEAR(tf->textHeight(), metrics.ascent() + metrics.descent(), 1e-9);
    // Two lines are twice as tall.
    tf->setText("Hello\nWorld");
    EXPECT_NEAR(tf->textHeight(), 2 * (metrics.ascent() + metrics.descent()), 1e-9);
    EXPECT_EQ(tf->numLines(), 2);
    EXPECT_EQ(tf->layout()[1].text, "World");
    // "Hello" takes indices 0 to 4 and the line break index 5, so the second line starts at 6: the
    // break counts in the text's indices but belongs to no line's text.
    EXPECT_EQ(tf->layout()[1].start, 6);
}

TEST(TextField, LongerTextIsWider) {
    auto shortText = field("ab");
    auto longText = field("abcdefgh");
    // Four times as many letters, but letter widths differ, so the bound is three times rather
    // than four.
    EXPECT_GT(longText->textWidth(), 3 * shortText->textWidth());
    auto bold = field("abcdefgh");
    TextFormat boldFormat = arial(20);
    boldFormat.bold = true;
    // The format is replaced after the text is set, so this also needs the field to measure its
    // text again.
    bold->setTextFormat(boldFormat);
    EXPECT_GT(bold->textWidth(), longText->textWidth());
}

struct AutoSizeCase {
    const char* name;
    TextFieldAutoSize autoSize;
    double expectedXShiftFactor; // of the width gained: 0 left, -0.5 centre, -1 right
};

class AutoSize : public ::testing::TestWithParam<AutoSizeCase> {};

TEST_P(AutoSize, FitsTheBoxToTheTextAroundItsAnchor) {
    const auto c = GetParam();
    auto tf = field("");
    tf->setWidth(10);
    tf->setX(100);
    tf->setAutoSize(c.autoSize);
    // Read after auto-size is switched on, since that alone may refit the box of the empty text.
    // If the width then grows by 80, x stays put for Left, falls by 40 for Center and by 80 for
    // Right.
    const double before = tf->width();
    const double xBefore = tf->x();
    tf->setText("Orientation Lock: ON");
    // The 4 is a margin of 2 pixels on either side of the text, the same margin that puts a
    // left-aligned line at x = 2.
    EXPECT_NEAR(tf->width(), tf->textWidth() + 4, 1e-9);
    EXPECT_NEAR(tf->height(), tf->textHeight() + 4, 1e-9);
    EXPECT_NEAR(tf->x(), xBefore + c.expectedXShiftFactor * (tf->width() - before), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Anchors, AutoSize,
                         ::testing::Values(AutoSizeCase{"Left", TextFieldAutoSize::Left, 0},
                                           AutoSizeCase{"Center", TextFieldAutoSize::Center, -0.5},
                                           AutoSizeCase{"Right", TextFieldAutoSize::Right, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextField, WithoutAutoSizeTheBoxStays) {
    auto tf = field("A rather long line of text that overflows");
    EXPECT_EQ(tf->width(), 100);
    EXPECT_EQ(tf->height(), 100);
    tf->setWidth(250);
    tf->setHeight(30);
    EXPECT_EQ(tf->width(), 250);
    EXPECT_EQ(tf->height(), 30);
    EXPECT_EQ(tf->scaleX(), 1); // the box changes, not the scale
    EXPECT_EQ(tf->getBounds(tf.get()), QRectF(0, 0, 250, 30));
}

TEST(TextField, WordWrapBreaksAtTheBoxAndAutoSizeGrowsTheHeightOnly) {
    auto tf = field("one two three four five six seven eight nine ten");
    tf->setWidth(120);
    // Wrapping comes on before auto-size: without it, Left would fit the width to the text and the
    // 120 would be lost. With it, lines break within 120 - 4 = 116 pixels and only the height
    // follows the text.
    tf->setWordWrap(true);
    tf->setAutoSize(TextFieldAutoSize::Left);
    EXPECT_GT(tf->numLines(), 2);
    EXPECT_EQ(tf->width(), 120);
    EXPECT_NEAR(tf->height(), tf->textHeight() + 4, 1e-9);
    for (const auto& line : tf->layout())
        EXPECT_LE(line.width, 120 - 4);
}

TEST(TextField, AlignmentPlacesLinesInTheBox) {
    auto tf = field("Hi");
    tf->setWidth(200);
    // Measured once and used for all three alignments, as the font and size stay the same. With w
    // = 20 in the inner width of 196, the line starts at 2, then at 2 + 88 = 90, then at 178.
    const double w = tf->layout()[0].width;
    EXPECT_DOUBLE_EQ(tf->layout()[0].x, 2);
    tf->setTextFormat(arial(20, TextAlign::Center));
    EXPECT_NEAR(tf->layout()[0].x, 2 + (196 - w) / 2, 1e-9);
    tf->setTextFormat(arial(20, TextAlign::Right));
    EXPECT_NEAR(tf->layout()[0].x, 198 - w, 1e-9);
}

namespace {

// The field covers 100 × 30 pixels at the stage's origin, so a tap at (10, 10) hits it and one at
// (500, 500) meets the empty stage. The listeners write to the log in the order events arrive, and
// a change entry holds the text as it is after the edit.
struct InputField : ::testing::Test {
    support::HeadlessStage headless;
    std::shared_ptr<TextField> entry = std::make_shared<TextField>();
    QStringList log;

    InputField() {
        entry->setType(TextFieldType::Input);
        entry->setText("12");
        entry->setWidth(100);
        entry->setHeight(30);
        headless.stage().addChild(entry);
        entry->addEventListener(FocusEvent::FOCUS_IN, [this](Event&) { log << "focusIn"; });
        entry->addEventListener(FocusEvent::FOCUS_OUT, [this](Event&) { log << "focusOut"; });
        entry->addEventListener(EventTypes::CHANGE, [this](Event&) { log << "change " + entry->text(); });
    }
};

} // namespace

TEST_F(InputField, PressGivesFocusAndPressElsewhereTakesIt) {
    headless.tap(10, 10);
    EXPECT_EQ(headless.stage().focus(), entry.get());
    headless.tap(500, 500);
    EXPECT_EQ(headless.stage().focus(), nullptr);
    EXPECT_EQ(log, (QStringList{"focusIn", "focusOut"}));
}

TEST_F(InputField, FocusOutHappensBeforeThePressElsewhereIsDispatched) {
    headless.tap(10, 10);
    QString textWhenPressed;
    // Added after the first tap, so it sees only the second press. It copies the log at that
    // moment, which shows whether focusOut had already been delivered.
    headless.stage().addEventListener("mouseDown", [&](Event&) { textWhenPressed = log.join(","); });
    headless.press(500, 500);
    EXPECT_EQ(textWhenPressed, "focusIn,focusOut");
}

TEST_F(InputField, TypedKeysEditAtTheCaret) {
    headless.tap(10, 10);
    headless.key(Keyboard::END); // the caret after the text, nothing selected
    headless.type("3");
    headless.key(Keyboard::BACKSPACE);
    headless.key(Keyboard::BACKSPACE);
    headless.type("9");
    // The caret moves between "1" and "9", so the next digit makes "109". Moving it logs no
    // change.
    headless.key(Keyboard::LEFT);
    headless.type("0");
    EXPECT_EQ(entry->text(), "109");
    EXPECT_EQ(log,
              (QStringList{"focusIn", "change 123", "change 12", "change 1", "change 19", "change 109"}));
}

TEST_F(InputField, FocusSelectsTheWholeTextAndTypingReplacesIt) {
    headless.tap(10, 10);
    EXPECT_EQ(entry->selectionBeginIndex(), 0);
    EXPECT_EQ(entry->selectionEndIndex(), 2);
    headless.type("7");
    EXPECT_EQ(entry->text(), "7");
    EXPECT_EQ(entry->caretIndex(), 1);
    EXPECT_EQ(entry->selectionBeginIndex(), entry->selectionEndIndex()) << "the edit ends the selection";
}

// One key pressed while "234" of "12345" is selected, with the text and caret expected afterwards.
struct SelectionKey {
    const char* name;
    std::uint32_t keyCode;
    std::uint32_t charCode;
    StandardKey standardKey;
    const char* text;
    int caret;
};

class InputFieldSelection : public InputField, public ::testing::WithParamInterface<SelectionKey> {};

TEST_P(InputFieldSelection, AKeyActsOnTheSelectedMiddle) {
    const SelectionKey& c = GetParam();
    entry->setText("12345");
    headless.stage().setFocus(entry.get());
    // Set after the focus, because gaining focus can select the whole text. The end index is
    // exclusive: 1 to 4 covers three characters.
    entry->setSelection(1, 4); // "234"
    headless.key(c.keyCode, c.charCode, {.standardKey = c.standardKey});
    EXPECT_EQ(entry->text(), c.text);
    EXPECT_EQ(entry->caretIndex(), c.caret);
    // Only select-all leaves a selection, from 0 to the caret at 5. After the other keys the
    // selection is empty and its start equals the caret.
    const bool all = c.standardKey == StandardKey::SelectAll;
    EXPECT_EQ(entry->selectionBeginIndex(), all ? 0 : c.caret);
}

// Backspace and Delete both remove just the selection, with no further character. The arrows drop
// it and land on its near edge, 1 or 4, rather than stepping on from the caret. Select-all is
// recognised by its standard key, and its character code of 0 types nothing.
INSTANTIATE_TEST_SUITE_P(
    Keys, InputFieldSelection,
    ::testing::Values(SelectionKey{"Typed", '9', '9', StandardKey::None, "195", 2},
                      SelectionKey{"Backspace", Keyboard::BACKSPACE, Keyboard::BACKSPACE, StandardKey::None,
                                   "15", 1},
                      SelectionKey{"Delete", Keyboard::DELETE, 0, StandardKey::None, "15", 1},
                      SelectionKey{"LeftGoesToTheStart", Keyboard::LEFT, 0, StandardKey::None, "12345", 1},
                      SelectionKey{"RightGoesToTheEnd", Keyboard::RIGHT, 0, StandardKey::None, "12345", 4},
                      SelectionKey{"SelectAll", 'A', 0, StandardKey::SelectAll, "12345", 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InputField, ATypedCharacterThatReplacesTheSelectionFitsWithinMaxChars) {
    entry->setMaxChars(2);
    headless.tap(10, 10);
    // The field is already full with two characters. The limit applies to the result, 2 - 2 + 1 =
    // 1, so the digit is accepted.
    headless.type("9");
    EXPECT_EQ(entry->text(), "9");
}

TEST_F(InputField, PreventedKeyDownDoesNotEdit) {
    // Only backspace and the digits pass.
    entry->addEventListener<KeyboardEvent>(KeyboardEvent::KEY_DOWN, [](KeyboardEvent& e) {
        const bool digit = e.keyCode >= Keyboard::NUMBER_0 && e.keyCode <= Keyboard::NUMBER_9;
        if (!digit && e.keyCode != Keyboard::BACKSPACE) e.preventDefault();
    });
    headless.tap(10, 10);
    entry->setSelection(2); // the caret after the text (the listener stops End)
    // Each character is a key press of its own: "4" and "5" pass, while "a", "-" and the space are
    // cancelled before they edit.
    headless.type("4a-5 ");
    EXPECT_EQ(entry->text(), "1245");
    headless.key(Keyboard::BACKSPACE);
    EXPECT_EQ(entry->text(), "124");
}

TEST_F(InputField, KeysGoToTheStageWithoutFocusAndDoNotEdit) {
    std::vector<std::uint32_t> stageKeys;
    headless.stage().addEventListener<KeyboardEvent>(
        KeyboardEvent::KEY_DOWN, [&](KeyboardEvent& e) { stageKeys.push_back(e.keyCode); });
    headless.key(Keyboard::F1);
    headless.type("7");
    EXPECT_EQ(entry->text(), "12");
    EXPECT_EQ(stageKeys, (std::vector<std::uint32_t>{Keyboard::F1, Keyboard::NUMBER_0 + 7}));
    // With focus the key bubbles from the field up to the stage.
    headless.tap(10, 10);
    headless.key(Keyboard::MENU);
    // Only the last key is compared, as the list still holds the two pressed before the field had
    // focus.
    EXPECT_EQ(stageKeys.back(), Keyboard::MENU);
}

TEST_F(InputField, DynamicFieldsTakeNoFocusAndNoKeys) {
    entry->setType(TextFieldType::Dynamic);
    headless.tap(10, 10);
    EXPECT_EQ(headless.stage().focus(), nullptr);
    headless.type("5");
    EXPECT_EQ(entry->text(), "12");
}

TEST_F(InputField, MaxCharsAndMultilineLimitTheEdits) {
    entry->setMaxChars(3);
    headless.tap(10, 10);
    headless.key(Keyboard::END);
    // The "3" fills the field to its limit of three, and "4" and "5" are dropped without moving
    // the caret.
    headless.type("345");
    EXPECT_EQ(entry->text(), "123");
    headless.key(Keyboard::ENTER);
    EXPECT_EQ(entry->text(), "123");
    // Zero means no limit. It has to be lifted as well as multiline allowed, since the line break
    // is a fourth character. A break at the end opens an empty second line.
    entry->setMaxChars(0);
    entry->setMultiline(true);
    headless.key(Keyboard::ENTER);
    EXPECT_EQ(entry->text(), "123\n");
    EXPECT_EQ(entry->numLines(), 2);
}

TEST_F(InputField, FocusIsLostWithTheStage) {
    headless.tap(10, 10);
    EXPECT_TRUE(entry->hasFocus());
    // The fixture's own pointer keeps the field alive after its removal, so it can still be asked
    // about its focus.
    headless.stage().removeChild(entry.get());
    EXPECT_EQ(headless.stage().focus(), nullptr);
    EXPECT_FALSE(entry->hasFocus());
    EXPECT_EQ(log, (QStringList{"focusIn", "focusOut"}));
    headless.type("5");
    EXPECT_EQ(entry->text(), "12");
}

TEST(TextField, AMissingFontIsLoggedOnceAndTheTextIsStillLaidOutAndDrawn) {
    // Capturing starts before the format is used, so the line is caught whichever call looks the
    // font up first.
    support::LogCapture log;
    TextFormat missing = arial(20);
    missing.font = QStringLiteral("Huvela No Such Family");
    auto tf = std::make_shared<TextField>();
    tf->setTextFormat(missing);
    tf->setAutoSize(TextFieldAutoSize::Left);
    tf->setText("Hello");
    EXPECT_GT(tf->textWidth(), 10);
    EXPECT_GT(tf->textHeight(), 10);
    tf->setText("Hello again");
    (void)missing.qfont();
    const QStringList lines = log.linesContaining(QStringLiteral("Huvela No Such Family"));
    ASSERT_EQ(lines.size(), 1) << log.lines().join('\n').toStdString();
    EXPECT_TRUE(
        lines[0].startsWith(QStringLiteral("[TextFormat] font \"Huvela No Such Family\" is missing")));
    // The bundled stand-in for Arial, and generic families, are no missing fonts.
    for (const char* family : {"Arial", "Liberation Sans", "sans-serif"}) {
        TextFormat present = arial(12);
        present.font = QString::fromLatin1(family);
        (void)present.qfont();
    }
    // Counts missing-font lines for any family: the one from above is still the only one, so the
    // three families added none.
    EXPECT_EQ(log.linesContaining(QStringLiteral("is missing")).size(), 1);
}
