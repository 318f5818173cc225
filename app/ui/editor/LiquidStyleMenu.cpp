#include "app/ui/editor/LiquidStyleMenu.h"

#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidMenuSurface.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "platform/json/EnumRawValues.h"
#include "platform/text/Localizer.h"
#include "platform/text/TextTrimming.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kestrovane {

namespace {

constexpr int rowHeight = 30;

QString styleMenuText(const std::string& value)
{
    return QString::fromStdString(value);
}

QLabel* sectionTitle(const std::string& title, QWidget* parent)
{
    auto* label = new QLabel(styleMenuText(Localizer::shared().localizedString(title)), parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(DS::Typography::caption());
    label->setContentsMargins(14, 6, 14, 2);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, DS::Colors::resolved(DS::Colors::System::tertiaryLabel));
    label->setPalette(palette);
    return label;
}

}

// One row: its name on one line, cut at its end, with a checkmark when selected and a plate while the
// pointer is over it.
class LiquidStyleMenuRow final : public QAbstractButton {
public:
    LiquidStyleMenuRow(const QString& name, bool selected, QWidget* parent)
        : QAbstractButton(parent)
        , m_selected(selected)
    {
        setText(name);
        setToolTip(name.toHtmlEscaped());
        setAccessibleName(name);
        setAccessibleDescription(selected ? styleMenuText(Localizer::shared().localizedString("Selected")) : name);
        setFont(DS::Typography::label());
        setFixedHeight(rowHeight);
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::TabFocus);
    }

    bool isSelected() const { return m_selected; }
    std::function<void()> onDoubleClick;
    // Room kept at the trailing end for a child control.
    int trailingRoom = 0;
    // A small control: its label alone, in the middle.
    bool centred = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF plate = centred ? QRectF(rect()).adjusted(2, 3, -2, -3) : QRectF(rect()).adjusted(6, 1, -6, -1);
        if (underMouse() || hasFocus())
            painter.fillPath([&] {
                QPainterPath path;
                path.addRoundedRect(plate, 8, 8);
                return path;
            }(), DS::Colors::toQColor(DS::Colors::white(0.08)));
        painter.setFont(font());
        painter.setPen(DS::Colors::resolved(DS::Colors::System::label));
        if (centred) {
            painter.setPen(DS::Colors::resolved(DS::Colors::System::secondaryLabel));
            painter.drawText(rect(), Qt::AlignCenter, text());
            return;
        }
        const QRect textRect = rect().adjusted(16, 0, -(16 + 18 + trailingRoom), 0);
        painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
            QFontMetrics(font()).elidedText(text(), Qt::ElideRight, textRect.width()));
        if (m_selected) {
            painter.setPen(DS::Colors::resolved(DS::Colors::System::label));
            painter.drawText(rect().adjusted(0, 0, -(14 + trailingRoom), 0), Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("\u2713"));
        }
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (onDoubleClick)
            onDoubleClick();
        else
            QAbstractButton::mouseDoubleClickEvent(event);
    }

private:
    bool m_selected;
};

const std::vector<CanvasPolishPreset>& LiquidStyleMenu::builtInLooks()
{
    static const std::vector<CanvasPolishPreset> looks { CanvasPolishPreset::original, CanvasPolishPreset::clean, CanvasPolishPreset::docs,
        CanvasPolishPreset::launch };
    return looks;
}

