#include "app/ui/kit/DesignSystem/Components/DSInlineMessage.h"
#include "app/ui/kit/DesignSystem/Components/DSInsetCard.h"
#include "app/ui/kit/DesignSystem/Components/DSSettingRow.h"
#include "app/ui/kit/DesignSystem/Components/DSStateBadge.h"
#include "app/ui/kit/DesignSystem/Components/DSTextAreaField.h"
#include "app/ui/kit/DesignSystem/Components/DSTextFieldShell.h"
#include "app/ui/kit/DesignSystem/Components/DSTextInputField.h"
#include "app/ui/kit/DesignSystem/Components/DSTitlebarHeader.h"
#include "app/ui/kit/DesignSystem/Components/SheetContainer.h"
#include "app/ui/kit/DesignSystem/Components/SheetHeaderIconButton.h"
#include "app/ui/kit/DesignSystem/Components/SheetInlineMessage.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/Utilities/TitlebarWindowDragView.h"
#include "app/ui/kit/tests/KitTestApplication.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane::formsAndSheetsTests {
namespace {

using FormsTest = test::KitTest;
using SheetsTest = test::SteppedKitTest;

QColor separator(double opacity)
{
    return DS::Colors::resolved(DS::Colors::System::separator, opacity);
}

QImage rendered(QWidget& widget)
{
    QImage image = test::transparentCanvas(widget.width(), widget.height());
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

void expectNear(const QColor& actual, const QColor& expected, int tolerance = 2)
{
    EXPECT_NEAR(actual.red(), expected.red(), tolerance);
    EXPECT_NEAR(actual.green(), expected.green(), tolerance);
    EXPECT_NEAR(actual.blue(), expected.blue(), tolerance);
    EXPECT_NEAR(actual.alpha(), expected.alpha(), tolerance);
}

// What a premultiplied picture holds where a colour was painted over nothing.
QColor overClear(const QColor& colour)
{
    return QColor::fromRgba(QColor(colour).rgba());
}

DSTextInputField::Settings inputSettings(QString& text)
{
    QFont font;
    font.setPixelSize(13);
    return { .entry = { .label = std::nullopt,
                 .placeholder = "Name your project",
                 .text = { [&] { return text; }, [&](const QString& value) { text = value; } },
                 .cornerRadius = 10,
                 .font = font,
                 .labelFont = DS::Typography::caption(),
                 .labelColor = Qt::gray,
                 .textColor = Qt::white,
                 .placeholderColor = QColor(120, 120, 128) },
        .minHeight = 22 };
}

TEST_F(FormsTest, TheInsetCardAndTheShellDrawTheirFillContentAndInnerBorder)
{
    auto* content = new QWidget;
    DSInsetCard card(10, std::nullopt, std::nullopt, QMargins(12, 6, 14, 8), content);
    card.resize(120, 60);
    card.show();
    EXPECT_EQ(card.fill(), DS::Colors::toQColor(DS::Colors::withOpacity(DS::Colors::neutralWash(), 0.28)));
    EXPECT_EQ(card.stroke(), separator(0.18));
    EXPECT_EQ(content->geometry(), QRect(12, 6, 120 - 26, 60 - 14));

    DSTextFieldShell shell(8, QMargins(10, 10, 10, 10), new QWidget);
    shell.resize(120, 60);
    const auto lifted = DS::Colors::mix(DS::Colors::mix(DS::Colors::System::controlBackground, DS::Colors::accent(), 0.01), DS::Colors::white(), 0.035);
    EXPECT_EQ(shell.fill(), DS::Colors::toQColor(DS::Colors::withOpacity(lifted, 0.7)));
    EXPECT_EQ(shell.stroke(), separator(0.3));
    // Inside, the fill; on the outermost pixel, the one-point border over the fill.
    const QImage image = rendered(shell);
    expectNear(image.pixelColor(60, 30), overClear(shell.fill()));
    const QColor edge = image.pixelColor(60, 0);
    EXPECT_GT(edge.alpha(), image.pixelColor(60, 30).alpha());
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
}

TEST_F(FormsTest, ThePlaceholderShowsOnlyWhileTheTextIsEmpty)
{
    QString text;
    DSTextInputField field(inputSettings(text));
    field.show();
    auto* editor = field.editor();
    EXPECT_EQ(field.shownPlaceholder(), "Name your project");
    EXPECT_TRUE(editor->placeholderText().isEmpty());
    // Every edit reaches the owner's text.
    QTest::keyClicks(editor, " ");
    EXPECT_EQ(text, " ");
    EXPECT_TRUE(field.shownPlaceholder().isEmpty());
    QTest::keyClick(editor, Qt::Key_Backspace);
    EXPECT_EQ(text, "");
    EXPECT_EQ(field.shownPlaceholder(), "Name your project");
    // The owner's own change reads back on reload.
    text = "Demo";
    field.reloadText();
    EXPECT_EQ(editor->text(), "Demo");
    EXPECT_TRUE(field.shownPlaceholder().isEmpty());

    QString other;
    auto settings = inputSettings(other);
    settings.entry.placeholder = std::nullopt;
    DSTextInputField bare(settings);
    EXPECT_TRUE(bare.shownPlaceholder().isEmpty());
    // Painted, the placeholder is no widget: nothing of it takes clicks or is read out.
    EXPECT_TRUE(field.findChildren<QLabel*>().isEmpty());
}

TEST_F(FormsTest, ACaptionSitsEightPointsAboveTheShellAndNoCaptionLeavesNoGap)
{
    QString text;
    DSTextInputField plain(inputSettings(text));
    plain.resize(240, plain.sizeHint().height());
    plain.show();
    EXPECT_EQ(plain.caption(), nullptr);
    EXPECT_EQ(plain.shell()->geometry().top(), 0);
    EXPECT_EQ(plain.height(), plain.shell()->height());
    // The shell's padding of 10 around the editable line, at least its minimum height.
    EXPECT_EQ(plain.editor()->geometry().topLeft(), QPoint(10, 10));
    EXPECT_GE(plain.editor()->height(), 22);

    auto settings = inputSettings(text);
    settings.entry.label = "Project name";
    settings.entry.labelAccessibilityIdentifier = QStringLiteral("projectNameCaption");
    settings.entry.accessibilityIdentifier = QStringLiteral("projectNameField");
    settings.fieldAccessibilityLabel = "Project name field";
    DSTextInputField captioned(settings);
    captioned.resize(240, captioned.sizeHint().height());
    captioned.show();
    ASSERT_NE(captioned.caption(), nullptr);
    EXPECT_EQ(captioned.caption()->text(), "Project name");
    EXPECT_EQ(captioned.caption()->objectName(), "projectNameCaption");
    EXPECT_EQ(captioned.caption()->textFormat(), Qt::PlainText);
    EXPECT_EQ(captioned.shell()->mapTo(&captioned, QPoint()).y(), captioned.caption()->height() + 8);
    EXPECT_EQ(captioned.editor()->objectName(), "projectNameField");
    EXPECT_EQ(captioned.editor()->accessibleName(), "Project name field");
    EXPECT_TRUE(plain.editor()->accessibleName().isEmpty());
    EXPECT_TRUE(plain.editor()->objectName().isEmpty());
}

TEST_F(FormsTest, TheSecureFieldMasksOnlyItsEditorAndADisabledFieldRefusesInputAndKeepsItsLook)
{
    QString plainText, secretText;
    DSTextInputField plain(inputSettings(plainText));
    auto secureSettings = inputSettings(secretText);
    secureSettings.isSecure = true;
    DSTextInputField secure(secureSettings);
    secure.show();
    EXPECT_EQ(secure.editor()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(secure.editor()->inputMethodHints() & Qt::ImhSensitiveData);
    EXPECT_TRUE(secure.editor()->inputMethodHints() & Qt::ImhHiddenText);
    EXPECT_EQ(secure.shell()->fill(), plain.shell()->fill());
    EXPECT_EQ(secure.shownPlaceholder(), plain.shownPlaceholder());
    QTest::keyClicks(secure.editor(), "hunter2");
    EXPECT_EQ(secretText, "hunter2");
    // Assistive technology reads the masked text only.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(secure.editor());
    ASSERT_NE(accessible, nullptr);
    EXPECT_FALSE(accessible->text(QAccessible::Value).contains("hunter2"));
    EXPECT_EQ(accessible->text(QAccessible::Value).size(), 7);

    QString lockedText = "kept";
    auto lockedSettings = inputSettings(lockedText);
    lockedSettings.isDisabled = true;
    DSTextInputField locked(lockedSettings);
    locked.show();
    QTest::keyClicks(locked.editor(), "more");
    EXPECT_EQ(lockedText, "kept");
    EXPECT_EQ(locked.editor()->text(), "kept");
    EXPECT_EQ(locked.editor()->palette().color(QPalette::Disabled, QPalette::Text), QColor(Qt::white));
    EXPECT_EQ(locked.shell()->fill(), plain.shell()->fill());
}

DSTextAreaField::Settings areaSettings(QString& text, bool hideWhileFocused)
{
    QFont font;
    font.setPixelSize(13);
    return { .entry = { .placeholder = "What happened?",
                 .text = { [&] { return text; }, [&](const QString& value) { text = value; } },
                 .font = font,
                 .labelFont = DS::Typography::caption(),
                 .labelColor = Qt::gray,
                 .textColor = Qt::white,
                 .placeholderColor = QColor(120, 120, 128),
                 .accessibilityIdentifier = QStringLiteral("feedbackText") },
        .height = 80,
        .hidePlaceholderWhileFocused = hideWhileFocused };
}

TEST_F(FormsTest, TheTextAreaPlaceholderFollowsFocusWhenAskedAndAClickOnItReachesTheEditor)
{
    for (const bool hideWhileFocused : { true, false }) {
        SCOPED_TRACE(hideWhileFocused ? "hidden while focused" : "shown while focused");
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        QString text;
        auto* area = new DSTextAreaField(areaSettings(text, hideWhileFocused));
        auto* other = new QPushButton("Other");
        layout->addWidget(other);
        layout->addWidget(area);
        EXPECT_FALSE(area->isFocused());
        // The window gives its first control the keyboard.
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        ASSERT_EQ(QApplication::focusWidget(), other);
        EXPECT_FALSE(area->isFocused());
        EXPECT_EQ(area->shownPlaceholder(), "What happened?");
        EXPECT_EQ(area->editor()->objectName(), "feedbackText");

        // A click where the placeholder is puts the caret in the editor.
        QTest::mouseClick(area->editor()->viewport(), Qt::LeftButton, {}, QPoint(10, 6));
        EXPECT_TRUE(area->editor()->hasFocus());
        EXPECT_TRUE(area->isFocused());
        EXPECT_EQ(area->shownPlaceholder().isEmpty(), hideWhileFocused);
        other->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), other) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
        EXPECT_FALSE(area->isFocused());
        EXPECT_EQ(area->shownPlaceholder(), "What happened?");
        area->editor()->setFocus();
        QTest::keyClicks(area->editor(), "x");
        EXPECT_EQ(text, "x");
        EXPECT_TRUE(area->shownPlaceholder().isEmpty());
    }
}

TEST_F(FormsTest, TheTextAreaKeepsItsHeightAndScrollsLongText)
{
    QString text = "Short";
    DSTextAreaField area(areaSettings(text, false));
    area.resize(260, area.sizeHint().height());
    area.show();
    EXPECT_EQ(area.editor()->height(), 80);
    EXPECT_EQ(area.editor()->toPlainText(), "Short");
    EXPECT_TRUE(area.shownPlaceholder().isEmpty());
    // The editor is clear over the shell.
    EXPECT_EQ(area.editor()->palette().color(QPalette::Base).alpha(), 0);
    EXPECT_FALSE(area.editor()->viewport()->autoFillBackground());
    QString lines;
    for (int line = 0; line < 30; ++line)
        lines += QString("Line %1\n").arg(line);
    text = lines;
    area.reloadText();
    QCoreApplication::processEvents();
    EXPECT_EQ(area.editor()->height(), 80);
    EXPECT_GT(area.editor()->verticalScrollBar()->maximum(), 0);
}

TEST(TitlebarHeaderGeometry, TheStripIsAsTallAsItsLargestNeedAndTheRowStaysBelowTheTopPadding)
{
    struct Case {
        const char* name;
        double safeAreaTop;
        double titlebarHeight;
        double topPadding;
        double contentHeight;
        double height;
        double bottomGap;
    };
    const std::vector<Case> cases {
        { "the row with its padding", 0, 0, 12, 36, 60, 12 },
        { "a taller title-bar area", 0, 80, 12, 36, 80, 32 },
        { "a taller safe area", 70, 0, 12, 36, 70, 22 },
        { "no padding", 0, 0, 0, 28, 28, 0 },
        { "a title-bar area lower than the row", 10, 20, 6, 40, 52, 6 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const DSWindowChromeMetrics metrics { .topPadding = testCase.topPadding, .contentHeight = testCase.contentHeight };
        EXPECT_EQ(DSTitlebarHeader::headerHeight(testCase.safeAreaTop, testCase.titlebarHeight, metrics), testCase.height);
        EXPECT_EQ(DSTitlebarHeader::rowBottomGap(testCase.safeAreaTop, testCase.titlebarHeight, metrics), testCase.bottomGap);
    }
}

DSTitlebarHeader::Settings headerSettings(QString title)
{
    return { .title = std::move(title),
        .metrics = { .topPadding = 12, .contentHeight = 36, .horizontalPadding = 14, .contentSpacing = 8, .leadingInset = 0, .titleHorizontalPadding = 90 },
        .titleFont = DS::Typography::windowTitle(),
        .titleColor = Qt::white };
}

TEST_F(FormsTest, TheHeaderCentresItsTitleOnTheWholeWidthAndShortensItInTheMiddle)
{
    auto* leading = new QPushButton("Back");
    leading->setFixedSize(80, 28);
    auto* trailing = new QPushButton("Export");
    trailing->setFixedSize(120, 28);
    const QString longTitle = "A recording with a very long name that keeps going on and on and on past every button.kestrovane";
    DSTitlebarHeader header(headerSettings(longTitle), leading, trailing);
    header.resize(600, header.height());
    header.show();
    EXPECT_EQ(header.height(), 60);
    EXPECT_EQ(header.rowRect(), QRect(0, 12, 600, 36));
    // The items at the ends of the row, centred in it.
    EXPECT_EQ(leading->geometry(), QRect(14, 16, 80, 28));
    EXPECT_EQ(trailing->geometry(), QRect(600 - 14 - 120, 16, 120, 28));
    // The title between its paddings on the whole width: centred whatever the items' widths.
    auto* title = header.findChild<QWidget*>("titlebarHeaderTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->geometry(), QRect(90, 12, 420, 36));
    EXPECT_TRUE(title->testAttribute(Qt::WA_TransparentForMouseEvents));
    const QString shown = header.shownTitle();
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_TRUE(shown.startsWith("A recording"));
    EXPECT_TRUE(shown.endsWith(".kestrovane"));
    EXPECT_LE(QFontMetricsF(DS::Typography::windowTitle()).horizontalAdvance(shown), 420);
    EXPECT_EQ(title->accessibleName(), longTitle);
    // Every empty point drags: the drag area lies under the whole strip, the items over it.
    EXPECT_EQ(header.dragArea()->geometry(), header.rect());
    EXPECT_EQ(header.childAt(300, 30), header.dragArea());
    EXPECT_EQ(header.childAt(20, 30), leading);
    EXPECT_EQ(header.childAt(300, 2), header.dragArea());
}

TEST_F(FormsTest, TheHeaderHasASeparatorAndABackgroundOnlyWhenAsked)
{
    QWidget red;
    red.setAutoFillBackground(true);
    QPalette palette = red.palette();
    palette.setColor(QPalette::Window, Qt::red);
    red.setPalette(palette);
    red.resize(300, 60);
    auto* bare = new DSTitlebarHeader(headerSettings("Plain"), nullptr, nullptr, &red);
    bare->resize(300, 60);
    red.show();
    QImage image = red.grab().toImage();
    EXPECT_EQ(image.pixelColor(5, 59), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::red));

    auto settings = headerSettings("With a line");
    settings.showsSeparator = true;
    settings.backgroundColor = QColor(20, 20, 24);
    auto* lined = new DSTitlebarHeader(settings, nullptr, nullptr, &red);
    lined->resize(300, 60);
    lined->show();
    image = red.grab().toImage();
    EXPECT_EQ(image.pixelColor(5, 5), QColor(20, 20, 24));
    const QColor line = separator(0.55);
    const QColor expected = DS::Colors::mix(QColor(20, 20, 24), QColor(line.red(), line.green(), line.blue()), line.alphaF());
    expectNear(image.pixelColor(5, 59), expected);
    EXPECT_EQ(image.pixelColor(5, 58), QColor(20, 20, 24));
}

TEST_F(FormsTest, BadgesAndMessagesTakeTheReferenceColourForTheInfoToneOnly)
{
    const QColor reference(20, 200, 120);
    for (const auto tone : { DS::Tone::neutral, DS::Tone::info, DS::Tone::success, DS::Tone::warning, DS::Tone::danger }) {
        for (const bool withReference : { false, true }) {
            SCOPED_TRACE(std::to_string(static_cast<int>(tone)) + (withReference ? " with a reference" : ""));
            const std::optional<QColor> given = withReference ? std::optional(reference) : std::nullopt;
            DSStateBadge badge("Ready", std::nullopt, tone, given);
            DSInlineMessage message("Saved", "checkmark", tone, given);
            const bool usesReference = withReference && tone == DS::Tone::info;
            const QColor foreground = usesReference ? reference : DS::Colors::toQColor(DS::foreground(tone));
            for (const DSTonePlate* plate : std::initializer_list<const DSTonePlate*> { &badge, &message }) {
                EXPECT_EQ(plate->colors().foreground, foreground);
                EXPECT_EQ(plate->colors().fill, usesReference ? DS::Colors::withOpacity(reference, 0.12) : DS::Colors::toQColor(DS::fill(tone)));
                EXPECT_EQ(plate->colors().stroke, usesReference ? DS::Colors::withOpacity(reference, 0.28) : DS::Colors::toQColor(DS::stroke(tone)));
            }
            const auto* title = badge.findChild<QLabel*>("title");
            ASSERT_NE(title, nullptr);
            EXPECT_EQ(title->palette().color(QPalette::WindowText), foreground);
        }
    }
}

TEST_F(FormsTest, ABadgeWithoutASymbolHasNoLeadingGapAndShowsItsTitleVerbatim)
{
    DSStateBadge bare("<b>Ready</b>", std::nullopt, DS::Tone::success);
    bare.resize(bare.sizeHint());
    bare.show();
    const auto* title = bare.findChild<QLabel*>("title");
    EXPECT_EQ(title->text(), "<b>Ready</b>");
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    EXPECT_EQ(title->x(), 8);
    EXPECT_EQ(bare.findChildren<QLabel*>().size(), 1);

    DSStateBadge symbol("Ready", std::string("checkmark"), DS::Tone::success);
    symbol.resize(symbol.sizeHint());
    symbol.show();
    const auto labels = symbol.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 2);
    const auto* symbolTitle = symbol.findChild<QLabel*>("title");
    const auto* image = labels[0] == symbolTitle ? labels[1] : labels[0];
    EXPECT_EQ(image->x(), 8);
    EXPECT_EQ(symbolTitle->x(), image->geometry().right() + 1 + 4);
    EXPECT_EQ(symbolTitle->y(), 4);
}

TEST_F(FormsTest, ALongMessageWrapsAndGrowsWithItsSymbolOnTheFirstLine)
{
    const QString shortText = "Saved.";
    const QString longText = "The recording could not be saved to the folder you chose, because the disk is full. Free some space and try again.";
    DSInlineMessage one(shortText, "exclamationmark.triangle.fill", DS::Tone::warning);
    DSInlineMessage many(longText, "exclamationmark.triangle.fill", DS::Tone::warning);
    for (auto* message : { &one, &many }) {
        message->resize(240, message->heightForWidth(240));
        message->show();
    }
    EXPECT_GT(many.height(), one.height() * 2);
    const auto* text = many.findChild<QLabel*>("message");
    const auto* icon = many.findChild<QLabel*>("icon");
    EXPECT_EQ(text->text(), longText);
    EXPECT_EQ(icon->y(), text->y());
    EXPECT_EQ(icon->height(), QFontMetrics(DS::Typography::badge()).height());
    EXPECT_EQ(text->y(), 6);
    EXPECT_EQ(icon->x(), 10);
    EXPECT_EQ(text->x(), icon->geometry().right() + 1 + 8);
    // The whole text, never cut.
    EXPECT_GE(text->height(), text->heightForWidth(text->width()));
    EXPECT_EQ(text->palette().color(QPalette::WindowText), DS::Colors::resolved(DS::Colors::System::secondaryLabel));
}

TEST_F(FormsTest, ASettingRowIsAtLeastItsMinimumHeightWithBothSidesCentred)
{
    auto* control = new QWidget;
    control->setFixedSize(40, 16);
    DSSettingRow row("Show cursor", 16, 44, control);
    row.resize(320, row.minimumSizeHint().height());
    row.show();
    EXPECT_EQ(row.height(), 44);
    EXPECT_EQ(row.caption()->text(), "Show cursor");
    EXPECT_EQ(row.caption()->font(), DS::Typography::body());
    EXPECT_EQ(row.caption()->geometry().center().y(), control->geometry().center().y());
    EXPECT_EQ(control->geometry().center().y(), 21);
    EXPECT_EQ(row.caption()->x(), 16);
    EXPECT_EQ(control->geometry().right(), 320 - 16 - 1);

    auto* tall = new QWidget;
    tall->setFixedSize(40, 40);
    DSSettingRow padded("Show cursor", 16, 44, tall);
    padded.resize(320, padded.minimumSizeHint().height());
    EXPECT_EQ(padded.height(), 40 + 2 * DSSettingRow::verticalPadding);
}

struct SheetProbe {
    int backs = 0;
    int closes = 0;
};

SheetContainer::Settings sheetSettings(SheetProbe& probe, bool withBack, bool closable, bool closeDisabled, bool showsTitle)
{
    SheetContainer::Settings settings { .title = "Export",
        .width = 420,
        .closable = closable,
        .closeDisabled = closeDisabled,
        .surfaceStyle = SheetContainer::SurfaceStyle::standard,
        .showsTitle = showsTitle,
        .closeButtonAccessibilityIdentifier = QStringLiteral("exportSheetClose"),
        .onBack = {},
        .backButtonAccessibilityIdentifier = QString(),
        .onClose = [&probe] { ++probe.closes; } };
    if (withBack)
        settings.onBack = [&probe] { ++probe.backs; };
    return settings;
}

TEST_F(SheetsTest, EscapeGoesBackElseClosesAnEnabledSheetElseDoesNothing)
{
    struct Case {
        const char* name;
        bool withBack;
        bool closable;
        bool closeDisabled;
        int backs;
        int closes;
    };
    const std::vector<Case> cases {
        { "back and close", true, true, false, 1, 0 },
        { "close enabled", false, true, false, 0, 1 },
        { "close disabled", false, true, true, 0, 0 },
        { "neither", false, false, false, 0, 0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        SheetProbe probe;
        auto* field = new QLineEdit;
        SheetContainer sheet(sheetSettings(probe, testCase.withBack, testCase.closable, testCase.closeDisabled, true), field);
        sheet.show();
        sheet.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Escape);
        EXPECT_EQ(probe.backs, testCase.backs);
        EXPECT_EQ(probe.closes, testCase.closes);
        if (auto* close = sheet.closeButton()) {
            EXPECT_EQ(close->isEnabled(), !testCase.closeDisabled);
            QTest::mouseClick(close, Qt::LeftButton);
            EXPECT_EQ(probe.closes, testCase.closes + (testCase.closeDisabled ? 0 : 1));
        }
        EXPECT_EQ(sheet.width(), 420);
    }
}

TEST_F(SheetsTest, TheHeaderAndContentPaddingsFollowTheTitle)
{
    for (const bool showsTitle : { true, false }) {
        SCOPED_TRACE(showsTitle ? "with a title" : "without a title");
        SheetProbe probe;
        auto* content = new QWidget;
        content->setFixedHeight(50);
        SheetContainer sheet(sheetSettings(probe, false, false, false, showsTitle), content);
        sheet.show();
        const auto* header = sheet.header();
        const QMargins headerMargins = header->layout()->contentsMargins();
        EXPECT_EQ(headerMargins, QMargins(24, 24, 24, showsTitle ? 12 : 8));
        EXPECT_EQ(content->mapTo(&sheet, QPoint()).y(), header->height() + (showsTitle ? 8 : 0));
        EXPECT_EQ(content->x(), 24);
        EXPECT_EQ(content->width(), 420 - 48);
        EXPECT_EQ(sheet.height(), content->mapTo(&sheet, QPoint()).y() + 50 + 24);
        if (!showsTitle) {
            // A header holding only its spacer keeps its paddings.
            EXPECT_EQ(header->height(), 24 + 8);
            EXPECT_EQ(sheet.titleLabel(), nullptr);
        } else {
            EXPECT_EQ(sheet.titleLabel()->text(), "Export");
            EXPECT_EQ(sheet.titleLabel()->font(), DS::Typography::title());
        }
    }
}

TEST_F(SheetsTest, HeaderButtonsNameThemselvesOnlyWhenGivenAndShowTheirHover)
{
    SheetProbe probe;
    SheetContainer sheet(sheetSettings(probe, true, true, false, true), new QWidget);
    sheet.show();
    auto* back = sheet.backButton();
    auto* close = sheet.closeButton();
    ASSERT_TRUE(back && close);
    EXPECT_EQ(close->objectName(), "exportSheetClose");
    EXPECT_TRUE(back->objectName().isEmpty());
    EXPECT_EQ(back->accessibleName(), "Back");
    EXPECT_EQ(back->toolTip(), "Back");
    EXPECT_EQ(close->accessibleName(), "Close");
    EXPECT_TRUE(close->toolTip().isEmpty());
    EXPECT_EQ(back->size(), QSize(28, 28));
    // The back button carries Escape; the close button none beside it.
    ASSERT_NE(back->shortcut(), nullptr);
    EXPECT_EQ(back->shortcut()->key(), QKeySequence(Qt::Key_Escape));
    EXPECT_EQ(close->shortcut(), nullptr);

    const QColor rest = DS::Colors::resolved(DS::Colors::System::secondaryLabel);
    const QColor hovered = DS::Colors::resolved(DS::Colors::System::label);
    EXPECT_EQ(close->symbolColor(), rest);
    QEnterEvent enter(QPointF(14, 14), QPointF(14, 14), close->mapToGlobal(QPointF(14, 14)));
    QApplication::sendEvent(close, &enter);
    EXPECT_TRUE(close->isHovering());
    driver.run(40);
    EXPECT_NE(close->symbolColor(), rest);
    EXPECT_NE(close->symbolColor(), hovered);
    driver.run(300);
    EXPECT_EQ(close->symbolColor(), hovered);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(close, &leave);
    driver.run(300);
    EXPECT_EQ(close->symbolColor(), rest);

    // Help text is plain text, also in a tooltip.
    SheetHeaderIconButton marked({ .systemName = "xmark", .accessibilityLabelText = "Close", .helpText = QStringLiteral("<b>Close</b>"),
                                     .accessibilityIdentifier = QString(), .isDisabled = true },
        nullptr);
    EXPECT_EQ(marked.toolTip(), "&lt;b&gt;Close&lt;/b&gt;");
    EXPECT_TRUE(marked.objectName().isEmpty());
    EXPECT_FALSE(marked.isEnabled());
}

TEST_F(SheetsTest, TheTwoSurfacesFillClipAndStrokeAsTheirStyleSays)
{
    SheetProbe probe;
    auto standardSettings = sheetSettings(probe, false, true, false, true);
    SheetContainer standard(standardSettings, new QWidget);
    auto glassSettings = standardSettings;
    glassSettings.surfaceStyle = SheetContainer::SurfaceStyle::liquidGlass;
    SheetContainer glass(glassSettings, new QWidget);
    for (auto* sheet : { &standard, &glass }) {
        sheet->resize(420, 200);
        sheet->show();
    }
    const QImage flat = rendered(standard);
    const QColor window = DS::Colors::toQColor(DS::Colors::resolveForDarkAppearance(DS::Colors::System::windowBackground));
    expectNear(flat.pixelColor(0, 0), window);
    expectNear(flat.pixelColor(210, 199), window);

    const QImage lifted = rendered(glass);
    // Clipped to the rounded corners, with a faint separator line inside the edge.
    EXPECT_EQ(lifted.pixelColor(0, 0).alpha(), 0);
    expectNear(lifted.pixelColor(210, 150), overClear(SheetContainer::surfaceFill(SheetContainer::SurfaceStyle::liquidGlass)));
    EXPECT_NE(lifted.pixelColor(210, 0), lifted.pixelColor(210, 150));
    EXPECT_NE(SheetContainer::surfaceFill(SheetContainer::SurfaceStyle::liquidGlass), window);
}

TEST(SheetInlineMessageTone, EachStyleDrawsInItsTone)
{
    using Style = SheetInlineMessage::Style;
    EXPECT_EQ(SheetInlineMessage::tone(Style::neutral), DS::Tone::neutral);
    EXPECT_EQ(SheetInlineMessage::tone(Style::info), DS::Tone::info);
    EXPECT_EQ(SheetInlineMessage::tone(Style::warning), DS::Tone::warning);
    EXPECT_EQ(SheetInlineMessage::tone(Style::error), DS::Tone::danger);
}

}
}
