#include "app/ui/editor/inspector/LiquidStyleRenameRow.h"

#include "app/ui/editor/inspector/LiquidStyleInlineActionButton.h"
#include "app/ui/editor/inspector/LiquidStyleRowButton.h"
#include "app/ui/editor/inspector/LiquidStyleThumb.h"
#include "app/ui/kit/DesignSystem/Components/DSFocusRingVisibility.h"
#include "app/ui/kit/DesignSystem/Components/DSTextFieldShell.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidMenuRowHover.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "platform/text/Localizer.h"
#include "platform/text/TextTrimming.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

namespace kestrovane {

LiquidStyleRenameRow::LiquidStyleRenameRow(
    LiquidBinding<std::string> name, CanvasPolishThumbnail thumbnail, std::function<void()> onCommit, std::function<void()> onCancel, QWidget* parent)
    : QWidget(parent)
    , m_name(std::move(name))
    , m_onCommit(std::move(onCommit))
    , m_onCancel(std::move(onCancel))
{
    setObjectName("stylePreset_renameRow");
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(LiquidStyleRowButton::rowHeight);

    m_field = new QLineEdit;
    m_field->setObjectName("stylePreset_renameField");
    const QString title = QString::fromStdString(Localizer::shared().localizedString("Style Name"));
    m_field->setPlaceholderText(title);
    m_field->setAccessibleName(title);
    m_field->setFrame(false);
    m_field->setFont(DS::Typography::controlLabel());
    m_field->setFixedHeight(21);
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, DS::Colors::resolved(DS::Colors::System::label));
    palette.setColor(QPalette::PlaceholderText, DS::Colors::resolved(DS::Colors::System::tertiaryLabel));
    m_field->setPalette(palette);
    m_field->setText(QString::fromStdString(m_name.get ? m_name.get() : std::string()));
    m_field->installEventFilter(this);
    auto* shell = new DSTextFieldShell(8, QMargins(8, 2, 8, 2), m_field);
    shell->setFixedHeight(32);

    m_commit = new LiquidStyleInlineActionButton("checkmark", "Save Name", "stylePreset_renameCommit", false, [this] {
        if (m_onCommit)
            m_onCommit();
    });
    m_cancel = new LiquidStyleInlineActionButton("xmark", "Cancel", "stylePreset_renameCancel", false, [this] {
        if (m_onCancel)
            m_onCancel();
    });
    for (QWidget* button : { static_cast<QWidget*>(m_commit), static_cast<QWidget*>(m_cancel) })
        button->installEventFilter(this);
    auto* buttons = new QWidget;
    buttons->setFixedWidth(52);
    auto* pair = new QHBoxLayout(buttons);
    pair->setContentsMargins(0, 0, 0, 0);
    pair->setSpacing(4);
    pair->addWidget(m_commit);
    pair->addWidget(m_cancel);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(static_cast<int>(LiquidStyleRowButton::horizontalPadding), static_cast<int>(LiquidStyleRowButton::verticalPadding),
        static_cast<int>(LiquidStyleRowButton::horizontalPadding), static_cast<int>(LiquidStyleRowButton::verticalPadding));
    row->setSpacing(static_cast<int>(LiquidStyleRowButton::spacing));
    row->addWidget(new LiquidStyleThumbView(std::move(thumbnail)));
    row->addWidget(shell, 1);
    row->addWidget(buttons);

    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_name.set)
            m_name.set(text.toStdString());
        followDraft();
    });
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        if (m_onCommit)
            m_onCommit();
    });
    m_visibility = DSFocusRingVisibility::shared().changed().connect([this](bool) { update(); });
    followDraft();
}

LiquidStyleRenameRow::~LiquidStyleRenameRow()
{
    m_visibility.disconnect();
}

void LiquidStyleRenameRow::followDraft()
{
    m_commit->setEnabled(!trimmedWhitespaceAndNewlines(m_field->text().toStdString()).empty());
}

bool LiquidStyleRenameRow::isFocusVisible() const
{
    return m_field->hasFocus() && DSFocusRingVisibility::shared().isKeyboardFocusVisible();
}

bool LiquidStyleRenameRow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        update();
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        event->accept();
        return false;
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        if (m_onCancel)
            m_onCancel();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void LiquidStyleRenameRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    LiquidMenuRowHover::paint(painter, rect(), 1);
    if (isFocusVisible()) {
        const QRectF ring = QRectF(rect()).adjusted(LiquidMenuRowHover::horizontalInset, 2, -LiquidMenuRowHover::horizontalInset, -2);
        DSShapes::strokeInside(painter, ring, LiquidMenuRowHover::radius, DS::Colors::withOpacity(DS::Glass::Surface::activeBorder, 0.62), 1.5);
    }
}

void LiquidStyleRenameRow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_field->setFocus(Qt::OtherFocusReason);
}

}
