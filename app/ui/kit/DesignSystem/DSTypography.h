#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <string_view>

// The kit's text and icon fonts by role. One point is one device-independent pixel (setPixelSize), so
// a layout measured in points keeps its proportions on every desktop. The family is the desktop's
// interface font; "rounded" roles take a rounded family where fontconfig has one.
namespace kestrovane::DS::Typography {

QFont dialogTitle();
QFont title();
QFont windowTitle();
QFont pageTitle();
QFont sectionTitle();
QFont body();
QFont label();
QFont controlLabel();
QFont caption();
QFont value();
QFont badge();
QFont toolbar();
QFont controlValue();
QFont controlValueEmphasized();
QFont captureOverlayAppName();
// The same fonts as title, label and badge.
QFont captureOverlayTitle();
QFont captureOverlayAction();
QFont captionLabel();
QFont welcomeIntroTitle();
QFont welcomeIntroTagline();
QFont welcomeStepTitle();
QFont welcomeMegaNumber();
QFont welcomeBody();
QFont welcomeBodyEmphasized();
QFont welcomeNav();
QFont welcomeKeyGlyph();
QFont welcomeChevron();
QFont welcomeIconBadge();
QFont welcomeRowMessage();
QFont welcomeFootnote();
QFont welcomeShortcutPlaceholder();
QFont welcomeLinkTrailingIcon();

}

namespace kestrovane::DS::Icon {

QFont control();
QFont hero();
QFont chevron();

// The bundled symbol of that name, drawn in the colour at the font's pixel size, square. A name
// that is not bundled, or whose picture cannot be read, draws a placeholder and is logged once.
QPixmap symbol(std::string_view name, const QFont&, const QColor&, qreal devicePixelRatio = 1.0);

}
