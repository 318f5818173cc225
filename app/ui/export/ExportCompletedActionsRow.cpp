#include "app/ui/export/ExportCompletedActionsRow.h"

#include "app/state/windows/FolderRevealer.h"
#include "app/ui/export/ExportSheetTextButton.h"
#include "app/ui/kit/DesignSystem/Components/DSButton.h"
#include "app/ui/kit/DesignSystem/Components/DSText.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "platform/text/Localizer.h"

#include <QBoxLayout>
#include <QEvent>

namespace kestrovane {

namespace {

QString actionTitle(std::string_view english)
{
    return QString::fromStdString(Localizer::shared().localizedString(english));
}

DSButton* textButton(const QString& title, const char* identifier, QWidget* parent)
{
    auto* button = makeExportSheetTextButton(title, parent);
    button->setObjectName(identifier);
    return button;
}

}

ExportSharePickerAnchor::ExportSharePickerAnchor(ExportSharePickerPresenter& presenter, QWidget& button)
    : QWidget(&button)
    , m_presenter(presenter)
{
    setObjectName("exportSheet_shareAnchor");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(button.rect());
    button.installEventFilter(this);
    m_presenter.anchorView = this;
}

bool ExportSharePickerAnchor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        setGeometry(parentWidget()->rect());
        m_presenter.anchorView = this;
    }
    return false;
}

ExportCompletedActionsRow::ExportCompletedActionsRow(const Url& url, Actions actions, FolderRevealer* revealer, ExportShareServices shareServices,
    QWidget* parent)
    : QWidget(parent)
    , m_url(url)
    , m_actions(std::move(actions))
    , m_revealer(revealer)
    , m_shareServices(std::move(shareServices))
    , m_availability(new ExportShareAvailability(m_shareServices.bus, this))
{
    setObjectName("exportSheet_actions");
    auto* row = DS::row(8, this);
    row->addStretch(1);
    auto* reveal = textButton(actionTitle("Show in the file manager"), "exportSheet_showInFinder", this);
    auto* shareButton = textButton(actionTitle("Share…"), "exportSheet_share", this);
    new ExportSharePickerAnchor(m_presenter, *shareButton);
    auto* done = new DSButton(DSProminentButtonStyle { .minHeight = 36, .cornerRadius = 12 }, actionTitle("Done"), this);
    done->setObjectName("exportSheet_done");
    done->setFont(DS::Typography::label());
    for (auto* button : { reveal, shareButton, done })
        row->addWidget(button, 0, Qt::AlignVCenter);
    QObject::connect(reveal, &QAbstractButton::clicked, this, [this] {
        revealInFinder();
        if (m_actions.onDone)
            m_actions.onDone();
    });
    QObject::connect(shareButton, &QAbstractButton::clicked, this, [this] {
        if (m_actions.onShare)
            m_actions.onShare();
        else
            share();
    });
    QObject::connect(done, &QAbstractButton::clicked, this, [this] {
        if (m_actions.onDone)
            m_actions.onDone();
    });
}

void ExportCompletedActionsRow::revealInFinder()
{
    if (m_actions.onReveal) {
        m_actions.onReveal();
        return;
    }
    if (!m_revealer)
        return;
    const std::filesystem::path file = m_url.standardizedPath();
    m_revealer->revealItem(file);
}

void ExportCompletedActionsRow::share()
{
    QWidget* anchor = m_presenter.anchorView;
    if (!anchor || !anchor->isVisible())
        return;
    // A new menu for each press; the one before goes.
    if (m_presenter.picker)
        m_presenter.picker->dismiss();
    m_presenter.picker = new ExportShareMenu(*anchor, standardizedURL(), m_shareServices, *m_availability);
}

}
