#include "app/ui/kit/KestrovaneAppearance.h"

#include <QWidget>

namespace kestrovane::KestrovaneAppearance {

QPalette forcedDark()
{
    const QColor plate(30, 30, 32, 242);
    const QColor control(52, 52, 56);
    const QColor text(236, 236, 240);
    const QColor dimText(142, 142, 147);
    const QColor accent(10, 132, 255);
    QPalette palette;
    for (const auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        const bool disabled = group == QPalette::Disabled;
        palette.setColor(group, QPalette::Window, plate);
        palette.setColor(group, QPalette::WindowText, disabled ? dimText : text);
        palette.setColor(group, QPalette::Base, QColor(22, 22, 24));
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

QWidget* hostingView(QWidget* rootView)
{
    // Colours the view set for itself stay; every other role comes from the dark appearance.
    rootView->setPalette(rootView->palette().resolve(forcedDark()));
    rootView->setAutoFillBackground(true);
    return rootView;
}

}
