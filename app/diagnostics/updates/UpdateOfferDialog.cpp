#include "app/diagnostics/updates/UpdateOfferDialog.h"

#include "platform/text/Localizer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrovane {

namespace {

QString localized(const char* text)
{
    return QString::fromStdString(Localizer::shared().localizedString(text));
}

QLabel* plainLabel(const QString& text, const char* name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    // Feed texts are shown as they are, never read as markup or opened.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    return label;
}

QPushButton* button(const char* text, const char* name, QWidget* parent)
{
    auto* pushButton = new QPushButton(localized(text), parent);
    pushButton->setObjectName(name);
    return pushButton;
}

}

UpdateOfferDialog::UpdateOfferDialog(const UpdateInstallFlow::Offer& offer, std::function<void(UpdateInstallFlow::Choice)> reply, QWidget* parent)
    : QDialog(parent)
    , m_answer(std::move(reply))
{
    using Choice = UpdateInstallFlow::Choice;
    setObjectName("updateOfferDialog");
    setWindowTitle(localized("Software Update"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    auto* headline = new QLabel(localized("A new version of Kestrovane is available."), this);
    headline->setObjectName("updateOfferHeadline");
    headline->setTextFormat(Qt::PlainText);
    QFont bold = headline->font();
    bold.setBold(true);
    headline->setFont(bold);
    layout->addWidget(headline);
    layout->addWidget(plainLabel(localized("Version") + " " + QString::fromStdString(offer.item.displayVersionString), "updateOfferVersionLabel", this));
    if (offer.item.releaseNotesURL)
        layout->addWidget(plainLabel(localized("Release notes:") + " " + QString::fromStdString(*offer.item.releaseNotesURL), "updateOfferNotesLabel", this));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    if (offer.refusal) {
        layout->addWidget(plainLabel(QString::fromStdString(offer.refusal->message()), "updateOfferRefusalLabel", this));
        auto* close = button("OK", "updateOfferCloseButton", this);
        close->setDefault(true);
        connect(close, &QPushButton::clicked, this, [this] { choose(Choice::later); });
        buttons->addWidget(close);
    } else {
        auto* later = button("Later", "updateOfferLaterButton", this);
        auto* onQuit = button("Install on Quit", "updateOfferInstallOnQuitButton", this);
        auto* relaunch = button("Install and Relaunch", "updateOfferRelaunchButton", this);
        relaunch->setDefault(true);
        connect(later, &QPushButton::clicked, this, [this] { choose(Choice::later); });
        connect(onQuit, &QPushButton::clicked, this, [this] { choose(Choice::installOnQuit); });
        connect(relaunch, &QPushButton::clicked, this, [this] { choose(Choice::installAndRelaunch); });
        buttons->addWidget(later);
        buttons->addWidget(onQuit);
        buttons->addWidget(relaunch);
    }
    layout->addLayout(buttons);
}

UpdateOfferDialog::~UpdateOfferDialog()
{
    // Closed without a choice: the update waits.
    choose(UpdateInstallFlow::Choice::later);
}

void UpdateOfferDialog::done(int result)
{
    choose(UpdateInstallFlow::Choice::later);
    QDialog::done(result);
}

void UpdateOfferDialog::choose(UpdateInstallFlow::Choice choice)
{
    if (auto reply = std::exchange(m_answer, nullptr)) {
        reply(choice);
        if (isVisible())
            close();
    }
}

}
