#include "app/ui/kit/DesignSystem/Components/DSInlineMessage.h"
#include "app/ui/kit/DesignSystem/Components/ShortcutCard.h"
#include "app/ui/kit/DesignSystem/Components/ShortcutKeyVisual.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSTextFit.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/tests/ValueControlsTestSupport.h"
#include "app/ui/kit/tests/WidgetEvents.h"

#include <QAbstractButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kestrovane::shortcutCardTests {
namespace {

using Style = ShortcutCard::Style;
using DS::Colors::System;

struct Counts {
    int taps = 0;
    int resets = 0;
};

struct CardOptions {
    Style style = Style::settings;
    std::vector<QString> keys { QString::fromUtf8("⌘"), QString::fromUtf8("⇧"), "5" };
    bool isRecording = false;
    bool showsConflict = false;
    std::optional<ShortcutCard::Message> message;
    bool showsReset = true;
    bool withReset = true;
    std::optional<QString> prefix = QStringLiteral("shortcut_recordScreen");
};

// A card in a window of its own, shown and active, counting what it runs.
struct CardWindow {
    QWidget window;
    Counts counts;
    ShortcutCard* card;

    explicit CardWindow(const CardOptions& options = {})
    {
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(20, 20, 20, 20);
        std::function<void()> reset;
        if (options.withReset)
            reset = [this] { ++counts.resets; };
        card = new ShortcutCard("Record the screen", options.keys, options.isRecording, options.showsConflict, options.message, options.style,
            options.showsReset, reset, options.prefix, [this] { ++counts.taps; });
        column->addWidget(card);
        column->addStretch();
        window.resize(460, 200);
        test::showActive(window);
    }
};

QImage rendered(QWidget& widget)
{
    QImage image = test::transparentCanvas(widget.width(), widget.height());
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

using ShortcutCardTest = test::ValueControlTest;

TEST_F(ShortcutCardTest, ThePartsAreNamedByThePrefixOnlyWhenThereIsOne)
{
    const ShortcutCard::Message message { "Already used by the screenshot shortcut.", "exclamationmark.triangle.fill", DS::Tone::warning };
    for (const bool withPrefix : { true, false }) {
        SCOPED_TRACE(withPrefix ? "with a prefix" : "without a prefix");
        CardOptions options;
        options.message = message;
        if (!withPrefix)
            options.prefix = std::nullopt;
        CardWindow host(options);
        auto& card = *host.card;
        const auto name = [&](const char* part) { return withPrefix ? QString("shortcut_recordScreen_") + part : QString(); };
        EXPECT_EQ(card.row()->objectName(), name("card"));
        EXPECT_EQ(card.labelButton()->objectName(), name("labelAction"));
        EXPECT_EQ(card.keyButton()->objectName(), name("keyAction"));
        ASSERT_NE(card.resetButton(), nullptr);
        EXPECT_EQ(card.resetButton()->objectName(), name("reset"));
        ASSERT_NE(card.messageView(), nullptr);
        EXPECT_EQ(card.messageView()->objectName(), name("message"));
        EXPECT_EQ(card.messageView()->message(), message.text);
        EXPECT_EQ(card.labelButton()->accessibleName(), "Record the screen");
    }
}

TEST_F(ShortcutCardTest, TheRowAndMessageTakeTheirStylesMetrics)
{
    struct Case {
        const char* name;
        Style style;
        QMargins cardPadding;
        int rowHeight;
        int rowPadding;
        QMargins messagePadding;
    };
    const std::vector<Case> cases {
        { "settings", Style::settings, {}, 28 + 24, 16, { 16, 0, 16, 12 } },
        { "welcome", Style::welcome, { 16, 12, 16, 12 }, 44 + 24, 12, {} },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CardOptions options;
        options.style = testCase.style;
        options.message = ShortcutCard::Message { "Saved.", "checkmark", DS::Tone::success };
        CardWindow host(options);
        auto& card = *host.card;
        EXPECT_EQ(card.row()->geometry(), QRect(testCase.cardPadding.left(), testCase.cardPadding.top(),
                                             card.width() - testCase.cardPadding.left() - testCase.cardPadding.right(), testCase.rowHeight));
        EXPECT_EQ(card.labelButton()->x(), testCase.rowPadding);
        EXPECT_EQ(card.keyButton()->geometry().right(), card.row()->width() - testCase.rowPadding - 1);
        EXPECT_EQ(card.labelButton()->font(), testCase.style == Style::settings ? DS::Typography::body() : DS::Typography::sectionTitle());
        const QRect message(card.messageView()->mapTo(&card, QPoint()), card.messageView()->size());
        EXPECT_EQ(message.top(), card.row()->geometry().bottom() + 1 + 8 + testCase.messagePadding.top());
        EXPECT_EQ(message.left(), testCase.cardPadding.left() + testCase.messagePadding.left());
        EXPECT_EQ(card.height(), message.bottom() + 1 + testCase.messagePadding.bottom() + testCase.cardPadding.bottom());
        EXPECT_EQ(card.resetButton() != nullptr, testCase.style == Style::settings);
    }
}

TEST_F(ShortcutCardTest, RecordingShowsThePromptAndEachNewKeyPopsTheVisualUntilRecordingEnds)
{
    CardOptions options;
    options.isRecording = true;
    CardWindow host(options);
    auto& card = *host.card;
    // The prompt even with keys, on one line in a frame of the least size.
    EXPECT_EQ(card.keyButton()->accessibleName(), QString::fromUtf8("Press a key here…"));
    const QSize prompt = QFontMetrics(DS::Typography::caption()).size(Qt::TextSingleLine, QString::fromUtf8("Press a key here…"));
    EXPECT_EQ(card.keyButton()->size(), QSize(std::max(120, prompt.width()), std::max(22, prompt.height())));
    EXPECT_EQ(card.recordingKeysPopScale(), 1);

    card.setKeys({ QString::fromUtf8("⌘") });
    EXPECT_DOUBLE_EQ(card.recordingKeysPopScale(), ShortcutCard::popScale);
    driver.run(32);
    const double springing = card.recordingKeysPopScale();
    EXPECT_LT(springing, ShortcutCard::popScale);
    EXPECT_NE(springing, 1);
    driver.run(1500);
    EXPECT_NEAR(card.recordingKeysPopScale(), 1, 1e-3);

    // The end of recording takes the scale back at once, in the middle of a pop too.
    card.setKeys({ "Super", "K" });
    driver.run(16);
    EXPECT_NE(card.recordingKeysPopScale(), 1);
    card.setRecording(false);
    EXPECT_EQ(card.recordingKeysPopScale(), 1);
    EXPECT_EQ(card.keyButton()->accessibleName(), "Super+K");

    // Neither new keys while not recording nor the start of recording pop.
    card.setKeys({ "J" });
    EXPECT_EQ(card.recordingKeysPopScale(), 1);
    card.setRecording(true);
    EXPECT_EQ(card.recordingKeysPopScale(), 1);
    driver.run(100);
    EXPECT_EQ(card.recordingKeysPopScale(), 1);
}

TEST_F(ShortcutCardTest, TheKeyVisualKeepsItsLeastFrameAndEveryCapItsSquare)
{
    struct Case {
        const char* name;
        Style style;
        std::vector<QString> keys;
        QSize size;
    };
    const QString longKey = QString("Control Option Command Space ").repeated(20);
    const std::vector<Case> cases {
        { "no keys", Style::settings, {}, { 120, 22 } },
        { "one long key", Style::settings, { longKey }, { 120, 22 } },
        { "six caps", Style::settings, { "A", "B", "C", "D", "E", "F" }, { 6 * 22 + 5 * 4, 22 } },
        { "welcome caps", Style::welcome, { "A", "B", "C" }, { 3 * 32 + 2 * 8, 32 } },
        { "welcome without keys", Style::welcome, {}, { 0, 32 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CardOptions options;
        options.style = testCase.style;
        options.keys = testCase.keys;
        CardWindow host(options);
        EXPECT_EQ(host.card->keyButton()->size(), testCase.size);
        EXPECT_EQ(host.card->keyButton()->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    }
    // A long key shows shortened inside the widest cap, four squares, and never widens the row.
    const auto settings = ShortcutCardMetrics::of(Style::settings);
    const QString shown = ShortcutKeyVisual::capText(longKey, settings);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
    EXPECT_LE(QFontMetrics(DS::Typography::label()).horizontalAdvance(shown), 4 * 22);
    EXPECT_EQ(ShortcutKeyVisual::capText("<i>", ShortcutCardMetrics::of(Style::welcome)), "<i>");
    EXPECT_EQ(ShortcutKeyVisual::capText(ShortcutKeyVisual::placeholder(), settings), QString::fromUtf8("…"));
    // Keys written as words are shown whole in caps that widen for them; a digit keeps its square.
    const QFontMetrics label(DS::Typography::label());
    for (const QString& word : { QString("Ctrl"), QString("Shift"), QString("Super") })
        EXPECT_EQ(ShortcutKeyVisual::capText(word, settings), word);
    const QSize words = ShortcutKeyVisual::size({ "Ctrl", "Shift", "4" }, false, settings);
    EXPECT_GE(words.width(), label.horizontalAdvance("Ctrl") + label.horizontalAdvance("Shift") + 22 + 2 * 4);
    EXPECT_EQ(words.height(), 22);
}

TEST_F(ShortcutCardTest, ThePlaceholderCapHasItsOwnFill)
{
    CardOptions options;
    options.style = Style::welcome;
    options.keys = { "A", ShortcutKeyVisual::placeholder() };
    CardWindow host(options);
    const QImage image = rendered(*host.card->keyButton());
    // A point of each cap's fill, clear of its letter and edge: the card fill over the cap's shadow, and
    // the darker well.
    const QColor key = image.pixelColor(5, 5);
    const QColor placeholder = image.pixelColor(32 + 8 + 5, 5);
    EXPECT_GT(key.red(), 40);
    EXPECT_LT(placeholder.red(), 5);
    EXPECT_GT(placeholder.alpha(), 50);
}

TEST_F(ShortcutCardTest, TheBorderFollowsRecordingConflictAndHoverAndAConflictWhileRecordingDrawsBothRings)
{
    struct Case {
        const char* name;
        Style style;
        bool recording;
        bool conflict;
        bool hovered;
        QColor color;
        double width;
    };
    const QColor active = DS::Colors::toQColor(DS::Glass::Surface::activeBorder);
    const QColor orange = DS::Colors::resolved(System::orange, 0.9);
    const std::vector<Case> cases {
        { "recording", Style::settings, true, false, false, active, 1 },
        { "recording with a conflict", Style::welcome, true, true, true, active, 1 },
        { "a conflict", Style::settings, false, true, true, orange, 1 },
        { "welcome hovered", Style::welcome, false, false, true, active, 0.5 },
        { "welcome at rest", Style::welcome, false, false, false, DS::Colors::toQColor(DS::Glass::cardStroke), 0.5 },
        { "settings hovered", Style::settings, false, false, true, DS::Colors::resolved(System::separator, 0.3), 0.5 },
        { "settings at rest", Style::settings, false, false, false, DS::Colors::resolved(System::separator, 0), 0.5 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CardOptions options;
        options.style = testCase.style;
        options.isRecording = testCase.recording;
        options.showsConflict = testCase.conflict;
        CardWindow host(options);
        test::sendHover(*host.card, testCase.hovered);
        driver.run(400);
        EXPECT_EQ(host.card->isHovering(), testCase.hovered);
        EXPECT_EQ(host.card->borderColor(), testCase.color);
        EXPECT_EQ(host.card->borderWidth(), testCase.width);
        EXPECT_EQ(host.card->isBorderDashed(), testCase.recording);
    }

    // Along the straight top edge of the rings: dashes under the orange ring while recording, an even
    // line without recording.
    const auto topEdgeColours = [&](bool recording) {
        CardOptions options;
        options.isRecording = recording;
        options.showsConflict = true;
        CardWindow host(options);
        const QImage image = rendered(*host.card->row());
        std::set<QRgb> border, ring;
        for (int x = 30; x < 130; ++x) {
            border.insert(image.pixel(x, 4));
            ring.insert(image.pixel(x, 5));
        }
        EXPECT_EQ(ring.size(), 1u);
        const QColor inner = QColor::fromRgba(*ring.begin());
        EXPECT_GT(inner.red(), inner.blue() + 100);
        return border.size();
    };
    EXPECT_GT(topEdgeColours(true), 1u);
    EXPECT_EQ(topEdgeColours(false), 1u);
}

TEST_F(ShortcutCardTest, ResetIsOfferedOnlyByItsRulesAndKeepsItsPlaceWhenNot)
{
    struct Case {
        const char* name;
        bool showsReset;
        bool recording;
        bool hovered;
        bool focused;
        bool ringsShown;
        bool offered;
    };
    const std::vector<Case> cases {
        { "at rest", true, false, false, false, false, false },
        { "hovered", true, false, true, false, false, true },
        { "focused with rings shown", true, false, false, true, true, true },
        { "focused with rings hidden", true, false, false, true, false, false },
        { "nothing to reset", false, false, true, false, true, false },
        { "while recording", true, true, true, false, true, false },
    };
    std::optional<int> keyButtonX;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CardOptions options;
        options.showsReset = testCase.showsReset;
        options.isRecording = testCase.recording;
        CardWindow host(options);
        auto& card = *host.card;
        auto* reset = card.resetButton();
        ASSERT_NE(reset, nullptr);
        if (testCase.focused)
            reset->setFocus();
        test::setRingsShown(testCase.ringsShown);
        test::sendHover(card, testCase.hovered);
        driver.run(400);
        EXPECT_EQ(card.isResetOffered(), testCase.offered);
        const bool usable = testCase.showsReset && !testCase.recording;
        EXPECT_EQ(reset->isEnabled(), usable);
        EXPECT_EQ(reset->focusPolicy(), usable ? Qt::StrongFocus : Qt::NoFocus);
        EXPECT_EQ(reset->testAttribute(Qt::WA_TransparentForMouseEvents), !testCase.offered);
        // Untouchable unless offered, yet always in its place in the row.
        const QPoint centre = reset->geometry().center();
        EXPECT_EQ(card.row()->childAt(centre) == reset, testCase.offered);
        EXPECT_EQ(reset->toolTip(), "Reset");
        if (!testCase.recording) {
            if (!keyButtonX)
                keyButtonX = card.keyButton()->x();
            EXPECT_EQ(card.keyButton()->x(), *keyButtonX);
        }
        const QImage drawn = reset->grab().toImage();
        bool painted = false;
        for (int y = 0; y < drawn.height() && !painted; ++y) {
            for (int x = 0; x < drawn.width() && !painted; ++x)
                painted = drawn.pixelColor(x, y) != drawn.pixelColor(0, 0);
        }
        EXPECT_EQ(painted, testCase.offered);
    }

    CardOptions welcome;
    welcome.style = Style::welcome;
    CardWindow glass(welcome);
    EXPECT_EQ(glass.card->resetButton(), nullptr);

    CardOptions without;
    without.withReset = false;
    CardWindow bare(without);
    EXPECT_EQ(bare.card->resetButton(), nullptr);
}

TEST_F(ShortcutCardTest, TheLabelRunsOnTapFromTheKeyboardOnceAPressAndTheKeyButtonNeverTakesFocus)
{
    CardWindow host;
    auto& card = *host.card;
    auto* label = card.labelButton();
    auto* keys = card.keyButton();
    EXPECT_EQ(keys->focusPolicy(), Qt::NoFocus);
    label->setFocus();
    test::setRingsShown(true);
    EXPECT_DOUBLE_EQ(card.rowFocusOpacity(), 0.62);
    test::sendKey(*label, Qt::Key_Space);
    test::sendKey(*label, Qt::Key_Space, true);
    test::sendKey(*label, Qt::Key_Space, true);
    EXPECT_EQ(host.counts.taps, 1);
    test::sendKey(*label, Qt::Key_Return);
    EXPECT_EQ(host.counts.taps, 2);
    // Tab goes on to Reset and then out of the card, past the key caps.
    QTest::keyClick(label, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), card.resetButton());
    EXPECT_DOUBLE_EQ(card.rowFocusOpacity(), 0.62);
    EXPECT_TRUE(card.isResetOffered());
    test::sendKey(*card.resetButton(), Qt::Key_Return);
    test::sendKey(*card.resetButton(), Qt::Key_Return, true);
    EXPECT_EQ(host.counts.resets, 1);
    QTest::keyClick(card.resetButton(), Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), keys);
    // The same focus with rings hidden draws no ring.
    label->setFocus();
    test::setRingsShown(false);
    EXPECT_EQ(card.rowFocusOpacity(), 0);

    QTest::mouseClick(keys, Qt::LeftButton);
    EXPECT_EQ(host.counts.taps, 3);
    EXPECT_NE(QApplication::focusWidget(), keys);
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_EQ(host.counts.taps, 4);
}

TEST_F(ShortcutCardTest, ALongLabelTakesTwoLinesShrinkingALittleBeforeItShortens)
{
    const auto metrics = ShortcutCardMetrics::of(Style::settings);
    const QString label = "Start and stop a recording of the whole screen with the current audio settings";
    const auto fitted = DSTextFit::fitLines(label, metrics.labelFont, 150, 2, 0.88);
    EXPECT_EQ(fitted.lines.size(), 2);
    EXPECT_TRUE(fitted.lines.back().endsWith(QChar(0x2026)));
    EXPECT_EQ(fitted.font.pixelSize(), static_cast<int>(std::ceil(metrics.labelFont.pixelSize() * 0.88)));
    const auto shortOne = DSTextFit::fitLines("Take a screenshot", metrics.labelFont, 150, 2, 0.88);
    EXPECT_EQ(shortOne.lines, QStringList { "Take a screenshot" });
    EXPECT_EQ(shortOne.font, metrics.labelFont);
}

}
}