LiquidStyleMenu::LiquidStyleMenu(
    std::optional<StylePresetSelection> activeSelection, std::vector<UserStylePreset> savedPresets, Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_activeSelection(std::move(activeSelection))
    , m_savedPresets(std::move(savedPresets))
    , m_actions(std::move(actions))
{
    setObjectName("liquidStyleMenu");
    m_list = new QScrollArea;
    m_list->setObjectName("stylePresetList");
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setWidgetResizable(true);
    m_list->setFixedWidth(menuWidth);
    m_list->viewport()->setAutoFillBackground(false);
    auto* saveRow = new QWidget;
    saveRow->setFixedWidth(menuWidth);
    auto* saveLayout = new QVBoxLayout(saveRow);
    saveLayout->setContentsMargins(0, saveRowGap, 0, 0);
    auto* save = new LiquidStyleMenuRow("+  " + styleMenuText(Localizer::shared().localizedString("Save Current Style")), false, saveRow);
    save->setObjectName("stylePreset_saveCurrent");
    connect(save, &QAbstractButton::clicked, this, [this] {
        if (m_actions.onSaveCurrent)
            m_actions.onSaveCurrent();
    });
    saveLayout->addWidget(save);
    m_surface = new LiquidMenuSurface(menuWidth, { m_list, saveRow }, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_surface);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    rebuild();
}

QRectF LiquidStyleMenu::surfaceRect() const
{
    return m_surface->surfaceRect().translated(m_surface->pos());
}

void LiquidStyleMenu::setSavedPresets(std::vector<UserStylePreset> presets)
{
    m_savedPresets = std::move(presets);
    if (m_renaming && !savedPreset(*m_renaming))
        m_renaming.reset();
    rebuild();
}

void LiquidStyleMenu::setActiveSelection(std::optional<StylePresetSelection> selection)
{
    m_activeSelection = std::move(selection);
    rebuild();
}

const UserStylePreset* LiquidStyleMenu::savedPreset(const Uuid& id) const
{
    for (const auto& preset : m_savedPresets) {
        if (preset.id == id)
            return &preset;
    }
    return nullptr;
}

void LiquidStyleMenu::rebuild()
{
    auto* rows = new QWidget;
    rows->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!m_savedPresets.empty()) {
        column->addWidget(sectionTitle("Saved", rows));
        for (const auto& preset : m_savedPresets) {
            const QString id = styleMenuText("stylePresetOption_saved_" + preset.id.string());
            if (m_renaming == preset.id) {
                auto* field = new QLineEdit(styleMenuText(preset.name), rows);
                field->setObjectName("stylePreset_renameField");
                field->setPlaceholderText(styleMenuText(Localizer::shared().localizedString("Style Name")));
                field->setAccessibleName(field->placeholderText());
                field->setFixedHeight(rowHeight);
                field->installEventFilter(this);
                connect(field, &QLineEdit::returnPressed, this, [this] { commitRename(); });
                column->addWidget(field);
                m_renameField = field;
                continue;
            }
            auto* row = new LiquidStyleMenuRow(styleMenuText(preset.name), m_activeSelection == StylePresetSelection::saved(preset.id), rows);
            row->setObjectName(id);
            row->trailingRoom = 22;
            const Uuid presetID = preset.id;
            connect(row, &QAbstractButton::clicked, this, [this, presetID] {
                if (const auto* chosen = savedPreset(presetID); chosen && m_actions.onSelectSaved)
                    m_actions.onSelectSaved(UserStylePreset(*chosen));
            });
            row->onDoubleClick = [this, presetID] { beginRename(presetID); };
            auto* remove = new LiquidStyleMenuRow(QStringLiteral("\u00d7"), false, row);
            remove->setObjectName(id + "_delete");
            remove->centred = true;
            remove->setAccessibleName(styleMenuText(Localizer::shared().localizedString("Delete Style")));
            remove->setToolTip(remove->accessibleName().toHtmlEscaped());
            remove->setGeometry(menuWidth - 40, 0, 32, rowHeight);
            connect(remove, &QAbstractButton::clicked, this, [this, presetID] {
                const auto* doomed = savedPreset(presetID);
                if (!doomed)
                    return;
                const UserStylePreset copy = *doomed;
                if (m_renaming == presetID)
                    endRename();
                if (m_actions.onDeleteSaved)
                    m_actions.onDeleteSaved(copy);
            });
            column->addWidget(row);
        }
    }
    column->addWidget(sectionTitle("Presets", rows));
    for (const auto look : builtInLooks()) {
        auto* row = new LiquidStyleMenuRow(styleMenuText(displayName(look)), m_activeSelection == StylePresetSelection::builtIn(look), rows);
        row->setObjectName(styleMenuText("stylePresetOption_builtIn_" + std::string(rawValue(look))));
        connect(row, &QAbstractButton::clicked, this, [this, look] {
            if (m_actions.onSelectBuiltIn)
                m_actions.onSelectBuiltIn(look);
        });
        column->addWidget(row);
    }
    column->addStretch(1);
    // The rows go once the event that replaced them is over: a row's own click may have done it.
    if (QWidget* old = m_list->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    m_list->setWidget(rows);
    rows->adjustSize();
    m_list->setFixedHeight(std::min(rows->sizeHint().height(), listHeightLimit));
    layout()->activate();
    m_surface->layout()->activate();
    resize(sizeHint());
    if (m_renameField)
        m_renameField->setFocus(Qt::OtherFocusReason);
}

void LiquidStyleMenu::beginRename(const Uuid& id)
{
    if (!savedPreset(id))
        return;
    m_renaming = id;
    rebuild();
}

void LiquidStyleMenu::commitRename()
{
    if (!m_renaming || !m_renameField)
        return;
    const std::string name(trimmedWhitespaceAndNewlines(m_renameField->text().toStdString()));
    if (name.empty())
        return;
    const auto* preset = savedPreset(*m_renaming);
    if (!preset)
        return;
    const UserStylePreset renamed = *preset;
    endRename();
    if (m_actions.onRenameSaved)
        m_actions.onRenameSaved(renamed, name);
}

void LiquidStyleMenu::endRename()
{
    m_renaming.reset();
    m_renameField = nullptr;
    rebuild();
}

bool LiquidStyleMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_renameField && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        endRename();
        return true;
    }
    return false;
}

void LiquidStyleMenu::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        if (m_actions.dismiss)
            m_actions.dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

}
