#include "app/ui/kit/Utilities/KestrovaneAppearance.h"

#include "app/ui/kit/DesignSystem/DSColors.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStyleFactory>
#include <QVBoxLayout>

namespace kestrovane::KestrovaneAppearance {

namespace {

using DS::Colors::System;

QColor system(System role) { return DS::Colors::resolved(role); }

}

QPalette forcedDark()
{
    const QColor plate = DS::Colors::withOpacity(system(System::windowBackground), 242 / 255.0);
    const QColor control(52, 52, 56);
    const QColor text = system(System::label);
    const QColor dimText = system(System::secondaryLabel);
    const QColor accent = system(System::controlAccent);
    QPalette palette;
    for (const auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        const bool disabled = group == QPalette::Disabled;
        palette.setColor(group, QPalette::Window, plate);
        palette.setColor(group, QPalette::WindowText, disabled ? dimText : text);
        palette.setColor(group, QPalette::Base, system(System::controlBackground));
        palette.setColor(group, QPalette::AlternateBase, QColor(40, 40, 44));
        palette.setColor(group, QPalette::Text, disabled ? dimText : text);
        palette.setColor(group, QPalette::PlaceholderText, dimText);
        palette.setColor(group, QPalette::Button, control);
        palette.setColor(group, QPalette::ButtonText, disabled ? dimText : text);
        palette.setColor(group, QPalette::BrightText, Qt::white);
        palette.setColor(group, QPalette::Light, QColor(72, 72, 78));
        palette.setColor(group, QPalette::Midlight, QColor(62, 62, 66));
        palette.setColor(group, QPalette::Mid, QColor(44, 44, 48));
        palette.setColor(group, QPalette::Dark, QColor(18, 18, 20));
        palette.setColor(group, QPalette::Shadow, Qt::black);
        palette.setColor(group, QPalette::Highlight, disabled ? control : accent);
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::Link, QColor(64, 156, 255));
        palette.setColor(group, QPalette::LinkVisited, QColor(160, 120, 255));
        palette.setColor(group, QPalette::ToolTipBase, control);
        palette.setColor(group, QPalette::ToolTipText, text);
    }
    return palette;
}

void applyToApplication()
{
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    // Ordinary windows are opaque: their plate is the window colour itself.
    QPalette palette = forcedDark();
    for (const auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled })
        palette.setColor(group, QPalette::Window, system(System::windowBackground));
    QApplication::setPalette(palette);
}

QWidget* hostingView(QWidget* rootView)
{
    // Colours the view set for itself stay; every other role comes from the dark appearance, also the
    // ones a light desktop palette sets for the application.
    QPalette dark = forcedDark();
    if (rootView->testAttribute(Qt::WA_SetPalette)) {
        const QPalette inherited = rootView->parentWidget() ? rootView->parentWidget()->palette() : QApplication::palette(rootView);
        const QPalette own = rootView->palette();
        for (const auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
            for (int role = 0; role < QPalette::NColorRoles; ++role) {
                const auto colourRole = static_cast<QPalette::ColorRole>(role);
                if (own.color(group, colourRole) != inherited.color(group, colourRole))
                    dark.setColor(group, colourRole, own.color(group, colourRole));
            }
        }
    }
    rootView->setPalette(dark);
    rootView->setAutoFillBackground(true);
    return rootView;
}

FirstMouseHostingView::FirstMouseHostingView(QWidget* rootView, QWidget* parent)
    : QWidget(parent)
    , m_rootView(rootView)
{
    setPalette(forcedDark());
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    // Edge to edge: no margins for a title bar or anything else.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(hostingView(rootView));
}

void FirstMouseHostingView::mousePressEvent(QMouseEvent* event)
{
    // A press that no child took stays here rather than reaching what lies behind.
    event->accept();
}

void FirstMouseHostingView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

FirstMouseHostingView* firstMouseHostingView(QWidget* rootView)
{
    return new FirstMouseHostingView(rootView);
}

}
